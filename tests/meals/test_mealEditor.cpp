// The meal editor in its tab: new meals, loading and saving the header, the
// yield rescale, drops from the tree, unit names, service times, event meals
// and failed saves.
#include "mealTestFixture.h"

#include "model/unitVLKMessages.h"
#include "storage/datamoduleSystem.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <climits>

using namespace vlk;
using namespace mealtest;

namespace {

// Types a number into the yield field as a user does and enters it.
void TypeYield(TfrmMenu &aForm, const QString &aText) {
  aForm.editYield->setFocus();
  aForm.editYield->selectAll();
  QTest::keyClicks(aForm.editYield, aText);
  QTest::keyClick(aForm.editYield, Qt::Key_Return);
}

} // namespace

// Each pass opens a new unsaved meal with Open(0) after rewriting the two yield settings. The
// third case repeats the first, so it shows that switching the override off again brings back 100.
// The counter runs on across passes, giving New Meal 1, 2 and 3.
TEST_F(MealEditorTest, NewMealsCountUpWithTheDefaultYieldAndTheMealsRoot) {
  ASSERT_TRUE(TfrmTabs::Supports(TAB_MENU_ID)) << "the tree's and the ribbon's New Meal turn on";
  struct TCase {
    const char *Enabled;
    const char *Override;
    int Yield;
  };
  // The default yield: the override when switched on, else 100.
  const TCase cases[] = {{"0", "80", 100}, {"1", "80", 80}, {"0", "80", 100}};
  // Holds the suffix the next new meal should get. It goes up once per Open(0), in step with the
  // editor's own numbering of new meals.
  int number = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Enabled);
    sys.fetchSetting(sysdata::kSystem, sysdata::kOverrideYieldEnabled);
    sys.fetchSetting(sysdata::kSystem, sysdata::kOverrideYield);
    ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kOverrideYieldEnabled, c.Enabled));
    ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kOverrideYield, c.Override));
    // The yield settings are written before this call, and the new form shows the matching default
    // yield.
    TfrmMenu *form = Open(0);
    ASSERT_NE(form, nullptr);
    ++number;
    EXPECT_EQ(form->GetTitle(), QStringLiteral("New Meal %1").arg(number));
    EXPECT_EQ(tabs->TabCaption(tabs->ActiveIndex()), QStringLiteral("New Meal %1").arg(number));
    EXPECT_EQ(form->editYield->value(), c.Yield);
    // A new meal is placed under the meals root, checked both by its id from rec.MenusID() and by
    // its shown caption.
    EXPECT_EQ(form->lutvCategory->currentData().toLongLong(), rec.MenusID());
    EXPECT_EQ(form->lutvCategory->currentText(), QStringLiteral("Meals"));
    // Filling in the default title, yield and category does not count as an edit, so the new tab
    // starts clean.
    EXPECT_FALSE(form->NeedToSave());
    EXPECT_EQ(form->RecipesModel()->rowCount(), 0);
  }
  // Event meals count with the meals.
  TfrmMenu *event = Open(0, TAB_MENUEVENT_ID);
  // An event meal opened after the three meals above takes the next number, 4, from the same
  // counter.
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->GetTitle(), QStringLiteral("New Meal 4"));
  // Only the tab caption carries the "Event: " prefix; GetTitle() above returns the bare title.
  EXPECT_EQ(tabs->TabCaption(tabs->ActiveIndex()), QStringLiteral("Event: New Meal 4"));
}

// Each stored period is read into two time fields and written back as HHmm-HHmm. For example,
// "630-800" is read as a three-digit hour, 06:30, and saves as "0630-0800". Surrounding spaces are
// dropped, and out-of-range parts such as "2561" become 00:00. In the last case the overlong start
// becomes 00:00 while "5" reads as 00:05, so it saves as "0000-0005".
TEST_F(MealEditorTest, ServingPeriodLoadsAsTimesAndSavesAsDigits) {
  struct TCase {
    const char *Stored;
    QTime Start, End;
  };
  // Unreadable parts are 00:00; a period without "-" is 00:00 to 00:00.
  const TCase cases[] = {
      {"630-800", {6, 30}, {8, 0}},   {"0630-0800", {6, 30}, {8, 0}}, {" 1130 - 1300 ", {11, 30}, {13, 0}},
      {"1130", {0, 0}, {0, 0}},       {"", {0, 0}, {0, 0}},           {"ab-cd", {0, 0}, {0, 0}},
      {"2561-9999", {0, 0}, {0, 0}},  {"06:30-08:00", {6, 30}, {8, 0}}, {"-", {0, 0}, {0, 0}},
      {"99999999999999999999-5", {0, 0}, {0, 5}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Stored);
    // The fourth argument of Meal() is the raw ServingPeriod text, stored as given, so unreadable
    // values reach the editor unchanged.
    const qint64 id = Meal(QStringLiteral("Breakfast"), 100, {}, QString::fromLatin1(c.Stored));
    TfrmMenu *form = Open(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->editServiceStart->time(), c.Start);
    EXPECT_EQ(form->editServiceStop->time(), c.End);
    // The save is done with no edits. It still rewrites the period in the four-digit form built
    // from the two fields, so "" comes back as "0000-0000".
    ASSERT_TRUE(form->SaveMenu());
    TTolvaneRecipeMenu back;
    ASSERT_TRUE(rec.FetchMeal(back, id));
    EXPECT_EQ(back.ServingPeriod, c.Start.toString("HHmm") + '-' + c.End.toString("HHmm"));
    // Closes the tab between cases so the next Open loads its meal into a fresh form.
    tabs->CloseAllTabs(true);
  }
}

