/*
 * Edits one calendar event record in a dialog, showing its stored UTC times as wall-clock times in
 * the database's calendar zone and converting them back when it stores. The constructor fills the
 * controls from the record and from its parsed recurrence rule. AllDayChanged and
 * RecurrenceChanged keep related controls consistent while the user edits. OK runs accept, which
 * runs Store: ReadControls copies the controls into fTask, the times are checked, and in
 * StoreEdits mode StoreEvent writes everything inside one transaction, while ReturnEdits mode only
 * hands the edits back. fOutcome records what closed the dialog, and OpenMeal sets it before it
 * calls accept.
 */
#include "meals/unitDlgEventEditor.h"

#include "meals/calendarServices.h"
#include "meals/eventColours.h"
#include "meals/recurrenceRule.h"
#include "meals/reminderSchedule.h"
#include "model/uiService.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLocale>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace vlk;

namespace {

// Moves the instant into aZone and then drops the zone, so the result carries the wall-clock
// digits as plain local values. For example, 10:00 UTC in a zone two hours ahead comes back as
// 12:00.
QDateTime Wall(const QDateTime &aUtc, const QTimeZone &aZone) {
  const QDateTime local = aUtc.toTimeZone(aZone);
  return QDateTime(local.date(), local.time()); // shown as it reads on the wall
}
// The inverse of Wall: the date and time digits are read as wall-clock time in aZone and handed to
// WallClockToUtc.
QDateTime Utc(const QDateTime &aWall, const QTimeZone &aZone) {
  return WallClockToUtc(aWall.date(), aWall.time(), aZone);
}

// Returns the first non-empty line that does not start with "EXDATE:", trimmed and without a
// leading "RRULE:". For "EXDATE:…\nRRULE:FREQ=DAILY" it gives "FREQ=DAILY". If the text is empty
// or every line is an EXDATE line, it returns an empty string.
QString RuleOf(const QString &aInfo) {
  for (const QString &line : aInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!line.trimmed().startsWith(QLatin1String("EXDATE:")))
      return line.trimmed().remove(QRegularExpression(QStringLiteral("^RRULE:")));
  return {};
}

} // namespace

