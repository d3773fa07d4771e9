/*
 * Wires the editing layer into the shell at start-up: the tab save and update calls, the factories
 * for recipe and document editors, the adjust dialog, and the data viewer's open and close.
 */
#include "editing/editingRegistry.h"

#include "editing/editingCatalogue.h"
#include "editing/unitDlgAdjustRecipe.h"
#include "editing/unitFormDocEditor.h"
#include "editing/unitFormRecipeEditor.h"
#include "editing/unitFormTableViewer.h"
#include "shell/dataViewerHook.h"
#include "shell/itemTabContent.h"
#include "shell/unitDataModules.h"
#include "shell/unitFormTabs.h"

#include <memory>

void RegisterEditingWindows(const TDataModules &aModules) {
  TEditorHostCalls calls;
  // Both calls do nothing when no tab container is given.
  calls.Save = [](TfrmTabs *aTabs, qint64 aTag) {
    if (aTabs)
      aTabs->Save(aTag);
  };
  calls.UpdateRecObj = [](TfrmTabs *aTabs, qint64 aTag) {
    if (aTabs)
      aTabs->UpdateRecObj(aTag);
  };
  SetDefaultEditorHostCalls(calls);

  TItemTabHooks hooks;
  // Copies the two module members into the lambda. Each recipe editor gets its own catalogue over
  // the recipe database.
  hooks.RecipeEditor = [settings = aModules.dmSystem, db = aModules.dmTolvRec]() -> TRecipeItemEditor * {
    return new TfrmRecipeEditor(std::make_unique<TTolvRecCatalogue>(db), settings);
  };
  hooks.DocumentEditor = [aModules]() -> TRecipeItemEditor * { return new TfrmDocEditor(aModules); };
  hooks.Adjust = &RunAdjustRecipe;
  RegisterItemTabKinds(std::move(hooks));
  RegisterDataViewer(
      [aModules](QWidget *aMainWindow, TfrmTabs *aTabs) { TfrmTableViewer::Open(aModules, aMainWindow, aTabs); },
      &TfrmTableViewer::CloseOpen);
}
