// Meals, staff look-ups, calendar tasks and their event meals.
#include "test_treeFixture.h"
#include "model/unitStrUtils.h"

using namespace vlk;
using namespace treetest;

namespace {

// Fixture over RecDb whose helpers build what the meal tests combine: staff rows, a recipe that is
// easy to scale, heap members for a meal's list, calendar tasks bound to a meal, and a filter over
// Dump() for one table.
class Meals : public RecDb {
protected:
  // The cooks members are assigned to (a meal keeps no unknown one).
  void Cooks() {
    // Ids are fixed at 1 to 3 so that members can be assigned to cook 3 or cook 2 and the test can
    // check that the same id comes back; staff_last is the only other column that gets a value.
    ASSERT_TRUE(db.ExecQuery("INSERT INTO staff (staff_id, staff_last) VALUES (1, 'Adams'), (2, 'Baker'), (3, 'Cole')"));
  }
  // A recipe for 100 with one line of 10 lb and 1 gal.
  qint64 Recipe100(const QString &aTitle) {
    TTolvaneRecipe r;
    r.SetTitle(aTitle);
    r.SetCategoryID(1);
    // A yield of 100 keeps scaling readable: a member with yield Y gets a line weight of 10*Y/100,
    // so yield 50 gives 5.
    r.SetYield(100);
    // IngredientIDByName gives 0 for an unknown name, so calling Recipe100 twice in one test
    // shares a single Flour entry instead of creating the name again.
    qint64 flour = db.IngredientIDByName("Flour");
    if (flour == 0)
      flour = Ingr("Flour");
    AddLine(r, flour, 10, 1);
    EXPECT_TRUE(db.SaveRecipe(r));
    // The id is read after SaveRecipe because the save is what fills it in for a new recipe.
    return r.RecipeID();
  }
  // Only a recipe id and a meal yield are set, so the meal save has to work from the id alone;
  // aStaff 0 and an empty instruction mean no cook and no note. The tests pass the pointer
  // straight to Recipes().Add and never delete it themselves.
  static TTolvaneRecipe *Member(qint64 aID, double aYield, int aStaff = 0, const QString &aInstr = {}) {
    auto *m = new TTolvaneRecipe;
    m->SetRecipeID(aID);
    m->SetYield(aYield);
    m->StaffID = aStaff;
    m->SetSpecialInstr(aInstr);
    return m;
  }
  // The false argument skips the dialog path, so NewTask writes the row itself and fills task_id,
  // which is returned; task_mealid binds the task to the meal.
  qint64 Task(qint64 aMealID, const QDateTime &aStartUtc, const QDateTime &aFinishUtc,
              const QString &aCaption = QStringLiteral("Lunch")) {
    TDM_Tolvane_Task_Rec t;
    t.task_caption = aCaption;
    t.task_started = aStartUtc;
    t.task_finished = aFinishUtc;
    t.task_mealid = aMealID;
    EXPECT_TRUE(db.NewTask(t, false));
    return t.task_id;
  }
  // Qt::UTC makes the expected values independent of the zone of the machine running the tests.
  static QDateTime Utc(int y, int m, int d, int h, int n) { return QDateTime(QDate(y, m, d), QTime(h, n), Qt::UTC); }
  // The rows of one table, for "nothing else changed" checks.
  QStringList Rows(const QString &aTable) {
    QStringList out;
    // Matching the table name plus '|' keeps out rows of any table whose name only begins with
    // aTable.
    for (const QString &row : Dump())
      if (row.startsWith(aTable + QLatin1Char('|')))
        out << row;
    return out;
  }
};

} // namespace

