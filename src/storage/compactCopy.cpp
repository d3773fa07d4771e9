/*
 * Writes an encrypted, compacted copy of an open SQLCipher database and puts files durably in
 * place. Export attaches a fresh target file to the source connection under the name compact,
 * copies everything into it with sqlcipher_export, carries user_version over and flushes the file
 * once with SyncPath. ReplaceDurably renames a file over another and syncs the folder so the new
 * name survives a power cut. RemoveWithJournal clears the target and its side files both before a
 * copy and after one that failed.
 */
#include "storage/compactCopy.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace vlk::compact {

namespace {

// Runs SQL that returns no rows. On failure it fills aError only while aError is still empty, so a
// later failure, such as the DETACH after a failed export, cannot hide the first cause.
bool Exec(sqlite3 *aDb, const char *aSql, QString *aError) {
  char *msg = nullptr;
  const int rc = sqlite3_exec(aDb, aSql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK)
    return true;
  if (aError && aError->isEmpty())
    *aError = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errstr(rc));
  sqlite3_free(msg);
  return false;
}

// Removes the file together with the -journal, -wal and -shm files SQLite may keep beside it.
void RemoveWithJournal(const QString &aFile) {
  for (const char *suffix : {"", "-journal", "-wal", "-shm"})
    QFile::remove(aFile + QLatin1String(suffix));
}

} // namespace

QString TargetName(const QString &aFile) { return aFile + QStringLiteral(".compact"); }

bool Export(sqlite3 *aSource, const QString &aTarget, const QByteArray &aKey, QString *aError) {
  RemoveWithJournal(aTarget);
  qint64 userVersion = 0;
  {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(aSource, "PRAGMA main.user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      userVersion = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  // The source connection may lack the right to create files (and ATTACH
  // inherits it): an empty file is an empty database to SQLite.
  {
    QFile empty(aTarget);
    if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      if (aError)
        *aError = empty.errorString();
      return false;
    }
  }
  bool attached = false;
  {
    const QByteArray path = QFile::encodeName(aTarget);
    sqlite3_stmt *st = nullptr;
    attached = sqlite3_prepare_v2(aSource, "ATTACH DATABASE ?1 AS compact KEY ?2", -1, &st, nullptr) == SQLITE_OK &&
               sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
               sqlite3_bind_text(st, 2, aKey.constData(), int(aKey.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
               sqlite3_step(st) == SQLITE_DONE;
    if (!attached && aError)
      *aError = QString::fromUtf8(sqlite3_errmsg(aSource));
    sqlite3_finalize(st);
  }
  // A cut-short copy is thrown away whole, so it needs no journal and no
  // syncs of its own; it is flushed once below.
  bool ok = attached && Exec(aSource, "PRAGMA compact.journal_mode = OFF", aError) &&
            Exec(aSource, "PRAGMA compact.synchronous = OFF", aError) &&
            Exec(aSource, "PRAGMA compact.cache_size = -2048", aError) &&
            Exec(aSource, "SELECT sqlcipher_export('compact')", aError) &&
            Exec(aSource, QByteArray("PRAGMA compact.user_version = " + QByteArray::number(userVersion)).constData(),
                 aError);
  // The copy is detached even when it failed, so the source connection is left as it was; a failed
  // detach also fails the export.
  if (attached && !Exec(aSource, "DETACH DATABASE compact", aError))
    ok = false;
  // Only the finished copy is synced, since with synchronous off nothing was flushed while
  // sqlcipher_export ran. The negative cache_size above is in KiB, so the copy uses about 2 MiB of
  // page cache.
  if (ok && !SyncPath(aTarget, false)) {
    ok = false;
    if (aError)
      *aError = QStringLiteral("the copy could not be written to the disk");
  }
  if (!ok)
    RemoveWithJournal(aTarget);
  return ok;
}

bool SyncPath(const QString &aPath, bool aFolder) {
  // A folder is opened read-only as a directory and a file read-write; O_CLOEXEC keeps the
  // descriptor out of child processes.
  const int fd = ::open(QFile::encodeName(aPath).constData(), (aFolder ? (O_RDONLY | O_DIRECTORY) : O_RDWR) | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool ReplaceDurably(const QString &aFrom, const QString &aTo, QString *aError) {
  // The file keeps who may read it.
  if (QFileInfo::exists(aTo))
    QFile::setPermissions(aFrom, QFile::permissions(aTo));
  // std::rename replaces an existing aTo in one step on POSIX; on failure errno gives the reason.
  if (std::rename(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData()) != 0) {
    if (aError)
      *aError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // The new name is on the disk only once the folder is.
  SyncPath(QFileInfo(aTo).absolutePath(), true);
  return true;
}

} // namespace vlk::compact
