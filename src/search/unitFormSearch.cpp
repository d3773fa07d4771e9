/*
 * Builds the search tab: criteria fields and kind boxes above a splitter, and a results tree with
 * a count and a View button below it. A search reads the fields into criteria and runs one of two
 * paths. The plain search runs under a wait cursor; the ranked search shows a progress window when
 * much indexing is due. The results go to the model either as a tree of categories or as a flat
 * ranked list. View, a double click or Enter in the tree opens each selected recipe or document in
 * its own tab. The splitter height is read from system data when the form is built and written
 * back when it is destroyed.
 */
#include "search/unitFormSearch.h"

#include "model/uiService.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "storage/datamoduleSystem.h"
#include "widgets/skinController.h"
#include "widgets/waitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kIdRole = vlk::TSearchResultModel::IdRole;
constexpr int kKindRole = vlk::TSearchResultModel::KindRole;
constexpr int kDesignedSplitterPos = 160; // about 39 % of the designed height
const QString kNewRecipeTitle = QStringLiteral("New Recipe");

template <class W>
W *Named(W *aWidget, const char *aName) {
  aWidget->setObjectName(QLatin1String(aName));
  return aWidget;
}

} // namespace

TfrmSearch::TfrmSearch(const TDataModules &aModules, QWidget *aParent)
    : TVLKBaseForm(aParent), fModules(aModules), fSearch(*aModules.dmTolvRec) {
  setObjectName(QStringLiteral("frmSearch"));
  setAutoFillBackground(true); // the tabs area's picture must not show through

  auto *criteria = new QGroupBox(tr("Search Criteria"));
  auto *grid = new QGridLayout(criteria);
  chkDocuments = Named(new QCheckBox(tr(" Documents")), "chkDocuments");
  chkRecipes = Named(new QCheckBox(tr(" Recipes")), "chkRecipes");
  chkRecipes->setChecked(true);
  chkRanked = Named(new QCheckBox(tr(" Ranked")), "chkRanked");
  chkRanked->setToolTip(tr("Whole words and word beginnings, the most relevant first"));
  auto *kinds = new QHBoxLayout;
  kinds->addWidget(chkDocuments);
  kinds->addWidget(chkRecipes);
  kinds->addStretch();
  kinds->addWidget(chkRanked);
  auto edit = [](const char *aName, const QString &aHint) {
    auto *e = Named(new QLineEdit, aName);
    e->setToolTip(aHint);
    return e;
  };
  editAllWords = edit("editAllWords", tr("Words separated by spaces"));
  editExactPhrase = edit("editExactPhrase", tr("Single word or phrase"));
  editAnyWords = edit("editAnyWords", tr("Words separated by spaces"));
  editNoWords = edit("editNoWords", tr("Words separated by spaces"));
  editNoWords->hide(); // never part of a query
  auto label = [](const QString &aText, QWidget *aBuddy) {
    auto *l = new QLabel(aText);
    l->setBuddy(aBuddy);
    return l;
  };
  // The & in each label gives an Alt shortcut that focuses its buddy field. The hidden no-words
  // field still takes up row 4 of the grid.
  grid->addWidget(new QLabel(tr(" Search In: ")), 0, 0);
  grid->addLayout(kinds, 0, 1);
  grid->addWidget(label(tr(" Must have &all these words: "), editAllWords), 1, 0);
  grid->addWidget(editAllWords, 1, 1);
  grid->addWidget(label(tr(" Must have this &phrase: "), editExactPhrase), 2, 0);
  grid->addWidget(editExactPhrase, 2, 1);
  grid->addWidget(label(tr(" an&y of these words: "), editAnyWords), 3, 0);
  grid->addWidget(editAnyWords, 3, 1);
  grid->addWidget(editNoWords, 4, 1);
  btnSearch = Named(new QPushButton(tr(" Search")), "btnSearch");
  btnClear = Named(new QPushButton(tr(" Clear")), "btnClear");
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSearch);
  buttons->addWidget(btnClear);
  grid->addLayout(buttons, 5, 0, 1, 2);
  // Row 6 takes the spare height, so the fields stay together at the top.
  grid->setRowStretch(6, 1);

  auto *results = new QWidget;
  auto *resultsLayout = new QVBoxLayout(results);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  tlSearch = Named(new QTreeView, "tlSearch");
  tlSearch->setModel(&fResults);
  tlSearch->setHeaderHidden(true);
  tlSearch->setUniformRowHeights(true); // tens of thousands of rows lay out at once
  tlSearch->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tlSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lblTotalRecords = Named(new QLabel, "lblTotalRecords");
  btnView = Named(new QPushButton(tr(" View")), "btnView");
  auto *status = new QHBoxLayout;
  status->addWidget(lblTotalRecords, 1);
  status->addWidget(btnView);
  resultsLayout->addWidget(tlSearch, 1);
  resultsLayout->addLayout(status);

  SplitterBase = Named(new QSplitter(Qt::Vertical), "SplitterBase");
  SplitterBase->addWidget(criteria);
  SplitterBase->addWidget(results);
  SplitterBase->setChildrenCollapsible(false);
  // The criteria keep their height; a taller tab gives the room to the hits.
  SplitterBase->setStretchFactor(0, 0);
  SplitterBase->setStretchFactor(1, 1);
  auto *main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(SplitterBase);

  // Return and Enter in these fields and in the tree are handled in eventFilter.
  for (QLineEdit *e : {editAllWords, editExactPhrase, editAnyWords})
    e->installEventFilter(this);
  tlSearch->installEventFilter(this);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmSearch::btnSearchClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmSearch::btnClearClick);
  connect(btnView, &QPushButton::clicked, this, &TfrmSearch::btnViewClick);
  // A double click opens the selection just as View does.
  connect(tlSearch, &QTreeView::doubleClicked, this, [this] { btnViewClick(); });
  connect(&vlk::TSkinController::Instance(), &vlk::TSkinController::skinChanged, this, &TfrmSearch::AdaptSkinChange);

  fSplitterPos = kDesignedSplitterPos;
  // A stored height replaces the designed one only when there is a system module. It is applied on
  // the first show, once the splitter has a height.
  if (fModules.dmSystem)
    fSplitterPos = fModules.dmSystem->fetchSysDataInt(vlk::sysdata::kfrmSearch, vlk::sysdata::kSplitterBasePosition,
                                                      kDesignedSplitterPos);
  // Starting from empty fields and results sets the count label and the state of the View button.
  btnClearClick();
}

