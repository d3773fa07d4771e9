// A child process saves recipes until it is killed at a random moment; after
// every kill the file must pass its checks, every logged save must be there
// and every recipe must be wholly one version (never half old, half new).
// TOLV_CRASH_KILLS sets the number of kills (30 by default; the CTest label
// "long" runs 1,000).
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storageTestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace vlk;
using namespace storagetest;

namespace {

const char *const kChildEnv = "TOLV_CRASH_CHILD_DIR";

// What a version looks like in a recipe: title, yield, lines and their texts
// all follow from it, so a mixed state shows.
QString TitleOf(quint32 aVersion) { return QStringLiteral("Crash %1").arg(aVersion); }
int LinesOf(quint32 aVersion) { return int(aVersion % 5) + 1; }
double YieldOf(quint32 aVersion) { return double(aVersion % 1000) + 1; }

void OpenRec(TdmTolvRec &aDb, const QString &aDir) {
  aDb.SetDatabaseFile(aDir + QStringLiteral("/tolv_rec_data.db"));
  aDb.SetPassword(kTestKey);
  aDb.SetEnableForeignKeys(true);
  ASSERT_EQ(aDb.OpenDatabase(), 0) << ScriptUi().errors.join('\n').toStdString();
}

bool SaveVersion(TdmTolvRec &aDb, qint64 aID, quint32 aVersion, const QVector<qint64> &aIngredients) {
  TTolvaneRecipe r;
  if (aID > 0 && !aDb.FetchRecipe(r, aID))
    return false;
  r.Ingredients().Clear();
  r.SetTitle(TitleOf(aVersion));
  r.SetYield(YieldOf(aVersion));
  r.SetCategoryID(1);
  for (int i = 0; i < LinesOf(aVersion); ++i) {
    auto *l = new TIngredient;
    l->SetIngr_ID(int(aIngredients.at(i % aIngredients.size())));
    l->Ingr_WT = i + 1;
    l->Ingr_Issue = QStringLiteral("v%1").arg(aVersion);
    r.Ingredients().Add(l);
  }
  return aDb.SaveRecipe(r, 1);
}

void AppendLog(int aFd, const QByteArray &aLine) {
  const QByteArray l = aLine + '\n';
  ASSERT_EQ(::write(aFd, l.constData(), size_t(l.size())), l.size());
}

} // namespace