TdlgCustomMealScheduleEventEditor::TdlgCustomMealScheduleEventEditor(QWidget *aParent, TdmTolvRec &aDb,
                                                                     const TDM_Tolvane_Task_Rec &aTask,
                                                                     qint64 aTabType, TMode aMode)
    : QDialog(aParent), fDb(aDb), fTask(aTask), fZone(aDb.CalendarTimeZone()), fTabType(aTabType), fMode(aMode) {
  // There are three titles: one for a single occurrence in ReturnEdits mode, one for a stored
  // event (positive id), and one for a new event.
  setWindowTitle(fMode == ReturnEdits ? QStringLiteral("Event (this occurrence)")
                 : aTask.task_id > 0  ? QStringLiteral("Event")
                                      : QStringLiteral("New Event"));
  auto *form = new QFormLayout;
  edtCaption = new QLineEdit(fTask.task_caption, this);
  edtCaption->setObjectName(QStringLiteral("edtCaption"));
  edtCaption->setMaxLength(255);
  edtLocation = new QLineEdit(fTask.task_location, this);
  edtLocation->setObjectName(QStringLiteral("edtLocation"));
  edtLocation->setMaxLength(255);
  // A record without a start begins now. A record without a finish lasts 30 minutes from its
  // start.
  const QDateTime start = fTask.task_started.isValid() ? fTask.task_started : QDateTime::currentDateTimeUtc();
  const QDateTime finish = fTask.task_finished.isValid() ? fTask.task_finished : start.addSecs(30 * 60);
  const bool allDay = fTask.task_options & kAllDayOption;
  fTimedStart = Wall(start, fZone);
  fTimedFinish = Wall(finish, fZone);
  edtStart = new QDateTimeEdit(fTimedStart, this);
  // An all-day event ends at midnight after its last day; the editor shows that day.
  edtFinish = new QDateTimeEdit(allDay && fTimedFinish.date() > fTimedStart.date() && fTimedFinish.time() == QTime(0, 0)
                                    ? fTimedFinish.addDays(-1)
                                    : fTimedFinish,
                                this);
  fShownStart = edtStart->date();
  fShownFinish = edtFinish->date();
  edtStart->setObjectName(QStringLiteral("edtStart"));
  edtFinish->setObjectName(QStringLiteral("edtFinish"));
  for (QDateTimeEdit *e : {edtStart, edtFinish}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
  }
  // Alt+Y: L and O belong to Location and Label beside it.
  chkAllDay = new QCheckBox(QStringLiteral("All da&y event"), this);
  chkAllDay->setObjectName(QStringLiteral("chkAllDay"));
  chkAllDay->setChecked(allDay);
  cbxState = new QComboBox(this);
  cbxState->setObjectName(QStringLiteral("cbxState"));
  cbxState->addItems({QStringLiteral("Free"), QStringLiteral("Tentative"), QStringLiteral("Busy"),
                      QStringLiteral("Out of Office")});
  // Stored states outside 0..3 are shown as the nearest end of the list, Free or Out of Office.
  cbxState->setCurrentIndex(qBound(0, fTask.task_state, 3));
  cbxLabel = new QComboBox(this);
  cbxLabel->setObjectName(QStringLiteral("cbxLabel"));
  // Each label's data is the colour stored (0xRRGGBB, 0 none).
  for (const TEventLabel &label : EventLabels()) {
    QPixmap swatch(12, 12);
    swatch.fill(label.Colour.isValid() ? label.Colour : QColor(Qt::transparent));
    cbxLabel->addItem(QIcon(swatch), label.Name, StoredLabelOf(label.Colour));
  }
  const QColor shown = LabelColourOf(fTask.task_label_color);
  // A stored value whose colour is in the list selects that entry. A stored zero with no valid
  // colour selects the first entry.
  int labelIndex = shown.isValid() ? cbxLabel->findData(StoredLabelOf(shown)) : 0;
  // A stored value with no listed colour, or a nonzero value that gives no valid colour, gets an
  // extra "Other" entry holding the raw value. ReadControls then writes that value back unchanged.
  if (labelIndex < 0 || (!shown.isValid() && fTask.task_label_color != 0)) {
    cbxLabel->addItem(QStringLiteral("Other"), fTask.task_label_color); // kept as it is
    labelIndex = cbxLabel->count() - 1;
  }
  cbxLabel->setCurrentIndex(labelIndex);

  chkReminder = new QCheckBox(QStringLiteral("&Reminder"), this);
  chkReminder->setObjectName(QStringLiteral("chkReminder"));
  chkReminder->setChecked(fTask.task_reminder_date.isValid());
  spnReminder = new QSpinBox(this);
  spnReminder->setObjectName(QStringLiteral("spnReminder"));
  // The upper bound is 14 days in minutes, 14 × 24 × 60 = 20160.
  spnReminder->setRange(0, 14 * 24 * 60);
  spnReminder->setSuffix(QStringLiteral(" minutes before"));
  // When no reminder is set, the box offers 15 minutes for the case where the user ticks Reminder.
  spnReminder->setValue(int(chkReminder->isChecked() ? fTask.task_reminder_mbs : 15));
  spnReminder->setEnabled(chkReminder->isChecked());
  connect(chkReminder, &QCheckBox::toggled, spnReminder, &QWidget::setEnabled);
  auto *reminder = new QHBoxLayout;
  reminder->addWidget(chkReminder);
  reminder->addWidget(spnReminder, 1);

  cbxRecurrence = new QComboBox(this);
  cbxRecurrence->setObjectName(QStringLiteral("cbxRecurrence"));
  cbxRecurrence->addItems({QStringLiteral("None"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                           QStringLiteral("Monthly"), QStringLiteral("Yearly")});
  spnInterval = new QSpinBox(this);
  spnInterval->setObjectName(QStringLiteral("spnInterval"));
  spnInterval->setRange(1, 99);
  spnInterval->setPrefix(QStringLiteral("every "));
  spnCount = new QSpinBox(this);
  spnCount->setObjectName(QStringLiteral("spnCount"));
  spnCount->setRange(0, 9999);
  spnCount->setSpecialValueText(QStringLiteral("No end"));
  spnCount->setSuffix(QStringLiteral(" times"));
  chkUntil = new QCheckBox(QStringLiteral("&Until"), this);
  chkUntil->setObjectName(QStringLiteral("chkUntil"));
  edtUntil = new QDateEdit(this);
  edtUntil->setObjectName(QStringLiteral("edtUntil"));
  edtUntil->setCalendarPopup(true);
  edtUntil->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  auto *weekdays = new QHBoxLayout;
  for (int d = 1; d <= 7; ++d) {
    // QLocale::c() numbers days 1 (Monday) to 7 (Sunday), so chkDays[d - 1] holds the box for
    // weekday d.
    chkDays[d - 1] = new QCheckBox(QLocale::c().dayName(d, QLocale::ShortFormat), this);
    chkDays[d - 1]->setObjectName(QStringLiteral("chkDay%1").arg(d));
    weekdays->addWidget(chkDays[d - 1]);
  }
  weekdays->addStretch(1);
  fRule = ParseRecurrence(fTask.task_recurrence_info, fZone);
  // The combo's items follow the order of TRecurrence::TFrequency, None first. ReadControls casts
  // the index back the same way.
  cbxRecurrence->setCurrentIndex(fRule.Frequency);
  spnInterval->setValue(fRule.Interval);
  // A rule with an end date shows a count of 0, which the box shows as "No end", because the two
  // settings exclude each other.
  spnCount->setValue(fRule.Until.isValid() ? 0 : fRule.Count);
  chkUntil->setChecked(fRule.Until.isValid());
  // When there is no end date, the date box offers three months after the start in case Until is
  // ticked.
  edtUntil->setDate(fRule.Until.isValid() ? fRule.Until : edtStart->date().addMonths(3));
  // A weekly rule without days repeats on the start's weekday.
  fRuleDay = edtStart->date().dayOfWeek();
  const QList<int> days = fRule.Weekdays.isEmpty() ? QList<int>{fRuleDay} : fRule.Weekdays;
  for (int d : days)
    chkDays[d - 1]->setChecked(true);
  // One occurrence changed on its own keeps its series' rule.
  fRuleFixed = fTask.task_event_type == kEventTypeException || fMode == ReturnEdits;
  cbxRecurrence->setEnabled(!fRuleFixed);
  connect(cbxRecurrence, &QComboBox::currentIndexChanged, this, &TdlgCustomMealScheduleEventEditor::RecurrenceChanged);
  connect(chkUntil, &QCheckBox::toggled, this, &TdlgCustomMealScheduleEventEditor::RecurrenceChanged);
  // Sets the initial enabled states and interval suffix for the loaded rule before the user
  // touches anything.
  RecurrenceChanged();
  auto *recurrence = new QHBoxLayout;
  recurrence->addWidget(cbxRecurrence, 1);
  recurrence->addWidget(spnInterval, 1);
  auto *ends = new QHBoxLayout;
  ends->addWidget(spnCount, 1);
  ends->addWidget(chkUntil);
  ends->addWidget(edtUntil, 1);

  memMessage = new QPlainTextEdit(fTask.task_message, this);
  memMessage->setObjectName(QStringLiteral("memMessage"));
  memMessage->setTabChangesFocus(true);

  form->addRow(QStringLiteral("&Subject:"), edtCaption);
  form->addRow(QStringLiteral("L&ocation:"), edtLocation);
  form->addRow(QStringLiteral("S&tart:"), edtStart);
  form->addRow(QStringLiteral("&End:"), edtFinish);
  form->addRow(QString(), chkAllDay);
  form->addRow(QStringLiteral("Sho&w time as:"), cbxState);
  form->addRow(QStringLiteral("L&abel:"), cbxLabel);
  form->addRow(QString(), reminder);
  form->addRow(QStringLiteral("Re&currence:"), recurrence);
  form->addRow(QStringLiteral("O&n days:"), weekdays);
  form->addRow(QStringLiteral("Ends after:"), ends);
  form->addRow(QStringLiteral("&Message:"), memMessage);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnDelete = buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::DestructiveRole);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  // Only an event that is already stored (positive id) can be deleted.
  btnDelete->setEnabled(fTask.task_id > 0);
  btnShowMeal = buttons->addButton(QStringLiteral(" Open Meal "), QDialogButtonBox::ActionRole);
  btnShowMeal->setObjectName(QStringLiteral("btnShowMeal"));
  // Runs the overridden accept, so OK goes through Store and can be refused.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnDelete, &QPushButton::clicked, this, &TdlgCustomMealScheduleEventEditor::DeleteEvent);
  connect(btnShowMeal, &QPushButton::clicked, this, &TdlgCustomMealScheduleEventEditor::OpenMeal);
  connect(chkAllDay, &QCheckBox::toggled, this, &TdlgCustomMealScheduleEventEditor::AllDayChanged);
  // Sets the display format for the initial tick state. fAllDayShown is still nullopt here, so
  // neither branch that saves or restores times runs.
  AllDayChanged();

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // The master id is set first because SetMealID reads nothing of it, while StoreEvent needs both
  // ids.
  fMealMasterID = fTask.task_meallink;
  SetMealID(fTask.task_mealid);
}