TEST_F(Meals, SaveAndFetchScaleMembersToTheirMealYield) {
  ASSERT_NO_FATAL_FAILURE(Cooks());
  const qint64 a = Recipe100("Bread");
  const qint64 b = Recipe100("Rolls");
  const qint64 freed = Recipe100("Gone");
  ASSERT_TRUE(db.DeleteRecipe(freed));

  TTolvaneRecipeMenu meal;
  // Quotes in the title and an apostrophe in the notes check that the text is stored and read back
  // unchanged.
  meal.Title = "Chef's \"Special\" Lunch";
  meal.Yield = 150;
  meal.MealTypeLunch = meal.MealTypeBoxLunch = true;
  meal.ServingPeriod = "1130-1300";
  meal.ServingUnitName = "Mess Hall";
  meal.Notes = QStringList{"Line one", "It's line two"};
  meal.PrepareForDate = PlainDateTime(QDate(2024, 5, 6), QTime(0, 0)); // carries no zone
  // The instruction holds ';' and '%' and the member names cook 3; both are checked again at 110
  // and 111.
  meal.Recipes().Add(Member(a, 37.5, 3, "Slice thin; 50%"));
  meal.Recipes().Add(Member(b, 36.5));
  meal.NeedToSave = true;
  // Errors() is joined into the failure message, so a failed save reports why.
  ASSERT_TRUE(db.SaveMeal(meal)) << Errors().join('\n').toStdString();
  EXPECT_EQ(meal.MenuID, freed); // the smallest freed id
  // CategoryID was never set, yet the saved meal is expected to sit under the menus node.
  EXPECT_EQ(meal.CategoryID, db.MenusID());
  EXPECT_FALSE(meal.NeedToSave);
  // The stored flag string is expected to hold exactly two Y, matching the two meal types set
  // above, with N for every other type.
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_mealtype FROM recipe WHERE recipe_id = %1").arg(meal.MenuID)), "NYNNNNNY");

  TTolvaneRecipeMenu back;
  ASSERT_TRUE(db.FetchMeal(back, meal.MenuID));
  EXPECT_EQ(back.Title, meal.Title);
  EXPECT_EQ(back.Yield, 150);
  // CategoryName and RecordType were never set on the saved object; both are expected to come back
  // from storage.
  EXPECT_EQ(back.CategoryName, "Meals");
  EXPECT_EQ(back.RecordType, 3);
  EXPECT_TRUE(back.MealTypeLunch);
  EXPECT_TRUE(back.MealTypeBoxLunch);
  EXPECT_FALSE(back.MealTypeDinner);
  EXPECT_EQ(back.Notes, meal.Notes);
  EXPECT_EQ(back.ServingPeriod, "1130-1300");
  EXPECT_EQ(back.ServingUnitName, "Mess Hall");
  EXPECT_EQ(back.PrepareForDate, meal.PrepareForDate);
  ASSERT_EQ(back.Recipes().Count(), 2);
  // 37.5 rounds to 38 and 36.5 to 36 (halves to even).
  const struct {
    int yield;
    double wt;
  } expected[] = {{38, 3.8}, {36, 3.6}};
  for (int i = 0; i < 2; ++i) {
    const TTolvaneRecipe *m = back.Recipes()[i];
    EXPECT_EQ(m->Yield(), expected[i].yield) << i;
    ASSERT_EQ(m->Ingredients().Count(), 1);
    // Recipe100's line weighs 10 at yield 100, so the rounded yields give 10*38/100 = 3.8 and
    // 10*36/100 = 3.6; EXPECT_DOUBLE_EQ allows for the float error of these quotients.
    EXPECT_DOUBLE_EQ(m->Ingredients()[0]->Ingr_WT, expected[i].wt) << i;
  }
  EXPECT_EQ(back.Recipes()[0]->StaffID, 3);
  EXPECT_EQ(back.Recipes()[0]->SpecialInstr(), "Slice thin; 50%");
  // The title was never set on the member; it comes from the member's own recipe row.
  EXPECT_EQ(back.Recipes()[0]->Title(), "Bread");
  EXPECT_FALSE(back.NeedToSave);
}

// A recipe deleted for good leaves the meals that held it, in the same
// write; a meal object read before brings it back neither by its save.
TEST_F(Meals, ADeletedRecipeLeavesItsMealsAndIsNotSavedBack) {
  // Both members hold 20 of a 100-yield recipe; only a is deleted, so b must remain the meal's
  // only member.
  const qint64 a = Recipe100("Soon gone"), b = Recipe100("Stays");
  TTolvaneRecipeMenu meal;
  meal.Title = "Dinner";
  meal.Recipes().Add(Member(a, 20));
  meal.Recipes().Add(Member(b, 20));
  ASSERT_TRUE(db.SaveMeal(meal));
  QList<qint64> announced;
  QObject context;
  // The context object is declared after announced and is destroyed first, which breaks the
  // connection before the list that the lambda captures by reference goes away.
  QObject::connect(&db, &TdmTolvRec::mealsSaved, &context, [&](const QList<qint64> &aIDs) { announced << aIDs; });
  ASSERT_TRUE(db.DeleteRecipe(a));
  // The delete announces the one affected meal exactly once through mealsSaved.
  EXPECT_EQ(announced, QList<qint64>{meal.MenuID});
  const QString members = QStringLiteral("SELECT group_concat(recipe_id) FROM meal WHERE meal_id = %1").arg(meal.MenuID);
  EXPECT_EQ(S(members), QString::number(b));
  // No meal names the id: it is free again.
  EXPECT_EQ(db.NextAvailableID(0), a);

  ASSERT_TRUE(db.SaveMeal(meal));
  EXPECT_EQ(S(members), QString::number(b));
}

