#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vlk {

// Verified copies of our encrypted database files and their checked return.
// No widgets and no open modules: callers close what they hold first (the
// main window's data commands, the command-line tool).

// "yyyyMMdd_HHmmss" of aWhen, e.g. 20130305_143201.
QString BackupStamp(const QDateTime &aWhen);
// aBaseName + "_BU_" + aStamp + ".db", e.g. tolv_rec_data_BU_20130305_143201.db.
QString BackupFileName(const QString &aBaseName, const QString &aStamp);

// Error is empty when Ok; otherwise plain words naming the file.
struct TFileVerdict {
  bool Ok = false;
  QString Error;
};

// Whether aFile is a whole file of ours: it opens with aKey, PRAGMA
// integrity_check answers "ok", it holds every table of aRequiredTables and it
// is not aLiveFile (the same file under another name included). Read-only.
TFileVerdict VerifyDatabaseFile(const QString &aFile, const QString &aKey, const QStringList &aRequiredTables,
                                const QString &aLiveFile = {});

// Copies aSource to aTarget through a temporary name in aTarget's folder,
// flushed to disk, opened with aKey and checked (integrity_check, the row
// count of every table equal to aSource's) before it is renamed to aTarget.
// Any failure removes the partial copy. Nobody may write aSource meanwhile.
TFileVerdict VerifiedCopy(const QString &aSource, const QString &aTarget, const QString &aKey);

// The same as VerifiedCopy for a file that another program may have open
// and write meanwhile (the main program while `tolv backup` runs): one
// committed state of aSource copied through the online backup under aKey,
// checked against the row counts of that same state. A writer holding the
// file is waited for up to aBusyWaitMs.
TFileVerdict VerifiedSnapshot(const QString &aSource, const QString &aTarget, const QString &aKey,
                              int aBusyWaitMs = 10000);

struct TReplaceResult {
  bool Ok = false;
  QString Error;
  QString SafetyCopy; // the replaced file kept beside it; empty when none was made
};

// Puts aBackup in place of aLiveFile (closed by the caller): aBackup verified
// first (nothing changes when it fails), the live file kept as a timestamped
// safety copy in its folder, aBackup copied to a temporary name beside the
// live file and renamed over it (durable). Any later failure puts the safety
// copy back; after a success only the three newest safety copies stay.
TReplaceResult ReplaceWithVerified(const QString &aBackup, const QString &aLiveFile, const QString &aKey,
                                   const QStringList &aRequiredTables);

// Of the safety copies of aLiveFile in its folder (base_safety_<stamp>.db,
// made by ReplaceWithVerified, which calls this after each replace), keeps
// the aKeep newest by their stamp and removes the others; the removed files.
QStringList PruneSafetyCopies(const QString &aLiveFile, int aKeep = 3);

// The settings copy ("appsys*.db" in aRecipeBackup's folder) to restore with
// aRecipeBackup: the one with the same "_BU_" stamp, else the one whose name
// sorts last ignoring case; empty when the folder holds none.
QString PairedSystemBackup(const QString &aRecipeBackup);

// Removes what a backup or restore cut short left in aFolder: the hidden
// copies ".<name>_BU_<stamp>.db.copying" and the "<file>.db.restoring" and
// "<file>.db.putback" files (with aRestoresToo), each with its journal.
// Returns the names removed. In the data folder only under the kitchen's
// lock, so that no restore is writing one.
QStringList RemoveLeftoverCopies(const QString &aFolder, bool aRestoresToo = true);

// Tables a recipe file and a settings file must hold to be restored.
QStringList RecipeFileTables();
QStringList SystemFileTables();

} // namespace vlk