TfrmSearch::~TfrmSearch() {
  if (fModules.dmSystem) {
    // Before the first show the splitter sizes were never set, so the stored value is written back
    // unchanged. value() falls back to it when sizes() is empty.
    const int pos = fShownOnce ? SplitterBase->sizes().value(0, fSplitterPos) : fSplitterPos;
    fModules.dmSystem->UpdateSysDataValue(vlk::sysdata::kfrmSearch, vlk::sysdata::kSplitterBasePosition,
                                          QString::number(pos));
  }
}

void TfrmSearch::showEvent(QShowEvent *aEvent) {
  TVLKBaseForm::showEvent(aEvent);
  if (!fShownOnce) {
    fShownOnce = true;
    layout()->activate(); // the splitter's height is known from here on
    const int total = SplitterBase->height() - SplitterBase->handleWidth();
    // The rest of the height goes to the results, at least 1 pixel. For example, a height of 600,
    // a handle of 5 and a stored 160 give 160 and 435.
    SplitterBase->setSizes({fSplitterPos, std::max(1, total - fSplitterPos)});
  }
  // Each show applies the skin colours again and updates the View button.
  RefreshScreen();
  editAllWords->setFocus();
}

void TfrmSearch::ShowCount() {
  QString text = tr(" Records found: ") + QString::number(fSearch.RecordCount());
  // A ranked search lists at most kRankedListed hits, while RecordCount counts all of them. The
  // label then says how many are listed, for example 1200 found and the best 500 listed.
  if (fSearch.List().Size() < fSearch.RecordCount())
    text += tr(" (the best %1 listed)").arg(fSearch.List().Size());
  lblTotalRecords->setText(text);
}

