// Tree nodes dropped on the calendar: the event made or found, its event
// meal built and filled, everything of one drop in one transaction.
#include "calendarTestFixture.h"
#include "model/classRecipeConst.h"

#include <QSignalSpy>

using namespace vlk;
using namespace caltest;

namespace {

using CalendarDrop = CalendarKitchen;

TEST_F(CalendarDrop, OneMealOnAnEmptyNoonCellMakesItsEventAndEventMeal) {
  const qint64 id = DropOnCalendar(Modules(), {{meal, rtMeal, QStringLiteral("Lunch Plate")}},
                                   Local(2026, 6, 10, 12, 0), 0);
  ASSERT_GT(id, 0);
  const TDM_Tolvane_Task_Rec t = FetchTask(id);
  EXPECT_EQ(t.task_caption, QStringLiteral("Lunch Plate"));
  EXPECT_EQ(t.task_started, Utc(2026, 6, 10, 16, 0)); // stored in UTC (EDT is UTC-4)
  EXPECT_EQ(t.task_finished, Utc(2026, 6, 10, 16, 30));
  EXPECT_EQ(t.task_state, 2); // busy
  EXPECT_EQ(t.task_meallink, meal);
  ASSERT_GT(t.task_mealid, 0);
  EXPECT_NE(t.task_mealid, meal);

  TTolvaneRecipeMenu ev;
  ASSERT_TRUE(db().FetchMeal(ev, t.task_mealid));
  EXPECT_EQ(ev.RecordType, int(rtEventMeal));
  EXPECT_EQ(ev.CategoryID, db().MenuEventsID());
  EXPECT_EQ(ev.Title, QStringLiteral("Lunch Plate"));
  EXPECT_EQ(ev.PrepareForDate.date(), QDate(2026, 6, 10));
  EXPECT_EQ(ev.ServingPeriod, QStringLiteral("1200-1230"));
  EXPECT_EQ(ev.Yield, 100);
  EXPECT_EQ(Items(ev), QStringLiteral("Soup@100 Bread@100"));

  TTolvaneRecipeMenu master; // the meal of the tree is left as it was
  ASSERT_TRUE(db().FetchMeal(master, meal));
  EXPECT_EQ(Items(master), QStringLiteral("Soup@60 Bread@60"));
}

TEST_F(CalendarDrop, TwoRecipesMakeANewEventAtTheDefaultMealYield) {
  ASSERT_NO_FATAL_FAILURE(SetDefaultMealYield(250));
  const qint64 id = DropOnCalendar(
      Modules(), {{salad, rtRecipe, QStringLiteral("Salad")}, {soup, rtRecipe, QStringLiteral("Soup")}},
      Local(2026, 1, 5, 9, 0), 0);
  ASSERT_GT(id, 0);
  const TDM_Tolvane_Task_Rec t = FetchTask(id);
  EXPECT_EQ(t.task_caption, QStringLiteral("New Event"));
  EXPECT_EQ(t.task_meallink, 0);
  TTolvaneRecipeMenu ev;
  ASSERT_TRUE(db().FetchMeal(ev, t.task_mealid));
  EXPECT_EQ(ev.Yield, 250);
  EXPECT_EQ(Items(ev), QStringLiteral("Salad@250 Soup@250")); // selection order, rescaled from 40
  EXPECT_EQ(ev.ServingPeriod, QStringLiteral("0900-0930"));
}

TEST_F(CalendarDrop, ARecipeTheMealHoldsAddsNothingButTheMealIsSavedAndTheEventPosted) {
  const qint64 id = DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}}, Local(2026, 2, 2, 12, 0), 0);
  ASSERT_GT(id, 0);
  // Renamed without the post hook: the event meal still has the old title.
  TDM_Tolvane_Task_Rec t = FetchTask(id);
  t.task_caption = QStringLiteral("Soup Day");
  db().SetInternalProcessing(true);
  ASSERT_TRUE(db().UpdateTask(t));
  db().SetInternalProcessing(false);

  QSignalSpy saved(&db(), &TdmTolvRec::mealsSaved);
  // The meal's own items and the single recipe, both already in the event meal.
  EXPECT_EQ(DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}}, Local(2026, 2, 2, 12, 0), id), id);
  EXPECT_EQ(DropOnCalendar(Modules(), {{meal, rtMeal, QStringLiteral("Lunch Plate")}}, Local(2026, 2, 2, 12, 0), id),
            id);
  EXPECT_EQ(saved.count(), 2);
  TTolvaneRecipeMenu ev;
  ASSERT_TRUE(db().FetchMeal(ev, FetchTask(id).task_mealid));
  EXPECT_EQ(Items(ev), QStringLiteral("Soup@100 Bread@100")); // only Bread was new
  EXPECT_EQ(ev.Title, QStringLiteral("Soup Day"));           // posted: the hook ran
  EXPECT_EQ(FetchTask(id).task_caption, QStringLiteral("Soup Day"));
}

