/*
 * The static formatting helpers are checked against tables of cases; the other tests drive a
 * TdmUniSQLiteBase over files in the fixture's temporary folder. They cover opening with empty
 * names, repeated opens, keys that cannot be set or are wrong, and turning a plain file into an
 * encrypted one. Later tests cover schema and record helpers, error reports, sequence reset and
 * vacuum at close, data-set snapshots, nested transactions and bound values. Some tests subclass
 * the module to override ApplyKey or FreeBytes and so force a failure. Errors() and ScriptUi()
 * hold what the module reported, and ScriptUi().Reset() clears them between loop passes.
 */
#include "storage/datamoduleUniSQLiteBase.h"
#include "messageRecorder.h"
#include "storageTestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

using namespace vlk;
using namespace storagetest;

namespace {

// fDb stays closed until a test calls OpenNew, so tests of failed opens can set it up their own
// way.
class BaseModule : public TStorageTest {
protected:
  // An open, keyed module over a new file.
  void OpenNew(const QString &aName = QStringLiteral("base.db")) {
    fDb.SetDatabaseFile(Path(aName));
    fDb.SetPassword(kTestKey);
    fDb.SetEnableForeignKeys(true);
    ASSERT_EQ(fDb.OpenDatabase(), 0) << Errors().join('\n').toStdString();
  }
  TdmUniSQLiteBase fDb;
};

} // namespace

// Up to 1024 the value stays in bytes with grouping; 1048576 is still "1,024 kb". Negative sizes
// read as 0 bytes. Fractions keep at most two decimals with trailing zeros dropped, e.g. 1234567 /
// 1048576 ≈ 1.177 gives "1.18 mb" and 1126 / 1024 ≈ 1.0996 gives "1.1 kb".
TEST(FormatByteSize, Table) {
  const struct {
    qint64 bytes;
    const char *text;
  } cases[] = {
      {-5, "0 bytes"},         {0, "0 bytes"},         {1, "1 bytes"},
      {512, "512 bytes"},      {1024, "1,024 bytes"},  {1025, "1 kb"},
      {1536, "1.5 kb"},        {1126, "1.1 kb"},       {1048576, "1,024 kb"},
      {3145728, "3 mb"},       {1073741824, "1,024 mb"}, {1610612736, "1.5 gb"},
      {1234567, "1.18 mb"},    {5000000000LL, "4.66 gb"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TdmUniSQLiteBase::FormatByteSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// Only the digits before the first '.' are grouped, and a leading minus stays outside the groups:
// "1234567.1.2" becomes "1,234,567.1.2", "-123" is left as it is, and ".25" has nothing to group;
// the last check shows the separator comes from the second argument.
TEST(GroupThousands, Table) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"", ""},
      {"1", "1"},
      {"123", "123"},
      {"1234", "1,234"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"1234.5678", "1,234.5678"},
      {"1234567.1.2", "1,234,567.1.2"},
      {".25", ".25"},
      {"-123", "-123"},
      {"-1234", "-1,234"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TdmUniSQLiteBase::GroupThousands(QString::fromLatin1(c.in), ','), QString::fromLatin1(c.out))
        << c.in;
  EXPECT_EQ(TdmUniSQLiteBase::GroupThousands("1234567", '.'), "1.234.567");
}

TEST(ErrorTexts, Table) {
  EXPECT_EQ(TdmUniSQLiteBase::ErrorText(0), "No Error");
  EXPECT_EQ(TdmUniSQLiteBase::ErrorText(1), "The database file is undefined");
  EXPECT_EQ(TdmUniSQLiteBase::ErrorText(2), "Invalid database file name");
  EXPECT_EQ(TdmUniSQLiteBase::ErrorText(3), "Error loading database");
  EXPECT_EQ(TdmUniSQLiteBase::ErrorText(4), "The database is not connected");
  // A code past the last known one, here 5, gives the generic text.
  EXPECT_EQ(TdmUniSQLiteBase::ErrorText(5), "Unknown error");
}

TEST_F(BaseModule, EmptyFileNameReturnsOneAndDoesNotConnect) {
  // A name of only spaces counts as undefined: code 1, no connection and no error report.
  fDb.SetDatabaseFile(QStringLiteral("   "));
  EXPECT_EQ(fDb.OpenDatabase(), 1);
  EXPECT_FALSE(fDb.Connected());
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(BaseModule, OpenWhenConnectedReturnsZeroAndKeepsConnection) {
  OpenNew();
  sqlite3 *before = fDb.Handle();
  // A second open on a connected module returns 0 and keeps the same sqlite3 handle instead of
  // reopening.
  EXPECT_EQ(fDb.OpenDatabase(), 0);
  EXPECT_EQ(fDb.Handle(), before);
  EXPECT_TRUE(fDb.CloseDatabase());
  EXPECT_FALSE(fDb.Connected());
}

TEST_F(BaseModule, NewFileIsEncryptedFromItsFirstWrite) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE t (a)"));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO t VALUES ('secret text')"));
  fDb.CloseDatabase();
  const QByteArray bytes = FileBytes(Path("base.db"));
  ASSERT_FALSE(bytes.isEmpty());
  // The file must show neither the plain SQLite header nor the inserted text or schema; TRawDb
  // then reopens it with the key to prove the data is still there.
  EXPECT_FALSE(StartsWithPlainHeader(Path("base.db")));
  EXPECT_FALSE(bytes.contains("secret text"));
  EXPECT_FALSE(bytes.contains("CREATE TABLE"));
  // ... and reopens with the key.
  TRawDb raw(Path("base.db"), kTestKey);
  EXPECT_EQ(raw.Scalar("SELECT a FROM t"), "secret text");
}

