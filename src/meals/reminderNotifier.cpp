/*
 * Shows the reminders that TReminderSchedule reports due. Each one goes to the freedesktop
 * Notifications service on the D-Bus session bus or, with WindowOnly or when that fails, to a
 * non-modal stay-on-top dialog. A timer drives CheckNow, which polls the schedule and stops itself
 * once a read fails. Desktop notifications are kept by server id in fOnDesktop so the
 * ActionInvoked and NotificationClosed signals can be matched back to them. Both paths end in
 * Answer, which snoozes or dismisses in the schedule, and dialogs delete themselves on close while
 * fWindows tracks them through guarded pointers.
 */
#include "meals/reminderNotifier.h"

#include "shell/unitDataModules.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Action keys sent in Notify's action list and compared in DesktopAction; the labels below serve
// both the desktop buttons and the dialog buttons.
const QString kSnoozeAction = QStringLiteral("snooze");
const QString kDismissAction = QStringLiteral("dismiss");
const QString kSnoozeText = QStringLiteral("Snooze 5 minutes");
const QString kDismissText = QStringLiteral("Dismiss");
// In the Desktop Notifications specification, reason 2 in NotificationClosed means the user
// dismissed the notification.
constexpr uint kClosedByUser = 2;

} // namespace

// The timer is connected here but runs only after Start.
TReminderNotifier::TReminderNotifier(vlk::TdmTolvRec &aDb, QWidget *aWindowParent, TChannel aChannel)
    : fDb(aDb), fWindowParent(aWindowParent), fChannel(aChannel), fSchedule(aDb) {
  connect(&fTimer, &QTimer::timeout, this, &TReminderNotifier::CheckNow);
}

// Dialogs already closed have deleted themselves and left a null QPointer; deleting null does
// nothing.
TReminderNotifier::~TReminderNotifier() {
  for (const QPointer<QWidget> &w : std::as_const(fWindows))
    delete w.data();
}

void TReminderNotifier::Start(int aIntervalMs) {
  fTimer.start(aIntervalMs);
  // Called after start so a first failed read stops the timer at once; in the other order, start
  // would restart it.
  CheckNow(); // may stop it again
}

// With the store not connected, nothing is polled but the timer keeps running, so a later check
// can still succeed.
void TReminderNotifier::CheckNow() {
  if (!fDb.Connected())
    return;
  // Poll marks each returned reminder as shown, so each falls back to a window whenever the
  // desktop path reports false.
  for (const TDueReminder &r : fSchedule.Poll())
    if (fChannel == WindowOnly || !ShowOnDesktop(r))
      ShowWindow(r);
  // A file that cannot be read says so once, not every half minute.
  if (fSchedule.ReadFailed())
    fTimer.stop();
}

QList<QWidget *> TReminderNotifier::Windows() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &w : fWindows)
    if (w)
      out << w.data();
  return out;
}

QString TReminderNotifier::Title(const TDueReminder &aReminder) {
  return aReminder.Caption.isEmpty() ? QStringLiteral("Calendar event") : aReminder.Caption;
}

// Start and finish on the same day give "ddd yyyy-MM-dd HH:mm – HH:mm"; across days the finish
// repeats the full date.
QString TReminderNotifier::Body(const TDueReminder &aReminder, const QTimeZone &aZone) {
  const QDateTime start = aReminder.Start.toTimeZone(aZone);
  const QDateTime finish = aReminder.Finish.toTimeZone(aZone);
  QString text = start.toString(QStringLiteral("ddd yyyy-MM-dd HH:mm")) + QStringLiteral(" \u2013 ") +
                 (finish.date() == start.date() ? finish.toString(QStringLiteral("HH:mm"))
                                                : finish.toString(QStringLiteral("ddd yyyy-MM-dd HH:mm")));
  if (!aReminder.Location.isEmpty())
    text += QLatin1Char('\n') + aReminder.Location;
  return text;
}

