// Calendar tasks and the event meals they keep up to date.
#include "storage/taskStore.h"

#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/unitUtilities.h"

#include <sqlcipher/sqlite3.h>

namespace vlk {

using namespace tolvrec;
using namespace tolvrecimpl;

namespace {

// Calendar times are stored in universal time.
QVariant UtcParam(const QDateTime &aValue) {
  // Every time parameter goes through here, so stored values and query bounds share one zone and
  // one format, which the text comparisons in FetchTasks depend on. An invalid time is bound as
  // NULL.
  return aValue.isValid() ? QVariant(aValue.toUTC().toString(kStoredDateTimeFormat)) : QVariant();
}

// The columns a new or edited task writes, and their values in that order.
const char *const kTaskWriteColumns[] = {
    "task_event_type",   "task_caption",          "task_started",         "task_finished",
    "task_label_color",  "task_location",         "task_message",         "task_options",
    "task_state",        "task_taskmeallink",     "task_taskmealid",      "task_parent_id",
    "task_recurrence_index", "task_recurrence_info", "task_reminder_date", "task_reminder_mbs"};

// The order must match kTaskWriteColumns exactly, because both the INSERT and the UPDATE pair
// columns with ? marks by position. Empty recurrence info is bound as NULL, and FetchTasks'
// Length() > 0 test treats NULL and empty text alike as not recurring.
QVariantList TaskWriteValues(const TDM_Tolvane_Task_Rec &aTask) {
  return {aTask.task_event_type,
          aTask.task_caption,
          UtcParam(aTask.task_started),
          UtcParam(aTask.task_finished),
          aTask.task_label_color,
          aTask.task_location,
          aTask.task_message,
          aTask.task_options,
          aTask.task_state,
          aTask.task_meallink,
          aTask.task_mealid,
          aTask.task_parent_id,
          aTask.task_recurrence_index,
          aTask.task_recurrence_info.isEmpty() ? QVariant() : QVariant(aTask.task_recurrence_info),
          UtcParam(aTask.task_reminder_date),
          aTask.task_reminder_mbs};
}

QDateTime StoredUtc(const TSqlQuery &aQuery, int aCol) {
  QDate d;
  QTime t;
  // The stored parts are taken as UTC. When StoredDateParts fails, for example on a NULL column,
  // the result is an invalid QDateTime, which UtcParam would write back as NULL.
  return StoredDateParts(aQuery, aCol, d, t) ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

// The column order here is the index order that ReadTask uses; callers append their own WHERE and
// ORDER BY.
const QString kTaskSelect = QStringLiteral(
    "SELECT [task_id], [task_parent_id], [task_group_id], [task_event_type], [task_actual_start], "
    "[task_actual_finish], [task_caption], [task_started], [task_finished], [task_label_color], [task_location], "
    "[task_message], [task_options], [task_recurrence_index], [task_reminder_date], [task_reminder_mbs], "
    "[task_rdata_id], [task_state], [task_taskcomplete], [task_taskindex], [task_taskstatus], "
    "[task_taskmeallink], [task_taskmealid], [task_recurrence_info] FROM [tasks]");

// One row of kTaskSelect.
void ReadTask(const TSqlQuery &q, TDM_Tolvane_Task_Rec &aTask) {
  aTask.task_id = q.Int(0);
  aTask.task_parent_id = q.Int(1);
  aTask.task_group_id = q.Int(2);
  aTask.task_event_type = int(q.Int(3));
  aTask.task_actual_start = q.Int(4);
  aTask.task_actual_finish = q.Int(5);
  aTask.task_caption = q.Text(6);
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
  // The column names and field names differ here: task_taskmeallink fills task_meallink and
  // task_taskmealid fills task_mealid.
  aTask.task_meallink = q.Int(21);
  aTask.task_mealid = q.Int(22);
  aTask.task_recurrence_info = q.Text(23);
}

// Every row of a kTaskSelect query; false (reported) when the read failed.
bool ReadTasks(TdmTolvRec &aDb, TSqlQuery &q, QList<TDM_Tolvane_Task_Rec> &aTasks) {
  while (q.Next()) {
    TDM_Tolvane_Task_Rec task;
    ReadTask(q, task);
    aTasks.append(std::move(task));
  }
  // After a failure, aTasks still holds the rows read before the error, yet false is returned and
  // the error is reported.
  if (q.Failed()) {
    aDb.ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

} // namespace

TTaskStore::TTaskStore(TdmTolvRec &aDb) : fDb(aDb) {}

bool TTaskStore::NewTask(TDM_Tolvane_Task_Rec &aTask, bool aShowDialog) {
  // The state is set before either path, so the dialog handler also receives it.
  aTask.task_state = 2; // busy
  if (aShowDialog) {
    if (!fTaskDialogHandler) {
      fDb.ErrorMsg(QStringLiteral("The calendar is not available to edit the new event."));
      return false;
    }
    // With the dialog, the handler decides the result and nothing is written here.
    return fTaskDialogHandler(aTask);
  }
  QStringList columns, marks;
  for (const char *c : kTaskWriteColumns) {
    columns << QStringLiteral("[%1]").arg(QLatin1String(c));
    marks << QStringLiteral("?");
  }
  if (!fDb.ExecQuery(QStringLiteral("INSERT INTO [tasks] (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")),
                     TaskWriteValues(aTask)))
    return false;
  // There is no transaction here; the rowid of the insert just run on the module's connection
  // becomes the task's id.
  aTask.task_id = sqlite3_last_insert_rowid(fDb.Handle());
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.TasksChanged = true; });
  return true;
}

int TTaskStore::TasksByMealID(qint64 aMealID) {
  const auto v = fDb.FetchScalar(
      QStringLiteral("SELECT Count([task_taskmealid]) AS Cnt FROM [tasks] WHERE [task_taskmealid] = ?"), {aMealID});
  // A failed query counts as 0 here, unlike in TaskDeleting.
  return v ? v->toInt() : 0;
}

bool TTaskStore::FetchTask(TDM_Tolvane_Task_Rec &aTask, qint64 aTaskID) {
  // Cleared first, so every false return leaves an empty record. Only a failed query is reported;
  // a missing row is not.
  aTask.Clear();
  if (aTaskID <= 0)
    return false;
  TSqlQuery q(fDb, kTaskSelect + QStringLiteral(" WHERE [task_id] = ?"), {aTaskID});
  if (!q.Next()) {
    if (q.Failed())
      fDb.ErrorMsg(q.ErrorText());
    return false;
  }
  ReadTask(q, aTask);
  return true;
}

bool TTaskStore::FetchTasks(QList<TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom, const QDateTime &aTo) {
  aTasks.clear();
  // Stored times sort as text. A recurring event's own row is its first
  // occurrence, so it is read whenever it starts before the end.
  TSqlQuery q(fDb,
              kTaskSelect + QStringLiteral(" WHERE [task_started] < ?1 AND ([task_finished] > ?2 OR "
                                           "[task_started] >= ?2 OR Length([task_recurrence_info]) > 0) "
                                           "ORDER BY [task_started], [task_id]"),
              {UtcParam(aTo), UtcParam(aFrom)});
  return ReadTasks(fDb, q, aTasks);
}

bool TTaskStore::FetchChildTasks(qint64 aSeriesID, QList<TDM_Tolvane_Task_Rec> &aTasks) {
  aTasks.clear();
  // A non-positive series id has no children; this is success with an empty list.
  if (aSeriesID <= 0)
    return true;
  TSqlQuery q(fDb, kTaskSelect + QStringLiteral(" WHERE [task_parent_id] = ? ORDER BY [task_recurrence_index], [task_id]"),
              {aSeriesID});
  return ReadTasks(fDb, q, aTasks);
}

bool TTaskStore::UpdateTask(const TDM_Tolvane_Task_Rec &aTask) {
  if (aTask.task_id <= 0)
    return false;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  QStringList sets;
  for (const char *c : kTaskWriteColumns)
    sets << QStringLiteral("[%1] = ?").arg(QLatin1String(c));
  bool ok = fDb.ExecChanging(QStringLiteral("UPDATE [tasks] SET %1 WHERE [task_id] = ?").arg(sets.join(", ")),
                             TaskWriteValues(aTask) << aTask.task_id, QStringLiteral("The calendar event"));
  // This runs in the same transaction as the task update, so a failed event-meal update also
  // undoes the task edit.
  if (ok)
    ok = TaskAfterPost(aTask.task_id);
  if (!ok) {
    trans.Rollback();
    return false;
  }
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.TasksChanged = true; });
  return trans.Commit();
}