TEST_F(BaseModule, NewFileWhoseKeyCannotBeSetFailsAndLeavesNoPlainFile) {
  struct KeyFails : TdmUniSQLiteBase {
    // Returning SQLITE_ERROR makes setting the key fail; the open must then give code 3, remove
    // the new file and report one error that holds no key.
    int ApplyKey(sqlite3 *, const QByteArray &) override { return SQLITE_ERROR; }
  } db;
  db.SetDatabaseFile(Path("nokey.db"));
  db.SetPassword(kTestKey);
  EXPECT_EQ(db.OpenDatabase(), 3);
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(QFile::exists(Path("nokey.db")));
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("encryption key could not be set"));
  EXPECT_FALSE(Errors().first().contains(kTestKey));
}

TEST_F(BaseModule, WrongOrMissingKeyGivesClearErrorAndLeavesFileUnchanged) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE t (a)"));
  fDb.CloseDatabase();
  const QByteArray before = FileBytes(Path("base.db"));

  // A wrong key and an empty one are each tried; every pass resets the UI so exactly one error is
  // expected, and the file bytes must equal those taken before.
  for (const QString &key : {QStringLiteral("WrongKey!!"), QString()}) {
    ScriptUi().Reset();
    TdmUniSQLiteBase other;
    other.SetDatabaseFile(Path("base.db"));
    other.SetPassword(key);
    EXPECT_EQ(other.OpenDatabase(), 3);
    EXPECT_FALSE(other.Connected());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors().first().contains("not a database")) << Errors().first().toStdString();
    EXPECT_TRUE(Errors().first().contains("another key"));
    EXPECT_FALSE(Errors().first().contains(kTestKey));
    EXPECT_EQ(FileBytes(Path("base.db")), before);
  }
}

TEST_F(BaseModule, PlainFileIsConvertedToEncryptedWithoutLoss) {
  const QString file = Path("plain.db");
  {
    TRawDb raw(file);
    raw.Exec("PRAGMA user_version = 7");
    // The plain file carries a user_version, an AUTOINCREMENT counter and an index, and all of
    // them must survive: 500 rows, id 500 holding "row 499", sequence 500 and user_version 7.
    raw.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT)");
    raw.Exec("CREATE INDEX idx_a ON t (a)");
    raw.Exec("BEGIN");
    for (int i = 0; i < 500; ++i)
      raw.Exec(QStringLiteral("INSERT INTO t (a) VALUES ('row %1')").arg(i));
    raw.Exec("COMMIT");
  }
  ASSERT_TRUE(StartsWithPlainHeader(file));
  fDb.SetDatabaseFile(file);
  fDb.SetPassword(kTestKey);
  ASSERT_EQ(fDb.OpenDatabase(), 0) << Errors().join('\n').toStdString();
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  EXPECT_EQ(fDb.FetchScalar("SELECT count(*) FROM t")->toInt(), 500);
  EXPECT_EQ(fDb.FetchScalar("SELECT a FROM t WHERE id = 500")->toString(), "row 499");
  EXPECT_EQ(fDb.FetchLastSequenceID("t"), 500);
  EXPECT_EQ(fDb.FetchScalar("PRAGMA user_version")->toInt(), 7);
  fDb.CloseDatabase();
  EXPECT_FALSE(StartsWithPlainHeader(file));
  // The .encrypting copy made beside the file is gone once the conversion is done.
  EXPECT_FALSE(QFile::exists(file + ".encrypting"));
  TRawDb raw(file, kTestKey);
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'idx_a'"), "1");
}

TEST_F(BaseModule, FailedConversionLeavesThePlainFileAsItWas) {
  const QString file = Path("plain.db");
  {
    TRawDb raw(file);
    raw.Exec("CREATE TABLE t (a TEXT)");
    raw.Exec("INSERT INTO t VALUES ('kept')");
  }
  const QByteArray before = FileBytes(file);
  // The place of the encrypted copy is taken by a folder: the copy fails.
  ASSERT_TRUE(QDir(fDir.path()).mkdir("plain.db.encrypting"));
  fDb.SetDatabaseFile(file);
  fDb.SetPassword(kTestKey);
  // The failed copy surfaces as open code 3 with one error, and the plain file keeps its bytes and
  // stays readable without a key.
  EXPECT_EQ(fDb.OpenDatabase(), 3);
  EXPECT_FALSE(fDb.Connected());
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("could not be encrypted")) << Errors().first().toStdString();
  EXPECT_EQ(FileBytes(file), before);
  TRawDb raw(file);
  EXPECT_EQ(raw.Scalar("SELECT a FROM t"), "kept");
}

