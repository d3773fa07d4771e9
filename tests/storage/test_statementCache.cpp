// The prepared-statement cache of a connection (TSqlQuery::Cached): a reused
// statement behaves like a fresh one, nested uses do not share one, and none
// outlives its connection.
#include "storage/datamoduleUniSQLiteBase.h"
#include "storageTestUtil.h"

#include <QStringList>

using namespace vlk;
using namespace storagetest;

namespace {

// Collects Qt warnings for the length of a test.
class TWarnings {
public:
  TWarnings() {
    Texts().clear();
    fPrevious = qInstallMessageHandler([](QtMsgType aType, const QMessageLogContext &, const QString &aText) {
      if (aType == QtWarningMsg)
        Texts() << aText;
    });
  }
  ~TWarnings() { qInstallMessageHandler(fPrevious); }
  TWarnings(const TWarnings &) = delete;
  TWarnings &operator=(const TWarnings &) = delete;
  static QStringList &Texts() {
    static QStringList texts;
    return texts;
  }

private:
  QtMessageHandler fPrevious = nullptr;
};

class StatementCache : public TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    fDb.SetDatabaseFile(Path(QStringLiteral("cache.db")));
    fDb.SetPassword(kTestKey);
    ASSERT_EQ(fDb.OpenDatabase(), 0);
    ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)")));
    for (int i = 1; i <= 3; ++i)
      ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i, QStringLiteral("n%1").arg(i)}));
  }
  // The names of rows with an id >= aFrom, read to the end with a cached
  // statement.
  QStringList NamesFrom(int aFrom) {
    TSqlQuery q(fDb, kNamesSql, {aFrom}, TSqlQuery::Cached);
    QStringList names;
    while (q.Next())
      names << q.Text(0);
    EXPECT_FALSE(q.Failed()) << q.ErrorText().toStdString();
    return names;
  }
  const QString kNamesSql = QStringLiteral("SELECT name FROM t WHERE id >= ? ORDER BY id");
  TdmUniSQLiteBase fDb;
};

} // namespace

TEST_F(StatementCache, AReusedStatementStartsOverWithNewValuesAndSeesWrites) {
  {
    // Left after its first row: the next use must not go on from there.
    TSqlQuery q(fDb, kNamesSql, {1}, TSqlQuery::Cached);
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.Text(0), "n1");
  }
  EXPECT_EQ(fDb.CachedStatementCount(), 1);
  EXPECT_EQ(NamesFrom(1), (QStringList{"n1", "n2", "n3"}));
  EXPECT_EQ(NamesFrom(3), (QStringList{"n3"}));
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("UPDATE t SET name = 'changed' WHERE id = 3")));
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("INSERT INTO t VALUES (4, 'n4')")));
  EXPECT_EQ(NamesFrom(3), (QStringList{"changed", "n4"}));
  EXPECT_EQ(fDb.CachedStatementCount(), 1) << "one statement, reused";

  // The values of the last use are gone: an unbound parameter is NULL.
  {
    TSqlQuery q(fDb, QStringLiteral("SELECT ?"), {7}, TSqlQuery::Cached);
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.Int(0), 7);
  }
  TSqlQuery q(fDb, QStringLiteral("SELECT ?"), {}, TSqlQuery::Cached);
  ASSERT_TRUE(q.Next());
  EXPECT_TRUE(q.IsNull(0));
}

TEST_F(StatementCache, TheSameTextInsideARunningQueryGetsItsOwnStatement) {
  QStringList seen;
  {
    TSqlQuery outer(fDb, kNamesSql, {1}, TSqlQuery::Cached);
    while (outer.Next()) {
      const QString name = outer.Text(0);
      seen << name + QLatin1Char(':') + NamesFrom(3).join(QLatin1Char(','));
    }
    EXPECT_FALSE(outer.Failed());
  }
  EXPECT_EQ(seen, (QStringList{"n1:n3", "n2:n3", "n3:n3"}));
  // Both came back; one is kept.
  EXPECT_EQ(fDb.CachedStatementCount(), 1);
  EXPECT_EQ(NamesFrom(2), (QStringList{"n2", "n3"}));
}

