/*
 * Shows the recipe, ingredient and staff tables as grids in one window, each grid backed by a
 * model over one store built on the recipes data module. Open keeps a single window, reusing it
 * and re-pointing Tabs on each call, and CloseOpen closes and deletes it at once. Each stored row
 * broadcasts UM_REFRESH, and a staff change reported by the data module reloads the staff grid
 * while keeping its current member. A delete asks a question built from each table's use counts.
 * Closing the window asks, table by table in a fixed order, whether to save a row being edited.
 */
#include "editing/unitFormTableViewer.h"

#include "editing/viewerGrid.h"
#include "model/uiService.h"
#include "model/unitVLKMessages.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "widgets/skinController.h"
#include "widgets/waitCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vlk;

namespace {

// Null until Open creates the window, and null again once the window is deleted, because QPointer
// clears itself.
QPointer<TfrmTableViewer> &OpenViewer() {
  static QPointer<TfrmTableViewer> viewer;
  return viewer;
}

// A name Salt comes out as Salt in double quotes; an empty name comes out as (no name) in double
// quotes.
QString Quoted(const QString &aName) {
  return QStringLiteral("\"%1\"").arg(aName.isEmpty() ? QStringLiteral("(no name)") : aName);
}

} // namespace

TfrmTableViewer::TfrmTableViewer(const TDataModules &aModules, QWidget *aParent)
    : TVLKBaseSecondaryForm(aParent), fModules(aModules),
      fStore(std::make_unique<TTableViewerStore>(*aModules.dmTolvRec)),
      fRecipes(NewRecipeViewerModel(*fStore, this)), fIngredients(NewIngrViewerModel(*fStore, this)),
      fStaff(NewStaffViewerModel(*fStore, this)) {
  setObjectName(QStringLiteral("frmTableViewer"));
  setWindowTitle(tr("Data Tables"));
  resize(980, 640);

  pcTables = new QTabWidget(this);
  pcTables->setObjectName(QStringLiteral("pcTables"));
  gridRecipes = new TViewerGrid(fRecipes);
  gridRecipes->setObjectName(QStringLiteral("gridRecipes"));
  gridIngredients = new TViewerGrid(fIngredients);
  gridIngredients->setObjectName(QStringLiteral("gridIngredients"));
  gridStaff = new TViewerGrid(fStaff);
  gridStaff->setObjectName(QStringLiteral("gridStaff"));
  // Only the staff grid has a card view; the tab bar below it switches between grid and card.
  gridStaff->AddCardView();

  auto *staffPage = new QWidget;
  auto *staffLay = new QVBoxLayout(staffPage);
  staffLay->setContentsMargins(0, 0, 0, 0);
  staffLay->addWidget(gridStaff, 1);
  pcStaff = new QTabBar(staffPage);
  pcStaff->setObjectName(QStringLiteral("pcStaff"));
  pcStaff->setShape(QTabBar::RoundedSouth);
  // The tab data (0 for grid, 1 for card) is what pcStaffChange receives, not the tab index.
  pcStaff->setTabData(pcStaff->addTab(tr(" Grid View ")), 0);
  pcStaff->setTabData(pcStaff->addTab(tr(" Card View")), 1);
  staffLay->addWidget(pcStaff);
  connect(pcStaff, &QTabBar::currentChanged, this,
          [this](int aIndex) { pcStaffChange(pcStaff->tabData(aIndex).toInt()); });

  pcTables->addTab(gridRecipes, tr(" Recipes "));
  pcTables->addTab(gridIngredients, tr(" Ingredients "));
  pcTables->addTab(staffPage, tr(" Staff "));
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(pcTables);
  // The grids keep Ctrl+Tab for themselves; these step through the pages
  // from anywhere in the window.
  const auto step = [this](int aStep) {
    // Adding the count before the modulo wraps both ways: with 3 pages, stepping -1 from page 0
    // gives (0 - 1 + 3) % 3 = 2.
    pcTables->setCurrentIndex((pcTables->currentIndex() + aStep + pcTables->count()) % pcTables->count());
  };
  auto *nextPage = new QAction(tr("Next Page"), this);
  nextPage->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
  connect(nextPage, &QAction::triggered, this, [step] { step(1); });
  auto *prevPage = new QAction(tr("Previous Page"), this);
  prevPage->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
  connect(prevPage, &QAction::triggered, this, [step] { step(-1); });
  addActions({nextPage, prevPage});

  // Wide text columns where the texts are long, narrow ones for numbers.
  for (int c = 2; c <= 9; ++c)
    gridRecipes->View()->horizontalHeader()->resizeSection(c, 84);
  gridRecipes->View()->horizontalHeader()->resizeSection(1, 280);
  gridIngredients->View()->horizontalHeader()->resizeSection(0, 220);
  gridIngredients->View()->horizontalHeader()->resizeSection(1, 260);
  gridIngredients->View()->horizontalHeader()->resizeSection(2, 260);

  actionViewInEditor = new QAction(tr("View in Editor"), this);
  actionViewInEditor->setObjectName(QStringLiteral("actionViewInEditor"));
  actionViewInTab = new QAction(tr("View In Tab"), this);
  actionViewInTab->setObjectName(QStringLiteral("actionViewInTab"));
  connect(actionViewInEditor, &QAction::triggered, this, &TfrmTableViewer::ViewInEditor);
  connect(actionViewInTab, &QAction::triggered, this, &TfrmTableViewer::ViewInTab);
  fRecipeMenu = new QMenu(this);
  fRecipeMenu->addAction(actionViewInEditor);
  fRecipeMenu->addAction(actionViewInTab);
  gridRecipes->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  // A menu pops up only where RecipeContextMenu returns one, that is, on a stored row.
  connect(gridRecipes->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint &aPos) {
    QTableView *v = gridRecipes->View();
    if (QMenu *m = RecipeContextMenu(v->indexAt(aPos)))
      m->popup(v->viewport()->mapToGlobal(aPos));
  });

  // Each grid's delete goes through DeleteRow with its table's own question.
  gridRecipes->DeleteHandler = [this](int aRow) { DeleteRecipe(aRow); };
  gridIngredients->DeleteHandler = [this](int aRow) { DeleteIngredient(aRow); };
  gridStaff->DeleteHandler = [this](int aRow) { DeleteStaff(aRow); };
  // Every row a model stores leads to Stored and its broadcast.
  for (TViewerTableModel *m : {static_cast<TViewerTableModel *>(fRecipes), static_cast<TViewerTableModel *>(fIngredients),
                               static_cast<TViewerTableModel *>(fStaff)})
    connect(m, &TViewerTableModel::stored, this, &TfrmTableViewer::Stored);

  {
    // A table that cannot be read is reported, and the window still opens with the others.
    TWaitCursor wait;
    for (TViewerGrid *g : {gridRecipes, gridIngredients, gridStaff})
      if (!g->Model()->Reload())
        Ui().ShowErrorMessage(tr("The table could not be read: %1").arg(g->Model()->LastError()));
  }
  for (TViewerGrid *g : {gridRecipes, gridIngredients, gridStaff})
    if (g->Model()->rowCount() > 0)
      g->SetCurrentRow(0);
  // A staff list is short: its columns fit their captions and texts.
  gridStaff->View()->resizeColumnsToContents();
  pcTables->setCurrentIndex(0);
  pcStaff->setCurrentIndex(0);
  // The navigator's keys work where the rows have the focus.
  connect(pcTables, &QTabWidget::currentChanged, this, [this](int aIndex) {
    // Page 2 is the page widget that holds the staff grid and its tab bar, not a grid, so it is
    // mapped to gridStaff.
    if (auto *g = aIndex == 2 ? gridStaff : qobject_cast<TViewerGrid *>(pcTables->widget(aIndex)))
      g->FocusRows();
  });
  gridRecipes->FocusRows();
  connect(&TSkinController::Instance(), &TSkinController::skinChanged, this, &TfrmTableViewer::AdaptSkinChange);
  AdaptSkinChange();
  // Queued: the notice of this window's own write arrives while its model is
  // still storing the row.
  connect(fModules.dmTolvRec, &TdmTolvRec::staffChanged, this, &TfrmTableViewer::StaffChanged, Qt::QueuedConnection);
}

