/*
 * Makes and restores verified copies of the program's encrypted SQLite files. Each copy goes to a
 * temporary name beside its target and is reopened read-only through TReadOnlyDb under the key. It
 * must pass integrity_check and match its source's row count in every table before a rename gives
 * it the final name and the folder is synced. VerifiedCopy copies the bytes of a file nobody
 * writes; VerifiedSnapshot uses the online backup inside one read transaction. ReplaceWithVerified
 * verifies a backup, keeps the live file as a safety copy, renames the checked copy over it, and
 * copies the safety copy back if the result fails.
 */
#include "storage/backupFiles.h"

#include "storage/compactCopy.h"
#include "storage/datamoduleTolvRecipesConst.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlk {

namespace {

const QString kSystemBaseName = QStringLiteral("appsys");

QString Quoted(const QString &aFile) { return TdmUniSQLiteBase::FileAndFolder(aFile); }

// Reads errno, so callers call it straight after the failing step, before anything else can change
// errno.
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A read-only connection (RAII) keyed before its first access.
class TReadOnlyDb {
public:
  // Any failure is kept in fCode and fError, and the object then serves only Ok, Code and Error.
  // With an empty key sqlite3_key_v2 is skipped and the file is read unencrypted. A busy timeout
  // is set only for a positive aBusyWaitMs.
  TReadOnlyDb(const QString &aFile, const QString &aKey, int aBusyWaitMs = 0) {
    int rc = sqlite3_open_v2(QFile::encodeName(aFile).constData(), &fDb, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
      // With extended codes on, Code() can carry more than the primary code, which is why
      // OpenFailure masks it with 0xff.
      sqlite3_extended_result_codes(fDb, 1);
      if (aBusyWaitMs > 0)
        sqlite3_busy_timeout(fDb, aBusyWaitMs);
      const QByteArray key = aKey.toUtf8();
      if (!key.isEmpty())
        rc = sqlite3_key_v2(fDb, "main", key.constData(), int(key.size()));
    }
    // The first real access: fails here when the key does not fit.
    char *msg = nullptr;
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(fDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      fCode = rc;
      // The text prefers exec's own message, then the connection's message, and finally the
      // generic text for rc when open left no handle.
      fError = msg ? QString::fromUtf8(msg) : (fDb ? QString::fromUtf8(sqlite3_errmsg(fDb))
                                                   : QString::fromUtf8(sqlite3_errstr(rc)));
    }
    sqlite3_free(msg);
  }
  // sqlite3_close accepts a null handle, so a failed open needs no special case.
  ~TReadOnlyDb() { sqlite3_close(fDb); }
  TReadOnlyDb(const TReadOnlyDb &) = delete;
  TReadOnlyDb &operator=(const TReadOnlyDb &) = delete;

  bool Ok() const { return fCode == SQLITE_OK; }
  int Code() const { return fCode; }
  const QString &Error() const { return fError; }

