#pragma once
// The subcommands of the command-line tool `tolv`. Each parses its own
// options (--help on every one), writes results to the output stream and
// messages to the error stream, and returns the exit status: 0 success, 1 a
// mistake on the command line, 2 a data or I/O error.
#include "cli/cliSession.h"

#include <QStringList>
#include <functional>

namespace vlk::cli {

// aArgs without the program name: {"show", "12", "--format", "json"}.
int RunTolv(const QStringList &aArgs, TCliIo &aIo);

// The whole help of the tool (also the source of its man page).
QString TolvHelp();

// Commands that need the web engine (PDF output) tell the program's main
// to start a GUI application (offscreen) before running them.
bool NeedsWebEngine(const QStringList &aArgs);

// PDF output lives in the cookbook library; the program installs it.
struct TPdfServices {
  // One PDF of the items (ids in tree order), a recipe a page, a title page
  // and a table of contents when asked. False with aError.
  std::function<bool(TCliKitchen &, const QList<qint64> &aItems, const QString &aTitle, bool aToc,
                     const QString &aFile, TCliProgress &, QString &aError)>
      Cookbook;
  // A meal's documents as its print run makes them: the prep sheet alone, or all.
  std::function<bool(TCliKitchen &, qint64 aMeal, bool aAll, const QString &aFile, TCliProgress &, QString &aError)>
      MealPdf;
};
void SetPdfServices(TPdfServices aServices);

} // namespace vlk::cli
