// The utility's command line and its headless runs: what the main
// program's hand-over relies on (the produced file and the exit status).
#include "v1import/v1ImportSettings.h"
#include "v1TestUtil.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace vlk;
using namespace tolvtest;

TEST(V1CommandLine, NamesAFileOfTheDataFolderOnly) {
  struct TCase {
    QStringList Args;
    QString DestFile;
    bool AutoClose;
    bool Refused;
  } cases[] = {
      {{QStringLiteral("/f=db_tmp.db"), QStringLiteral("/AUTOCLOSE")}, QStringLiteral("db_tmp.db"), true, false},
      {{QStringLiteral("\"/f=db_tmp.db\"")}, QStringLiteral("db_tmp.db"), false, false},
      {{QStringLiteral("/AUTOCLOSE"), QStringLiteral("/f:other.db")}, QStringLiteral("other.db"), true, false},
      {{}, QString(), false, false},
      {{QStringLiteral("/f=../tolv_rec_data.db")}, QString(), false, true},
      {{QStringLiteral("/f=sub/x.db")}, QString(), false, true},
      {{QStringLiteral("/f=C:\\Windows\\x.db")}, QString(), false, true},
      {{QStringLiteral("/f=/etc/passwd")}, QString(), false, true},
      {{QStringLiteral("/f=")}, QString(), false, true},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Args.join(QLatin1Char(' ')).toStdString());
    const TV1CommandLine cl = ParseV1CommandLine(c.Args);
    EXPECT_EQ(cl.DestFile, c.DestFile);
    EXPECT_EQ(cl.AutoClose, c.AutoClose);
    EXPECT_EQ(!cl.Error.isEmpty(), c.Refused) << cl.Error.toStdString();
  }
  EXPECT_TRUE(ParseV1CommandLine({QStringLiteral("--headless")}).Headless);
}

namespace {

// Runs the real program headless against a scratch data folder and config.
struct TProgramRun {
  int ExitCode = -1;
  QString Err;
};

TProgramRun RunProgram(const TV1Scratch &aScratch, const QStringList &aArgs, bool aWithDataDir = true,
                       const QString &aPlatform = QString()) {
  QFile ini(aScratch.Path(QStringLiteral("tolvane.ini")));
  EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write("[Database]\nKey=test-key\n");
  if (aWithDataDir)
    ini.write("[Directories]\nData=" + aScratch.V1().toUtf8() + "\n");
  ini.close();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOLVANE_DATA_DIR"), aScratch.Path(QStringLiteral("pdd")));
  env.insert(QStringLiteral("TOLVANE_CONFIG"), ini.fileName());
  env.insert(QStringLiteral("TMPDIR"), aScratch.Path(QStringLiteral("priv")));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  if (!aPlatform.isEmpty())
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), aPlatform);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TOLV_V1_IMPORT_EXE), aArgs);
  if (!p.waitForFinished(aPlatform.isEmpty() ? 60000 : 20000)) {
    ADD_FAILURE() << "the program did not end";
    p.kill();
    p.waitForFinished();
    return {};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

TV1Fixture TwoRecipes() {
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Breads")};
  fx.Recipes << Recipe(1, QStringLiteral("Bakery"), 1, QStringLiteral("Rolls"))
             << Recipe(2, QStringLiteral("Bakery"), 1, QStringLiteral("Bread"));
  fx.Ingredients << TV1FixIngredient{1, QStringLiteral("Flour"), 10, 0, QStringLiteral("MSR"), {}};
  return fx;
}

} // namespace

TEST(V1Program, HandOverRunLeavesDbTmpAndEndsWithZero) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(TwoRecipes()));
  QDir().mkpath(s.Path(QStringLiteral("pdd/Data")));
  const QString own = s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"));
  {
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the main program's database");
  }
  const QByteArray ownHash = FileHash(own);
  const TProgramRun run = RunProgram(s, {QStringLiteral("/f=db_tmp.db"), QStringLiteral("/AUTOCLOSE")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QLatin1String("Processing recipe 2 of 2 recipes..."))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QLatin1String("Import Completed in "))) << run.Err.toStdString();
  EXPECT_EQ(FileHash(own), ownHash) << "the main program's own database is untouched";
  EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("priv/~vlk_import")))) << "work folder removed";

  // The produced file opens with the main program's key and holds the recipes.
  TdmTolvRec db;
  db.SetDatabaseFile(s.Path(QStringLiteral("pdd/Data/db_tmp.db")));
  db.SetPassword(QStringLiteral("test-key"));
  ASSERT_EQ(db.OpenDatabase(), 0);
  EXPECT_EQ(db.FetchScalar(QStringLiteral("SELECT COUNT(*) FROM recipe WHERE recipe_type = 1"))->toInt(), 2);
  db.CloseDatabase();
}

// A platform without a screen (how scripts and this suite run Qt programs)
// is no display: a window there waits for a click nobody can give.
TEST(V1Program, AScreenlessPlatformRunsHeadless) {
  for (const char *platform : {"offscreen", "minimal"}) {
    SCOPED_TRACE(platform);
    TV1Scratch s;
    ASSERT_TRUE(s.Write(TwoRecipes()));
    const TProgramRun run = RunProgram(s, {QStringLiteral("/f=db_tmp.db")}, true, QString::fromLatin1(platform));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String("Import Completed in "))) << run.Err.toStdString();
  }
}

TEST(V1Program, FailuresEndWithTwo) {
  struct TCase {
    const char *Name;
    QStringList Args;
    bool WithDataDir;
    bool BadTable;
    const char *Message;
  } cases[] = {
      {"folder part in /f=", {QStringLiteral("/f=../x.db"), QStringLiteral("/AUTOCLOSE")}, true, false, "without a folder"},
      {"no version-1 folder", {QStringLiteral("/AUTOCLOSE")}, false, false, "does not exist!.  Unable to import data!"},
      {"bad table", {QStringLiteral("--headless")}, true, true, "Ingredients.DB"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TV1Scratch s;
    ASSERT_TRUE(s.Write(TwoRecipes()));
    if (c.BadTable)
      QFile::remove(s.V1() + QStringLiteral("/Ingredients.DB"));
    const TProgramRun run = RunProgram(s, c.Args, c.WithDataDir);
    EXPECT_EQ(run.ExitCode, 2) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String(c.Message))) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"))));
  }
}
