#pragma once
// The holiday list of the calendar: held in memory while the program runs,
// never stored; and its editor.
#include <QDate>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>

class QTableWidget;

struct THoliday {
  QDate Date;
  QString Name;
  bool operator==(const THoliday &) const = default;
};

class TCalendarHolidays : public QObject {
  Q_OBJECT
public:
  const QList<THoliday> &Items() const { return fItems; }
  // Replaces the list (sorted by date; rows without a valid date dropped).
  void SetItems(QList<THoliday> aItems);
  bool IsHoliday(const QDate &aDate) const;

signals:
  void changed();

private:
  QList<THoliday> fItems;
};

// The run's list, shared by every calendar tab.
TCalendarHolidays &CalendarHolidays();

// "Holidays": a table of dates and names with Add and Delete.
class TdlgCalendarHolidays : public QDialog {
  Q_OBJECT
public:
  explicit TdlgCalendarHolidays(const QList<THoliday> &aItems, QWidget *aParent = nullptr);
  // The rows as edited; dates in ISO form (yyyy-MM-dd).
  QList<THoliday> Items() const;
  void AddRow(const QDate &aDate, const QString &aName);
  // Closes only when every row holds a date; else says which row does not.
  void accept() override;

  QTableWidget *tblHolidays = nullptr;
};

// Opens the editor on the run's list through the UI service; true when the
// list was changed.
bool EditCalendarHolidays(QWidget *aParent);