TEST_F(BaseModule, TableExistsWithQuoteInName) {
  OpenNew();
  // A quote in the name must not break the lookup; the prefix "it" and a blank name are not
  // matches.
  EXPECT_FALSE(fDb.TableExists("it's"));
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE [it's] (a)"));
  EXPECT_TRUE(fDb.TableExists("it's"));
  EXPECT_FALSE(fDb.TableExists("it"));
  EXPECT_FALSE(fDb.TableExists("   "));
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(BaseModule, LookupValuesAreTextNotSql) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE r (id INTEGER PRIMARY KEY, recipe_title TEXT)"));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO r (id, recipe_title) VALUES (1, 'recipe_title'), (2, 'it''s'), "
                            "(3, 'say \"hi\"')"));
  // A value naming a column must not compare the column with itself.
  EXPECT_EQ(fDb.RecIDbyValue("r", "id", "recipe_title", "recipe_title"), "1");
  EXPECT_EQ(fDb.RecIDbyValue("r", "id", "recipe_title", "it's"), "2");
  EXPECT_EQ(fDb.RecIDbyValue("r", "id", "recipe_title", "say \"hi\""), "3");
  // Text shaped like an SQL condition matches no row, and an empty value gives an empty result
  // without an error.
  EXPECT_EQ(fDb.RecIDbyValue("r", "id", "recipe_title", "x\" OR 1=1 OR \""), "");
  EXPECT_EQ(fDb.RecIDbyValue("r", "id", "recipe_title", ""), "");
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(BaseModule, SchemaHelpers) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE p (pid INTEGER PRIMARY KEY AUTOINCREMENT)"));
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE c (pid INTEGER REFERENCES p(pid) ON DELETE CASCADE ON UPDATE CASCADE)"));
  // The table and field names are trimmed, so " c " and " pid " match, but the column name is
  // compared case-sensitively.
  EXPECT_TRUE(fDb.FieldExists(" c ", " pid "));
  EXPECT_FALSE(fDb.FieldExists("c", "PID")); // case counts
  EXPECT_TRUE(fDb.AddField("c", "[note] VARCHAR(10) DEFAULT ('')"));
  EXPECT_TRUE(fDb.FieldExists("c", "note"));
  // Here "PID" and "P" match, so the foreign-key lookup ignores case; the actions must match too,
  // since an empty last action makes the check fail.
  EXPECT_TRUE(fDb.ForeignKeyExists("c", "PID", "P", "pid", "CASCADE", "CASCADE"));
  EXPECT_FALSE(fDb.ForeignKeyExists("c", "pid", "p", "pid", "CASCADE", ""));
  EXPECT_TRUE(fDb.RenameTable("c", "c2"));
  EXPECT_TRUE(fDb.TableExists("c2"));
  EXPECT_TRUE(fDb.DropTable("c2"));
  EXPECT_FALSE(fDb.TableExists("c2"));
  // An empty table gives 0 as its first id; after two inserts the ids run from 1 to 2.
  EXPECT_EQ(fDb.FetchFirstID("p", "pid"), 0);
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO p DEFAULT VALUES"));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO p DEFAULT VALUES"));
  EXPECT_EQ(fDb.FetchFirstID("p", "pid"), 1);
  EXPECT_EQ(fDb.FetchLastID("p", "pid"), 2);
  EXPECT_EQ(fDb.RowIDColName("p"), "pid");
  EXPECT_TRUE(fDb.DeleteRecord("p", "pid", 2));
  // No row has id 0, and the delete returns false.
  EXPECT_FALSE(fDb.DeleteRecord("p", "pid", 0));
  EXPECT_EQ(fDb.FetchLastID("p", "pid"), 1);
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(BaseModule, MultiFieldDeleteMatchesAllPairs) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE s (f TEXT, n TEXT)"));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO s VALUES ('A', 'x'), ('A', 'y'), ('B', 'x')"));
  // A row is deleted only when every field/value pair matches: only ('A','x') goes, leaving
  // "Ay,Bx"; lists of unequal length are refused.
  EXPECT_TRUE(fDb.DeleteRecord("s", QStringList{"f", "n"}, QVariantList{"A", "x"}));
  EXPECT_EQ(fDb.FetchScalar("SELECT group_concat(f || n, ',') FROM s")->toString(), "Ay,Bx");
  EXPECT_FALSE(fDb.DeleteRecord("s", QStringList{"f", "n"}, QVariantList{"A"}));
}

TEST_F(BaseModule, SqlErrorsReachTheErrorDialog) {
  OpenNew();
  EXPECT_FALSE(fDb.ExecQuery("SELECT * FROM no_such_table"));
  EXPECT_FALSE(fDb.AddField("missing", "[x] INTEGER"));
  // The failed query and the failed AddField each add one error.
  ASSERT_EQ(Errors().size(), 2);
  EXPECT_TRUE(Errors().first().contains("no such table"));
  // A second statement is refused, not dropped silently.
  EXPECT_FALSE(fDb.ExecQuery("CREATE TABLE x (a); DROP TABLE x"));
  EXPECT_FALSE(fDb.TableExists("x"));
  EXPECT_EQ(Errors().size(), 3);
  // Empty statements after the first, here ";  ;", are not counted as a second statement, so this
  // succeeds with no new error.
  EXPECT_TRUE(fDb.ExecQuery("CREATE TABLE x (a);  ;"));
  EXPECT_EQ(Errors().size(), 3);
}