TEST_F(MealEditorTest, MealTypesNotesAndDateLoadAndSave) {
  TTolvaneRecipeMenu meal;
  meal.Title = QStringLiteral("Lunch");
  meal.Yield = 100;
  // In this eight-flag string each position is Y or N, and this value sets exactly two flags.
  meal.StrToMealType(QStringLiteral("NYNNNNNY")); // lunch and box lunch
  meal.Notes = {QStringLiteral("Line one"), QStringLiteral("Line two")};
  ASSERT_TRUE(rec.SaveMeal(meal));
  TfrmMenu *form = Open(meal.MenuID);
  ASSERT_NE(form, nullptr);
  QStringList checked;
  // Only checkboxes whose object names start with "chk" are counted, and chkDescending is left
  // out. Every caption here carries a leading space.
  for (QCheckBox *box : form->findChildren<QCheckBox *>())
    if (box->objectName().startsWith("chk") && box->isChecked() && box != form->chkDescending)
      checked << box->text();
  // Sorting makes the comparison independent of the order in which findChildren returns the boxes.
  checked.sort();
  EXPECT_EQ(checked, (QStringList{" Box Lunch", " Lunch"}));
  EXPECT_EQ(form->editNotes->toPlainText(), QStringLiteral("Line one\nLine two"));
  // An unset PrepareForDate shows as blank text, not as a default date.
  EXPECT_EQ(form->editSrvDate->text().trimmed(), QString()) << "no date shows empty";
  EXPECT_FALSE(form->NeedToSave()) << "loading changes nothing";

  // Left to right: Breakfast, Brunch, Lunch, Dinner, Supper, Night Meal, Short Order, Box Lunch.
  for (const char *caption : {" Breakfast", " Night Meal", " Lunch"})
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
      if (box->text() == QLatin1String(caption))
        box->click();
  form->editNotes->setPlainText(QStringLiteral("Only line"));
  form->editSrvDate->setDate(QDate(2026, 4, 1));
  // The clicks toggle the flags: Lunch goes off, Breakfast and Night Meal go on. That gives the
  // three Y flags checked after the save.
  EXPECT_TRUE(form->NeedToSave());
  ASSERT_TRUE(form->SaveMenu());
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(rec.FetchMeal(back, meal.MenuID));
  EXPECT_EQ(back.MealTypeToStr(), QStringLiteral("YNNNNNYY"));
  // Notes are kept as a list of lines, so the single line typed in comes back as a one-element
  // list.
  EXPECT_EQ(back.Notes, QStringList{QStringLiteral("Only line")});
  EXPECT_EQ(back.PrepareForDate.date(), QDate(2026, 4, 1));
  // Delete empties the date again.
  form->editSrvDate->setFocus();
  // Delete on the focused date field clears it, and the next save stores an invalid
  // PrepareForDate.
  QTest::keyClick(form->editSrvDate, Qt::Key_Delete);
  ASSERT_TRUE(form->SaveMenu());
  EXPECT_FALSE(form->Meal().PrepareForDate.isValid());
}

