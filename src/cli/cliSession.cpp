/*
 * Provides three helpers for the command-line tool: a progress reporter on the error stream, a
 * write guard, and the kitchen that opens the two databases. The write guard refuses when the main
 * program holds the data folder. It checks the single-instance server first, then the lock file
 * beside the databases. TCliKitchen::Open checks that both files exist, takes the guard only for
 * writes, and then opens both databases with the database key. Close, also run by the destructor,
 * shuts them in the reverse order of opening.
 */
#include "cli/cliSession.h"

#include "storage/appConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace vlk::cli {

// ---------------------------------------------------------------- progress

TCliProgress::TCliProgress(TCliIo &aIo, bool aQuiet, const QString &aWhat)
    : fIo(aIo), fQuiet(aQuiet), fWhat(aWhat) {
  fStarted.start();
}

TCliProgress::~TCliProgress() { Finish(); }

void TCliProgress::Step(int aDone, int aTotal, const QString &aItem) {
  if (fQuiet)
    return;
  const qint64 now = fStarted.elapsed();
  // Runs shorter than one second print no progress at all.
  if (now < 1000)
    return;
  // A terminal is redrawn at most every 100 ms and a log gets a line at most every second; a
  // negative fLastShown lets the first report through.
  const qint64 every = fIo.ErrIsTerminal ? 100 : 1000;
  if (fLastShown >= 0 && now - fLastShown < every)
    return;
  fLastShown = now;
  // Clamping to 1 prevents division by zero when aTotal is 0.
  const int total = qMax(aTotal, 1);
  if (fIo.ErrIsTerminal) {
    constexpr int kWidth = 30;
    // aDone is clamped to 0..total, so the bar never overflows; for example, 5 of 20 gives 30*5/20
    // = 7 filled cells.
    const int filled = int(qint64(kWidth) * qBound(0, aDone, total) / total);
    QString line = QStringLiteral("\r%1 [%2%3] %4/%5 %6")
                       .arg(fWhat, QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char(' ')))
                       .arg(aDone)
                       .arg(aTotal)
                       .arg(aItem.left(30));
    // The leading \r returns to the line start, and padding to 100 characters erases the tail of a
    // longer earlier line.
    fIo.Err << line.leftJustified(100, QLatin1Char(' ')) << Qt::flush;
    fBarDrawn = true;
  } else {
    fIo.Err << fWhat << QStringLiteral(": %1/%2").arg(aDone).arg(aTotal)
            << (aItem.isEmpty() ? QString() : QStringLiteral(" ") + aItem) << Qt::endl;
  }
}

void TCliProgress::Finish() {
  // Only a drawn bar needs its line ended, and clearing the flag keeps the destructor's second
  // call from adding another newline.
  if (fBarDrawn)
    fIo.Err << Qt::endl;
  fBarDrawn = false;
}

// ------------------------------------------------------------------- guard

bool TWriteGuard::Acquire(const QString &aDataDir, QString &aError) {
  const auto running = [&aDataDir](const QString &aHolder) {
    return QStringLiteral("Tolvane is running on the kitchen in \"%1\"%2: close it before changing the data. "
                          "Reading commands work while it runs.")
        .arg(QDir::toNativeSeparators(aDataDir),
             aHolder.isEmpty() ? QString() : QStringLiteral(" (") + aHolder + QLatin1Char(')'));
  };
  {
    QLocalSocket s;
    s.connectToServer(SingleInstanceName(aDataDir));
    // An answer within one second means the main program is serving this folder; abort drops the
    // connection without sending anything.
    if (s.waitForConnected(1000)) {
      s.abort();
      aError = running({});
      return false;
    }
  }
  // The lock beside the databases: seen by a main program started with
  // another temporary folder, user or machine, where the server is not.
  auto lock = std::make_unique<TDataFolderLock>(aDataDir);
  // The lock is kept in fLock only when taken, so it stays held as long as the guard lives; on the
  // other results it is released on return.
  switch (lock->TryLock()) {
  case TDataFolderLock::TResult::Taken:
    fLock = std::move(lock);
    return true;
  case TDataFolderLock::TResult::Held:
    aError = running(lock->Holder());
    return false;
  case TDataFolderLock::TResult::Failed:
    aError = lock->ErrorText();
    return false;
  }
  return false;
}

// ----------------------------------------------------------------- kitchen

TCliKitchen::TCliKitchen() {
  // Only error messages are collected, and TakeErrors later turns them into the failure text.
  const TMessageSink sink = [this](TMessageKind aKind, const QString &aText) {
    if (aKind == TMessageKind::Error)
      fErrors << aText;
  };
  Sys.SetMessageSink(sink);
  Rec.SetMessageSink(sink);
  // The tool leaves the close-time work (vacuum, counters) to the main program.
  Sys.SetAutoVacuum(false);
  Rec.SetAutoVacuum(false);
}

TCliKitchen::~TCliKitchen() { Close(); }

bool TCliKitchen::Open(bool aWrite, QString &aError) {
  const QString dataDir = ProgramDataDir();
  const QString data = dataDir + QStringLiteral("Data/");
  const QString sysFile = data + QStringLiteral("appsys.db");
  const QString recFile = data + QStringLiteral("tolv_rec_data.db");
  // The tool never creates a kitchen: a mistyped folder must not become one.
  for (const QString &f : {recFile, sysFile})
    if (!QFileInfo(f).isFile()) {
      aError = QStringLiteral("No kitchen here: %1 does not exist (set TOLVANE_DATA_DIR, or start Tolvane once to "
                              "create it).")
                   .arg(QDir::toNativeSeparators(f));
      return false;
    }
  // The guard is taken after the existence check and before opening, so a refused write leaves
  // both databases closed.
  if (aWrite && !fGuard.Acquire(dataDir, aError))
    return false;
  const QString key = DatabaseKey();
  const std::pair<TdmUniSQLiteBase *, QString> modules[] = {{&Sys, sysFile}, {&Rec, recFile}};
  for (const auto &[db, file] : modules) {
    db->SetDatabaseFile(file);
    db->SetEnableForeignKeys(true);
    db->SetPassword(key);
    if (const int err = db->OpenDatabase(); err != 0) {
      // Messages gathered by the sink are preferred, and the generic text for the code is used
      // only when none arrived.
      aError = TakeErrors();
      if (aError.isEmpty())
        aError = TdmUniSQLiteBase::ErrorText(err);
      return false;
    }
  }
  // Only Rec is checked: a read-only open satisfies reads but fails a write request with its
  // stated reason.
  if (aWrite && Rec.ReadOnly()) {
    aError = Rec.ReadOnlyReason();
    return false;
  }
  return true;
}

void TCliKitchen::Close() {
  Rec.CloseDatabase();
  Sys.CloseDatabase();
}

QString TCliKitchen::TakeErrors() {
  // Errors "a" and "b" become "a b"; clearing them keeps a later failure from repeating old text.
  const QString s = fErrors.join(QLatin1Char(' '));
  fErrors.clear();
  return s;
}

} // namespace vlk::cli
