// Calendar reminders: when they are due (a fake clock), once each, snoozed
// and dismissed, missed ones at the next start, series and changed
// occurrences; the reminder window; the editor's mark; VALARM in the export.
#include "calendarTestFixture.h"
#include "meals/calendarServices.h"
#include "meals/reminderNotifier.h"
#include "meals/reminderSchedule.h"
#include "meals/unitDlgEventEditor.h"
#include "qstringPrint.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <libical/ical.h>
#include <memory>

using namespace vlk;
using namespace caltest;

namespace {

class TFakeClock final : public TReminderClock {
public:
  QDateTime Now;
  QDateTime NowUtc() const override { return Now; }
};

class Reminders : public CalendarKitchen {
protected:
  void SetUp() override {
    CalendarKitchen::SetUp();
    SetReminderClock(&clock);
  }
  void TearDown() override {
    SetReminderClock(nullptr);
    CalendarKitchen::TearDown();
  }
  // An event with a reminder aMinutes before, set as the editor sets it
  // when it was made at aMadeAt.
  qint64 Event(const QString &aCaption, const QDateTime &aStart, int aMinutes, const QString &aRule = {},
               const QDateTime &aMadeAt = {}) {
    TDM_Tolvane_Task_Rec t;
    t.task_caption = aCaption;
    t.task_started = aStart.toUTC();
    t.task_finished = t.task_started.addSecs(3600);
    t.task_reminder_mbs = aMinutes;
    t.task_reminder_date = ReminderMark(t.task_started, aMinutes, aMadeAt.isValid() ? aMadeAt.toUTC() : t.task_started.addDays(-30));
    t.task_recurrence_info = aRule;
    t.task_event_type = aRule.isEmpty() ? kEventTypeSingle : kEventTypePattern;
    EXPECT_TRUE(db().NewTask(t, false));
    return t.task_id;
  }
  // "caption local-start" of what a schedule shows at aNow.
  QStringList PollAt(TReminderSchedule &aSchedule, const QDateTime &aNow) {
    clock.Now = aNow.toUTC();
    QStringList out;
    for (const TDueReminder &r : aSchedule.Poll()) {
      out << r.Caption + QLatin1Char(' ') +
                 r.Start.toTimeZone(db().CalendarTimeZone()).toString(QStringLiteral("MM-dd HH:mm"));
      last << r;
    }
    return out;
  }
  TDueReminder Last(const QString &aCaption) {
    for (int i = int(last.size()) - 1; i >= 0; --i)
      if (last[i].Caption == aCaption)
        return last[i];
    ADD_FAILURE() << aCaption.toStdString();
    return {};
  }

