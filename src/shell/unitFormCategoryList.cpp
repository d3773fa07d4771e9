/*
 * A dialog over a tree model that holds only categories, for choosing a category and making new
 * ones. A category at the base level is written at once. One below the focused category waits as a
 * single in-memory row with id kPendingID: LoadCategories appends it to the fetched nodes, and
 * PostPending writes it when Done, a further make or a base-level make needs a real id. Cancel or
 * closing drops it unwritten.
 */
#include "shell/unitFormCategoryList.h"

#include "storage/datamoduleTolvRecipesSQLite.h"
#include "shell/recipeTreeModel.h"
#include "shell/recipeTreeView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Used as the window title, the field's placeholder and tooltip, and the name given when the field
// is empty.
const QString kNewCategory = QStringLiteral("New Category");
}

TfrmCategoryList::TfrmCategoryList(vlk::TdmTolvRec *aRecipes, QWidget *aParent)
    : QDialog(aParent), fRecipes(aRecipes) {
  setObjectName(QStringLiteral("frmCategoryList"));
  setWindowTitle(kNewCategory);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  Model = new TRecipeTreeModel(TRecipeTreeModel::tmCategories, this);
  tlCategories = new TNodeTreeView(this);
  tlCategories->setObjectName(QStringLiteral("tlCategories"));
  tlCategories->setModel(Model);
  Model->ReadDescriptionsFrom(fRecipes);
  tlCategories->setSelectionMode(QAbstractItemView::SingleSelection);
  tlCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);

  editCategory = new QLineEdit(this);
  editCategory->setObjectName(QStringLiteral("editCategory"));
  editCategory->setPlaceholderText(kNewCategory);
  editCategory->setToolTip(kNewCategory);
  editCategory->setMaxLength(254);
  // Enter with a name makes that category; without one it stays the dialog's.
  editCategory->installEventFilter(this);
  cbBaseLevel = new QCheckBox(QStringLiteral(" Base Level"), this);
  btnMakeNew = new QPushButton(QStringLiteral(" Make New Category"), this);
  lblInfo = new QLabel(QStringLiteral(" Select where you would like the new category and click \"%1\"")
                          .arg(btnMakeNew->text().trimmed()),
                      this);
  lblInfo->setWordWrap(true);
  btnDone = new QPushButton(QStringLiteral(" Done"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnMakeNew->setObjectName(QStringLiteral("btnMakeNew"));
  btnDone->setObjectName(QStringLiteral("btnDone"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnMakeNew->setAutoDefault(false);
  btnDone->setAutoDefault(false);
  // Cancel is the default, so Enter in the tree, or in the field while it is empty, cancels.
  btnCancel->setDefault(true);
  connect(btnMakeNew, &QPushButton::clicked, this, &TfrmCategoryList::MakeNewCategory);
  connect(btnDone, &QPushButton::clicked, this, &TfrmCategoryList::Done);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnMakeNew);
  buttons->addStretch();
  buttons->addWidget(btnDone);
  buttons->addWidget(btnCancel);
  auto *main = new QVBoxLayout(this);
  main->addWidget(tlCategories, 1);
  main->addWidget(lblInfo);
  main->addWidget(editCategory);
  main->addWidget(cbBaseLevel);
  main->addLayout(buttons);
  // The designed size, grown to what the desktop's font needs.
  const QSize fit = sizeHint().expandedTo(QSize(360, 440));
  resize(fit);

  LoadCategories();
}

void TfrmCategoryList::LoadCategories() {
  // Lean: the picker shows titles; a tooltip reads its description.
  QVector<vlk::TRecipeTreeNode> nodes;
  // A failed fetch shows no stored categories rather than a partial list; without a connection no
  // fetch is tried, and only a pending row can show.
  if (fRecipes && fRecipes->Connected() && !fRecipes->FetchTreeNodes(nodes, vlk::TTreeLoad::Lean))
    nodes.clear();
  if (fPending) {
    vlk::TRecipeTreeNode n;
    n.recipe_id = kPendingID;
    n.recipe_parent_id = fPending->Parent;
    n.recipe_title = fPending->Title;
    n.recipe_type = vlk::rtCategory;
    nodes << n;
  }
  Model->SetNodes(std::move(nodes));
}

void TfrmCategoryList::SetActiveCatID(qint64 aID) {
  fActiveCatID = aID;
  if (aID < 0 || !FocusID(aID))
    FocusID(Model->ChildNodes(-1).isEmpty() ? 0 : Model->Node(Model->ChildNodes(-1).first()).recipe_id);
  // Expands whatever node ended up current, including the fallback.
  tlCategories->expand(tlCategories->currentIndex());
}

void TfrmCategoryList::showEvent(QShowEvent *aEvent) {
  QDialog::showEvent(aEvent);
  // The id set before showing is applied again once the view is on screen.
  SetActiveCatID(fActiveCatID);
}

qint64 TfrmCategoryList::FocusedID() const { return Model->IDOf(tlCategories->currentIndex()); }

bool TfrmCategoryList::FocusID(qint64 aID) { return tlCategories->FocusNode(Model->NodeOfID(aID)); }

qint64 TfrmCategoryList::InsertCategory(qint64 aParent, const QString &aTitle) {
  // Returns 0 without a recipe store; callers treat that, like any id not above 0, as failure.
  return fRecipes ? fRecipes->AddCategory(aParent, aTitle) : 0;
}

bool TfrmCategoryList::PostPending(qint64 *aParent) {
  if (!fPending)
    return true;
  // The focus is read before the reload rebuilds the model. Focus on the pending row moves to its
  // new id; any other focus stays.
  const qint64 focused = FocusedID();
  const TPending pending = *fPending;
  const qint64 id = InsertCategory(pending.Parent, pending.Title);
  // On failure the pending row stays in place and the caller stops, so nothing typed is lost.
  if (id <= 0)
    return false;
  fPending.reset();
  LoadCategories();
  FocusID(focused == kPendingID ? id : focused);
  if (aParent && *aParent == kPendingID)
    *aParent = id;
  return true;
}

void TfrmCategoryList::MakeNewCategory() {
  QString name = editCategory->text().trimmed();
  if (name.isEmpty())
    name = kNewCategory;
  // A base-level make writes any pending row first, then inserts under parent 0 straight away.
  if (cbBaseLevel->isChecked()) {
    if (!PostPending())
      return;
    const qint64 id = InsertCategory(0, name);
    LoadCategories();
    if (id > 0)
      FocusID(id);
    return;
  }
  // Focus on the pending row means nesting below it: PostPending writes it and turns parent into
  // its new id, so the new pending row goes under it.
  qint64 parent = FocusedID();
  if (!PostPending(&parent))
    return;
  // No focus (0) or any negative id puts the row at the base level.
  fPending = TPending{qMax<qint64>(parent, 0), name};
  LoadCategories();
  FocusID(kPendingID);
}

bool TfrmCategoryList::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aWatched == editCategory && aEvent->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(aEvent);
    // Only plain Return or Enter (keypad allowed) with a non-blank name is taken; every other key
    // reaches the field and the dialog as usual.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & ~Qt::KeypadModifier) && !editCategory->text().trimmed().isEmpty()) {
      MakeNewCategory();
      // Done posts the row just made and closes, so one Enter both makes and picks the category.
      Done();
      return true;
    }
  }
  return QDialog::eventFilter(aWatched, aEvent);
}

void TfrmCategoryList::Done() {
  qint64 focused = FocusedID();
  if (!PostPending(&focused))
    return;
  // Only a real id replaces the chosen one; with nothing focused the earlier value stays.
  if (focused > 0)
    fActiveCatID = focused;
  accept();
}
