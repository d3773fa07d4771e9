// Reminders through the desktop's notification service: a private session
// bus with a stand-in service records what Tolvane asks it to show and
// answers with the user's clicks.
#include "calendarTestFixture.h"
#include "meals/reminderNotifier.h"
#include "meals/reminderSchedule.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QProcess>
#include <QThread>

using namespace vlk;
using namespace caltest;

namespace {

// The service's side, in a thread of its own so that Tolvane's blocking
// call is answered.
class TFakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
  // One recorded Notify call: the summary, body and action list the notifier sent, and its
  // timeout, which stays -1 until a call fills it.
  struct TShown {
    QString Summary, Body;
    QStringList Actions;
    int Timeout = -1;
  };
  // Hands back a copy taken under the mutex, because Notify appends on the service thread while
  // the test thread polls this list.
  QList<TShown> Shown() {
    QMutexLocker lock(&fMutex);
    return fShown;
  }

public Q_SLOTS:
  // Runs on the service thread through a blocking queued call, so the named connection lives
  // there. It exports every slot at the notifications path and then claims the service name. The
  // && chain stops at the first step that fails and returns false.
  bool Register(const QString &aAddress) {
    fBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(aAddress, QStringLiteral("tolvFakeNotifications")));
    return fBus->isConnected() &&
           fBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots) &&
           fBus->registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  // Needs a successful Register first, since fBus is used without a check. It releases the name
  // and drops the connection object before the named connection is disconnected.
  void Unregister() {
    fBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    fBus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tolvFakeNotifications"));
  }
  // Emits ActionInvoked with the notification id and the action key, which is how the notifier
  // learns that a button was pressed. The id must be one that Notify returned.
  void Click(uint aID, const QString &aAction) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << aID << aAction;
    fBus->send(signal);
  }
  // Returns the list size after the append, so ids start at 1 and rise by one per call. The test's
  // Click(1u) and Click(2u) rely on this.
  uint Notify(const QString &, uint, const QString &, const QString &aSummary, const QString &aBody,
              const QStringList &aActions, const QVariantMap &, int aTimeout) {
    QMutexLocker lock(&fMutex);
    fShown.append({aSummary, aBody, aActions, aTimeout});
    return uint(fShown.size());
  }
  // Does nothing, but being an exported slot it still answers a caller.
  void CloseNotification(uint) {}

private:
  std::unique_ptr<QDBusConnection> fBus;
  // Guards fShown between the service thread and the test thread.
  QMutex fMutex;
  QList<TShown> fShown;
};

// A clock that reports only what the test stores in Now, so due times are reached by setting the
// clock rather than by waiting.
class TFakeClock final : public TReminderClock {
public:
  QDateTime Now;
  QDateTime NowUtc() const override { return Now; }
};

TEST_F(CalendarKitchen, RemindersGoToTheDesktopNotificationServiceAndTakeItsAnswers) {
  QProcess daemon;
  daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address=1")});
  // The daemon prints its address on stdout because of --print-address=1, so a started process
  // with no readable line means there is no bus to test with.
  if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
    GTEST_SKIP() << "no dbus-daemon to run a session bus";
  const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  // Before the program's first use of the session bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  // The fake gets its own thread. Otherwise the notifier's blocking Notify call from the main
  // thread would wait on a thread that cannot answer it.
  QThread thread;
  auto *fake = new TFakeNotifications;
  fake->moveToThread(&thread);
  thread.start();
  bool registered = false;
  QMetaObject::invokeMethod(fake, "Register", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, registered),
                            Q_ARG(QString, address));
  ASSERT_TRUE(registered);

  TFakeClock clock;
  SetReminderClock(&clock);
  vlk::TDM_Tolvane_Task_Rec t;
  t.task_caption = QStringLiteral("Night meal <b>");
  t.task_started = Local(2026, 6, 10, 22, 0).toUTC();
  t.task_finished = Local(2026, 6, 11, 1, 0).toUTC();
  t.task_reminder_mbs = 15;
  // The mark is made on 06-01, well before the reminder falls due at 21:45.
  t.task_reminder_date = ReminderMark(t.task_started, 15, Local(2026, 6, 1, 0, 0).toUTC());
  ASSERT_TRUE(db().NewTask(t, false));
  {
    QWidget main;
    TReminderNotifier notifier(db(), &main);
    const auto waitFor = [&](int aCount) {
      for (int i = 0; i < 100 && fake->Shown().size() < aCount; ++i)
        QTest::qWait(20);
      return fake->Shown().size();
    };
    // 22:00 minus the 15 reminder minutes is 21:45, so this first check is exactly due.
    clock.Now = Local(2026, 6, 10, 21, 45).toUTC();
    notifier.CheckNow();
    ASSERT_EQ(waitFor(1), 1);
    EXPECT_TRUE(notifier.Windows().isEmpty()) << "the desktop shows it";
    const auto shown = fake->Shown().first();
    EXPECT_EQ(shown.Summary, QStringLiteral("Night meal <b>"));
    // The end falls after midnight, so both ends carry a weekday and a date.
    EXPECT_EQ(shown.Body, QStringLiteral("Wed 2026-06-10 22:00 \u2013 Thu 2026-06-11 01:00"));
    EXPECT_EQ(shown.Actions, (QStringList{"snooze", "Snooze 5 minutes", "dismiss", "Dismiss"}));
    EXPECT_EQ(shown.Timeout, 0) << "stays until answered";
    // A second check at the same moment must not show the reminder again. waitFor(2) gives up
    // after 100 rounds of 20 ms and still counts 1.
    notifier.CheckNow();
    EXPECT_EQ(waitFor(2), 1) << "once";

    QMetaObject::invokeMethod(fake, "Click", Qt::BlockingQueuedConnection, Q_ARG(uint, 1u), Q_ARG(QString, "snooze"));
    // Gives the signal time to reach the notifier before the clock moves on.
    QTest::qWait(200);
    // Five minutes after the snooze the same occurrence returns as notification id 2.
    clock.Now = clock.Now.addSecs(5 * 60);
    notifier.CheckNow();
    ASSERT_EQ(waitFor(2), 2) << "back after the snooze";
    QMetaObject::invokeMethod(fake, "Click", Qt::BlockingQueuedConnection, Q_ARG(uint, 2u), Q_ARG(QString, "dismiss"));
    vlk::TDM_Tolvane_Task_Rec stored;
    // The dismiss arrives as a signal, so the stored task is polled for up to about two seconds
    // until its reminder date equals the start, which marks it dismissed.
    for (int i = 0; i < 100; ++i) {
      QTest::qWait(20);
      ASSERT_TRUE(db().FetchTask(stored, t.task_id));
      if (stored.task_reminder_date == t.task_started)
        break;
    }
    EXPECT_EQ(stored.task_reminder_date, t.task_started) << "dismissed";
  }
  // Teardown order: the clock is reset, the service is unregistered while its thread still runs,
  // the thread is stopped before the fake is deleted, and only then is the daemon killed.
  SetReminderClock(nullptr);
  QMetaObject::invokeMethod(fake, "Unregister", Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  delete fake;
  daemon.kill();
  daemon.waitForFinished(5000);
}

} // namespace

#include "test_reminderDesktop.moc"
