#pragma once
// What every command of the command-line tool shares: its output streams,
// the progress line, the kitchen's databases opened as the main program
// opens them, and the guard that keeps it from writing while the main
// program runs.
#include "storage/datamoduleSystem.h"
#include "storage/dataFolderLock.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace vlk::cli {

// Exit status of a command.
enum TExit : int { ExitOk = 0, ExitUsage = 1, ExitData = 2 };

// Where a command writes: results to Out, messages and progress to Err.
struct TCliIo {
  QTextStream &Out;
  QTextStream &Err;
  bool ErrIsTerminal = false;
};

// Progress of work that takes a while: nothing during its first second,
// then a bar redrawn in place on a terminal or a line every second
// otherwise. Quiet shows nothing.
class TCliProgress {
public:
  TCliProgress(TCliIo &aIo, bool aQuiet, const QString &aWhat);
  ~TCliProgress();
  Q_DISABLE_COPY_MOVE(TCliProgress)

  void Step(int aDone, int aTotal, const QString &aItem = {});
  void Finish();

private:
  TCliIo &fIo;
  bool fQuiet;
  QString fWhat;
  QElapsedTimer fStarted;
  qint64 fLastShown = -1;
  bool fBarDrawn = false;
};

// Holds the main program's lock while the tool writes: a main program
// started meanwhile waits until the tool is done.
class TWriteGuard {
public:
  // False with aError (for the user) when the main program runs on this
  // data folder or another writer holds it.
  bool Acquire(const QString &aDataDir, QString &aError);

private:
  std::unique_ptr<TDataFolderLock> fLock;
};

// The kitchen of $TOLVANE_DATA_DIR / $TOLVANE_CONFIG with its key from the
// configuration. Errors of the modules are collected for the caller.
class TCliKitchen {
public:
  TCliKitchen();
  ~TCliKitchen();
  Q_DISABLE_COPY_MOVE(TCliKitchen)

  // Opens both databases; false with aError when the kitchen has none yet
  // or they do not open. With aWrite the main program must not run; a file
  // the main program would open read-only refuses writing too.
  bool Open(bool aWrite, QString &aError);
  void Close();

  // Module errors reported since the last call, joined; empty when none.
  QString TakeErrors();

  TdmSystem Sys;
  TdmTolvRec Rec;

private:
  TWriteGuard fGuard;
  QStringList fErrors;
};

} // namespace vlk::cli
