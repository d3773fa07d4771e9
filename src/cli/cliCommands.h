#pragma once
// The subcommands of the command-line tool `tolv`. Each parses its own
// options (--help on every one), writes results to the output stream and
// messages to the error stream, and returns the exit status: 0 success, 1 a
// mistake on the command line, 2 a data or I/O error.
#include "cli/cliSession.h"

#include <QStringList>

namespace vlk::cli {

// aArgs without the program name: {"show", "12", "--format", "json"}.
int RunTolv(const QStringList &aArgs, TCliIo &aIo);

// The whole help of the tool (also the source of its man page).
QString TolvHelp();

// Commands that need the web engine (PDF output) tell the program's main
// to start a GUI application (offscreen) before running them.
bool NeedsWebEngine(const QStringList &aArgs);

} // namespace vlk::cli