void TfrmSearch::ClearResults() {
  fResults.Clear();
  fSearch.Clear();
  ShowCount();
}

void TfrmSearch::RefreshScreen() {
  AdaptSkinChange();
  btnView->setEnabled(!fSearch.List().IsEmpty());
}

void TfrmSearch::AdaptSkinChange() {
  const QColor &colour = vlk::TSkinController::Instance().LayoutControlColor();
  for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(SplitterBase)}) {
    QPalette p; // nothing set: the inherited look
    // With an invalid skin colour the palette stays empty, and both widgets take the inherited
    // look.
    if (colour.isValid())
      p.setColor(QPalette::Window, colour);
    w->setPalette(p);
  }
}

void TfrmSearch::btnClearClick() {
  // The hidden no-words field is cleared as well.
  for (QLineEdit *e : {editAllWords, editExactPhrase, editAnyWords, editNoWords})
    e->clear();
  ClearResults();
  RefreshScreen();
}

void TfrmSearch::btnSearchClick() {
  // fSearching blocks a second search while one runs. The ranked path processes events during
  // indexing, so a click on Search could arrive in the middle of it.
  if (fSearching)
    return;
  // The old results go first, so an empty or failing search leaves no earlier rows behind.
  ClearResults();
  vlk::TSearchCriteria criteria;
  criteria.AllWords = editAllWords->text();
  criteria.Phrase = editExactPhrase->text();
  criteria.AnyWords = editAnyWords->text();
  criteria.Recipes = chkRecipes->isChecked();
  criteria.Documents = chkDocuments->isChecked();
  // With nothing to look for, the tab stays empty and no message is shown.
  if (criteria.IsEmpty()) {
    RefreshScreen();
    return;
  }
  fSearching = true;
  const bool ranked = chkRanked->isChecked();
  bool ok = false;
  if (ranked) {
    ok = RunRanked(criteria); // shows its own progress when the index needs work
  } else {
    const vlk::TWaitCursor busy; // a large kitchen takes a moment
    ok = fSearch.Run(criteria);
  }
  fSearching = false;
  // The rows are filled in even after a failure or a cancel, so whatever was found is shown.
  if (ranked)
    FillRankedList();
  else
    FillTree();
  ShowCount();
  RefreshScreen();
  // A cancelled index build shows no message.
  if (fSearch.Cancelled())
    return;
  if (!ok)
    vlk::Ui().ShowErrorMessage(tr("The search could not be completed; the records found so far are shown.\n\n%1")
                                   .arg(fSearch.ErrorText()));
  else if (fSearch.RecordCount() == 0)
    vlk::Ui().ShowInfoMessage(tr("No records found."));
}

bool TfrmSearch::RunRanked(const vlk::TSearchCriteria &aCriteria) {
  constexpr int kQuietWork = 2000; // recipes taken in without a window
  std::unique_ptr<QProgressDialog> progress;
  return fSearch.RunRanked(aCriteria, [&](int aDone, int aTotal) {
    // The window appears only when the total is above 2000 and the work is not done. For example,
    // (0, 1500) never shows it, while (0, 5000) does. Once made, it is updated on every later
    // call.
    if (!progress && aTotal > kQuietWork && aDone < aTotal) {
      progress = std::make_unique<QProgressDialog>(tr("Building the search index..."), tr("Cancel"), 0, aTotal, this);
      progress->setWindowTitle(tr("Ranked search"));
      progress->setWindowModality(Qt::WindowModal);
      progress->setMinimumDuration(0);
      // With auto close and auto reset off, the window stays up and keeps its state when the value
      // reaches the maximum.
      progress->setAutoClose(false);
      progress->setAutoReset(false);
      progress->show(); // at once: the window is blocked from here on
    }
    if (!progress)
      return true;
    progress->setValue(aDone);
    // processEvents lets the window paint and lets Cancel be clicked. Returning false tells
    // RunRanked to stop updating the index.
    QApplication::processEvents();
    return !progress->wasCanceled();
  });
}

