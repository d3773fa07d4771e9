#include "meals/calendarServices.h"

QList<TEventOccurrence> ExpandOccurrences(const QList<vlk::TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom,
                                          const QDateTime &aTo) {
  QList<TEventOccurrence> out;
  for (const auto &t : aTasks)
    if (t.task_started < aTo && (t.task_finished > aFrom || t.task_started >= aFrom))
      out.append({t, t.task_started, t.task_finished, -1});
  return out;
}

bool EditCalendarEvent(QWidget *, const TDataModules &, vlk::TDM_Tolvane_Task_Rec &, qint64) { return false; }

bool ExportCalendar(QWidget *, const TDataModules &) { return false; }

void PrintWeekAgenda(QWidget *, const TDataModules &, const QDate &, bool) {}
