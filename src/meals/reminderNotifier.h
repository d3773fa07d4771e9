#pragma once
// Calendar reminders on screen: checks TReminderSchedule at start (the
// reminders missed while the program was closed) and every half minute,
// and shows each due one as a desktop notification (through D-Bus, where a
// notification service runs) or else as a small window of its own, with
// "Snooze 5 minutes" and "Dismiss".
#include "meals/reminderSchedule.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
struct TDataModules;

class TReminderNotifier : public QObject {
  Q_OBJECT
public:
  enum TChannel { DesktopOrWindow, WindowOnly };
  TReminderNotifier(vlk::TdmTolvRec &aDb, QWidget *aWindowParent, TChannel aChannel = DesktopOrWindow);
  ~TReminderNotifier() override;

  // Checks now and then every aIntervalMs.
  void Start(int aIntervalMs = 30000);
  void CheckNow();
  // Whether the half-minute checks run (they stop when the events cannot be read).
  bool Checking() const { return fTimer.isActive(); }
  // The reminder windows open now (when the desktop shows none).
  QList<QWidget *> Windows() const;

  // What a reminder says: the caption, then its day and times in the
  // calendar's zone (and its location).
  static QString Title(const TDueReminder &aReminder);
  static QString Body(const TDueReminder &aReminder, const QTimeZone &aZone);

private Q_SLOTS:
  void DesktopAction(uint aID, const QString &aAction);
  void DesktopClosed(uint aID, uint aReason);

private:
  void ShowWindow(const TDueReminder &aReminder);
  bool ShowOnDesktop(const TDueReminder &aReminder);
  void Answer(const TDueReminder &aReminder, bool aSnooze);

  vlk::TdmTolvRec &fDb;
  QPointer<QWidget> fWindowParent;
  TChannel fChannel;
  TReminderSchedule fSchedule;
  QTimer fTimer;
  bool fDesktopConnected = false;
  QHash<uint, TDueReminder> fOnDesktop;
  QList<QPointer<QWidget>> fWindows;
};

// The main program's reminders, for the life of aMainWindow.
void StartReminders(const TDataModules &aModules, QWidget *aMainWindow);
