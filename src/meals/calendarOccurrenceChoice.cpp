/*
 * Asks whether an action on a recurring event applies to one occurrence or to the whole series.
 * AskOccurrenceOrSeries runs TdlgOccurrenceChoice through the UI service and maps its result code.
 * kOccurrence and kSeries come from the buttons' own done calls; any other result, such as Cancel
 * or closing the window, becomes Cancel. SeriesQuestion builds the question text from the event's
 * caption and the action.
 */
#include "meals/calendarOccurrenceChoice.h"

#include "model/uiService.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TdlgOccurrenceChoice::TdlgOccurrenceChoice(QWidget *aParent, const QString &aText) : QDialog(aParent) {
  setObjectName(QStringLiteral("dlgOccurrenceChoice"));
  setWindowTitle(QStringLiteral("Recurring Event"));
  auto *text = new QLabel(aText, this);
  text->setObjectName(QStringLiteral("lblQuestion"));
  text->setWordWrap(true);
  auto *buttons = new QDialogButtonBox(this);
  // Both choices have AcceptRole, but their clicks call done with their own codes rather than
  // accept, so the result tells them apart.
  btnOccurrence = buttons->addButton(QStringLiteral("This &Occurrence"), QDialogButtonBox::AcceptRole);
  btnSeries = buttons->addButton(QStringLiteral("The Whole &Series"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
  btnOccurrence->setObjectName(QStringLiteral("btnOccurrence"));
  btnSeries->setObjectName(QStringLiteral("btnSeries"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter picks the narrower change, this occurrence only.
  btnOccurrence->setDefault(true);
  connect(btnOccurrence, &QPushButton::clicked, this, [this] { done(kOccurrence); });
  connect(btnSeries, &QPushButton::clicked, this, [this] { done(kSeries); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
}

QString SeriesQuestion(const QString &aCaption, const QString &aAction) {
  return QStringLiteral("\"%1\" is one of a series of events.\n\n%2: only this occurrence, or the whole series?")
      .arg(aCaption, aAction);
}

TOccurrenceChoice AskOccurrenceOrSeries(QWidget *aParent, const QString &aText) {
  TdlgOccurrenceChoice dlg(aParent, aText);
  const int answer = vlk::Ui().ExecDialog(&dlg);
  return answer == TdlgOccurrenceChoice::kOccurrence ? TOccurrenceChoice::Occurrence
         : answer == TdlgOccurrenceChoice::kSeries   ? TOccurrenceChoice::Series
                                                     : TOccurrenceChoice::Cancel;
}