void TdlgCustomMealScheduleEventEditor::SetMealID(qint64 aID) {
  fMealID = aID;
  // A meal id naming a meal that is gone opens nothing.
  btnShowMeal->setEnabled(fMealID > 0 && fDb.RecipeIDExists(fMealID));
  // The button is hidden when the editor was opened from the meal tab. It is disabled when the
  // meal id is 0 or no longer exists.
  btnShowMeal->setVisible(fTabType != kMealTabType);
}

void TdlgCustomMealScheduleEventEditor::AllDayChanged() {
  const bool allDay = chkAllDay->isChecked();
  // Only a change from unticked to ticked saves the times. Comparing nullopt with false is false,
  // so the constructor's call keeps the record's values.
  if (allDay && fAllDayShown == false) {
    // The times are kept to give back when the box is unticked.
    fTimedStart = edtStart->dateTime();
    fTimedFinish = edtFinish->dateTime();
    fShownStart = edtStart->date();
    fShownFinish = edtFinish->date();
  }
  const QString format = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
  edtStart->setDisplayFormat(format);
  edtFinish->setDisplayFormat(format);
  // Only a change from ticked to unticked restores the times. Each saved time is shifted by the
  // number of days its date was moved while ticked. For example, a 09:00 start shown on Monday and
  // moved to Wednesday comes back as Wednesday 09:00.
  if (!allDay && fAllDayShown == true) {
    // The dates as moved meanwhile, at the times the event had.
    const QDateTime start = fTimedStart.addDays(fShownStart.daysTo(edtStart->date()));
    QDateTime finish = fTimedFinish.addDays(fShownFinish.daysTo(edtFinish->date()));
    // If the finish lands at or before the start, it is set to the start plus the original
    // duration, but never less than 30 minutes. A saved 09:00–10:00 event gives a one-hour finish.
    if (finish <= start)
      finish = start.addSecs(std::max<qint64>(fTimedStart.secsTo(fTimedFinish), 30 * 60));
    edtStart->setDateTime(start);
    edtFinish->setDateTime(finish);
  }
  fAllDayShown = allDay;
}