// A new meal yield rescales each recipe row by new/old. Fractions are rounded half to even: 25
// becomes 37.5, then 38, and 15 becomes 22.5, then 22. A row of 0 takes the meal's yield, and a
// document row keeps its number. Each test recipe holds 10 lb per 100 servings, so a 38 row gets
// 10 * 38 / 100 = 3.8.
TEST_F(MealEditorTest, YieldTypedInRescalesRecipeRowsHalvesToEven) {
  const qint64 full = Recipe(QStringLiteral("Stew"), 100);
  const qint64 quarter = Recipe(QStringLiteral("Rice"), 100);
  const qint64 none = Recipe(QStringLiteral("Salad"), 100);
  const qint64 doc = Document(QStringLiteral("Plating"));
  const qint64 small = Recipe(QStringLiteral("Pie"), 100);
  const qint64 id =
      Meal(QStringLiteral("Lunch"), 100, {{full, 100}, {quarter, 25}, {none, 0}, {doc, 7}, {small, 15}});
  TfrmMenu *form = Open(id);
  ASSERT_NE(form, nullptr);
  // Checks the starting point: the rows show exactly the yields passed to Meal().
  ASSERT_EQ(RowYields(*form), (QList<int>{100, 25, 0, 7, 15}));

  TypeYield(*form, QStringLiteral("150"));
  EXPECT_EQ(form->window()->focusWidget(), form->editUnitOverride) << "Enter goes on to the next field";
  // 100 -> 150, 25 -> 37.5 -> 38 and 15 -> 22.5 -> 22 (halves to even), 0 -> the
  // meal's yield, the document as it was.
  EXPECT_EQ(RowYields(*form), (QList<int>{150, 38, 150, 7, 22}));
  EXPECT_EQ(form->Meal().Yield, 150);
  // The members follow their rows, quantities included (10 lb for 100).
  const TTolvaneRecipeList &m = form->Meal().Recipes();
  EXPECT_DOUBLE_EQ(m[0]->Yield(), 150);
  EXPECT_DOUBLE_EQ(m[0]->Ingredients()[0]->Ingr_WT, 15);
  EXPECT_DOUBLE_EQ(m[1]->Ingredients()[0]->Ingr_WT, 3.8);
  // The stored recipe holds 10 lb at 100, so a row of 0 moved to 150 gives 10 * 150 / 100 = 15.
  EXPECT_DOUBLE_EQ(m[2]->Ingredients()[0]->Ingr_WT, 15) << "a row of 0 is scaled from the stored recipe";
  EXPECT_DOUBLE_EQ(m[3]->Yield(), 7);
  EXPECT_TRUE(form->NeedToSave());
  // The starred caption is checked only after Deliver() has run.
  Deliver();
  EXPECT_EQ(tabs->TabCaption(tabs->ActiveIndex()), QStringLiteral("Lunch*"));

  // Saved and read back, the rows are what was shown.
  tabs->Save(0);
  EXPECT_FALSE(form->NeedToSave());
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(rec.FetchMeal(back, id));
  EXPECT_EQ(back.Yield, 150);
  // The stored member yield is the rounded 38 that was shown, not 37.5.
  EXPECT_DOUBLE_EQ(back.Recipes()[1]->Yield(), 38);
}

TEST_F(MealEditorTest, YieldStepsScaleFromWhereTheyStarted) {
  const qint64 rice = Recipe(QStringLiteral("Rice"), 100);
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{rice, 25}, {stew, 100}}));
  ASSERT_NE(form, nullptr);
  // Fifty steps up one at a time end where one step to 150 does.
  for (int i = 0; i < 50; ++i)
    QTest::keyClick(form->editYield, Qt::Key_Up);
  ASSERT_EQ(form->editYield->value(), 150);
  EXPECT_EQ(RowYields(*form), (QList<int>{38, 150}));
  EXPECT_DOUBLE_EQ(form->Meal().Recipes()[0]->Ingredients()[0]->Ingr_WT, 3.8);
  // A row set by hand is the start of the next change.
  ASSERT_TRUE(form->RecipesModel()->setData(form->RecipesModel()->index(0, TMealRecipesModel::colYield), 30));
  TypeYield(*form, QStringLiteral("300"));
  EXPECT_EQ(RowYields(*form), (QList<int>{60, 300}));
}

// The spin box keeps its value within 0..INT_MAX whatever is typed. The grid model treats its cell
// differently. A negative number is accepted and stored as 0. INT_MAX + 1 and non-numeric text are
// refused and leave the previous 40 in place. At 10 lb per 100, a row of 40 holds 4 lb.
TEST_F(MealEditorTest, YieldsOutsideTheIntegerRangeAreRefused) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{stew, 25}}));
  ASSERT_NE(form, nullptr);
  // The field takes no digit that would leave the range, and no minus sign.
  TypeYield(*form, QStringLiteral("99999999999"));
  EXPECT_GE(form->editYield->value(), 0);
  EXPECT_LE(qint64(form->editYield->value()), qint64(INT_MAX));
  // QList::value(0) returns 0 if there is no row, so this check cannot index out of range.
  EXPECT_GE(RowYields(*form).value(0), 0);
  TypeYield(*form, QStringLiteral("-5"));
  EXPECT_GE(form->editYield->value(), 0);

  // The grid cell: negative is 0, beyond the range refused, Delete clears.
  TMealRecipesModel *model = form->RecipesModel();
  const QModelIndex cell = model->index(0, TMealRecipesModel::colYield);
  EXPECT_TRUE(model->setData(cell, -5));
  EXPECT_EQ(model->Row(0).recipe_yield, 0);
  EXPECT_TRUE(model->setData(cell, 40));
  EXPECT_FALSE(model->setData(cell, qlonglong(INT_MAX) + 1));
  EXPECT_FALSE(model->setData(cell, QStringLiteral("lots")));
  EXPECT_EQ(model->Row(0).recipe_yield, 40);
  EXPECT_DOUBLE_EQ(form->Meal().Recipes()[0]->Ingredients()[0]->Ingr_WT, 4) << "the member follows its row";
  form->grdRecipes->setCurrentIndex(cell);
  // Delete on the selected yield cell sets that cell to 0 and does not remove the row.
  QTest::keyClick(form->grdRecipes, Qt::Key_Delete);
  EXPECT_EQ(model->Row(0).recipe_yield, 0);
  EXPECT_EQ(form->RecipesModel()->rowCount(), 1) << "Delete on a cell clears it, the row stays";
}

