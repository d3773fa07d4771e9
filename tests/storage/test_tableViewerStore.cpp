// The writes behind the data viewer's grids: catalogue deletes that would
// orphan recipe lines, staff deletes and their meal assignments, rows the
// database refuses, and new recipes filed under "Unassigned".
#include "model/classRecipe.h"
#include "qstringPrint.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "storage/datamoduleTolvRecipesConst.h"
#include "storage/recipeStore.h"
#include "storage/tableViewerStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vlk;

namespace {

// Each test gets a fresh scratch kitchen and a store bound to its rec module. TearDown then fails
// the test if any error reached the scripted UI instead of coming back through the store's return
// values and LastError.
class TableViewerStore : public ::testing::Test {
protected:
  // The reset runs in the constructor, before SetUp opens the kitchen, so errors left by an
  // earlier test cannot fail this test's TearDown.
  TableViewerStore() { tolvtest::TScriptedUi::Instance().Reset(); }
  // A fatal failure inside OpenKitchen ends SetUp here, and gtest then skips the test body.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(k.OpenKitchen()); }
  // Storage reports to its caller here, never to a dialog.
  void TearDown() override { EXPECT_EQ(tolvtest::TScriptedUi::Instance().errors, QStringList()); }

  // A row stored through the viewer's own save; its new id.
  template <class Row> qint64 Stored(Row aRow, bool (TTableViewerStore::*aSave)(Row &), qint64 Row::*aID) {
    // The save takes the row by reference and writes the new id into it. aRow is the helper's own
    // copy, so the id is read back from that copy; after a failed save it returns whatever id the
    // copy already held.
    EXPECT_TRUE((store.*aSave)(aRow)) << store.LastError().toStdString();
    return aRow.*aID;
  }
  // Only the name is set; the id is the one the viewer's save assigns.
  qint64 Ingredient(const QString &aName) {
    TDM_Tolvane_Ingr_Rec r;
    r.ingr_name = aName;
    return Stored(r, &TTableViewerStore::SaveIngredientRow, &TDM_Tolvane_Ingr_Rec::ingr_id);
  }
  // A staff member with only a last name, stored through the same save path as the viewer.
  qint64 Staff(const QString &aLast) {
    TStaffViewerRow r;
    r.staff_last = aLast;
    return Stored(r, &TTableViewerStore::SaveStaffRow, &TStaffViewerRow::staff_id);
  }
  // Writes a recipe line straight into rec_ingr, around the store. An ASSERT failure here returns
  // only from this helper, not from the calling test.
  void Line(qint64 aRecipe, qint64 aIngr, int aPos) {
    ASSERT_TRUE(k.rec.ExecQuery(
        QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position]) VALUES (?, ?, ?)"),
        {aRecipe, aIngr, aPos}));
  }
  // Several rows may share one meal_id; each names one recipe and the staff member assigned to it.
  void Assign(qint64 aMeal, qint64 aRecipe, qint64 aStaff) {
    ASSERT_TRUE(k.rec.ExecQuery(
        QStringLiteral("INSERT INTO [meal] ([meal_id], [recipe_id], [meal_staff_assigned]) VALUES (?, ?, ?)"),
        {aMeal, aRecipe, aStaff}));
  }
  // A failed or empty fetch gives -1, which no expected count equals, so a broken query shows up
  // as a mismatch rather than as a zero.
  qint64 Count(const QString &aSql, const QVariantList &aParams = {}) {
    return k.rec.FetchScalar(aSql, aParams).value_or(QVariant(-1)).toLongLong();
  }

  tolvtest::TScratchKitchen k;
  // Declared after k, so k is built first and k.rec exists when the store binds to it.
  TTableViewerStore store{k.rec};
};