  // All rows of the first column as text; false on error.
  bool Column(const QByteArray &aSql, QStringList &aOut) const {
    sqlite3_stmt *st = nullptr;
    // A failed prepare leaves st null, which sqlite3_finalize accepts. Only SQLITE_DONE counts as
    // success, so an error partway through returns false while the rows already read stay in aOut.
    int rc = sqlite3_prepare_v2(fDb, aSql.constData(), int(aSql.size()), &st, nullptr);
    if (rc == SQLITE_OK)
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        aOut << (t ? QString::fromUtf8(t) : QString());
      }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  }
  std::optional<qint64> Int(const QByteArray &aSql) const {
    QStringList rows;
    bool ok = false;
    // nullopt when the query fails, returns no row, or its first value is not integer text. A NULL
    // value arrives as an empty string, which toLongLong rejects.
    const qint64 v = Column(aSql, rows) && !rows.isEmpty() ? rows.first().toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(v) : std::nullopt;
  }
  QString LastMessage() const { return QString::fromUtf8(sqlite3_errmsg(fDb)); }
  sqlite3 *Handle() const { return fDb; }
  bool Exec(const char *aSql) const { return sqlite3_exec(fDb, aSql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  // What integrity_check finds; empty when the file is whole. A file shorter
  // than its pages (a copy cut off) is damaged whatever the check says.
  QString Problems() const {
    const std::optional<qint64> pageSize = Int("PRAGMA page_size"), pages = Int("PRAGMA page_count");
    QStringList found;
    if (!Column("PRAGMA integrity_check(20)", found))
      return LastMessage();
    // A whole file yields one "ok" row; otherwise at most 20 problem rows remain after the
    // removal.
    found.removeAll(QStringLiteral("ok"));
    // For example, page_size 4096 and page_count 10 need 40960 bytes, so a file of 32768 bytes
    // gets the extra problem.
    if (found.isEmpty() && pageSize && pages && QFileInfo(QString::fromUtf8(sqlite3_db_filename(fDb, "main"))).size() <
                                                    *pageSize * *pages)
      found << QStringLiteral("the file is shorter than its content");
    return found.join(QStringLiteral("; "));
  }

  // Row count of every table, the internal ones included.
  bool Counts(QMap<QString, qint64> &aOut, QString &aError) const {
    QStringList tables;
    if (!Column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", tables)) {
      aError = LastMessage();
      return false;
    }
    for (const QString &t : std::as_const(tables)) {
      // The table names come from the file itself, so they are quoted as identifiers.
      const std::optional<qint64> n = Int("SELECT count(*) FROM " + TdmUniSQLiteBase::QuoteIdent(t).toUtf8());
      if (!n) {
        aError = LastMessage();
        return false;
      }
      // Stops at the first table that cannot be counted, so aOut may already hold the counts read
      // before it.
      aOut.insert(t, *n);
    }
    return true;
  }

  // Errors are ignored here. A failed query gives a short or empty list, which VerifyDatabaseFile
  // then reports as missing tables.
  QStringList Tables() const {
    QStringList t;
    Column("SELECT name FROM sqlite_master WHERE type = 'table'", t);
    return t;
  }

private:
  sqlite3 *fDb = nullptr;
  int fCode = SQLITE_OK;
  QString fError;
};

// Why aFile did not open, in words naming it.
QString OpenFailure(const QString &aFile, const TReadOnlyDb &aDb) {
  // Extended codes keep the primary code in the low byte, so masking lets every variant match.
  // SQLCipher reports a wrong key as SQLITE_NOTADB, which is why the message names both causes.
  if ((aDb.Code() & 0xff) == SQLITE_NOTADB)
    return QStringLiteral("The file %1 is not a database of this program, or it is encrypted with another key.")
        .arg(Quoted(aFile));
  if ((aDb.Code() & 0xff) == SQLITE_CORRUPT)
    return QStringLiteral("The file %1 is damaged: %2").arg(Quoted(aFile), aDb.Error());
  return QStringLiteral("The file %1 could not be opened: %2").arg(Quoted(aFile), aDb.Error());
}

// The same file on disk (hard links and other names included).
bool SameFile(const QString &aA, const QString &aB) {
  struct stat a {}, b {};
  // A name that cannot be stat'ed counts as a different file, so a missing file never matches.
  if (::stat(QFile::encodeName(aA).constData(), &a) != 0 || ::stat(QFile::encodeName(aB).constData(), &b) != 0)
    return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A rename or a new name is kept only once its folder entry is on the disk.
bool SyncFolder(const QString &aFolder) { return compact::SyncPath(aFolder, true); }

// Also removes the journal, WAL and shared-memory files SQLite may leave beside a database. Names
// that do not exist are skipped without error.
void RemoveFileSet(const QString &aFile) {
  for (const char *suffix : {"", "-journal", "-wal", "-shm"})
    QFile::remove(aFile + QLatin1String(suffix));
}

// Copies the bytes of aSource into the new file aTarget and puts them on the
// disk; aTarget must not exist. An empty text when it worked.
QString CopyBytes(const QString &aSource, const QString &aTarget) {
  QFile in(aSource);
  if (!in.open(QIODevice::ReadOnly))
    return QStringLiteral("The file %1 could not be read: %2").arg(Quoted(aSource), in.errorString());
  QFile out(aTarget);
  // NewOnly makes the open fail when aTarget exists, which is why callers remove leftovers first.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return QStringLiteral("The file %1 could not be written: %2").arg(Quoted(aTarget), out.errorString());
  QByteArray block;
  // Copies in 1 MiB blocks, so memory stays bounded whatever the file size.
  const qint64 blockSize = 1 << 20;
  while (!in.atEnd()) {
    block = in.read(blockSize);
    // An empty block with no error only means the end; with an error, the copy stops.
    if (block.isEmpty() && in.error() != QFileDevice::NoError)
      return QStringLiteral("The file %1 could not be read: %2").arg(Quoted(aSource), in.errorString());
    if (out.write(block) != block.size())
      return QStringLiteral("The file %1 could not be written: %2").arg(Quoted(aTarget), out.errorString());
  }
  if (!out.flush())
    return QStringLiteral("The file %1 could not be written: %2").arg(Quoted(aTarget), out.errorString());
  // flush only hands Qt's buffer to the system; fsync puts the bytes on the disk before the copy
  // is trusted.
  if (::fsync(out.handle()) != 0)
    return QStringLiteral("The file %1 could not be written to the disk: %2").arg(Quoted(aTarget), SystemError());
  // Catches a source whose length changed during the copy, or a read that stopped early.
  if (out.size() != in.size())
    return QStringLiteral("The copy %1 is not whole.").arg(Quoted(aTarget));
  return {};
}

// The copy aTemp checked against the row counts aExpected; an empty text
// when it is whole. A failed copy is removed.
QString CheckCopy(const QString &aSource, const QString &aTemp, const QString &aKey,
                  const QMap<QString, qint64> &aExpected) {
  QString err;
  {
    const TReadOnlyDb copy(aTemp, aKey);
    QMap<QString, qint64> found;
    QString readErr;
    if (!copy.Ok())
      err = copy.Error();
    else if (const QString problems = copy.Problems(); !problems.isEmpty())
      err = problems;
    else if (!copy.Counts(found, readErr))
      err = readErr;
    else if (found != aExpected)
      err = QStringLiteral("its tables do not hold the same rows as the original");
  }
  if (!err.isEmpty()) {
    RemoveFileSet(aTemp);
    err = QStringLiteral("The copy of %1 did not verify: %2").arg(Quoted(aSource), err);
  }
  return err;
}

// Copies aSource to aTemp and checks the copy against aSource's row counts;
// an empty text when the copy is whole. A failed copy is removed.
QString CopyAndCheck(const QString &aSource, const QString &aTemp, const QString &aKey) {
  QMap<QString, qint64> expected;
  {
    const TReadOnlyDb source(aSource, aKey);
    QString err;
    if (!source.Ok())
      return OpenFailure(aSource, source);
    if (!source.Counts(expected, err))
      return QStringLiteral("The file %1 could not be read: %2").arg(Quoted(aSource), err);
  }
  // Needed because CopyBytes opens with NewOnly and would fail on an old temp file.
  RemoveFileSet(aTemp); // left by an attempt that was cut short
  if (const QString err = CopyBytes(aSource, aTemp); !err.isEmpty()) {
    RemoveFileSet(aTemp);
    return err;
  }
  return CheckCopy(aSource, aTemp, aKey, expected);
}

// Copies the database aSource, which another program may have open and
// write meanwhile, into the new file aTemp: the pages of one read
// transaction through the online backup (both ends under aKey), so the copy
// is one committed state; its row counts are read in the same transaction.
// A writer that holds the file is waited for up to aBusyWaitMs.
QString SnapshotAndCheck(const QString &aSource, const QString &aTemp, const QString &aKey, int aBusyWaitMs) {
  RemoveFileSet(aTemp); // left by an attempt that was cut short
  const TReadOnlyDb source(aSource, aKey, aBusyWaitMs);
  if (!source.Ok())
    return OpenFailure(aSource, source);
  QMap<QString, qint64> expected;
  QString err;
  // The counts and the pages come from one snapshot: the backup reads
  // through the transaction the connection holds.
  if (!source.Exec("BEGIN") || !source.Counts(expected, err)) {
    const QString why = err.isEmpty() ? source.LastMessage() : err;
    // Ends whatever BEGIN opened before the error is returned.
    source.Exec("ROLLBACK");
    return QStringLiteral("The file %1 could not be read: %2").arg(Quoted(aSource), why);
  }
  sqlite3 *dest = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(aTemp).constData(), &dest,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const QByteArray key = aKey.toUtf8();
  if (rc == SQLITE_OK && !key.isEmpty())
    rc = sqlite3_key_v2(dest, "main", key.constData(), int(key.size()));
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(dest, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", source.Handle(), "main");
    if (!b) {
      // On a failed init the error is reported on the destination handle.
      rc = sqlite3_errcode(dest);
    } else {
      QElapsedTimer waited;
      waited.start();
      do {
        // -1 copies all remaining pages in one step. BUSY or LOCKED is retried every 50 ms until
        // aBusyWaitMs has passed, which is about 200 tries at the default 10000; any other error
        // ends the loop.
        rc = sqlite3_backup_step(b, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < aBusyWaitMs)
          sqlite3_sleep(50);
        else if (rc != SQLITE_DONE && rc != SQLITE_OK)
          break;
      } while (rc != SQLITE_DONE);
      // finish always runs to free the backup. Its code replaces rc only after DONE, so an earlier
      // error is kept.
      const int finished = sqlite3_backup_finish(b);
      if (rc == SQLITE_DONE)
        rc = finished;
    }
  }
  // The message is read before close, while the handle is still valid.
  const QString destError = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString::fromUtf8(sqlite3_errstr(rc));
  sqlite3_close(dest);
  // Ends the source's read transaction; nothing was written through it.
  source.Exec("COMMIT");
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    RemoveFileSet(aTemp);
    return QStringLiteral("The file %1 could not be copied: %2").arg(Quoted(aSource), destError);
  }
  // The counts come from the same snapshot as the pages, so writes made after it cannot cause a
  // mismatch.
  return CheckCopy(aSource, aTemp, aKey, expected);
}

// A name in aFolder for aBaseName's safety copy that is not taken yet.
QString FreeSafetyName(const QString &aFolder, const QString &aBaseName) {
  // For example, base "tolv_rec_data" at 20130305_143201 gives
  // tolv_rec_data_safety_20130305_143201.db, then _2, _3 and so on when names are taken.
  const QString stamp = BackupStamp(QDateTime::currentDateTime());
  const QDir dir(aFolder);
  QString name = dir.filePath(aBaseName + QStringLiteral("_safety_") + stamp + QStringLiteral(".db"));
  for (int n = 2; QFileInfo::exists(name); ++n)
    name = dir.filePath(aBaseName + QStringLiteral("_safety_") + stamp + QLatin1Char('_') + QString::number(n) +
                        QStringLiteral(".db"));
  return name;
}

// Keeps aLiveFile under aSafety: a second name for the same bytes where the
// file system allows, else a copy; on the disk either way.
QString KeepSafetyCopy(const QString &aLiveFile, const QString &aSafety) {
  // A hard link keeps the bytes without copying them. When link fails, for example across file
  // systems or when links are not supported, the bytes are copied instead.
  if (::link(QFile::encodeName(aLiveFile).constData(), QFile::encodeName(aSafety).constData()) != 0) {
    if (const QString err = CopyBytes(aLiveFile, aSafety); !err.isEmpty()) {
      QFile::remove(aSafety);
      return err;
    }
  }
  // The folder is synced so the new name survives a crash. When that fails the safety copy is
  // removed, so no unsynced name is reported.
  if (!SyncFolder(QFileInfo(aSafety).absolutePath())) {
    const QString err = SystemError();
    QFile::remove(aSafety);
    return QStringLiteral("The safety copy %1 could not be written to the disk: %2").arg(Quoted(aSafety), err);
  }
  return {};
}

bool RenameOver(const QString &aFrom, const QString &aTo) {
  // On POSIX, rename replaces an existing target in one step, so the target name always refers to
  // either the old file or the new one.
  return std::rename(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData()) == 0;
}

// Whether a journal beside the file still holds an unfinished transaction
// (the file alone would be incomplete then).
bool HasHotJournal(const QString &aFile) {
  // A missing file has size 0, so absent journals count as none.
  return QFileInfo(aFile + QStringLiteral("-journal")).size() > 0 || QFileInfo(aFile + QStringLiteral("-wal")).size() > 0;
}

} // namespace

QString BackupStamp(const QDateTime &aWhen) { return aWhen.toString(QStringLiteral("yyyyMMdd_HHmmss")); }

QString BackupFileName(const QString &aBaseName, const QString &aStamp) {
  return aBaseName + QStringLiteral("_BU_") + aStamp + QStringLiteral(".db");
}

TFileVerdict VerifyDatabaseFile(const QString &aFile, const QString &aKey, const QStringList &aRequiredTables,
                                const QString &aLiveFile) {
  auto refuse = [&](const QString &aWhy) { return TFileVerdict{false, aWhy}; };
  const QFileInfo fi(aFile);
  if (!fi.exists())
    return refuse(QStringLiteral("The file %1 does not exist.").arg(Quoted(aFile)));
  if (!fi.isFile())
    return refuse(QStringLiteral("%1 is not a file.").arg(Quoted(aFile)));
  if (fi.size() == 0)
    return refuse(QStringLiteral("The file %1 is empty.").arg(Quoted(aFile)));
  // Checked before the file is opened, and only when a live file is given.
  if (!aLiveFile.isEmpty() && SameFile(aFile, aLiveFile))
    return refuse(QStringLiteral("The file %1 is the database in use itself, not a backup of it.").arg(Quoted(aFile)));
  // Refused before the key is tried, since a plain file could open without one.
  if (TdmUniSQLiteBase::IsPlainSQLiteFile(aFile))
    return refuse(QStringLiteral("The file %1 is an unencrypted SQLite file, not a backup made by this program.")
                      .arg(Quoted(aFile)));
  const TReadOnlyDb db(aFile, aKey);
  if (!db.Ok())
    return refuse(OpenFailure(aFile, db));
  if (const QString problems = db.Problems(); !problems.isEmpty())
    return refuse(QStringLiteral("The file %1 is damaged: %2").arg(Quoted(aFile), problems));
  const QStringList tables = db.Tables();
  QStringList missing;
  for (const QString &t : aRequiredTables)
    if (!tables.contains(t, Qt::CaseInsensitive))
      missing << t;
  if (!missing.isEmpty())
    return refuse(QStringLiteral("The file %1 is not a copy of this kind of data: the tables %2 are missing.")
                      .arg(Quoted(aFile), missing.join(QStringLiteral(", "))));
  return {true, {}};
}

namespace {

// aSource copied by aCopy to a hidden name in aTarget's folder, then given
// aTarget's name once it verified.
TFileVerdict CopyUnderTempName(const QString &aSource, const QString &aTarget,
                               const std::function<QString(const QString &)> &aCopy) {
  const QFileInfo target(aTarget);
  if (!target.absoluteDir().exists())
    return {false, QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(target.absolutePath()))};
  // Tested only when the target exists, since stat on a missing name fails anyway.
  if (target.exists() && SameFile(aSource, aTarget))
    return {false, QStringLiteral("The file %1 cannot be copied onto itself.").arg(Quoted(aSource))};
  // With false, only hidden backup leftovers are removed here; .restoring and .putback files stay.
  RemoveLeftoverCopies(target.absolutePath(), false); // of a backup into this folder that was cut short
  // For example, ".tolv_rec_data_BU_20130305_143201.db.copying". That name matches kCopy, so a
  // cut-off attempt is cleaned up next time; targets without "_BU_" or ".db" give names kCopy does
  // not match.
  const QString temp = target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".copying"));
  if (const QString err = aCopy(temp); !err.isEmpty())
    return {false, err};
  if (!RenameOver(temp, target.absoluteFilePath())) {
    const QString err = SystemError();
    RemoveFileSet(temp);
    return {false, QStringLiteral("The copy could not be named %1: %2").arg(Quoted(aTarget), err)};
  }
  // The rename has already happened, so on a failed sync the target keeps its new content but the
  // call reports failure.
  if (!SyncFolder(target.absolutePath()))
    return {false, QStringLiteral("The copy %1 could not be written to the disk: %2").arg(Quoted(aTarget), SystemError())};
  return {true, {}};
}

} // namespace