  TFakeClock clock;
  QList<TDueReminder> last;
};

// A reminder is due its minutes before the start, shows once, comes back
// five minutes after a snooze and never after a dismiss, not even in the
// next run; one missed while the program was closed shows at the start.
TEST_F(Reminders, DueOnceSnoozedDismissedAndMissedOnesAtTheNextStart) {
  Event(QStringLiteral("Lunch"), Local(2026, 6, 10, 12, 0), 15);
  Event(QStringLiteral("No reminder"), Local(2026, 6, 10, 12, 0), 0);
  ASSERT_TRUE(db().ExecQuery(QStringLiteral("UPDATE tasks SET task_reminder_date = NULL WHERE task_caption = ?"),
                             {QStringLiteral("No reminder")}));
  {
    TReminderSchedule run(db());
    const struct {
      QDateTime at;
      QStringList shown;
    } steps[] = {
        {Local(2026, 6, 10, 11, 44), {}},
        {Local(2026, 6, 10, 11, 45), {"Lunch 06-10 12:00"}},
        {Local(2026, 6, 10, 11, 46), {}}, // once
    };
    for (const auto &s : steps)
      EXPECT_EQ(PollAt(run, s.at), s.shown) << s.at.toString().toStdString();
    run.Snooze(Last(QStringLiteral("Lunch")));
    EXPECT_EQ(PollAt(run, Local(2026, 6, 10, 11, 50)), QStringList{});
    EXPECT_EQ(PollAt(run, Local(2026, 6, 10, 11, 51)), QStringList{"Lunch 06-10 12:00"});
    // Left unanswered when the program closes.
  }
  {
    TReminderSchedule nextRun(db());
    EXPECT_EQ(PollAt(nextRun, Local(2026, 6, 10, 13, 30)), QStringList{"Lunch 06-10 12:00"}); // missed
    ASSERT_TRUE(nextRun.Dismiss(Last(QStringLiteral("Lunch"))));
    EXPECT_EQ(PollAt(nextRun, Local(2026, 6, 10, 13, 31)), QStringList{});
  }
  TReminderSchedule thirdRun(db());
  EXPECT_EQ(PollAt(thirdRun, Local(2026, 6, 11, 8, 0)), QStringList{});
}

// A series reminds for each occurrence; the days missed show once, as the
// latest; a deleted occurrence is silent; a changed one reminds at its own
// time; switched on for a series begun long ago, its past stays quiet.
TEST_F(Reminders, SeriesRemindPerOccurrence) {
  const qint64 series = Event(QStringLiteral("Breakfast"), Local(2026, 6, 1, 7, 0), 30, QStringLiteral("RRULE:FREQ=DAILY"));
  Event(QStringLiteral("Old weekly"), Local(2025, 1, 6, 9, 0), 10, QStringLiteral("RRULE:FREQ=WEEKLY"),
        Local(2026, 6, 3, 12, 0));
  QList<TDM_Tolvane_Task_Rec> tasks;
  ASSERT_TRUE(db().FetchTasks(tasks, Local(2026, 6, 1, 0, 0), Local(2026, 6, 10, 0, 0)));
  const QList<TEventOccurrence> occs = ExpandOccurrences(tasks, Local(2026, 6, 4, 0, 0), Local(2026, 6, 6, 0, 0),
                                                          db().CalendarTimeZone());
  ASSERT_GE(occs.size(), 2);
  ASSERT_TRUE(DeleteOccurrence(db(), occs[0])); // 06-04
  TDM_Tolvane_Task_Rec moved = occs[1].Task;    // 06-05 moved to 08:00
  moved.task_started = Local(2026, 6, 5, 8, 0).toUTC();
  moved.task_finished = Local(2026, 6, 5, 9, 0).toUTC();
  ASSERT_TRUE(SaveOccurrence(db(), occs[1], moved));

  TReminderSchedule run(db());
  EXPECT_EQ(PollAt(run, Local(2026, 6, 3, 6, 29)), QStringList{"Breakfast 06-02 07:00"}); // 06-01 and 06-02 missed
  ASSERT_TRUE(run.Dismiss(Last(QStringLiteral("Breakfast"))));
  const struct {
    QDateTime at;
    QStringList shown;
  } steps[] = {
      {Local(2026, 6, 3, 6, 30), {"Breakfast 06-03 07:00"}},
      {Local(2026, 6, 4, 6, 30), {}},                        // deleted
      {Local(2026, 6, 5, 6, 30), {}},                        // moved to 08:00
      {Local(2026, 6, 5, 7, 30), {"Breakfast 06-05 08:00"}}, // at its own time
      {Local(2026, 6, 8, 8, 50), {"Breakfast 06-08 07:00", "Old weekly 06-08 09:00"}},
  };
  for (const auto &s : steps) {
    EXPECT_EQ(PollAt(run, s.at), s.shown) << s.at.toString().toStdString();
    for (const TDueReminder &r : std::as_const(last))
      run.Dismiss(r);
    last.clear();
  }
  EXPECT_GT(series, 0);
}

// Without a desktop service the reminder is a window of its own with the
// caption, the time and the two answers; Dismiss stores, Snooze brings it
// back five minutes later.
TEST_F(Reminders, WindowShowsTheEventAndAnswers) {
  const qint64 id = Event(QStringLiteral("Night meal"), Local(2026, 6, 10, 22, 0), 15);
  QWidget main;
  TReminderNotifier notifier(db(), &main, TReminderNotifier::WindowOnly);
  clock.Now = Local(2026, 6, 10, 21, 50).toUTC();
  notifier.CheckNow();
  ASSERT_EQ(notifier.Windows().size(), 1);
  QWidget *w = notifier.Windows().first();
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblCaption"))->text(), QStringLiteral("Night meal"));
  EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("lblTime"))->text().startsWith(QStringLiteral("Wed 2026-06-10 22:00 \u2013 23:00")))
      << w->findChild<QLabel *>(QStringLiteral("lblTime"))->text().toStdString();
  EXPECT_EQ(w->findChild<QPushButton *>(QStringLiteral("btnSnooze"))->text(), QStringLiteral("Snooze 5 minutes"));
  notifier.CheckNow();
  EXPECT_EQ(notifier.Windows().size(), 1) << "shown once";

  w->findChild<QPushButton *>(QStringLiteral("btnSnooze"))->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notifier.Windows().isEmpty());
  clock.Now = clock.Now.addSecs(4 * 60);
  notifier.CheckNow();
  EXPECT_TRUE(notifier.Windows().isEmpty());
  clock.Now = clock.Now.addSecs(60);
  notifier.CheckNow();
  ASSERT_EQ(notifier.Windows().size(), 1);
  notifier.Windows().first()->findChild<QPushButton *>(QStringLiteral("btnDismiss"))->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FetchTask(id).task_reminder_date, Local(2026, 6, 10, 22, 0).toUTC());
  TReminderNotifier nextRun(db(), &main, TReminderNotifier::WindowOnly);
  nextRun.CheckNow();
  EXPECT_TRUE(nextRun.Windows().isEmpty());
}