// Drops add only the items the meal lacks and scale recipes to this meal's yield of 200. Rice is
// stored at 10 lb for 50, so it becomes 10 * 200 / 50 = 40 lb. Pie, 10 lb for 10, becomes 200 lb,
// even though its row in Dinner was 40. The category id in the list adds nothing.
TEST_F(MealEditorTest, DropsAddOnlyWhatTheMealLacks) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  const qint64 rice = Recipe(QStringLiteral("Rice"), 50);
  const qint64 pie = Recipe(QStringLiteral("Pie"), 10);
  const qint64 doc = Document(QStringLiteral("Plating"));
  const qint64 other = Meal(QStringLiteral("Dinner"), 80, {{stew, 80}, {pie, 40}, {doc, 0}});
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 200, {{stew, 200}}));
  ASSERT_NE(form, nullptr);
  TMealRecipesModel *model = form->RecipesModel();

  // A duplicate recipe, a new one, a category: only the new recipe is added, scaled to the meal.
  EXPECT_TRUE(DropOnGrid(*form, {stew, rice, 1}));
  EXPECT_EQ(RowIDs(*form), (QList<qint64>{stew, rice}));
  EXPECT_EQ(RowYields(*form), (QList<int>{200, 200}));
  EXPECT_DOUBLE_EQ(form->Meal().Recipes()[1]->Ingredients()[0]->Ingr_WT, 40);
  EXPECT_TRUE(form->NeedToSave());

  // A meal: only its members that are missing, recipes scaled to this meal's yield.
  // Dropped on a row, too.
  const auto mime = TreeMime({other});
  // Dropped with row 0 and column 1, that is, onto an existing row. The new members still end up
  // after rice.
  model->dropMimeData(mime.get(), Qt::MoveAction, 0, 1, {});
  EXPECT_EQ(RowIDs(*form), (QList<qint64>{stew, rice, pie, doc}));
  // The meal's member list stays in the same order as the grid rows after the drop.
  EXPECT_EQ(MemberIDs(*form), RowIDs(*form));
  EXPECT_EQ(RowYields(*form).value(2), 200);
  EXPECT_DOUBLE_EQ(form->Meal().Recipes()[2]->Ingredients()[0]->Ingr_WT, 200);
  EXPECT_EQ(form->RecipesModel()->Row(3).recipe_type, int(rtDocument));

  // The same drop again adds nothing.
  model->dropMimeData(mime.get(), Qt::MoveAction, -1, -1, {});
  EXPECT_EQ(RowIDs(*form).size(), 4);

  // Only tree nodes are taken.
  QMimeData text;
  text.setText(QString::number(pie));
  EXPECT_FALSE(model->canDropMimeData(&text, Qt::CopyAction, -1, -1, {}));
  std::unique_ptr<QMimeData> rows(model->mimeData({model->index(0, 0)}));
  EXPECT_FALSE(model->canDropMimeData(rows.get(), Qt::CopyAction, -1, -1, {}));
}