TFileVerdict VerifiedCopy(const QString &aSource, const QString &aTarget, const QString &aKey) {
  return CopyUnderTempName(aSource, aTarget, [&](const QString &aTemp) { return CopyAndCheck(aSource, aTemp, aKey); });
}

TFileVerdict VerifiedSnapshot(const QString &aSource, const QString &aTarget, const QString &aKey, int aBusyWaitMs) {
  return CopyUnderTempName(aSource, aTarget, [&](const QString &aTemp) {
    return SnapshotAndCheck(aSource, aTemp, aKey, aBusyWaitMs);
  });
}

TReplaceResult ReplaceWithVerified(const QString &aBackup, const QString &aLiveFile, const QString &aKey,
                                   const QStringList &aRequiredTables) {
  TReplaceResult result;
  // Passing aLiveFile refuses a "backup" that is the live file itself. A failure here returns
  // before anything is written.
  if (const TFileVerdict v = VerifyDatabaseFile(aBackup, aKey, aRequiredTables, aLiveFile); !v.Ok) {
    result.Error = v.Error;
    return result;
  }
  const QFileInfo live(aLiveFile);
  const QString folder = live.absolutePath();
  // Refused before any file is written, so the live file and its journal stay as they are.
  if (HasHotJournal(aLiveFile)) {
    result.Error = QStringLiteral("The database file %1 has an unfinished change beside it; open and close the "
                                  "program once, then try again. Nothing was replaced.")
                       .arg(Quoted(aLiveFile));
    return result;
  }
  const QString temp = live.absoluteDir().filePath(live.fileName() + QStringLiteral(".restoring"));
  // The backup is checked again here as a copy, with its row counts compared.
  if (const QString err = CopyAndCheck(aBackup, temp, aKey); !err.isEmpty()) {
    result.Error = err + QStringLiteral(" Nothing was replaced.");
    return result;
  }
  // With no live file there is nothing to keep, and SafetyCopy stays empty.
  if (live.exists()) {
    const QString safety = FreeSafetyName(folder, live.completeBaseName());
    if (const QString err = KeepSafetyCopy(live.absoluteFilePath(), safety); !err.isEmpty()) {
      RemoveFileSet(temp);
      result.Error = err + QStringLiteral(" Nothing was replaced.");
      return result;
    }
    result.SafetyCopy = safety;
  }
  // When the rename fails the live file is unchanged, so its safety copy is dropped as well.
  if (!RenameOver(temp, live.absoluteFilePath())) {
    const QString err = SystemError();
    RemoveFileSet(temp);
    if (!result.SafetyCopy.isEmpty())
      QFile::remove(result.SafetyCopy); // the file was never replaced
    result.SafetyCopy.clear();
    result.Error = QStringLiteral("The file %1 could not be replaced: %2. Nothing was replaced.")
                       .arg(Quoted(aLiveFile), err);
    return result;
  }
  const bool synced = SyncFolder(folder);
  // No aLiveFile is given, because the checked file is now the live file itself.
  const TFileVerdict after = VerifyDatabaseFile(live.absoluteFilePath(), aKey, aRequiredTables);
  if (synced && after.Ok) {
    result.Ok = true;
    // Pruning runs only after success, so every safety copy stays after any failure.
    PruneSafetyCopies(live.absoluteFilePath());
    return result;
  }
  // Put the file as it was back (the safety copy stays as well).
  const QString why = synced ? after.Error : QStringLiteral("the new file could not be written to the disk");
  QString putBack = QStringLiteral("The database was put back as it was.");
  if (!result.SafetyCopy.isEmpty()) {
    // The safety copy is copied rather than renamed, so it survives the rename over the live file.
    const QString back = live.absoluteDir().filePath(live.fileName() + QStringLiteral(".putback"));
    RemoveFileSet(back);
    // Evaluation short-circuits: the rename runs only after a good copy, and the sync only after a
    // good rename.
    if (const QString err = CopyBytes(result.SafetyCopy, back);
        !err.isEmpty() || !RenameOver(back, live.absoluteFilePath()) || !SyncFolder(folder)) {
      RemoveFileSet(back);
      putBack = QStringLiteral("It could not be put back; the earlier database is kept as %1.").arg(Quoted(result.SafetyCopy));
    }
  }
  result.Error = QStringLiteral("The restored file %1 did not verify (%2). %3").arg(Quoted(aLiveFile), why, putBack);
  return result;
}