TEST_F(BaseModule, ResetSystemSeqSetsCountersToLargestIdOrZero) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE a (aid INTEGER PRIMARY KEY AUTOINCREMENT, v)"));
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE b (bid INTEGER PRIMARY KEY AUTOINCREMENT, v)"));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(fDb.ExecQuery("INSERT INTO a (v) VALUES (1)"));
    ASSERT_TRUE(fDb.ExecQuery("INSERT INTO b (v) VALUES (1)"));
  }
  ASSERT_TRUE(fDb.ExecQuery("DELETE FROM a WHERE aid > 3"));
  ASSERT_TRUE(fDb.ExecQuery("DELETE FROM b"));
  // Table a keeps ids 1–3, so its counter goes back to 3; b is empty, so its counter goes to 0.
  EXPECT_TRUE(fDb.ResetSystemSeqAll());
  EXPECT_EQ(fDb.FetchLastSequenceID("a"), 3);
  EXPECT_EQ(fDb.FetchLastSequenceID("b"), 0);
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO a (v) VALUES (2)"));
  EXPECT_EQ(fDb.FetchLastID("a", "aid"), 4); // the freed top id is handed out again
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(BaseModule, CloseTimeMaintenanceResetsCountersAndVacuumsOnlyWhenAsked) {
  // Each pass inserts 3000 rows of 200-digit text and keeps 10. With vacuum the file must shrink
  // below a quarter of its size, without it the size must stay exact; both passes reset the
  // counter to 10, the largest id kept.
  for (const bool vacuum : {false, true}) {
    ScriptUi().Reset();
    const QString name = vacuum ? "vac.db" : "novac.db";
    TdmUniSQLiteBase db;
    db.SetDatabaseFile(Path(name));
    db.SetPassword(kTestKey);
    ASSERT_EQ(db.OpenDatabase(), 0);
    ASSERT_TRUE(db.ExecQuery("CREATE TABLE a (aid INTEGER PRIMARY KEY AUTOINCREMENT, v)"));
    ASSERT_TRUE(db.ExecQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO a (v) SELECT printf('%0200d', i) FROM n"));
    ASSERT_TRUE(db.ExecQuery("DELETE FROM a WHERE aid > 10"));
    const qint64 before = TdmUniSQLiteBase::FileSize64(Path(name));
    db.SetResetSeqOnClose(true);
    db.SetAutoVacuum(vacuum);
    ASSERT_TRUE(db.CloseDatabase());
    const qint64 after = TdmUniSQLiteBase::FileSize64(Path(name));
    if (vacuum)
      EXPECT_LT(after, before / 4);
    else
      EXPECT_EQ(after, before);
    TRawDb raw(Path(name), kTestKey);
    EXPECT_EQ(raw.Scalar("SELECT seq FROM sqlite_sequence WHERE name = 'a'"), "10");
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  }
}

// Without room for the copy, VACUUM would only fail with "database or disk
// is full" at every close: the close skips it quietly; the Clean command says why.
TEST_F(BaseModule, NoVacuumWithoutRoomForTheCopy) {
  struct TightDisk : TdmUniSQLiteBase {
    qint64 free = 0;
    // The free space the module sees is taken from this field, which the test sets to half the
    // file size.
    qint64 FreeBytes(const QString &) const override { return free; }
  } db;
  db.SetDatabaseFile(Path("tight.db"));
  db.SetPassword(kTestKey);
  ASSERT_EQ(db.OpenDatabase(), 0);
  ASSERT_TRUE(db.ExecQuery("CREATE TABLE a (aid INTEGER PRIMARY KEY AUTOINCREMENT, v)"));
  ASSERT_TRUE(db.ExecQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO a (v) SELECT printf('%0200d', i) FROM n"));
  ASSERT_TRUE(db.ExecQuery("DELETE FROM a WHERE aid > 10"));
  const qint64 size = TdmUniSQLiteBase::FileSize64(Path("tight.db"));
  db.free = size / 2;
  // A non-silent Vacuum without room returns false and reports one error that names the file and
  // its folder.
  EXPECT_FALSE(db.Vacuum(false));
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("not compacted")) << Errors().first().toStdString();
  EXPECT_TRUE(Errors().first().contains("\"tight.db\" in the folder"));
  ScriptUi().Reset();
  db.SetResetSeqOnClose(true);
  db.SetAutoVacuum(true);
  // At close the same lack of room skips the vacuum with no error: the size stays the same while
  // the sequence reset still runs.
  ASSERT_TRUE(db.CloseDatabase());
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  EXPECT_EQ(TdmUniSQLiteBase::FileSize64(Path("tight.db")), size);
  TRawDb raw(Path("tight.db"), kTestKey);
  EXPECT_EQ(raw.Scalar("SELECT seq FROM sqlite_sequence WHERE name = 'a'"), "10"); // the rest still ran
}

// Files of an encryption or creation that was cut short are ours by name and
// go at the next open; a failed encryption leaves none of its files.
TEST_F(BaseModule, NoFileOfAnUnfinishedAttemptStays) {
  const QString file = Path("plain.db");
  {
    TRawDb raw(file);
    raw.Exec("CREATE TABLE t (a TEXT)");
    raw.Exec("INSERT INTO t VALUES ('kept')");
  }
  // One leftover of each kind is written beside the file; after an open and a close only plain.db
  // may remain.
  for (const char *left : {".encrypting", ".encrypting-journal", ".creating", ".creating-journal"}) {
    QFile f(file + left);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("left over");
  }
  fDb.SetDatabaseFile(file);
  fDb.SetPassword(kTestKey);
  ASSERT_EQ(fDb.OpenDatabase(), 0) << Errors().join('\n').toStdString();
  fDb.CloseDatabase();
  const QStringList after = QDir(fDir.path()).entryList(QDir::Files);
  EXPECT_EQ(after, QStringList{"plain.db"});

  // A failed encryption: the copy's journal goes with the copy.
  const QString other = Path("other.db");
  {
    TRawDb raw(other);
    raw.Exec("CREATE TABLE t (a TEXT)");
  }
  const QByteArray before = FileBytes(other);
  ASSERT_TRUE(QDir(fDir.path()).mkdir("other.db.encrypting-journal")); // the journal cannot be made
  TdmUniSQLiteBase db;
  db.SetDatabaseFile(other);
  db.SetPassword(kTestKey);
  ScriptUi().Reset();
  // The failed open keeps the original bytes and leaves no .encrypting copy.
  EXPECT_EQ(db.OpenDatabase(), 3);
  EXPECT_EQ(Errors().size(), 1);
  EXPECT_EQ(FileBytes(other), before);
  EXPECT_FALSE(QFile::exists(other + ".encrypting"));
}

TEST_F(BaseModule, RestoringSuppressesCloseTimeMaintenance) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE a (aid INTEGER PRIMARY KEY AUTOINCREMENT)"));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO a DEFAULT VALUES"));
  ASSERT_TRUE(fDb.ExecQuery("DELETE FROM a"));
  fDb.SetResetSeqOnClose(true);
  // With Restoring set, close skips the sequence reset, so the counter stays at 1 though the table
  // is empty.
  fDb.SetRestoring(true);
  fDb.CloseDatabase();
  TRawDb raw(Path("base.db"), kTestKey);
  EXPECT_EQ(raw.Scalar("SELECT seq FROM sqlite_sequence WHERE name = 'a'"), "1");
}

