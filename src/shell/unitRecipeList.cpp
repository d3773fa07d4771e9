/*
 * Shows the recipe database as a tree of categories, recipes, documents and meals, and turns tree
 * commands into writes on the database module. Those commands are view, new, rename, cut, copy,
 * paste, drag and drop, delete, restore and empty trash. The view passes keys and drops to the
 * form, which checks each command against the model's nodes (system nodes, the trash, read-only
 * data). Each write is a single module call inside a TTreeCommand. The form never edits the model
 * itself: committed changes come back through the module's signals, and RefreshData reloads the
 * nodes, keeping expansion, selection and focus by record id. Clipboard marks live in SelList and
 * are announced as paste enable and disable messages.
 */
#include "shell/unitRecipeList.h"

#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/tableViewerStore.h"
#include "shell/exchangeHooks.h"
#include "shell/recipeTreeModel.h"
#include "shell/tabsChangeListener.h"
#include "shell/unitAppConst.h"
#include "shell/unitCustomDialogs.h"
#include "shell/unitDlgTitleEdit.h"
#include "shell/unitFormCategoryList.h"
#include "shell/unitFormTabs.h"
#include "shell/unitRibbon.h"
#include "model/unitVLKMessages.h"
#include "widgets/waitCursor.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QVBoxLayout>
#include <optional>


using namespace vlk;

namespace {

// The top collection is expanded when the form opens and, like Unassigned, cannot be deleted from
// the menu (UpdateMenuState).
constexpr qint64 kTopCollectionID = 1;
constexpr qint64 kTrashID = TRASH_CATEGORY_ID;
constexpr qint64 kUnassignedID = UNASSIGNED_CATEGORY_ID;
// Passed as the caption to every NewTab call here, both for new items and for existing ones opened
// by View.
const QString kNewRecipeTitle = QStringLiteral("New Recipe");
// The title prefix handed to the module's copy commands, for Duplicate and for copy-paste or
// copy-drop.
const QString kCopyOf = QStringLiteral("Copy of ");
const QChar LF = QLatin1Char('\n');

// The paragraph a delete question gets about the meals that use what goes
// (aIDs' subtrees, the trash's contents when aTrash); empty when none do.
QString MealsNote(TdmTolvRec &aDb, const QList<qint64> &aIDs, bool aTrash, const QString &aWhat, bool aForGood) {
  // With no ids and no trash there is nothing to ask the module about.
  if (aIDs.isEmpty() && !aTrash)
    return {};
  // A module that cannot answer (empty optional) and an empty meal list both give no note, so the
  // question is still asked.
  const std::optional<QStringList> meals = aDb.MealsUsing(aIDs, aTrash);
  if (!meals || meals->isEmpty())
    return {};
  // The note starts with two line breaks, so it forms its own paragraph after the list of actions
  // in the question.
  return QString(LF) + LF + aWhat + QStringLiteral(" ") + UsedInMeals(*meals) + QStringLiteral(".  ") +
         (aForGood ? QStringLiteral("They will be taken out of those meals.")
                   : QStringLiteral("They stay in those meals until the Trash Can is emptied."));
}
const QString kNoCopyInTrash = QStringLiteral("Copies cannot be placed in the Trash Can.");

// The system categories (either flag 0) are one of a kind: never renamed,
// cut, copied or duplicated.
bool IsSystemNode(const TRecipeTreeNode &aNode) { return aNode.can_delete == 0 || aNode.can_move == 0; }

// One write command of the tree: the hourglass, and no redrawing until the
// reload that the committed change brings (one, however many steps).
class TTreeCommand {
public:
  // The previous updates state is saved and restored in the destructor, so a command inside
  // another does not turn painting back on early.
  explicit TTreeCommand(QWidget *aTree) : fTree(aTree), fUpdates(aTree->updatesEnabled()) {
    fTree->setUpdatesEnabled(false);
  }
  ~TTreeCommand() { fTree->setUpdatesEnabled(fUpdates); }
  TTreeCommand(const TTreeCommand &) = delete;
  TTreeCommand &operator=(const TTreeCommand &) = delete;

private:
  // The wait cursor lives as long as the command object, so the hourglass covers the whole write.
  TWaitCursor fCursor;
  QWidget *fTree;
  bool fUpdates;
};

} // namespace

// --------------------------------------------------------------------------
// The tree control

TRecipeTreeView::TRecipeTreeView(TfrmRecipeList *aForm, QWidget *aParent) : TNodeTreeView(aParent), fForm(aForm) {
  // Several nodes can be selected at once, and delete, cut, copy, drag and export each take the
  // whole selection.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Titles change only through Rename's dialog, never by editing in place.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // A plain drag moves; holding Ctrl makes it a copy (AcceptDrop reads the modifier).
  setDefaultDropAction(Qt::MoveAction);
  setAutoExpandDelay(700); // hovering a closed category while dragging opens it
  // The form pops up pmRecipes itself when customContextMenuRequested fires.
  setContextMenuPolicy(Qt::CustomContextMenu);
}

// Every key goes to the form, which handles the tree commands and passes the rest to
// DefaultKeyPress.
void TRecipeTreeView::keyPressEvent(QKeyEvent *aEvent) { fForm->tlRecipesKeyDown(aEvent); }

