#pragma once
// What the calendar's views use beside the day view itself: occurrences of
// recurring events, the event editor, the iCalendar export, the week agenda.
#include "shell/unitDataModules.h"
#include "storage/datamoduleTolvRecipesConst.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <functional>

class QPrinter;
class TfrmTabs;
class QWidget;

struct TEventOccurrence {
  vlk::TDM_Tolvane_Task_Rec Task; // the stored row
  QDateTime Start;                // this occurrence
  QDateTime Finish;
  int Index = -1;                 // the occurrence's recurrence index; -1: a single event
};

// Event types of a task row. A recurring event (a pattern) keeps its rule
// in task_recurrence_info as iCalendar lines: "RRULE:..." and one
// "EXDATE:yyyyMMddTHHmmssZ" per occurrence it no longer shows itself
// (deleted, or changed). A changed occurrence is an exception row naming
// the pattern (task_parent_id) and the occurrence (task_recurrence_index,
// counted from 0).
inline constexpr int kEventTypeSingle = 0;
inline constexpr int kEventTypePattern = 1;
inline constexpr int kEventTypeException = 3;
// task_options: the event lasts whole days (start and finish at midnight).
inline constexpr qint64 kAllDayOption = 0x1;

// The instant (UTC) of a wall-clock time in aZone: in the repeated autumn
// hour the first, in the spring gap the time moved on by the gap.
QDateTime WallClockToUtc(const QDate &aDate, const QTime &aTime, const QTimeZone &aZone);

// The occurrences of aTasks (as FetchTasks reads them) overlapping
// [aFrom, aTo), by start. Rules repeat in aZone's wall-clock time, so a
// weekly 12:00 stays at 12:00 across a daylight-saving change. An exception
// replaces its occurrence; a deleted one hides it.
QList<TEventOccurrence> ExpandOccurrences(const QList<vlk::TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom,
                                          const QDateTime &aTo,
                                          const QTimeZone &aZone = QTimeZone::systemTimeZone());

// Start (UTC) of occurrence aIndex of the pattern aTask; invalid when the
// rule has no such occurrence.
QDateTime OccurrenceStart(const vlk::TDM_Tolvane_Task_Rec &aTask, int aIndex,
                          const QTimeZone &aZone = QTimeZone::systemTimeZone());

// An occurrence of a series that has no row of its own yet (changing it
// asks whether the series changes too).
bool IsPlainOccurrence(const TEventOccurrence &aOcc);
// The id of the series an occurrence belongs to (its own for a single event).
qint64 SeriesIDOf(const TEventOccurrence &aOcc);

// Stores aEdited (a copy of aOcc.Task with the user's changes) for that
// one occurrence. A single event or an existing exception is updated; an
// occurrence of a series becomes an exception with its own copy of the
// event meal, so that editing it never changes the other occurrences' meal.
// aStored, when given, receives the row as stored.
bool SaveOccurrence(vlk::TdmTolvRec &aDb, const TEventOccurrence &aOcc, vlk::TDM_Tolvane_Task_Rec aEdited,
                    vlk::TDM_Tolvane_Task_Rec *aStored = nullptr);
// Stores a changed series row (its rule, times or anything else). The
// occurrences it no longer shows itself follow it: when its start moved,
// they move by the same wall-clock shift; a changed occurrence that then
// falls on no occurrence of the new rule is deleted (with its own event
// meal), a deleted one is forgotten. When changed occurrences would be
// deleted the user is asked first (aAsk); No stores nothing and gives false.
// One transaction.
bool SaveSeries(vlk::TdmTolvRec &aDb, const vlk::TDM_Tolvane_Task_Rec &aSeries, bool aAsk = true);
// How many changed occurrences SaveSeries(aSeries) would delete; -1 when
// the rows cannot be read.
int SeriesChangeDrops(vlk::TdmTolvRec &aDb, const vlk::TDM_Tolvane_Task_Rec &aSeries);
// The whole series moved or resized as the user moved its occurrence aOcc
// to [aStart, aFinish): the series' start shifts by the same wall-clock
// time and its length becomes the new one (SaveSeries).
bool MoveSeries(vlk::TdmTolvRec &aDb, const TEventOccurrence &aOcc, const QDateTime &aStart,
                const QDateTime &aFinish);