TEST_F(BaseModule, VacuumReportsRecoveredSpace) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE a (v)"));
  // 2000 rows of 300 digits are inserted and then deleted, so a vacuum must shrink the file; the
  // info text gives the difference as FormatByteSize writes it.
  ASSERT_TRUE(fDb.ExecQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO a (v) SELECT printf('%0300d', i) FROM n"));
  ASSERT_TRUE(fDb.ExecQuery("DELETE FROM a"));
  const qint64 before = TdmUniSQLiteBase::FileSize64(Path("base.db"));
  EXPECT_TRUE(fDb.Vacuum(false));
  EXPECT_TRUE(fDb.Connected());
  const qint64 after = TdmUniSQLiteBase::FileSize64(Path("base.db"));
  ASSERT_LT(after, before);
  ASSERT_EQ(ScriptUi().infos.size(), 1);
  EXPECT_EQ(ScriptUi().infos.first(), "Cleanup complete... " + TdmUniSQLiteBase::FormatByteSize(before - after) +
                                    " of disk space recovered.");
  // Nothing left to recover.
  ScriptUi().Reset();
  EXPECT_TRUE(fDb.Vacuum(false));
  ASSERT_EQ(ScriptUi().infos.size(), 1);
  EXPECT_EQ(ScriptUi().infos.first(), "Cleanup complete... 0 bytes of disk space recovered.");
  // Silent: no message.
  ScriptUi().Reset();
  EXPECT_TRUE(fDb.Vacuum(true));
  EXPECT_TRUE(ScriptUi().infos.isEmpty());
}

TEST_F(BaseModule, VacuumWhileRestoringDoesNothing) {
  OpenNew();
  sqlite3 *h = fDb.Handle();
  fDb.SetRestoring(true);
  // While restoring, Vacuum returns false, keeps the same handle and shows no message.
  EXPECT_FALSE(fDb.Vacuum(false));
  EXPECT_EQ(fDb.Handle(), h);
  EXPECT_TRUE(ScriptUi().infos.isEmpty());
  fDb.SetRestoring(false);
}

