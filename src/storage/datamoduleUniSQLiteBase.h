#pragma once
// Common base of the data modules: one SQLCipher connection to one file,
// schema helpers, small fetches, vacuum, snapshot/reload of open views,
// receiver list and uniform error reporting. Storage shows nothing itself:
// error and info texts go to the caller's message sink.
#include "model/messageBus.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vlk {

class TdmUniSQLiteBase;

enum class TMessageKind { Error, Info };
// Receives what a module has to report; the caller decides whether to show
// it (the shell's windows) or collect it (bulk runs, programs without
// windows, tests).
using TMessageSink = std::function<void(TMessageKind aKind, const QString &aText)>;

// A prepared statement (RAII). Values are always bound, never spliced into
// the text. Errors are recorded, not shown: the caller decides how to report.
class TSqlQuery {
public:
  // OneOff statements are finalized with the query. Cached ones (hot
  // statements of fixed text) are kept by the connection when the query
  // ends, reset and unbound, and handed to the next query of the same text;
  // a query of that text while one is running gets a fresh statement.
  enum TReuse { OneOff, Cached };

  TSqlQuery(TdmUniSQLiteBase &aDb, const QString &aSql, const QVariantList &aParams = {},
            TReuse aReuse = OneOff);
  ~TSqlQuery();
  TSqlQuery(TSqlQuery &&aOther) noexcept;
  TSqlQuery &operator=(TSqlQuery &&aOther) noexcept;
  TSqlQuery(const TSqlQuery &) = delete;
  TSqlQuery &operator=(const TSqlQuery &) = delete;

  // Binds one value (1-based index). Null, integers, bools, doubles, texts,
  // byte arrays, QDate ("yyyy-MM-dd") and QDateTime ("yyyy-MM-dd hh:mm:ss").
  bool Bind(int aIndex, const QVariant &aValue);
  bool BindAll(const QVariantList &aParams);

  bool Next();  // steps; true when a row is available
  bool Exec();  // steps to the end; true when no error
  bool Reset(); // ready to run again with new bindings

  bool Failed() const { return !fError.isEmpty(); }
  const QString &ErrorText() const { return fError; }
  int ErrorCode() const { return fErrorCode; }

  int ColumnCount() const;
  QString ColumnName(int aCol) const;
  int ColumnIndex(const QString &aName) const; // -1 when absent
  bool IsNull(int aCol) const;
  QVariant Value(int aCol) const;
  QVariant Value(const QString &aName) const;
  QString Text(int aCol) const;
  // The column as UTF-8 bytes, valid until the next step.
  QByteArrayView TextBytes(int aCol) const;
  qint64 Int(int aCol) const;
  double Double(int aCol) const;
  QByteArray Blob(int aCol) const;

private:
  void SetError(int aCode);
  bool Refused(); // the owner's transaction was ended by an earlier error
  void Release(); // finalizes the statement or hands it back to the cache
  TdmUniSQLiteBase *fOwner = nullptr;
  sqlite3 *fDb = nullptr;
  sqlite3_stmt *fStmt = nullptr;
  QString fCacheKey;        // the SQL text of a cached statement; empty for one-off ones
  quint64 fConnection = 0;  // the owner's connection the statement was prepared on
  QString fError;
  int fErrorCode = 0;
};

// A transaction (RAII, move-only). The outermost one begins and commits;
// inner ones join it. A rollback anywhere dooms the whole transaction: the
// outermost commit then rolls back and returns false. Destroyed without
// commit, it rolls back. SQLite ends a transaction by itself on an I/O error
// or a full disk; from then on no statement runs (each would otherwise commit
// on its own), no inner transaction begins, and every commit returns false.
class TSqlTransaction {
public:
  explicit TSqlTransaction(TdmUniSQLiteBase &aDb);
  ~TSqlTransaction();
  TSqlTransaction(TSqlTransaction &&aOther) noexcept;
  TSqlTransaction &operator=(TSqlTransaction &&) = delete;
  TSqlTransaction(const TSqlTransaction &) = delete;
  TSqlTransaction &operator=(const TSqlTransaction &) = delete;