TEST_F(TableViewerStore, IngredientUsedByRecipesIsRefusedWithTheirCount) {
  const qint64 flour = Ingredient("Flour");
  const qint64 salt = Ingredient("Salt");
  const qint64 bread = k.StoreRecipe("Bread");
  const qint64 rolls = k.StoreRecipe("Rolls");
  Line(bread, flour, 1);
  Line(bread, flour, 2); // two lines of one recipe count once
  Line(rolls, flour, 1);
  // Three lines over Bread and Rolls count as two recipes, because Bread's two lines are counted
  // once.
  EXPECT_EQ(store.RecipesUsingIngredient(flour), 2);
  QSignalSpy catalogue(&k.rec, &TdmTolvRec::catalogueChanged);

  int usedBy = -1;
  // The refusal reports the number of using recipes both through the out parameter and in the
  // words of LastError.
  EXPECT_FALSE(store.DeleteIngredientRow(flour, &usedBy));
  EXPECT_EQ(usedBy, 2);
  EXPECT_TRUE(store.LastError().contains("2 recipes")) << store.LastError().toStdString();
  // All three lines and the ingredient itself are still there.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [rec_ingr] WHERE [ingr_id] = ?", {flour}), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [ingredients] WHERE [ingr_id] = ?", {flour}), 1);
  // A refused delete emits no catalogueChanged.
  EXPECT_EQ(catalogue.count(), 0);

  // An unused ingredient is deleted, usedBy is set to 0, and exactly one catalogueChanged follows.
  EXPECT_TRUE(store.DeleteIngredientRow(salt, &usedBy)) << store.LastError().toStdString();
  EXPECT_EQ(usedBy, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [ingredients] WHERE [ingr_id] = ?", {salt}), 0);
  EXPECT_EQ(catalogue.count(), 1);
}

TEST_F(TableViewerStore, StaffDeleteClearsTheirMealAssignmentsAllOrNothing) {
  const qint64 ann = Staff("Miller");
  const qint64 bob = Staff("Baker");
  const qint64 meal = k.StoreRecipe("Lunch");
  const qint64 soup = k.StoreRecipe("Soup");
  // The Lunch recipe's id is also used as the meal id. Ann is assigned to two of its rows and Bob
  // to one.
  Assign(meal, soup, ann);
  Assign(meal, meal, ann);
  Assign(meal, soup, bob);
  EXPECT_EQ(store.MealAssignments(ann), 2);

  // A delete that fails leaves the assignments as they were.
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("CREATE TRIGGER [keep_staff] BEFORE DELETE ON [staff] "
                                             "BEGIN SELECT RAISE(ABORT, 'staff records are locked'); END")));
  EXPECT_FALSE(store.DeleteStaffRow(ann));
  EXPECT_TRUE(store.LastError().contains("staff records are locked")) << store.LastError().toStdString();
  // Still 2, so clearing the assignments and deleting the member succeed or fail together.
  EXPECT_EQ(store.MealAssignments(ann), 2);
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("DROP TRIGGER [keep_staff]")));

  EXPECT_TRUE(store.DeleteStaffRow(ann)) << store.LastError().toStdString();
  EXPECT_EQ(store.MealAssignments(ann), 0);
  // Both rows that were Ann's now hold 0. Bob's row is untouched, as the next line checks.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [meal] WHERE [meal_staff_assigned] = 0"), 2);
  EXPECT_EQ(store.MealAssignments(bob), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [staff] WHERE [staff_id] = ?", {ann}), 0);
}

// A meal read before its cook was deleted and saved afterwards does not
// write the gone member's id back.
TEST_F(TableViewerStore, AMealSavedAfterItsCookWasDeletedKeepsNoAssignment) {
  const qint64 ann = Staff("Miller");
  const qint64 bob = Staff("Baker");
  const qint64 soup = k.StoreRecipe("Soup");
  TTolvaneRecipeMenu m;
  m.Title = "Lunch";
  // Two entries of the same recipe in one meal, one cooked by each staff member.
  for (qint64 cook : {ann, bob}) {
    auto *r = new TTolvaneRecipe;
    r->SetRecipeID(soup);
    r->StaffID = cook;
    m.Recipes().Add(r);
  }
  ASSERT_TRUE(k.rec.SaveMeal(m));
  ASSERT_TRUE(store.DeleteStaffRow(ann)) << store.LastError().toStdString();
  // The in-memory meal still carries Ann's id in its first entry when it is saved again.
  ASSERT_TRUE(k.rec.SaveMeal(m));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [meal] WHERE [meal_id] = ? AND [meal_staff_assigned] = ?", {m.MenuID, bob}),
            1);
  // That entry is stored with 0 instead of the deleted member's id.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [meal] WHERE [meal_id] = ? AND [meal_staff_assigned] = 0", {m.MenuID}), 1);
}