// Deletes one occurrence: a single event is deleted (with its event meal
// when no other event names it); an occurrence of a series is left out of
// it, a changed one's row and own event meal going with it.
bool DeleteOccurrence(vlk::TdmTolvRec &aDb, const TEventOccurrence &aOcc);
// Deletes a series with its exceptions (and their event meals, as above).
bool DeleteSeries(vlk::TdmTolvRec &aDb, qint64 aSeriesID);

// The event editor on aTask (a stored event, or a new one when task_id is
// 0); aTabType is the tag base of the tab it was opened from (950000000 a
// meal tab, 960000000 the calendar). True when accepted and stored (aTask
// then as stored); " Open Meal " then calls the open-meal handler.
bool EditCalendarEvent(QWidget *aParent, const TDataModules &aModules, vlk::TDM_Tolvane_Task_Rec &aTask,
                       qint64 aTabType);
// The same, " Open Meal " then opening the meal-event tab in aTabs.
bool EditCalendarEvent(QWidget *aParent, const TDataModules &aModules, vlk::TDM_Tolvane_Task_Rec &aTask,
                       qint64 aTabType, TfrmTabs *aTabs);
// The event editor on the one occurrence aOcc: the editor returns the
// user's edits and SaveOccurrence stores them (nothing is stored when
// nothing changed); its Delete leaves out that occurrence only. True when
// something was stored or deleted.
bool EditOccurrence(QWidget *aParent, const TDataModules &aModules, const TEventOccurrence &aOcc,
                    TfrmTabs *aTabs = nullptr);
// Who opens the meal-event tab (event id, meal id) for " Open Meal " when
// no tabs are given.
using TOpenEventMealHandler = std::function<void(qint64, qint64)>;
void SetOpenEventMealHandler(TOpenEventMealHandler aHandler);
// Makes the event editor the store's task dialog, so NewTask with the
// editor flag ("Add Event" of a meal) opens it as from a meal tab.
void InstallEventEditor(const TDataModules &aModules);

// The events of [aFrom, aTo) as an iCalendar text: SUMMARY the caption,
// DTSTART/DTEND in UTC for a single event; a series (RRULE kept, exceptions
// as RECURRENCE-ID/EXDATE) in the calendar zone's wall-clock time with its
// TZID and a VTIMEZONE made from the same zone data, so that other programs
// repeat it at the same hour across daylight saving;
// a VALARM (display) for an event's reminder;
// DESCRIPTION the event meal's recipes with their portions and its serving
// unit (aDefaultUnit for a meal that stores none, as the meal editor shows
// it). False (and a message from the store) when the events cannot be read.
bool CalendarIcs(vlk::TdmTolvRec &aDb, const QDateTime &aFrom, const QDateTime &aTo, QByteArray &aText,
                 const QString &aDefaultUnit);
// CalendarIcs written to aPath (replaced whole or left alone); aError tells why not.
bool WriteCalendarIcs(vlk::TdmTolvRec &aDb, const QDateTime &aFrom, const QDateTime &aTo, const QString &aPath,
                      const QString &aDefaultUnit, QString *aError = nullptr);
// The kitchen's default serving unit ("Default.UnitName"): the unit of a
// meal that stores none.
QString DefaultServingUnit(const TDataModules &aModules);

// "Export Calendar...": asks for a date range and a file, writes iCalendar.
bool ExportCalendar(QWidget *aParent, const TDataModules &aModules);

// The page of the week (Monday to Sunday, in the calendar's zone) holding
// aDay: each day with its events in local time and their meals' recipes
// and serving unit (aDefaultUnit as in CalendarIcs).
QString WeekAgendaHtml(vlk::TdmTolvRec &aDb, const QDate &aDay, const QString &aDefaultUnit);

// The week holding aDay with its events and meals, previewed or printed
// (after the print dialog); aSetup may direct the printer (a PDF file).
void PrintWeekAgenda(QWidget *aParent, const TDataModules &aModules, const QDate &aDay, bool aPreview);
bool PrintWeekAgenda(QWidget *aParent, const TDataModules &aModules, const QDate &aDay, bool aPreview,
                     const std::function<void(QPrinter &)> &aSetup);
