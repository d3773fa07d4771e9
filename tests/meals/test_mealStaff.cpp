// An open meal editor and the staff list changing under it (the data
// viewer's writes): names and ranks follow, a member who left is never
// written back into the meal, not even when a later member gets the id.
// Also the editor's reset hints.
#include "mealTestFixture.h"

#include "storage/tableViewerStore.h"

#include <QLineEdit>
#include <QToolButton>

using namespace vlk;
using namespace mealtest;

namespace {

TEST_F(MealEditorTest, AnOpenMealFollowsTheStaffListAndNeverWritesBackAMemberWhoLeft) {
  TTableViewerStore staff(rec);
  TStaffViewerRow ann, bo;
  ann.staff_last = "Zeller";
  ann.staff_first = "Ann";
  ann.staff_title = "Cook";
  bo.staff_last = "Adams";
  bo.staff_first = "Bo";
  bo.staff_title = "Cook";
  ASSERT_TRUE(staff.SaveStaffRow(bo));
  ASSERT_TRUE(staff.SaveStaffRow(ann));
  const qint64 stew = Recipe("Stew", 100), rice = Recipe("Rice", 100);
  const qint64 meal = Meal("Lunch", 100, {{stew, 100}, {rice, 100}});
  ASSERT_TRUE(rec.ExecQuery("UPDATE [meal] SET [meal_staff_assigned] = ? WHERE [meal_id] = ? AND [recipe_id] = ?",
                            {ann.staff_id, meal, stew}));
  ASSERT_TRUE(rec.ExecQuery("UPDATE [meal] SET [meal_staff_assigned] = ? WHERE [meal_id] = ? AND [recipe_id] = ?",
                            {bo.staff_id, meal, rice}));
  TfrmMenu *form = Open(meal);
  ASSERT_NE(form, nullptr);
  form->editTitle->setText("Lunch for the crew"); // unsaved while the staff list changes
  const TMealRecipesModel &model = *form->RecipesModel();
  const auto shown = [&](int aRow) {
    return model.data(model.index(aRow, TMealRecipesModel::colAssigned)).toString() + " / " + model.Row(aRow).rank;
  };
  ASSERT_EQ(shown(0), "Zeller, Ann / Cook");

  bo.staff_title = "Sous-chef";
  ASSERT_TRUE(staff.SaveStaffRow(bo));
  ASSERT_TRUE(staff.DeleteStaffRow(ann.staff_id));
  Deliver();
  EXPECT_EQ(shown(0), " / ");
  EXPECT_EQ(shown(1), "Adams, Bo / Sous-chef");
  EXPECT_TRUE(form->NeedToSave()) << "the title typed is still to be saved";

  // The counters are reset when the program closes: the next member may get
  // the id of the one who left.
  ASSERT_TRUE(rec.ExecQuery("INSERT INTO [staff] ([staff_id], [staff_last]) VALUES (?, 'Newcomer')", {ann.staff_id}));
  ASSERT_TRUE(form->SaveMenu());
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(rec.FetchMeal(back, meal));
  ASSERT_EQ(back.Recipes().Count(), 2);
  EXPECT_EQ(back.Title, "Lunch for the crew");
  EXPECT_EQ(back.Recipes()[0]->StaffID, 0);
  EXPECT_EQ(back.Recipes()[1]->StaffID, bo.staff_id);
}

TEST_F(MealEditorTest, ResetButtonsSayWhatTheyDo) {
  TfrmMenu *form = Open(0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->btnYieldReset->toolTip(), "Reset the Yield back to its default setting");
  EXPECT_EQ(form->btnUnitReset->toolTip(), "Reset the Unit Name back to its default setting");
}

} // namespace
