#pragma once
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace vlk::compact {

// The compact copy of aFile is written beside it under this name.
QString TargetName(const QString &aFile);

// Writes a compact copy of the database open as "main" on aSource into the
// new file aTarget, encrypted with aKey (the bytes the source was keyed
// with), carrying its user_version. The copy is written without a journal
// and flushed to disk once whole; on failure nothing of it stays and aError
// says why. sqlite3_interrupt on aSource cancels it.
bool Export(sqlite3 *aSource, const QString &aTarget, const QByteArray &aKey, QString *aError);

// Flushes a file (or a folder entry list) to the disk; false when it could
// not be opened or synced.
bool SyncPath(const QString &aPath, bool aFolder);

// Renames aFrom over aTo (atomic on one file system) and syncs the folder, so
// that after a power cut the name holds either the old or the new file.
bool ReplaceDurably(const QString &aFrom, const QString &aTo, QString *aError);

} // namespace vlk::compact