// Ranked hits in their order, each with the path of its category.
void TfrmSearch::FillRankedList() {
  // Each row's second column is the category path that the search kept for that hit. There is no
  // tree decoration, since no row has children.
  fResults.SetFlat(fSearch.List(), [this](qint64 aId) { return fSearch.CategoryPath(aId); });
  tlSearch->setRootIsDecorated(false);
  // Column 0 is sized to its contents once; Interactive lets the user drag it afterwards.
  tlSearch->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  if (fResults.rowCount() > 0) {
    tlSearch->resizeColumnToContents(0);
    // The first row becomes current without being selected, so keyboard moves start there.
    tlSearch->selectionModel()->setCurrentIndex(fResults.index(0, 0), QItemSelectionModel::NoUpdate);
  }
  tlSearch->setFocus();
}

// Categories above their hits, all open. Opened one by one before the view
// lays out the new rows, each is only noted (expandAll would note every hit).
void TfrmSearch::FillTree() {
  fResults.SetTree(fSearch.List());
  tlSearch->setRootIsDecorated(true);
  for (const QModelIndex &parent : fResults.ParentIndexes())
    tlSearch->expand(parent);
  if (fResults.rowCount() > 0)
    tlSearch->selectionModel()->setCurrentIndex(fResults.index(0, 0), QItemSelectionModel::NoUpdate);
  tlSearch->setFocus();
}

void TfrmSearch::btnViewClick() {
  // Without a tabs host nothing can be opened.
  if (!Tabs)
    return;
  const QModelIndexList selected = tlSearch->selectionModel()->selectedIndexes();
  for (const QModelIndex &index : selected) {
    if (index.column() != 0)
      continue; // a ranked row is selected in both its columns
    const qint64 id = index.data(kIdRole).toLongLong();
    // Kind 1 opens a recipe tab and kind 2 a document tab, one tab per selected hit. Categories
    // (0) open nothing.
    switch (index.data(kKindRole).toInt()) {
    case 1: Tabs->NewTab(this, TAB_RECIPE_ID, id, 0, kNewRecipeTitle, true); break;
    case 2: Tabs->NewTab(this, TAB_DOCUMENT_ID, id, 0, kNewRecipeTitle, true); break;
    default: break;
    }
  }
}

bool TfrmSearch::eventFilter(QObject *aWatched, QEvent *aEvent) {
  // Every event other than a Return or Enter key press goes to the base class.
  if (aEvent->type() != QEvent::KeyPress)
    return TVLKBaseForm::eventFilter(aWatched, aEvent);
  const auto *key = static_cast<QKeyEvent *>(aEvent);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
    return TVLKBaseForm::eventFilter(aWatched, aEvent);
  if (aWatched == tlSearch) { // Enter opens the selected hits, as View does
    btnViewClick();
    return true;
  }
  // Enter goes down the fields to the search button, Shift+Enter back up to Clear.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  const struct {
    QObject *From;
    QWidget *Down, *Up;
  } moves[] = {{editAllWords, editExactPhrase, btnClear},
               {editExactPhrase, editAnyWords, editAllWords},
               {editAnyWords, btnSearch, editExactPhrase}};
  // With other modifiers, such as Ctrl+Enter, focus does not move, but the key is still swallowed.
  for (const auto &m : moves)
    if (m.From == aWatched) {
      if (mods == Qt::NoModifier)
        m.Down->setFocus(Qt::TabFocusReason);
      else if (mods == Qt::ShiftModifier)
        m.Up->setFocus(Qt::BacktabFocusReason);
    }
  return true; // the Enter key types nothing
}
