#pragma once
// One run of the conversion utility without its window: the folders, the
// version-1 tables and the destination module, prepared as the window's
// creation does, then the import. The window and the headless mode both
// drive it.
#include "v1import/datamoduleTolvRecParadox.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "v1import/v1ImportRun.h"
#include "v1import/v1ImportSettings.h"

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace vlk {

class TV1ImportSession {
public:
  TV1ImportSession(TV1CommandLine aCommandLine, TV1Folders aFolders);
  ~TV1ImportSession();
  TV1ImportSession(const TV1ImportSession &) = delete;
  TV1ImportSession &operator=(const TV1ImportSession &) = delete;

  // Checks the command line and the version-1 folder, opens the version-1
  // tables and sets up the destination. False with StartupError when the
  // import cannot run.
  bool Prepare();
  const QString &StartupError() const { return fStartupError; }
  // Whether Prepare failed for want of the version-1 data folder.
  bool DataDirMissing() const { return fDataDirMissing; }
  // Another version-1 data folder (the network folder follows it when it
  // was the data folder); Prepare again afterwards.
  void SetDataDir(const QString &aDir);

  const TV1CommandLine &CommandLine() const { return fCommandLine; }
  const TV1Folders &Folders() const { return fFolders; }
  QString Destination() const { return fDest.DatabaseFile(); }
  TdmTolvRec_v1 &Source() { return fSource; }
  TdmTolvRec &DestinationModule() { return fDest; }

  TV1ImportResult Import(const TV1ImportRun::TStep &aStep, const TV1ImportRun::TKeepPartial &aKeepPartial = {});

  // Closes both databases and removes the private work folder when it is
  // the session's own.
  void Finish();

private:
  TV1CommandLine fCommandLine;
  TV1Folders fFolders;
  TdmTolvRec_v1 fSource;
  TdmTolvRec fDest;
  QString fStartupError;
  bool fDataDirMissing = false;
  bool fFinished = false;
  std::unique_ptr<QTemporaryDir> fWorkDir; // the private work folder when none was given
};

// The utility without a window: the import with progress and the outcome
// on aErr, no questions. Returns the exit status.
int RunV1ImportHeadless(const TV1CommandLine &aCommandLine, std::FILE *aErr = stderr);

} // namespace vlk
