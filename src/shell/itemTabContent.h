#pragma once
// Recipe and document tabs: the stored item (a TTolvaneRecipe owned by the
// tab) rendered through its template into an HTML view, its editor window,
// scaling and saving. The editing library registers the kinds with its
// editors at start-up; a program without it may register them with the
// placeholder editors.
#include "model/classRecipe.h"
#include "shell/unitItemEditor.h"

#include <functional>

class TfrmTabs;

// The editor window of a recipe or document tab.
class TRecipeItemEditor : public TItemEditor {
  Q_OBJECT
public:
  using TItemEditor::TItemEditor;

  // Fills the editor from the tab's item; leaves it unchanged (not dirty).
  virtual void LoadData(TfrmTabs *aTabs, const vlk::TTolvaneRecipe &aItem) = 0;
  // Copies the editor's values into the item.
  virtual void FetchData(vlk::TTolvaneRecipe &aItem) = 0;
};

using TRecipeEditorFactory = std::function<TRecipeItemEditor *()>;

// Runs the adjust dialog for a tab's item: shows it with the tab caption as
// title and, on OK, scales aItem. True when the item was changed.
using TAdjustRunner = std::function<bool(QWidget *aParent, const QString &aTitle, vlk::TTolvaneRecipe &aItem)>;

struct TItemTabHooks {
  TRecipeEditorFactory RecipeEditor;   // empty: the placeholder editor
  TRecipeEditorFactory DocumentEditor; // empty: the placeholder editor
  TAdjustRunner Adjust;                // empty: scaling does nothing
};

// Registers (or registers again) the recipe and document tab kinds; tabs
// opened afterwards use these hooks.
void RegisterItemTabKinds(TItemTabHooks aHooks = {});

// The editor used without a real one: title and text only.
TRecipeItemEditor *CreatePlaceholderEditor(bool aDocument);
