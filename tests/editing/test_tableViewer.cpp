// The data viewer ("Data Tables"): its grids over the recipe database, the
// navigator, filters and sorting, the view commands, the close questions and
// the deletes that must not orphan recipe lines or meal assignments.
#include "editing/editingRegistry.h"
#include "editing/unitFormTableViewer.h"
#include "editing/viewerGrid.h"
#include "messageRecorder.h"
#include "recipeEditingTestUtil.h"
#include "scratchKitchen.h"
#include "shell/dataViewerHook.h"
#include "shell/unitFormTabs.h"
#include "widgets/skinController.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace recipeedit;
using vlk::TModalResult;

namespace {

// Every test works on the rec and sys data modules of a scratch kitchen that SetUp opens and
// TearDown closes.
class TableViewerTest : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    ScriptUi().Reset();
  }
  // Rows still pending in all three models are cancelled before the viewer is freed, and the
  // viewer and the tabs go before the kitchen closes.
  void TearDown() override {
    if (viewer) {
      ScriptUi().answers.clear();
      viewer->RecipeModel().Cancel();
      viewer->IngredientModel().Cancel();
      viewer->StaffModel().Cancel();
      viewer.reset();
    }
    tabs.reset();
    CloseKitchen();
    EXPECT_TRUE(ScriptUi().answers.empty());
    ScriptUi().Reset();
  }
  void OpenViewer() {
    viewer = std::make_unique<TfrmTableViewer>(TDataModules{nullptr, &sys, &rec});
    // Each grid's source model and its proxy get a model tester that stops the test at the first
    // broken model contract; the testers live in the fixture, so they watch the whole test.
    for (TViewerGrid *g : {viewer->gridRecipes, viewer->gridIngredients, viewer->gridStaff}) {
      testers.push_back(std::make_unique<QAbstractItemModelTester>(
          g->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
      testers.push_back(std::make_unique<QAbstractItemModelTester>(
          g->Proxy(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
  }
  qint64 Ingredient(const QString &aName) {
    vlk::TDM_Tolvane_Ingr_Rec r;
    r.ingr_name = aName;
    // InsertIngredientData fills in r.ingr_id, which is returned as the new row's id.
    EXPECT_TRUE(rec.InsertIngredientData(r));
    return r.ingr_id;
  }
  qint64 Staff(const QString &aLast, const QString &aFirst) {
    EXPECT_TRUE(rec.ExecQuery("INSERT INTO [staff] ([staff_last], [staff_first]) VALUES (?, ?)", {aLast, aFirst}));
    // The largest staff_id is taken as the id of the row just inserted.
    return rec.FetchScalar("SELECT MAX([staff_id]) FROM [staff]")->toLongLong();
  }
  // Types into a cell as the grid's editor hands it over.
  static void Type(TViewerTableModel &aModel, int aRow, int aCol, const QVariant &aValue) {
    // Goes through setData with EditRole, the way the delegate commits a cell, and requires the
    // model to accept the value.
    ASSERT_TRUE(aModel.setData(aModel.index(aRow, aCol), aValue, Qt::EditRole));
  }
  // The grid's cell editor open now (closed ones linger until deleted).
  static QLineEdit *OpenCellEditor(TViewerGrid &aGrid) {
    // Only the visible editor is the open one; a closed editor stays a child of the viewport until
    // it is deleted.
    for (QLineEdit *e : aGrid.View()->viewport()->findChildren<QLineEdit *>())
      if (e->isVisible())
        return e;
    return nullptr;
  }
  // Searches source rows, not proxy rows, and returns the first match, or -1 when there is none.
  static int RowOf(TViewerTableModel &aModel, const QString &aText, int aCol = 0) {
    for (int r = 0; r < aModel.rowCount(); ++r)
      if (aModel.data(aModel.index(r, aCol), Qt::DisplayRole).toString() == aText)
        return r;
    return -1;
  }

  std::unique_ptr<TfrmTableViewer> viewer;
  std::unique_ptr<TfrmTabs> tabs;
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(TableViewerTest, PagesColumnsAndCaptions) {
  OpenViewer();
  EXPECT_EQ(viewer->windowTitle(), "Data Tables");
  ASSERT_EQ(viewer->pcTables->count(), 3);
  // The captions keep their padding spaces, and every comparison here is exact.
  EXPECT_EQ(viewer->pcTables->tabText(0), " Recipes ");
  EXPECT_EQ(viewer->pcTables->tabText(1), " Ingredients ");
  EXPECT_EQ(viewer->pcTables->tabText(2), " Staff ");
  EXPECT_EQ(viewer->pcStaff->tabText(0), " Grid View ");
  EXPECT_EQ(viewer->pcStaff->tabText(1), " Card View");
  const auto captions = [](QAbstractItemModel &aModel) {
    QStringList c;
    for (int i = 0; i < aModel.columnCount(); ++i)
      c << aModel.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return c;
  };
  EXPECT_EQ(captions(viewer->RecipeModel()),
            QStringList({" Tolv ID", " Title", " Yield", " Calories", " Calcium", " Carbs", " Cholesterol", " Fat",
                         " Protein", " Sodium", " Liquid"}));
  EXPECT_EQ(captions(viewer->IngredientModel()), QStringList({" Name", " Description", " Notes", " Liquid "}));
  EXPECT_EQ(captions(viewer->StaffModel()),
            QStringList({" Last Name ", " First Name ", " Middle Name", " Rank/Title ", " Phone ", " Email ",
                         " Emergency Contact ", " Emergency Contact Phone "}));
  // The Liquid header of the ingredient grid is also checked for centred alignment.
  EXPECT_EQ(viewer->IngredientModel().headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignCenter));
}

TEST_F(TableViewerTest, RecipeCreatedInTheGridLandsUnderUnassignedAndTheTreeIsTold) {
  StoreRecipe("Old Soup");
  vlk::TDM_Tolvane_Recipe_Rec doc;
  doc.recipe_title = "House Rules";
  doc.recipe_type = vlk::rtDocument;
  doc.recipe_parent_id = 1;
  ASSERT_TRUE(rec.InsertRecipeData(doc));
  // A document and a category are stored next to the recipe to show that the grid lists recipes
  // alone.
  ASSERT_GT(rec.AddCategory(1, "Stews"), 0);
  OpenViewer();
  // Documents and categories never show in the recipe grid.
  ASSERT_EQ(viewer->RecipeModel().rowCount(), 1);
  EXPECT_EQ(viewer->RecipeModel().data(viewer->RecipeModel().index(0, 1), Qt::DisplayRole), "Old Soup");

  tolvtest::TMessageRecorder tree;
  // The recorder is registered after the viewer opens, so it records only what the post sends.
  rec.addMessageReciever(&tree);
  TViewerGrid *g = viewer->gridRecipes;
  g->actionInsert->trigger();
  // Insert appends the new row after the one stored recipe, at row 1, in Insert state.
  const int row = viewer->RecipeModel().EditRow();
  ASSERT_EQ(row, 1);
  EXPECT_EQ(viewer->RecipeModel().State(), TViewerRowState::Insert);
  // Typed as a user types into the cell.
  viewer->show();
  g->View()->setCurrentIndex(g->Proxy()->mapFromSource(viewer->RecipeModel().index(row, 1)));
  g->View()->setFocus();
  // The first key opens the cell editor and lands in it; the rest is typed into that editor, and
  // Return commits it to the row.
  QTest::keyClicks(g->View(), "G"); // opens the cell's editor with it
  QLineEdit *editor = OpenCellEditor(*g);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "rid Chili");
  QTest::keyClick(editor, Qt::Key_Return);
  Type(viewer->RecipeModel(), row, 3, -40.0); // no negative amounts
  // Post stores the row, ends editing and tells the tree through UM_REFRESH.
  g->actionPost->trigger();
  EXPECT_FALSE(viewer->RecipeModel().Editing()) << viewer->RecipeModel().LastError().toStdString();
  EXPECT_TRUE(tree.Take().contains(vlk::UM_REFRESH));

  const qint64 id = viewer->RecipeModel().RowID(row);
  bool found = false;
  // The new recipe is found among the tree nodes by its id. It has the typed title, sits under the
  // unassigned category, is typed as a recipe and holds 0 calories rather than the typed -40.
  for (const vlk::TRecipeTreeNode &n : rec.FetchTreeNodes())
    if (n.recipe_id == id) {
      found = true;
      EXPECT_EQ(n.recipe_title, "Grid Chili");
      EXPECT_EQ(n.recipe_parent_id, vlk::UNASSIGNED_CATEGORY_ID);
      EXPECT_EQ(n.recipe_type, vlk::rtRecipe);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(rec.FetchScalar("SELECT [recipe_calories] FROM [recipe] WHERE [recipe_id] = ?", {id})->toDouble(), 0.0);
}

TEST_F(TableViewerTest, CancelOnCloseKeepsTheWindowAndTheEditedIngredient) {
  Ingredient("Flour");
  OpenViewer();
  viewer->show();
  // Typed into the open cell editor, not yet handed to the row.
  viewer->pcTables->setCurrentIndex(1);
  TViewerGrid *g = viewer->gridIngredients;
  const QModelIndex cell = g->Proxy()->index(0, 1);
  g->View()->setCurrentIndex(cell);
  g->View()->edit(cell);
  QLineEdit *editor = OpenCellEditor(*g);
  ASSERT_NE(editor, nullptr);
  editor->setText("fine white");
  // Close first takes the editor's text into the row and then asks. Cancel keeps the window open,
  // the row in edit with the new text, and the database unchanged.
  ScriptUi().answers = {TModalResult::Cancel};
  EXPECT_FALSE(viewer->close());
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(ScriptUi().questions, QStringList({"Would you like to save the changes to the current Ingredient?"}));
  EXPECT_EQ(viewer->IngredientModel().State(), TViewerRowState::Edit);
  EXPECT_EQ(viewer->IngredientModel().data(viewer->IngredientModel().index(0, 1), Qt::DisplayRole), "fine white");
  EXPECT_EQ(rec.FetchScalar("SELECT [ingr_desc] FROM [ingredients]")->toString(), "");
}

// Ingredient, recipe and staff rows are asked about in that order; Yes
// stores, No drops.
TEST_F(TableViewerTest, CloseAsksAboutEachTableInOrder) {
  Ingredient("Flour");
  const qint64 soup = StoreRecipe("Soup");
  Staff("Miller", "Ann");
  OpenViewer();
  viewer->show();
  // The edits are typed in staff, recipe, ingredient order, yet the questions come as ingredient,
  // recipe, staff. The answers No, Yes, No follow the order of the questions, so only the recipe
  // title is stored.
  Type(viewer->StaffModel(), 0, 3, "Chef");
  Type(viewer->RecipeModel(), 0, 1, "Soup of the Day");
  Type(viewer->IngredientModel(), 0, 2, "keep dry");
  ScriptUi().answers = {TModalResult::No, TModalResult::Yes, TModalResult::No};
  EXPECT_TRUE(viewer->close());
  EXPECT_EQ(ScriptUi().questions, QStringList({"Would you like to save the changes to the current Ingredient?",
                                               "Would you like to save the changes to the current Recipe?",
                                               "Would you like to save the changes to the current Staff record?"}));
  EXPECT_EQ(rec.FetchScalar("SELECT [ingr_notes] FROM [ingredients]")->toString(), "");
  EXPECT_EQ(rec.FetchScalar("SELECT [recipe_title] FROM [recipe] WHERE [recipe_id] = ?", {soup})->toString(),
            "Soup of the Day");
  EXPECT_EQ(rec.FetchScalar("SELECT [staff_title] FROM [staff]")->toString(), "");
}

TEST_F(TableViewerTest, RejectedRowStaysInEditWithTheReason) {
  Ingredient("Flour");
  Ingredient("Salt");
  OpenViewer();
  viewer->show();
  TViewerGrid *g = viewer->gridIngredients;
  auto &m = viewer->IngredientModel();
  const int salt = RowOf(m, "Salt");
  // "flour" clashes with the stored "Flour" regardless of case, so the post is refused and the
  // reason appears in the grid's error label.
  Type(m, salt, 0, "flour");
  g->SetCurrentRow(salt);
  EXPECT_FALSE(g->PostRow());
  EXPECT_EQ(m.State(), TViewerRowState::Edit);
  EXPECT_EQ(m.EditRow(), salt);
  EXPECT_EQ(m.data(m.index(salt, 0), Qt::DisplayRole), "flour");
  EXPECT_FALSE(g->ErrorLabel()->isHidden());
  EXPECT_TRUE(g->ErrorLabel()->text().contains("already named \"Flour\"")) << g->ErrorLabel()->text().toStdString();
  // Moving to another row does not lose it either: the grid comes back.
  g->SetCurrentRow(RowOf(m, "Flour"));
  EXPECT_EQ(g->CurrentRow(), salt);
  EXPECT_EQ(m.EditRow(), salt);
  // Closing with Yes keeps the window, the row and says why.
  ScriptUi().answers = {TModalResult::Yes};
  // Yes tries to post the rejected row, fails again, reports the reason once and refuses to close.
  EXPECT_FALSE(viewer->close());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors.first().contains("already named")) << ScriptUi().errors.first().toStdString();
  ScriptUi().errors.clear();
  // Once mended, it is stored.
  Type(m, salt, 0, "Sea Salt");
  EXPECT_TRUE(g->PostRow());
  EXPECT_TRUE(g->ErrorLabel()->isHidden());
  EXPECT_EQ(rec.FetchScalar("SELECT COUNT(*) FROM [ingredients] WHERE [ingr_name] = 'Sea Salt'")->toInt(), 1);
}

TEST_F(TableViewerTest, IngredientInUseIsRefusedWithItsCountWithoutAQuestion) {
  const qint64 flour = Ingredient("Flour");
  Ingredient("Yeast");
  // Flour gets one recipe line in each of three recipes.
  for (const char *title : {"Bread", "Rolls", "Buns"}) {
    const qint64 r = StoreRecipe(QString::fromUtf8(title));
    ASSERT_TRUE(rec.ExecQuery("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position]) VALUES (?, ?, 1)",
                              {r, flour}));
  }
  OpenViewer();
  TViewerGrid *g = viewer->gridIngredients;
  auto &m = viewer->IngredientModel();
  g->SetCurrentRow(RowOf(m, "Flour"));
  // An ingredient in use is refused before any question, with the count of recipes that use it,
  // and nothing is deleted.
  g->actionDelete->trigger();
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors.first().contains("\"Flour\" is used by 3 recipes")) << ScriptUi().errors.first().toStdString();
  EXPECT_NE(RowOf(m, "Flour"), -1);
  EXPECT_EQ(rec.FetchScalar("SELECT COUNT(*) FROM [rec_ingr] WHERE [ingr_id] = ?", {flour})->toInt(), 3);
  ScriptUi().errors.clear();

  // One that no recipe uses goes after a question.
  g->SetCurrentRow(RowOf(m, "Yeast"));
  ScriptUi().answers = {TModalResult::Yes};
  g->actionDelete->trigger();
  EXPECT_EQ(ScriptUi().questions.last(), "Delete the ingredient \"Yeast\" from the catalogue?");
  EXPECT_EQ(RowOf(m, "Yeast"), -1);
  // Only Flour is left.
  EXPECT_EQ(rec.FetchScalar("SELECT COUNT(*) FROM [ingredients]")->toInt(), 1);
}

TEST_F(TableViewerTest, StaffDeleteAsksAndClearsTheirAssignments) {
  const qint64 ann = Staff("Miller", "Ann");
  const qint64 meal = StoreRecipe("Lunch");
  // Two meal rows of the meal Lunch assign Ann to Soup and to Stew.
  for (const qint64 member : {StoreRecipe("Soup"), StoreRecipe("Stew")})
    ASSERT_TRUE(rec.ExecQuery("INSERT INTO [meal] ([meal_id], [recipe_id], [meal_staff_assigned]) VALUES (?, ?, ?)",
                              {meal, member, ann}));
  OpenViewer();
  TViewerGrid *g = viewer->gridStaff;
  g->SetCurrentRow(0);
  const struct {
    TModalResult answer;
    int staffLeft;
    int assignedLeft;
  } cases[] = {{TModalResult::No, 1, 2}, {TModalResult::Yes, 0, 0}};
  // The No case runs first so that the Yes case still finds the member; each delete asks exactly
  // once and states the 2 assignments.
  for (const auto &c : cases) {
    ScriptUi().questions.clear();
    ScriptUi().answers = {c.answer};
    g->actionDelete->trigger();
    ASSERT_EQ(ScriptUi().questions.size(), 1);
    EXPECT_EQ(ScriptUi().questions.first(),
              "\"Miller, Ann\" is assigned to 2 recipes in meals.  Delete this staff member and clear those "
              "assignments?");
    EXPECT_EQ(viewer->StaffModel().rowCount(), c.staffLeft);
    EXPECT_EQ(rec.FetchScalar("SELECT COUNT(*) FROM [meal] WHERE [meal_staff_assigned] = ?", {ann})->toInt(),
              c.assignedLeft);
  }
}

TEST_F(TableViewerTest, ViewCommandsOnlyOnStoredRecipeRows) {
  StoreRecipe("Soup");
  OpenViewer();
  TViewerGrid *g = viewer->gridRecipes;
  // The filter row is no grid row; neither is nothing.
  EXPECT_EQ(viewer->RecipeContextMenu(QModelIndex()), nullptr);
  QMenu *menu = viewer->RecipeContextMenu(g->Proxy()->index(0, 1));
  ASSERT_NE(menu, nullptr);
  // A stored recipe row gets a menu holding exactly the two view actions.
  EXPECT_EQ(menu->actions(), QList<QAction *>({viewer->actionViewInEditor, viewer->actionViewInTab}));
  // The filter row's editors carry neither view action.
  for (QLineEdit *e : g->FilterRow()->findChildren<QLineEdit *>())
    for (QAction *a : {viewer->actionViewInEditor, viewer->actionViewInTab})
      EXPECT_FALSE(e->actions().contains(a));
  g->actionInsert->trigger();
  const QModelIndex fresh = g->Proxy()->mapFromSource(viewer->RecipeModel().index(viewer->RecipeModel().EditRow(), 1));
  // A row that is inserted but not yet stored gets no menu.
  EXPECT_EQ(viewer->RecipeContextMenu(fresh), nullptr);
}

TEST_F(TableViewerTest, ViewCommandsOpenTheRecipeOrSayTheTabsAreMissing) {
  const qint64 soup = StoreRecipe("Soup");
  OpenViewer();
  viewer->gridRecipes->SetCurrentRow(0);
  // With no tabs attached, each command reports the same error.
  viewer->ViewInTab();
  viewer->ViewInEditor();
  EXPECT_EQ(ScriptUi().errors,
            QStringList(2, "Unable to load this in the appropriate editor.  The tabs are not available."));
  ScriptUi().errors.clear();

  // Templates and editing windows are registered before the tabs are built, and only then does the
  // viewer get the tabs.
  InstallTemplates();
  RegisterEditingWindows(TDataModules{nullptr, &sys, &rec});
  tabs = std::make_unique<TfrmTabs>(TDataModules{nullptr, &sys, &rec});
  viewer->Tabs = tabs.get();
  viewer->ViewInTab();
  // ViewInTab opens one tab but does not create the recipe's editor, which is looked up here by
  // the recipe's tag.
  EXPECT_EQ(tabs->TabCount(), 1);
  EXPECT_EQ(tabs->EditorByTag(900000000 + soup), nullptr);
  viewer->ViewInEditor(); // the same tab, now with its editor
  EXPECT_EQ(tabs->TabCount(), 1);
  EXPECT_NE(tabs->EditorByTag(900000000 + soup), nullptr);
}

TEST_F(TableViewerTest, FilterRowAndSortByColumn) {
  const struct {
    const char *title;
    double calories;
  } recipes[] = {{"Beef Stew", 420}, {"Chicken Soup", 180}, {"Beef Chili", 95.5}, {"Garden Salad", 1000}};
  for (const auto &r : recipes) {
    const qint64 id = StoreRecipe(QString::fromUtf8(r.title));
    ASSERT_TRUE(rec.ExecQuery("UPDATE [recipe] SET [recipe_calories] = ? WHERE [recipe_id] = ?", {r.calories, id}));
  }
  OpenViewer();
  TViewerGrid *g = viewer->gridRecipes;
  const auto shown = [g](int aCol) {
    QStringList out;
    for (int r = 0; r < g->Proxy()->rowCount(); ++r)
      out << g->Proxy()->index(r, aCol).data().toString();
    return out;
  };
  // The filter matches "beef" regardless of case, and the matches keep their stored order.
  g->FilterRow()->Editor(1)->setText("beef");
  EXPECT_EQ(shown(1), QStringList({"Beef Stew", "Beef Chili"}));
  g->FilterRow()->Editor(1)->clear();
  // Numbers sort as numbers, not as texts.
  g->View()->sortByColumn(3, Qt::AscendingOrder);
  // 95.5 < 180 < 420 < 1000; sorted as text, "1000" would come before "180".
  EXPECT_EQ(shown(1), QStringList({"Beef Chili", "Chicken Soup", "Beef Stew", "Garden Salad"}));
  g->View()->sortByColumn(3, Qt::DescendingOrder);
  EXPECT_EQ(shown(1).first(), "Garden Salad");
  // A row being typed in never hides under the filter.
  g->FilterRow()->Editor(1)->setText("soup");
  g->actionInsert->trigger();
  EXPECT_EQ(g->Proxy()->rowCount(), 2);
}

TEST_F(TableViewerTest, NavigatorMovesAndTellsTheRecord) {
  for (const char *last : {"Adams", "Baker", "Cole"})
    Staff(QString::fromUtf8(last), "X");
  OpenViewer();
  TViewerGrid *g = viewer->gridStaff;
  // Reads the last name in the source row that the grid holds as current.
  const auto last = [g] { return g->Model()->data(g->Model()->index(g->CurrentRow(), 0)).toString(); };
  g->actionLast->trigger();
  EXPECT_EQ(last(), "Cole");
  // The label counts from 1, and at the last record Next is disabled.
  EXPECT_EQ(g->InfoLabel()->text(), "Record 3 of 3");
  EXPECT_FALSE(g->actionNext->isEnabled());
  g->actionPrior->trigger();
  EXPECT_EQ(last(), "Baker");
  g->actionFirst->trigger();
  EXPECT_EQ(last(), "Adams");
  g->actionNext->trigger();
  EXPECT_EQ(last(), "Baker");
  // Post and Cancel are enabled only while the current row is in edit.
  EXPECT_FALSE(g->actionPost->isEnabled());
  g->actionEdit->trigger();
  EXPECT_TRUE(g->actionPost->isEnabled());
  EXPECT_TRUE(g->actionCancel->isEnabled());
  g->actionCancel->trigger();
  EXPECT_FALSE(g->Model()->Editing());
  // Every navigator command has a key.
  for (QAction *a : {g->actionFirst, g->actionPrior, g->actionNext, g->actionLast, g->actionInsert, g->actionDelete,
                     g->actionEdit, g->actionPost, g->actionCancel, g->actionRefresh, g->actionFilter})
    EXPECT_FALSE(a->shortcut().isEmpty()) << a->objectName().toStdString();
  // Refresh shows rows stored by others.
  Staff("Dunn", "Y");
  // Dunn was inserted outside the viewer; Refresh reloads and shows 4 rows.
  g->actionRefresh->trigger();
  EXPECT_EQ(g->Model()->rowCount(), 4);
}

TEST_F(TableViewerTest, StaffCardViewEditsTheSameRows) {
  Staff("Miller", "Ann");
  OpenViewer();
  viewer->show();
  // Page 2 is Staff, and its page 1 is the card view, which hides the grid.
  viewer->pcTables->setCurrentIndex(2);
  viewer->pcStaff->setCurrentIndex(1);
  TViewerGrid *g = viewer->gridStaff;
  ASSERT_NE(g->CardView(), nullptr);
  EXPECT_TRUE(g->CardView()->isVisible());
  EXPECT_FALSE(g->View()->isVisible());
  // Card fields follow the model's columns: field 0 is the last name and field 3 the title, the
  // same as column 3 in the grid.
  QLineEdit *title = g->CardView()->Field(3);
  EXPECT_EQ(g->CardView()->Field(0)->text(), "Miller");
  QTest::keyClicks(title, "Sous-chef");
  EXPECT_TRUE(g->actionPost->isEnabled()); // typing puts the record in edit
  g->actionPost->trigger();
  EXPECT_EQ(rec.FetchScalar("SELECT [staff_title] FROM [staff]")->toString(), "Sous-chef");
  viewer->pcStaff->setCurrentIndex(0);
  EXPECT_TRUE(g->View()->isVisible());
  // The grid shows the value posted from the card, since both edit the same model.
  EXPECT_EQ(g->Model()->data(g->Model()->index(0, 3)).toString(), "Sous-chef");
}

// Staff written elsewhere (another writer of the staff table) reaches the
// grid; the viewer's own writes keep their row current.
TEST_F(TableViewerTest, StaffGridFollowsTheStaffNotice) {
  Staff("Miller", "Ann");
  const qint64 bo = Staff("Adams", "Bo");
  OpenViewer();
  TStaffViewerModel &m = viewer->StaffModel();
  viewer->gridStaff->SetCurrentRow(1);
  // Row 1 is Adams, Bo. After the viewer's own post and the posted events, that row stays current
  // and holds the new title.
  Type(m, 1, 3, "Sous-chef");
  ASSERT_TRUE(viewer->gridStaff->PostRow());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(viewer->gridStaff->CurrentRow(), 1);
  EXPECT_EQ(m.RowAt(1).staff_title, "Sous-chef");

  // A second store over the same database writes the way another writer would: it adds Young and
  // deletes Bo.
  vlk::TTableViewerStore other(rec);
  vlk::TStaffViewerRow cy;
  cy.staff_last = "Young";
  ASSERT_TRUE(other.SaveStaffRow(cy));
  ASSERT_TRUE(other.DeleteStaffRow(bo));
  // Once the posted events are delivered, the model has reloaded from the staff notice, leaving
  // Miller and Young.
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(m.RowName(0), "Miller, Ann");
  EXPECT_EQ(m.RowName(1), "Young");
}

TEST_F(TableViewerTest, OneViewerAtMostFromTheRibbonHook) {
  RegisterEditingWindows(TDataModules{nullptr, &sys, &rec});
  // Registering the editing windows installs the data viewer opener.
  ASSERT_TRUE(bool(DataViewerOpener()));
  QWidget main;
  TfrmTableViewer *first = TfrmTableViewer::Open(TDataModules{nullptr, &sys, &rec}, &main, nullptr);
  TfrmTableViewer *second = TfrmTableViewer::Open(TDataModules{nullptr, &sys, &rec}, &main, nullptr);
  // A second Open returns the viewer that is already open; it has main as its parent yet is still
  // a top-level window.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->parentWidget(), &main);
  EXPECT_TRUE(first->isWindow());
  EXPECT_TRUE(first->close()); // freed on close
  // The viewer is freed by deferred delete on close; flushing those events lets the next Open
  // build a new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TfrmTableViewer *third = TfrmTableViewer::Open(TDataModules{nullptr, &sys, &rec}, &main, nullptr);
  EXPECT_NE(third, nullptr);
  third->close();
  // The third viewer is closed and freed before main goes out of scope.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TableViewerTest, SkinColourReachesTheFormAndItsPageControls) {
  OpenViewer();
  const QColor colour(0x20, 0x30, 0x40);
  // Applying this colour sets the window colour of the form and of both page controls; Clear then
  // leaves a different window colour.
  vlk::TSkinController::Instance().Apply("Test", {}, QPalette(), colour);
  for (QWidget *w : {static_cast<QWidget *>(viewer.get()), static_cast<QWidget *>(viewer->pcTables),
                     static_cast<QWidget *>(viewer->pcStaff)})
    EXPECT_EQ(w->palette().color(QPalette::Window), colour) << w->objectName().toStdString();
  vlk::TSkinController::Instance().Clear();
  EXPECT_NE(viewer->palette().color(QPalette::Window), colour);
}

} // namespace