// Returns false when there is no session bus or notification service, when the signals cannot be
// connected, or when Notify fails or returns id 0; the caller then shows a window. The signals are
// connected once and remembered in fDesktopConnected.
bool TReminderNotifier::ShowOnDesktop(const TDueReminder &aReminder) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value())
    return false;
  if (!fDesktopConnected) {
    fDesktopConnected =
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(DesktopAction(uint, QString))) &&
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(DesktopClosed(uint, uint)));
    if (!fDesktopConnected)
      return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  // Urgency byte 1 is "normal"; "resident" keeps the notification up after an action is invoked.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
  hints.insert(QStringLiteral("resident"), true);
  // The body may be read as markup: the texts are the user's.
  call << QStringLiteral("Tolvane") << uint(0) << QStringLiteral("appointment-soon") << Title(aReminder)
       << Body(aReminder, fDb.CalendarTimeZone()).toHtmlEscaped()
       << QStringList{kSnoozeAction, kSnoozeText, kDismissAction, kDismissText} << hints << int(0);
  // Blocks for up to 5000 ms waiting for the notification id.
  const QDBusReply<uint> reply = bus.call(call, QDBus::Block, 5000);
  if (!reply.isValid() || reply.value() == 0)
    return false;
  fOnDesktop.insert(reply.value(), aReminder);
  return true;
}

// Ids not in fOnDesktop belong to other programs or were already answered. The entry is removed
// before answering, so the later NotificationClosed for this id is ignored; any action other than
// snooze dismisses.
void TReminderNotifier::DesktopAction(uint aID, const QString &aAction) {
  const auto found = fOnDesktop.constFind(aID);
  if (found == fOnDesktop.constEnd())
    return;
  const TDueReminder r = *found;
  fOnDesktop.remove(aID);
  Answer(r, aAction == kSnoozeAction);
  // Because of the resident hint the notification stays on screen after an action, so it is closed
  // explicitly.
  QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
  close << aID;
  QDBusConnection::sessionBus().send(close);
}

void TReminderNotifier::DesktopClosed(uint aID, uint aReason) {
  const auto found = fOnDesktop.constFind(aID);
  if (found == fOnDesktop.constEnd())
    return;
  const TDueReminder r = *found;
  fOnDesktop.remove(aID);
  // Closed by the user: seen. Otherwise it stays due for the next start.
  if (aReason == kClosedByUser)
    Answer(r, false);
}

// The labels are plain text so the user's text is never read as rich text. Closing through the
// title bar calls neither button, which leaves the reminder unanswered.
void TReminderNotifier::ShowWindow(const TDueReminder &aReminder) {
  // Non-modal: the kitchen keeps working while it is up.
  auto *w = new QDialog(fWindowParent, Qt::Window | Qt::WindowStaysOnTopHint);
  w->setObjectName(QStringLiteral("dlgReminder"));
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setModal(false);
  w->setWindowTitle(QStringLiteral("Reminder"));
  auto *layout = new QVBoxLayout(w);
  auto *title = new QLabel(Title(aReminder), w);
  title->setObjectName(QStringLiteral("lblCaption"));
  title->setTextFormat(Qt::PlainText);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  auto *body = new QLabel(Body(aReminder, fDb.CalendarTimeZone()), w);
  body->setObjectName(QStringLiteral("lblTime"));
  body->setTextFormat(Qt::PlainText);
  layout->addWidget(title);
  layout->addWidget(body);
  auto *buttons = new QDialogButtonBox(w);
  QPushButton *snooze = buttons->addButton(kSnoozeText, QDialogButtonBox::ActionRole);
  snooze->setObjectName(QStringLiteral("btnSnooze"));
  QPushButton *dismiss = buttons->addButton(kDismissText, QDialogButtonBox::AcceptRole);
  dismiss->setObjectName(QStringLiteral("btnDismiss"));
  dismiss->setDefault(true);
  layout->addWidget(buttons);
  // The dialog is the context object, so these connections go away with it; each lambda holds its
  // own copy of the reminder.
  connect(snooze, &QPushButton::clicked, w, [this, w, aReminder] {
    Answer(aReminder, true);
    w->close();
  });
  connect(dismiss, &QPushButton::clicked, w, [this, w, aReminder] {
    Answer(aReminder, false);
    w->close();
  });
  // Entries left null by closed dialogs are pruned before adding, so the list does not grow
  // without end.
  fWindows.removeAll(nullptr);
  fWindows << w;
  w->show();
}

// The result of Dismiss is not used; a failed write leaves the reminder due for the next start.
void TReminderNotifier::Answer(const TDueReminder &aReminder, bool aSnooze) {
  if (aSnooze)
    fSchedule.Snooze(aReminder);
  else
    fSchedule.Dismiss(aReminder);
}

// The notifier is parented to the main window and is deleted with it; it uses the default channel
// and a 30000 ms interval.
void StartReminders(const TDataModules &aModules, QWidget *aMainWindow) {
  if (!aModules.dmTolvRec || !aMainWindow)
    return;
  auto *notifier = new TReminderNotifier(*aModules.dmTolvRec, aMainWindow);
  notifier->setParent(aMainWindow);
  notifier->Start();
}