  bool Active() const { return fDb != nullptr; } // begun (or joined) and not yet ended
  bool Outermost() const { return fOutermost; }
  bool Commit();   // true when committed (or, for an inner one, when joined cleanly)
  void Rollback(); // reports nothing; the outermost ends the transaction

private:
  TdmUniSQLiteBase *fDb = nullptr;
  bool fOutermost = false;
};

// A named, read-only view over a table of the module ("live table view"
// without widgets): the row ids matching its filter, and a current row.
class TdmDataSet {
public:
  TdmDataSet(TdmUniSQLiteBase &aOwner, QString aName, QString aTable, QString aFilter = {});
  ~TdmDataSet();
  TdmDataSet(const TdmDataSet &) = delete;
  TdmDataSet &operator=(const TdmDataSet &) = delete;

  const QString &Name() const { return fName; }
  const QString &TableName() const { return fTable; }
  const QString &Filter() const { return fFilter; }
  void SetFilter(const QString &aFilter); // SQL condition written by code only

  bool Open(); // (re)reads the row ids; keeps the current row when it still exists
  void Close();
  bool Refresh() { return Open(); }
  bool Active() const { return fActive; }

  int RecordCount() const { return int(fRowIDs.size()); }
  int RecNo() const { return fCurrent; } // 0-based index, -1 when none
  qint64 CurrentRowID() const;           // 0 when none
  bool First();
  bool Next();
  bool MoveTo(int aIndex);
  bool Locate(qint64 aRowID); // moves to the row with this row id
  QVariant FieldValue(const QString &aField) const; // of the current row
  const QVector<qint64> &RowIDs() const { return fRowIDs; }

private:
  TdmUniSQLiteBase &fOwner;
  QString fName, fTable, fFilter;
  bool fActive = false;
  QVector<qint64> fRowIDs;
  int fCurrent = -1;
};

// When the close-time vacuum is worth its time: the free pages are at least
// MinFreePercent of the file, or MaxAgeDays have passed since the last one.
struct TVacuumRule {
  int MinFreePercent = 10;
  int MaxAgeDays = 30;
};

// One entry of a snapshot taken by TakeSnapShot.
struct TdmUniSQLite_DataSet_Rec {
  QString Name;
  bool Active = false;
  qint64 RecNo = 0; // row id of the current row, 0 when none
  void Clear() { Name.clear(); Active = false; RecNo = 0; }
};

class TdmUniSQLiteBase : public QObject {
  Q_OBJECT
public:
  explicit TdmUniSQLiteBase(QObject *aParent = nullptr);
  ~TdmUniSQLiteBase() override;

signals:
  // CloseDatabase is about to run the close-time work of a connected module.
  void Closing();

public:
  // Error numbers of OpenDatabase.
  enum : int { errNone = 0, errUndefined = 1, errInvalidName = 2, errLoading = 3, errNotConnected = 4 };
  static QString ErrorText(int aErrorID);

  // --- connection
  virtual int OpenDatabase();
  bool CloseDatabase(); // true when not connected afterwards
  bool Connected() const { return fDb != nullptr; }
  sqlite3 *Handle() const { return fDb; }

