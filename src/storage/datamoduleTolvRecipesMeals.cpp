// Meals, staff look-ups and calendar tasks of the recipe database module.
#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/unitUtilities.h"

#include <sqlcipher/sqlite3.h>
#include <unordered_map>

namespace vlk {

using namespace tolvrec;
using namespace tolvrecimpl;

namespace {

// Calendar times are stored in universal time.
QVariant UtcParam(const QDateTime &aValue) {
  // Writes an invalid date-time as a null parameter, so the column gets NULL; a valid one is
  // converted to UTC first and formatted with kStoredDateTimeFormat. StoredUtc reads such values
  // back.
  return aValue.isValid() ? QVariant(aValue.toUTC().toString(kStoredDateTimeFormat)) : QVariant();
}

// Reads the column's date and time parts and treats them as UTC. An unreadable value gives an
// invalid QDateTime, so the caller cannot tell it from a NULL column.
QDateTime StoredUtc(const TSqlQuery &aQuery, int aCol) {
  QDate d;
  QTime t;
  return StoredDateParts(aQuery, aCol, d, t) ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

// Holds one row of the meal table. The rows are buffered so that the first query is finished
// before the recipe and ingredient queries run.
struct TMemberRow {
  qint64 RecipeID = 0;
  double Yield = 0;
  qint64 StaffID = 0;
  QDateTime PrepTime;
  QString SpecialInstr;
};

} // namespace

// ---------------------------------------------------------------------- meals

bool TdmTolvRec::FetchMeal(TTolvaneRecipeMenu &aMeal, qint64 aID) {
  aMeal.Clear();
  TTolvaneRecipe temp;
  // A meal is found only for a positive id whose recipe row loads with a positive id. Otherwise
  // the meal stays cleared and false is returned.
  bool ok = aID > 0 && FetchRecipeData(temp, aID) && temp.RecipeID() > 0;
  if (ok) {
    aMeal.MenuID = temp.RecipeID();
    aMeal.CategoryID = temp.CategoryID();
    aMeal.CategoryName = temp.CategoryName();
    aMeal.Notes = temp.Notes();
    aMeal.Title = temp.Title();
    // The stored yield is rounded half to even and then clamped to int; for example 12.5 gives 12
    // and 13.5 gives 14.
    aMeal.Yield = SaturatedInt(RoundHalfEven(temp.Yield()));
    aMeal.ServingPeriod = temp.ServingPeriod();
    aMeal.ServingUnitName = temp.UnitOverride();
    aMeal.PrepareForDate = temp.PrepareForDate();
    aMeal.RecordType = temp.RecipeType();
    aMeal.StrToMealType(temp.MealType());

    // The scope below ends the member query before the two batch queries open.
    QList<TMemberRow> rows;
    {
      TSqlQuery q(*this,
                  QStringLiteral("SELECT [recipe_id], [recipe_yield], [meal_staff_assigned], [meal_prep_time_override], "
                                 "[meal_special_instr] FROM [meal] WHERE [meal_id] = ? ORDER BY ROWID"),
                  {aID});
      // Rows come back in ROWID order, which is the insertion order of WriteMealMembers, so the
      // members keep their order in the meal.
      while (q.Next())
        rows.append({q.Int(0), q.Double(1), q.Int(2), StoredDateTime(q, 3), q.Text(4)});
      if (q.Failed())
        ErrorMsg(q.ErrorText()); // the rows read so far stay
    }
    // Every member recipe is read once, with two statements for the whole
    // meal rather than two per member.
    std::unordered_map<qint64, std::unique_ptr<TTolvaneRecipe>> loaded;
    // Both statements bind the same meal id to this subquery. A recipe listed twice in the meal
    // matches once here.
    const QString members = QStringLiteral(" IN (SELECT [recipe_id] FROM [meal] WHERE [meal_id] = ?)");
    {
      TSqlQuery q(*this, kRecipeRowSelect + QStringLiteral(" WHERE r.[recipe_id]") + members, {aID});
      while (q.Next()) {
        auto r = std::make_unique<TTolvaneRecipe>();
        ReadRecipeRow(*r, q);
        // The map is keyed by recipe id, so each recipe is loaded once however many member rows
        // name it.
        loaded[r->RecipeID()] = std::move(r);
      }
      if (q.Failed())
        ErrorMsg(q.ErrorText());
    }
    {
      TSqlQuery q(*this,
                  kIngredientRowSelect + QStringLiteral(" WHERE [rec_ingr].[recipe_id]") + members +
                      QStringLiteral(" ORDER BY [rec_ingr].[recipe_id], [rec_ingr_position]"),
                  {aID});
      while (q.Next()) {
        // Ingredient lines come ordered by recipe and position, so each recipe gets its lines
        // appended in position order. Lines of a recipe that did not load are skipped.
        const auto it = loaded.find(q.Int(0));
        if (it != loaded.end())
          ReadIngredientRow(*it->second, q);
      }
      if (q.Failed())
        ErrorMsg(q.ErrorText());
    }
    // Each member row gets its own copy of the loaded recipe, scaled to that row's yield. Two rows
    // naming one recipe therefore become two independent members.
    for (const TMemberRow &row : std::as_const(rows)) {
      temp.Clear();
      const auto it = loaded.find(row.RecipeID);
      if (it != loaded.end())
        temp.Assign(*it->second);
      else if (row.RecipeID > 0)
        temp.SetRecipeType(-1); // deleted since the meal was saved: an empty recipe
      temp.UseMetric = aMeal.UseMetric;
      // The member's yield is rounded the same way as the meal's; for example 2.5 becomes 2, and
      // 3.5 becomes 4.
      const double mealYield = RoundHalfEven(row.Yield);
      // The negated test also catches NaN, so only a recipe with a yield above zero is scaled.
      if (!(temp.Yield() > 0.0)) {
        // Nothing to scale from: the stored quantities stay as they are and
        // the member keeps its yield in this meal.
        temp.NotScaled = temp.Ingredients().Count() > 0;
        temp.SetYield(mealYield);
      } else if (!(mealYield > 0.0)) {
        // Served to nobody in this meal.
        temp.Ingredients().Adjust(0.0);
        temp.SetYield(mealYield);
      } else try {
        // A failure to scale is reported, and the member is still added in whatever state
        // AdjustYield left it.
        temp.AdjustYield(mealYield);
      } catch (const ERecipeError &e) {
        ErrorMsg(QStringLiteral("\"%1\" could not be scaled to %2 portions: %3")
                     .arg(temp.Title(), FloatToStoredStr(row.Yield), e.Message()));
      }
      temp.SetPrepTime(row.PrepTime);
      // The staff id is narrowed to int here; WriteMealMembers widens it again to qint64.
      temp.StaffID = int(row.StaffID);
      temp.SetSpecialInstr(row.SpecialInstr);
      // A member that was just loaded does not count as changed.
      temp.SetNeedToSave(false);
      auto member = std::make_unique<TTolvaneRecipe>();
      member->Assign(temp);
      // The meal's recipe list takes ownership of the released pointer.
      aMeal.Recipes().Add(member.release());
    }
  }
  // The flag is cleared on failure too, so an empty or missing meal is not offered for saving.
  aMeal.NeedToSave = false;
  return ok;
}

// The category argument is not used; the category comes from the meal. An event meal goes under
// fMenuEventsID once that id is known, and any other meal without a positive category goes under
// fMenusID.
bool TdmTolvRec::SaveMeal(TTolvaneRecipeMenu &aMeal, qint64 /*aCategoryID*/) {
  // Event meals live under "Event Meals" whoever creates them.
  if (aMeal.RecordType == rtEventMeal && fMenuEventsID > 0)
    aMeal.CategoryID = int(fMenuEventsID);
  else if (aMeal.CategoryID <= 0)
    aMeal.CategoryID = int(fMenusID);

  TTolvaneRecipe temp;
  temp.SetRecipeID(aMeal.MenuID);
  temp.SetCategoryID(aMeal.CategoryID);
  temp.SetRecipeType(rtMeal);
  temp.SetRecipeType(aMeal.RecordType);
  temp.SetTitle(aMeal.Title);
  temp.SetYield(aMeal.Yield);
  temp.SetNotes(aMeal.Notes);
  temp.SetMealType(aMeal.MealTypeToStr());
  temp.SetPrepareForDate(aMeal.PrepareForDate); // written only when set
  temp.SetServingPeriod(aMeal.ServingPeriod);
  temp.SetUnitOverride(aMeal.ServingUnitName);

  // The old id is kept so that a failed save of a new meal leaves MenuID as it was. The new id
  // must be set before WriteMealMembers runs, because that method rejects an id that is not
  // positive.
  const int oldID = aMeal.MenuID;
  // The recipe row and the member rows commit or roll back together.
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok = SaveRecipe(temp);
  if (ok && aMeal.IsNew())
    aMeal.MenuID = temp.RecipeID();
  if (ok)
    ok = WriteMealMembers(aMeal);
  // AfterCommit emits the pending MealsSaved ids as mealsSaved, and AfterRollback discards them,
  // so listeners hear only of a committed save.
  if (ok)
    Announce([&](TChangeBatch &aBatch) { aBatch.MealsSaved << aMeal.MenuID; });
  if (ok)
    ok = trans.Commit();
  else
    trans.Rollback();
  // On failure NeedToSave stays set, so the meal can still be saved again.
  if (!ok) {
    aMeal.MenuID = oldID;
    return false;
  }
  aMeal.NeedToSave = false;
  return true;
}

// For an existing meal only the member rows are rewritten; the meal's own recipe row (title,
// yield, notes) is left untouched here.
bool TdmTolvRec::UpdateMealData(TTolvaneRecipeMenu &aMeal) {
  // A new meal is saved whole; SaveMeal writes the members itself and never
  // comes back here.
  if (aMeal.MenuID <= 0)
    return SaveMeal(aMeal);
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  if (!WriteMealMembers(aMeal)) {
    trans.Rollback();
    return false;
  }
  Announce([&](TChangeBatch &aBatch) { aBatch.MealsSaved << aMeal.MenuID; });
  return trans.Commit();
}

// Deletes every member row and inserts the list afresh, so the database order becomes the list
// order that FetchMeal reads back by ROWID. This needs the caller's transaction so that a failure
// part-way can be undone.
bool TdmTolvRec::WriteMealMembers(const TTolvaneRecipeMenu &aMeal) {
  if (aMeal.MenuID <= 0) {
    ErrorMsg(QStringLiteral("The meal \"%1\" has no id; its recipes were not saved.").arg(aMeal.Title));
    return false;
  }
  if (!DeleteMealRecipes(aMeal.MenuID))
    return false;
  // One prepared statement is reset and rebound for each member.
  TSqlQuery ins(*this, QStringLiteral("INSERT INTO [meal] ([meal_id], [recipe_id], [recipe_yield], "
                                      "[meal_staff_assigned], [meal_prep_time_override], [meal_special_instr]) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"));
  for (const TTolvaneRecipe *r : aMeal.Recipes()) {
    if (!ins.Reset() ||
        !ins.BindAll({qint64(aMeal.MenuID), qint64(r->RecipeID()), r->Yield(), qint64(r->StaffID),
                      DateParam(r->PrepTime()), r->SpecialInstr()}) ||
        !ins.Exec()) {
      // The first member that fails stops the loop. Members inserted before it are undone only by
      // the caller's rollback.
      ErrorMsg(QStringLiteral("\"%1\" could not be stored in the meal: %2").arg(r->Title(), ins.ErrorText()));
      return false;
    }
  }
  return true;
}

bool TdmTolvRec::DeleteMealRecipes(qint64 aMealID) {
  if (aMealID <= 0)
    return false;
  return ExecQuery(QStringLiteral("DELETE FROM [meal] WHERE [meal_id] = ?"), {aMealID});
}

// Returns the new meal's id, or 0 for a refused target, a missing source or a failed save. Copies
// made as events skip the target check.
qint64 TdmTolvRec::DuplicateMeal(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle, bool aAsEvent) {
  if (!aAsEvent && !CopyTargetAllowed(aNewCategoryID))
    return 0;
  TTolvaneRecipeMenu meal;
  if (!FetchMeal(meal, aID))
    return 0;
  // The id is cleared so the copy is saved as a new meal; the members keep the yields, staff and
  // instructions they were fetched with.
  meal.MenuID = 0;
  meal.CategoryID = int(aNewCategoryID);
  // A blank or all-space title keeps the source's title.
  if (!aNewTitle.trimmed().isEmpty())
    meal.Title = aNewTitle;
  if (aAsEvent)
    meal.RecordType = rtEventMeal;
  // SaveMeal may still move an event copy under fMenuEventsID, whatever category was asked for.
  if (!SaveMeal(meal))
    return 0;
  return meal.MenuID;
}

// Gives an invalid date for an id that is not positive, for a missing row and for a failed query;
// only the failure is reported.
QDateTime TdmTolvRec::RecipePrepareForDate(qint64 aID) {
  if (aID <= 0)
    return {};
  TSqlQuery q(*this, QStringLiteral("SELECT [recipe_prepare_for_date] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  if (q.Next())
    return StoredDateTime(q, 0);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return {};
}

// With a rank the result is "Last, Rank"; the rank is trimmed, and an empty rank adds nothing.
QString TdmTolvRec::FetchStaffLastName(qint64 aStaffID, bool aIncludeRank) {
  if (aStaffID <= 0)
    return {};
  TSqlQuery q(*this, QStringLiteral("SELECT [staff_last], [staff_title] FROM [staff] WHERE [staff_id] = ?"),
              {aStaffID});
  if (!q.Next()) {
    if (q.Failed())
      ErrorMsg(q.ErrorText());
    return {};
  }
  QString s = q.Text(0);
  const QString rank = q.Text(1).trimmed();
  if (aIncludeRank && !rank.isEmpty())
    s += QStringLiteral(", ") + rank;
  return s;
}

// A missing row or a failed look-up both give an empty string.
QString TdmTolvRec::FetchStaffRank(qint64 aStaffID) {
  if (aStaffID <= 0)
    return {};
  const auto v = FetchScalar(QStringLiteral("SELECT [staff_title] FROM [staff] WHERE [staff_id] = ?"), {aStaffID});
  return v ? v->toString() : QString();
}

// ---------------------------------------------------------------------- tasks

bool TdmTolvRec::NewTask(TDM_Tolvane_Task_Rec &aTask, bool aShowDialog) {
  aTask.task_state = 2; // busy
  if (aShowDialog) {
    // Without a dialog handler nothing is inserted.
    if (!fTaskDialogHandler) {
      ErrorMsg(QStringLiteral("The calendar is not available to edit the new event."));
      return false;
    }
    // In the dialog path the handler's result is returned as it is; this method neither inserts
    // nor announces anything there.
    return fTaskDialogHandler(aTask);
  }
  if (!ExecQuery(QStringLiteral("INSERT INTO [tasks] ([task_event_type], [task_caption], [task_started], "
                                "[task_finished], [task_label_color], [task_location], [task_message], "
                                "[task_options], [task_state], [task_taskmeallink], [task_taskmealid]) VALUES (?, ?, "
                                "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {aTask.task_event_type, aTask.task_caption, UtcParam(aTask.task_started),
                  UtcParam(aTask.task_finished), aTask.task_label_color, aTask.task_location, aTask.task_message,
                  aTask.task_options, aTask.task_state, aTask.task_meallink, aTask.task_mealid}))
    return false;
  // The id is read from the connection right after the insert, before any other statement could
  // change the last row id.
  aTask.task_id = sqlite3_last_insert_rowid(Handle());
  Announce([](TChangeBatch &aBatch) { aBatch.TasksChanged = true; });
  return true;
}

// Counts the tasks that name the meal; a failed query also gives 0.
int TdmTolvRec::TasksByMealID(qint64 aMealID) {
  const auto v = FetchScalar(
      QStringLiteral("SELECT Count([task_taskmealid]) AS Cnt FROM [tasks] WHERE [task_taskmealid] = ?"), {aMealID});
  return v ? v->toInt() : 0;
}

bool TdmTolvRec::FetchTask(TDM_Tolvane_Task_Rec &aTask, qint64 aTaskID) {
  // The record is cleared first, so any failure leaves it empty.
  aTask.Clear();
  if (aTaskID <= 0)
    return false;
  TSqlQuery q(*this,
              QStringLiteral("SELECT [task_id], [task_parent_id], [task_group_id], [task_event_type], "
                             "[task_actual_start], [task_actual_finish], [task_caption], [task_started], "
                             "[task_finished], [task_label_color], [task_location], [task_message], [task_options], "
                             "[task_recurrence_index], [task_reminder_date], [task_reminder_mbs], [task_rdata_id], "
                             "[task_state], [task_taskcomplete], [task_taskindex], [task_taskstatus], "
                             "[task_taskmeallink], [task_taskmealid] FROM [tasks] WHERE [task_id] = ?"),
              {aTaskID});
  if (!q.Next()) {
    if (q.Failed())
      ErrorMsg(q.ErrorText());
    return false;
  }
  // The column indexes follow the order of the SELECT list above; a change to either must change
  // both.
  aTask.task_id = q.Int(0);
  aTask.task_parent_id = q.Int(1);
  aTask.task_group_id = q.Int(2);
  aTask.task_event_type = int(q.Int(3));
  aTask.task_actual_start = q.Int(4);
  aTask.task_actual_finish = q.Int(5);
  aTask.task_caption = q.Text(6);
  // Start, finish and reminder are stored in UTC and come back as UTC date-times.
  aTask.task_started = StoredUtc(q, 7);
  aTask.task_finished = StoredUtc(q, 8);
  aTask.task_label_color = q.Int(9);
  aTask.task_location = q.Text(10);
  aTask.task_message = q.Text(11);
  aTask.task_options = q.Int(12);
  aTask.task_recurrence_index = q.Int(13);
  aTask.task_reminder_date = StoredUtc(q, 14);
  aTask.task_reminder_mbs = q.Int(15);
  aTask.task_rdata_id = q.Int(16);
  aTask.task_state = int(q.Int(17));
  aTask.task_taskcomplete = int(q.Int(18));
  aTask.task_taskindex = int(q.Int(19));
  aTask.task_taskstatus = int(q.Int(20));
  aTask.task_meallink = q.Int(21);
  aTask.task_mealid = q.Int(22);
  return true;
}

bool TdmTolvRec::UpdateTask(const TDM_Tolvane_Task_Rec &aTask) {
  if (aTask.task_id <= 0)
    return false;
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  // ExecChanging fails when no row matched, so a task deleted meanwhile is reported rather than
  // passing silently.
  bool ok = ExecChanging(
      QStringLiteral("UPDATE [tasks] SET [task_event_type] = ?, [task_caption] = ?, [task_started] = ?, "
                     "[task_finished] = ?, [task_label_color] = ?, [task_location] = ?, [task_message] = ?, "
                     "[task_options] = ?, [task_state] = ?, [task_taskmeallink] = ?, [task_taskmealid] = ? WHERE "
                     "[task_id] = ?"),
      {aTask.task_event_type, aTask.task_caption, UtcParam(aTask.task_started), UtcParam(aTask.task_finished),
       aTask.task_label_color, aTask.task_location, aTask.task_message, aTask.task_options, aTask.task_state,
       aTask.task_meallink, aTask.task_mealid, aTask.task_id},
      QStringLiteral("The calendar event"));
  // The event meal is synced in the same transaction, so a failed sync also undoes the task's
  // edit.
  if (ok)
    ok = TaskAfterPost(aTask.task_id);
  if (!ok) {
    trans.Rollback();
    return false;
  }
  Announce([](TChangeBatch &aBatch) { aBatch.TasksChanged = true; });
  return trans.Commit();
}

// Returns true when there is nothing to delete, and false only on a read or delete failure. For
// example, with two tasks naming meal 57 the count is 2 and the meal is kept.
bool TdmTolvRec::TaskDeleting(qint64 aMealID, QList<qint64> *aDeleted) {
  if (aMealID <= 0)
    return true;
  // A failing count must not be taken for "unused".
  const auto uses = FetchScalar(
      QStringLiteral("SELECT Count([task_taskmealid]) FROM [tasks] WHERE [task_taskmealid] = ?"), {aMealID});
  if (!uses)
    return false;
  if (uses->toInt() >= 2)
    return true; // another task still uses the event meal
  bool found = false;
  TSqlQuery q(*this, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aMealID});
  // Exactly one row can match; found tells whether the meal still exists.
  found = q.Next();
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    return false;
  }
  // Only a private event meal goes with its task, never a meal of the tree.
  if (!found || q.Int(0) != rtEventMeal || aMealID == fMenuEventsID)
    return true;
  // Only reached for an event meal, other than the Event Meals root, that is used by at most this
  // task.
  return DeleteRecipe(aMealID, aDeleted);
}

bool TdmTolvRec::DeleteTask(qint64 aTaskID, QList<qint64> *aDeleted) {
  if (aTaskID <= 0)
    return false;
  TDM_Tolvane_Task_Rec task;
  // The task is fetched first so that its meal id is known before its row is gone.
  if (!FetchTask(task, aTaskID)) {
    ErrorMsg(QStringLiteral("The calendar event no longer exists in the database."));
    return false;
  }
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  // Deleted ids are gathered locally and passed to the caller only after the commit succeeded.
  QList<qint64> deleted;
  bool ok = TaskDeleting(task.task_mealid, &deleted);
  if (ok)
    ok = ExecChanging(QStringLiteral("DELETE FROM [tasks] WHERE [task_id] = ?"), {aTaskID},
                      QStringLiteral("The calendar event"));
  if (ok)
    Announce([](TChangeBatch &aBatch) { aBatch.TasksChanged = true; });
  // FinishTreeWrite rolls back when ok is false and otherwise commits; only an outermost commit
  // also posts the Trash Can state.
  if (!FinishTreeWrite(trans, ok))
    return false;
  if (aDeleted)
    aDeleted->append(deleted);
  return true;
}

bool TdmTolvRec::TaskAfterPost(qint64 aTaskID) {
  // While fInternalProcessing is set the event meal is not synced, and success is returned.
  if (fInternalProcessing)
    return true;
  TDM_Tolvane_Task_Rec task;
  if (!FetchTask(task, aTaskID))
    return false;
  if (task.task_mealid <= 0)
    return true;
  {
    // The event meal deleted meanwhile (or its id since taken by another
    // item): the task keeps its edit and lets go of the meal, or it could
    // never be moved again.
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {task.task_mealid});
    const bool found = q.Next();
    if (q.Failed()) {
      ErrorMsg(q.ErrorText());
      return false;
    }
    // A task whose meal is gone, is not an event meal, or is the Event Meals root drops the link.
    // Its edit stays, and the meal's title and date are not touched.
    if (!found || q.Int(0) != rtEventMeal || task.task_mealid == fMenuEventsID)
      return ExecChanging(QStringLiteral("UPDATE [tasks] SET [task_taskmealid] = 0 WHERE [task_id] = ?"), {aTaskID},
                          QStringLiteral("The calendar event"));
  }
  // Local time with the zone's full rules, daylight saving included.
  const QDateTime start = task.task_started.toTimeZone(fCalendarZone);
  const QDateTime finish = task.task_finished.toTimeZone(fCalendarZone);
  // Only an event meal is rewritten, never an item that took a freed id.
  if (!start.isValid() || !finish.isValid())
    return ExecChanging(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ? WHERE [recipe_id] = ? AND "
                                       "[recipe_type] = 4"),
                        {task.task_caption, task.task_mealid}, QStringLiteral("The event meal"));
  // For example, a start at 18:30 and a finish at 21:00 local give the serving period "1830-2100".
  // The prepare-for date is the start's local day at "00:00:00", even when the finish falls on the
  // next day.
  return ExecChanging(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ?, [recipe_prepare_for_date] = ?, "
                                     "[recipe_serving_period] = ? WHERE [recipe_id] = ? AND [recipe_type] = 4"),
                      {task.task_caption, start.date().toString(QStringLiteral("yyyy-MM-dd")) +
                                              QStringLiteral(" 00:00:00"),
                       start.toString(QStringLiteral("HHmm")) + QLatin1Char('-') +
                           finish.toString(QStringLiteral("HHmm")),
                       task.task_mealid},
                      QStringLiteral("The event meal"));
}

} // namespace vlk
