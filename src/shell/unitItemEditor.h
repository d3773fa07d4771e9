#pragma once
#include "shell/unitVLKBaseForm.h"

// The editor window of a tab: a top-level window found by its tab's tag. What
// it edits is the business of the tab's content (tabContent.h), which makes,
// loads and reads it; the tabs form only finds it, saves through it and tells
// it when its tab closes.
class TItemEditor : public TVLKBaseSecondaryForm {
  Q_OBJECT
public:
  explicit TItemEditor(QWidget *aParent = nullptr) : TVLKBaseSecondaryForm(aParent) {}

  qint64 Tag() const { return fTag; }
  virtual void SetTag(qint64 aTag) { fTag = aTag; }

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
