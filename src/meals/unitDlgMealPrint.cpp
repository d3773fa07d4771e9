/*
 * Shows a meal's printable documents as a check tree and reports which ones are ticked and where
 * they should go. The constructor adds three fixed documents, ticked, and an unticked "Included
 * Recipes" group; the caller adds recipes under that group with AddReport and may call SetLeftOut
 * before showing the dialog. CheckChanged reacts to every check change and pushes it down to
 * descendants and up to ancestors, guarded by fUpdating against its own changes. The Print and PDF
 * buttons set fDestination before accepting, after which SelectedReports walks the tree in order
 * and collects the ticked ids.
 */
#include "meals/unitDlgMealPrint.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The group node is found by this ID text in AddReport and showEvent.
const QString RECIPES_ID = QStringLiteral("2");

// Recursive, so a node and all its descendants take the same state.
void SetSubtree(QTreeWidgetItem *aNode, Qt::CheckState aState) {
  aNode->setCheckState(TdlgMealPrint::tlPrintColPrint, aState);
  for (int i = 0; i < aNode->childCount(); ++i)
    SetSubtree(aNode->child(i), aState);
}

} // namespace

TdlgMealPrint::TdlgMealPrint(QWidget *aParent) : QDialog(aParent) {
  setWindowTitle(QStringLiteral("Meal Printing"));
  lblInfo = new QLabel(QStringLiteral(" Please select the menu documents you would like to print."), this);
  tlPrint = new QTreeWidget(this);
  tlPrint->setColumnCount(3);
  tlPrint->setHeaderLabels({QStringLiteral("ID"), QStringLiteral(" Print "), QStringLiteral(" Document")});
  tlPrint->setRootIsDecorated(true);
  // The ID column is hidden: the branches and indents go with the titles.
  tlPrint->setTreePosition(tlPrintColDocument);
  tlPrint->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tlPrint->header()->setStretchLastSection(true);
  tlPrint->header()->setSectionResizeMode(tlPrintColPrint, QHeaderView::Fixed);
  tlPrint->setColumnWidth(tlPrintColPrint, 40);
  // The filter lets Space toggle the current node from any column.
  tlPrint->installEventFilter(this);
  lblInfo->setBuddy(tlPrint);

  // They are added in the order 0, 1, 3, 2, and SelectedReports returns ids in this tree order.
  AddNode(nullptr, QStringLiteral("0"), QStringLiteral("Meal Information Page"), true);
  AddNode(nullptr, QStringLiteral("1"), QStringLiteral("Combined Ingredients List"), true);
  AddNode(nullptr, QStringLiteral("3"), QStringLiteral("Prep Sheet"), true);
  AddNode(nullptr, RECIPES_ID, QStringLiteral("Included Recipes"), false);
  // Connected after the fixed nodes exist. AddNode also blocks signals, so adding nodes never runs
  // the family rules.
  connect(tlPrint, &QTreeWidget::itemChanged, this, &TdlgMealPrint::CheckChanged);

  btnPrint = new QPushButton(QStringLiteral(" Print"), this);
  btnPrint->setDefault(true);
  btnPdf = new QPushButton(QStringLiteral("Print to PDF..."), this);
  btnPdf->setToolTip(QStringLiteral("Write the chosen documents into one PDF file"));
  btnCancel = new QPushButton(QStringLiteral(" Cancel"), this);
  connect(btnPrint, &QPushButton::clicked, this, [this] {
    fDestination = TDestination::Printer;
    accept();
  });
  connect(btnPdf, &QPushButton::clicked, this, [this] {
    fDestination = TDestination::Pdf;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  lblLeftOut = new QLabel(this);
  lblLeftOut->setObjectName(QStringLiteral("lblLeftOut"));
  lblLeftOut->setWordWrap(true);
  lblLeftOut->hide();

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnPrint);
  buttons->addWidget(btnPdf);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblInfo);
  layout->addWidget(tlPrint, 1);
  layout->addWidget(lblLeftOut);
  layout->addLayout(buttons);
  resize(420, 380);
}

QTreeWidgetItem *TdlgMealPrint::AddNode(QTreeWidgetItem *aParent, const QString &aID, const QString &aTitle,
                                        bool aChecked) {
  // Blocks itemChanged while the node is built and checked, so CheckChanged does not run for new
  // nodes.
  const QSignalBlocker block(tlPrint);
  auto *node = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(tlPrint);
  node->setText(tlPrintColumnID, aID);
  node->setText(tlPrintColDocument, aTitle);
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(tlPrintColPrint, aChecked ? Qt::Checked : Qt::Unchecked);
  return node;
}