// The child's side: runs only inside the child process.
TEST(CrashChild, SavesUntilKilled) {
  const QString dir = qEnvironmentVariable(kChildEnv);
  if (dir.isEmpty())
    GTEST_SKIP() << "runs only as the child of CrashSafety";
  TdmTolvRec db;
  OpenRec(db, dir);
  QVector<qint64> recipes, ingredients;
  for (qint64 id = 1; id < 1000; ++id) {
    if (db.FetchScalar(QStringLiteral("SELECT 1 FROM recipe WHERE recipe_id = ? AND recipe_type = 1"), {id}))
      recipes << id;
    if (db.FetchScalar(QStringLiteral("SELECT 1 FROM ingredients WHERE ingr_id = ?"), {id}))
      ingredients << id;
  }
  ASSERT_FALSE(ingredients.isEmpty());
  const int log = ::open(QFile::encodeName(dir + "/saves.log").constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  ASSERT_GE(log, 0);
  auto *rng = QRandomGenerator::global();
  for (;;) {
    const bool fresh = recipes.isEmpty() || rng->bounded(5) == 0;
    const qint64 id = fresh ? 0 : recipes.at(int(rng->bounded(quint32(recipes.size()))));
    const quint32 v = rng->generate() >> 1;
    AppendLog(log, "begin " + QByteArray::number(id) + ' ' + QByteArray::number(v));
    ASSERT_TRUE(SaveVersion(db, id, v, ingredients)) << ScriptUi().errors.join('\n').toStdString();
    const qint64 saved = fresh ? db.FetchLastID(QStringLiteral("recipe"), QStringLiteral("recipe_id")) : id;
    if (fresh)
      recipes << saved;
    AppendLog(log, "done " + QByteArray::number(saved) + ' ' + QByteArray::number(v));
  }
}

class CrashSafety : public TStorageTest {};

TEST_F(CrashSafety, KilledWhileSavingLosesNothing) {
  const int kills = qEnvironmentVariableIntValue("TOLV_CRASH_KILLS") > 0 ? qEnvironmentVariableIntValue("TOLV_CRASH_KILLS")
                                                                          : 30;
  const QString dir = fDir.path();
  {
    TdmTolvRec db;
    OpenRec(db, dir);
    for (const char *n : {"Flour", "Salt", "Butter"}) {
      TDM_Tolvane_Ingr_Rec r;
      r.ingr_name = QString::fromLatin1(n);
      ASSERT_TRUE(db.InsertIngredientData(r));
    }
    QVector<qint64> ingredients = {1, 2, 3};
    for (quint32 v : {11u, 12u, 13u})
      ASSERT_TRUE(SaveVersion(db, 0, v, ingredients));
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildEnv), dir);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString logFile = dir + "/saves.log";
  auto *rng = QRandomGenerator::global();
  // What each recipe must hold: the seeds, then what the log and the kills
  // tell.
  QMap<qint64, quint32> expected;
  {
    TRawDb raw(dir + "/tolv_rec_data.db", kTestKey);
    for (const QString &row : raw.Rows("SELECT recipe_id, recipe_title FROM recipe WHERE recipe_type = 1"))
      expected[row.section('|', 0, 0).toLongLong()] = row.section('|', 1).mid(6).toUInt();
  }
  ASSERT_EQ(expected.size(), 3);

  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE(k);
    const qint64 logBefore = QFileInfo(logFile).size();
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashChild.SavesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Once it saves, let it run a random while, then kill it mid-work.
    QDeadlineTimer started(30000);
    while (QFileInfo(logFile).size() <= logBefore && !started.hasExpired() && child.state() == QProcess::Running)
      QThread::msleep(2);
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardOutput().toStdString();
    QThread::msleep(rng->bounded(250));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));

    // The log of this run: finished saves update what each recipe must
    // hold; the save in flight when the kill came may or may not be there.
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(logBefore));
    qint64 inFlightID = -1;
    quint32 inFlight = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
      const QList<QByteArray> p = line.split(' ');
      if (p.size() != 3)
        continue;
      if (p[0] == "begin") {
        inFlightID = p[1].toLongLong();
        inFlight = p[2].toUInt();
      } else {
        expected[p[1].toLongLong()] = p[2].toUInt();
        inFlightID = -1;
      }
    }

    TRawDb raw(dir + "/tolv_rec_data.db", kTestKey);
    ASSERT_EQ(raw.Scalar("PRAGMA integrity_check"), "ok");
    ASSERT_TRUE(raw.Rows("PRAGMA foreign_key_check").isEmpty());
    QMap<qint64, quint32> stored;
    for (const QString &row : raw.Rows("SELECT recipe_id, recipe_title, recipe_yield FROM recipe WHERE recipe_type = 1")) {
      const QStringList c = row.split('|');
      const qint64 id = c[0].toLongLong();
      const quint32 v = c[1].mid(6).toUInt();
      // Wholly one version: title, yield and every line agree.
      ASSERT_EQ(c[1], TitleOf(v)) << row.toStdString();
      ASSERT_EQ(c[2].toDouble(), YieldOf(v)) << row.toStdString();
      const QStringList lines =
          raw.Rows(QStringLiteral("SELECT rec_ingr_issue FROM rec_ingr WHERE recipe_id = %1 ORDER BY rec_ingr_position").arg(id));
      ASSERT_EQ(lines.size(), LinesOf(v)) << row.toStdString();
      for (const QString &l : lines)
        ASSERT_EQ(l, QStringLiteral("v%1").arg(v)) << row.toStdString();
      stored[id] = v;
    }
    // Every finished save is there, or the one in flight replaced it.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      ASSERT_TRUE(stored.contains(it.key())) << it.key();
      if (stored[it.key()] == it.value())
        continue;
      ASSERT_EQ(inFlightID, it.key()) << "recipe " << it.key() << " holds " << stored[it.key()] << ", not "
                                      << it.value();
      ASSERT_EQ(stored[it.key()], inFlight) << it.key();
      it.value() = inFlight; // committed just before the kill
    }
    // A recipe nobody logged can only be the new one in flight.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
      if (!expected.contains(it.key())) {
        ASSERT_EQ(inFlightID, 0) << it.key();
        ASSERT_EQ(it.value(), inFlight) << it.key();
        expected[it.key()] = it.value();
      }
  }
}