void TRecipeTreeView::startDrag(Qt::DropActions) {
  TRecipeTreeModel *m = NodeModel();
  // A drag starts only on a node that may be deleted; it carries the selection.
  if (!m || !(m->flags(currentIndex()) & Qt::ItemIsDragEnabled))
    return;
  // Only drag-enabled rows are carried, so an undeletable node in a mixed selection is left out of
  // the drag.
  QModelIndexList dragged;
  for (const QModelIndex &ix : selectionModel()->selectedRows())
    if (m->flags(ix) & Qt::ItemIsDragEnabled)
      dragged << ix;
  if (dragged.isEmpty())
    return;
  auto *drag = new QDrag(this);
  drag->setMimeData(m->mimeData(dragged));
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Fills in the target node's id, the dragged ids and the copy flag, then leaves the decision to
// CanDrop, the same check that paste uses.
bool TRecipeTreeView::AcceptDrop(QDropEvent *aEvent, qint64 *aTarget, QList<qint64> *aNodes, bool *aCopy) {
  TRecipeTreeModel *m = NodeModel();
  // Only the tree's own nodes are taken (a synthetic drop has no source).
  if (!m || (aEvent->source() != this && aEvent->source() != nullptr))
    return false;
  *aNodes = TRecipeTreeModel::IDsFromMime(aEvent->mimeData());
  *aTarget = m->IDOf(indexAt(aEvent->position().toPoint()));
  *aCopy = aEvent->modifiers().testFlag(Qt::ControlModifier);
  return fForm->CanDrop(*aTarget, *aNodes, *aCopy);
}

// Data without the tree's own MIME type goes to the form's external-drop hook. aDrop false only
// asks whether the hook would take it; true performs the drop. A false return lets the caller go
// on with the tree's own handling.
bool TRecipeTreeView::ExternalDrop(QDropEvent *aEvent, bool aDrop) {
  if (aEvent->mimeData()->hasFormat(TRecipeTreeModel::kMimeType) || !fForm->fExternalDrop ||
      !fForm->fExternalDrop(aEvent->mimeData(), aDrop))
    return false;
  // A copy action, so the source of outside data keeps it.
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
  return true;
}

void TRecipeTreeView::dragEnterEvent(QDragEnterEvent *aEvent) {
  if (ExternalDrop(aEvent, false))
    return;
  // Entering accepts only the tree's own data from this view or from a synthetic drop; the target
  // itself is checked on each move.
  if ((aEvent->source() == this || aEvent->source() == nullptr) &&
      aEvent->mimeData()->hasFormat(TRecipeTreeModel::kMimeType))
    aEvent->accept();
  else
    aEvent->ignore();
}

void TRecipeTreeView::dragMoveEvent(QDragMoveEvent *aEvent) {
  if (ExternalDrop(aEvent, false))
    return;
  qint64 target = 0;
  QList<qint64> nodes;
  bool copy = false;
  // The target under the cursor is re-checked on every move, so the indicator refuses over a
  // recipe or over a dragged node's own subtree.
  if (AcceptDrop(aEvent, &target, &nodes, &copy)) {
    aEvent->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    aEvent->accept();
  } else {
    aEvent->ignore();
  }
}

void TRecipeTreeView::dropEvent(QDropEvent *aEvent) {
  if (ExternalDrop(aEvent, true))
    return;
  qint64 target = 0;
  QList<qint64> nodes;
  bool copy = false;
  if (!AcceptDrop(aEvent, &target, &nodes, &copy)) {
    aEvent->ignore();
    return;
  }
  // The drop writes and reloads itself; the drag source must remove nothing.
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
  // The module write and the reload happen inside; the form's own CanDrop check runs once more
  // there.
  fForm->tlRecipesMoveTo(target, nodes, copy);
}

// --------------------------------------------------------------------------
// The form

TfrmRecipeList::TfrmRecipeList(const TDataModules &aModules, QWidget *aParent)
    : TVLKBaseForm(aParent), SelList(std::make_unique<TSelList>()), fModules(aModules) {
  setObjectName(QStringLiteral("frmRecipeList"));
  IsLoading = true;
  Model = new TRecipeTreeModel(TRecipeTreeModel::tmMaster, this);
  tlRecipes = new TRecipeTreeView(this, this);
  tlRecipes->setObjectName(QStringLiteral("tlRecipes"));
  tlRecipes->setModel(Model);
  Model->ReadDescriptionsFrom(fModules.dmTolvRec);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tlRecipes);
  BuildMenu();
  // Passing true stops View from toggling a category the double-click has already toggled.
  connect(tlRecipes, &QTreeView::doubleClicked, this, [this] { View(true); });
  connect(tlRecipes, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &aPos) { pmRecipes->popup(tlRecipes->viewport()->mapToGlobal(aPos)); });

  // The tree shows what was committed, whoever changed it.
  if (TdmTolvRec *db = fModules.dmTolvRec) {
    // A tree change reloads at once; saved recipes and meals reload through RequestRefresh, which
    // merges several signals into one reload.
    connect(db, &TdmTolvRec::treeChanged, this, &TfrmRecipeList::RefreshData);
    connect(db, &TdmTolvRec::recipesSaved, this, &TfrmRecipeList::RequestRefresh);
    connect(db, &TdmTolvRec::mealsSaved, this, &TfrmRecipeList::RequestRefresh);
  }

  // After the first load, the top collection is expanded, then the first root node is focused and
  // expanded.
  RefreshData();
  if (const int top = NodeOf(kTopCollectionID); top >= 0)
    tlRecipes->expand(Model->IndexOfNode(top));
  if (!Model->ChildNodes(-1).isEmpty()) {
    const int first = Model->ChildNodes(-1).first();
    tlRecipes->FocusNode(first);
    tlRecipes->expand(Model->IndexOfNode(first));
  }
  IsLoading = false;
}

TfrmRecipeList::~TfrmRecipeList() {
  if (SelList)
    SelList->Clear();
}

// The old connections are dropped first, so changing the tabs form never leaves two sets of
// connections behind.
void TfrmRecipeList::SetTabsForm(TfrmTabs *aTabs) {
  for (const QMetaObject::Connection &c : std::as_const(fTabsConnections))
    disconnect(c);
  fTabsConnections.clear();
  fTabs = aTabs;
  // The tabs follow what the tree's commands (and any other writer) commit.
  if (aTabs && fModules.dmTolvRec)
    fTabsConnections = ConnectTabsToChanges(*fModules.dmTolvRec, *aTabs);
}
TfrmTabs *TfrmRecipeList::TabsForm() const { return fTabs.data(); }