void TdlgCustomMealScheduleEventEditor::ReadControls() {
  // Kept before the start is overwritten, so the reminder check can tell whether the start moved.
  const QDateTime startBefore = fTask.task_started;
  fTask.task_caption = edtCaption->text();
  fTask.task_location = edtLocation->text();
  fTask.task_message = memMessage->toPlainText();
  // All-day events are stored from midnight of the first day to midnight after the last day in
  // fZone. For example, Monday to Tuesday is stored as Monday 00:00 to Wednesday 00:00. An end
  // date before the start date is treated as the start date.
  if (chkAllDay->isChecked()) {
    fTask.task_options |= kAllDayOption;
    const QDate first = edtStart->date();
    const QDate last = std::max(first, edtFinish->date());
    fTask.task_started = WallClockToUtc(first, QTime(0, 0), fZone);
    fTask.task_finished = WallClockToUtc(last.addDays(1), QTime(0, 0), fZone);
  } else {
    fTask.task_options &= ~kAllDayOption;
    fTask.task_started = Utc(edtStart->dateTime(), fZone);
    fTask.task_finished = Utc(edtFinish->dateTime(), fZone);
  }
  fTask.task_state = cbxState->currentIndex();
  fTask.task_label_color = cbxLabel->currentData().toLongLong();
  // The stored mark says which occurrences already reminded; it is set anew
  // only when the reminder is switched on or its time changes.
  const bool reminderKept = chkReminder->isChecked() && fTask.task_reminder_date.isValid() &&
                            fTask.task_reminder_mbs == spnReminder->value() && fTask.task_started == startBefore;
  // A reminder that is switched off clears both its minutes and its mark.
  if (!chkReminder->isChecked()) {
    fTask.task_reminder_mbs = 0;
    fTask.task_reminder_date = QDateTime();
  } else if (!reminderKept) {
    fTask.task_reminder_mbs = spnReminder->value();
    fTask.task_reminder_date = ReminderMark(fTask.task_started, spnReminder->value(), ReminderClock().NowUtc());
  }
  // Exceptions and single occurrences keep their recurrence fields exactly as loaded.
  if (fTask.task_event_type == kEventTypeException || fMode == ReturnEdits)
    return;
  // Starts from the stored rule, so parts this dialog has no control for are carried over.
  TRecurrence rule = fRule;
  rule.Frequency = TRecurrence::TFrequency(cbxRecurrence->currentIndex());
  if (rule.Frequency == TRecurrence::None) {
    fTask.task_recurrence_info.clear();
    fTask.task_event_type = kEventTypeSingle;
    return;
  }
  if (rule.Frequency != fRule.Frequency)
    rule.Other.clear(); // BYMONTHDAY and the like belong to the old frequency
  rule.Interval = spnInterval->value();
  rule.Weekdays.clear();
  for (int d = 1; d <= 7; ++d)
    if (chkDays[d - 1]->isChecked())
      rule.Weekdays << d;
  // Days left as shown for a rule without any follow the start when it moves.
  if (fRule.Weekdays.isEmpty() && rule.Weekdays == QList<int>{fRuleDay})
    rule.Weekdays.clear();
  // A count of 0 is the "No end" value.
  rule.Count = spnCount->value();
  rule.Until = chkUntil->isChecked() ? edtUntil->date() : QDate();
  // A rule left as it was keeps its text; SaveSeries carries the left-out
  // occurrences over to whatever rule it gets.
  const QDate startDay = edtStart->date();
  const QString text = RecurrenceRuleText(rule, startDay);
  const QString old = RuleOf(fTask.task_recurrence_info);
  // Both rules are rendered against the same start day, so wording differences that mean the same
  // rule count as equal. The field becomes a single RRULE line either way.
  const bool same = !old.isEmpty() && RecurrenceRuleText(ParseRecurrence(old, fZone), startDay) == text;
  fTask.task_recurrence_info = QStringLiteral("RRULE:") + (same ? old : text);
  fTask.task_event_type = kEventTypePattern;
}

