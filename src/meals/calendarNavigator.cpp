#include "meals/calendarNavigator.h"

#include "meals/calendarHolidays.h"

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

void TCalendarNavigator::ShowPages(int aYear, int aMonth) {
  const QSignalBlocker b1(calFirst), b2(calSecond);
  const QDate next = QDate(aYear, aMonth, 1).addMonths(1);
  calFirst->setCurrentPage(aYear, aMonth);
  calSecond->setCurrentPage(next.year(), next.month());
}

void TCalendarNavigator::SetDate(const QDate &aDate) {
  if (!aDate.isValid())
    return;
  fDate = aDate;
  const QSignalBlocker b1(calFirst), b2(calSecond);
  const auto shows = [&](const QCalendarWidget *c) {
    return c->yearShown() == aDate.year() && c->monthShown() == aDate.month();
  };
  // A day on the second row stays there; any other day shows on the first.
  const QDate firstPage(calFirst->yearShown(), calFirst->monthShown(), 1);
  const bool onSecond = !shows(calFirst) && shows(calSecond) && firstPage.addMonths(1) == QDate(aDate.year(), aDate.month(), 1);
  (onSecond ? calSecond : calFirst)->setSelectedDate(aDate);
  if (!onSecond)
    ShowPages(aDate.year(), aDate.month());
}

void TCalendarNavigator::Choose(const QDate &aDate) {
  SetDate(aDate);
  emit dateChosen(aDate);
}

void TCalendarNavigator::ShowHolidays() {
  for (const QDate &d : std::as_const(fColoured))
    for (QCalendarWidget *c : {calFirst, calSecond})
      c->setDateTextFormat(d, QTextCharFormat());
  fColoured.clear();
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
    fColoured.append(h.Date);
  }
}