bool TTaskStore::TaskDeleting(qint64 aMealID, QList<qint64> *aDeleted) {
  if (aMealID <= 0)
    return true;
  // A failing count must not be taken for "unused".
  const auto uses = fDb.FetchScalar(
      QStringLiteral("SELECT Count([task_taskmealid]) FROM [tasks] WHERE [task_taskmealid] = ?"), {aMealID});
  if (!uses)
    return false;
  // This is called while the task row still exists, so a count of 1 means only this task uses the
  // meal. For example, meal 57 linked from two tasks is kept.
  if (uses->toInt() >= 2)
    return true; // another task still uses the event meal
  bool found = false;
  TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aMealID});
  found = q.Next();
  if (q.Failed()) {
    fDb.ErrorMsg(q.ErrorText());
    return false;
  }
  // Only a private event meal goes with its task, never a meal of the tree.
  if (!found || q.Int(0) != rtEventMeal || aMealID == fDb.MenuEventsID())
    return true;
  return fDb.DeleteRecipe(aMealID, aDeleted);
}

bool TTaskStore::DeleteTask(qint64 aTaskID, QList<qint64> *aDeleted) {
  if (aTaskID <= 0)
    return false;
  TDM_Tolvane_Task_Rec task;
  // The task is read first to learn which event meal it holds.
  if (!FetchTask(task, aTaskID)) {
    fDb.ErrorMsg(QStringLiteral("The calendar event no longer exists in the database."));
    return false;
  }
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  QList<qint64> deleted;
  // The meal is removed before the task row, inside the same transaction. FinishTreeWrite is given
  // ok to end the transaction.
  bool ok = TaskDeleting(task.task_mealid, &deleted);
  if (ok)
    ok = fDb.ExecChanging(QStringLiteral("DELETE FROM [tasks] WHERE [task_id] = ?"), {aTaskID},
                          QStringLiteral("The calendar event"));
  if (ok)
    fDb.Announce([](TChangeBatch &aBatch) { aBatch.TasksChanged = true; });
  if (!fDb.FinishTreeWrite(trans, ok))
    return false;
  // Ids are passed out only after success, so a caller never sees the ids of a rolled-back
  // deletion.
  if (aDeleted)
    aDeleted->append(deleted);
  return true;
}

