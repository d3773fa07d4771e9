#include "meals/reminderSchedule.h"

#include "meals/calendarServices.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <algorithm>

using vlk::TDM_Tolvane_Task_Rec;

namespace {

// The longest a reminder may be set before its event (the editor's limit).
constexpr qint64 kMostMinutesBefore = 14 * 24 * 60;

const TReminderClock *gClock = nullptr;

} // namespace

QDateTime TReminderClock::NowUtc() const { return QDateTime::currentDateTimeUtc(); }

const TReminderClock &ReminderClock() {
  static const TReminderClock system;
  return gClock ? *gClock : system;
}

void SetReminderClock(const TReminderClock *aClock) { gClock = aClock; }

QDateTime ReminderMark(const QDateTime &aStart, qint64 aMinutesBefore, const QDateTime &aNow) {
  const QDateTime before = aStart.addSecs(-60 * std::max<qint64>(aMinutesBefore, 0));
  // Switched on for a series that began long ago: its occurrences from now
  // on remind, not its past.
  return aNow.isValid() ? std::max(before, aNow) : before;
}

QList<TDueReminder> DueReminders(const QList<TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aNow,
                                 const QTimeZone &aZone) {
  QHash<qint64, TDueReminder> latest;
  const QDateTime from = aNow.addDays(-kMissedDays);
  const QDateTime to = aNow.addSecs(60 * kMostMinutesBefore + 1);
  for (const TEventOccurrence &o : ExpandOccurrences(aTasks, from, to, aZone)) {
    const TDM_Tolvane_Task_Rec &row = o.Task;
    if (!row.task_reminder_date.isValid() || o.Start <= row.task_reminder_date || o.Start < from)
      continue;
    const QDateTime due = o.Start.addSecs(-60 * std::clamp<qint64>(row.task_reminder_mbs, 0, kMostMinutesBefore));
    if (due > aNow)
      continue;
    auto found = latest.find(row.task_id);
    if (found != latest.end() && found->Start >= o.Start)
      continue;
    TDueReminder r;
    r.TaskID = row.task_id;
    r.Index = o.Index;
    r.Caption = row.task_caption;
    r.Location = row.task_location;
    r.Start = o.Start;
    r.Finish = o.Finish;
    r.DueAt = due;
    latest.insert(row.task_id, r);
  }
  QList<TDueReminder> out = latest.values();
  std::sort(out.begin(), out.end(), [](const TDueReminder &a, const TDueReminder &b) {
    return a.DueAt != b.DueAt ? a.DueAt < b.DueAt : a.TaskID < b.TaskID;
  });
  return out;
}

QList<TDueReminder> TReminderSchedule::Poll() {
  const QDateTime now = ReminderClock().NowUtc();
  QList<TDM_Tolvane_Task_Rec> tasks;
  // Rows that may remind now: begun within the missed days, or starting
  // within the longest lead a reminder can have.
  fReadFailed = !fDb.FetchTasks(tasks, now.addDays(-kMissedDays), now.addSecs(60 * kMostMinutesBefore + 1));
  if (fReadFailed)
    return {};
  QList<TDueReminder> out;
  for (const TDueReminder &r : DueReminders(tasks, now, fDb.CalendarTimeZone())) {
    const QString key = r.Key();
    if (fShown.contains(key))
      continue;
    const auto snoozed = fSnoozed.constFind(key);
    if (snoozed != fSnoozed.constEnd() && now < *snoozed)
      continue;
    fSnoozed.remove(key);
    fShown.insert(key);
    out << r;
  }
  return out;
}

bool TReminderSchedule::Dismiss(const TDueReminder &aReminder) {
  fShown.remove(aReminder.Key());
  fSnoozed.remove(aReminder.Key());
  TDM_Tolvane_Task_Rec row;
  if (!fDb.FetchTask(row, aReminder.TaskID))
    return true; // the event was deleted meanwhile
  // A read-only file keeps it due: it shows again at the next start.
  if (!row.task_reminder_date.isValid() || row.task_reminder_date >= aReminder.Start || fDb.ReadOnly())
    return true;
  row.task_reminder_date = aReminder.Start;
  return fDb.UpdateTask(row);
}

void TReminderSchedule::Snooze(const TDueReminder &aReminder, int aMinutes) {
  fShown.remove(aReminder.Key());
  fSnoozed.insert(aReminder.Key(), ReminderClock().NowUtc().addSecs(60LL * aMinutes));
}