// The default unit name is set to "Mess Hall". Typing exactly the default saves an empty override,
// and any other name is saved as typed. In both cases the field shows what was typed after the
// save and after reopening, so an empty override loads as the current default.
TEST_F(MealEditorTest, UnitNameEqualToTheDefaultIsStoredEmpty) {
  sys.fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName);
  ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kDefaultUnitName, "Mess Hall"));
  struct TCase {
    const char *Typed;
    const char *Stored;
  };
  const TCase cases[] = {{"Mess Hall", ""}, {"Ward 3", "Ward 3"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Typed);
    TfrmMenu *form = Open(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->editUnitOverride->text(), QStringLiteral("Mess Hall")) << "a new meal shows the default";
    form->editUnitOverride->clear();
    QTest::keyClicks(form->editUnitOverride, QString::fromLatin1(c.Typed));
    ASSERT_TRUE(form->SaveMenu());
    const qint64 id = form->Meal().MenuID;
    TTolvaneRecipe stored;
    // The override is read from the recipe record under the meal's own id, using FetchRecipeData.
    ASSERT_TRUE(rec.FetchRecipeData(stored, id));
    EXPECT_EQ(stored.UnitOverride(), QString::fromLatin1(c.Stored));
    EXPECT_EQ(form->editUnitOverride->text(), QString::fromLatin1(c.Typed)) << "the field keeps showing it";
    tabs->CloseAllTabs(true);
    form = Open(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->editUnitOverride->text(), QString::fromLatin1(c.Typed)) << "loaded again";
    tabs->CloseAllTabs(true);
  }

  // The unit buttons: the field as the default, and back to the default.
  TfrmMenu *form = Open(0);
  ASSERT_NE(form, nullptr);
  form->editUnitOverride->setText(QStringLiteral("Ward 7"));
  form->btnUnitDefault->click();
  EXPECT_EQ(ui().infos, QStringList{QStringLiteral("Default Unit Name Saved")});
  EXPECT_EQ(sys.fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName), QStringLiteral("Ward 7"));
  form->editUnitOverride->setText(QStringLiteral("Annex"));
  form->btnUnitReset->click();
  EXPECT_EQ(form->editUnitOverride->text(), QStringLiteral("Ward 7"));
}

// A serving period may cross midnight (a night meal 22:00-01:00 ends the
// next day): an end before the start is kept, saved and loaded as typed.
TEST_F(MealEditorTest, AnEndBeforeTheStartIsTheNextDays) {
  // Starts from a stored period of 0700-0800, so the end, 08:00, is known before the start is
  // moved past it.
  const qint64 id = Meal(QStringLiteral("Lunch"), 100, {}, QStringLiteral("0700-0800"));
  TfrmMenu *form = Open(id);
  ASSERT_NE(form, nullptr);
  form->editServiceStart->setTime(QTime(22, 0));
  EXPECT_EQ(form->editServiceStop->time(), QTime(8, 0)) << "the end is not moved to the start";
  EXPECT_TRUE(form->NeedToSave());
  form->editServiceStop->setTime(QTime(1, 0));
  EXPECT_EQ(form->editServiceStop->time(), QTime(1, 0)) << "nor kept from being set before it";
  ASSERT_TRUE(form->SaveMenu());
  // The saved text keeps the end time as typed, even though it is earlier than the start time.
  EXPECT_EQ(form->Meal().ServingPeriod, QStringLiteral("2200-0100"));
  // LoadMenu rereads the stored meal into the same form, so the times shown come from the store.
  ASSERT_TRUE(form->LoadMenu());
  EXPECT_EQ(form->editServiceStart->time(), QTime(22, 0));
  EXPECT_EQ(form->editServiceStop->time(), QTime(1, 0));
}