void TdlgCustomMealScheduleEventEditor::RecurrenceChanged() {
  const int freq = cbxRecurrence->currentIndex();
  // The controls are enabled only when the rule may be edited here and a frequency other than None
  // is chosen.
  const bool on = !fRuleFixed && freq > 0;
  static const char *const kUnits[] = {"", " day(s)", " week(s)", " month(s)", " year(s)"};
  // freq is the combo index 0..4, which matches the five entries of kUnits.
  spnInterval->setSuffix(QLatin1String(kUnits[freq]));
  spnInterval->setEnabled(on);
  for (QCheckBox *day : chkDays)
    day->setEnabled(on && freq == TRecurrence::Weekly);
  chkUntil->setEnabled(on);
  edtUntil->setEnabled(on && chkUntil->isChecked());
  // An end date and a count exclude each other.
  spnCount->setEnabled(on && !chkUntil->isChecked());
}

bool TdlgCustomMealScheduleEventEditor::Store() {
  // Read before ReadControls rewrites the recurrence text, so StoreEvent can still save a series
  // that was just turned into a single event.
  const bool wasSeries = !fTask.task_recurrence_info.trimmed().isEmpty();
  ReadControls();
  // An end before the start is refused first, and an equal end second. Both leave the dialog open.
  if (fTask.task_finished < fTask.task_started) {
    Ui().ShowErrorMessage(QStringLiteral("The event ends before it starts."));
    return false;
  }
  // A zero-length event vanishes from the day view (a series with it).
  if (fTask.task_finished == fTask.task_started) {
    Ui().ShowErrorMessage(QStringLiteral("The event ends when it starts. Set an end after its start."));
    return false;
  }
  // ReturnEdits mode stores nothing. The caller reads the edits through Task().
  if (fMode == ReturnEdits)
    return true;
  // The event and its copy of the meal are stored together or not at all;
  // a refused OK leaves the editor as it was, for another try.
  const TDM_Tolvane_Task_Rec shown = fTask;
  const qint64 shownMeal = fMealID;
  TSqlTransaction trans(fDb);
  // The transaction must start, StoreEvent must succeed, and the commit must succeed. If any of
  // these fails, everything is rolled back.
  if (trans.Active() && StoreEvent(wasSeries) && trans.Commit())
    return true;
  trans.Rollback();
  fTask = shown;
  // Goes through SetMealID, so the Open Meal button matches the restored id again.
  SetMealID(shownMeal);
  return false;
}

