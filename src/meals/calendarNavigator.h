#pragma once
// The calendar's date navigator: two rows of months, the first holding the
// chosen day; holiday dates coloured.
#include <QDate>
#include <QWidget>

class QCalendarWidget;

class TCalendarNavigator : public QWidget {
  Q_OBJECT
signals:
  void dateChosen(const QDate &aDate);

public:
  explicit TCalendarNavigator(QWidget *aParent = nullptr);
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
  QDate fDate;
  QList<QDate> fColoured;
};