TEST_F(Meals, PrepareForDateOfZeroNeverClearsAStoredDate) {
  TTolvaneRecipeMenu meal;
  meal.Title = "Brunch";
  meal.PrepareForDate = PlainDateTime(QDate(2024, 2, 29), QTime(0, 0));
  ASSERT_TRUE(db.SaveMeal(meal));
  meal.PrepareForDate = QDateTime();
  meal.Title = "Late Brunch";
  ASSERT_TRUE(db.SaveMeal(meal));
  EXPECT_EQ(db.RecipePrepareForDate(meal.MenuID), PlainDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  EXPECT_EQ(db.RecipeIDbyName("Late Brunch"), meal.MenuID);
}

TEST_F(Meals, DuplicateMealNormallyAndAsEvent) {
  ASSERT_NO_FATAL_FAILURE(Cooks());
  const qint64 a = Recipe100("Soup");
  // Both copies are asked to go into this category under the menus node; only the plain copy is
  // expected to end up there.
  const qint64 cat = Cat("Summer", db.MenusID());
  TTolvaneRecipeMenu meal;
  meal.Title = "Supper";
  meal.Recipes().Add(Member(a, 60, 2, "hot"));
  ASSERT_TRUE(db.SaveMeal(meal));

  const qint64 copy = db.DuplicateMeal(meal.MenuID, cat, "Supper II", false);
  // With the event flag and an empty title, the copy is expected to keep the source title and go
  // under the event meals node, not cat.
  const qint64 event = db.DuplicateMeal(meal.MenuID, cat, "", true);
  ASSERT_GT(copy, 0);
  ASSERT_GT(event, 0);
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_type || '/' || recipe_parent_id || '/' || recipe_title FROM recipe "
                             "WHERE recipe_id = %1").arg(copy)),
            QStringLiteral("3/%1/Supper II").arg(cat));
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_type || '/' || recipe_parent_id || '/' || recipe_title FROM recipe "
                             "WHERE recipe_id = %1").arg(event)),
            QStringLiteral("4/%1/Supper").arg(db.MenuEventsID()));
  // Both copies must repeat the member row field by field: recipe id, yield stored as real 60.0,
  // cook 2 and the instruction.
  for (qint64 id : {copy, event})
    EXPECT_EQ(S(QStringLiteral("SELECT recipe_id || '/' || recipe_yield || '/' || meal_staff_assigned || '/' || "
                               "meal_special_instr FROM meal WHERE meal_id = %1").arg(id)),
              QStringLiteral("%1/60.0/2/hot").arg(a));
  // The event copy must not appear among the tree nodes.
  bool shown = false;
  for (const TRecipeTreeNode &n : db.FetchTreeNodes())
    shown = shown || n.recipe_id == event;
  EXPECT_FALSE(shown);
  // Duplicating an unknown id, 999, gives 0.
  EXPECT_EQ(db.DuplicateMeal(999, cat, "x", false), 0);
}

TEST_F(Meals, EventMealsAreFiledUnderEventMealsWhoeverSavesThem) {
  TTolvaneRecipeMenu ev;
  ev.Title = "Picnic";
  ev.RecordType = rtEventMeal;
  ev.CategoryID = int(db.MenusID());
  ASSERT_TRUE(db.SaveMeal(ev));
  EXPECT_EQ(N(QStringLiteral("SELECT recipe_parent_id FROM recipe WHERE recipe_id = %1").arg(ev.MenuID)),
            db.MenuEventsID());
  // The lower-level InsertRecipeData is expected to re-file an event-type row as well, even when
  // it is given parent 1.
  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_title = "Raw event";
  rec.recipe_type = rtEventMeal;
  rec.recipe_parent_id = 1;
  ASSERT_TRUE(db.InsertRecipeData(rec));
  EXPECT_EQ(N(QStringLiteral("SELECT recipe_parent_id FROM recipe WHERE recipe_id = %1").arg(rec.recipe_id)),
            db.MenuEventsID());
}