  const QString &DatabaseFile() const { return fDatabaseFile; }
  void SetDatabaseFile(const QString &aFile) { fDatabaseFile = aFile; }
  const QString &ClientLibrary() const { return fClientLibrary; }
  void SetClientLibrary(const QString &aValue); // kept for callers; the library is linked in
  void SetPassword(const QString &aValue);      // never logged or shown
  bool HasPassword() const { return !fPassword.trimmed().isEmpty(); }
  bool EnableForeignKeys() const { return fEnableForeignKeys; }
  void SetEnableForeignKeys(bool aValue);
  bool AutoOpenTables() const { return fAutoOpenTables; }
  void SetAutoOpenTables(bool aValue) { fAutoOpenTables = aValue; }
  bool AutoVacuum() const { return fAutoVacuum; }
  void SetAutoVacuum(bool aValue) { fAutoVacuum = aValue; }
  bool ResetSeqOnClose() const { return fResetSeqOnClose; }
  void SetResetSeqOnClose(bool aValue) { fResetSeqOnClose = aValue; }
  bool AutoSaveOnClose() const { return fAutoSaveOnClose; }
  void SetAutoSaveOnClose(bool aValue) { fAutoSaveOnClose = aValue; }
  bool Restoring() const { return fRestoring; }
  void SetRestoring(bool aValue) { fRestoring = aValue; }

  // --- the close-time vacuum: with AutoVacuum on it runs only when due
  const TVacuumRule &VacuumRule() const { return fVacuumRule; }
  void SetVacuumRule(const TVacuumRule &aRule) { fVacuumRule = aRule; }
  // Date of the last vacuum of the file; invalid when not known (due then).
  const QDate &LastVacuum() const { return fLastVacuum; }
  void SetLastVacuum(const QDate &aDate) { fLastVacuum = aDate; }
  // Told the date after every vacuum that ran, close-time or asked for,
  // while the connection is still open (so the caller can keep it).
  void SetVacuumRecorder(std::function<void(const QDate &)> aRecorder) { fVacuumRecorder = std::move(aRecorder); }
  // Whether the rule calls for a vacuum on aToday; false when not connected.
  bool VacuumDue(const QDate &aToday) const;

  // --- files that are not ours, damaged or unwritable
  // Open but read-only (folder or file not writable, disk full, or damage
  // found at open): nothing is written, close-time work included. The
  // reason names the file or folder; empty when writable.
  bool ReadOnly() const { return !fReadOnlyReason.isEmpty(); }
  const QString &ReadOnlyReason() const { return fReadOnlyReason; }
  // What the check at open found; empty when the file is whole.
  const QString &Damage() const { return fDamage; }
  // Check the file (PRAGMA quick_check) at open, e.g. after an unclean close.
  // A file shorter than its pages is always checked.
  void SetCheckOnOpen(bool aValue) { fCheckOnOpen = aValue; }
  // Tables of which a file must hold at least one to be taken as ours; a
  // file that holds tables but none of these is refused and left as it is.
  // Empty (the default): any file.
  void SetLayoutTables(const QStringList &aTables) { fLayoutTables = aTables; }
  // The file name and its folder, quoted, for messages.
  static QString FileAndFolder(const QString &aFile);
  // Whether the file opens with the key and passes PRAGMA quick_check
  // (looked at read-only).
  static bool FileVerifies(const QString &aFile, const QString &aKey);
  // The newest aBaseName + "_BU_*.db" in aFolder (by name, i.e. by stamp)
  // that verifies; empty when none.
  static QString LatestVerifiedBackup(const QString &aFolder, const QString &aBaseName, const QString &aKey);

  // --- statements (values always bound)
  bool ExecQuery(const QString &aQry, const QVariantList &aParams = {});
  // First column of the first row; nullopt on error (reported) or no row.
  std::optional<QVariant> FetchScalar(const QString &aQry, const QVariantList &aParams = {});
  // The same, telling an error (reported; false) from no row (true, aValue
  // invalid).
  bool FetchScalarChecked(const QString &aQry, const QVariantList &aParams, QVariant &aValue);
  bool InTransaction() const { return fTransDepth > 0; }
  // Statements kept for reuse (TSqlQuery::Cached) and not in use now.
  int CachedStatementCount() const { return int(fStatementCache.size()); }
  // A transaction is open here but SQLite has already rolled it back.
  bool TransactionLost() const;

