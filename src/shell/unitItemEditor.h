#pragma once
#include "model/classRecipe.h"
#include "shell/unitVLKBaseForm.h"

#include <functional>

class TfrmTabs;

// The editor window of a recipe or document tab: a top-level window found by
// its tab's tag. The editing layer supplies the real editors; the shell only
// knows this interface.
class TItemEditor : public TVLKBaseSecondaryForm {
  Q_OBJECT
public:
  explicit TItemEditor(QWidget *aParent = nullptr) : TVLKBaseSecondaryForm(aParent) {}

  qint64 Tag() const { return fTag; }
  virtual void SetTag(qint64 aTag) { fTag = aTag; }

  // Fills the editor from the tab's item; leaves it unchanged (not dirty).
  virtual void LoadData(TfrmTabs *aTabs, const vlk::TTolvaneRecipe &aItem) = 0;
  // Copies the editor's values into the item.
  virtual void FetchData(vlk::TTolvaneRecipe &aItem) = 0;
  // False, after telling the user, when a field holds a text that cannot be
  // stored (a number field holding no number): the save does not happen.
  virtual bool FieldsReadable() { return true; }

  bool NeedToSave() const { return fNeedToSave; }
  // A change posts WM_RECIPE_NEED_TO_SAVE / WM_RECIPE_SAVED with the tag.
  virtual void SetNeedToSave(bool aValue);
  // Told when the tab starts closing, and again (false) when it stays.
  virtual void TabClosing(bool aClosing) { fTabClosing = aClosing; }
  bool IsTabClosing() const { return fTabClosing; }

protected:
  void UpdateCaption();
  QString fBaseCaption;

private:
  qint64 fTag = 0;
  bool fNeedToSave = false;
  bool fTabClosing = false;
};

// Makes the editor of a node kind (1 recipe, 2 document); nullptr when none.
using TEditorFactory = std::function<TItemEditor *(int aKind)>;

// Runs the adjust dialog for a tab's item: shows it with the tab caption as
// title and, on OK, scales aItem. True when the item was changed.
using TAdjustRunner = std::function<bool(QWidget *aParent, const QString &aTitle,
                                         vlk::TTolvaneRecipe &aItem)>;

// The windows of the editing layer register here at start-up; the shell
// only knows these hooks. Without registration the placeholder editor is
// used and adjusting is not offered.
void RegisterEditorFactory(TEditorFactory aFactory);
TEditorFactory EditorFactory();
void RegisterAdjustRunner(TAdjustRunner aRunner);
TAdjustRunner AdjustRunner();

// The editor used until a real one is registered: title and text only.
TItemEditor *CreatePlaceholderEditor(int aKind);