TEST_F(CalendarDrop, ADropOnAnEventWithoutAMealBuildsOneFromItsCaptionAndTimes) {
  const qint64 id = Task(QStringLiteral("Staff Lunch"), Local(2026, 3, 20, 11, 30), Local(2026, 3, 20, 13, 0));
  EXPECT_EQ(DropOnCalendar(Modules(), {{bread, rtRecipe, QStringLiteral("Bread")}}, Local(2026, 3, 20, 12, 0), id), id);
  const TDM_Tolvane_Task_Rec t = FetchTask(id);
  EXPECT_EQ(t.task_started, Local(2026, 3, 20, 11, 30).toUTC()); // the event keeps its times
  TTolvaneRecipeMenu ev;
  ASSERT_TRUE(db().FetchMeal(ev, t.task_mealid));
  EXPECT_EQ(ev.Title, QStringLiteral("Staff Lunch"));
  EXPECT_EQ(ev.ServingPeriod, QStringLiteral("1130-1300"));
  EXPECT_EQ(ev.PrepareForDate.date(), QDate(2026, 3, 20));
  EXPECT_EQ(Items(ev), QStringLiteral("Bread@100"));
}

TEST_F(CalendarDrop, DropsThatCannotCompleteChangeNothing) {
  const qint64 gone = Task(QStringLiteral("Gone"), Local(2026, 4, 1, 8, 0), Local(2026, 4, 1, 9, 0));
  ASSERT_TRUE(db().DeleteTask(gone));
  const QStringList before = Dump();
  // A target deleted meanwhile ends the drop without a message.
  EXPECT_EQ(DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}}, Local(2026, 4, 1, 8, 0), gone), 0);
  EXPECT_TRUE(ui().errors.isEmpty());
  // Nothing to add.
  EXPECT_EQ(DropOnCalendar(Modules(), {}, Local(2026, 4, 1, 8, 0), 0), 0);
  EXPECT_EQ(Dump(), before);
  // A recipe that is not there: the new event made before the failure is
  // rolled back with the rest of the drop.
  EXPECT_EQ(DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}, {99999, rtRecipe, QStringLiteral("X")}},
                           Local(2026, 4, 1, 8, 0), 0),
            0);
  EXPECT_EQ(Dump(), before);
  ui().errors.clear(); // the store reports the missing recipe
}

// A recipe without a yield cannot be scaled to the event meal, nor can a
// meal member served to nobody: the drop is refused by name, nothing stored.
TEST_F(CalendarDrop, AnUnscalableItemRefusesTheDropByNameAndStoresNothing) {
  const qint64 pasta = k.StoreRecipe(QStringLiteral("Fresh Pasta"), {}, 0);
  TTolvaneRecipeMenu zero;
  zero.Title = QStringLiteral("Zero Plate");
  zero.Yield = 60;
  for (const auto &[id, yield] : {std::pair{bread, 60}, std::pair{salad, 0}}) {
    auto *r = new TTolvaneRecipe;
    r->SetRecipeID(id);
    r->SetYield(yield);
    zero.Recipes().Add(r);
  }
  ASSERT_TRUE(db().SaveMeal(zero, 0));
  const qint64 target = Task(QStringLiteral("Staff Lunch"), Local(2026, 3, 20, 11, 30), Local(2026, 3, 20, 13, 0));
  const QString why = QStringLiteral(": Set the recipe's yield before scaling it.");
  const struct {
    QList<TCalendarDropNode> Nodes;
    qint64 Target;
    QString Error;
  } cases[] = {
      {{{pasta, rtRecipe, QStringLiteral("Fresh Pasta")}}, 0, QStringLiteral("\"Fresh Pasta\" cannot be scaled") + why},
      {{{soup, rtRecipe, QStringLiteral("Soup")}, {pasta, rtRecipe, QStringLiteral("Fresh Pasta")}},
       target,
       QStringLiteral("\"Fresh Pasta\" cannot be scaled") + why},
      {{{soup, rtRecipe, QStringLiteral("Soup")}, {zero.MenuID, rtMeal, QStringLiteral("Zero Plate")}},
       0,
       QStringLiteral("\"Salad\" (in \"Zero Plate\") cannot be scaled") + why},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Error.toStdString());
    const QStringList before = Dump();
    ui().errors.clear();
    EXPECT_EQ(DropOnCalendar(Modules(), c.Nodes, Local(2026, 3, 20, 12, 0), c.Target), 0);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(ui().errors, QStringList{c.Error});
  }
  ui().errors.clear();
}

} // namespace