bool TdlgCustomMealScheduleEventEditor::StoreEvent(bool aWasSeries) {
  // Scheduled from a meal: the event gets its own copy of that meal.
  if (fTabType == kMealTabType && fMealID == 0 && fMealMasterID > 0) {
    // If the copy fails (id ≤ 0), the event is still stored, without a meal of its own.
    const qint64 copy = fDb.DuplicateMeal(fMealMasterID, fDb.MenuEventsID(), QString(), true);
    if (copy > 0) {
      fTask.task_mealid = copy;
      SetMealID(copy);
    }
  }
  fTask.task_meallink = fMealMasterID;
  // The post hook writes caption, date and serving period into the event meal.
  if (fTask.task_id > 0 && fTask.task_event_type != kEventTypeException &&
      (aWasSeries || !fTask.task_recurrence_info.isEmpty())) {
    // Its changed and deleted occurrences follow the rule and start.
    if (!SaveSeries(fDb, fTask))
      return false;
    return fDb.FetchTask(fTask, fTask.task_id);
  }
  if (fTask.task_id > 0)
    return fDb.UpdateTask(fTask);
  const int state = fTask.task_state; // NewTask marks every new event busy
  // A new event is inserted and then updated, to put back the state the user chose.
  if (!fDb.NewTask(fTask, false))
    return false;
  fTask.task_state = state;
  return fDb.UpdateTask(fTask);
}

void TdlgCustomMealScheduleEventEditor::accept() {
  // A refused Store leaves the dialog open with its outcome unchanged.
  if (!Store())
    return;
  // OpenMeal's StoredOpenMeal becomes EditedOpenMeal in ReturnEdits mode and is kept in StoreEdits
  // mode. Any other outcome becomes Edited or Stored.
  if (fMode == ReturnEdits)
    fOutcome = fOutcome == StoredOpenMeal ? EditedOpenMeal : Edited;
  else if (fOutcome != StoredOpenMeal)
    fOutcome = Stored;
  QDialog::accept();
}

void TdlgCustomMealScheduleEventEditor::DeleteEvent() {
  if (fTask.task_id <= 0)
    return;
  // For a single occurrence nothing is deleted here: the dialog closes through reject with
  // DeleteAsked, and the caller acts on it.
  if (fMode == ReturnEdits) {
    if (Ui().AskYesNo(QStringLiteral("Delete this occurrence of \"%1\"?").arg(fTask.task_caption)) !=
        TModalResult::Yes)
      return;
    fOutcome = DeleteAsked;
    QDialog::reject();
    return;
  }
  if (Ui().AskYesNo(QStringLiteral("Delete the event \"%1\"?").arg(fTask.task_caption)) != TModalResult::Yes)
    return;
  // A pattern event is deleted as a whole series, and anything else as one task. A failed delete
  // keeps the dialog open.
  const bool ok = fTask.task_event_type == kEventTypePattern ? DeleteSeries(fDb, fTask.task_id)
                                                              : fDb.DeleteTask(fTask.task_id);
  if (!ok)
    return;
  fOutcome = Deleted;
  QDialog::reject();
}

void TdlgCustomMealScheduleEventEditor::OpenMeal() {
  // Set before accept, so accept keeps it as the outcome. If Store refuses, the dialog stays open
  // and the outcome falls back to Cancelled.
  fOutcome = StoredOpenMeal;
  accept();
  if (result() != QDialog::Accepted)
    fOutcome = Cancelled;
}
