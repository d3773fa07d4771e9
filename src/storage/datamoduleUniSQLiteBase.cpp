/*
 * Runs one SQLCipher database file for the program's data modules. TdmUniSQLiteBase opens the
 * file: it creates it when absent, keys it, encrypts an older plain file and checks it for damage
 * and writability. It also reports errors through a message sink and compacts the file into a copy
 * that replaces it only after the connection closes. TSqlQuery prepares, binds and steps one
 * statement on the owner's current handle and returns cached statements to a bounded
 * per-connection cache. TSqlTransaction nests on the owner's depth counter: only the outermost
 * issues BEGIN and COMMIT or ROLLBACK, while inner ones only mark the whole change doomed.
 * TdmDataSet keeps a table's sorted row ids, which are snapshotted and restored around a vacuum's
 * reopen.
 */
#include "storage/datamoduleUniSQLiteBase.h"

#include "storage/textMatch.h"

#include "storage/compactCopy.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlcipher/sqlite3.h>
#include <thread>
#include <unistd.h>

namespace vlk {

namespace {

// Page cache per connection (negative: KiB): the working set of the small
// files; the recipe file sizes its own.
const char *const kCacheSizePragma = "PRAGMA cache_size = -16384";
// VACUUM reads every page once: a large cache would only raise the peak
// (its copy takes the same size).
const char *const kVacuumCacheSizePragma = "PRAGMA cache_size = -2048";
// A commit is durable when it returns: EXTRA also syncs the folder after the
// rollback journal is deleted, so a power cut cannot bring the journal back
// and roll the commit (or a close-time VACUUM's truncation) back.
const char *const kSynchronousPragma = "PRAGMA synchronous = EXTRA";

// Shown when SQLite has already rolled back the outer transaction on its own. TSqlQuery::Refused,
// a nested TSqlTransaction, the outermost Commit and ErrorMsg all use this text, and ErrorMsg
// compares against it so the text is never appended to itself.
const char *const kTransactionLostText =
    "The change was abandoned after an earlier error; nothing of it was stored.";

// With a handle, the connection's last error text is more specific than the generic text for the
// code. sqlite3_open_v2 can leave the handle null, and then only the code is known.
QString LibraryMessage(sqlite3 *aDb, int aCode) {
  if (aDb)
    return QString::fromUtf8(sqlite3_errmsg(aDb));
  return QString::fromUtf8(sqlite3_errstr(aCode));
}

// Runs SQL text through sqlite3_exec with no parameters and no row callback. The message SQLite
// allocates is copied and then freed. aError may be null to discard the text. Any code other than
// SQLITE_OK gives false.
bool ExecRawOn(sqlite3 *aDb, const char *aSql, QString *aError) {
  char *msg = nullptr;
  const int rc = sqlite3_exec(aDb, aSql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    if (aError)
      *aError = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Removes a database file together with its journal and WAL files.
void RemoveFileSet(const QString &aFile) {
  // QFile::remove only returns false for a name that does not exist, so every suffix is tried
  // whichever of them are present.
  for (const char *suffix : {"", "-journal", "-wal", "-shm"})
    QFile::remove(aFile + QLatin1String(suffix));
}

// Each connection opened here retries a locked file for up to five seconds before a statement
// returns SQLITE_BUSY.
constexpr int kBusyWaitMs = 5000;

// Opens an existing file (never creates one), keys it and reads the schema.
// The handle is returned also on failure (to read the message); the caller
// closes it.
int OpenKeyed(const QString &aFile, int aFlags, const QByteArray &aKey,
              const std::function<int(sqlite3 *, const QByteArray &)> &aApplyKey, sqlite3 **aDb, QString *aError) {
  *aDb = nullptr;
  // The shown callers pass SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE only, so a missing file
  // fails here instead of appearing as a new empty database.
  int rc = sqlite3_open_v2(QFile::encodeName(aFile).constData(), aDb, aFlags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(*aDb, 1);
    // Another process reading the file (`tolv`, a backup taken while the
    // program runs) holds it for moments: wait for it instead of failing.
    sqlite3_busy_timeout(*aDb, kBusyWaitMs);
    // An empty key means a plain file: aApplyKey is not called at all, which is why
    // PlainFileIsOurs can pass an empty std::function.
    if (!aKey.isEmpty())
      rc = aApplyKey(*aDb, aKey);
  }
  // Counting sqlite_master is the first real read of page 1, so a wrong key or a file that is no
  // database fails here (SQLITE_NOTADB), not at open. The extended code of that failure is
  // returned, and ExecRawOn has already filled aError.
  if (rc == SQLITE_OK && !ExecRawOn(*aDb, "SELECT count(*) FROM sqlite_master", aError))
    return sqlite3_extended_errcode(*aDb);
  // Open and key failures take their text from the handle when there is one. *aDb stays set even
  // on failure, so every caller closes it whatever the result.
  if (rc != SQLITE_OK && aError)
    *aError = LibraryMessage(*aDb, rc);
  return rc;
}

} // namespace

// ---------------------------------------------------------------- TSqlQuery

TSqlQuery::TSqlQuery(TdmUniSQLiteBase &aDb, const QString &aSql, const QVariantList &aParams, TReuse aReuse)
    : fOwner(&aDb), fDb(aDb.fDb), fConnection(aDb.fConnectionSerial) {
  // A query made while the owner is closed carries an error instead of crashing. fStmt stays null,
  // and each accessor checks it and answers empty or false.
  if (!fDb) {
    fError = TdmUniSQLiteBase::ErrorText(TdmUniSQLiteBase::errNotConnected);
    fErrorCode = SQLITE_MISUSE;
    return;
  }
  // Refused stops the query before preparing when SQLite has already ended the owner's
  // transaction, so nothing of a failing operation runs in autocommit.
  if (Refused())
    return;
  // A statement taken from the cache is removed from it, so two live queries with the same text
  // never share one statement. While the first is in use, a second one with that text prepares its
  // own.
  if (aReuse == Cached) {
    fStmt = aDb.TakeCachedStatement(aSql);
    if (fStmt) {
      fCacheKey = aSql;
      if (!aParams.isEmpty())
        BindAll(aParams);
      return;
    }
  }
  // Passed with its byte length. sqlite3_prepare_v2 compiles only the first statement and leaves
  // tail just past it, which the check below inspects.
  const QByteArray sql = aSql.trimmed().toUtf8();
  const char *tail = nullptr;
  const int rc = sqlite3_prepare_v2(fDb, sql.constData(), int(sql.size()), &fStmt, &tail);
  if (rc != SQLITE_OK) {
    // SetError reads the connection's message. SQLite leaves the statement null on a prepare
    // error, and finalizing null does nothing, so the finalize here is harmless.
    SetError(rc);
    sqlite3_finalize(fStmt);
    fStmt = nullptr;
    return;
  }
  // Text holding only whitespace or comments compiles with SQLITE_OK to no statement at all.
  if (!fStmt) { // blank text
    fError = QStringLiteral("Empty statement");
    fErrorCode = SQLITE_MISUSE;
    return;
  }
  // Text after the first statement would otherwise be ignored without a word.
  if (tail && !QByteArray(tail).replace(';', ' ').trimmed().isEmpty()) {
    fError = QStringLiteral("Only one statement can be run at a time");
    fErrorCode = SQLITE_MISUSE;
    sqlite3_finalize(fStmt);
    fStmt = nullptr;
    return;
  }
  // Only a statement that prepared cleanly gets a cache key; Release uses the key to choose
  // between returning the statement and finalizing it.
  if (aReuse == Cached)
    fCacheKey = aSql;
  // Bind errors land in fError, so Next refuses to step a statement that is only partly bound.
  if (!aParams.isEmpty())
    BindAll(aParams);
}

TSqlQuery::~TSqlQuery() { Release(); }

// fStmt is cleared before anything else, so a second call (the destructor after a move, or after
// an earlier release) does nothing.
void TSqlQuery::Release() {
  if (!fStmt)
    return;
  sqlite3_stmt *stmt = fStmt;
  fStmt = nullptr;
  // Only to the connection it was prepared on: after a close or reopen the
  // owner has another handle (or none).
  if (!fCacheKey.isEmpty() && fOwner && fOwner->fDb == fDb && fOwner->fConnectionSerial == fConnection)
    fOwner->ReturnCachedStatement(fCacheKey, stmt);
  else
    sqlite3_finalize(stmt);
}

// Only fStmt is cleared in the source. It keeps its owner and handle, but with no statement its
// destructor releases nothing.
TSqlQuery::TSqlQuery(TSqlQuery &&aOther) noexcept
    : fOwner(aOther.fOwner), fDb(aOther.fDb), fStmt(aOther.fStmt), fCacheKey(std::move(aOther.fCacheKey)),
      fConnection(aOther.fConnection), fError(std::move(aOther.fError)), fErrorCode(aOther.fErrorCode) {
  aOther.fStmt = nullptr;
}

// Releases its own statement first (back to the cache or finalized), then takes the other's.
// Self-assignment is skipped so a statement is never released while it is still held.
TSqlQuery &TSqlQuery::operator=(TSqlQuery &&aOther) noexcept {
  if (this != &aOther) {
    Release();
    fOwner = aOther.fOwner;
    fDb = aOther.fDb;
    fStmt = aOther.fStmt;
    fCacheKey = std::move(aOther.fCacheKey);
    fConnection = aOther.fConnection;
    fError = std::move(aOther.fError);
    fErrorCode = aOther.fErrorCode;
    aOther.fStmt = nullptr;
  }
  return *this;
}

// A statement run after SQLite ended the transaction would commit on its own,
// outside the operation that is failing.
bool TSqlQuery::Refused() {
  // With no owner there is nothing to check. The owner's transaction counts as lost when its depth
  // is above zero but SQLite reports autocommit.
  if (!fOwner || !fOwner->TransactionLost())
    return false;
  // SQLITE_ABORT as the code makes Failed() true, so loops over Next stop and callers report the
  // text.
  fError = QString::fromLatin1(kTransactionLostText);
  fErrorCode = SQLITE_ABORT;
  return true;
}

// Falls back to the generic text for the code when the connection gives none, for example when fDb
// is null.
void TSqlQuery::SetError(int aCode) {
  fErrorCode = aCode;
  fError = LibraryMessage(fDb, aCode);
  if (fError.isEmpty())
    fError = QString::fromUtf8(sqlite3_errstr(aCode));
}

// aIndex is SQLite's 1-based parameter index; BindAll passes i + 1 for list position i.
bool TSqlQuery::Bind(int aIndex, const QVariant &aValue) {
  if (!fStmt)
    return false;
  int rc = SQLITE_OK;
  // A null QVariant still has a type: QVariant(QDate()) is null and typed QDate, so it takes the 0
  // branch below rather than NULL.
  if (!aValue.isValid() || aValue.isNull()) {
    // An invalid date means "no date", stored as 0 like the column defaults.
    if (aValue.typeId() == QMetaType::QDateTime || aValue.typeId() == QMetaType::QDate)
      rc = sqlite3_bind_int64(fStmt, aIndex, 0);
    else
      rc = sqlite3_bind_null(fStmt, aIndex);
  } else {
    // Chosen by the QVariant's type. Bool is stored as integer 0 or 1, and every integer width
    // goes through toLongLong into a 64-bit bind.
    switch (aValue.typeId()) {
    case QMetaType::Bool:
      rc = sqlite3_bind_int64(fStmt, aIndex, aValue.toBool() ? 1 : 0);
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
      rc = sqlite3_bind_int64(fStmt, aIndex, aValue.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      rc = sqlite3_bind_double(fStmt, aIndex, aValue.toDouble());
      break;
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because b (and t in the
    // text cases) is a local destroyed when the case ends.
    case QMetaType::QByteArray: {
      const QByteArray b = aValue.toByteArray();
      rc = sqlite3_bind_blob64(fStmt, aIndex, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::QDate: {
      if (!aValue.toDate().isValid()) {
        rc = sqlite3_bind_int64(fStmt, aIndex, 0);
        break;
      }
      // A valid date is stored as yyyy-MM-dd text, while an invalid one stays 0 like the column
      // defaults.
      const QByteArray t = aValue.toDate().toString(Qt::ISODate).toUtf8();
      rc = sqlite3_bind_text(fStmt, aIndex, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::QDateTime: {
      if (!aValue.toDateTime().isValid()) {
        rc = sqlite3_bind_int64(fStmt, aIndex, 0);
        break;
      }
      // Stored without zone or milliseconds, in a fixed-width form whose text order matches time
      // order.
      const QByteArray t = aValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
      rc = sqlite3_bind_text(fStmt, aIndex, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      // Any other type, QString included, is stored as the UTF-8 of its toString text.
      const QByteArray t = aValue.toString().toUtf8();
      rc = sqlite3_bind_text(fStmt, aIndex, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      break;
    }
    }
  }
  if (rc != SQLITE_OK) {
    SetError(rc);
    return false;
  }
  return true;
}

// The counts must match exactly before anything is bound. For example, two '?' with three values
// gives "3 given, 2 expected" with SQLITE_RANGE. Binding stops at the first failure, leaving the
// earlier parameters bound.
bool TSqlQuery::BindAll(const QVariantList &aParams) {
  if (!fStmt)
    return false;
  if (aParams.size() != sqlite3_bind_parameter_count(fStmt)) {
    fError = QStringLiteral("Wrong number of parameters (%1 given, %2 expected)")
                 .arg(aParams.size())
                 .arg(sqlite3_bind_parameter_count(fStmt));
    fErrorCode = SQLITE_RANGE;
    return false;
  }
  for (int i = 0; i < aParams.size(); ++i)
    if (!Bind(i + 1, aParams.at(i)))
      return false;
  return true;
}

// A query that failed in construction or binding never steps. Refused is checked at every step, so
// a row loop stops as soon as SQLite ends the owner's transaction.
bool TSqlQuery::Next() {
  if (!fStmt || Failed() || Refused())
    return false;
  const int rc = sqlite3_step(fStmt);
  if (rc == SQLITE_ROW)
    return true;
  // SQLITE_DONE is a normal end. Any other code becomes the query's error, and Failed then stays
  // true until Reset.
  if (rc != SQLITE_DONE)
    SetError(rc);
  return false;
}

// Steps through every row and discards it. An INSERT or UPDATE returns SQLITE_DONE at the first
// step. Success means the loop ended on DONE and not on an error or refusal.
bool TSqlQuery::Exec() {
  while (Next()) {
  }
  return !Failed();
}

// Also clears the bindings, so a reused query must bind every parameter again. Clearing the error
// lets Next step again.
bool TSqlQuery::Reset() {
  if (!fStmt)
    return false;
  sqlite3_reset(fStmt);
  sqlite3_clear_bindings(fStmt);
  fError.clear();
  fErrorCode = 0;
  return true;
}

int TSqlQuery::ColumnCount() const { return fStmt ? sqlite3_column_count(fStmt) : 0; }

QString TSqlQuery::ColumnName(int aCol) const {
  if (!fStmt)
    return {};
  const char *n = sqlite3_column_name(fStmt, aCol);
  return n ? QString::fromUtf8(n) : QString();
}

// Case-insensitive linear search over the result columns. Column names are known right after
// prepare, before any step. It returns -1 when the name is absent, and Value(name) turns that into
// an empty QVariant.
int TSqlQuery::ColumnIndex(const QString &aName) const {
  for (int i = 0; i < ColumnCount(); ++i)
    if (ColumnName(i).compare(aName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// A query without a statement reports every column as null.
bool TSqlQuery::IsNull(int aCol) const {
  return !fStmt || sqlite3_column_type(fStmt, aCol) == SQLITE_NULL;
}

// Chosen by the stored type of this row's value, not the declared column type. An INTEGER cell
// gives qlonglong even in a TEXT column, and NULL gives an invalid QVariant.
QVariant TSqlQuery::Value(int aCol) const {
  if (!fStmt)
    return {};
  switch (sqlite3_column_type(fStmt, aCol)) {
  case SQLITE_INTEGER:
    return QVariant(qlonglong(sqlite3_column_int64(fStmt, aCol)));
  case SQLITE_FLOAT:
    return QVariant(sqlite3_column_double(fStmt, aCol));
  case SQLITE_TEXT:
    return QVariant(Text(aCol));
  case SQLITE_BLOB:
    return QVariant(Blob(aCol));
  default:
    return {};
  }
}

QVariant TSqlQuery::Value(const QString &aName) const {
  const int i = ColumnIndex(aName);
  return i < 0 ? QVariant() : Value(i);
}

// A null QString comes only from SQL NULL or a missing statement; an empty text stays an empty,
// non-null string.
QString TSqlQuery::Text(int aCol) const {
  const QByteArrayView bytes = TextBytes(aCol);
  return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

// The view points into SQLite's memory and stays valid only until the next Next, Reset or other
// conversion of the same column. Text() copies it out.
QByteArrayView TSqlQuery::TextBytes(int aCol) const {
  if (!fStmt)
    return {};
  // Stored UTF-8 read as it lies: sqlite3_column_text would first copy it
  // to add a terminator.
  if (fOwner && fOwner->fDb == fDb && fOwner->fTextIsUtf8 && sqlite3_column_type(fStmt, aCol) == SQLITE_TEXT) {
    // On a TEXT cell, sqlite3_column_blob returns the bytes in the database encoding without
    // converting them. That is why this path requires fTextIsUtf8 and the handle the flag was read
    // for.
    const auto *b = static_cast<const char *>(sqlite3_column_blob(fStmt, aCol));
    // No bytes for an empty text: it stays empty, not null.
    return b ? QByteArrayView(b, sqlite3_column_bytes(fStmt, aCol)) : QByteArrayView("", 0);
  }
  // Non-UTF-8 databases, numbers and a swapped handle go through SQLite's conversion to UTF-8
  // text. NULL gives a null view.
  const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(fStmt, aCol));
  return t ? QByteArrayView(t, sqlite3_column_bytes(fStmt, aCol)) : QByteArrayView();
}

// NULL, and text that does not start with a number, read as 0 under SQLite's conversion rules.
qint64 TSqlQuery::Int(int aCol) const { return fStmt ? sqlite3_column_int64(fStmt, aCol) : 0; }

double TSqlQuery::Double(int aCol) const { return fStmt ? sqlite3_column_double(fStmt, aCol) : 0.0; }

// Copies the bytes into an owned QByteArray. Both NULL and a zero-length blob give an empty array,
// because column_blob returns null for zero bytes.
QByteArray TSqlQuery::Blob(int aCol) const {
  if (!fStmt)
    return {};
  const void *b = sqlite3_column_blob(fStmt, aCol);
  return b ? QByteArray(static_cast<const char *>(b), sqlite3_column_bytes(fStmt, aCol)) : QByteArray();
}

// ---------------------------------------------------------- TSqlTransaction

TSqlTransaction::TSqlTransaction(TdmUniSQLiteBase &aDb) {
  // The transaction stays inactive (fDb null): Commit then returns false and the destructor does
  // nothing.
  if (!aDb.Connected()) {
    aDb.ErrorMsg(TdmUniSQLiteBase::ErrorText(TdmUniSQLiteBase::errNotConnected));
    return;
  }
  // Only the outermost transaction issues BEGIN. Its flags are reset here so a loss or doom from
  // an earlier transaction does not carry over into this one.
  if (aDb.fTransDepth == 0) {
    QString err;
    if (!aDb.ExecRaw("BEGIN", &err)) {
      aDb.ErrorMsg(err);
      return;
    }
    aDb.fTransDoomed = false;
    aDb.fLossReported = false;
    fOutermost = true;
  } else if (aDb.TransactionLost()) {
    // Joining an outer transaction that SQLite already rolled back would let this part write in
    // autocommit, so it stays inactive instead.
    aDb.ErrorMsg(QString::fromLatin1(kTransactionLostText));
    return;
  }
  // fDb is set only after success; Commit, Rollback and the destructor all test it.
  ++aDb.fTransDepth;
  fDb = &aDb;
}

// A transaction that was neither committed nor rolled back is rolled back here. A nested one
// thereby dooms its outer transaction.
TSqlTransaction::~TSqlTransaction() {
  if (fDb)
    Rollback();
}

// The moved-from transaction loses fDb, so only the new object counts down the depth.
TSqlTransaction::TSqlTransaction(TSqlTransaction &&aOther) noexcept
    : fDb(aOther.fDb), fOutermost(aOther.fOutermost) {
  aOther.fDb = nullptr;
}

// fDb is cleared first, so a second Commit or the destructor cannot count the depth down twice.
bool TSqlTransaction::Commit() {
  if (!fDb)
    return false;
  TdmUniSQLiteBase *db = fDb;
  fDb = nullptr;
  if (db->fTransDepth <= 0 || !db->Connected()) // the connection was closed under us
    return false;
  --db->fTransDepth;
  // Autocommit while the depth was above zero means SQLite ended the transaction itself after an
  // error such as a full disk or a busy lock, and rolled everything back.
  const bool lost = sqlite3_get_autocommit(db->fDb) != 0;
  // An inner commit only counts down. It reports false when this part or an earlier inner part
  // failed, and the doom flag carries the failure to the outermost Commit.
  if (!fOutermost) {
    if (lost)
      db->fTransDoomed = true;
    return !db->fTransDoomed;
  }
  QString err;
  if (lost) {
    // SQLite rolled it back on an error; a COMMIT now would only add
    // "no transaction is active" to the message already shown.
    db->fTransDoomed = false;
    // The loss is reported here unless ErrorMsg already appended it to the first error that
    // followed it.
    if (!db->fLossReported)
      db->ErrorMsg(QString::fromLatin1(kTransactionLostText));
    db->fLossReported = false;
    // AfterRollback lets the derived module drop whatever state it built for the change that was
    // lost.
    db->AfterRollback();
    return false;
  }
  if (db->fTransDoomed) {
    db->fTransDoomed = false;
    // The autocommit check avoids a ROLLBACK with no transaction open, whose error would only add
    // noise to the message.
    if (!sqlite3_get_autocommit(db->fDb) && !db->ExecRaw("ROLLBACK", &err))
      db->ErrorMsg(err);
    db->AfterRollback();
    return false;
  }
  // A failed COMMIT (busy, full disk) can leave the transaction open. It is rolled back so the
  // connection is not stuck inside it and later statements do not join it.
  if (!db->ExecRaw("COMMIT", &err)) {
    db->ErrorMsg(err);
    if (!sqlite3_get_autocommit(db->fDb) && !db->ExecRaw("ROLLBACK", &err))
      db->ErrorMsg(err);
    db->AfterRollback();
    return false;
  }
  db->AfterCommit();
  return true;
}

// An inner rollback only dooms the outer transaction, so the outermost Commit later rolls
// everything back. The outermost one clears the flags and rolls back right away.
void TSqlTransaction::Rollback() {
  if (!fDb)
    return;
  TdmUniSQLiteBase *db = fDb;
  fDb = nullptr;
  if (db->fTransDepth <= 0 || !db->Connected())
    return;
  --db->fTransDepth;
  if (!fOutermost) {
    db->fTransDoomed = true;
    return;
  }
  db->fTransDoomed = false;
  db->fLossReported = false;
  QString err;
  if (!sqlite3_get_autocommit(db->fDb) && !db->ExecRaw("ROLLBACK", &err))
    db->ErrorMsg(err);
  db->AfterRollback();
}

// --------------------------------------------------------------- TdmDataSet

TdmDataSet::TdmDataSet(TdmUniSQLiteBase &aOwner, QString aName, QString aTable, QString aFilter)
    : fOwner(aOwner), fName(std::move(aName)), fTable(std::move(aTable)), fFilter(std::move(aFilter)) {
  fOwner.RegisterDataSet(this);
}

TdmDataSet::~TdmDataSet() { fOwner.UnregisterDataSet(this); }

// Reopens an active view so its row ids follow the new filter; an inactive view only keeps the
// filter for its next Open.
void TdmDataSet::SetFilter(const QString &aFilter) {
  fFilter = aFilter;
  if (fActive)
    Open();
}

// keep is read before the id list is replaced, so the current row survives a reopen when it still
// passes the filter.
bool TdmDataSet::Open() {
  const qint64 keep = CurrentRowID();
  QString sql = QStringLiteral("SELECT ROWID FROM %1").arg(TdmUniSQLiteBase::Braced(fTable));
  // The filter is SQL text put in parentheses, so an OR inside it stays within the WHERE.
  if (!fFilter.trimmed().isEmpty())
    sql += QStringLiteral(" WHERE (%1)").arg(fFilter);
  // Sorted here: when an index answers the filter, SQLite would sort the ids
  // through a temporary b-tree, many times slower than sorting the numbers.
  TSqlQuery q(fOwner, sql);
  // The ids are held in memory; field values are fetched one at a time later by FieldValue.
  QVector<qint64> ids;
  while (q.Next())
    ids.append(q.Int(0));
  // On failure the view is closed rather than left holding stale ids.
  if (q.Failed()) {
    fOwner.ErrorMsg(q.ErrorText());
    Close();
    return false;
  }
  // The is_sorted pass is cheap and skips the sort when the scan already returned ascending ids,
  // which keeps Locate's results in rowid order.
  if (!std::is_sorted(ids.cbegin(), ids.cend()))
    std::sort(ids.begin(), ids.end());
  fRowIDs = std::move(ids);
  fActive = true;
  // An empty result has no current row (-1); otherwise the view starts on the first row.
  fCurrent = fRowIDs.isEmpty() ? -1 : 0;
  // When the kept row no longer passes the filter, Locate fails and the view stays on its first
  // row.
  if (keep > 0)
    Locate(keep);
  return true;
}

void TdmDataSet::Close() {
  fActive = false;
  fRowIDs.clear();
  fCurrent = -1;
}

// 0 stands for "no current row", and FieldValue and Open treat it so.
qint64 TdmDataSet::CurrentRowID() const {
  return (fActive && fCurrent >= 0 && fCurrent < fRowIDs.size()) ? fRowIDs.at(fCurrent) : 0;
}

bool TdmDataSet::First() { return MoveTo(0); }

bool TdmDataSet::Next() { return MoveTo(fCurrent + 1); }

// An out-of-range index, such as Next past the last row, returns false and leaves fCurrent
// unchanged.
bool TdmDataSet::MoveTo(int aIndex) {
  if (!fActive || aIndex < 0 || aIndex >= fRowIDs.size())
    return false;
  fCurrent = aIndex;
  return true;
}

// Linear search in the id list; a missing id returns false without moving.
bool TdmDataSet::Locate(qint64 aRowID) {
  const auto i = fRowIDs.indexOf(aRowID);
  return i >= 0 && MoveTo(int(i));
}

// Each call runs a fresh query, so it sees changes made after Open. A row deleted since then gives
// an empty QVariant without an error.
QVariant TdmDataSet::FieldValue(const QString &aField) const {
  const qint64 id = CurrentRowID();
  if (id == 0)
    return {};
  TSqlQuery q(fOwner,
              QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = ?")
                  .arg(TdmUniSQLiteBase::Braced(aField), TdmUniSQLiteBase::Braced(fTable)),
              {id});
  if (q.Next())
    return q.Value(0);
  if (q.Failed())
    fOwner.ErrorMsg(q.ErrorText());
  return {};
}

// --------------------------------------------------------- TdmUniSQLiteBase

TdmUniSQLiteBase::TdmUniSQLiteBase(QObject *aParent) : QObject(aParent) {}

// Closing here runs BeforeDisconnect and any pending compact swap before the object is gone.
TdmUniSQLiteBase::~TdmUniSQLiteBase() {
  if (Connected())
    CloseDatabase();
  // Views of descendants are destroyed with them; forget any left.
  fDataSets.clear();
}

// Texts for the error ids that OpenDatabase returns; unknown ids give "Unknown error".
QString TdmUniSQLiteBase::ErrorText(int aErrorID) {
  switch (aErrorID) {
  case errNone:
    return QStringLiteral("No Error");
  case errUndefined:
    return QStringLiteral("The database file is undefined");
  case errInvalidName:
    return QStringLiteral("Invalid database file name");
  case errLoading:
    return QStringLiteral("Error loading database");
  case errNotConnected:
    return QStringLiteral("The database is not connected");
  default:
    return QStringLiteral("Unknown error");
  }
}

void TdmUniSQLiteBase::SetClientLibrary(const QString &aValue) {
  // The SQLCipher library is linked in; the name is only remembered.
  fClientLibrary = aValue;
}

void TdmUniSQLiteBase::SetPassword(const QString &aValue) { fPassword = aValue; }

// Applied to the live connection at once, and remembered so each later OpenDatabase sets it again.
void TdmUniSQLiteBase::SetEnableForeignKeys(bool aValue) {
  fEnableForeignKeys = aValue;
  if (Connected())
    ExecQuery(aValue ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF"));
}

// Runs on the current handle only; with no handle, sqlite3_exec returns an error code.
bool TdmUniSQLiteBase::ExecRaw(const char *aSql, QString *aError) { return ExecRawOn(fDb, aSql, aError); }

namespace {
// Hot statements are a handful; a caller that caches text it builds anew
// each time must not grow the cache without end.
constexpr int kMaxCachedStatements = 64;
} // namespace

// The entry is removed, so the caller holds the statement alone until ReturnCachedStatement takes
// it back.
sqlite3_stmt *TdmUniSQLiteBase::TakeCachedStatement(const QString &aSql) {
  const auto it = fStatementCache.find(aSql);
  if (it == fStatementCache.end())
    return nullptr;
  sqlite3_stmt *stmt = it.value();
  fStatementCache.erase(it);
  return stmt;
}

void TdmUniSQLiteBase::ReturnCachedStatement(const QString &aSql, sqlite3_stmt *aStmt) {
  // Reset ends the statement's read (no lock held, no VACUUM refused), and
  // the next user binds its own values. An error of this use stays here.
  sqlite3_reset(aStmt);
  // Clearing the bindings keeps values from this use out of the next one, which must bind all of
  // its parameters anyway.
  sqlite3_clear_bindings(aStmt);
  // A nested use of the same text returns a second statement: one is kept.
  if (fStatementCache.contains(aSql) || fStatementCache.size() >= kMaxCachedStatements) {
    // A duplicate (a nested use of the same text) or a full cache of 64 finalizes the statement
    // instead of keeping it.
    sqlite3_finalize(aStmt);
    return;
  }
  fStatementCache.insert(aSql, aStmt);
}

// Must run before the handle is closed or replaced, because each statement belongs to one
// connection.
void TdmUniSQLiteBase::FinalizeCachedStatements() {
  for (sqlite3_stmt *stmt : std::as_const(fStatementCache))
    sqlite3_finalize(stmt);
  fStatementCache.clear();
}

// fConnectionSerial grows with each new handle, so queries still holding statements of an older
// handle finalize them in Release even if the new handle has the same address.
void TdmUniSQLiteBase::SetHandle(sqlite3 *aDb) {
  FinalizeCachedStatements();
  fDb = aDb;
  ++fConnectionSerial;
  fTextIsUtf8 = false;
  if (!fDb)
    return;
  sqlite3_stmt *enc = nullptr;
  // The encoding is read once per connection; only the exact answer "UTF-8" enables the direct
  // read in TextBytes.
  if (sqlite3_prepare_v2(fDb, "PRAGMA encoding", -1, &enc, nullptr) == SQLITE_OK && sqlite3_step(enc) == SQLITE_ROW)
    fTextIsUtf8 = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(enc, 0)), "UTF-8") == 0;
  sqlite3_finalize(enc);
  // SQL functions live on a handle, so they are registered for each connection. A failure is only
  // logged, and the connection stays in use.
  if (!textmatch::Register(fDb, fTextIsUtf8))
    qWarning("Word matching functions could not be added to %s: %s", qPrintable(fDatabaseFile), sqlite3_errmsg(fDb));
}

// Only the current handle's cache is finalized, because the cache holds statements of fDb only.
void TdmUniSQLiteBase::CloseHandle(sqlite3 *aDb) {
  if (aDb == fDb)
    FinalizeCachedStatements();
  // sqlite3_close fails with SQLITE_BUSY while any statement of the handle is still unfinalized.
  if (sqlite3_close(aDb) == SQLITE_OK)
    return;
  // A query that outlives its connection: the handle is freed with its
  // last statement.
  qWarning("Database %s closed with statements still open: %s", qPrintable(fDatabaseFile), sqlite3_errmsg(aDb));
  // close_v2 turns the handle into a zombie that SQLite frees when the last of its statements is
  // finalized.
  sqlite3_close_v2(aDb);
}

// A file that cannot be opened or is shorter than 16 bytes counts as not plain. Only an exact
// match of the unencrypted SQLite header counts as plain.
bool TdmUniSQLiteBase::IsPlainSQLiteFile(const QString &aFileName) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Opens the file and keys it before any access. For a new file the key is in
// place before the first page is written, so it can never end up plain.
bool TdmUniSQLiteBase::ConnectAndKey(bool aNewFile) {
  const QByteArray path = QFile::encodeName(fDatabaseFile);
  sqlite3 *db = nullptr;
  // Never creates: a new file is made whole by CreateNewFile first.
  int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // On any failure the handle is closed, an empty file made by this attempt is removed when
  // aNewFile is set, and the message is shown.
  auto fail = [&](const QString &aMsg) {
    if (db)
      sqlite3_close(db);
    if (aNewFile && QFileInfo(fDatabaseFile).size() == 0)
      QFile::remove(fDatabaseFile); // leave no empty, unkeyed file behind
    ErrorMsg(aMsg);
    return false;
  };
  if (rc != SQLITE_OK)
    return fail(QStringLiteral("The database file %1 could not be opened: %2")
                    .arg(FileAndFolder(fDatabaseFile), LibraryMessage(db, rc)));
  // Extended codes are switched on, so later checks mask with 0xff to get the primary code, e.g.
  // SQLITE_CORRUPT out of one of its extended forms.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyWaitMs);
  // The key must be in place before the first page is read; otherwise SQLite would read the file
  // as plain.
  if (HasPassword()) {
    rc = ApplyKey(db, fPassword.toUtf8());
    if (rc != SQLITE_OK)
      return fail(QStringLiteral("The encryption key could not be set for \"%1\": %2")
                      .arg(QDir::toNativeSeparators(fDatabaseFile), LibraryMessage(db, rc)));
  }
  // First real access: fails here when the key does not fit the file.
  char *msg = nullptr;
  // The key is only checked by this first read: a wrong key surfaces as SQLITE_NOTADB, just as a
  // file that is no database does.
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    const QString lib = msg ? QString::fromUtf8(msg) : LibraryMessage(db, rc);
    sqlite3_free(msg);
    sqlite3_close(db);
    db = nullptr;
    // A NOTADB file that still carries the plain header, opened with a password set, is an
    // unencrypted file; it is converted only when PlainFileIsOurs accepts its tables.
    if ((rc & 0xff) == SQLITE_NOTADB && HasPassword() && IsPlainSQLiteFile(fDatabaseFile)) {
      // An unencrypted file of an older installation: encrypt it, then retry.
      // Any other program's file is left exactly as it is.
      if (!PlainFileIsOurs())
        return false;
      if (!EncryptPlainFile())
        return false;
      // Retries once on the now encrypted file. If that fails with NOTADB again, IsPlainSQLiteFile
      // is false, so this branch is not taken a second time.
      return ConnectAndKey(false);
    }
    // fDamage keeps the library's own text for callers that show what is wrong with the file.
    if ((rc & 0xff) == SQLITE_CORRUPT) {
      fDamage = lib;
      return fail(QStringLiteral("The database file %1 is damaged and could not be opened (%2). It was left as it is.")
                      .arg(FileAndFolder(fDatabaseFile), lib));
    }
    if ((rc & 0xff) == SQLITE_NOTADB)
      return fail(QStringLiteral("The database file %1 could not be opened: it is not a database, or "
                                 "it is encrypted with another key (%2). The file was left as it is.")
                      .arg(FileAndFolder(fDatabaseFile), lib));
    return fail(QStringLiteral("The database file %1 could not be opened: %2").arg(FileAndFolder(fDatabaseFile), lib));
  }
  sqlite3_exec(db, kCacheSizePragma, nullptr, nullptr, nullptr);
  if (QString err; !ExecRawOn(db, kSynchronousPragma, &err))
    return fail(err);
  // Only a fully keyed and checked handle is installed; SetHandle also registers the text
  // functions on it.
  SetHandle(db);
  return true;
}

// Encrypts a plain file into a new file, checks the copy opens with the key
// and holds the same schema, then renames it over the original. Any failure
// leaves the original untouched.
bool TdmUniSQLiteBase::EncryptPlainFile() {
  const QString tmpName = fDatabaseFile + QStringLiteral(".encrypting");
  // A copy left by an attempt that was cut short is removed first, so ATTACH creates the file
  // anew.
  RemoveFileSet(tmpName);
  const QByteArray key = fPassword.toUtf8();
  // Every failure after this point removes the partial copy and shows one message naming the file.
  auto report = [&](const QString &aWhat) {
    RemoveFileSet(tmpName); // the copy's journal too: nothing of the attempt stays
    ErrorMsg(QStringLiteral("The unencrypted database %1 could not be encrypted: %2")
                 .arg(FileAndFolder(fDatabaseFile), aWhat));
    return false;
  };

  sqlite3 *plain = nullptr;
  // CREATE: the attached copy inherits these flags and is a new file.
  int rc = sqlite3_open_v2(QFile::encodeName(fDatabaseFile).constData(), &plain,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const QString m = LibraryMessage(plain, rc);
    sqlite3_close(plain);
    return report(m);
  }
  // Returns false when prepare fails or the first step yields no row; aOut is left untouched then.
  auto scalar = [](sqlite3 *aDb, const char *aSql, qint64 &aOut) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(aDb, aSql, -1, &st, nullptr) != SQLITE_OK)
      return false;
    const bool ok = sqlite3_step(st) == SQLITE_ROW;
    if (ok)
      aOut = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return ok;
  };
  // objects starts at -1 and copied at -2, so counts that were never read on either side cannot
  // match by accident.
  qint64 objects = -1, userVersion = 0;
  bool ok = scalar(plain, "SELECT count(*) FROM sqlite_master", objects) &&
            scalar(plain, "PRAGMA user_version", userVersion);
  QString err = ok ? QString() : LibraryMessage(plain, SQLITE_ERROR);
  if (ok) {
    sqlite3_stmt *st = nullptr;
    const QByteArray tmpPath = QFile::encodeName(tmpName);
    // The path and the key are bound as values, so neither is spliced into the SQL text.
    ok = sqlite3_prepare_v2(plain, "ATTACH DATABASE ?1 AS encrypted KEY ?2", -1, &st, nullptr) == SQLITE_OK &&
         sqlite3_bind_text(st, 1, tmpPath.constData(), int(tmpPath.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_text(st, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_DONE;
    if (!ok)
      err = LibraryMessage(plain, SQLITE_ERROR);
    sqlite3_finalize(st);
  }
  if (ok) {
    // sqlcipher_export copies schema and data into the attached keyed file. user_version is then
    // set on the copy so schema-version checks see the same number as the original.
    ok = ExecRawOn(plain, "SELECT sqlcipher_export('encrypted')", &err);
    if (ok)
      ok = ExecRawOn(plain, QStringLiteral("PRAGMA encrypted.user_version = %1").arg(userVersion).toUtf8().constData(), &err);
    QString detachErr;
    // DETACH runs even after an export error. Its own error counts only when everything before it
    // succeeded, so the first cause is the one reported.
    if (!ExecRawOn(plain, "DETACH DATABASE encrypted", &detachErr) && ok) {
      ok = false;
      err = detachErr;
    }
  }
  // The plain connection is closed before the copy is checked or renamed, so no handle holds the
  // original during the swap.
  sqlite3_close(plain);
  if (!ok)
    return report(err);

  // Check the copy with the key before it replaces anything.
  sqlite3 *check = nullptr;
  // Opened read-only with the same key: the check cannot alter the copy it judges.
  rc = sqlite3_open_v2(QFile::encodeName(tmpName).constData(), &check, SQLITE_OPEN_READONLY, nullptr);
  qint64 copied = -2;
  QString integrity;
  if (rc == SQLITE_OK && sqlite3_key_v2(check, "main", key.constData(), int(key.size())) == SQLITE_OK) {
    scalar(check, "SELECT count(*) FROM sqlite_master", copied);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(check, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      integrity = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(check);
  // Both the object count and quick_check must agree. For example, 12 objects in the plain file,
  // 12 in the copy and the answer "ok" lets the copy replace the original.
  if (copied != objects || integrity != QStringLiteral("ok"))
    return report(QStringLiteral("the encrypted copy did not verify"));
  // A second guard: a copy that still begins with the plain header was never keyed.
  if (IsPlainSQLiteFile(tmpName))
    return report(QStringLiteral("the copy is not encrypted"));
  // rename() replaces the target atomically: either the old or the new file.
  if (std::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(fDatabaseFile).constData()) != 0)
    return report(QStringLiteral("the encrypted copy could not replace the file"));
  return true;
}

// Keys the main database of the handle; it must run before the first read of the file.
int TdmUniSQLiteBase::ApplyKey(sqlite3 *aDb, const QByteArray &aKey) {
  return sqlite3_key_v2(aDb, "main", aKey.constData(), int(aKey.size()));
}

// Returns one of the err ids. An already connected module returns errNone without reopening, and a
// blank file name returns errUndefined.
int TdmUniSQLiteBase::OpenDatabase() {
  if (fDatabaseFile.trimmed().isEmpty())
    return errUndefined;
  if (Connected())
    return errNone;
  // The read-only reason and damage text of an earlier open are cleared before this one decides
  // its own.
  fReadOnlyReason.clear();
  fDamage.clear();
  // Files of an attempt that was cut short (ours by their names).
  RemoveFileSet(fDatabaseFile + QStringLiteral(".encrypting"));
  // Left by CreateNewFile when it was cut short.
  RemoveFileSet(fDatabaseFile + QStringLiteral(".creating"));
  // A compact copy still waiting from a close that did not finish is discarded, not swapped in.
  RemoveFileSet(compact::TargetName(fDatabaseFile));
  // Existence decides between checking the file and creating it anew.
  const QFileInfo fi(fDatabaseFile);
  if (fi.exists()) {
    if (fi.isDir()) {
      ErrorMsg(QStringLiteral("The database file %1 cannot be opened: it is a folder.").arg(FileAndFolder(fDatabaseFile)));
      return errLoading;
    }
    // We never leave an empty file behind (CreateNewFile), so an empty one
    // is somebody's failed copy: say so rather than start afresh over it.
    if (fi.size() == 0) {
      // An existing empty file is refused rather than overwritten, because CreateNewFile never
      // leaves one.
      ErrorMsg(QStringLiteral("The database file %1 is empty (0 bytes), perhaps from a copy that failed. It was "
                              "left as it is. Copy your data file there again, or move the empty file away to "
                              "start with a new database.")
                   .arg(FileAndFolder(fDatabaseFile)));
      return errLoading;
    }
  } else if (!CreateNewFile()) {
    // CreateNewFile has already shown why.
    return errLoading;
  }
  // Opens, keys and, when needed, encrypts an older plain file. The argument is false because the
  // file now exists whole.
  if (!ConnectAndKey(false))
    return errLoading;
  // CheckOpenedFile may have reopened the file read-only; false means no usable connection is
  // left.
  if (!CheckOpenedFile()) {
    AbortConnection();
    return errLoading;
  }
  // Transaction state starts fresh on each new connection.
  fTransDepth = 0;
  fTransDoomed = false;
  QString err;
  // Foreign-key enforcement is per connection in SQLite, so it is set again on every open.
  if (!ExecRaw(fEnableForeignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF", &err)) {
    ErrorMsg(err);
    AbortConnection();
    return errLoading;
  }
  // AfterConnect lets the derived module prepare its tables; a failure closes the connection
  // again.
  if (!AfterConnect()) {
    AbortConnection();
    return errLoading;
  }
  return errNone;
}

// For example, "/data/recipes.db" becomes "recipes.db" in the folder "/data", with native
// separators in the folder part.
QString TdmUniSQLiteBase::FileAndFolder(const QString &aFile) {
  const QFileInfo fi(aFile);
  return QStringLiteral("\"%1\" in the folder \"%2\"")
      .arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()));
}

// Builds the new file under another name, keyed and with its header
// written, and only then gives it its name: a crash never leaves an empty
// or unkeyed file where the database belongs.
bool TdmUniSQLiteBase::CreateNewFile() {
  const QString tmp = fDatabaseFile + QStringLiteral(".creating");
  RemoveFileSet(tmp);
  sqlite3 *db = nullptr;
  // CREATE is allowed only for this temporary name, never for the real one.
  int rc = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  QString err;
  if (rc != SQLITE_OK) {
    err = LibraryMessage(db, rc);
  } else if (HasPassword() && (rc = ApplyKey(db, fPassword.toUtf8())) != SQLITE_OK) {
    // On a key failure the temporary file set is removed at once, so no unkeyed file is left.
    sqlite3_close(db);
    db = nullptr;
    RemoveFileSet(tmp);
    ErrorMsg(QStringLiteral("The encryption key could not be set for %1: %2")
                 .arg(FileAndFolder(fDatabaseFile), QString::fromUtf8(sqlite3_errstr(rc))));
    return false;
  } else if (!ExecRawOn(db, "PRAGMA user_version = 0", &err)) {
    // Writing user_version forces page 1 to disk, so the new file has its header (encrypted when
    // keyed) before it gets its real name.
    rc = SQLITE_ERROR;
  }
  // The handle is closed before the link or rename, so the file is complete on disk when it takes
  // its name.
  if (db)
    sqlite3_close(db);
  if (rc == SQLITE_OK) {
    // link() never replaces: a file that appeared meanwhile is kept.
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(fDatabaseFile);
    // link fails with EEXIST when the name is taken. When link fails for another reason, such as a
    // file system without hard links, rename is used, but only if the name is still free.
    if (::link(from.constData(), to.constData()) == 0 ||
        (!QFileInfo::exists(fDatabaseFile) && std::rename(from.constData(), to.constData()) == 0)) {
      // After a link both names point to the same file, so removing the temporary name leaves the
      // real one. After a rename only stray journal names remain to remove.
      RemoveFileSet(tmp);
      return true;
    }
    // errno of the failing link or rename explains the failure in the message.
    err = QString::fromLocal8Bit(std::strerror(errno));
  }
  RemoveFileSet(tmp);
  ErrorMsg(QStringLiteral("The database file %1 could not be created: %2").arg(FileAndFolder(fDatabaseFile), err));
  return false;
}

// A plain file is taken over only when it holds our layout; it is looked at
// through a read-only connection, so a refused file keeps every byte.
bool TdmUniSQLiteBase::PlainFileIsOurs() {
  sqlite3 *db = nullptr;
  QString err;
  // An empty key and an empty function make OpenKeyed skip keying, so the plain file is read as it
  // is.
  const int rc = OpenKeyed(fDatabaseFile, SQLITE_OPEN_READONLY, {}, {}, &db, &err);
  // Only a connection that opened and read cleanly, and holds this module's tables, counts as
  // ours.
  const bool ours = rc == SQLITE_OK && IsOwnLayout(db);
  sqlite3_close(db);
  if (!ours)
    ErrorMsg(QStringLiteral("The database file %1 is not a file of this program (it holds other data). It was "
                            "left as it is.")
                 .arg(FileAndFolder(fDatabaseFile)));
  return ours;
}

// An empty fLayoutTables accepts any file. Otherwise one matching table name is enough, compared
// without case: layout {"recipe"} against tables {"Recipe","notes"} gives true.
bool TdmUniSQLiteBase::IsOwnLayout(sqlite3 *aDb) {
  if (fLayoutTables.isEmpty())
    return true;
  QStringList tables;
  sqlite3_stmt *st = nullptr;
  // Leaves out SQLite's own tables such as sqlite_sequence. The backslash escapes '_', which LIKE
  // would otherwise take as a wildcard.
  if (sqlite3_prepare_v2(aDb, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                         -1, &st, nullptr) != SQLITE_OK)
    return false;
  while (sqlite3_step(st) == SQLITE_ROW)
    tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  // A file without tables is a new one of ours.
  if (tables.isEmpty())
    return true;
  for (const QString &t : fLayoutTables)
    if (tables.contains(t, Qt::CaseInsensitive))
      return true;
  return false;
}

// Opens read-only with the given key; an empty key means plain. quick_check(1) stops at the first
// problem, so the file verifies only when the first answer is exactly "ok".
bool TdmUniSQLiteBase::FileVerifies(const QString &aFile, const QString &aKey) {
  sqlite3 *db = nullptr;
  const auto apply = [](sqlite3 *aDb, const QByteArray &aK) {
    return sqlite3_key_v2(aDb, "main", aK.constData(), int(aK.size()));
  };
  bool ok = OpenKeyed(aFile, SQLITE_OPEN_READONLY, aKey.toUtf8(), apply, &db, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_stmt *st = nullptr;
    ok = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_ROW &&
         qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ok;
}

// Names matching base_BU_*.db are sorted by name without case and tried from the last one
// backwards. A file that cannot be opened with the key or fails its check is skipped, and the
// first that verifies is returned.
QString TdmUniSQLiteBase::LatestVerifiedBackup(const QString &aFolder, const QString &aBaseName, const QString &aKey) {
  if (aFolder.trimmed().isEmpty() || aBaseName.isEmpty())
    return {};
  const QDir dir(aFolder.trimmed());
  const QStringList names =
      dir.entryList({aBaseName + QStringLiteral("_BU_*.db")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (auto it = names.crbegin(); it != names.crend(); ++it)
    if (FileVerifies(dir.filePath(*it), aKey))
      return dir.filePath(*it);
  return {};
}

// -1 when the volume of the folder cannot be determined; RoomToVacuum treats that as enough room.
qint64 TdmUniSQLiteBase::FreeBytes(const QString &aFolder) const {
  const QStorageInfo si(aFolder);
  return si.isValid() ? si.bytesAvailable() : -1;
}

// After connecting: the file must be ours, whole, and (unless it cannot be)
// writable. A damaged or unwritable file is opened read-only so that
// nothing, close-time work included, is written into it.
bool TdmUniSQLiteBase::CheckOpenedFile() {
  // A file holding another program's tables is refused before anything is written to it.
  if (!IsOwnLayout(fDb)) {
    ErrorMsg(QStringLiteral("The database file %1 is not a file of this program (it holds other data). It was "
                            "left as it is.")
                 .arg(FileAndFolder(fDatabaseFile)));
    return false;
  }
  const auto scalar = [this](const char *aSql) -> qint64 {
    sqlite3_stmt *st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(fDb, aSql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  };
  // A file shorter than its pages (a copy cut off) is damaged for sure.
  const qint64 pageSize = scalar("PRAGMA page_size"), pages = scalar("PRAGMA page_count");
  // The size on disk is compared with what the pages require.
  const qint64 size = FileSize64(fDatabaseFile);
  // For example, page_size 4096 and page_count 10 require 40960 bytes, so a 30000-byte file is cut
  // off. An unknown value (-1) disables the test.
  const bool cutOff = pageSize > 0 && pages >= 0 && size >= 0 && size < pageSize * pages;
  if (fCheckOnOpen || cutOff) {
    QStringList problems;
    sqlite3_stmt *st = nullptr;
    // quick_check(20) returns up to 20 problems, one per row, or a single "ok" row.
    int rc = sqlite3_prepare_v2(fDb, "PRAGMA quick_check(20)", -1, &st, nullptr);
    if (rc == SQLITE_OK)
      while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // An error while stepping, such as SQLITE_CORRUPT, counts as a problem too.
    if (rc != SQLITE_DONE)
      problems << LibraryMessage(fDb, rc);
    sqlite3_finalize(st);
    problems.removeAll(QStringLiteral("ok"));
    // A file that is too short but passes quick_check still gets a reason that names both sizes.
    if (cutOff && problems.isEmpty())
      problems << QStringLiteral("the file is shorter than its content (%1 of %2 bytes)").arg(size).arg(pageSize * pages);
    if (!problems.isEmpty()) {
      fDamage = problems.join(QLatin1Char('\n'));
      fReadOnlyReason =
          QStringLiteral("Read-only: the database file %1 is damaged.").arg(FileAndFolder(fDatabaseFile));
      // A damaged file stays open, but read-only, with fReadOnlyReason telling why.
      return ReopenReadOnly();
    }
  }
  // The file or its volume is read-only: no probe is needed, and the connection stays as it is.
  if (sqlite3_db_readonly(fDb, "main") == 1) {
    fReadOnlyReason = QStringLiteral("Read-only: the database file %1 cannot be written to.")
                          .arg(FileAndFolder(fDatabaseFile));
    return true;
  }
  // The write probe: a change that is rolled back. It needs the journal, so
  // a folder that cannot be written or a full disk shows here, once,
  // instead of at every later save.
  // Rewriting user_version with its own value changes page 1 only.
  QString err;
  const qint64 version = scalar("PRAGMA user_version");
  bool ok = ExecRaw("BEGIN IMMEDIATE", &err);
  int code = ok ? SQLITE_OK : sqlite3_extended_errcode(fDb);
  if (ok) {
    ok = ExecRaw(QByteArray("PRAGMA user_version = " + QByteArray::number(qMax<qint64>(version, 0))).constData(), &err);
    code = ok ? SQLITE_OK : sqlite3_extended_errcode(fDb);
    // Rolled back whatever the outcome, so nothing of the probe stays in the file.
    ExecRaw("ROLLBACK", nullptr);
  }
  // Busy or locked means another connection holds the file, not a lack of permission, so the
  // connection stays writable.
  if (ok || (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
    return true;
  const QString folder = QDir::toNativeSeparators(QFileInfo(fDatabaseFile).absolutePath());
  // A full disk gets its own message; any other failure names the folder with the library's text.
  if ((code & 0xff) == SQLITE_FULL)
    fReadOnlyReason = QStringLiteral("Read-only: the disk that holds the folder \"%1\" is full.").arg(folder);
  else
    fReadOnlyReason = QStringLiteral("Read-only: the folder \"%1\" cannot be written to (%2).").arg(folder, err);
  // From here on, writes fail and ErrorMsg shows fReadOnlyReason instead of the library text.
  return ReopenReadOnly();
}

bool TdmUniSQLiteBase::ReopenReadOnly() {
  CloseHandle(fDb);
  SetHandle(nullptr);
  sqlite3 *db = nullptr;
  QString err;
  const auto apply = [this](sqlite3 *aDb, const QByteArray &aKey) { return ApplyKey(aDb, aKey); };
  const int rc = OpenKeyed(fDatabaseFile, SQLITE_OPEN_READONLY, HasPassword() ? fPassword.toUtf8() : QByteArray(),
                           apply, &db, &err);
  // With no handle installed, the open fails and the caller aborts it.
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    ErrorMsg(QStringLiteral("The database file %1 could not be opened: %2").arg(FileAndFolder(fDatabaseFile), err));
    return false;
  }
  sqlite3_exec(db, kCacheSizePragma, nullptr, nullptr, nullptr);
  SetHandle(db);
  return true;
}

// Data sets are closed first so none of them keeps row ids of a connection that is gone.
void TdmUniSQLiteBase::AbortConnection() {
  for (TdmDataSet *s : std::as_const(fDataSets))
    s->Close();
  if (fDb) {
    CloseHandle(fDb);
    SetHandle(nullptr);
  }
  // Whatever a transaction still open here changed is gone with it.
  if (fTransDepth > 0)
    AfterRollback();
  // Resets the transaction state so the next connection starts with no open or doomed transaction.
  fTransDepth = 0;
  fTransDoomed = false;
  fLossReported = false;
}

// Closing is emitted while the connection still works, so listeners can read. BeforeDisconnect may
// then write once more before the handle goes.
bool TdmUniSQLiteBase::CloseDatabase() {
  if (!Connected())
    return true;
  // Views hold no pending edits (they are read-only), so AutoSaveOnClose has
  // nothing to post.
  emit Closing();
  BeforeDisconnect();
  AbortConnection();
  // The close-time vacuum wrote a compact copy; it takes the file's place
  // only now that no connection holds the file.
  if (!fPendingCompact.isEmpty()) {
    // std::exchange clears fPendingCompact, so a failure does not try the same copy again at a
    // later close.
    const QString copy = std::exchange(fPendingCompact, QString());
    QString err;
    // A connection still open after AbortConnection counts as a failure: the copy is removed, and
    // "still in use" is reported.
    if (Connected() || !compact::ReplaceDurably(copy, fDatabaseFile, &err)) {
      RemoveFileSet(copy);
      ErrorMsg(QStringLiteral("The database %1 was not compacted: %2")
                   .arg(FileAndFolder(fDatabaseFile), err.isEmpty() ? QStringLiteral("it is still in use") : err));
    }
  }
  // True when no connection remains.
  return !Connected();
}

void TdmUniSQLiteBase::BeforeDisconnect() {
  // A read-only file gets nothing written, close-time work included.
  if (fRestoring || !Connected() || ReadOnly())
    return;
  // Resets each AUTOINCREMENT counter to its table's current maximum, then lets the derived module
  // react.
  if (fResetSeqOnClose) {
    ResetSystemSeqAll();
    AfterSequenceReset();
  }
  // Without room for the copy VACUUM would only fail; the next close tries again.
  // A vacuum that frees little is not worth a long close: the rule decides.
  if (fAutoVacuum && !InTransaction() && VacuumDue(QDate::currentDate()) && RoomToVacuum())
    WriteCompactCopy();
}

namespace {
// nullopt when prepare or step fails, so each caller picks its own fallback with value_or.
std::optional<qint64> PragmaInt(sqlite3 *aDb, const char *aSql) {
  sqlite3_stmt *st = nullptr;
  std::optional<qint64> v;
  if (sqlite3_prepare_v2(aDb, aSql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}
} // namespace

// Due by age or by free space. For example, MaxAgeDays 30 with the last vacuum 31 days ago is due.
// Otherwise 1000 pages with 150 free against MinFreePercent 10 gives 15000 >= 10000, so it is due.
bool TdmUniSQLiteBase::VacuumDue(const QDate &aToday) const {
  if (!Connected())
    return false;
  // A date ahead of today (the clock was put back) counts as unknown.
  const qint64 age = fLastVacuum.isValid() ? fLastVacuum.daysTo(aToday) : -1;
  // An unknown last date (age -1) makes the vacuum due at once.
  if (age < 0 || age >= fVacuumRule.MaxAgeDays)
    return true;
  const qint64 pages = PragmaInt(fDb, "PRAGMA page_count").value_or(0);
  const qint64 free = PragmaInt(fDb, "PRAGMA freelist_count").value_or(0);
  return pages > 0 && free * 100 >= qint64(fVacuumRule.MinFreePercent) * pages;
}

// Only a valid date reaches the recorder. Restoring an invalid previous date changes the field but
// records nothing.
void TdmUniSQLiteBase::RecordVacuum(const QDate &aDate) {
  fLastVacuum = aDate;
  if (fVacuumRecorder && aDate.isValid())
    fVacuumRecorder(aDate);
}

// Without a connection this is the whole file size (-1 if missing). With one it is the pages in
// use: (1000 - 150) * 4096 = 3,481,600 bytes.
qint64 TdmUniSQLiteBase::BytesInUse() const {
  if (!fDb)
    return FileSize64(fDatabaseFile);
  const qint64 pages = PragmaInt(fDb, "PRAGMA page_count").value_or(0);
  const qint64 free = PragmaInt(fDb, "PRAGMA freelist_count").value_or(0);
  return (pages - free) * PragmaInt(fDb, "PRAGMA page_size").value_or(1024);
}

// The copy is written on this connection with a small page cache (the usual
// one put back afterwards), so a close of a large file stays lean. The date
// is recorded before the copy is taken: the settings store records into
// itself, and the copy must hold it.
bool TdmUniSQLiteBase::WriteCompactCopy() {
  // The current cache size is read before shrinking it, so it can be restored afterwards.
  const std::optional<qint64> cache = PragmaInt(fDb, "PRAGMA cache_size");
  sqlite3_exec(fDb, kVacuumCacheSizePragma, nullptr, nullptr, nullptr);
  const QDate previous = fLastVacuum;
  RecordVacuum(QDate::currentDate());
  const QString copy = compact::TargetName(fDatabaseFile);
  QString err;
  const bool ok = compact::Export(fDb, copy, fPassword.toUtf8(), &err);
  // Restores the previous cache size when it was read, otherwise the module's usual one.
  const QByteArray back = cache ? "PRAGMA cache_size = " + QByteArray::number(*cache) : QByteArray(kCacheSizePragma);
  sqlite3_exec(fDb, back.constData(), nullptr, nullptr, nullptr);
  // A failed copy puts the previous vacuum date back, so the next close tries again.
  if (!ok) {
    RecordVacuum(previous);
    ErrorMsg(QStringLiteral("The database %1 was not compacted: %2").arg(FileAndFolder(fDatabaseFile), err));
    return false;
  }
  // The copy waits in fPendingCompact; CloseDatabase swaps it in once no handle holds the file.
  fPendingCompact = copy;
  return true;
}

// ------------------------------------------------------------- statements

bool TdmUniSQLiteBase::ExecQuery(const QString &aQry, const QVariantList &aParams) {
  // Blank text returns false without a message; callers that need one check first.
  const QString sql = aQry.trimmed();
  if (sql.isEmpty())
    return false;
  // Not cached: each call prepares its statement anew, and it is finalized when q goes out of
  // scope.
  TSqlQuery q(*this, sql, aParams);
  if (!q.Exec()) {
    ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

// A depth above zero while SQLite reports autocommit means SQLite rolled the transaction back on
// its own.
bool TdmUniSQLiteBase::TransactionLost() const {
  return fDb && fTransDepth > 0 && sqlite3_get_autocommit(fDb) != 0;
}

// Tells "no row" (true, with aValue left empty) apart from a failure (false, reported).
bool TdmUniSQLiteBase::FetchScalarChecked(const QString &aQry, const QVariantList &aParams, QVariant &aValue) {
  aValue = QVariant();
  TSqlQuery q(*this, aQry, aParams);
  if (q.Next())
    aValue = q.Value(0);
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

// Both "no row" and a failure give nullopt; only the failure is reported.
std::optional<QVariant> TdmUniSQLiteBase::FetchScalar(const QString &aQry, const QVariantList &aParams) {
  TSqlQuery q(*this, aQry, aParams);
  if (q.Next())
    return q.Value(0);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return std::nullopt;
}

// ------------------------------------------------------ schema and fetches

bool TdmUniSQLiteBase::TableExists(const QString &aTable, bool *aOk) {
  // *aOk stays true unless the query itself fails, so a false return with *aOk true means the
  // table is absent.
  if (aOk)
    *aOk = true;
  if (aTable.trimmed().isEmpty())
    return false;
  // Cached, because this text is reused with different bound names.
  TSqlQuery q(*this, QStringLiteral("SELECT [name] FROM [sqlite_master] WHERE [type]='table' and [name]=?;"),
              {aTable}, TSqlQuery::Cached);
  if (q.Next())
    return true;
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    if (aOk)
      *aOk = false;
  }
  return false;
}

bool TdmUniSQLiteBase::FieldExists(const QString &aTable, const QString &aFld) {
  const QString t = aTable.trimmed(), f = aFld.trimmed();
  if (t.isEmpty() || f.isEmpty())
    return false;
  TSqlQuery q(*this, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(t)));
  // Column names are known right after prepare, so nameCol is found before the first step.
  const int nameCol = q.ColumnIndex(QStringLiteral("name"));
  while (q.Next())
    if (q.Text(nameCol) == f)
      return true;
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return false;
}

bool TdmUniSQLiteBase::ForeignKeyExists(const QString &aTable, const QString &aFld, const QString &aFrnTable,
                                        const QString &aFrnFld, const QString &aOnUpdate,
                                        const QString &aOnDelete) {
  // Any blank argument answers false without running a query.
  for (const QString *s : {&aTable, &aFld, &aFrnTable, &aFrnFld, &aOnUpdate, &aOnDelete})
    if (s->trimmed().isEmpty())
      return false;
  TSqlQuery q(*this, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(QuoteIdent(aTable.trimmed())));
  const int cTable = q.ColumnIndex(QStringLiteral("table"));
  const int cFrom = q.ColumnIndex(QStringLiteral("from"));
  const int cTo = q.ColumnIndex(QStringLiteral("to"));
  while (q.Next()) {
    // Matches the referenced table, the local column and the referenced column, each without case.
    if (q.Text(cTable).compare(aFrnTable, Qt::CaseInsensitive) == 0 &&
        q.Text(cFrom).compare(aFld, Qt::CaseInsensitive) == 0 &&
        q.Text(cTo).compare(aFrnFld, Qt::CaseInsensitive) == 0)
      return true;
  }
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return false;
}

// aFldDef is a column definition put into the SQL as it is, e.g. "qty INTEGER DEFAULT 0".
bool TdmUniSQLiteBase::AddField(const QString &aTable, const QString &aFldDef) {
  if (aTable.trimmed().isEmpty() || aFldDef.trimmed().isEmpty())
    return false;
  return ExecQuery(QStringLiteral("ALTER TABLE [") + aTable.trimmed() + QStringLiteral("]") +
                   QStringLiteral(" ADD COLUMN ") + aFldDef);
}

bool TdmUniSQLiteBase::DropTable(const QString &aTable) {
  if (aTable.trimmed().isEmpty())
    return false;
  // IF EXISTS makes dropping a missing table succeed.
  return ExecQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Braced(aTable)));
}

bool TdmUniSQLiteBase::RenameTable(const QString &aTable, const QString &aNewName) {
  if (aTable.trimmed().isEmpty() || aNewName.trimmed().isEmpty())
    return false;
  return ExecQuery(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Braced(aTable), Braced(aNewName)));
}

// Ids of 0 or below are refused without a query.
bool TdmUniSQLiteBase::DeleteRecord(const QString &aTable, const QString &aIDFld, qint64 aRecID) {
  if (aTable.trimmed().isEmpty() || aIDFld.trimmed().isEmpty() || aRecID <= 0)
    return false;
  return ExecQuery(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Braced(aTable), Braced(aIDFld)), {aRecID});
}

// For example, fields {"a","b"} give "DELETE FROM [t] WHERE ([a] = ? AND [b] = ?)", with the
// values bound in the same order.
bool TdmUniSQLiteBase::DeleteRecord(const QString &aTable, const QStringList &aFields,
                                    const QVariantList &aValues) {
  if (aTable.trimmed().isEmpty() || aFields.isEmpty() || aFields.size() != aValues.size())
    return false;
  QStringList conds;
  for (const QString &f : aFields) {
    if (f.trimmed().isEmpty())
      return false;
    conds << Braced(f) + QStringLiteral(" = ?");
  }
  return ExecQuery(QStringLiteral("DELETE FROM %1 WHERE (%2)").arg(Braced(aTable), conds.join(" AND ")), aValues);
}

// Returns the first matching id as text; an empty string means no match, a failure or a blank
// argument.
QString TdmUniSQLiteBase::RecIDbyValue(const QString &aTable, const QString &aIDFldName,
                                       const QString &aLookupFldName, const QString &aLookupValue) {
  if (aTable.trimmed().isEmpty() || aIDFldName.trimmed().isEmpty() || aLookupFldName.trimmed().isEmpty() ||
      aLookupValue.trimmed().isEmpty())
    return {};
  TSqlQuery q(*this,
              QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                  .arg(Braced(aIDFldName), Braced(aTable), Braced(aLookupFldName)),
              {aLookupValue});
  if (q.Next())
    return q.Text(0);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return {};
}

// MIN over an empty table is NULL, which toLongLong turns into 0, the same answer as a failure.
qint64 TdmUniSQLiteBase::FetchFirstID(const QString &aTable, const QString &aIDFld) {
  if (aTable.trimmed().isEmpty() || aIDFld.trimmed().isEmpty())
    return 0;
  const auto v = FetchScalar(
      QStringLiteral("SELECT MIN(%1) AS %1 FROM %2").arg(Braced(aIDFld), Braced(aTable)));
  return v ? v->toLongLong() : 0;
}

qint64 TdmUniSQLiteBase::FetchLastID(const QString &aTable, const QString &aIDFld) {
  if (aTable.trimmed().isEmpty() || aIDFld.trimmed().isEmpty())
    return 0;
  const auto v = FetchScalar(
      QStringLiteral("SELECT MAX(%1) AS %1 FROM %2").arg(Braced(aIDFld), Braced(aTable)));
  return v ? v->toLongLong() : 0;
}

// sqlite_sequence exists only once some table uses AUTOINCREMENT, so it is checked first.
qint64 TdmUniSQLiteBase::FetchLastSequenceID(const QString &aTable) {
  if (aTable.trimmed().isEmpty() || !TableExists(QStringLiteral("sqlite_sequence")))
    return 0;
  const auto v = FetchScalar(QStringLiteral("SELECT [seq] FROM [sqlite_sequence] WHERE [name] = ?"),
                             {aTable.trimmed()});
  return v ? v->toLongLong() : 0;
}

// With *aOk still true, an empty result means the table has no row: no step returned a row, so no
// name was read.
QString TdmUniSQLiteBase::RowIDColName(const QString &aTable, bool *aOk) {
  if (aOk)
    *aOk = true;
  if (!Connected() || aTable.trimmed().isEmpty())
    return {};
  TSqlQuery q(*this, QStringLiteral("SELECT ROWID FROM %1 LIMIT 1").arg(QuoteIdent(aTable.trimmed())));
  if (q.Next())
    return q.ColumnName(0);
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    if (aOk)
      *aOk = false;
  }
  return {};
}

// For example, a maximum id of 57 sets the counter to 57, so the next AUTOINCREMENT row gets 58.
// An empty table gives an empty column name and a counter of 0.
bool TdmUniSQLiteBase::ResetSystemSeq(const QString &aTable) {
  const QString t = aTable.trimmed();
  if (t.isEmpty())
    return false;
  // A failed look-up is no empty table: the counter would drop to 0.
  bool ok = false;
  const QString col = RowIDColName(t, &ok);
  if (!ok)
    return false;
  QString sql = QStringLiteral("UPDATE [sqlite_sequence] SET [seq] =");
  if (!col.trimmed().isEmpty())
    sql += QStringLiteral(" (SELECT Max(%1) FROM %2) ").arg(QuoteIdent(col.trimmed()), QuoteIdent(t));
  else
    sql += QStringLiteral(" 0");
  sql += QStringLiteral(" WHERE [name] = ?");
  return ExecQuery(sql, {t});
}

// The names are read, and that query is closed, before the transaction begins to write.
bool TdmUniSQLiteBase::ResetSystemSeqAll() {
  if (!Connected() || !TableExists(QStringLiteral("sqlite_sequence")))
    return false;
  QStringList names;
  {
    TSqlQuery q(*this, QStringLiteral("SELECT [name] FROM [sqlite_sequence]"));
    while (q.Next())
      names << q.Text(0);
    if (q.Failed()) {
      ErrorMsg(q.ErrorText());
      return false;
    }
  }
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  // ok starts false, so an empty sqlite_sequence rolls back and returns false.
  bool ok = false;
  for (const QString &n : std::as_const(names)) {
    ok = ResetSystemSeq(n);
    if (!ok)
      break;
  }
  if (!ok) {
    trans.Rollback();
    return false;
  }
  return trans.Commit();
}

// Doubles single quotes for use inside a '...' literal: it's becomes it''s.
QString TdmUniSQLiteBase::StrToDBStr(const QString &aValue) {
  QString s = aValue;
  return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Trims, then wraps in brackets: "  recipe " becomes [recipe].
QString TdmUniSQLiteBase::Braced(const QString &aValue) { return QLatin1Char('[') + aValue.trimmed() + QLatin1Char(']'); }

// Doubles double quotes and wraps the name in them without trimming: a"b becomes "a""b".
QString TdmUniSQLiteBase::QuoteIdent(const QString &aName) {
  QString s = aName;
  return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// ------------------------------------------------------------- maintenance

bool TdmUniSQLiteBase::Vacuum(bool aSilent, const TVacuumProgress &aProgress) {
  // Refused while a compaction is already replacing the file.
  if (fRestoring)
    return false;
  if (InTransaction()) {
    ErrorMsg(QStringLiteral("The database cannot be compacted while a transaction is open."));
    return false;
  }
  if (ReadOnly()) {
    if (!aSilent)
      ErrorMsg(fReadOnlyReason);
    return false;
  }
  // A closed module opens first, so Vacuum also works on a file not yet open.
  if (!Connected() && OpenDatabase() != errNone)
    return false;
  if (!RoomToVacuum()) {
    if (!aSilent)
      ErrorMsg(QStringLiteral("The database %1 was not compacted: compacting needs about %2 of free disk space "
                              "and there is less.")
                   .arg(FileAndFolder(fDatabaseFile), FormatByteSize(BytesInUse())));
    return false;
  }
  // The size before is kept for the message on how much space was recovered.
  const qint64 sizeBefore = FileSize64(fDatabaseFile);
  // At least 1, so the progress division never divides by zero.
  const qint64 expected = qMax<qint64>(BytesInUse(), 1);
  const QDate previous = fLastVacuum;
  // The date is recorded before the copy so the copy holds it; every failure below puts the
  // previous date back.
  RecordVacuum(QDate::currentDate());
  // Baseline for noticing writes made on the main connection while the copy is being written.
  const int changesBefore = sqlite3_total_changes(fDb);

  // The copy is written on a second connection in a worker thread, so the
  // caller can keep its window alive and offer a cancel meanwhile.
  const QString copy = compact::TargetName(fDatabaseFile);
  const QByteArray key = fPassword.toUtf8();
  QString err;
  sqlite3 *source = nullptr;
  // A second keyed connection reads for the copy, so the main handle stays free for the caller.
  bool ok = OpenKeyed(fDatabaseFile, SQLITE_OPEN_READWRITE, key,
                      [this](sqlite3 *aDb, const QByteArray &aKey) { return ApplyKey(aDb, aKey); }, &source,
                      &err) == SQLITE_OK;
  bool cancelled = false;
  if (ok) {
    sqlite3_exec(source, kVacuumCacheSizePragma, nullptr, nullptr, nullptr);
    std::atomic<bool> done{false};
    // The worker writes ok and err; the main thread reads them only after join, and done is the
    // only value shared while it runs.
    std::thread worker([&] {
      ok = compact::Export(source, copy, key, &err);
      done = true;
    });
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (done || !aProgress || cancelled)
        continue;
      // The share follows the copy's growth: 3 MB written of 6 MB expected gives 50. It is capped
      // at 99, so 100 is never shown before the swap.
      const int share = int(qBound(qint64(0), FileSize64(copy) * 100 / expected, qint64(99)));
      if (!aProgress(share)) {
        cancelled = true;
        // sqlite3_interrupt makes the worker's export stop with SQLITE_INTERRUPT; the loop still
        // waits until done is set.
        sqlite3_interrupt(source);
      }
    }
    worker.join();
  }
  sqlite3_close(source);
  // Any change on the main connection while the copy was written would be missing from the copy,
  // so the copy is dropped.
  const bool changed = ok && sqlite3_total_changes(fDb) != changesBefore;
  // A cancel removes the copy silently; the other failures say why.
  if (!ok || cancelled || changed) {
    RemoveFileSet(copy);
    RecordVacuum(previous);
    if (changed)
      ErrorMsg(QStringLiteral("The database %1 was changed while it was being compacted, so it was left as it "
                              "is. Nothing was lost; run Clean again.")
                   .arg(FileAndFolder(fDatabaseFile)));
    else if (!cancelled)
      ErrorMsg(QStringLiteral("The database %1 was not compacted: %2").arg(FileAndFolder(fDatabaseFile), err));
    return false;
  }

  // fRestoring keeps BeforeDisconnect from writing a second compact copy and refuses nested calls
  // while the file is closed, replaced and reopened.
  fRestoring = true;
  // The snapshot is taken before closing, because AbortConnection closes every data set.
  TakeSnapShot();
  CloseDatabase();
  QString replaceErr;
  // The copy replaces the file only after CloseDatabase released it.
  const bool replaced = !Connected() && compact::ReplaceDurably(copy, fDatabaseFile, &replaceErr);
  if (!replaced) {
    RemoveFileSet(copy);
    RecordVacuum(previous);
  }
  // Reopens even when the swap failed, so the module is left connected to the original file.
  const bool reopened = Connected() || OpenDatabase() == errNone;
  fRestoring = false;
  // Views are restored to their snapshot whether or not the swap succeeded.
  if (reopened)
    ReloadTables();
  if (!replaced) {
    ErrorMsg(QStringLiteral("The database %1 was not compacted: %2")
                 .arg(FileAndFolder(fDatabaseFile), replaceErr.isEmpty() ? QStringLiteral("it is still in use")
                                                                          : replaceErr));
    return false;
  }
  if (reopened && !aSilent) {
    // For example, 10,485,760 bytes before and 6,291,456 after reports "4 mb".
    const qint64 sizeAfter = FileSize64(fDatabaseFile);
    InfoMsg(QStringLiteral("Cleanup complete... ") + FormatByteSize(sizeBefore - sizeAfter) +
            QStringLiteral(" of disk space recovered."));
  }
  return reopened;
}

// Each registered view is stored by name with whether it was open and its current row id, or 0
// when it was closed.
void TdmUniSQLiteBase::TakeSnapShot() {
  fActiveDataSets.clear();
  for (const TdmDataSet *s : std::as_const(fDataSets)) {
    TdmUniSQLite_DataSet_Rec r;
    r.Name = s->Name();
    r.Active = s->Active();
    r.RecNo = s->Active() ? s->CurrentRowID() : 0;
    fActiveDataSets.append(r);
  }
}

// Views are matched by name. A view missing from the snapshot is left alone, and the snapshot is
// cleared after use.
void TdmUniSQLiteBase::ReloadTables() {
  for (TdmDataSet *s : std::as_const(fDataSets)) {
    const auto it = std::find_if(fActiveDataSets.cbegin(), fActiveDataSets.cend(),
                                 [s](const TdmUniSQLite_DataSet_Rec &r) { return r.Name == s->Name(); });
    if (it == fActiveDataSets.cend())
      continue;
    if (!it->Active) {
      s->Close();
      continue;
    }
    if (!s->Active() && !s->Open())
      continue;
    // Any real row id, 1 included, is located again.
    if (it->RecNo > 0)
      s->Locate(it->RecNo);
  }
  fActiveDataSets.clear();
}

// The first view with that name wins when several share it.
TdmDataSet *TdmUniSQLiteBase::FindDataSet(const QString &aName) const {
  for (TdmDataSet *s : fDataSets)
    if (s->Name() == aName)
      return s;
  return nullptr;
}

// Called from TdmDataSet's constructor; the destructor removes the view again.
void TdmUniSQLiteBase::RegisterDataSet(TdmDataSet *aSet) { fDataSets.append(aSet); }

// removeAll drops every entry of the pointer, even a duplicate.
void TdmUniSQLiteBase::UnregisterDataSet(TdmDataSet *aSet) { fDataSets.removeAll(aSet); }

// -------------------------------------------------------------- reporting

void TdmUniSQLiteBase::ErrorMsg(const QString &aMsg) const {
  // ErrorMsg is const, so fLossReported and fLastError are changed through this const method.
  QString text = aMsg;
  if (TransactionLost()) {
    // The first error after SQLite ended the transaction is shown and says
    // what became of the change; the refusals that follow add nothing.
    if (fLossReported)
      return;
    fLossReported = true;
    const QString lost = QString::fromLatin1(kTransactionLostText);
    // The text is not appended when the message already is that text, so the same sentence never
    // shows twice.
    text = aMsg == lost ? aMsg : aMsg + QStringLiteral("\n\n") + lost;
  } else if (ReadOnly() && fDb && (sqlite3_extended_errcode(fDb) & 0xff) == SQLITE_READONLY) {
    // A write that slipped through on a read-only file says why.
    text = fReadOnlyReason;
  }
  // The last text shown stays readable after the sink returns.
  fLastError = text;
  // The module's own sink comes first, then the process-wide default; with neither set, nothing is
  // shown.
  if (const TMessageSink &sink = fMessageSink ? fMessageSink : DefaultMessageSink())
    sink(TMessageKind::Error, text);
}

namespace {
// Created on first use, so setting the default sink before any module exists is fine.
TMessageSink &DefaultSink() {
  static TMessageSink sink;
  return sink;
}
} // namespace

void TdmUniSQLiteBase::SetDefaultMessageSink(TMessageSink aSink) { DefaultSink() = std::move(aSink); }

const TMessageSink &TdmUniSQLiteBase::DefaultMessageSink() { return DefaultSink(); }

// The compact copy is written beside the file and holds the pages in use.
bool TdmUniSQLiteBase::RoomToVacuum() const {
  // For example, 50 MB in use needs 51 MB free beside the file. Nothing in use, or unknown free
  // space (-1), counts as enough.
  const qint64 size = BytesInUse();
  if (size <= 0)
    return true;
  const qint64 margin = 1024 * 1024;
  const qint64 here = FreeBytes(QFileInfo(fDatabaseFile).absolutePath());
  return here < 0 || here >= size + margin;
}

void TdmUniSQLiteBase::InfoMsg(const QString &aMsg) const {
  if (const TMessageSink &sink = fMessageSink ? fMessageSink : DefaultMessageSink())
    sink(TMessageKind::Info, aMsg);
}

void TdmUniSQLiteBase::ShowError(int aErrorID) const { ErrorMsg(ErrorText(aErrorID)); }

// -1 for a missing file tells it apart from an empty one.
qint64 TdmUniSQLiteBase::FileSize64(const QString &aFileName) {
  const QFileInfo fi(aFileName);
  return fi.exists() ? fi.size() : -1;
}

// For example, 1536 becomes "1.5 kb". Exactly 1024 stays "1,024 bytes", because the limits use >
// and not >=.
QString TdmUniSQLiteBase::FormatByteSize(qint64 aBytes) {
  if (aBytes < 1)
    return QStringLiteral("0 bytes");
  double q = double(aBytes);
  QString suffix = QStringLiteral(" bytes");
  if (aBytes > 1073741824) {
    q /= 1073741824.0;
    suffix = QStringLiteral(" gb");
  } else if (aBytes > 1048576) {
    q /= 1048576.0;
    suffix = QStringLiteral(" mb");
  } else if (aBytes > 1024) {
    q /= 1024.0;
    suffix = QStringLiteral(" kb");
  }
  // "#.##": at most two decimals, no trailing zeros, "." whatever the locale.
  QString t = QString::number(q, 'f', 2);
  // The chopping stops at the '.' that the fixed format always writes, so the zeros of a whole
  // number such as 1000 stay.
  while (t.endsWith(QLatin1Char('0')))
    t.chop(1);
  if (t.endsWith(QLatin1Char('.')))
    t.chop(1);
  return GroupThousands(t, QLatin1Char(',')) + suffix;
}

// Walks the integer part from the right and stops at the first non-digit, so a leading sign stays
// in place. "1234567.5" becomes "1,234,567.5", and "-1234" becomes "-1,234".
QString TdmUniSQLiteBase::GroupThousands(const QString &aText, QChar aSep) {
  const auto dot = aText.indexOf(QLatin1Char('.'));
  QString intPart = dot < 0 ? aText : aText.left(dot);
  const QString rest = dot < 0 ? QString() : aText.mid(dot);
  int digits = 0;
  for (auto i = intPart.size() - 1; i > 0; --i) {
    if (!intPart.at(i).isDigit())
      break;
    // A separator goes before every third digit only when another digit follows on its left, so
    // "123" gets none and "-123" gets none before the sign.
    if (++digits % 3 == 0 && intPart.at(i - 1).isDigit())
      intPart.insert(i, aSep);
  }
  return intPart + rest;
}

} // namespace vlk
