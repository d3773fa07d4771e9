#include "editing/editingRegistry.h"

#include "editing/editingCatalogue.h"
#include "shell/unitDataModules.h"
#include "editing/unitDlgAdjustRecipe.h"
#include "editing/unitFormDocEditor.h"
#include "editing/unitFormRecipeEditor.h"
#include "shell/unitFormTabs.h"

#include <memory>

void RegisterEditingWindows(const TDataModules &aModules) {
  TEditorHostCalls calls;
  calls.Save = [](TfrmTabs *aTabs, qint64 aTag) {
    if (aTabs)
      aTabs->Save(aTag);
  };
  calls.UpdateRecObj = [](TfrmTabs *aTabs, qint64 aTag) {
    if (aTabs)
      aTabs->UpdateRecObj(aTag);
  };
  SetDefaultEditorHostCalls(calls);

  SetDocEditorModules(aModules);
  vlk::TdmSystem *settings = aModules.dmSystem;
  vlk::TdmTolvRec *db = aModules.dmTolvRec;
  RegisterEditorFactory([settings, db](int aKind) -> TItemEditor * {
    if (aKind == 1)
      return new TfrmRecipeEditor(std::make_unique<TTolvRecCatalogue>(db), settings);
    if (aKind == 2)
      return CreateDocEditor();
    return nullptr;
  });
  RegisterAdjustRunner(&RunAdjustRecipe);
}