// The editor: a reminder switched on reminds for what is still to come; an
// OK that leaves it as it was keeps a dismissed one dismissed.
TEST_F(Reminders, EditorSetsTheMarkOnlyWhenTheReminderChanges) {
  const qint64 id = Task(QStringLiteral("Tea"), Local(2026, 6, 10, 15, 0), Local(2026, 6, 10, 15, 30));
  const auto edit = [&](const std::function<void(QDialog &)> &aChange) {
    ui().dialogScripts.push_back([aChange](QDialog *aDialog) {
      aChange(*aDialog);
      aDialog->accept();
      return aDialog->result();
    });
    TDM_Tolvane_Task_Rec t = FetchTask(id);
    EXPECT_TRUE(EditCalendarEvent(nullptr, Modules(), t, kCalendarTabType));
  };
  clock.Now = Local(2026, 6, 9, 9, 0).toUTC();
  edit([](QDialog &aDlg) {
    aDlg.findChild<QCheckBox *>(QStringLiteral("chkReminder"))->setChecked(true);
    aDlg.findChild<QSpinBox *>(QStringLiteral("spnReminder"))->setValue(10);
  });
  TReminderSchedule run(db());
  EXPECT_EQ(PollAt(run, Local(2026, 6, 10, 14, 50)), QStringList{"Tea 06-10 15:00"});
  ASSERT_TRUE(run.Dismiss(Last(QStringLiteral("Tea"))));
  edit([](QDialog &aDlg) { aDlg.findChild<QLineEdit *>(QStringLiteral("edtLocation"))->setText(QStringLiteral("Lounge")); });
  TReminderSchedule nextRun(db());
  EXPECT_EQ(PollAt(nextRun, Local(2026, 6, 10, 14, 55)), QStringList{});
}