void TdlgMealPrint::AddReport(const QString &aID, const QString &aTitle) {
  // Without the group node, the recipe is silently not added.
  if (QTreeWidgetItem *group = NodeByID(RECIPES_ID))
    AddNode(group, aID, aTitle, false);
}

void TdlgMealPrint::SetLeftOut(int aCount) {
  // One gets the singular text. A count of 0 or less hides the label.
  lblLeftOut->setText(aCount == 1
                          ? QStringLiteral("1 recipe of this meal was deleted and is left out.")
                          : QStringLiteral("%1 recipes of this meal were deleted and are left out.").arg(aCount));
  lblLeftOut->setVisible(aCount > 0);
}

QTreeWidgetItem *TdlgMealPrint::NodeByID(const QString &aID) const {
  // Searches the whole tree for an exact match in the ID column and takes the first item found, so
  // with duplicate ids the later ones are never returned.
  const QList<QTreeWidgetItem *> found =
      tlPrint->findItems(aID, Qt::MatchExactly | Qt::MatchRecursive, tlPrintColumnID);
  return found.isEmpty() ? nullptr : found.first();
}

void TdlgMealPrint::SetChecked(QTreeWidgetItem *aNode, bool aChecked) {
  // setCheckState emits itemChanged, so CheckChanged applies the family rules as for a click. A
  // null node is ignored.
  if (aNode)
    aNode->setCheckState(tlPrintColPrint, aChecked ? Qt::Checked : Qt::Unchecked);
}

// A node's new value goes down to all its descendants; going up, a parent
// takes it while all its children agree, else it and every ancestor above
// become indeterminate.
void TdlgMealPrint::CheckChanged(QTreeWidgetItem *aNode, int aColumn) {
  // fUpdating stops the itemChanged signals from the setCheckState calls below from running this
  // method again.
  if (fUpdating || aColumn != tlPrintColPrint || !aNode)
    return;
  fUpdating = true;
  tlPrint->setUpdatesEnabled(false);
  // Anything other than Checked, including PartiallyChecked, is pushed down as Unchecked.
  const Qt::CheckState value = aNode->checkState(tlPrintColPrint) == Qt::Checked ? Qt::Checked : Qt::Unchecked;
  SetSubtree(aNode, value);
  bool agreeing = true;
  for (QTreeWidgetItem *parent = aNode->parent(); parent; parent = parent->parent()) {
    // Once one ancestor disagrees, no higher ancestor is scanned: each is set to PartiallyChecked.
    // For example, in a group with one of two recipes ticked, ticking the other makes every child
    // agree, so the group becomes Checked.
    if (agreeing)
      for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->checkState(tlPrintColPrint) != value) {
          agreeing = false;
          break;
        }
    parent->setCheckState(tlPrintColPrint, agreeing ? value : Qt::PartiallyChecked);
  }
  tlPrint->setUpdatesEnabled(true);
  fUpdating = false;
}

int TdlgMealPrint::SelectedReports(TReportsToPrint &aList) const {
  aList.clear();
  // A std::function lets the lambda call itself for the children.
  const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *aNode) {
    if (aNode->checkState(tlPrintColPrint) == Qt::Checked)
      aList << aNode->text(tlPrintColumnID).toLongLong();
    for (int i = 0; i < aNode->childCount(); ++i)
      walk(aNode->child(i));
  };
  for (int i = 0; i < tlPrint->topLevelItemCount(); ++i)
    walk(tlPrint->topLevelItem(i));
  return int(aList.size());
}

void TdlgMealPrint::showEvent(QShowEvent *aEvent) {
  // The ID column is hidden only once the dialog is shown. The column still holds the ids NodeByID
  // searches.
  tlPrint->setColumnHidden(tlPrintColumnID, true);
  if (QTreeWidgetItem *group = NodeByID(RECIPES_ID))
    group->setExpanded(true);
  if (!tlPrint->currentItem() && tlPrint->topLevelItemCount() > 0)
    tlPrint->setCurrentItem(tlPrint->topLevelItem(0), tlPrintColPrint);
  tlPrint->setFocus();
  // Centres the dialog on the primary screen's available area if one exists.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(aEvent);
}

// Space toggles the current node's check whatever column has the focus.
bool TdlgMealPrint::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aWatched == tlPrint && aEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Space && tlPrint->currentItem()) {
    QTreeWidgetItem *node = tlPrint->currentItem();
    // A node that is not Checked, including a partly checked one, becomes Checked. A Checked node
    // becomes Unchecked.
    SetChecked(node, node->checkState(tlPrintColPrint) != Qt::Checked);
    return true;
  }
  return QDialog::eventFilter(aWatched, aEvent);
}