void TfrmRecipeList::BuildMenu() {
  // An image of -1 gives no icon; a nullptr slot leaves the action unconnected, as with
  // actionEdit.
  const auto make = [this](const QString &aName, const QString &aCaption, int aImage, auto aSlot) {
    auto *a = new QAction(aCaption, this);
    a->setObjectName(aName);
    if (aImage >= 0)
      a->setIcon(TImageList::Icon(aImage));
    // if constexpr keeps the connect call from being compiled for nullptr_t, which connect cannot
    // take.
    if constexpr (!std::is_same_v<decltype(aSlot), std::nullptr_t>)
      connect(a, &QAction::triggered, this, aSlot);
    return a;
  };
  actionView = make("actionView", tr("View"), 11, [this] { View(false); });
  actionNewCategory = make("actionNewCategory", tr("New Category..."), IMG_CATEGORY, [this] { NewCategory(); });
  actionNewDocument = make("actionNewDocument", tr("New Document"), IMG_DOCUMENT, [this] { NewDocument(); });
  actionNewMeal = make("actionNewMeal", tr("New Meal"), IMG_MEAL, [this] { NewMeal(); });
  actionNewRecipe = make("actionNewRecipe", tr("New Recipe"), IMG_RECIPE, [this] { NewRecipe(); });
  actionNewSearch = make("actionNewSearch", tr("New Search"), IMG_SEARCH, [this] { NewSearch(); });
  actionEdit = make("actionEdit", tr("Edit"), 8, nullptr);
  actionRename = make("actionRename", tr("Rename..."), -1, [this] { Rename(); });
  actionCut = make("actionCut", tr("Cut"), 5, [this] { Cut(); });
  actionCopy = make("actionCopy", tr("Copy"), 4, [this] { Copy(); });
  actionPaste = make("actionPaste", tr("Paste"), 6, [this] { Paste(); });
  actionDuplicate = make("actionDuplicate", tr("Duplicate"), 3, [this] { Duplicate(); });
  actionDelete = make("actionDelete", tr("Delete"), 7, [this] { Delete(); });
  actionRestore = make("actionRestore", tr("Restore"), 13, [this] { Restore(false); });
  // The menu shows the keys; the tree view itself handles them
  // (tlRecipesKeyDown), so they act only while the tree has the focus.
  const std::pair<QAction *, QKeySequence> keys[] = {
      {actionRename, QKeySequence(Qt::Key_F2)}, {actionCut, QKeySequence::Cut},
      {actionCopy, QKeySequence::Copy},        {actionPaste, QKeySequence::Paste},
      {actionDelete, QKeySequence::Delete},     {actionView, QKeySequence(Qt::Key_Return)}};
  for (const auto &[action, key] : keys) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
  }

  pmRecipes = new QMenu(this);
  pmRecipes->setObjectName(QStringLiteral("pmRecipes"));
  pmRecipes->addAction(actionView);
  pmRecipes->addSeparator();
  pmNew = pmRecipes->addMenu(tr("New"));
  pmNew->setObjectName(QStringLiteral("pmNew"));
  // The submenu's own action, so UpdateMenuState and ApplyReadOnly can enable or disable the whole
  // New submenu at once.
  actionNew = pmNew->menuAction();
  pmNew->addActions({actionNewCategory, actionNewDocument, actionNewMeal, actionNewRecipe, actionNewSearch});
  pmRecipes->addAction(actionEdit);
  pmRecipes->addAction(actionRename);
  pmRecipes->addSeparator();
  pmRecipes->addActions({actionCut, actionCopy, actionPaste, actionDuplicate});
  pmRecipes->addSeparator();
  pmRecipes->addAction(actionDelete);
  pmRecipes->addAction(actionRestore);
  // The XML export entry exists only when the exchange hooks provide the command; actionExportXML
  // stays null otherwise.
  if (const auto exportNodes = ExchangeCommands().ExportNodesToXML) {
    actionExportXML = make("actionExportXML", tr("Export to XML..."), -1, [this, exportNodes] {
      exportNodes(window(), SelectedIDs());
    });
    pmRecipes->addSeparator();
    pmRecipes->addAction(actionExportXML);
  }
  if (const auto cookbook = CookbookExport()) {
    actionExportCookbook = make("actionExportCookbook", tr("Export as PDF Cookbook..."), -1, [this, cookbook] {
      cookbook(window(), SelectedIDs());
    });
    // A single separator comes before the export entries, whichever of them exist.
    if (!actionExportXML)
      pmRecipes->addSeparator();
    pmRecipes->addAction(actionExportCookbook);
  }
  // Enabled states are worked out each time the menu opens, not kept up to date.
  connect(pmRecipes, &QMenu::aboutToShow, this, &TfrmRecipeList::UpdateMenuState);
}

void TfrmRecipeList::showEvent(QShowEvent *aEvent) {
  TVLKBaseForm::showEvent(aEvent);
  // On the first show nothing is marked yet, so paste is announced as unavailable.
  if (!fShown) {
    fShown = true;
    SendMsgToReceivers(UM_DISABLE_PASTE, 0, 0);
  }
}

// Messages from outside the tree: copy and cut mark the selection without the CanCopy and CanCut
// checks that the menu commands run.
void TfrmRecipeList::HandleMessage(const TVLKMessageEvent &m) {
  switch (m.msg()) {
  case UM_REFRESH: RequestRefresh(); break;
  case UM_RECIPE_COPY: SetSelected(paCopy); break;
  case UM_RECIPE_CUT: SetSelected(paCut); break;
  case UM_RECIPE_PASTE: PasteSelected(); break;
  default: break;
  }
}

// --------------------------------------------------------------------------
// Selection helpers

int TfrmRecipeList::NodeOf(qint64 aID) const { return Model->NodeOfID(aID); }

QList<qint64> TfrmRecipeList::SelectedIDs() const {
  QList<qint64> ids;
  // With no selection model yet, nothing counts as selected.
  if (!tlRecipes->selectionModel())
    return ids;
  // Rows with id 0 are skipped, and each id appears once even when several columns of a row are
  // selected.
  for (const QModelIndex &ix : tlRecipes->selectionModel()->selectedRows())
    if (const qint64 id = Model->IDOf(ix); id != 0 && !ids.contains(id))
      ids << id;
  return ids;
}