TEST_F(StatementCache, AFailedUseLeavesNothingForTheNext) {
  const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?)");
  const auto run = [&](int aID) {
    TSqlQuery q(fDb, insert, {aID, QStringLiteral("x")}, TSqlQuery::Cached);
    const bool ok = q.Exec();
    return ok ? QString() : q.ErrorText();
  };
  EXPECT_TRUE(run(1).contains("UNIQUE")) << run(1).toStdString();
  EXPECT_EQ(run(10), QString());
  EXPECT_EQ(fDb.FetchScalar(QStringLiteral("SELECT count(*) FROM t WHERE id = 10"))->toInt(), 1);

  // A statement whose table went away fails, and works again once it is back.
  const QString count = QStringLiteral("SELECT count(*) FROM u");
  const auto countU = [&]() -> std::optional<qint64> {
    TSqlQuery q(fDb, count, {}, TSqlQuery::Cached);
    if (!q.Next())
      return std::nullopt;
    return q.Int(0);
  };
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("CREATE TABLE u (a)")));
  EXPECT_EQ(countU(), 0);
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("DROP TABLE u")));
  EXPECT_EQ(countU(), std::nullopt);
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("CREATE TABLE u (a)")));
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("INSERT INTO u VALUES (1)")));
  EXPECT_EQ(countU(), 1);
}

TEST_F(StatementCache, KeptStatementsFollowSchemaChangesAndBlockNothing) {
  const QString all = QStringLiteral("SELECT * FROM t WHERE id = ?");
  const auto columns = [&] {
    TSqlQuery q(fDb, all, {1}, TSqlQuery::Cached);
    EXPECT_TRUE(q.Next());
    return q.ColumnCount();
  };
  EXPECT_EQ(columns(), 2);
  ASSERT_TRUE(fDb.AddField(QStringLiteral("t"), QStringLiteral("[extra] TEXT")));
  EXPECT_EQ(columns(), 3);
  {
    // Stopped after one row, then kept: it must hold no read open.
    TSqlQuery q(fDb, kNamesSql, {1}, TSqlQuery::Cached);
    ASSERT_TRUE(q.Next());
  }
  EXPECT_TRUE(fDb.ExecQuery(QStringLiteral("VACUUM"))) << Errors().join('\n').toStdString();
  TSqlTransaction trans(fDb);
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("DELETE FROM t WHERE id = 1")));
  EXPECT_EQ(NamesFrom(1), (QStringList{"n2", "n3"}));
  EXPECT_TRUE(trans.Commit());
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(StatementCache, ClosingFinalizesKeptStatementsAndANewConnectionStartsEmpty) {
  TWarnings warnings;
  EXPECT_EQ(NamesFrom(1).size(), 3);
  EXPECT_EQ(fDb.CachedStatementCount(), 1);
  ASSERT_TRUE(fDb.CloseDatabase());
  EXPECT_EQ(fDb.CachedStatementCount(), 0);
  EXPECT_TRUE(TWarnings::Texts().isEmpty()) << TWarnings::Texts().join('\n').toStdString();

  ASSERT_EQ(fDb.OpenDatabase(), 0);
  EXPECT_EQ(NamesFrom(2), (QStringList{"n2", "n3"}));

  // A query still open when its connection closes is told of, and ends
  // without harm afterwards; its statement is not given to the next
  // connection.
  {
    TSqlQuery open(fDb, kNamesSql, {1}, TSqlQuery::Cached);
    ASSERT_TRUE(open.Next());
    ASSERT_TRUE(fDb.CloseDatabase());
    ASSERT_EQ(TWarnings::Texts().size(), 1);
    EXPECT_TRUE(TWarnings::Texts().first().contains("statements still open"));
    ASSERT_EQ(fDb.OpenDatabase(), 0);
  }
  EXPECT_EQ(fDb.CachedStatementCount(), 0);
  EXPECT_EQ(NamesFrom(3), (QStringList{"n3"}));
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}