TEST_F(Meals, UpdateMealDataOfANewMealSavesItOnceWithoutRecursion) {
  const qint64 a = Recipe100("Eggs");
  TTolvaneRecipeMenu meal;
  meal.Title = "Breakfast";
  meal.Recipes().Add(Member(a, 10));
  // MenuID is 0, so UpdateMealData has to create the meal: one recipe row titled Breakfast and one
  // member row.
  ASSERT_TRUE(db.UpdateMealData(meal));
  EXPECT_GT(meal.MenuID, 0);
  EXPECT_EQ(N(QStringLiteral("SELECT count(*) FROM meal WHERE meal_id = %1").arg(meal.MenuID)), 1);
  EXPECT_EQ(N("SELECT count(*) FROM recipe WHERE recipe_title = 'Breakfast'"), 1);
  meal.Recipes().Add(Member(a, 5));
  ASSERT_TRUE(db.UpdateMealData(meal));
  // Two members give two rows, so the second update replaced the member rows instead of adding the
  // first one again.
  EXPECT_EQ(N(QStringLiteral("SELECT count(*) FROM meal WHERE meal_id = %1").arg(meal.MenuID)), 2);
  EXPECT_TRUE(db.DeleteMealRecipes(meal.MenuID));
  // Meal id 0 is rejected with false; by then the rows for the real meal are already gone.
  EXPECT_FALSE(db.DeleteMealRecipes(0));
  EXPECT_EQ(N("SELECT count(*) FROM meal"), 0);
}

TEST_F(Meals, AFailingMealSaveChangesNothing) {
  const qint64 a = Recipe100("Ham");
  // The trigger aborts only the member with yield 13, which is the second member, so the failure
  // comes after the recipe row and the first member were written.
  ASSERT_TRUE(db.ExecQuery("CREATE TRIGGER no_member BEFORE INSERT ON meal WHEN new.recipe_yield = 13 "
                           "BEGIN SELECT RAISE(ABORT, 'unlucky'); END"));
  TTolvaneRecipeMenu meal;
  meal.Title = "Unlucky";
  meal.Recipes().Add(Member(a, 12));
  meal.Recipes().Add(Member(a, 13));
  meal.NeedToSave = true;
  const QStringList before = Dump();
  EXPECT_FALSE(db.SaveMeal(meal));
  // The whole save must be undone: no recipe row and no first member, so Dump() is the same as
  // before.
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(meal.MenuID, 0);
  EXPECT_TRUE(meal.NeedToSave);
  // On failure the object is also left untouched: id still 0, NeedToSave still true, and exactly
  // one error recorded.
  EXPECT_EQ(Errors().size(), 1);

  // Removing the yield-13 member lets the save succeed; the next failure then hits an update of a
  // stored meal.
  meal.Recipes().Delete(1);
  ASSERT_TRUE(db.SaveMeal(meal));
  meal.Recipes().Add(Member(a, 13));
  meal.Title = "Renamed";
  const QStringList stored = Dump();
  EXPECT_FALSE(db.SaveMeal(meal));
  // The failed update must keep both the stored title and the stored member rows.
  EXPECT_EQ(Dump(), stored);
}

