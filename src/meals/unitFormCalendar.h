#pragma once
// The calendar tab: the day view of the meal calendar with its date
// navigator, holidays, the iCalendar export and the week agenda. Every change
// goes through the task storage, whose post hook keeps event meals in step.
#include "shell/unitDataModules.h"

#include <QDate>
#include <QWidget>

class TfrmTabs;

class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class TCalendarDayView;
class TCalendarNavigator;

class TfrmCalendar : public QWidget {
  Q_OBJECT
protected:
  // Each show reads the day again: other tabs may have changed events.
  void showEvent(QShowEvent *aEvent) override;

public:
  // aTabs: where " Open Meal " of the event editor opens the event meal.
  explicit TfrmCalendar(const TDataModules &aModules, QWidget *aParent = nullptr, TfrmTabs *aTabs = nullptr);

  // Reads the day's events again (also each time the form is shown).
  void Refresh();
  void SetDay(const QDate &aDay);
  QDate Day() const;

  // The drop of tree nodes at aTime on event aTaskID (0: none), occurrence
  // aOccurrence of it (-1: a single event), as the day view reports it;
  // acts only for a drag out of the recipe tree. A drop on an occurrence of
  // a series changes that occurrence only.
  void NodesDropped(const QMimeData *aData, QObject *aSource, const QDateTime &aTime, qint64 aTaskID,
                    int aOccurrence = -1);
  // Event aIndex of the day view: deleted after a question, opened in the
  // editor, or moved to [aStart, aFinish). An occurrence of a series first
  // asks whether that occurrence only or the whole series changes.
  void DeleteEvent(int aIndex);
  void EditEvent(int aIndex);
  void MoveEvent(int aIndex, const QDateTime &aStart, const QDateTime &aFinish);

  // The bar: Today, the day before and after, the day's caption, then
  // Holidays, Export Calendar... and Print Week...
  QPushButton *btnToday = nullptr, *btnPrevDay = nullptr, *btnNextDay = nullptr;
  QLabel *lblDay = nullptr;
  QPushButton *btnHolidays = nullptr, *btnExport = nullptr, *btnPrintWeek = nullptr;
  // Below it: the navigator beside the scrolled day view.
  TCalendarNavigator *navigator = nullptr;
  QScrollArea *scrollDay = nullptr;
  TCalendarDayView *dayView = nullptr;

private:
  void ShowDayCaption();
  TDataModules fModules;
  TfrmTabs *fTabs = nullptr;
  bool fScrolled = false;
};

// Registers the calendar tab kind (4) with the workspace tabs.
void RegisterCalendarTab();
