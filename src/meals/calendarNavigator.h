#pragma once
// The calendar's date navigator: two rows of months, the first holding the
// chosen day; holiday dates coloured, days with events in bold.
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QCalendarWidget;
namespace vlk {
class TdmTolvRec;
}

class TCalendarNavigator : public QWidget {
  Q_OBJECT
signals:
  void dateChosen(const QDate &aDate);

public:
  explicit TCalendarNavigator(QWidget *aParent = nullptr);
  // The events of aDb mark their days; read again on its tasksChanged.
  void SetDatabase(vlk::TdmTolvRec *aDb);
  // The chosen day, shown selected on the row that holds its month.
  void SetDate(const QDate &aDate);
  QDate Date() const { return fDate; }
  // Colours the holiday list's dates (and clears those no longer listed).
  void ShowHolidays();

  QCalendarWidget *calFirst = nullptr;
  QCalendarWidget *calSecond = nullptr;

private:
  void Choose(const QDate &aDate);
  void ShowPages(int aYear, int aMonth);
  void ShowSelection();
  void ReadEventDays(bool aAlways);
  void ShowFormats();
  QDate fDate;
  QPointer<vlk::TdmTolvRec> fDb;
  QDate fReadFrom, fReadTo; // the days the event marks were read for
  QSet<QDate> fEventDays;
  QList<QDate> fFormatted;
};