QString PairedSystemBackup(const QString &aRecipeBackup) {
  const QFileInfo fi(aRecipeBackup);
  const QDir dir = fi.absoluteDir();
  // The pattern matches any "appsys*.db" in the folder, not only "_BU_" backups.
  const QStringList names = dir.entryList({kSystemBaseName + QStringLiteral("*.db")}, QDir::Files);
  if (names.isEmpty())
    return {};
  static const QRegularExpression stampRx(QStringLiteral("_BU_(\\d{8}_\\d{6})\\.db$"),
                                          QRegularExpression::CaseInsensitiveOption);
  // For example, tolv_rec_data_BU_20130305_143201.db pairs with appsys_BU_20130305_143201.db,
  // compared ignoring case.
  if (const QRegularExpressionMatch m = stampRx.match(fi.fileName()); m.hasMatch()) {
    const QString pair = BackupFileName(kSystemBaseName, m.captured(1));
    for (const QString &n : names)
      if (n.compare(pair, Qt::CaseInsensitive) == 0)
        return dir.filePath(n);
  }
  // Without a stamp match, the name that sorts last ignoring case wins, whatever form that name
  // has.
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return dir.filePath(sorted.last());
}

QStringList RemoveLeftoverCopies(const QString &aFolder, bool aRestoresToo) {
  // kCopy matches only hidden names holding "_BU_", the names CopyUnderTempName creates; kRestore
  // matches the temp names of ReplaceWithVerified.
  static const QRegularExpression kCopy(QStringLiteral("^\\..+_BU_.+\\.db\\.copying(-journal|-wal|-shm)?$"));
  static const QRegularExpression kRestore(QStringLiteral("^.+\\.db\\.(restoring|putback)(-journal|-wal|-shm)?$"));
  QStringList removed;
  const QDir dir(aFolder);
  // Hidden must be listed, because the copy leftovers start with a dot.
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if ((kCopy.match(name).hasMatch() || (aRestoresToo && kRestore.match(name).hasMatch())) &&
        QFile::remove(dir.filePath(name)))
      removed << name;
  return removed;
}

