#pragma once
#include "model/classRecipe.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"
#include "shell/unitDataModules.h"
#include "shell/unitItemEditor.h"
#include "shell/unitVLKBaseForm.h"

#include <QHash>
#include <QList>
#include <QTabWidget>
#include <memory>

namespace vlk {
class THtmlView;
}
using vlk::THtmlView;

// One page of the workspace: its tag, its kind and what it shows.
class TTabPage : public QWidget {
  Q_OBJECT
public:
  TTabPage(qint64 aTag, int aKind, QWidget *aParent);
  ~TTabPage() override;
  qint64 Tag;
  int Kind; // TAvailableTabs
  TTabContent *Content() const { return fContent.get(); }
  void SetContent(std::unique_ptr<TTabContent> aContent);

private:
  std::unique_ptr<TTabContent> fContent;
};

// The workspace tabs: one tab per open item, found by tag; saving, the close
// questions and the ribbon state. What a tab shows is its content's business
// (tabContent.h); the kinds are registered by the libraries that provide them.
class TfrmTabs : public TVLKBaseForm {
  Q_OBJECT
public:
  explicit TfrmTabs(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmTabs() override;

  // Whether NewTab can open tabs of this kind: some library registered it.
  static bool Supports(int aTabType) { return FindTabKind(aTabType) != nullptr; }

  int NewTab(QObject *aSender, int aTabType, qint64 aItemID, qint64 aCategoryID,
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
  // The editor window of the tab shows the tab's item again.
  void LoadEditorData(qint64 aTagID);
  void Save(qint64 aTagID);
  void SaveAll();
  void SaveAs() {}
  // Scales the active tab's item through the registered adjust dialog.
  void AdjustRecipe();
  void PrintDocument(bool aPreview);
  void RefreshScreen();
  // The skin's "LayoutControlColor" becomes the form's colour (editor
  // windows and pages follow the skin themselves).
  void AdaptSkinChange();
  void RefreshView(qint64 aTabID);
  // The editor window's values go into the tab's item; the tab is shown again.
  void UpdateRecObj(qint64 aTagID);
  bool UseMetric() const { return fUseMetric; }
  void SetUseMetric(bool aValue);
  // A drop on the recipe tree that did not come from the tree: the active
  // tab's content decides (see TTabContent::TreeDrop).
  bool TakeTreeDrop(const QMimeData *aData, bool aDrop);
  // Whole-window close: asks about each changed tab in order; false keeps the window.
  bool CanClose();

  int TabCount() const;
  static qint64 TabDocType(qint64 aTag) { return TabDocTypeOf(aTag); }
  int TabIDByTag(qint64 aTag) const;
  bool TabNeedsToSave(int aIndex) const;
  bool AnyTabNeedToSave() const;
  // The recipe or document a tab shows; nullptr for other kinds.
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

protected:
  void HandleMessage(const vlk::TVLKMessageEvent &m) override;

private:
  int ResolveIndex(qint64 aTabID) const;
  TTabPage *PageByTag(qint64 aTag) const;
  // The open tab of a tree node of node kind aKind, -1 when none.
  int NodeTabIndex(qint64 aID, int aKind) const;
  bool SaveTab(int aIndex);
  bool pcMainCanCloseEx(int aIndex);
  void RemoveTab(int aIndex);
  void pcMainChange();
  void RetagAfterSave(TTabPage *aPage);

  TDataModules fModules;
  bool fUseMetric = false;
  // New items counted per counter kind (TTabKind::CounterKind); only grow.
  QHash<int, int> fNewCounts;
};