// Ids not in the model are skipped; the new selection replaces the old one.
void TfrmRecipeList::SelectIDs(const QList<qint64> &aIDs) {
  QItemSelection sel;
  for (qint64 id : aIDs) {
    const QModelIndex ix = Model->IndexOfID(id);
    if (ix.isValid())
      sel.select(ix, ix);
  }
  tlRecipes->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

qint64 TfrmRecipeList::FocusedID() const { return Model->IDOf(tlRecipes->currentIndex()); }

bool TfrmRecipeList::FocusID(qint64 aID) { return tlRecipes->FocusNode(NodeOf(aID)); }

bool TfrmRecipeList::IsExpanded(qint64 aID) const {
  const QModelIndex ix = Model->IndexOfID(aID);
  return ix.isValid() && tlRecipes->isExpanded(ix);
}

void TfrmRecipeList::SetExpanded(qint64 aID, bool aExpanded) {
  const QModelIndex ix = Model->IndexOfID(aID);
  if (ix.isValid())
    tlRecipes->setExpanded(ix, aExpanded);
}

// Walks up from the node's parent to the root and is true at the first selected ancestor.
bool TfrmRecipeList::AnyParentSelected(qint64 aNode) const {
  const int n = NodeOf(aNode);
  if (n < 0)
    return false;
  const QItemSelectionModel *sel = tlRecipes->selectionModel();
  for (int p = Model->ParentNode(n); p >= 0; p = Model->ParentNode(p))
    if (sel->isSelected(Model->IndexOfNode(p)))
      return true;
  return false;
}

qint64 TfrmRecipeList::MasterNodeID(qint64 aNode) const { return Model->MasterNodeID(NodeOf(aNode)); }

// Keeps only the nodes that have no ancestor in the list, in the list's order, and drops unknown
// ids and duplicates. With category C and recipe R inside C, only C remains, so R moves or is
// copied once, along with C.
QList<int> TfrmRecipeList::RootNodes(const QList<qint64> &aIDs) const {
  QSet<int> all;
  for (qint64 id : aIDs)
    if (const int n = NodeOf(id); n >= 0)
      all.insert(n);
  QList<int> roots;
  for (qint64 id : aIDs) {
    const int n = NodeOf(id);
    if (n < 0 || roots.contains(n))
      continue;
    bool covered = false;
    for (int p = Model->ParentNode(n); p >= 0 && !covered; p = Model->ParentNode(p))
      covered = all.contains(p);
    if (!covered)
      roots << n;
  }
  return roots;
}

// --------------------------------------------------------------------------
// Loading

void TfrmRecipeList::RefreshData() {
  // Expansion, selection and focus survive the reload by record id.
  QList<qint64> expanded;
  // Only nodes that have children and are expanded are recorded, by record id, because node
  // numbers change on reload.
  for (int n = 0; n < Model->NodeCount(); ++n)
    if (Model->ChildCount(n) > 0 && tlRecipes->isExpanded(Model->IndexOfNode(n)))
      expanded << Model->Node(n).recipe_id;
  const QList<qint64> selected = SelectedIDs();
  const qint64 focused = FocusedID();

  const bool updates = tlRecipes->updatesEnabled();
  tlRecipes->setUpdatesEnabled(false);
  // The shown rows go back to the load, which takes over the texts of the
  // rows that did not change. Descriptions are read on hover only.
  QVector<TRecipeTreeNode> nodes = Model->Nodes();
  // Without a connected module, or when the fetch fails, the tree becomes empty rather than
  // keeping stale rows.
  if (!fModules.dmTolvRec || !fModules.dmTolvRec->Connected() ||
      !fModules.dmTolvRec->FetchTreeNodes(nodes, TTreeLoad::Lean))
    nodes.clear();
  // After SetNodes the old indexes are invalid, which is why expansion, focus and selection are
  // restored from ids.
  Model->SetNodes(std::move(nodes));
  for (qint64 id : expanded)
    SetExpanded(id, true);
  // The current index is set with NoUpdate first, so SelectIDs then decides the selection alone.
  if (const QModelIndex f = Model->IndexOfID(focused); f.isValid())
    tlRecipes->selectionModel()->setCurrentIndex(f, QItemSelectionModel::NoUpdate);
  SelectIDs(selected);
  // A focused node with children ends up expanded even if it was collapsed before the reload.
  if (const QModelIndex f = tlRecipes->currentIndex(); f.isValid() && Model->hasChildren(f))
    tlRecipes->expand(f);
  tlRecipes->setUpdatesEnabled(updates);
}

// --------------------------------------------------------------------------
// View and new items

void TfrmRecipeList::View(bool aFromDoubleClick) {
  // Acts on every selected node: categories expand or collapse, and any other node opens in a tab.
  const QList<qint64> ids = SelectedIDs();
  for (qint64 id : ids) {
    const int n = NodeOf(id);
    if (n < 0)
      continue;
    const int kind = Model->Node(n).recipe_type;
    if (kind == rtCategory) {
      if (aFromDoubleClick)
        continue; // the tree toggled it already
      const QModelIndex ix = Model->IndexOfNode(n);
      if (tlRecipes->isExpanded(ix)) {
        tlRecipes->collapse(ix);
      } else {
        tlRecipes->expand(ix);
        // With exactly one selected category, the focus moves to its first child when it opens.
        if (ids.size() == 1 && !Model->ChildNodes(n).isEmpty())
          tlRecipes->FocusNode(Model->ChildNodes(n).first());
      }
      continue;
    }
    TfrmTabs *tabs = TabsForm();
    if (!tabs)
      continue;
    // Any kind other than recipe or document opens as a meal tab.
    const int tab = kind == rtRecipe ? TAB_RECIPE_ID : kind == rtDocument ? TAB_DOCUMENT_ID : TAB_MENU_ID;
    tabs->NewTab(this, tab, id, 0, kNewRecipeTitle, true, 0);
  }
}

// Places a new item in the first selected node if it is a category, otherwise in that node's
// parent. It falls back to Unassigned when nothing is selected, the id is not in the tree, or the
// node is in the trash.
qint64 TfrmRecipeList::TargetCategory() const {
  const QList<qint64> ids = SelectedIDs();
  const int n = ids.isEmpty() ? -1 : NodeOf(ids.first());
  if (n < 0)
    return kUnassignedID;
  const TRecipeTreeNode &node = Model->Node(n);
  // New items never start in the trash (the ribbon's New reaches here
  // whatever is selected); they go to "Unassigned" instead.
  if (Model->InTrash(n))
    return kUnassignedID;
  return node.recipe_type == rtCategory ? node.recipe_id : node.recipe_parent_id;
}

void TfrmRecipeList::NewItem(int aTabType) {
  TfrmTabs *tabs = TabsForm();
  // A search writes nothing to the data, so it alone is allowed on read-only data.
  if (!tabs || (aTabType != TAB_SEARCH_ID && ReadOnly()))
    return;
  switch (aTabType) {
  case TAB_MENU_ID:
    // New meals always start under the module's MenusID, whatever is selected.
    tabs->NewTab(this, TAB_MENU_ID, 0, fModules.dmTolvRec ? fModules.dmTolvRec->MenusID() : 0, kNewRecipeTitle,
                 true, 0);
    break;
  case TAB_SEARCH_ID: tabs->NewTab(this, TAB_SEARCH_ID, 0, 0, kNewRecipeTitle, true, 0); break;
  default: tabs->NewTab(this, aTabType, 0, TargetCategory(), kNewRecipeTitle, true, 0); break;
  }
}

void TfrmRecipeList::NewRecipe() { NewItem(TAB_RECIPE_ID); }
void TfrmRecipeList::NewDocument() { NewItem(TAB_DOCUMENT_ID); }
void TfrmRecipeList::NewMeal() { NewItem(TAB_MENU_ID); }
void TfrmRecipeList::NewSearch() { NewItem(TAB_SEARCH_ID); }

void TfrmRecipeList::NewCategory() {
  if (ReadOnly())
    return;
  TfrmCategoryList picker(fModules.dmTolvRec, window());
  // The picker starts at the focused node, or at -1 when nothing is focused.
  picker.SetActiveCatID(FocusedID() != 0 ? FocusedID() : -1);
  Ui().ExecDialog(&picker);
  const qint64 chosen = picker.ActiveCatID();
  // The tree is reloaded whatever the dialog did, then the chosen category, if any, is focused.
  RefreshData();
  if (chosen > 0)
    FocusID(chosen);
}

void TfrmRecipeList::RequestRefresh() {
  // Requests made before the event loop runs again give a single reload; for example, recipesSaved
  // and mealsSaved from one save reload once.
  if (fRefreshQueued)
    return;
  fRefreshQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fRefreshQueued = false;
        RefreshData();
      },
      Qt::QueuedConnection);
}