QStringList PruneSafetyCopies(const QString &aLiveFile, int aKeep) {
  const QFileInfo live(aLiveFile);
  const QDir dir = live.absoluteDir();
  // base_safety_yyyyMMdd_HHmmss[_n].db: by stamp, then by the number a second
  // copy in the same second got.
  const QRegularExpression rx(QStringLiteral("^") + QRegularExpression::escape(live.completeBaseName()) +
                              QStringLiteral("_safety_(\\d{8}_\\d{6})(?:_(\\d+))?\\.db$"));
  struct TCopy {
    QString Stamp;
    int Number;
    QString Name;
  };
  QList<TCopy> copies;
  for (const QString &name : dir.entryList(QDir::Files))
    if (const QRegularExpressionMatch m = rx.match(name); m.hasMatch())
      copies.append({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), name});
  std::sort(copies.begin(), copies.end(), [](const TCopy &a, const TCopy &b) {
    // The stamps are fixed-width digits, so text order equals time order. For example, with aKeep
    // 3 and five copies, the two oldest are removed.
    return a.Stamp != b.Stamp ? a.Stamp > b.Stamp : a.Number > b.Number;
  });
  QStringList removed;
  // A negative aKeep is treated as 0, so every safety copy is removed.
  for (qsizetype i = std::max(0, aKeep); i < copies.size(); ++i) {
    const QString file = dir.filePath(copies[i].Name);
    if (QFile::remove(file))
      removed << file;
  }
  // The folder is synced only when something was removed; its result is not checked.
  if (!removed.isEmpty())
    SyncFolder(dir.absolutePath());
  return removed;
}

QStringList RecipeFileTables() { return {tolvrec::kTblRecipe, tolvrec::kTblIngredients, tolvrec::kTblRecIngr}; }

QStringList SystemFileTables() { return {QStringLiteral("sysdata")}; }

} // namespace vlk
