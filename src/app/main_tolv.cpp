// tolv: the kitchen's data from the command line. Runs without a window; the
// commands that write PDF files start the web engine offscreen.
#include "cli/cliCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <memory>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  std::unique_ptr<QCoreApplication> app;
  if (vlk::cli::NeedsWebEngine(args)) {
    // The pages are laid out by the web engine, which needs a GUI
    // application; nothing is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setOrganizationName(QStringLiteral("Velk"));
  QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));

  QTextStream out(stdout);
  QTextStream err(stderr);
  vlk::cli::TCliIo io{out, err, ::isatty(STDERR_FILENO) == 1};
  const int rc = vlk::cli::RunTolv(args, io);
  out.flush();
  err.flush();
  return rc;
}