void TfrmRecipeList::Rename() {
  const int n = NodeOf(FocusedID());
  if (n < 0 || !fModules.dmTolvRec || ReadOnly())
    return;
  // A copy of the node, so the values stay valid while the dialog is shown and the tree changes.
  const TRecipeTreeNode node = Model->Node(n);
  if (IsSystemNode(node))
    return;
  TdlgTitleEdit dlg(window());
  dlg.SetTolvID(node.recipe_tolv_id);
  dlg.SetTitle(node.recipe_title);
  // The tolv id is offered only for items, not for categories.
  dlg.SetShowTolvID(node.recipe_type != rtCategory);
  if (Ui().ExecDialog(&dlg) != QDialog::Accepted)
    return;
  // The command object lives to the end of the method, so painting stays off through the write.
  TTreeCommand command(tlRecipes);
  Finish(fModules.dmTolvRec->RenameNode(node.recipe_id, dlg.Title(), dlg.TolvID(), dlg.ShowTolvID()));
}

// On success nothing is done here: the module's treeChanged signal brings the reload.
void TfrmRecipeList::Finish(bool aOk) {
  // A refused write changed nothing, but what the tree shows may be stale.
  if (!aOk)
    RefreshData();
}

// --------------------------------------------------------------------------
// Copy, move, paste, drop

void TfrmRecipeList::CopyRec(qint64 aNode, qint64 aNewParentID, const QString &aNewTitle) {
  const int n = NodeOf(aNode);
  if (n < 0 || !fModules.dmTolvRec || ReadOnly())
    return;
  // The command object keeps painting off and the hourglass up until the module's copy returns.
  TTreeCommand command(tlRecipes);
  // The subtree is copied by the module in one transaction.
  Finish(fModules.dmTolvRec->DuplicateTree(aNode, aNewParentID, aNewTitle) > 0);
}

// The title is ignored; a move keeps the node's own title.
void TfrmRecipeList::MoveRec(qint64 aNode, qint64 aNewParentID, const QString &) {
  const int n = NodeOf(aNode);
  if (n < 0 || !fModules.dmTolvRec || ReadOnly())
    return;
  TTreeCommand command(tlRecipes);
  Finish(fModules.dmTolvRec->MoveRecipe(aNode, aNewParentID));
}

void TfrmRecipeList::Duplicate() {
  QList<qint64> ids;
  for (qint64 id : SelectedIDs())
    if (NodeOf(id) >= 0)
      ids << id;
  // Nothing happens unless every remaining node may be copied beside itself (CanCopy with
  // aBeside).
  if (ids.isEmpty() || !fModules.dmTolvRec || ReadOnly() || !CanCopy(ids, true))
    return;
  TTreeCommand command(tlRecipes);
  Finish(fModules.dmTolvRec->CopyNodes(ids, TdmTolvRec::kBesideItself, kCopyOf));
}

// True only when the list is not empty and every id is in the tree, is not a system node and, for
// a copy beside itself, is not in the trash.
bool TfrmRecipeList::CanCopy(const QList<qint64> &aIDs, bool aBeside) const {
  if (aIDs.isEmpty())
    return false;
  for (qint64 id : aIDs) {
    const int n = NodeOf(id);
    // A copy beside a node in the trash would be a copy into the trash.
    if (n < 0 || IsSystemNode(Model->Node(n)) || (aBeside && Model->InTrash(n)))
      return false;
  }
  return true;
}

bool TfrmRecipeList::CanCut(const QList<qint64> &aIDs) const {
  if (aIDs.isEmpty())
    return false;
  for (qint64 id : aIDs) {
    const int n = NodeOf(id);
    // can_move must be exactly 1; any other value refuses the whole cut.
    if (n < 0 || Model->Node(n).can_move != 1)
      return false;
  }
  return true;
}

void TfrmRecipeList::Copy() {
  if (CanCopy(SelectedIDs(), false))
    SetSelected(paCopy);
}

void TfrmRecipeList::Cut() {
  if (CanCut(SelectedIDs()))
    SetSelected(paCut);
}