void TfrmTableViewer::StaffChanged() {
  // A row being typed keeps its text; its save is refused if its member is gone.
  if (fStaff->Editing())
    return;
  // The member's id is kept across the reload so the same member can be selected again; when the
  // member is gone, no row matches and the selection stays as the reload left it.
  const qint64 current = fStaff->RowID(gridStaff->CurrentRow());
  if (!fStaff->Reload()) {
    Ui().ShowErrorMessage(tr("The table could not be read: %1").arg(fStaff->LastError()));
    return;
  }
  for (int r = 0; r < fStaff->rowCount(); ++r)
    if (fStaff->RowID(r) == current) {
      gridStaff->SetCurrentRow(r);
      break;
    }
}

TfrmTableViewer::~TfrmTableViewer() = default;

TfrmTableViewer *TfrmTableViewer::Open(const TDataModules &aModules, QWidget *aMainWindow, TfrmTabs *aTabs) {
  QPointer<TfrmTableViewer> &v = OpenViewer();
  // The window is built once; WA_DeleteOnClose frees it on close, which clears the pointer, so the
  // next Open builds a new one.
  if (!v) {
    v = new TfrmTableViewer(aModules, aMainWindow);
    v->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Tabs is updated on every call, so ViewRecipe opens recipes in the latest tabs form.
  v->Tabs = aTabs;
  v->show();
  v->raise();
  v->activateWindow();
  return v;
}

bool TfrmTableViewer::CloseOpen() {
  const QPointer<TfrmTableViewer> v = OpenViewer();
  if (!v)
    return true;
  // closeEvent can refuse, on Cancel or on a failed save; the window then stays, and the caller is
  // told false.
  if (!v->close())
    return false;
  // Gone now, not at the next turn of the event loop: nothing of it may
  // outlast the file it was read from.
  delete v.data();
  return true;
}

QMenu *TfrmTableViewer::RecipeContextMenu(const QModelIndex &aProxyIndex) {
  if (!aProxyIndex.isValid())
    return nullptr;
  // The view shows rows through a proxy, so the clicked index is mapped to the model's row before
  // its id is read.
  const int row = gridRecipes->Proxy()->mapToSource(aProxyIndex).row();
  // A row not yet stored has no recipe to open.
  if (fRecipes->RowID(row) <= 0)
    return nullptr;
  // Makes the clicked row current, because both menu actions read the current row.
  gridRecipes->View()->setCurrentIndex(aProxyIndex);
  return fRecipeMenu;
}

void TfrmTableViewer::ViewInEditor() { ViewRecipe(true); }

void TfrmTableViewer::ViewInTab() {
  // The main window comes forward only when the recipe was opened and a tabs form exists.
  if (ViewRecipe(false) && Tabs) {
    QWidget *main = Tabs->window();
    main->raise();
    main->activateWindow();
  }
}

bool TfrmTableViewer::ViewRecipe(bool aEdit) {
  // A row being edited is stored first; if that fails, nothing opens.
  if (!gridRecipes->PostRow())
    return false;
  if (!Tabs) {
    Ui().ShowErrorMessage(tr("Unable to load this in the appropriate editor.  The tabs are not available."));
    return false;
  }
  const qint64 id = fRecipes->RowID(gridRecipes->CurrentRow());
  if (id <= 0)
    return false;
  // Opens the recipe's tab by its id; View in Editor then calls Edit on the tabs form.
  Tabs->NewTab(this, TAB_RECIPE_ID, id, 0, tr("New Recipe"), true);
  if (aEdit)
    Tabs->Edit();
  return true;
}

void TfrmTableViewer::pcStaffChange(int aTag) { gridStaff->ShowCardView(aTag == 1); }

void TfrmTableViewer::AdaptSkinChange() {
  const QColor c = TSkinController::Instance().LayoutControlColor();
  for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(pcTables), static_cast<QWidget *>(pcStaff)}) {
    QPalette p = w->palette();
    // A skin without a layout colour gives the default palette and no background fill.
    if (c.isValid())
      p.setColor(QPalette::Window, c);
    else
      p = QPalette();
    w->setPalette(p);
    w->setAutoFillBackground(c.isValid());
  }
}