// A refused ingredient row gives its reason in words and changes nothing.
TEST_F(TableViewerStore, RefusedIngredientRowsSayWhy) {
  const qint64 flour = Ingredient("Flour");
  const qint64 salt = Ingredient("Salt");
  // An id of 0 asks for a new row; any other id asks for an update of that row. Name clashes are
  // found regardless of case, so "flour" and "FLOUR" both clash with "Flour", and id 999 names no
  // row at all.
  const struct {
    qint64 id;
    const char *name;
    const char *reason;
  } cases[] = {
      {0, "  ", "needs a name"},
      {0, "Flour", "already named \"Flour\""},
      {0, "flour", "already named \"Flour\""},
      {salt, "FLOUR", "already named \"Flour\""},
      {999, "Pepper", "no longer exists"},
  };
  for (const auto &c : cases) {
    TDM_Tolvane_Ingr_Rec r;
    r.ingr_id = c.id;
    r.ingr_name = QString::fromUtf8(c.name);
    EXPECT_FALSE(store.SaveIngredientRow(r)) << c.name;
    EXPECT_TRUE(store.LastError().contains(QString::fromUtf8(c.reason))) << c.name << ": " << store.LastError().toStdString();
  }
  // Every refusal left the table as it was: still two rows, and Salt keeps its name.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [ingredients]"), 2);
  EXPECT_EQ(k.rec.FetchScalar("SELECT [ingr_name] FROM [ingredients] WHERE [ingr_id] = ?", {salt})->toString(),
            "Salt");
  // Renaming to its own name in another case is no clash.
  TDM_Tolvane_Ingr_Rec same;
  // The clash check leaves out the row being saved, so Flour may be renamed to another case of its
  // own name.
  same.ingr_id = flour;
  same.ingr_name = "FLOUR";
  EXPECT_TRUE(store.SaveIngredientRow(same)) << store.LastError().toStdString();
}

TEST_F(TableViewerStore, NewRecipeRowIsFiledUnderUnassignedAndEditsKeepTheRest) {
  QSignalSpy created(&k.rec, &TdmTolvRec::nodesCreated);
  QSignalSpy tree(&k.rec, &TdmTolvRec::treeChanged);
  TRecipeViewerRow r;
  r.recipe_title = "Grid Stew";
  r.recipe_calories = 250;
  ASSERT_TRUE(store.SaveRecipeRow(r)) << store.LastError().toStdString();
  ASSERT_GT(r.recipe_id, 0);
  // A grid row carries no category of its own, so the new recipe is filed under
  // UNASSIGNED_CATEGORY_ID.
  EXPECT_EQ(Count("SELECT [recipe_parent_id] FROM [recipe] WHERE [recipe_id] = ?", {r.recipe_id}),
            UNASSIGNED_CATEGORY_ID);
  EXPECT_EQ(Count("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?", {r.recipe_id}), 1);
  // The insert reports one created node and at least one tree change.
  EXPECT_EQ(created.count(), 1);
  EXPECT_GE(tree.count(), 1);

  // An edit of the grid's columns leaves method, notes, category and lines.
  const qint64 salt = Ingredient("Salt");
  // A line, method, notes and a parent of 1 are written directly, because the grid row does not
  // carry those values.
  Line(r.recipe_id, salt, 1);
  // (Texts in the stored form: a line break after every line.)
  ASSERT_TRUE(k.rec.ExecQuery("UPDATE [recipe] SET [recipe_method] = ?, [recipe_notes] = ?, "
                              "[recipe_parent_id] = 1 WHERE [recipe_id] = ?",
                              {"Stir.\r\nServe.\r\n", "Hot\r\n", r.recipe_id}));
  r.recipe_title = "Grid Stew II";
  r.recipe_yield = 50;
  // The same row object, now holding its id, is saved again, so this save updates the row instead
  // of inserting a new one.
  ASSERT_TRUE(store.SaveRecipeRow(r)) << store.LastError().toStdString();
  const QString row = k.rec
                          .FetchScalar("SELECT [recipe_title] || '|' || [recipe_yield] || '|' || [recipe_method] || "
                                       "'|' || [recipe_notes] || '|' || [recipe_parent_id] FROM [recipe] "
                                       "WHERE [recipe_id] = ?",
                                       {r.recipe_id})
                          ->toString();
  // The yield comes back as 50.0, so it is stored as a real. The method, the notes and the parent
  // 1 set above survive the grid save unchanged.
  EXPECT_EQ(row, "Grid Stew II|50.0|Stir.\r\nServe.\r\n|Hot\r\n|1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM [rec_ingr] WHERE [recipe_id] = ?", {r.recipe_id}), 1);

  // The grid holds recipes only.
  TDM_Tolvane_Recipe_Rec doc;
  doc.recipe_title = "A Document";
  doc.recipe_type = rtDocument;
  doc.recipe_parent_id = 1;
  // A document inserted directly into category 1, which RecipeRows must leave out.
  ASSERT_TRUE(k.rec.InsertRecipeData(doc));
  const auto rows = store.RecipeRows();
  ASSERT_TRUE(rows.has_value());
  // Only the one recipe comes back; the document is not listed.
  ASSERT_EQ(rows->size(), 1);
  EXPECT_EQ(rows->first().recipe_title, "Grid Stew II");
}

} // namespace
