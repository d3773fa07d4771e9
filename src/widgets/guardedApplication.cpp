/*
 * Catches any exception escaping QApplication::notify, shows it in an error box through the UI
 * service and answers the event as unhandled, so the event loop goes on.
 */
#include "widgets/guardedApplication.h"

#include "model/uiService.h"

#include <exception>

TGuardedApplication::TGuardedApplication(int &aArgc, char **aArgv) : QApplication(aArgc, aArgv) {}

QString TGuardedApplication::FaultText(const QString &aWhat) {
  return QStringLiteral("The command could not be completed:\n%1").arg(aWhat);
}

bool TGuardedApplication::notify(QObject *aReceiver, QEvent *aEvent) {
  QString what;
  try {
    return QApplication::notify(aReceiver, aEvent);
  } catch (const std::exception &e) {
    what = QString::fromUtf8(e.what());
  } catch (...) {
    what = QStringLiteral("An unexpected error occurred.");
  }
  // Shown outside the handler: the message box runs its own event loop.
  if (fShowingFault) {
    qWarning("%s", qPrintable(FaultText(what)));
    return false;
  }
  fShowingFault = true;
  vlk::Ui().ShowErrorMessage(FaultText(what), true);
  fShowingFault = false;
  return false;
}
