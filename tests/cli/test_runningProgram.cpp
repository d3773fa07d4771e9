// The kitchen's lock against the real main program: started with one
// temporary folder, it keeps `tolv` and the version-1 converter, started
// with another, from writing its kitchen; reading still works.
#include "cliTestKitchen.h"

#include "qstringPrint.h"
#include "storage/appConfig.h"
#include "storage/dataFolderLock.h"
#include "testFiles.h"
#include "v1Fixture.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

using namespace clitest;

namespace {

QByteArray Hash(const QString &aFile) {
  return QCryptographicHash::hash(tolvtest::FileBytes(aFile), QCryptographicHash::Sha256);
}

TToolRun RunProgram(const QString &aProgram, const QStringList &aArgs, const QProcessEnvironment &aEnv) {
  QProcess p;
  p.setProcessEnvironment(aEnv);
  p.start(aProgram, aArgs);
  TToolRun run;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << aProgram.toStdString() << " did not end";
    return run;
  }
  run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = QString::fromUtf8(p.readAllStandardOutput());
  run.Err = QString::fromUtf8(p.readAllStandardError());
  return run;
}

// One kitchen, the main program's environment and the tools' environment,
// which differ in their temporary folder only.
struct TTwoTemps {
  QTemporaryDir root;
  QProcessEnvironment program, tools;
  TTwoTemps() {
    QDir(root.path()).mkpath("tmp-program");
    QDir(root.path()).mkpath("tmp-tools");
    QDir(root.path()).mkpath("v1");
    tolvtest::WriteFileBytes(root.filePath("tolvane.ini"),
                             "[Directories]\nData=" + root.filePath("v1").toUtf8() + "\n");
    program = QProcessEnvironment::systemEnvironment();
    program.insert("QT_QPA_PLATFORM", "offscreen");
    program.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    program.insert("TOLVANE_DATA_DIR", root.filePath("pdd") + "/");
    program.insert("TOLVANE_CONFIG", root.filePath("tolvane.ini"));
    tools = program;
    program.insert("TMPDIR", root.filePath("tmp-program"));
    tools.insert("TMPDIR", root.filePath("tmp-tools"));
  }
  QString Data(const QString &aFile) const { return root.filePath("pdd/Data/") + aFile; }
};

bool WaitFor(const std::function<bool()> &aCond, int aMs) {
  QDeadlineTimer t(aMs);
  while (!t.hasExpired()) {
    if (aCond())
      return true;
    QThread::msleep(50);
  }
  return aCond();
}

tolvtest::TV1Fixture OneV1Recipe() {
  tolvtest::TV1Fixture fx;
  fx.Categories << tolvtest::TV1FixCategory{1, QStringLiteral("Breads")};
  tolvtest::TV1FixRecipe r;
  r.Recipe_ID = 1;
  r.Cookbook = QStringLiteral("Bakery");
  r.Cat_ID = 1;
  r.Title = QStringLiteral("Converted Rolls");
  fx.Recipes << r;
  return fx;
}

TEST(RunningProgram, ToolsWithAnotherTempFolderDoNotWriteItsKitchen) {
  TTwoTemps t;
  ASSERT_TRUE(t.root.isValid());
  QString err;
  ASSERT_TRUE(tolvtest::WriteV1Tables(t.root.filePath("v1"), OneV1Recipe(), &err)) << err.toStdString();

  // What a restore cut short left beside the databases goes at the next start.
  QDir(t.root.path()).mkpath("pdd/Data");
  tolvtest::WriteFileBytes(t.Data("tolv_rec_data.db.restoring"), "half a restore");
  QProcess program;
  program.setProcessEnvironment(t.program);
  program.start(QStringLiteral(TOLV_MAIN_EXE), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(t.root.filePath("tmp-program/tolv_temp")).isDir(); }, 30000))
      << "the program did not start";
  EXPECT_FALSE(QFileInfo::exists(t.Data("tolv_rec_data.db.restoring")));
  const QString live = t.Data("tolv_rec_data.db");
  const QByteArray before = Hash(live);

  // What the tools would write: an exchange file, a "backup" to restore.
  const QString xml = t.root.filePath("in.xml");
  tolvtest::WriteFileBytes(xml, "<?xml version=\"1.0\"?><recipe><title>Imported Stew</title><yield>10</yield></recipe>");
  const QString backup = t.root.filePath("tolv_rec_data_BU_20240101_000000.db");
  QFile::copy(live, backup);

  struct TCase {
    const char *Program;
    QStringList Args;
  } cases[] = {
      {TOLV_EXE, {"import", xml, "--into", "1"}},
      {TOLV_EXE, {"restore", backup}},
      {TOLV_V1_IMPORT_EXE, {"--headless"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(QFileInfo(c.Program).fileName().toStdString() + " " + c.Args.join(' ').toStdString());
    const TToolRun run = RunProgram(c.Program, c.Args, t.tools);
    EXPECT_EQ(run.Code, 2) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("Tolvane is running") && run.Err.contains("tolv_recipes_v2")) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
  }
  const TToolRun ls = RunProgram(TOLV_EXE, {"ls"}, t.tools);
  EXPECT_EQ(ls.Code, 0) << "reading works while it runs: " << ls.Err.toStdString();
  EXPECT_EQ(Hash(live), before) << "the live file was written under the running program";
  EXPECT_TRUE(QDir(t.root.filePath("pdd/Data")).entryList({"*_BU_*", "dbv2_backup_*"}, QDir::Files).isEmpty());

  ::kill(pid_t(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
  // Once it has ended, the converter runs alone.
  const TToolRun converted = RunProgram(TOLV_V1_IMPORT_EXE, {"--headless"}, t.tools);
  EXPECT_EQ(converted.Code, 0) << converted.Err.toStdString();
}

// The main program hands its kitchen to the converter it starts (its child)
// after closing the database: the lock it holds lets that one through.
TEST(RunningProgram, TheConverterStartedByTheLockHolderRuns) {
  TTwoTemps t;
  ASSERT_TRUE(t.root.isValid());
  QString err;
  ASSERT_TRUE(tolvtest::WriteV1Tables(t.root.filePath("v1"), OneV1Recipe(), &err)) << err.toStdString();
  vlk::TDataFolderLock lock(t.root.filePath("pdd") + "/");
  ASSERT_EQ(lock.TryLock(0, true), vlk::TDataFolderLock::TResult::Taken);
  const TToolRun handOver = RunProgram(TOLV_V1_IMPORT_EXE, {"/f=db_tmp.db", "/AUTOCLOSE", "--headless"}, t.tools);
  EXPECT_EQ(handOver.Code, 0) << handOver.Err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(t.Data("db_tmp.db")));
  // `tolv` is never the lock holder's child in a kitchen: refused, naming it.
  const TToolRun tolv = RunProgram(TOLV_EXE, {"restore", t.Data("db_tmp.db")}, t.tools);
  EXPECT_EQ(tolv.Code, 2);
  EXPECT_TRUE(tolv.Err.contains("tolv_test_cli")) << tolv.Err.toStdString();
}

} // namespace