// An event moved in the day view takes its reminder along, earlier or
// later; one already dismissed stays so when moved earlier.
TEST_F(Reminders, MovedInTheDayViewTheReminderFollows) {
  TfrmCalendar form(Modules());
  form.SetDay({2026, 6, 10});
  const struct {
    const char *what;
    int toHour;
    QDateTime silentAt, dueAt;
  } cases[] = {
      {"earlier", 9, Local(2026, 6, 10, 8, 44), Local(2026, 6, 10, 8, 45)},
      {"later", 15, Local(2026, 6, 10, 11, 45), Local(2026, 6, 10, 14, 45)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 id = Event(QStringLiteral("Lunch"), Local(2026, 6, 10, 12, 0), 15);
    form.Refresh();
    int index = -1;
    for (int i = 0; i < form.dayView->Events().size(); ++i)
      if (form.dayView->Events()[i].Task.task_id == id)
        index = i;
    ASSERT_GE(index, 0);
    form.MoveEvent(index, Local(2026, 6, 10, c.toHour, 0).toUTC(), Local(2026, 6, 10, c.toHour + 1, 0).toUTC());
    TReminderSchedule run(db());
    EXPECT_EQ(PollAt(run, c.silentAt), QStringList{});
    EXPECT_EQ(PollAt(run, c.dueAt), QStringList{QStringLiteral("Lunch 06-10 %1:00").arg(c.toHour, 2, 10, QLatin1Char('0'))});
    ASSERT_TRUE(db().DeleteTask(id));
  }
}

// Events that cannot be read are reported once; the checks stop rather
// than repeat the message every half minute.
TEST_F(Reminders, UnreadableEventsReportedOnceAndChecksStop) {
  QStringList messages;
  db().SetMessageSink([&](TMessageKind, const QString &aText) { messages << aText; });
  ASSERT_TRUE(db().ExecQuery(QStringLiteral("ALTER TABLE tasks RENAME TO tasks_gone"), {}));
  QWidget main;
  TReminderNotifier notifier(db(), &main, TReminderNotifier::WindowOnly);
  notifier.Start(10);
  EXPECT_FALSE(notifier.Checking());
  QTest::qWait(50);
  EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
  EXPECT_TRUE(notifier.Windows().isEmpty());
  db().SetMessageSink({});
  ASSERT_TRUE(db().ExecQuery(QStringLiteral("ALTER TABLE tasks_gone RENAME TO tasks"), {}));
}

// The iCalendar export writes each event's reminder as a display alarm.
TEST_F(Reminders, ExportWritesAValarmPerReminder) {
  Event(QStringLiteral("Lunch"), Local(2026, 6, 10, 12, 0), 15);
  Event(QStringLiteral("Supper"), Local(2026, 6, 10, 18, 0), 90, QStringLiteral("RRULE:FREQ=DAILY;COUNT=3"));
  Task(QStringLiteral("Quiet"), Local(2026, 6, 10, 9, 0), Local(2026, 6, 10, 9, 30));
  QByteArray ics;
  ASSERT_TRUE(CalendarIcs(db(), Local(2026, 6, 10, 0, 0), Local(2026, 6, 11, 0, 0), ics, QString()));
  const QString text = QString::fromUtf8(ics);
  EXPECT_EQ(text.count(QStringLiteral("BEGIN:VALARM")), 2) << ics.constData();
  EXPECT_TRUE(text.contains(QStringLiteral("TRIGGER:-PT15M")));
  EXPECT_TRUE(text.contains(QStringLiteral("TRIGGER:-PT1H30M")));
  EXPECT_EQ(text.count(QStringLiteral("ACTION:DISPLAY")), 2);
  std::unique_ptr<icalcomponent, void (*)(icalcomponent *)> cal(icalparser_parse_string(ics.constData()),
                                                                 icalcomponent_free);
  ASSERT_TRUE(cal);
  EXPECT_EQ(icalcomponent_count_errors(cal.get()), 0);
}

} // namespace
