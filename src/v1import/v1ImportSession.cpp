/*
 * Drives one conversion from start to end. Prepare checks the parsed command line and makes a
 * private work folder when none was configured. It then checks and opens the version-1 tables,
 * creates the version-2 data folder and points the destination module at its file with the key and
 * foreign keys on. Import hands both modules to a fresh TV1ImportRun. Finish closes both databases
 * and removes the session's own work folder only once, and the destructor calls it too. The
 * headless entry chains these steps and writes to a stream.
 */
#include "v1import/v1ImportSession.h"

#include "storage/appConfig.h"
#include "storage/messageCollector.h"

#include <QDir>
#include <QFileInfo>

namespace vlk {

TV1ImportSession::TV1ImportSession(TV1CommandLine aCommandLine, TV1Folders aFolders)
    : fCommandLine(std::move(aCommandLine)), fFolders(std::move(aFolders)) {}

TV1ImportSession::~TV1ImportSession() { Finish(); }

void TV1ImportSession::SetDataDir(const QString &aDir) {
  // The tables opened from the old folder are closed first, so the next Prepare opens them again
  // from aDir.
  fSource.CloseDatabase();
  // The network folder follows only when it was unset or equal to the data folder; a separately
  // configured network folder stays.
  if (fFolders.NetDir.isEmpty() || fFolders.NetDir == fFolders.DataDir)
    fFolders.NetDir = aDir;
  fFolders.DataDir = aDir;
}

bool TV1ImportSession::Prepare() {
  // Both are cleared on each call, so Prepare can run again after SetDataDir.
  fStartupError.clear();
  fDataDirMissing = false;
  if (!fCommandLine.Error.isEmpty()) {
    fStartupError = fCommandLine.Error;
    return false;
  }
  if (fFolders.PrivDir.isEmpty()) {
    // A folder of our own with a name nobody else has: only it is removed.
    auto dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tolv_v1_import-XXXXXX")));
    // When the temporary folder cannot be made, nothing is kept and PrivDir stays empty.
    if (dir->isValid()) {
      fFolders.PrivDir = dir->path();
      fWorkDir = std::move(dir);
    }
  }
  if (fFolders.DataDir.isEmpty()) {
    fDataDirMissing = true;
    fStartupError = QStringLiteral("No version 1 data folder is set (Directories/Data of the configuration).  "
                                   "Unable to import data!");
    return false;
  }
  if (!QFileInfo(fFolders.DataDir).isDir()) {
    fDataDirMissing = true;
    fStartupError = QStringLiteral("Data Directory \"%1\" does not exist!.  Unable to import data!")
                        .arg(QDir::toNativeSeparators(fFolders.DataDir));
    return false;
  }
  switch (fSource.OpenDatabase(fFolders.DataDir, fFolders.NetDir, fFolders.PrivDir)) {
  case TdmTolvRec_v1::v1Ok:
    break;
  case TdmTolvRec_v1::v1ConnectFailed:
    fStartupError = fSource.ErrorText();
    return false;
  case TdmTolvRec_v1::v1NoPrivDir:
    fStartupError = QStringLiteral("The private work folder could not be created in \"%1\".")
                        .arg(QDir::toNativeSeparators(QDir::tempPath()));
    return false;
  default:
    fStartupError = QStringLiteral("The version-1 folders are not set.");
    return false;
  }
  // mkpath also returns true when the folder already exists.
  if (!QDir().mkpath(fFolders.V2DataDir)) {
    fStartupError = QStringLiteral("The data folder \"%1\" cannot be created.")
                        .arg(QDir::toNativeSeparators(fFolders.V2DataDir));
    return false;
  }
  fDest.SetDatabaseFile(V1Destination(fFolders, fCommandLine.DestFile));
  fDest.SetPassword(DatabaseKey());
  fDest.SetEnableForeignKeys(true);
  return true;
}

TV1ImportResult TV1ImportSession::Import(const TV1ImportRun::TStep &aStep,
                                         const TV1ImportRun::TKeepPartial &aKeepPartial) {
  TV1ImportRun run(fSource, fDest);
  return run.Run(aStep, aKeepPartial);
}

void TV1ImportSession::Finish() {
  if (fFinished)
    return;
  fFinished = true;
  fSource.CloseDatabase();
  {
    // The collector takes what the module reports while closing, so those messages go nowhere.
    TMessageCollector ignored(fDest); // errors ignored at the end
    fDest.CloseDatabase();
  }
  if (fWorkDir) {
    fFolders.PrivDir.clear();
    fWorkDir.reset(); // removes it
  }
}

int RunV1ImportHeadless(const TV1CommandLine &aCommandLine, std::FILE *aErr) {
  TV1ImportSession session(aCommandLine, V1Folders());
  if (!session.Prepare()) {
    std::fprintf(aErr, "%s\n", qPrintable(session.StartupError()));
    return 2;
  }
  // With 2500 recipes, lines appear at 1000, 2000 and 2500.
  constexpr int kReportEvery = 1000;
  const TV1ImportResult result = session.Import(
      [aErr](int aCount, int aTotal) {
        if (aCount % kReportEvery == 0 || aCount == aTotal)
          std::fprintf(aErr, "%s\n",
                       qPrintable(QStringLiteral("Processing recipe %1 of %2 recipes...").arg(aCount).arg(aTotal)));
        return true;
      },
      [&aCommandLine](const TV1ImportResult &) { return aCommandLine.KeepPartial; });
  const QString message = result.Message();
  if (!message.isEmpty())
    std::fprintf(aErr, "%s\n", qPrintable(message));
  // The destructor's later call to Finish then does nothing.
  session.Finish();
  return result.ExitCode();
}

} // namespace vlk
