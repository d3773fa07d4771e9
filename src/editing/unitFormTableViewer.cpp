#include "editing/unitFormTableViewer.h"

#include "editing/ingrViewerModel.h"
#include "editing/recipeViewerModel.h"
#include "editing/staffViewerModel.h"
#include "editing/viewerGrid.h"
#include "model/uiService.h"
#include "model/unitVLKMessages.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "widgets/skinController.h"
#include "widgets/waitCursor.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vlk;

namespace {

QPointer<TfrmTableViewer> &OpenViewer() {
  static QPointer<TfrmTableViewer> viewer;
  return viewer;
}

QString Quoted(const QString &aName) {
  return QStringLiteral("\"%1\"").arg(aName.isEmpty() ? QStringLiteral("(no name)") : aName);
}

} // namespace

TfrmTableViewer::TfrmTableViewer(const TDataModules &aModules, QWidget *aParent)
    : TVLKBaseSecondaryForm(aParent), fModules(aModules),
      fStore(std::make_unique<TTableViewerStore>(*aModules.dmTolvRec)),
      fRecipes(new TRecipeViewerModel(*fStore, this)), fIngredients(new TIngrViewerModel(*fStore, this)),
      fStaff(new TStaffViewerModel(*fStore, this)) {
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
  gridStaff->AddCardView();

  auto *staffPage = new QWidget;
  auto *staffLay = new QVBoxLayout(staffPage);
  staffLay->setContentsMargins(0, 0, 0, 0);
  staffLay->addWidget(gridStaff, 1);
  pcStaff = new QTabBar(staffPage);
  pcStaff->setObjectName(QStringLiteral("pcStaff"));
  pcStaff->setShape(QTabBar::RoundedSouth);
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

  // Wide text columns where the texts are long.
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
  connect(gridRecipes->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint &aPos) {
    QTableView *v = gridRecipes->View();
    if (QMenu *m = RecipeContextMenu(v->indexAt(aPos)))
      m->popup(v->viewport()->mapToGlobal(aPos));
  });

  gridRecipes->DeleteHandler = [this](int aRow) { DeleteRecipe(aRow); };
  gridIngredients->DeleteHandler = [this](int aRow) { DeleteIngredient(aRow); };
  gridStaff->DeleteHandler = [this](int aRow) { DeleteStaff(aRow); };
  for (TViewerTableModel *m : {static_cast<TViewerTableModel *>(fRecipes), static_cast<TViewerTableModel *>(fIngredients),
                               static_cast<TViewerTableModel *>(fStaff)})
    connect(m, &TViewerTableModel::stored, this, &TfrmTableViewer::Stored);

  {
    TWaitCursor wait;
    for (TViewerGrid *g : {gridRecipes, gridIngredients, gridStaff})
      if (!g->Model()->Reload())
        Ui().ShowErrorMessage(tr("The table could not be read: %1").arg(g->Model()->LastError()));
  }
  for (TViewerGrid *g : {gridRecipes, gridIngredients, gridStaff})
    if (g->Model()->rowCount() > 0)
      g->SetCurrentRow(0);
  pcTables->setCurrentIndex(0);
  pcStaff->setCurrentIndex(0);
  connect(&TSkinController::Instance(), &TSkinController::skinChanged, this, &TfrmTableViewer::AdaptSkinChange);
  AdaptSkinChange();
}

TfrmTableViewer::~TfrmTableViewer() = default;

TfrmTableViewer *TfrmTableViewer::Open(const TDataModules &aModules, QWidget *aMainWindow, TfrmTabs *aTabs) {
  QPointer<TfrmTableViewer> &v = OpenViewer();
  if (!v) {
    v = new TfrmTableViewer(aModules, aMainWindow);
    v->setAttribute(Qt::WA_DeleteOnClose);
  }
  v->Tabs = aTabs;
  v->show();
  v->raise();
  v->activateWindow();
  return v;
}

QMenu *TfrmTableViewer::RecipeContextMenu(const QModelIndex &aProxyIndex) {
  if (!aProxyIndex.isValid())
    return nullptr;
  const int row = gridRecipes->Proxy()->mapToSource(aProxyIndex).row();
  // A row not yet stored has no recipe to open.
  if (fRecipes->RowID(row) <= 0)
    return nullptr;
  gridRecipes->View()->setCurrentIndex(aProxyIndex);
  return fRecipeMenu;
}

void TfrmTableViewer::ViewInEditor() { ViewRecipe(true); }

void TfrmTableViewer::ViewInTab() {
  if (ViewRecipe(false) && Tabs) {
    QWidget *main = Tabs->window();
    main->raise();
    main->activateWindow();
  }
}