TEST_F(BaseModule, SnapshotKeepsCurrentRowAcrossReconnect) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE r (rid INTEGER PRIMARY KEY AUTOINCREMENT, k INTEGER)"));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO r (k) VALUES (0), (1), (0), (1), (1)"));
  ASSERT_TRUE(fDb.ExecQuery("DELETE FROM r WHERE rid = 1"));
  TdmDataSet all(fDb, "all", "r");
  TdmDataSet odd(fDb, "odd", "r", "k = 1");
  TdmDataSet closed(fDb, "closed", "r");
  ASSERT_TRUE(all.Open());
  ASSERT_TRUE(odd.Open());
  ASSERT_TRUE(all.Locate(4));
  ASSERT_TRUE(odd.Locate(5));
  EXPECT_EQ(odd.FieldValue("k").toInt(), 1);

  // After the vacuum the open data sets stay active on the same row ids; "closed" was never opened
  // and stays closed, and the list of active sets is empty again.
  EXPECT_TRUE(fDb.Vacuum(true));
  EXPECT_TRUE(all.Active());
  EXPECT_EQ(all.CurrentRowID(), 4);
  EXPECT_EQ(odd.CurrentRowID(), 5);
  EXPECT_FALSE(closed.Active());
  EXPECT_TRUE(fDb.ActiveDataSets().isEmpty());

  // Row id 1 is a row like any other: it is found again after a reload,
  // even when it is not the view's first row.
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO r (rid, k) VALUES (1, 9)"));
  TdmDataSet desc(fDb, "ninth", "r", "k = 9 OR rid = 0");
  ASSERT_TRUE(desc.Open());
  ASSERT_TRUE(all.Open());
  ASSERT_TRUE(all.Locate(1));
  ASSERT_TRUE(all.Next()); // row id 2
  fDb.TakeSnapShot();
  ASSERT_EQ(fDb.ActiveDataSets().size(), 4);
  EXPECT_EQ(fDb.ActiveDataSets().at(0).RecNo, 2);
  // Restoring is set around the close and reopen so no close-time maintenance runs; ReloadTables
  // then puts each set back on the row id the snapshot held: 2 for all and 1 for desc.
  fDb.SetRestoring(true);
  fDb.CloseDatabase();
  EXPECT_FALSE(all.Active());
  ASSERT_EQ(fDb.OpenDatabase(), 0);
  fDb.SetRestoring(false);
  fDb.ReloadTables();
  EXPECT_EQ(all.CurrentRowID(), 2);
  EXPECT_EQ(desc.CurrentRowID(), 1);
}

TEST_F(BaseModule, NestedTransactionsCommitOnceAndRollBackTogether) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE t (v)"));
  {
    TSqlTransaction outer(fDb);
    // Only the first transaction alive on the module is outermost; the inner Commit succeeds, but
    // InTransaction stays true until the outer Commit.
    ASSERT_TRUE(outer.Outermost());
    {
      TSqlTransaction inner(fDb);
      EXPECT_FALSE(inner.Outermost());
      ASSERT_TRUE(fDb.ExecQuery("INSERT INTO t VALUES (1)"));
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(fDb.InTransaction());
    EXPECT_TRUE(outer.Commit());
  }
  EXPECT_FALSE(fDb.InTransaction());
  {
    TSqlTransaction outer(fDb);
    ASSERT_TRUE(fDb.ExecQuery("INSERT INTO t VALUES (2)"));
    {
      TSqlTransaction inner(fDb);
      ASSERT_TRUE(fDb.ExecQuery("INSERT INTO t VALUES (3)"));
      inner.Rollback();
    }
    // Rolling back the inner transaction makes the outer Commit fail, so rows 2 and 3 are both
    // discarded.
    EXPECT_FALSE(outer.Commit()); // doomed by the inner rollback
  }
  {
    // The moved-into transaction still rolls back in its destructor, so 1 is the only value left
    // from the three blocks.
    TSqlTransaction moved = TSqlTransaction(fDb);
    ASSERT_TRUE(fDb.ExecQuery("INSERT INTO t VALUES (4)"));
    // destroyed without commit: rolled back
  }
  EXPECT_FALSE(fDb.InTransaction());
  EXPECT_EQ(fDb.FetchScalar("SELECT group_concat(v) FROM t")->toString(), "1");
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(BaseModule, BoundValuesUseStoredFormats) {
  OpenNew();
  ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE t (d, n, dt, nd)"));
  // German writes 1.5 as "1,5"; the bound values must ignore the locale: dates go in as ISO text
  // and an invalid QDateTime as 0.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ASSERT_TRUE(fDb.ExecQuery("INSERT INTO t VALUES (?, ?, ?, ?)",
                            {QDate(2024, 3, 5), 1.5, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), QDateTime()}));
  // The C locale is put back so the default does not carry into later tests.
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(fDb.FetchScalar("SELECT d || ' ' || n || ' ' || dt || ' ' || nd FROM t")->toString(),
            "2024-03-05 1.5 2024-03-05 14:07:09 0");
}

TEST_F(BaseModule, MessagesArePostedToEveryReceiverInOrder) {
  tolvtest::TMessageRecorder r;
  fDb.addMessageReciever(&r);
  // The same receiver is added twice and gets the message twice, once processEvents delivers the
  // queued posts.
  fDb.addMessageReciever(&r);
  fDb.SendMsgToReceivers(33300, 0, 0);
  EXPECT_TRUE(r.got.isEmpty()); // asynchronous
  QCoreApplication::processEvents();
  EXPECT_EQ(r.Take(), (QList<int>{33300, 33300}));
}