// The data module sends the refresh to its receivers after every stored row.
void TfrmTableViewer::Stored() { fModules.dmTolvRec->SendMsgToReceivers(UM_REFRESH, 0, 0); }

// Deletes the grid's row after the question aQuestion gives for its id and
// name; an empty question stops (its reason already shown). A row never
// stored is only dropped.
void TfrmTableViewer::DeleteRow(TViewerTableModel &aModel, int aRow,
                                const std::function<QString(qint64, const QString &)> &aQuestion) {
  const qint64 id = aModel.RowID(aRow);
  // A row with no stored id is dropped without a question.
  if (id <= 0) {
    aModel.Delete(aRow);
    return;
  }
  const QString name = Quoted(aModel.RowName(aRow));
  const QString question = aQuestion(id, name);
  // An empty question, or any answer but Yes, leaves the row as it is.
  if (question.isEmpty() || Ui().AskYesNo(question) != TModalResult::Yes)
    return;
  if (!aModel.Delete(aRow))
    Ui().ShowErrorMessage(tr("%1 was not deleted: %2").arg(name, aModel.LastError()));
}

void TfrmTableViewer::DeleteRecipe(int aRow) {
  DeleteRow(*fRecipes, aRow, [this](qint64 aID, const QString &aName) {
    // No list means the lookup failed and has already shown why.
    const std::optional<QStringList> meals = fModules.dmTolvRec->MealsUsing({aID});
    if (!meals)
      return QString(); // told why
    if (meals->isEmpty())
      return tr("Delete the recipe %1 for good?  Its ingredient lines go with it.").arg(aName);
    return tr("Delete the recipe %1 for good?  Its ingredient lines go with it.  It is %2; it will be taken out of "
              "those meals.")
        .arg(aName, UsedInMeals(*meals));
  });
}

