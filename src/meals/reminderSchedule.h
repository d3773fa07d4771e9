#pragma once
// When calendar reminders are due, without any window: the notification
// layer asks Poll() now and then and answers with Dismiss or Snooze.
//
// A reminder is on while task_reminder_date is set; it fires
// task_reminder_mbs minutes before each occurrence that starts after
// task_reminder_date, which so marks how far its occurrences were seen to
// (Dismiss moves it to the occurrence dismissed). Snoozes live while the
// program runs; a reminder left unanswered shows again at the next start.
#include "storage/datamoduleTolvRecipesConst.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

namespace vlk {
class TdmTolvRec;
}

// Where "now" comes from; tests give a clock of their own.
class TReminderClock {
public:
  virtual ~TReminderClock() = default;
  virtual QDateTime NowUtc() const;
};
// The clock the program reads (the system's unless set; aClock must live
// until it is replaced, nullptr goes back to the system's).
const TReminderClock &ReminderClock();
void SetReminderClock(const TReminderClock *aClock);

struct TDueReminder {
  qint64 TaskID = 0; // the row holding the reminder: a single event, a series or one changed occurrence
  int Index = -1;    // the occurrence of a series; -1 a single event
  QString Caption;
  QString Location;
  QDateTime Start, Finish; // of the occurrence, UTC
  QDateTime DueAt;         // UTC
  QString Key() const { return QStringLiteral("%1@%2").arg(TaskID).arg(Start.toSecsSinceEpoch()); }
};

// The mark an editor stores when a reminder is switched on or changed: the
// occurrences starting after it remind; one already begun does not.
QDateTime ReminderMark(const QDateTime &aStart, qint64 aMinutesBefore, const QDateTime &aNow);

// The reminders of aTasks due at aNow: per row the latest occurrence whose
// time has come (missed ones before it are not repeated), by due time.
// Occurrences that began more than kMissedDays before aNow are left out.
inline constexpr int kMissedDays = 31;
QList<TDueReminder> DueReminders(const QList<vlk::TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aNow,
                                 const QTimeZone &aZone);

class TReminderSchedule {
public:
  static constexpr int kSnoozeMinutes = 5;
  explicit TReminderSchedule(vlk::TdmTolvRec &aDb) : fDb(aDb) {}

  // The reminders to show now: due, not shown yet and not snoozed. Each is
  // shown once: it comes back only after a Snooze.
  QList<TDueReminder> Poll();
  // Stores that the reminder was seen; false (reported by the store) when
  // the row cannot be written. An event gone meanwhile is no failure.
  bool Dismiss(const TDueReminder &aReminder);
  // Due again aMinutes from now.
  void Snooze(const TDueReminder &aReminder, int aMinutes = kSnoozeMinutes);
  // Whether the last Poll could not read the events (the store said why).
  bool ReadFailed() const { return fReadFailed; }

private:
  vlk::TdmTolvRec &fDb;
  QSet<QString> fShown;
  QHash<QString, QDateTime> fSnoozed; // until
  bool fReadFailed = false;
};
