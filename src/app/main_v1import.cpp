// tolv_v1_import: converts the version-1 tables into a new recipe database.
// With a display it is a small window; without one (or with --headless) it
// runs the import at once, reports on stderr and asks nothing. The exit
// status tells the caller the outcome: 0 complete, 1 cancelled, 2 failed
// (also when recipes failed and the converted ones were kept). --help (-h)
// prints the usage.
#include "v1import/ui/unitFormMain.h"
#include "v1import/ui/v1ImportDialogs.h"
#include "v1import/v1ImportSession.h"
#include "storage/appConfig.h"
#include "storage/dataFolderLock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <cstdio>

namespace {

bool HaveDisplay() {
  // A platform without a screen would show a window nobody can click.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM").trimmed().toLower();
  if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
    return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !platform.isEmpty();
}

QStringList Arguments(int argc, char **argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  return args;
}

// Run on its own, the converter must not replace the kitchen under a main
// program that has it open (whatever that one's temporary folder): the
// kitchen's lock is taken for the run. The main program's own hand-over,
// which closed its database first, holds the lock itself as our parent.
// Empty when the conversion may run, else why not.
QString TakeKitchen(vlk::TDataFolderLock &aLock) {
  const QString dataDir = vlk::ProgramDataDir();
  const auto running = [&dataDir](const QString &aHolder) {
    return QStringLiteral("Tolvane is running on the kitchen in \"%1\"%2. Close it first, or convert from its "
                          "\"Import v1 Data\" command.")
        .arg(QDir::toNativeSeparators(dataDir),
             aHolder.isEmpty() ? QString() : QStringLiteral(" (") + aHolder + QLatin1Char(')'));
  };
  switch (aLock.TryLock(0, true)) {
  case vlk::TDataFolderLock::TResult::Taken:
    break;
  case vlk::TDataFolderLock::TResult::Held:
    return aLock.HeldByParent() ? QString() : running(aLock.Holder());
  case vlk::TDataFolderLock::TResult::Failed:
    return {}; // a folder that cannot be written fails at its own step, naming it
  }
  QLocalSocket s;
  s.connectToServer(vlk::SingleInstanceName(dataDir));
  if (s.waitForConnected(1000)) {
    s.abort();
    return running({});
  }
  return {};
}

} // namespace

int main(int argc, char **argv) {
  const vlk::TV1CommandLine command = vlk::ParseV1CommandLine(Arguments(argc, argv));
  if (command.Help) {
    // Needs no display and touches nothing.
    std::fputs(vlk::V1ImportUsage().toLocal8Bit().constData(), stdout);
    return 0;
  }
  vlk::TDataFolderLock kitchenLock(vlk::ProgramDataDir());
  if (const QString refused = TakeKitchen(kitchenLock); !refused.isEmpty()) {
    std::fprintf(stderr, "%s\n", refused.toLocal8Bit().constData());
    if (!command.Headless && HaveDisplay()) {
      QApplication app(argc, argv);
      TV1ImportDialogs dialogs;
      dialogs.ShowErrorMessage(refused, true);
    }
    return 2;
  }
  if (command.Headless || !HaveDisplay()) {
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velk"));
    app.setApplicationName(QStringLiteral("tolv_v1_import"));
    return vlk::RunV1ImportHeadless(command);
  }
  QApplication app(argc, argv);
  app.setOrganizationName(QStringLiteral("Velk"));
  app.setApplicationName(QStringLiteral("V1 -> V2 Data Import Utility"));
  TV1ImportDialogs dialogs;
  vlk::SetUiService(&dialogs);
  int status = 2;
  {
    vlk::TV1ImportSession session(command, vlk::V1Folders());
    TfrmMain frmMain(session);
    frmMain.show();
    frmMain.FormCreate();
    app.exec();
    status = frmMain.ExitCode();
  }
  vlk::SetUiService(nullptr);
  return status;
}