void TfrmTableViewer::DeleteIngredient(int aRow) {
  DeleteRow(*fIngredients, aRow, [this](qint64 aID, const QString &aName) {
    // A negative count is a failed lookup and is reported; a positive count refuses the delete;
    // only zero leads to the question.
    const int used = fStore->RecipesUsingIngredient(aID);
    if (used < 0)
      Ui().ShowErrorMessage(fStore->LastError());
    // Deleting it would take its lines out of those recipes.
    else if (used > 0)
      Ui().ShowErrorMessage(tr("The ingredient %1 is used by %2 and was not deleted.  Take it out of those recipes "
                               "first.")
                                .arg(aName, RecipeCount(used)));
    else
      return tr("Delete the ingredient %1 from the catalogue?").arg(aName);
    return QString();
  });
}

void TfrmTableViewer::DeleteStaff(int aRow) {
  DeleteRow(*fStaff, aRow, [this](qint64 aID, const QString &aName) {
    // The count of meal assignments decides the question: a member with assignments is deleted
    // together with clearing them.
    const int places = fStore->MealAssignments(aID);
    if (places < 0) {
      Ui().ShowErrorMessage(fStore->LastError());
      return QString();
    }
    if (places == 0)
      return tr("Delete the staff member %1?").arg(aName);
    return tr("%1 is assigned to %2 in meals.  Delete this staff member and clear %3?")
        .arg(aName, RecipeCount(places), places == 1 ? tr("that assignment") : tr("those assignments"));
  });
}

void TfrmTableViewer::closeEvent(QCloseEvent *aEvent) {
  // In this order; a Cancel ends the questions.
  const std::pair<TViewerGrid *, const char *> tables[] = {
      {gridIngredients, "Would you like to save the changes to the current Ingredient?"},
      {gridRecipes, "Would you like to save the changes to the current Recipe?"},
      {gridStaff, "Would you like to save the changes to the current Staff record?"}};
  // Text typed in an open cell or on the card is committed first, so it counts as a change to that
  // row.
  for (const auto &[grid, question] : tables) {
    // What is typed in an open cell counts as changed.
    grid->View()->CommitOpenEditor();
    if (grid->CardView())
      grid->CardView()->Submit();
    // A table with no row being edited asks nothing.
    if (!grid->Model()->Editing())
      continue;
    switch (Ui().AskYesNoCancel(tr(question))) {
    case TModalResult::Yes:
      if (!grid->PostRow()) {
        // Nothing is lost: the window stays with the row and its reason.
        pcTables->setCurrentWidget(grid == gridStaff ? pcTables->widget(2) : grid);
        Ui().ShowErrorMessage(tr("The changes were not saved: %1").arg(grid->Model()->LastError()));
        aEvent->ignore();
        return;
      }
      break;
    // No throws away the row's edits and goes on to the next table.
    case TModalResult::No: grid->CancelRow(); break;
    // Cancel keeps the window open, and the remaining tables are not asked.
    default: aEvent->ignore(); return;
    }
  }
  // Every table is settled, so the base form closes the window.
  TVLKBaseSecondaryForm::closeEvent(aEvent);
}
