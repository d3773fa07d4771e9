#pragma once
// What the calendar's views use beside the day view itself: occurrences of
// recurring events, the event editor, the iCalendar export, the week agenda.
#include "shell/unitDataModules.h"
#include "storage/datamoduleTolvRecipesConst.h"

#include <QDate>
#include <QDateTime>
#include <QList>

class QWidget;

struct TEventOccurrence {
  vlk::TDM_Tolvane_Task_Rec Task; // the stored row
  QDateTime Start;                // this occurrence
  QDateTime Finish;
  int Index = -1;                 // the occurrence's recurrence index; -1: a single event
};

// The occurrences of aTasks (as FetchTasks reads them) overlapping
// [aFrom, aTo), by start.
QList<TEventOccurrence> ExpandOccurrences(const QList<vlk::TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom,
                                          const QDateTime &aTo);

// The event editor on aTask (a stored event, or a new one when task_id is
// 0); aTabType is the tag base of the tab it was opened from (950000000 a
// meal tab, 960000000 the calendar). True when accepted and stored.
bool EditCalendarEvent(QWidget *aParent, const TDataModules &aModules, vlk::TDM_Tolvane_Task_Rec &aTask,
                       qint64 aTabType);

// "Export Calendar...": asks for a date range and a file, writes iCalendar.
bool ExportCalendar(QWidget *aParent, const TDataModules &aModules);

// The week holding aDay with its events and meals, previewed or printed.
void PrintWeekAgenda(QWidget *aParent, const TDataModules &aModules, const QDate &aDay, bool aPreview);
