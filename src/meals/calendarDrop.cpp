/*
 * Turns a drop of tree nodes on the calendar into stored data. DropOnCalendar finds or makes the
 * target event, then loads its event meal or builds a new one from the event's time. It copies
 * each dropped recipe or document, and every recipe of each dropped meal, into that meal, then
 * saves the meal, links it to the event and commits. Any failed step returns 0 before Commit. The
 * occurrence overload first gives a series occurrence a row of its own through SaveOccurrence,
 * then hands that row's id to the id overload.
 */
#include "meals/calendarDrop.h"

#include "model/classRecipe.h"
#include "model/classRecipeConst.h"
#include "model/uiService.h"
#include "model/unitUtilities.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <memory>

using namespace vlk;

// Only the exact setting text "1" turns the override on; a missing system module or any other
// value gives 100.
int DefaultMealYield(const TDataModules &aModules) {
  if (!aModules.dmSystem ||
      aModules.dmSystem->fetchSetting(sysdata::kSystem, sysdata::kOverrideYieldEnabled) != QLatin1String("1"))
    return 100;
  return aModules.dmSystem->fetchSettingInt(sysdata::kSystem, sysdata::kOverrideYield);
}

namespace {

// Appends aRecipe unless the meal holds its id; a recipe is scaled to the
// meal. A recipe that cannot be scaled (no yield, or no portions in the meal
// it comes from, aFromMeal) is named to the user and false returned.
bool AddToMeal(TTolvaneRecipeMenu &aMeal, std::unique_ptr<TTolvaneRecipe> aRecipe, const QString &aFromMeal = {}) {
  // A recipe the meal already holds counts as added, so a recipe dropped twice, or shared by two
  // dropped meals, goes in once and the drop goes on.
  if (aMeal.Recipes().IndexByID(aRecipe->RecipeID()) >= 0)
    return true;
  // Only plain recipes are scaled to the meal's yield; documents go in as they are.
  if (aRecipe->RecipeType() == rtRecipe) {
    try {
      aRecipe->AdjustYield(aMeal.Yield);
    } catch (const ERecipeError &e) {
      const QString name = aFromMeal.isEmpty()
                               ? QStringLiteral("\"%1\"").arg(aRecipe->Title())
                               : QStringLiteral("\"%1\" (in \"%2\")").arg(aRecipe->Title(), aFromMeal);
      Ui().ShowErrorMessage(QStringLiteral("%1 cannot be scaled: %2").arg(name, e.Message()), true);
      return false;
    }
  }
  // release hands the object to the meal's recipe list, and the unique_ptr no longer deletes it.
  aMeal.Recipes().Add(aRecipe.release());
  return true;
}

} // namespace

qint64 DropOnCalendar(const TDataModules &aModules, const QList<TCalendarDropNode> &aNodes, const QDateTime &aDropTime,
                      qint64 aTargetTaskID) {
  TdmTolvRec *db = aModules.dmTolvRec;
  if (!db || aNodes.isEmpty() || !aDropTime.isValid())
    return 0;
  TSqlTransaction tx(*db);
  qint64 taskID = aTargetTaskID;
  // With no target, a new event lasting 30 minutes starts at the drop time. It takes the meal's
  // title and link when exactly one meal node is dropped, else "New Event".
  if (taskID <= 0) {
    TDM_Tolvane_Task_Rec fresh;
    fresh.task_caption = QStringLiteral("New Event");
    if (aNodes.size() == 1 && aNodes.first().Type == rtMeal) {
      fresh.task_caption = aNodes.first().Title;
      fresh.task_meallink = aNodes.first().ID;
    }
    fresh.task_started = aDropTime.toUTC();
    fresh.task_finished = fresh.task_started.addSecs(30 * 60);
    if (!db->NewTask(fresh, false))
      return 0;
    taskID = fresh.task_id;
  }
  // The event is read back even when it was just made, so both paths go on from the stored row.
  TDM_Tolvane_Task_Rec task;
  if (!db->FetchTask(task, taskID))
    return 0;

  TTolvaneRecipeMenu meal;
  if (task.task_mealid > 0) {
    if (!db->FetchMeal(meal, task.task_mealid))
      return 0;
  } else {
    // The serving period is the event's wall-clock time where the kitchen is.
    const QDateTime start = task.task_started.toTimeZone(db->CalendarTimeZone());
    const QDateTime finish = task.task_finished.toTimeZone(db->CalendarTimeZone());
    meal.Title = task.task_caption;
    meal.RecordType = rtEventMeal;
    // For example, an event from 11:30 to 12:30 UTC in a zone two hours ahead gives that day at
    // 00:00 and a serving period from wall times 13:30 to 15:30.
    meal.PrepareForDate = QDateTime(start.date(), QTime(0, 0));
    meal.ServingPeriod = ServingPeriodText(start.time(), finish.time());
    meal.Yield = DefaultMealYield(aModules);
    meal.EventID = task.task_id;
  }

  for (const TCalendarDropNode &node : aNodes) {
    if (node.Type == rtRecipe || node.Type == rtDocument) {
      // Checked before fetching, so a duplicate costs no database read.
      if (meal.Recipes().IndexByID(node.ID) >= 0)
        continue;
      auto recipe = std::make_unique<TTolvaneRecipe>();
      if (!db->FetchRecipe(*recipe, node.ID))
        return 0;
      if (!AddToMeal(meal, std::move(recipe)))
        return 0;
    } else if (node.Type == rtMeal) {
      TTolvaneRecipeMenu source;
      if (!db->FetchMeal(source, node.ID))
        return 0;
      // A dropped meal adds copies of its recipes, and its title names it in any scaling error.
      for (TTolvaneRecipe *item : source.Recipes()) {
        auto copy = std::make_unique<TTolvaneRecipe>();
        copy->Assign(*item);
        if (!AddToMeal(meal, std::move(copy), source.Title))
          return 0;
      }
    }
  }

  // The meal is saved before the event is updated, so MenuID holds the id the event links to.
  if (!db->SaveMeal(meal, 0))
    return 0;
  task.task_mealid = meal.MenuID;
  if (!db->UpdateTask(task))
    return 0;
  // A failed commit also returns 0.
  return tx.Commit() ? taskID : 0;
}

qint64 DropOnCalendar(const TDataModules &aModules, const QList<TCalendarDropNode> &aNodes, const QDateTime &aDropTime,
                      const TEventOccurrence &aTarget) {
  TdmTolvRec *db = aModules.dmTolvRec;
  // When IsPlainOccurrence is false, the drop goes straight to the id overload with the event's
  // own id.
  if (!IsPlainOccurrence(aTarget))
    return DropOnCalendar(aModules, aNodes, aDropTime, aTarget.Task.task_id);
  if (!db || aNodes.isEmpty() || !aDropTime.isValid())
    return 0;
  TSqlTransaction tx(*db);
  if (!tx.Active())
    return 0;
  // The occurrence as shown becomes an exception with a copy of the series' meal.
  TDM_Tolvane_Task_Rec own = aTarget.Task;
  // The copy takes the occurrence's shown times, so the new row sits where the view drew it.
  own.task_started = aTarget.Start;
  own.task_finished = aTarget.Finish;
  TDM_Tolvane_Task_Rec stored;
  if (!SaveOccurrence(*db, aTarget, own, &stored))
    return 0;
  const qint64 id = DropOnCalendar(aModules, aNodes, aDropTime, stored.task_id);
  return id > 0 && tx.Commit() ? id : 0;
}