// Replaces the marks with the current selection and announces whether there is anything to paste.
void TfrmRecipeList::SetSelected(TPossibleAction aSelAction) {
  SelList->Clear();
  SelList->Action = aSelAction;
  SelList->List = SelectedIDs();
  SendMsgToReceivers(SelList->List.isEmpty() ? UM_DISABLE_PASTE : UM_ENABLE_PASTE, 0, 0);
}

void TfrmRecipeList::PasteSelected() {
  if (SelList->IsEmpty() || ReadOnly())
    return;
  // A paste goes into the focused node, not into the selection.
  const qint64 target = FocusedID();
  const bool copy = SelList->Action == paCopy;
  const QList<qint64> marked = SelList->List;
  // A copy refused because it would land in the trash keeps the marks and paste stays enabled;
  // other refusals are left to CanDrop.
  if (const int t = NodeOf(target); copy && t >= 0 && Model->InTrash(t)) {
    ShowInfoMessage(kNoCopyInTrash);
    return; // the marks stay for a paste elsewhere
  }
  // ManualPaste is true only while a cut-paste move is running.
  if (!copy)
    ManualPaste = true;
  // The result is not checked: the marks are cleared whatever the outcome, so a refused paste
  // needs a new cut or copy.
  tlRecipesMoveTo(target, marked, copy);
  ManualPaste = false;
  SelList->Clear();
  SendMsgToReceivers(UM_DISABLE_PASTE, 0, 0);
}

bool TfrmRecipeList::CanDrop(qint64 aTarget, const QList<qint64> &aNodes, bool aCopy) const {
  if (ReadOnly())
    return false;
  // The target must be a node in the tree; id 0 (dropping on empty space) finds no node and is
  // refused.
  const int t = NodeOf(aTarget);
  // Only categories take nodes; a meal, recipe or document refuses.
  if (t < 0 || Model->Node(t).recipe_type != rtCategory)
    return false;
  // Moves into the trash are deletes that can be restored; a copy there
  // would have nowhere to go back to.
  if (aCopy && Model->InTrash(t))
    return false;
  // Empty when none of the dragged ids is in the tree.
  const QList<int> roots = RootNodes(aNodes);
  if (roots.isEmpty())
    return false;
  for (int r : roots) {
    // Never into the node itself or its own subtree.
    if (r == t || Model->IsAncestor(r, t))
      return false;
    // System categories stay where they are and are not copied.
    if (aCopy ? IsSystemNode(Model->Node(r)) : Model->Node(r).can_move != 1)
      return false;
  }
  return true;
}

// Re-checks CanDrop, so paste and drop obey the same rules even when called directly.
bool TfrmRecipeList::tlRecipesMoveTo(qint64 aTarget, const QList<qint64> &aNodes, bool aCopy) {
  if (!CanDrop(aTarget, aNodes, aCopy))
    return false;
  QList<qint64> roots;
  // Only root nodes go to the module, so every subtree is moved or copied once, along with its
  // root.
  for (int r : RootNodes(aNodes))
    roots << Model->Node(r).recipe_id;
  if (!fModules.dmTolvRec)
    return false;
  TTreeCommand command(tlRecipes);
  const bool ok = aCopy ? fModules.dmTolvRec->CopyNodes(roots, aTarget, kCopyOf)
                        : fModules.dmTolvRec->MoveNodes(roots, aTarget);
  Finish(ok);
  return ok;
}

// --------------------------------------------------------------------------
// Delete, empty trash, restore