// The close-time vacuum runs only when it frees enough or is long due; the
// Clean command always runs it. Either way a run is recorded.
class VacuumRule : public BaseModule {
protected:
  // A file of about 120 pages of which aDeletedPercent are freed, with the
  // given date of the last vacuum; open, auto-vacuum on.
  void Make(TdmUniSQLiteBase &aDb, const QString &aName, int aDeletedPercent, const QDate &aLast) {
    aDb.SetDatabaseFile(Path(aName));
    aDb.SetPassword(kTestKey);
    ASSERT_EQ(aDb.OpenDatabase(), 0);
    // CREATE TABLE AS builds 2000 rows without AUTOINCREMENT; deleting aid up to 2000 *
    // aDeletedPercent / 100 frees that share, e.g. 20 % gives aid ≤ 400 and 4 % gives aid ≤ 80.
    ASSERT_TRUE(aDb.ExecQuery("CREATE TABLE a AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 2000) SELECT i AS aid, printf('%0200d', i) AS v FROM n"));
    ASSERT_TRUE(aDb.ExecQuery("DELETE FROM a WHERE aid <= ?", {2000 * aDeletedPercent / 100}));
    aDb.SetAutoVacuum(true);
    aDb.SetLastVacuum(aLast);
    // Each vacuum that runs reports its date here, and the tests compare the list with today.
    aDb.SetVacuumRecorder([this](const QDate &aDate) { fRecorded << aDate; });
  }
  static qint64 PragmaFree(TdmUniSQLiteBase &aDb) {
    return aDb.FetchScalar("PRAGMA freelist_count").value_or(-1).toLongLong();
  }
  static qint64 FreePages(const QString &aFile) {
    // Reads the count from the closed file through a separate connection opened with the key.
    TRawDb raw(aFile, kTestKey);
    return raw.Scalar("PRAGMA freelist_count").toLongLong();
  }
  QList<QDate> fRecorded;
};