// The loop runs twice. Each pass duplicates the source into the event meals with DuplicateMeal and
// links a new task to it through task_mealid. In the second pass the task row is deleted before
// the editor opens. Saving always writes the meal. When the task exists, it takes the new title,
// and its start and finish become the service date plus the start and stop times in
// CalendarTimeZone, converted to UTC.
TEST_F(MealEditorTest, SavingAnEventMealUpdatesItsEventOnlyWhileItExists) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  const qint64 source = Meal(QStringLiteral("Lunch"), 100, {{stew, 100}});
  for (const bool eventGone : {false, true}) {
    SCOPED_TRACE(eventGone ? "event gone" : "event there");
    const qint64 eventMeal = rec.DuplicateMeal(source, rec.MenuEventsID(), QString(), true);
    ASSERT_GT(eventMeal, 0);
    TDM_Tolvane_Task_Rec task;
    task.task_caption = QStringLiteral("Lunch");
    task.task_started = QDateTime(QDate(2026, 3, 2), QTime(11, 0), Qt::UTC);
    task.task_finished = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    task.task_mealid = eventMeal;
    ASSERT_TRUE(rec.NewTask(task, false));
    qint64 eventID = task.task_id;
    if (eventGone) {
      ASSERT_TRUE(rec.ExecQuery(QStringLiteral("DELETE FROM [tasks] WHERE [task_id] = ?"), {eventID}));
    }
    // Takes a text snapshot of every column of every tasks row. The comparison after the save then
    // detects any change to any task.
    const QStringList tasksBefore = [&] {
      QStringList rows;
      TSqlQuery q(rec, QStringLiteral("SELECT * FROM [tasks] ORDER BY [task_id]"));
      while (q.Next())
        for (int c = 0; c < q.ColumnCount(); ++c)
          rows << q.Text(c);
      return rows;
    }();

    // The third argument ties the tab to the event with this task_id, including the one just
    // deleted.
    TfrmMenu *form = Open(eventMeal, TAB_MENUEVENT_ID, eventID);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->lutvCategory->isVisibleTo(form)) << "an event meal shows no category";
    EXPECT_TRUE(tabs->TabCaption(tabs->ActiveIndex()).startsWith(QStringLiteral("Event: ")));
    form->editTitle->setText(QStringLiteral("Late Lunch"));
    form->editSrvDate->setDate(QDate(2026, 3, 4));
    form->editServiceStart->setTime(QTime(13, 0));
    form->editServiceStop->setTime(QTime(14, 30));
    tabs->Save(0);
    EXPECT_FALSE(form->NeedToSave());
    TTolvaneRecipeMenu back;
    ASSERT_TRUE(rec.FetchMeal(back, eventMeal));
    EXPECT_EQ(back.Title, QStringLiteral("Late Lunch")) << "the meal is saved either way";
    EXPECT_EQ(back.RecordType, int(rtEventMeal));
    EXPECT_EQ(back.CategoryID, rec.MenuEventsID());

    TDM_Tolvane_Task_Rec after;
    if (eventGone) {
      EXPECT_FALSE(rec.FetchTask(after, eventID));
      QStringList rows;
      TSqlQuery q(rec, QStringLiteral("SELECT * FROM [tasks] ORDER BY [task_id]"));
      while (q.Next())
        for (int c = 0; c < q.ColumnCount(); ++c)
          rows << q.Text(c);
      EXPECT_EQ(rows, tasksBefore) << "no event changed";
    } else {
      ASSERT_TRUE(rec.FetchTask(after, eventID));
      EXPECT_EQ(after.task_caption, QStringLiteral("Late Lunch"));
      const QTimeZone &zone = rec.CalendarTimeZone();
      EXPECT_EQ(after.task_started, QDateTime(QDate(2026, 3, 4), QTime(13, 0), zone).toUTC());
      EXPECT_EQ(after.task_finished, QDateTime(QDate(2026, 3, 4), QTime(14, 30), zone).toUTC());
      EXPECT_EQ(after.task_mealid, eventMeal);
    }
    // Checks that the save does not leave the store in its internal-processing state.
    EXPECT_FALSE(rec.InternalProcessing());
    tabs->CloseAllTabs(true);
  }
}

// The title is typed in two parts, with Deliver() after each, and the caption shows the "*" mark
// only once. The trigger makes any insert into [meal] abort, so the save fails. The stored title
// and the single member show that none of the save was kept. After the trigger is dropped, saving
// the same tab works and clears the mark.
TEST_F(MealEditorTest, FailedSaveKeepsTheMarkAndTheTab) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  const qint64 id = Meal(QStringLiteral("Lunch"), 100, {{stew, 100}});
  TfrmMenu *form = Open(id);
  ASSERT_NE(form, nullptr);
  // The caption follows the title as it is typed, with the mark once.
  QTest::keyClicks(form->editTitle, QStringLiteral(" Spe"));
  Deliver();
  QTest::keyClicks(form->editTitle, QStringLiteral("cial"));
  Deliver();
  ASSERT_TRUE(form->NeedToSave());
  EXPECT_EQ(tabs->TabCaption(0), QStringLiteral("Lunch Special*"));
  ASSERT_TRUE(rec.ExecQuery(QStringLiteral(
      "CREATE TRIGGER [no_members] BEFORE INSERT ON [meal] BEGIN SELECT RAISE(ABORT, 'disk full'); END")));

  // Closing the tab and saving: the save fails, the tab and its edits stay.
  ui().answers = {TModalResult::Yes};
  EXPECT_FALSE(tabs->CloseTab(TAG_MENU + id, true));
  Deliver();
  EXPECT_FALSE(ui().errors.isEmpty());
  ui().errors.clear();
  ASSERT_EQ(tabs->TabCount(), 1);
  EXPECT_TRUE(form->NeedToSave());
  EXPECT_TRUE(tabs->TabNeedsToSave(0));
  EXPECT_EQ(tabs->TabCaption(0), QStringLiteral("Lunch Special*"));
  EXPECT_EQ(form->GetTitle(), QStringLiteral("Lunch Special"));
  TTolvaneRecipeMenu stored;
  ASSERT_TRUE(rec.FetchMeal(stored, id));
  EXPECT_EQ(stored.Title, QStringLiteral("Lunch")) << "nothing half-written";
  EXPECT_EQ(stored.Recipes().Count(), 1);

  // Once the store takes it again, the same tab saves.
  ASSERT_TRUE(rec.ExecQuery(QStringLiteral("DROP TRIGGER [no_members]")));
  tabs->Save(0);
  EXPECT_FALSE(form->NeedToSave());
  EXPECT_EQ(tabs->TabCaption(0), QStringLiteral("Lunch Special"));
}

