#include "meals/calendarNavigator.h"

#include "meals/calendarHolidays.h"
#include "meals/calendarServices.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCalendarWidget>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QVBoxLayout>

TCalendarNavigator::TCalendarNavigator(QWidget *aParent) : QWidget(aParent) {
  setObjectName(QStringLiteral("dateNavigator"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  calFirst = new QCalendarWidget(this);
  calSecond = new QCalendarWidget(this);
  calFirst->setObjectName(QStringLiteral("calFirst"));
  calSecond->setObjectName(QStringLiteral("calSecond"));
  for (QCalendarWidget *c : {calFirst, calSecond}) {
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setGridVisible(false);
    layout->addWidget(c);
    connect(c, &QCalendarWidget::clicked, this, &TCalendarNavigator::Choose);
    connect(c, &QCalendarWidget::activated, this, &TCalendarNavigator::Choose);
    // The keys move the selection: that day is chosen.
    connect(c, &QCalendarWidget::selectionChanged, this, [this, c] { Choose(c->selectedDate()); });
  }
  layout->addStretch();
  // The two rows page together: the second always shows the month after the first.
  connect(calFirst, &QCalendarWidget::currentPageChanged, this, &TCalendarNavigator::ShowPages);
  connect(calSecond, &QCalendarWidget::currentPageChanged, this, [this](int aYear, int aMonth) {
    const QDate before = QDate(aYear, aMonth, 1).addMonths(-1);
    ShowPages(before.year(), before.month());
  });
  connect(&CalendarHolidays(), &TCalendarHolidays::changed, this, &TCalendarNavigator::ShowHolidays);
  SetDate(QDate::currentDate());
  ShowHolidays();
}

void TCalendarNavigator::SetDatabase(vlk::TdmTolvRec *aDb) {
  if (fDb)
    disconnect(fDb, nullptr, this, nullptr);
  fDb = aDb;
  if (aDb)
    connect(aDb, &vlk::TdmTolvRec::tasksChanged, this, [this] { ReadEventDays(true); });
  ReadEventDays(true);
}

void TCalendarNavigator::ShowPages(int aYear, int aMonth) {
  const QSignalBlocker b1(calFirst), b2(calSecond);
  const QDate next = QDate(aYear, aMonth, 1).addMonths(1);
  calFirst->setCurrentPage(aYear, aMonth);
  calSecond->setCurrentPage(next.year(), next.month());
  ShowSelection();
  ReadEventDays(false);
}

void TCalendarNavigator::ShowSelection() {
  if (!fDate.isValid())
    return;
  // Both rows keep the chosen day as their date (the keys step from it), but
  // only the row showing its month highlights it: the other would repeat it
  // among its grey days of the next or previous month.
  for (QCalendarWidget *c : {calFirst, calSecond}) {
    const QSignalBlocker block(c);
    const int year = c->yearShown(), month = c->monthShown();
    c->setSelectedDate(fDate);
    c->setCurrentPage(year, month);
    if (fDate.year() != year || fDate.month() != month)
      if (auto *grid = c->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview")))
        grid->selectionModel()->clearSelection();
  }
}

void TCalendarNavigator::ReadEventDays(bool aAlways) {
  // The two months with the grey days around them.
  const QDate from = QDate(calFirst->yearShown(), calFirst->monthShown(), 1).addDays(-14);
  const QDate to = QDate(calSecond->yearShown(), calSecond->monthShown(), 1).addMonths(1).addDays(14);
  if (!aAlways && from == fReadFrom && to == fReadTo)
    return;
  fReadFrom = from;
  fReadTo = to;
  fEventDays.clear();
  if (fDb) {
    const QTimeZone zone = fDb->CalendarTimeZone();
    const QDateTime start = WallClockToUtc(from, QTime(0, 0), zone);
    const QDateTime end = WallClockToUtc(to, QTime(0, 0), zone);
    QList<vlk::TDM_Tolvane_Task_Rec> tasks;
    if (fDb->FetchTasks(tasks, start, end)) {
      for (const TEventOccurrence &e : ExpandOccurrences(tasks, start, end, zone)) {
        // An event ending at midnight does not reach the next day.
        const QDate last = e.Finish > e.Start ? e.Finish.addMSecs(-1).toTimeZone(zone).date() : e.Start.toTimeZone(zone).date();
        for (QDate d = std::max(e.Start.toTimeZone(zone).date(), from); d <= last && d < to; d = d.addDays(1))
          fEventDays.insert(d);
      }
    }
  }
  ShowFormats();
}

void TCalendarNavigator::SetDate(const QDate &aDate) {
  if (!aDate.isValid())
    return;
  fDate = aDate;
  const auto shows = [&](const QCalendarWidget *c) {
    return c->yearShown() == aDate.year() && c->monthShown() == aDate.month();
  };
  // A day on the second row stays there; any other day shows on the first.
  if (shows(calFirst) || !shows(calSecond))
    ShowPages(aDate.year(), aDate.month());
  else
    ShowSelection();
}

void TCalendarNavigator::Choose(const QDate &aDate) {
  // A click both selects and clicks: the day is chosen once.
  const bool changed = aDate != fDate;
  SetDate(aDate);
  if (changed)
    emit dateChosen(aDate);
}

void TCalendarNavigator::ShowHolidays() { ShowFormats(); }

void TCalendarNavigator::ShowFormats() {
  for (const QDate &d : std::as_const(fFormatted))
    for (QCalendarWidget *c : {calFirst, calSecond})
      c->setDateTextFormat(d, QTextCharFormat());
  fFormatted.clear();
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (const QDate &d : std::as_const(fEventDays)) {
    for (QCalendarWidget *c : {calFirst, calSecond})
      c->setDateTextFormat(d, bold);
    fFormatted.append(d);
  }
  QTextCharFormat holiday;
  holiday.setForeground(QColor(150, 0, 0));
  holiday.setBackground(QColor(255, 214, 150));
  holiday.setFontWeight(QFont::Bold);
  for (const THoliday &h : CalendarHolidays().Items()) {
    for (QCalendarWidget *c : {calFirst, calSecond}) {
      QTextCharFormat f = holiday;
      f.setToolTip(h.Name);
      c->setDateTextFormat(h.Date, f);
    }
    fFormatted.append(h.Date);
  }
}