TEST_F(VacuumRule, CloseVacuumsOnlyOverTheFreePagesOrAgeThreshold) {
  const QDate today = QDate::currentDate();
  struct Case {
    const char *what;
    int deletedPercent;
    QDate last;
    TVacuumRule rule;
    bool vacuums;
  };
  // With the default rule, 4 % free and 29 days stay, while 20 % or 30 days run; a missing date or
  // one after today counts as due. The case texts call {50, 30} a raised page threshold and {10,
  // 2} a shorter age, so 3 days is due.
  const Case cases[] = {
      {"few free pages, vacuumed yesterday", 4, today.addDays(-1), {}, false},
      {"few free pages, 29 days ago", 4, today.addDays(-29), {}, false},
      {"free pages over 10 %", 20, today.addDays(-1), {}, true},
      {"30 days since the last", 4, today.addDays(-30), {}, true},
      {"never vacuumed", 4, QDate(), {}, true},
      {"last date ahead of today (clock put back)", 4, today.addDays(5), {}, true},
      {"free pages under a raised threshold", 20, today, {50, 30}, false},
      {"a shorter age", 4, today.addDays(-3), {10, 2}, true},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fRecorded.clear();
    const QString name = QStringLiteral("rule%1.db").arg(n++);
    TdmUniSQLiteBase db;
    ASSERT_NO_FATAL_FAILURE(Make(db, name, c.deletedPercent, c.last));
    db.SetVacuumRule(c.rule);
    const qint64 freeBefore = PragmaFree(db);
    // Every case must start with free pages, or a skip could not be told from a file with nothing
    // to free.
    ASSERT_GT(freeBefore, 0);
    // VacuumDue gives the decision ahead of time and must agree with what the close then does.
    EXPECT_EQ(db.VacuumDue(today), c.vacuums);
    ASSERT_TRUE(db.CloseDatabase());
    // A run leaves no free pages, records today once and moves LastVacuum; a skip keeps the free
    // pages, records nothing and keeps the old date.
    if (c.vacuums) {
      EXPECT_EQ(FreePages(Path(name)), 0);
      EXPECT_EQ(fRecorded, QList<QDate>{today});
      EXPECT_EQ(db.LastVacuum(), today);
    } else {
      EXPECT_EQ(FreePages(Path(name)), freeBefore);
      EXPECT_TRUE(fRecorded.isEmpty());
      EXPECT_EQ(db.LastVacuum(), c.last);
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  }
}

TEST_F(VacuumRule, CleanAlwaysVacuumsAndPutsThePageCacheBack) {
  const QDate today = QDate::currentDate();
  ASSERT_NO_FATAL_FAILURE(Make(fDb, "clean.db", 4, today));
  // With 4 % free and today's date the close would not vacuum, yet Vacuum(true) runs anyway.
  ASSERT_FALSE(fDb.VacuumDue(today));
  const QVariant usual = fDb.FetchScalar("PRAGMA cache_size").value_or(QVariant());
  ASSERT_TRUE(usual.isValid());
  EXPECT_TRUE(fDb.Vacuum(true));
  EXPECT_EQ(PragmaFree(fDb), 0);
  EXPECT_EQ(fRecorded, QList<QDate>{today});
  EXPECT_EQ(fDb.FetchScalar("PRAGMA cache_size").value_or(QVariant()), usual); // small only while it ran
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// The vacuum writes a compact copy beside the file and renames it over: what
// the copy must carry besides the rows, and what a cancel leaves.
class CompactCopy : public BaseModule {
protected:
  // A file of about aRows rows of 400 bytes with half of them deleted.
  void Fill(int aRows) {
    OpenNew("compact.db");
    ASSERT_TRUE(fDb.ExecQuery("CREATE TABLE a (aid INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"));
    ASSERT_TRUE(fDb.ExecQuery("CREATE INDEX a_v ON a (v)"));
    ASSERT_TRUE(fDb.ExecQuery("CREATE VIEW odd AS SELECT * FROM a WHERE aid % 2 = 1"));
    ASSERT_TRUE(fDb.ExecQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO a (v) SELECT printf('%0400d', i) FROM n",
                              {aRows}));
    // Deleting the even ids keeps half the rows, e.g. 3000 → 1500; user_version 7 is set so the
    // copy can be checked for it.
    ASSERT_TRUE(fDb.ExecQuery("DELETE FROM a WHERE aid % 2 = 0"));
    ASSERT_TRUE(fDb.ExecQuery("PRAGMA user_version = 7"));
  }
  QStringList Leftovers() const {
    // Any file named *.compact* beside the database counts as left behind by the copy.
    return QDir(QFileInfo(Path("compact.db")).absolutePath()).entryList({QStringLiteral("*.compact*")}, QDir::Files);
  }
  static QByteArray FileHash(const QString &aFile) {
    QFile f(aFile);
    // A file that cannot be opened gives an empty array instead of a hash.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
  }
};

TEST_F(CompactCopy, KeepsSchemaVersionCountersAndKeyAndLeavesNoCopyBehind) {
  ASSERT_NO_FATAL_FAILURE(Fill(3000));
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // Owner-only permissions are set first, because the file the copy is renamed over must keep
  // them.
  ASSERT_TRUE(QFile::setPermissions(Path("compact.db"), ownerOnly));
  const QFileDevice::Permissions perms = QFile::permissions(Path("compact.db"));
  const qint64 before = TdmUniSQLiteBase::FileSize64(Path("compact.db"));
  // The first pass runs Clean on the open module. The second deletes aid > 2000, leaving the 1000
  // odd ids below 2000, and vacuums at close, made due by an empty last date.
  for (const bool atClose : {false, true}) {
    SCOPED_TRACE(atClose ? "close-time vacuum" : "Clean");
    if (atClose) {
      ASSERT_TRUE(fDb.ExecQuery("DELETE FROM a WHERE aid > 2000"));
      fDb.SetAutoVacuum(true);
      fDb.SetLastVacuum(QDate()); // due
      ASSERT_TRUE(fDb.CloseDatabase());
    } else {
      ASSERT_TRUE(fDb.Vacuum(true));
      ASSERT_TRUE(fDb.Connected());
      EXPECT_EQ(fDb.FetchScalar("PRAGMA user_version").value_or(-1).toInt(), 7);
      EXPECT_EQ(fDb.FetchScalar("SELECT count(*) FROM odd").value_or(-1).toInt(), 1500);
    }
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    // Half the rows gone must bring the file below two thirds of its first size.
    EXPECT_LT(TdmUniSQLiteBase::FileSize64(Path("compact.db")), before * 2 / 3);
    EXPECT_FALSE(TdmUniSQLiteBase::IsPlainSQLiteFile(Path("compact.db")));
    EXPECT_EQ(QFile::permissions(Path("compact.db")), perms);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  }
  TRawDb raw(Path("compact.db"), kTestKey);
  EXPECT_EQ(raw.Scalar("PRAGMA user_version"), "7");
  EXPECT_EQ(raw.Scalar("PRAGMA integrity_check"), "ok");
  // The counter keeps 3000 although the largest id left is 1999.
  EXPECT_EQ(raw.Scalar("SELECT seq FROM sqlite_sequence WHERE name = 'a'"), "3000");
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM a"), "1000");
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('a_v', 'odd')"), "2");
  EXPECT_EQ(raw.Scalar("PRAGMA freelist_count"), "0");
}

TEST_F(CompactCopy, CleanReportsProgressAndACancelLeavesTheFileAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Fill(30000));
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "to the end");
    ScriptUi().Reset();
    const QByteArray before = FileHash(Path("compact.db"));
    QList<int> told;
    // The callback gets a percent and returns whether to go on; returning false on the first call
    // cancels.
    const bool ok = fDb.Vacuum(false, [&](int aPercent) {
      told << aPercent;
      return !cancel;
    });
    EXPECT_EQ(ok, !cancel);
    ASSERT_FALSE(told.isEmpty()); // the copy of some 12 MB outlasts a call
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.first(), 0);
    EXPECT_LE(told.last(), 99);
    EXPECT_TRUE(fDb.Connected());
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    if (cancel) {
      // A cancel stops after one call and leaves the hash unchanged with no message; a full run
      // changes the file and shows one message.
      EXPECT_EQ(told.size(), 1);
      EXPECT_EQ(FileHash(Path("compact.db")), before);
      EXPECT_TRUE(ScriptUi().infos.isEmpty());
    } else {
      EXPECT_NE(FileHash(Path("compact.db")), before);
      EXPECT_EQ(ScriptUi().infos.size(), 1);
    }
  }
  // 15000 rows, half of 30000, remain after both passes.
  EXPECT_EQ(fDb.FetchScalar("SELECT count(*) FROM a").value_or(-1).toInt(), 15000);
}