TEST_F(Meals, StaffLookUps) {
  // The cases assume these rows get ids 1 and 2; the titles have spaces around them, and the
  // second title is blank.
  ASSERT_TRUE(db.ExecQuery("INSERT INTO staff (staff_last, staff_title) VALUES ('O''Neil', ' Sous Chef '), "
                           "('Smith', '  ')"));
  // With rank requested, the name gets ", " plus the trimmed title; a blank title adds nothing;
  // FetchStaffRank returns the title untrimmed; unknown id 3 and id 0 give empty strings.
  const struct {
    qint64 id;
    bool rank;
    const char *name;
    const char *title;
  } cases[] = {
      {1, true, "O'Neil, Sous Chef", " Sous Chef "},
      {1, false, "O'Neil", " Sous Chef "},
      {2, true, "Smith", "  "},
      {3, true, "", ""},
      {0, true, "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(db.FetchStaffLastName(c.id, c.rank), c.name) << c.id;
    EXPECT_EQ(db.FetchStaffRank(c.id), c.title) << c.id;
  }
}

TEST_F(Meals, NewTaskWithoutDialogStoresARow) {
  TDM_Tolvane_Task_Rec t;
  t.task_caption = "Banquet's \"dinner\"";
  // Local time in, universal time stored.
  t.task_started = Utc(2024, 7, 1, 16, 0).toLocalTime();
  // The finish time is given in UTC directly, while the start time is given in local time; both
  // must be stored as the same kind of text.
  t.task_finished = Utc(2024, 7, 1, 18, 30);
  t.task_meallink = 44;
  ASSERT_TRUE(db.NewTask(t, false));
  ASSERT_GT(t.task_id, 0);
  // The start is stored as 16:00 whatever the machine's zone; the state column reads 2 though the
  // test never set it; task_meallink lands in task_taskmeallink.
  EXPECT_EQ(S(QStringLiteral("SELECT task_caption || '|' || task_started || '|' || task_finished || '|' || "
                             "task_state || '|' || task_taskmeallink FROM tasks WHERE task_id = %1").arg(t.task_id)),
            "Banquet's \"dinner\"|2024-07-01 16:00:00|2024-07-01 18:30:00|2|44");
  TDM_Tolvane_Task_Rec back;
  ASSERT_TRUE(db.FetchTask(back, t.task_id));
  // The local time passed in comes back as the equal UTC instant.
  EXPECT_EQ(back.task_started, Utc(2024, 7, 1, 16, 0));
  EXPECT_EQ(back.task_meallink, 44);
  // task_mealid was left unset, so the one task is counted under meal id 0.
  EXPECT_EQ(db.TasksByMealID(0), 1);
}

TEST_F(Meals, NewTaskWithDialogGoesToTheCalendar) {
  TDM_Tolvane_Task_Rec t;
  t.task_caption = "Ask";
  // With no dialog handler set, the dialog path fails and records one error.
  EXPECT_FALSE(db.NewTask(t, true));
  EXPECT_EQ(Errors().size(), 1);
  QString seen;
  // The handler sees the record before any row exists, with state 2 already set.
  db.SetTaskDialogHandler([&](TDM_Tolvane_Task_Rec &r) {
    seen = r.task_caption + QString::number(r.task_state);
    return true;
  });
  EXPECT_TRUE(db.NewTask(t, true));
  EXPECT_EQ(seen, "Ask2");
  // On the dialog path NewTask writes no row itself, even when the handler returns true.
  EXPECT_EQ(N("SELECT count(*) FROM tasks"), 0);
}

TEST_F(Meals, AnEventMealSharedByTwoTasksSurvivesTheDeletionOfOne) {
  const qint64 a = Recipe100("Cake");
  TTolvaneRecipeMenu ev;
  ev.Title = "Party";
  ev.RecordType = rtEventMeal;
  ev.Recipes().Add(Member(a, 30));
  ASSERT_TRUE(db.SaveMeal(ev));
  // Both tasks share one event meal, so deleting one task must not take the meal with it.
  const qint64 t1 = Task(ev.MenuID, Utc(2024, 1, 1, 12, 0), Utc(2024, 1, 1, 13, 0));
  const qint64 t2 = Task(ev.MenuID, Utc(2024, 1, 8, 12, 0), Utc(2024, 1, 8, 13, 0));
  EXPECT_EQ(db.TasksByMealID(ev.MenuID), 2);

  QList<qint64> deleted;
  ASSERT_TRUE(db.DeleteTask(t1, &deleted));
  // The first delete reports no meal ids, because another task still uses the meal.
  EXPECT_TRUE(deleted.isEmpty());
  EXPECT_TRUE(db.RecipeIDExists(ev.MenuID));
  ASSERT_TRUE(db.DeleteTask(t2, &deleted));
  // Deleting the last task removes the event meal, reports its id, and deletes its member rows,
  // but not the member recipe a.
  EXPECT_EQ(deleted, QList<qint64>{ev.MenuID});
  EXPECT_FALSE(db.RecipeIDExists(ev.MenuID));
  EXPECT_EQ(N("SELECT count(*) FROM meal"), 0);
  EXPECT_EQ(N("SELECT count(*) FROM tasks"), 0);
  EXPECT_TRUE(db.RecipeIDExists(a));
  // A task that is already gone gives false.
  EXPECT_FALSE(db.DeleteTask(t2));
}

TEST_F(Meals, ATaskNeverDeletesAMealOfTheTree) {
  TTolvaneRecipeMenu meal;
  meal.Title = "Tree meal";
  // This is a plain meal in the tree, not an event meal, so deleting its task must leave it.
  ASSERT_TRUE(db.SaveMeal(meal));
  const qint64 t = Task(meal.MenuID, Utc(2024, 1, 1, 12, 0), Utc(2024, 1, 1, 13, 0));
  ASSERT_TRUE(db.DeleteTask(t));
  EXPECT_TRUE(db.RecipeIDExists(meal.MenuID));
}

TEST_F(Meals, PostingATaskRewritesItsEventMealInLocalTime) {
  db.SetCalendarTimeZone(QTimeZone("America/New_York")); // standard bias 300 minutes
  TTolvaneRecipeMenu ev;
  ev.Title = "Old";
  ev.RecordType = rtEventMeal;
  ASSERT_TRUE(db.SaveMeal(ev));
  const struct {
    QDateTime start, finish;
    const char *date, *period;
  } cases[] = {
      // Winter: 04:30 UTC is 23:30 of the day before (UTC-5).
      {Utc(2024, 1, 2, 4, 30), Utc(2024, 1, 2, 6, 0), "2024-01-01 00:00:00", "2330-0100"},
      // Summer: daylight saving (UTC-4); the standard bias alone would give 2230.
      {Utc(2024, 7, 1, 3, 30), Utc(2024, 7, 1, 5, 0), "2024-06-30 00:00:00", "2330-0100"},
      {Utc(2024, 7, 1, 16, 0), Utc(2024, 7, 1, 17, 15), "2024-07-01 00:00:00", "1200-1315"},
  };
  // One task is reused for all cases; each pass fetches it again and then changes its caption and
  // times.
  const qint64 t = Task(ev.MenuID, cases[0].start, cases[0].finish);
  for (const auto &c : cases) {
    TDM_Tolvane_Task_Rec task;
    ASSERT_TRUE(db.FetchTask(task, t));
    // The meal title is expected to follow the caption, the date to become local midnight of the
    // local start, and the period to be local HHMM-HHMM; for example, 16:00 to 17:15 UTC in July,
    // at UTC-4, gives 1200-1315.
    task.task_caption = "Graduation's Lunch";
    task.task_started = c.start;
    task.task_finished = c.finish;
    ASSERT_TRUE(db.UpdateTask(task)) << Errors().join('\n').toStdString();
    EXPECT_EQ(S(QStringLiteral("SELECT recipe_title || '|' || recipe_prepare_for_date || '|' || "
                               "recipe_serving_period FROM recipe WHERE recipe_id = %1").arg(ev.MenuID)),
              QStringLiteral("Graduation's Lunch|%1|%2").arg(c.date, c.period))
        << c.period;
  }
  // While the calendar edits events itself, the meal is left alone.
  db.SetInternalProcessing(true);
  TDM_Tolvane_Task_Rec task;
  ASSERT_TRUE(db.FetchTask(task, t));
  task.task_caption = "Ignored";
  ASSERT_TRUE(db.UpdateTask(task));
  // No recipe is found under the ignored caption, which shows the meal was not retitled.
  EXPECT_EQ(db.RecipeIDbyName("Ignored"), 0);
  db.SetInternalProcessing(false);
}

// An event whose event meal is gone can still be edited and moved: the
// task keeps the edit and lets go of the meal; nothing else is touched.
TEST_F(Meals, EditingATaskWhoseEventMealIsGoneDropsTheLink) {
  const struct {
    const char *what;
    bool idTakenByARecipe;
  } cases[] = {{"meal row deleted", false}, {"its id now a recipe's", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TTolvaneRecipeMenu ev;
    ev.Title = "Lunch";
    ev.RecordType = rtEventMeal;
    ASSERT_TRUE(db.SaveMeal(ev));
    const qint64 t = Task(ev.MenuID, Utc(2024, 1, 2, 16, 0), Utc(2024, 1, 2, 17, 0));
    // The raw delete bypasses DeleteRecipe, so the task still names a meal that no longer exists.
    ASSERT_TRUE(db.ExecQuery("DELETE FROM recipe WHERE recipe_id = ?", {ev.MenuID}));
    if (c.idTakenByARecipe) {
      // A plain recipe of type 1 takes the same id; the task update must not rewrite this row as
      // if it were the meal.
      ASSERT_TRUE(db.ExecQuery("INSERT INTO recipe (recipe_id, recipe_title, recipe_type) VALUES (?, 'Own', 1)",
                               {ev.MenuID}));
    }
    const QStringList recipesBefore = Rows("recipe");
    for (int day : {3, 4}) { // and it can be moved again afterwards
      TDM_Tolvane_Task_Rec task;
      ASSERT_TRUE(db.FetchTask(task, t));
      task.task_caption = QStringLiteral("Moved %1").arg(day);
      task.task_started = Utc(2024, 1, day, 16, 0);
      task.task_finished = Utc(2024, 1, day, 17, 0);
      EXPECT_TRUE(db.UpdateTask(task)) << Errors().join('\n').toStdString();
      // task_taskmealid reads 0, meaning the link was dropped; arg(day, 2, 10, '0') pads day 3 to
      // "03" to match the stored date text.
      EXPECT_EQ(S(QStringLiteral("SELECT task_caption || '|' || task_started || '|' || task_taskmealid FROM tasks "
                                 "WHERE task_id = %1").arg(t)),
                QStringLiteral("Moved %1|2024-01-%2 16:00:00|0").arg(day).arg(day, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(Rows("recipe"), recipesBefore);
    EXPECT_TRUE(db.DeleteTask(t));
    // Deleting the task then leaves every recipe row alone, including one that reuses the old id.
    EXPECT_EQ(Rows("recipe"), recipesBefore);
    // The missing meal is not reported as an error.
    EXPECT_TRUE(Errors().isEmpty());
  }
}

TEST_F(Meals, ARecipeTwiceInAMealLoadsTwiceWithItsOwnYields) {
  const qint64 a = Recipe100("Rice");
  // A document sits between the two uses of a, so member order must be kept, not grouped by recipe
  // id.
  const qint64 doc = Node("Plating guide", 1, rtDocument);
  TTolvaneRecipeMenu meal;
  meal.Title = "Double";
  meal.Recipes().Add(Member(a, 50));
  meal.Recipes().Add(Member(doc, 10));
  meal.Recipes().Add(Member(a, 200));
  ASSERT_TRUE(db.SaveMeal(meal));
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(db.FetchMeal(back, meal.MenuID));
  ASSERT_EQ(back.Recipes().Count(), 3);
  // Each copy of a scales on its own: yield 50 of 100 gives 10*50/100 = 5, and yield 200 gives 20.
  EXPECT_EQ(back.Recipes()[0]->Ingredients()[0]->Ingr_WT, 5);
  EXPECT_EQ(back.Recipes()[1]->Title(), "Plating guide");
  EXPECT_EQ(back.Recipes()[1]->RecipeType(), rtDocument);
  EXPECT_EQ(back.Recipes()[2]->Ingredients()[0]->Ingr_WT, 20);
  // CategoryName is that of the member's own recipe in category 1, not that of the meal.
  EXPECT_EQ(back.Recipes()[2]->CategoryName(), "Tolvane");
}

TEST_F(Meals, AMemberWithoutAYieldKeepsItsStoredQuantitiesAndIsMarked) {
  const qint64 scaled = Recipe100("Rice");
  TTolvaneRecipe stock;
  stock.SetTitle("Stock");
  stock.SetCategoryID(1);
  // The stock recipe's line has weight 2 and measure 5; with a stored yield of 0 there is nothing
  // to scale against.
  AddLine(stock, db.IngredientIDByName("Flour"), 2, 5); // yield 0, as every new recipe starts
  ASSERT_TRUE(db.SaveRecipe(stock));
  const qint64 doc = Node("Plating guide", 1, rtDocument);
  TTolvaneRecipeMenu meal;
  meal.Title = "Lunch";
  meal.Recipes().Add(Member(stock.RecipeID(), 50));
  meal.Recipes().Add(Member(scaled, 50));
  meal.Recipes().Add(Member(doc, 10));
  ASSERT_TRUE(db.SaveMeal(meal));

  TTolvaneRecipeMenu back;
  ASSERT_TRUE(db.FetchMeal(back, meal.MenuID));
  ASSERT_EQ(back.Recipes().Count(), 3);
  const TTolvaneRecipe &unscaled = *back.Recipes()[0];
  EXPECT_EQ(unscaled.Ingredients()[0]->Ingr_Msr, 5); // not 250 Gal
  EXPECT_EQ(unscaled.Ingredients()[0]->Ingr_WT, 2);
  EXPECT_EQ(unscaled.Yield(), 50);                    // its yield in the meal is kept
  // NotScaled marks only the member whose quantities were left as stored.
  EXPECT_TRUE(unscaled.NotScaled);
  EXPECT_FALSE(back.Recipes()[1]->NotScaled);
  // The 100-yield recipe at meal yield 50 gives 10*50/100 = 5.
  EXPECT_EQ(back.Recipes()[1]->Ingredients()[0]->Ingr_WT, 5);
  EXPECT_FALSE(back.Recipes()[2]->NotScaled);         // nothing to scale in a document
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  // Saving the fetched object writes the meal yields back in member order, so the unscaled member
  // keeps 50 rather than its stored yield of 0.
  ASSERT_TRUE(db.SaveMeal(back));
  EXPECT_EQ(S(QStringLiteral("SELECT group_concat(recipe_yield) FROM meal WHERE meal_id = %1").arg(meal.MenuID)),
            "50.0,50.0,10.0");
}

TEST_F(Meals, StoredUniversalTimesAreReadAsTheyAre) {
  // 02:30 on 10 March 2024 does not exist as New York local time (the
  // clocks jump from 02:00 to 03:00); as universal time it must survive.
  ASSERT_TRUE(db.ExecQuery("INSERT INTO tasks (task_caption, task_started, task_finished) VALUES "
                           "('gap', '2024-03-10 02:30:00', '2024-03-10 03:15:00')"));
  TDM_Tolvane_Task_Rec t;
  // max(task_id) picks the row just inserted by hand.
  ASSERT_TRUE(db.FetchTask(t, N("SELECT max(task_id) FROM tasks")));
  EXPECT_EQ(t.task_started, Utc(2024, 3, 10, 2, 30));
  EXPECT_EQ(t.task_finished, Utc(2024, 3, 10, 3, 15));
  // Checked in UTC, so the time is 02:30 whatever zone the machine has.
  EXPECT_EQ(t.task_started.toUTC().time(), QTime(2, 30));
}

TEST_F(Meals, TasksOfARangeAndTheirRecurrenceRules) {
  const auto add = [this](const char *aCaption, QDateTime aStart, int aMinutes, const QString &aRule = {}) {
    TDM_Tolvane_Task_Rec t;
    t.task_caption = QString::fromLatin1(aCaption);
    t.task_started = aStart;
    // The finish is derived from the length in minutes, so a 60-minute task starting at 23:30 ends
    // at 00:30 the next day.
    t.task_finished = aStart.addSecs(aMinutes * 60);
    t.task_recurrence_info = aRule;
    EXPECT_TRUE(db.NewTask(t, false));
    return t.task_id;
  };
  // The range is 2 May 00:00 to 3 May 00:00. "before" ends at 11:00 on 1 May and is left out;
  // "across midnight" overlaps the start; "after" starts exactly at the end and is left out, so
  // the end is exclusive.
  add("before", Utc(2024, 5, 1, 10, 0), 60);
  add("across midnight", Utc(2024, 5, 1, 23, 30), 60);
  add("inside", Utc(2024, 5, 2, 12, 0), 30);
  // "weekly" started on 1 April and lies wholly outside the range, yet it is expected because it
  // has a rule.
  const qint64 weekly = add("weekly", Utc(2024, 4, 1, 9, 0), 30, "FREQ=WEEKLY;BYDAY=MO");
  add("after", Utc(2024, 5, 3, 0, 0), 30);
  QList<TDM_Tolvane_Task_Rec> tasks;
  ASSERT_TRUE(db.FetchTasks(tasks, Utc(2024, 5, 2, 0, 0), Utc(2024, 5, 3, 0, 0)));
  QStringList captions;
  for (const auto &t : tasks)
    captions << t.task_caption;
  // By start; the recurring event is read for the views to expand.
  EXPECT_EQ(captions, QStringList({"weekly", "across midnight", "inside"}));
  TDM_Tolvane_Task_Rec back;
  ASSERT_TRUE(db.FetchTask(back, weekly));
  EXPECT_EQ(back.task_recurrence_info, "FREQ=WEEKLY;BYDAY=MO");
  // A cleared rule is stored as none.
  back.task_recurrence_info.clear();
  ASSERT_TRUE(db.UpdateTask(back));
  // The count comes back as text, hence "1".
  EXPECT_EQ(S(QStringLiteral("SELECT Count(*) FROM tasks WHERE task_recurrence_info IS NULL AND task_id = %1").arg(weekly)),
            "1");
}