// FetchStaff orders staff by last name, so Zeller is staff[1]. Assigning that staff id fills the
// row's rank from staff_title and shows the name as "Last, First". Special instructions are cut to
// kSpecialInstrLength, and the 44 characters read back show that limit. The tester in Fatal mode
// checks the model's consistency through every change below.
TEST_F(MealEditorTest, StaffColumnsAndGridEditsReachTheMeal) {
  ASSERT_TRUE(rec.ExecQuery(QStringLiteral("INSERT INTO [staff] ([staff_last], [staff_first], [staff_title]) "
                                           "VALUES ('Zeller', 'Ann', 'Sous-chef'), ('Adams', 'Bo', 'Cook')")));
  const QList<TStaffMember> staff = rec.FetchStaff();
  ASSERT_EQ(staff.size(), 2);
  EXPECT_EQ(staff[0].staff_last, QStringLiteral("Adams")) << "by last name";
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{stew, 100}}));
  ASSERT_NE(form, nullptr);
  TMealRecipesModel *model = form->RecipesModel();
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  // The rank column follows " Show Rank/Title".
  form->chkShowRank->setChecked(false);
  EXPECT_TRUE(form->grdRecipes->isColumnHidden(TMealRecipesModel::colRank));
  form->chkShowRank->setChecked(true);
  EXPECT_FALSE(form->grdRecipes->isColumnHidden(TMealRecipesModel::colRank));

  ASSERT_TRUE(model->setData(model->index(0, TMealRecipesModel::colAssigned), staff[1].staff_id));
  EXPECT_EQ(model->Row(0).rank, QStringLiteral("Sous-chef"));
  EXPECT_EQ(model->data(model->index(0, TMealRecipesModel::colAssigned)).toString(), QStringLiteral("Zeller, Ann"));
  ASSERT_TRUE(model->setData(model->index(0, TMealRecipesModel::colPrepTime), QTime(5, 45)));
  ASSERT_TRUE(model->setData(model->index(0, TMealRecipesModel::colSpecialInstr), QString(60, 'x')));
  // The 60-character text is cut to the model's limit when it is set, before anything is saved.
  EXPECT_EQ(model->Row(0).special_instr.size(), TMealRecipesModel::kSpecialInstrLength);
  const TTolvaneRecipe *member = form->Meal().Recipes()[0];
  EXPECT_EQ(member->StaffID, staff[1].staff_id);
  EXPECT_EQ(member->PrepTime().time(), QTime(5, 45));
  ASSERT_TRUE(form->SaveMenu());
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(rec.FetchMeal(back, form->Meal().MenuID));
  EXPECT_EQ(back.Recipes()[0]->StaffID, staff[1].staff_id);
  EXPECT_EQ(back.Recipes()[0]->PrepTime().time(), QTime(5, 45));
  EXPECT_EQ(back.Recipes()[0]->SpecialInstr(), QString(44, 'x'));

  // Delete clears the member again.
  form->grdRecipes->setCurrentIndex(model->index(0, TMealRecipesModel::colAssigned));
  QTest::keyClick(form->grdRecipes, Qt::Key_Delete);
  EXPECT_EQ(model->Row(0).staff_id, 0);
  EXPECT_EQ(model->Row(0).rank, QString());
  // Rows come and go under the tester.
  auto mime = TreeMime({Recipe(QStringLiteral("Rice"), 100)});
  model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, {});
  form->grdRecipes->selectRow(0);
  form->DeleteRows();
  EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(MealEditorTest, ViewingARowOpensItsTab) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  const qint64 doc = Document(QStringLiteral("Plating"));
  const qint64 id = Meal(QStringLiteral("Lunch"), 100, {{stew, 100}, {doc, 0}});
  // Without the tabs nothing can be opened.
  {
    // This form is built without the tab container. Asking it to view a row reports kNoTabsMessage
    // instead of opening anything.
    TfrmMenu alone(modules);
    alone.SetMenuID(id);
    EXPECT_EQ(alone.GetTitle(), QStringLiteral("Lunch"));
    alone.grdRecipes->setCurrentIndex(alone.RecipesModel()->index(0, 0));
    alone.ViewInNewTab();
    EXPECT_EQ(ui().errors, QStringList{TfrmMenu::kNoTabsMessage});
    ui().errors.clear();
  }
  TfrmMenu *form = Open(id);
  ASSERT_NE(form, nullptr);
  // Row 1 is the document, so the new tab's Tag is TAG_DOCUMENT plus its id.
  form->grdRecipes->setCurrentIndex(form->RecipesModel()->index(1, 1));
  form->ViewInNewTab();
  EXPECT_EQ(tabs->Page(tabs->ActiveIndex())->Tag, TAG_DOCUMENT + doc);
  // Switches back to the meal tab first, so the double click reaches the meal grid.
  tabs->pcMain->setCurrentIndex(0);
  form->grdRecipes->setCurrentIndex(form->RecipesModel()->index(0, 1));
  QTest::mouseDClick(form->grdRecipes->viewport(), Qt::LeftButton, {},
                     form->grdRecipes->visualRect(form->RecipesModel()->index(0, 1)).center());
  EXPECT_EQ(tabs->Page(tabs->ActiveIndex())->Tag, TAG_RECIPE + stew);
  // Three tabs are open: the meal, the document and the recipe.
  EXPECT_EQ(tabs->TabCount(), 3);
}

