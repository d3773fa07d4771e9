#pragma once
// The parts of a recurrence rule the event editor shows (frequency,
// interval, weekdays, count or end date) read from and written as the
// RRULE text a series keeps in task_recurrence_info. No widgets.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

struct TRecurrence {
  enum TFrequency { None, Daily, Weekly, Monthly, Yearly };
  TFrequency Frequency = None;
  int Interval = 1;
  QList<int> Weekdays; // 1 Monday to 7 Sunday, in order; weekly rules only
  int Count = 0;       // 0: no count
  QDate Until;         // the last day an occurrence may start (wall clock); invalid: none
  QStringList Other;   // parts the editor does not show (BYMONTHDAY=...), kept as written
};

// The rule of a recurrence info ("RRULE:..." or a bare rule line; EXDATE
// lines ignored). An unreadable or empty rule gives Frequency None. A UTC
// UNTIL (from a rule written elsewhere) reads as its day in aZone.
TRecurrence ParseRecurrence(const QString &aInfo, const QTimeZone &aZone);
// The rule text without "RRULE:", empty for None. A weekly rule on the
// start's own weekday only needs no BYDAY; UNTIL is written as the end of
// that day in floating wall-clock time, as the calendar expands rules.
QString RecurrenceRuleText(const TRecurrence &aRule, const QDate &aStart);
// aRule (a rule text as RecurrenceRuleText writes it) for an iCalendar file
// whose DTSTART carries a TZID: UNTIL then has to be in UTC.
QString RuleWithUtcUntil(const QString &aRule, const QTimeZone &aZone);