  // --- schema and fetch operations
  // aOk (when given) is false after an error, which is reported.
  bool TableExists(const QString &aTable, bool *aOk = nullptr);
  bool FieldExists(const QString &aTable, const QString &aFld);
  bool ForeignKeyExists(const QString &aTable, const QString &aFld, const QString &aFrnTable,
                        const QString &aFrnFld, const QString &aOnUpdate, const QString &aOnDelete);
  bool AddField(const QString &aTable, const QString &aFldDef);
  bool DropTable(const QString &aTable);
  bool RenameTable(const QString &aTable, const QString &aNewName);
  bool DeleteRecord(const QString &aTable, const QString &aIDFld, qint64 aRecID);
  bool DeleteRecord(const QString &aTable, const QStringList &aFields, const QVariantList &aValues);
  QString RecIDbyValue(const QString &aTable, const QString &aIDFldName, const QString &aLookupFldName,
                       const QString &aLookupValue);
  qint64 FetchFirstID(const QString &aTable, const QString &aIDFld);
  qint64 FetchLastID(const QString &aTable, const QString &aIDFld);
  qint64 FetchLastSequenceID(const QString &aTable);
  // Empty when the table has no rows; aOk (when given) is false after an
  // error (reported).
  QString RowIDColName(const QString &aTable, bool *aOk = nullptr);
  bool ResetSystemSeq(const QString &aTable);
  bool ResetSystemSeqAll(); // all counters in one transaction, or none
  static QString StrToDBStr(const QString &aValue);
  static QString Braced(const QString &aValue);
  static QString QuoteIdent(const QString &aName); // "name" with inner quotes doubled

  // --- maintenance
  // Told the share done (0-100) about every 100 ms on the calling thread
  // while a vacuum writes the compact copy; returning false cancels it (the
  // file stays as it was). Keep the window responsive here.
  using TVacuumProgress = std::function<bool(int aPercent)>;
  bool Vacuum(bool aSilent, const TVacuumProgress &aProgress = {});
  void TakeSnapShot();
  void ReloadTables();
  const QVector<TdmUniSQLite_DataSet_Rec> &ActiveDataSets() const { return fActiveDataSets; }
  const QList<TdmDataSet *> &DataSets() const { return fDataSets; }
  TdmDataSet *FindDataSet(const QString &aName) const;

  // --- messages and reporting
  void addMessageReciever(QObject *aReceiver) { fMessageReceivers.addMessageReciever(aReceiver); }
  void SendMsgToReceivers(int iMsg, qintptr wParam = 0, qintptr lParam = 0) const {
    fMessageReceivers.SendMsgToReceivers(iMsg, wParam, lParam);
  }
  TMessageReceivers &MessageReceivers() { return fMessageReceivers; }
  // ErrorMsg and InfoMsg hand their text to this module's sink, else to the
  // default sink, else to no one; the last error text is kept either way.
  void ErrorMsg(const QString &aMsg) const;
  void InfoMsg(const QString &aMsg) const;
  void ShowError(int aErrorID) const;
  void SetMessageSink(TMessageSink aSink) { fMessageSink = std::move(aSink); }
  const TMessageSink &MessageSink() const { return fMessageSink; }
  // The sink of every module that has none of its own (the shell installs
  // one that shows dialogs).
  static void SetDefaultMessageSink(TMessageSink aSink);
  static const TMessageSink &DefaultMessageSink();
  // The text of the last error reported; empty when none since the clear.
  const QString &LastError() const { return fLastError; }
  void ClearLastError() { fLastError.clear(); }