bool TTaskStore::TaskAfterPost(qint64 aTaskID) {
  // This does nothing during internal processing. Otherwise it re-reads the task, so it sees the
  // values just written in the surrounding transaction.
  if (fDb.InternalProcessing())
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
    TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {task.task_mealid});
    const bool found = q.Next();
    if (q.Failed()) {
      fDb.ErrorMsg(q.ErrorText());
      return false;
    }
    if (!found || q.Int(0) != rtEventMeal || task.task_mealid == fDb.MenuEventsID())
      return fDb.ExecChanging(QStringLiteral("UPDATE [tasks] SET [task_taskmealid] = 0 WHERE [task_id] = ?"), {aTaskID},
                              QStringLiteral("The calendar event"));
  }
  // Local time with the zone's full rules, daylight saving included.
  const QDateTime start = task.task_started.toTimeZone(fCalendarZone);
  const QDateTime finish = task.task_finished.toTimeZone(fCalendarZone);
  // Only an event meal is rewritten, never an item that took a freed id.
  if (!start.isValid() || !finish.isValid())
    return fDb.ExecChanging(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ? WHERE [recipe_id] = ? AND "
                                           "[recipe_type] = ?"),
                            {task.task_caption, task.task_mealid, int(rtEventMeal)}, QStringLiteral("The event meal"));
  // The date is stored as the local day at midnight. The serving period is built from the local
  // start and finish times.
  return fDb.ExecChanging(
      QStringLiteral("UPDATE [recipe] SET [recipe_title] = ?, [recipe_prepare_for_date] = ?, "
                     "[recipe_serving_period] = ? WHERE [recipe_id] = ? AND [recipe_type] = ?"),
      {task.task_caption, start.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
       ServingPeriodText(start.time(), finish.time()),
       task.task_mealid, int(rtEventMeal)},
      QStringLiteral("The event meal"));
}

} // namespace vlk