void TfrmRecipeList::Delete() {
  // Holding Shift while the Delete command runs makes the delete permanent.
  DeleteSelected(QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
}

void TfrmRecipeList::DeleteSelected(bool aPermanent) {
  const QList<qint64> ids = SelectedIDs();
  if (ids.isEmpty() || !fModules.dmTolvRec || ReadOnly())
    return;
  // Sorts the selection into the trash itself, nodes inside the trash and nodes outside it, to
  // build the question text.
  bool trashSelected = false, inTrash = false, outside = false;
  for (qint64 id : ids) {
    if (id == kTrashID)
      trashSelected = true;
    else if (MasterNodeID(id) == kTrashID)
      inTrash = true;
    else
      outside = true;
  }
  // Nodes inside the trash need no line of their own when the whole trash is being emptied.
  inTrash = inTrash && !trashSelected;
  QString text = QStringLiteral("You have requested to: ") + LF;
  if (trashSelected)
    text += LF + QStringLiteral(" - Empty the Trash Can");
  else if (inTrash)
    text += LF + QStringLiteral(" - permanently delete selected items from the Trash Can");
  if (outside)
    text += LF + QStringLiteral(" - ") +
            (aPermanent ? QStringLiteral("permanently delete selected items")
                        : QStringLiteral("move selected items to the trash bin"));
  {
    // Splits the nodes for the meal notes. Nodes in the trash are deleted for good unless the
    // trash itself is selected (then the empty-trash note covers them). Nodes outside go for good
    // with Shift held, and to the trash otherwise.
    QList<qint64> forGood, toBin;
    for (qint64 id : ids) {
      if (id == kTrashID)
        continue;
      const bool binned = MasterNodeID(id) == kTrashID;
      if (binned ? !trashSelected : aPermanent)
        forGood << id;
      else if (!binned)
        toBin << id;
    }
    TdmTolvRec &db = *fModules.dmTolvRec;
    text += MealsNote(db, forGood, trashSelected,
                      trashSelected ? QStringLiteral("The items deleted for good are")
                                    : QStringLiteral("The selected items are"),
                      true);
    text += MealsNote(db, toBin, false, QStringLiteral("The items moved to the trash bin are"), false);
  }
  text += LF + QString(LF) + QStringLiteral("Are you sure you wish to do this?");
  if (AskYesNo(text, true) != TModalResult::Yes)
    return;

  // Where the focus goes afterwards: a neighbour or the parent that stays.
  const QSet<qint64> selected(ids.begin(), ids.end());
  qint64 focusAfter = 0;
  // Picks the next sibling, else the previous one, else the parent, taking the first that is not
  // selected. With siblings A, B and C, deleting B focuses C; deleting B and C focuses A.
  for (qint64 id : ids) {
    const int n = NodeOf(id);
    if (n < 0)
      continue;
    const int p = Model->ParentNode(n);
    const TNodeSpan siblings = Model->ChildNodes(p);
    const int row = int(siblings.indexOf(n));
    QList<int> candidates;
    if (row + 1 < siblings.size())
      candidates << siblings[row + 1];
    if (row > 0)
      candidates << siblings[row - 1];
    if (p >= 0)
      candidates << p;
    for (int c : candidates)
      if (!selected.contains(Model->Node(c).recipe_id)) {
        focusAfter = Model->Node(c).recipe_id;
        break;
      }
    if (focusAfter != 0)
      break;
  }

  {
    QList<qint64> toDelete, toTrash;
    for (qint64 id : ids) {
      const int n = NodeOf(id);
      // Descendants of a selected node are skipped because they go with it; nodes with can_delete
      // 0 are never removed.
      if (n < 0 || AnyParentSelected(id) || Model->Node(n).can_delete == 0)
        continue;
      (aPermanent || Model->InTrash(n) ? toDelete : toTrash) << id;
    }
    // The trash is emptied only when it is selected and the module reports content in it.
    const bool emptyTrash = trashSelected && fModules.dmTolvRec->HasContent(kTrashID);
    TTreeCommand command(tlRecipes);
    Finish(fModules.dmTolvRec->RemoveNodes(toDelete, toTrash, emptyTrash));
  }
  // Runs after the reload. If the chosen node is gone or was never found, the first root node gets
  // the focus.
  if (focusAfter == 0 || !FocusID(focusAfter))
    if (!Model->ChildNodes(-1).isEmpty())
      tlRecipes->FocusNode(Model->ChildNodes(-1).first());
}

void TfrmRecipeList::EmptyTrash(bool aSilent) {
  if (!fModules.dmTolvRec || ReadOnly() || !fModules.dmTolvRec->HasContent(kTrashID))
    return;
  // With aSilent the question is skipped, but the read-only and empty-trash checks still apply.
  if (!aSilent) {
    const QString text = QStringLiteral("You have requested to: ") + LF + LF + QStringLiteral(" - Empty the Trash Can") +
                         MealsNote(*fModules.dmTolvRec, {}, true, QStringLiteral("The items in the Trash Can are"), true) +
                         LF + LF + QStringLiteral("Are you sure you wish to do this?");
    if (AskYesNo(text, true) != TModalResult::Yes)
      return;
  }
  TTreeCommand command(tlRecipes);
  Finish(fModules.dmTolvRec->EmptyTheTrash());
}

void TfrmRecipeList::Restore(bool aFromRibbon) {
  const QList<qint64> ids = SelectedIDs();
  if (ids.isEmpty() || !fModules.dmTolvRec || ReadOnly())
    return;
  // Selecting only the trash means restoring everything in it.
  bool all = ids.size() == 1 && ids.first() == kTrashID;
  const QString allText = QStringLiteral(
      "This will restore all the deleted items (if possible) to their original locations.  Do you wish to continue?");
  const QString selText = QStringLiteral("This will restore the selected deleted items (if possible) to their original "
                                         "locations.  Do you wish to continue?");
  // From the ribbon with any other selection, the user is asked about restoring everything: Yes
  // restores all, No only the selection, and Cancel stops.
  if (aFromRibbon && !all) {
    switch (AskYesNoCancel(allText, true)) {
    case TModalResult::Yes: all = true; break;
    case TModalResult::No: break;
    default: return;
    }
  } else if (AskYesNo(all ? allText : selText, true) != TModalResult::Yes) {
    return;
  }
  if (all) {
    QList<qint64> children;
    if (const int trash = NodeOf(kTrashID); trash >= 0)
      for (int c : Model->ChildNodes(trash))
        children << Model->Node(c).recipe_id;
    // Selecting the trash's direct children replaces the user's selection, so the same loop below
    // handles both cases.
    SelectIDs(children);
  }
  QList<qint64> toRestore;
  for (qint64 id : SelectedIDs()) {
    const int n = NodeOf(id);
    if (n < 0 || id == kTrashID || !Model->InTrash(n))
      continue;
    const TRecipeTreeNode &node = Model->Node(n);
    // A node whose former place is gone stays in the trash without a message;
    // so does one inside a deleted category (it goes back with its category).
    const bool toRoot = node.restore_to == 0 && node.recipe_parent_id == kTrashID;
    const int dest = NodeOf(node.restore_to);
    const bool placeExists = dest >= 0 && Model->Node(dest).recipe_type == rtCategory;
    if (!toRoot && !placeExists)
      continue;
    toRestore << id;
  }
  if (toRestore.isEmpty())
    return;
  TTreeCommand command(tlRecipes);
  Finish(fModules.dmTolvRec->RestoreNodes(toRestore));
}

// --------------------------------------------------------------------------
// Keys and the context menu

void TfrmRecipeList::tlRecipesKeyDown(QKeyEvent *aEvent) {
  TRecipeTreeView *tv = tlRecipes;
  const QModelIndex cur = tv->currentIndex();
  const int n = Model->NodeOf(cur);
  switch (aEvent->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: {
    const QList<qint64> ids = SelectedIDs();
    // Several selected nodes all open. A single recipe or document opens, and a single closed
    // category expands; a single meal or an open category does nothing.
    if (ids.size() > 1) {
      View(false);
    } else if (ids.size() == 1) {
      const int s = NodeOf(ids.first());
      const int kind = s < 0 ? -1 : Model->Node(s).recipe_type;
      if (kind == rtRecipe || kind == rtDocument)
        View(false);
      else if (kind == rtCategory && !tv->isExpanded(Model->IndexOfNode(s)))
        tv->expand(Model->IndexOfNode(s));
    }
    aEvent->accept();
    return;
  }
  case Qt::Key_Left:
    // Left collapses an open category, otherwise it moves the focus to the parent.
    if (n >= 0 && Model->Node(n).recipe_type == rtCategory && tv->isExpanded(cur))
      tv->collapse(cur);
    else if (n >= 0 && Model->ParentNode(n) >= 0)
      tv->FocusNode(Model->ParentNode(n));
    aEvent->accept();
    return;
  case Qt::Key_Right:
    // Right opens a closed category that has children, and on an open one steps to the row below,
    // its first child.
    if (n >= 0 && Model->Node(n).recipe_type == rtCategory && !Model->ChildNodes(n).isEmpty()) {
      if (!tv->isExpanded(cur))
        tv->expand(cur);
      else if (const QModelIndex below = tv->indexBelow(cur); below.isValid())
        tv->FocusNode(Model->NodeOf(below));
    }
    aEvent->accept();
    return;
  case Qt::Key_Down:
    // Down on the last visible row is swallowed, so the focus stays put.
    if (cur.isValid() && !tv->indexBelow(cur).isValid()) {
      aEvent->accept();
      return;
    }
    break;
  case Qt::Key_Delete:
    DeleteSelected(aEvent->modifiers().testFlag(Qt::ShiftModifier));
    aEvent->accept();
    return;
  case Qt::Key_F2:
    Rename();
    aEvent->accept();
    return;
  default: break;
  }
  // The clipboard keys mark and paste tree items only here, where the focus
  // is in the tree; pages and fields keep them for text.
  const std::pair<QKeySequence::StandardKey, void (TfrmRecipeList::*)()> clipboard[] = {
      {QKeySequence::Copy, &TfrmRecipeList::Copy},
      {QKeySequence::Cut, &TfrmRecipeList::Cut},
      {QKeySequence::Paste, &TfrmRecipeList::Paste}};
  // The clipboard keys are tried only after the switch, so Delete, F2, Return and the arrow keys
  // never reach them.
  for (const auto &[key, command] : clipboard)
    if (aEvent->matches(key)) {
      (this->*command)();
      aEvent->accept();
      return;
    }
  // Keys the form does not use go to the tree's normal handling.
  tv->DefaultKeyPress(aEvent);
}

// Runs each time the menu opens. Single-selection rules override the general ones, and read-only
// data overrides everything.
void TfrmRecipeList::UpdateMenuState() {
  const QList<qint64> ids = SelectedIDs();
  // The caption is reset because a selected trash changes it to "Empty Trash".
  actionDelete->setText(tr("Delete"));
  const int focused = NodeOf(FocusedID());
  actionRename->setEnabled(focused >= 0 && !IsSystemNode(Model->Node(focused)));
  actionDuplicate->setEnabled(CanCopy(ids, true));

  bool anyItem = false, anyInTrash = false, anyDeletable = false;
  for (qint64 id : ids) {
    const int n = NodeOf(id);
    if (n < 0)
      continue;
    const TRecipeTreeNode &node = Model->Node(n);
    anyItem = anyItem || node.recipe_type != rtCategory;
    anyInTrash = anyInTrash || Model->InTrash(n);
    anyDeletable = anyDeletable || node.can_delete == 1;
  }
  actionView->setEnabled(anyItem);
  if (actionExportXML)
    actionExportXML->setEnabled(!ids.isEmpty() && !anyInTrash && !ids.contains(kTrashID));
  if (actionExportCookbook)
    actionExportCookbook->setEnabled(!ids.isEmpty() && !anyItem && !anyInTrash && !ids.contains(kTrashID));
  actionRestore->setEnabled(anyInTrash);
  actionDelete->setEnabled(anyDeletable);

  // With a single selected node, the top collection and Unassigned can never be deleted, whatever
  // their can_delete flag says.
  if (ids.size() == 1) {
    const int n = NodeOf(ids.first());
    const bool isCategory = n >= 0 && Model->Node(n).recipe_type == rtCategory;
    actionNew->setEnabled(n >= 0 && !Model->InTrash(n));
    actionEdit->setEnabled(n >= 0 && !isCategory);
    const qint64 id = ids.first();
    actionDelete->setEnabled(id != kTopCollectionID && id != kUnassignedID && n >= 0 &&
                             Model->Node(n).can_delete == 1);
    // On the trash, Delete means emptying it and, like Restore, is enabled only when the trash has
    // children.
    if (id == kTrashID) {
      actionDelete->setText(tr("Empty Trash"));
      actionDelete->setEnabled(n >= 0 && !Model->ChildNodes(n).isEmpty());
      // Nothing to restore from an empty trash either.
      actionRestore->setEnabled(actionDelete->isEnabled());
    }
  } else {
    actionNew->setEnabled(false);
    actionEdit->setEnabled(false);
  }
  actionCopy->setEnabled(CanCopy(ids, false));
  actionCut->setEnabled(CanCut(ids));
  actionPaste->setEnabled(!SelList->IsEmpty());

  const qint64 menus = fModules.dmTolvRec ? fModules.dmTolvRec->MenusID() : 0;
  // True when the first selected node's master node is the module's meals node; only meals can be
  // made there, and recipes and documents only elsewhere.
  const bool mealPlace = !ids.isEmpty() && menus > 0 && MasterNodeID(ids.first()) == menus;
  // Meals and searches open in tabs of their own, which this build may lack.
  actionNewMeal->setEnabled(mealPlace && TfrmTabs::Supports(TAB_MENU_ID));
  actionNewSearch->setEnabled(TfrmTabs::Supports(TAB_SEARCH_ID));
  actionNewDocument->setEnabled(!mealPlace);
  actionNewRecipe->setEnabled(!mealPlace);
  // Comes last so that read-only data switches off every writing command enabled above.
  ApplyReadOnly();
}

bool TfrmRecipeList::ReadOnly() const { return fModules.dmTolvRec && fModules.dmTolvRec->ReadOnly(); }

// Commands that would write stay off on read-only data, the reason in their tooltip.
void TfrmRecipeList::ApplyReadOnly() {
  // On writable data the states set by UpdateMenuState stand as they are.
  if (!ReadOnly())
    return;
  const QString why = fModules.dmTolvRec->ReadOnlyReason();
  pmRecipes->setToolTipsVisible(true);
  pmNew->setToolTipsVisible(true);
  for (QAction *a : {actionNew, actionNewCategory, actionNewDocument, actionNewMeal, actionNewRecipe, actionEdit,
                     actionRename, actionCut, actionPaste, actionDuplicate, actionDelete, actionRestore}) {
    a->setEnabled(false);
    a->setToolTip(why);
  }
}
