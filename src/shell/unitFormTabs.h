#pragma once
#include "model/classRecipe.h"
#include "shell/unitAppConst.h"
#include "shell/unitDataModules.h"
#include "shell/unitItemEditor.h"
#include "shell/unitVLKBaseForm.h"

#include <QList>
#include <QPointer>
#include <QTabWidget>
#include <memory>

namespace vlk {
class THtmlView;
}
using vlk::THtmlView;

// One page of the workspace: what the tab shows and owns.
class TTabPage : public QWidget {
  Q_OBJECT
public:
  TTabPage(qint64 aTag, int aKind, QWidget *aParent);
  ~TTabPage() override;
  qint64 Tag;
  int Kind; // TAvailableTabs
  std::unique_ptr<vlk::TTolvaneRecipe> Item; // recipe or document
  // The item as stored, kept while only scaling changed it: scaling back to
  // its yield and portion restores it exactly and leaves nothing to save.
  std::unique_ptr<vlk::TTolvaneRecipe> ScaleBase;
  THtmlView *View = nullptr;
  QPointer<QWidget> Form; // search, meal or calendar form
};

// The workspace tabs: one tab per open item, the item objects, the editor
// windows found by tag, saving, the close questions and the ribbon state.
class TfrmTabs : public TVLKBaseForm {
  Q_OBJECT
public:
  explicit TfrmTabs(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmTabs() override;

  // Whether NewTab can open tabs of this kind in this build.
  static bool Supports(int aTabType) { return aTabType == TAB_RECIPE_ID || aTabType == TAB_DOCUMENT_ID; }

  int NewTab(QObject *aSender, int aTabType, qint64 aRecipeID, qint64 aCategoryID,
             const QString &aTitle, bool aSetActive, qint64 aEventID = 0);
  bool CloseTab(qint64 aDocType, qint64 aDocID, bool aSaveData);
  bool CloseTab(qint64 aTag, bool aSaveData);
  bool CloseAllTabs(bool aSilent);
  // Closes the active tab as its close button does (asking about unsaved edits).
  void CloseActiveTab();
  // Activates the tab aStep places on, wrapping around at either end.
  void StepTab(int aStep);
  // Closes without questions the tabs of every item id given (any kind): the
  // items were deleted for good.
  void CloseTabsOfDeleted(const QList<qint64> &aIDs);
  // The tree renamed a node: an open tab of it takes the new title (and
  // catalogue number when aTolvIDShown) without becoming unsaved.
  void ItemRenamed(qint64 aID, int aKind, const QString &aTolvID, const QString &aTitle,
                   bool aTolvIDShown);
  // The tree moved a node (drop, paste, trash, restore): an open tab of it
  // takes the new category without becoming unsaved, so its next save
  // leaves the item where the tree put it.
  void ItemMoved(qint64 aID, int aKind, qint64 aNewParent);
  void Edit();
  void LoadRecipeEditorData(qint64 aTagID);
  void LoadDocEditorData(qint64 aTagID);
  void Save(qint64 aTagID);
  void SaveAll();
  void SaveAs() {}
  // Scales the active tab's item through the registered adjust dialog.
  void AdjustRecipe();
  void PrintDocument(bool aPreview);
  void RefreshScreen();
  void RefreshView(THtmlView *aBrowser, vlk::TTolvaneRecipe *aRecipe);
  void RefreshView(qint64 aTabID);
  void UpdateRecObj(qint64 aTagID);
  void UpdateRecObj(qint64 aTagID, const vlk::TTolvaneRecipe &aRecObj, bool aInternal);
  bool UseMetric() const { return fUseMetric; }
  void SetUseMetric(bool aValue);
  // Whole-window close: asks about each changed tab in order; false keeps the window.
  bool CanClose();

  int TabCount() const;
  static qint64 TabDocType(qint64 aTag) { return TabDocTypeOf(aTag); }
  int TabIDByTag(qint64 aTag) const;
  bool TabNeedsToSave(int aIndex) const;
  bool AnyTabNeedToSave() const;
  vlk::TTolvaneRecipe *TabRecipe(int aIndex) const;
  TTabPage *Page(int aIndex) const;
  TItemEditor *EditorByTag(qint64 aTag) const;
  // The editor window of a tab while it is open; a closed one handed its
  // edits to the tab when it closed and is stale since.
  TItemEditor *OpenEditorByTag(qint64 aTag) const;
  int ActiveIndex() const;
  QString TabCaption(int aIndex) const;
  void SetTabCaption(int aIndex, const QString &aCaption);

  QTabWidget *pcMain = nullptr;
  int RecipeCount = 0, DocCount = 0, SearchCount = 0, MenuCount = 0;

protected:
  void HandleMessage(const vlk::TVLKMessageEvent &m) override;

private:
  int ResolveIndex(qint64 aTabID) const;
  qint64 NewItemTag(int aKind);
  bool SaveTab(int aIndex);
  bool pcMainCanCloseEx(int aIndex);
  void RemoveTab(int aIndex);
  void pcMainChange();
  QString ItemCaption(const vlk::TTolvaneRecipe &aItem) const;
  QString Setting(const QString &aName);
  void RetagAfterSave(TTabPage *aPage);
  // Edits still only in the open editor of the tab; they go into the item first.
  TItemEditor *PullEditorEdits(TTabPage *aPage);
  // After the item changed outside it, the open editor shows the item again
  // and stays marked while the tab is unsaved.
  void ReloadEditor(TTabPage *aPage, TItemEditor *aEditor);

  TDataModules fModules;
  bool fUseMetric = false;
  QList<QPointer<TItemEditor>> fEditors;
};