bool TfrmTableViewer::ViewRecipe(bool aEdit) {
  if (!gridRecipes->PostRow())
    return false;
  if (!Tabs) {
    Ui().ShowErrorMessage(tr("Unable to load this in the appropriate editor.  The tabs are not available."));
    return false;
  }
  const qint64 id = fRecipes->RowID(gridRecipes->CurrentRow());
  if (id <= 0)
    return false;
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
    if (c.isValid())
      p.setColor(QPalette::Window, c);
    else
      p = QPalette();
    w->setPalette(p);
    w->setAutoFillBackground(c.isValid());
  }
}

void TfrmTableViewer::Stored() { fModules.dmTolvRec->SendMsgToReceivers(UM_REFRESH, 0, 0); }

void TfrmTableViewer::DeleteRecipe(int aRow) {
  if (fRecipes->RowID(aRow) <= 0) {
    fRecipes->Delete(aRow); // a new row: dropped
    return;
  }
  if (Ui().AskYesNo(tr("Delete the recipe %1 for good?  Its ingredient lines and its places in meals go with it.")
                        .arg(Quoted(fRecipes->RowName(aRow)))) != TModalResult::Yes)
    return;
  if (!fRecipes->Delete(aRow))
    Ui().ShowErrorMessage(tr("The recipe was not deleted: %1").arg(fRecipes->LastError()));
}

void TfrmTableViewer::DeleteIngredient(int aRow) {
  const qint64 id = fIngredients->RowID(aRow);
  if (id <= 0) {
    fIngredients->Delete(aRow);
    return;
  }
  const QString name = Quoted(fIngredients->RowName(aRow));
  const int used = fStore->RecipesUsingIngredient(id);
  if (used < 0) {
    Ui().ShowErrorMessage(fStore->LastError());
    return;
  }
  // Deleting it would take its lines out of those recipes.
  if (used > 0) {
    Ui().ShowErrorMessage(tr("The ingredient %1 is used by %2 and was not deleted.  Take it out of those recipes "
                             "first.")
                              .arg(name, RecipeCount(used)));
    return;
  }
  if (Ui().AskYesNo(tr("Delete the ingredient %1 from the catalogue?").arg(name)) != TModalResult::Yes)
    return;
  if (!fIngredients->Delete(aRow))
    Ui().ShowErrorMessage(tr("The ingredient %1 was not deleted: %2").arg(name, fIngredients->LastError()));
}

void TfrmTableViewer::DeleteStaff(int aRow) {
  const qint64 id = fStaff->RowID(aRow);
  if (id <= 0) {
    fStaff->Delete(aRow);
    return;
  }
  const QString name = Quoted(fStaff->RowName(aRow));
  const int places = fStore->MealAssignments(id);
  if (places < 0) {
    Ui().ShowErrorMessage(fStore->LastError());
    return;
  }
  const QString question =
      places == 0 ? tr("Delete the staff member %1?").arg(name)
                  : tr("%1 is assigned to %2 in meals.  Delete this staff member and clear %3?")
                        .arg(name, places == 1 ? tr("1 recipe") : tr("%1 recipes").arg(places),
                             places == 1 ? tr("that assignment") : tr("those assignments"));
  if (Ui().AskYesNo(question) != TModalResult::Yes)
    return;
  if (!fStaff->Delete(aRow))
    Ui().ShowErrorMessage(tr("The staff member %1 was not deleted: %2").arg(name, fStaff->LastError()));
}

void TfrmTableViewer::closeEvent(QCloseEvent *aEvent) {
  const struct {
    TViewerGrid *grid;
    const char *question;
  } tables[] = {
      {gridIngredients, "Would you like to save the changes to the current Ingredient?"},
      {gridRecipes, "Would you like to save the changes to the current Recipe?"},
      {gridStaff, "Would you like to save the changes to the current Staff record?"},
  };
  for (const auto &t : tables) {
    // What is typed in an open cell counts as changed.
    t.grid->View()->CommitOpenEditor();
    if (t.grid->CardView())
      t.grid->CardView()->Submit();
    if (!t.grid->Model()->Editing())
      continue;
    switch (Ui().AskYesNoCancel(tr(t.question))) {
    case TModalResult::Yes:
      if (!t.grid->PostRow()) {
        // Nothing is lost: the window stays with the row and its reason.
        pcTables->setCurrentWidget(t.grid == gridStaff ? pcTables->widget(2) : t.grid);
        Ui().ShowErrorMessage(tr("The changes were not saved: %1").arg(t.grid->Model()->LastError()));
        aEvent->ignore();
        return;
      }
      break;
    case TModalResult::No: t.grid->CancelRow(); break;
    default: aEvent->ignore(); return;
    }
  }
  TVLKBaseSecondaryForm::closeEvent(aEvent);
}
