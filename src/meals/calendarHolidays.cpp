/*
 * Keeps the run's holiday list in one function-local static TCalendarHolidays and edits it through
 * a dialog. EditCalendarHolidays fills TdlgCalendarHolidays from the list, one table row per
 * holiday, with the date written as yyyy-MM-dd text. On OK, accept checks every date and Items
 * parses the rows back. SetItems then sorts the rows, drops invalid dates and emits changed only
 * when the result differs.
 */
#include "meals/calendarHolidays.h"

#include "model/uiService.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

void TCalendarHolidays::SetItems(QList<THoliday> aItems) {
  aItems.removeIf([](const THoliday &h) { return !h.Date.isValid(); });
  // The sort is stable, so holidays on the same date keep their order. Comparing after sorting
  // means an equal list entered in another order emits no changed.
  std::stable_sort(aItems.begin(), aItems.end(), [](const THoliday &a, const THoliday &b) { return a.Date < b.Date; });
  if (aItems == fItems)
    return;
  fItems = std::move(aItems);
  emit changed();
}

bool TCalendarHolidays::IsHoliday(const QDate &aDate) const {
  return std::any_of(fItems.cbegin(), fItems.cend(), [&](const THoliday &h) { return h.Date == aDate; });
}

TCalendarHolidays &CalendarHolidays() {
  static TCalendarHolidays list;
  return list;
}

namespace {
// One pattern both writes and parses the date column, so the dates shown read back unchanged.
const QString kIsoDate = QStringLiteral("yyyy-MM-dd");
}

TdlgCalendarHolidays::TdlgCalendarHolidays(const QList<THoliday> &aItems, QWidget *aParent) : QDialog(aParent) {
  setObjectName(QStringLiteral("dlgHolidays"));
  setWindowTitle(QStringLiteral("Holidays"));
  auto *layout = new QVBoxLayout(this);
  tblHolidays = new QTableWidget(0, 2, this);
  tblHolidays->setObjectName(QStringLiteral("tblHolidays"));
  tblHolidays->setHorizontalHeaderLabels({QStringLiteral("Date (yyyy-mm-dd)"), QStringLiteral("Holiday")});
  tblHolidays->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(tblHolidays);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton *add = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::ActionRole);
  QPushButton *remove = buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
  add->setObjectName(QStringLiteral("btnAdd"));
  remove->setObjectName(QStringLiteral("btnDelete"));
  connect(add, &QPushButton::clicked, this, [this] {
    // A new row starts on today with an empty name, and its name cell opens for typing.
    AddRow(QDate::currentDate(), QString());
    tblHolidays->setCurrentCell(tblHolidays->rowCount() - 1, 1);
    tblHolidays->editItem(tblHolidays->currentItem());
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // Without a current row, Delete does nothing.
    if (tblHolidays->currentRow() >= 0)
      tblHolidays->removeRow(tblHolidays->currentRow());
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  for (const THoliday &h : aItems)
    AddRow(h.Date, h.Name);
  resize(420, 320);
}

void TdlgCalendarHolidays::AddRow(const QDate &aDate, const QString &aName) {
  const int row = tblHolidays->rowCount();
  tblHolidays->insertRow(row);
  tblHolidays->setItem(row, 0, new QTableWidgetItem(aDate.toString(kIsoDate)));
  tblHolidays->setItem(row, 1, new QTableWidgetItem(aName));
}

QList<THoliday> TdlgCalendarHolidays::Items() const {
  QList<THoliday> out;
  for (int row = 0; row < tblHolidays->rowCount(); ++row) {
    const QTableWidgetItem *date = tblHolidays->item(row, 0);
    const QTableWidgetItem *name = tblHolidays->item(row, 1);
    // A missing or unparsable date becomes an invalid QDate, which SetItems drops.
    out.append({date ? QDate::fromString(date->text().trimmed(), kIsoDate) : QDate(), name ? name->text() : QString()});
  }
  return out;
}

void TdlgCalendarHolidays::accept() {
  for (int row = 0; row < tblHolidays->rowCount(); ++row) {
    const QTableWidgetItem *date = tblHolidays->item(row, 0);
    const QString text = date ? date->text().trimmed() : QString();
    // The first bad row is selected and named, counting rows from 1, and the dialog stays open.
    if (!QDate::fromString(text, kIsoDate).isValid()) {
      tblHolidays->setCurrentCell(row, 0);
      vlk::Ui().ShowErrorMessage(QStringLiteral("\"%1\" in row %2 is not a date: write it as yyyy-mm-dd.")
                                     .arg(text, QString::number(row + 1)));
      return;
    }
  }
  QDialog::accept();
}

bool EditCalendarHolidays(QWidget *aParent) {
  TdlgCalendarHolidays dialog(CalendarHolidays().Items(), aParent);
  if (vlk::Ui().ExecDialog(&dialog) != QDialog::Accepted)
    return false;
  // Comparing with the list as it was means an OK that changes nothing, or only reorders rows,
  // returns false.
  const QList<THoliday> before = CalendarHolidays().Items();
  CalendarHolidays().SetItems(dialog.Items());
  return CalendarHolidays().Items() != before;
}