  // --- helpers (public for the callers that report sizes)
  static qint64 FileSize64(const QString &aFileName); // -1 when not found
  static QString FormatByteSize(qint64 aBytes);
  static QString GroupThousands(const QString &aText, QChar aSep);
  // True when the file starts with the plain SQLite header (not encrypted).
  static bool IsPlainSQLiteFile(const QString &aFileName);

protected:
  // Runs right after connecting (and keying); descendants create tables or
  // open views here. Returns false to fail the open.
  virtual bool AfterConnect() { return true; }
  // Close-time work before the connection closes; skipped while restoring.
  // The base resets the counters, calls AfterSequenceReset, then vacuums.
  virtual void BeforeDisconnect();
  virtual void AfterSequenceReset() {}
  // Closes the connection without any close-time work (failed opens).
  void AbortConnection();
  // Sets the key on a fresh connection before its first access; an SQLite
  // result code.
  virtual int ApplyKey(sqlite3 *aDb, const QByteArray &aKey);
  // Whether the schema on this connection is one of ours (see SetLayoutTables).
  virtual bool IsOwnLayout(sqlite3 *aDb);
  // Free bytes on the file system of the folder; -1 when unknown.
  virtual qint64 FreeBytes(const QString &aFolder) const;
  bool RoomToVacuum() const;
  // The outermost transaction was committed (AfterCommit) or ended without
  // commit (AfterRollback, also when the connection closes within one).
  // Descendants announce what the transaction changed only after a commit.
  virtual void AfterCommit() {}
  virtual void AfterRollback() {}

private:
  friend class TSqlQuery;
  friend class TSqlTransaction;
  friend class TdmDataSet;

  bool ConnectAndKey(bool aNewFile);
  bool CreateNewFile();
  bool PlainFileIsOurs();
  bool CheckOpenedFile();
  bool ReopenReadOnly();
  bool EncryptPlainFile();
  void RegisterDataSet(TdmDataSet *aSet);
  void UnregisterDataSet(TdmDataSet *aSet);
  bool ExecRaw(const char *aSql, QString *aError);
  // The prepared-statement cache of this connection (see TSqlQuery::Cached).
  sqlite3_stmt *TakeCachedStatement(const QString &aSql);
  void ReturnCachedStatement(const QString &aSql, sqlite3_stmt *aStmt);
  void FinalizeCachedStatements();
  // Closes a handle once its cached statements are gone; a statement still
  // open elsewhere keeps it alive until that is finalized (and is warned of).
  void CloseHandle(sqlite3 *aDb);
  void SetHandle(sqlite3 *aDb); // a new connection: statements of the old one are not reused
  // The close-time vacuum: a compact copy of the file written beside it,
  // put in its place once the connection is closed (fPendingCompact).
  bool WriteCompactCopy();
  void RecordVacuum(const QDate &aDate);
  qint64 BytesInUse() const; // bytes of the pages holding data (the file's size when closed)

  sqlite3 *fDb = nullptr;
  quint64 fConnectionSerial = 0; // counts the connections made
  bool fTextIsUtf8 = false;       // the connection's texts are stored as UTF-8
  QHash<QString, sqlite3_stmt *> fStatementCache;
  QString fDatabaseFile;
  QString fClientLibrary;
  QString fPassword;
  bool fEnableForeignKeys = false;
  bool fAutoOpenTables = false;
  bool fAutoVacuum = false;
  bool fResetSeqOnClose = false;
  bool fAutoSaveOnClose = false;
  bool fRestoring = false;
  bool fCheckOnOpen = false;
  TVacuumRule fVacuumRule;
  QDate fLastVacuum;
  QString fPendingCompact;
  std::function<void(const QDate &)> fVacuumRecorder;
  QString fReadOnlyReason;
  QString fDamage;
  QStringList fLayoutTables;
  int fTransDepth = 0;
  bool fTransDoomed = false;
  mutable bool fLossReported = false; // the end of a lost transaction was shown once
  TMessageReceivers fMessageReceivers;
  TMessageSink fMessageSink;
  mutable QString fLastError;
  QVector<TdmUniSQLite_DataSet_Rec> fActiveDataSets;
  QList<TdmDataSet *> fDataSets;
};

} // namespace vlk