namespace {

// Every row of the kitchen's tables, in one text: equal texts, equal data.
QString Rows(vlk::TdmUniSQLiteBase &aDb, const QStringList &aTables) {
  QString all;
  for (const QString &t : aTables) {
    vlk::TSqlQuery q(aDb, QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(t));
    all += QLatin1Char('#') + t + QLatin1Char('\n');
    while (q.Next()) {
      for (int c = 0; c < q.ColumnCount(); ++c)
        all += q.Value(c).toString() + QLatin1Char('|');
      all += QLatin1Char('\n');
    }
    EXPECT_FALSE(q.Failed()) << t.toStdString() << ": " << q.ErrorText().toStdString();
  }
  return all;
}

const QStringList kRecipeTables{"recipe", "ingredients", "rec_ingr", "meal", "tasks", "staff"};

// A nightly backup from cron while the kitchen is open and saved to: each
// copy is one committed state of the kitchen, and it restores into another
// folder with every row equal to that state.
TEST_F(CliKitchen, NightlyBackupWhileTheProgramKeepsSavingRestoresEveryRow) {
  // The running program: it holds the kitchen's lock and keeps saving.
  vlk::TDataFolderLock program(vlk::ProgramDataDir());
  ASSERT_EQ(program.TryLock(), vlk::TDataFolderLock::TResult::Taken);
  QTemporaryDir out;
  const QString script = out.filePath("nightly.sh");
  tolvtest::WriteFileBytes(script, "#!/bin/sh\n"
                                   "set -e\n"
                                   "for night in 1 2; do\n"
                                   "  \"$TOLV\" backup \"$OUT/night$night\" >> \"$OUT/made.txt\"\n"
                                   "done\n");
  QSet<QString> states{Rows(k.rec, kRecipeTables)};
  const QString settings = Rows(k.sys, {"sysdata"});
  QProcess cron;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TOLV", TOLV_EXE);
  env.insert("OUT", out.path());
  cron.setProcessEnvironment(env);
  cron.start("/bin/sh", {script});
  ASSERT_TRUE(cron.waitForStarted());
  int saved = 0;
  while (!cron.waitForFinished(0) && saved < 2000) {
    Recipe(QStringLiteral("Saved %1").arg(++saved), soups);
    states.insert(Rows(k.rec, kRecipeTables));
  }
  cron.waitForFinished(60000);
  ASSERT_EQ(cron.exitCode(), 0) << cron.readAllStandardError().toStdString();
  EXPECT_GT(saved, 3) << "the saves did not run beside the backups";

  const QStringList made = QString::fromUtf8(tolvtest::FileBytes(out.filePath("made.txt"))).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(made.size(), 4);
  for (int night = 0; night < 2; ++night) {
    SCOPED_TRACE(made.at(2 * night).toStdString());
    QTemporaryDir scratch;
    QDir(scratch.path()).mkpath("Data");
    QProcessEnvironment there;
    there.insert("TOLVANE_DATA_DIR", scratch.path() + "/");
    const TToolRun restore = Tolv({"restore", made.at(2 * night)}, there);
    ASSERT_EQ(restore.Code, 0) << restore.Err.toStdString();
    vlk::TdmTolvRec rec;
    rec.SetDatabaseFile(scratch.filePath("Data/tolv_rec_data.db"));
    rec.SetPassword("k");
    ASSERT_EQ(rec.OpenDatabase(), 0);
    EXPECT_TRUE(states.contains(Rows(rec, kRecipeTables))) << "not a state the kitchen was in";
    rec.CloseDatabase();
    vlk::TdmSystem sys;
    sys.SetDatabaseFile(scratch.filePath("Data/appsys.db"));
    sys.SetPassword("k");
    ASSERT_EQ(sys.OpenDatabase(), 0);
    EXPECT_EQ(Rows(sys, {"sysdata"}), settings);
    sys.CloseDatabase();
  }
}

} // namespace
