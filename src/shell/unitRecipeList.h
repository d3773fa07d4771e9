#pragma once
// The recipe tree in the left pane: categories, recipes, documents and meals,
// with the commands that open, create, rename, copy, move, delete and restore
// them.
#include "shell/classSelectionList.h"
#include "shell/recipeTreeView.h"
#include "shell/unitDataModules.h"
#include "shell/unitVLKBaseForm.h"

#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class TfrmTabs;
class TfrmRecipeList;
class TRecipeTreeModel;

// The tree control: keys, drag and drop, double-click.
class TRecipeTreeView : public TNodeTreeView {
  Q_OBJECT
public:
  TRecipeTreeView(TfrmRecipeList *aForm, QWidget *aParent);
  // The tree control's own key handling, for the keys the form leaves to it.
  void DefaultKeyPress(QKeyEvent *aEvent) { TNodeTreeView::keyPressEvent(aEvent); }

  // Public so a drop can be driven without a platform drag.
  void dragEnterEvent(QDragEnterEvent *aEvent) override;
  void dragMoveEvent(QDragMoveEvent *aEvent) override;
  void dropEvent(QDropEvent *aEvent) override;

protected:
  void keyPressEvent(QKeyEvent *aEvent) override;
  void startDrag(Qt::DropActions aSupportedActions) override;

private:
  // A drop offered to the form's external handler; true when it took it.
  bool ExternalDrop(QDropEvent *aEvent, bool aDrop);
  // The drop target and whether the drop is allowed there.
  bool AcceptDrop(QDropEvent *aEvent, qint64 *aTarget, QList<qint64> *aNodes, bool *aCopy);
  TfrmRecipeList *fForm;
};

class TfrmRecipeList : public TVLKBaseForm {
  Q_OBJECT
public:
  TfrmRecipeList(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmRecipeList() override;

  // The tabs form opens the items; without one the commands that need it do nothing.
  void SetTabsForm(TfrmTabs *aTabs);
  TfrmTabs *TabsForm() const;

  // --- public operations (nodes are record ids)
  // Reloads the tree in one pass; expansion, selection and focus are kept by id.
  void RefreshData();
  // A reload soon: requests arriving together (the tabs form tells both the
  // main window and the tree after a save) give one reload.
  void RequestRefresh();
  void SetSelected(TPossibleAction aSelAction);
  void PasteSelected();
  void EmptyTrash(bool aSilent);
  void NewCategory();
  // Copies a node with its subtree; an empty title keeps the node's own.
  void CopyRec(qint64 aNode, qint64 aNewParentID, const QString &aNewTitle);
  void MoveRec(qint64 aNode, qint64 aNewParentID, const QString &aNewTitle = {});
  bool AnyParentSelected(qint64 aNode) const;
  qint64 MasterNodeID(qint64 aNode) const;

  // --- commands of the context menu and the ribbon
  void View(bool aFromDoubleClick = false);
  void NewRecipe();
  void NewDocument();
  void NewMeal();
  void NewSearch();
  void Rename();
  void Duplicate();
  // Copy and Cut mark nothing when the selection holds a node they may not
  // take (a system category; for Cut any node that cannot move).
  void Copy();
  void Cut();
  void Paste() { PasteSelected(); }
  // Delete as the ribbon and the menu run it: Shift held means permanent.
  void Delete();
  void DeleteSelected(bool aPermanent);
  void Restore(bool aFromRibbon = false);
  // Drop handling: target category, dragged or marked nodes, copy flag.
  // False when refused (nothing written).
  bool tlRecipesMoveTo(qint64 aTarget, const QList<qint64> &aNodes, bool aCopy);
  bool CanDrop(qint64 aTarget, const QList<qint64> &aNodes, bool aCopy) const;
  // Whether the nodes may be copied (aBeside: next to themselves, as
  // Duplicate does) or cut.
  bool CanCopy(const QList<qint64> &aIDs, bool aBeside) const;
  bool CanCut(const QList<qint64> &aIDs) const;
  // Enabling and captions of the context menu for the current selection.
  void UpdateMenuState();
  // The recipe data is read-only: nothing in the tree writes.
  bool ReadOnly() const;
  // Drops that do not come from the tree itself (rows dragged out of a meal
  // editor's grid) go to this handler: with aDrop false it only tells whether
  // it takes the data, with aDrop true it acts on it.
  using TExternalDropHandler = std::function<bool(const QMimeData *aData, bool aDrop)>;
  void SetExternalDropHandler(TExternalDropHandler aHandler) { fExternalDrop = std::move(aHandler); }

  // --- selection
  QList<qint64> SelectedIDs() const; // in selection order
  void SelectIDs(const QList<qint64> &aIDs);
  qint64 FocusedID() const;
  bool FocusID(qint64 aID);
  bool IsExpanded(qint64 aID) const;
  void SetExpanded(qint64 aID, bool aExpanded);

  std::unique_ptr<TSelList> SelList;
  bool ManualPaste = false;
  bool IsLoading = false;

  TRecipeTreeView *tlRecipes = nullptr;
  TRecipeTreeModel *Model = nullptr;
  QMenu *pmRecipes = nullptr;
  QMenu *pmNew = nullptr;
  QAction *actionView = nullptr, *actionNew = nullptr, *actionNewCategory = nullptr,
          *actionNewDocument = nullptr, *actionNewMeal = nullptr, *actionNewRecipe = nullptr,
          *actionNewSearch = nullptr, *actionEdit = nullptr, *actionRename = nullptr, *actionCut = nullptr,
          *actionCopy = nullptr, *actionPaste = nullptr, *actionDuplicate = nullptr, *actionDelete = nullptr,
          *actionRestore = nullptr;
  QAction *actionExportXML = nullptr; // when the exchange commands are registered
  QAction *actionExportCookbook = nullptr; // categories only; when the cookbook registered it

protected:
  void HandleMessage(const vlk::TVLKMessageEvent &m) override;
  void showEvent(QShowEvent *aEvent) override;

private:
  friend class TRecipeTreeView;
  void BuildMenu();
  void ApplyReadOnly();
  void tlRecipesKeyDown(QKeyEvent *aEvent);
  void NewItem(int aTabType);
  qint64 TargetCategory() const;
  // The roots among the nodes: those with no ancestor among them.
  QList<int> RootNodes(const QList<qint64> &aIDs) const;
  int NodeOf(qint64 aID) const;
  // Ends a write command: after a refused one the tree reloads (a committed
  // one reloads through the module's notice).
  void Finish(bool aOk);

  TDataModules fModules;
  QPointer<TfrmTabs> fTabs;
  bool fShown = false;
  bool fRefreshQueued = false;
  QList<QMetaObject::Connection> fTabsConnections;
  TExternalDropHandler fExternalDrop;
};
