#include "editingRegistry.h"

#include "editingCatalogue.h"
#include "unitDataModules.h"
#include "unitDlgAdjustRecipe.h"
#include "unitFormDocEditor.h"
#include "unitFormRecipeEditor.h"
#include "unitFormTabs.h"

#include <memory>

namespace {
std::unique_ptr<TTolvRecCatalogue> gCatalogue;
} // namespace

void RegisterEditingWindows(const TDataModules &aModules) {
  gCatalogue = std::make_unique<TTolvRecCatalogue>(aModules.dmTolvRec);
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
  RegisterEditorFactory([settings](int aKind) -> TItemEditor * {
    if (aKind == 1)
      return new TfrmRecipeEditor(gCatalogue.get(), settings);
    if (aKind == 2)
      return CreateDocEditor();
    return nullptr;
  });
  RegisterAdjustRunner(&RunAdjustRecipe);
}