// The task dialog handler is replaced so each task offered is recorded and accepted. An unsaved
// new meal first asks kSaveFirstQuestion. With No, nothing is offered and the meal stays new. With
// Yes, the meal is saved, and the task offered carries its MenuID, title and service times in UTC.
// A second click on the saved, unchanged meal asks nothing and offers again. The handler is reset
// at the end.
TEST_F(MealEditorTest, AddEventHandsTheSavedMealToTheEventEditor) {
  QList<TDM_Tolvane_Task_Rec> offered;
  rec.SetTaskDialogHandler([&](TDM_Tolvane_Task_Rec &aTask) {
    offered << aTask;
    return true;
  });
  for (const TModalResult answer : {TModalResult::No, TModalResult::Yes}) {
    SCOPED_TRACE(answer == TModalResult::Yes ? "save" : "do not save");
    offered.clear();
    TfrmMenu *form = Open(0);
    ASSERT_NE(form, nullptr);
    form->editTitle->setText(QStringLiteral("Brunch"));
    form->editSrvDate->setDate(QDate(2026, 5, 9));
    form->editServiceStart->setTime(QTime(10, 0));
    form->editServiceStop->setTime(QTime(11, 30));
    ui().answers = {answer};
    form->btnAddEvent->click();
    EXPECT_EQ(ui().questions.value(0), TfrmMenu::kSaveFirstQuestion);
    ui().questions.clear();
    if (answer == TModalResult::No) {
      EXPECT_TRUE(offered.isEmpty());
      EXPECT_TRUE(form->Meal().IsNew());
    } else {
      ASSERT_EQ(offered.size(), 1);
      EXPECT_FALSE(form->NeedToSave());
      ASSERT_GT(form->Meal().MenuID, 0);
      EXPECT_EQ(offered[0].task_meallink, form->Meal().MenuID);
      EXPECT_EQ(offered[0].task_caption, QStringLiteral("Brunch"));
      const QTimeZone &zone = rec.CalendarTimeZone();
      EXPECT_EQ(offered[0].task_started, QDateTime(QDate(2026, 5, 9), QTime(10, 0), zone).toUTC());
      EXPECT_EQ(offered[0].task_finished, QDateTime(QDate(2026, 5, 9), QTime(11, 30), zone).toUTC());
      // Saved and unchanged: no question the second time.
      form->btnAddEvent->click();
      EXPECT_TRUE(ui().questions.isEmpty());
      EXPECT_EQ(offered.size(), 2);
    }
    tabs->CloseAllTabs(true);
  }
  rec.SetTaskDialogHandler({});
}

TEST_F(MealEditorTest, TreeRenamesAndMovesReachAnOpenMeal) {
  const qint64 id = Meal(QStringLiteral("Lunch"), 100, {});
  TfrmMenu *form = Open(id);
  ASSERT_NE(form, nullptr);
  // The store is changed first, and the open tab is only told afterwards through ItemMoved and
  // ItemRenamed.
  const qint64 summer = rec.AddCategory(rec.MenusID(), QStringLiteral("Summer"));
  ASSERT_GT(summer, 0);
  ASSERT_TRUE(rec.MoveRecipe(id, summer));
  tabs->ItemMoved(id, rtMeal, summer);
  ASSERT_TRUE(rec.RenameNode(id, QStringLiteral("Brunch"), QString(), false));
  tabs->ItemRenamed(id, rtMeal, QString(), QStringLiteral("Brunch"), false);
  Deliver();
  EXPECT_EQ(tabs->TabCaption(0), QStringLiteral("Brunch"));
  EXPECT_EQ(form->lutvCategory->currentText(), QStringLiteral("Summer"));
  // The form takes the new caption and category without marking itself dirty.
  EXPECT_FALSE(form->NeedToSave()) << "what the tree did is stored already";
  // A later save leaves the meal where the tree put it.
  form->editNotes->setPlainText(QStringLiteral("Outside"));
  tabs->Save(0);
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(rec.FetchMeal(back, id));
  EXPECT_EQ(back.CategoryID, summer);
  EXPECT_EQ(back.Title, QStringLiteral("Brunch"));
}
