#pragma once
// The application object of the windowed programs: an exception that
// escapes an event handler (a slot, a timer, a paint) is shown through the
// UI service and the event loop goes on, so open windows and unsaved tabs
// survive a fault in one command.
#include <QApplication>

class TGuardedApplication : public QApplication {
  Q_OBJECT
public:
  TGuardedApplication(int &aArgc, char **aArgv);

  bool notify(QObject *aReceiver, QEvent *aEvent) override;

  // The text shown for an exception that reached the event loop.
  static QString FaultText(const QString &aWhat);

private:
  // A fault while its message is up (a paint that throws each time the box
  // uncovers it) is written to the log, not shown in a box over the box.
  bool fShowingFault = false;
};
