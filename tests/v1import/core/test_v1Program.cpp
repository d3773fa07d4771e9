// The utility's command line and its headless runs: what the main
// program's hand-over relies on (the produced file and the exit status).
#include "v1import/v1ImportSettings.h"
#include "v1TestUtil.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace vlk;
using namespace tolvtest;

// Both /f= and /f: are accepted, in any order with /AUTOCLOSE, and surrounding quotes are removed.
// The file name must have no folder part, no drive, must not be absolute and must not be empty, or
// Error is set and DestFile stays empty.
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
  // --headless only sets the Headless flag. No other field is checked here.
  EXPECT_TRUE(ParseV1CommandLine({QStringLiteral("--headless")}).Headless);
}

namespace {

// Runs the real program headless against a scratch data folder and config.
struct TProgramRun {
  // -1 remains when the program crashed or did not end in time.
  int ExitCode = -1;
  QString Err;
};

// Writes the ini the program reads, with the key and, when aWithDataDir is set, the version-1
// folder as the data folder. The environment then points the data dir, the config and TMPDIR into
// the scratch folder.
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
  // All display variables are cleared, so the program sees no screen unless aPlatform names a Qt
  // platform.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  if (!aPlatform.isEmpty())
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), aPlatform);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TOLV_V1_IMPORT_EXE), aArgs);
  // A run without a platform gets 60 s and one with a platform 20 s. A run that hangs is killed
  // and counts as a failure.
  if (!p.waitForFinished(aPlatform.isEmpty() ? 60000 : 20000)) {
    ADD_FAILURE() << "the program did not end";
    p.kill();
    p.waitForFinished();
    return {};
  }
  // A crash gives -1 instead of an exit code. stderr is returned because progress lines and the
  // final message are checked there.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

TV1Fixture TwoRecipes() {
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Breads")};
  fx.Recipes << Recipe(1, QStringLiteral("Bakery"), 1, QStringLiteral("Rolls"))
             << Recipe(2, QStringLiteral("Bakery"), 1, QStringLiteral("Bread"));
  // A single ingredient line is enough. Measure 0 and an empty issue keep it minimal.
  fx.Ingredients << TV1FixIngredient{1, QStringLiteral("Flour"), 10, 0, QStringLiteral("MSR"), {}};
  return fx;
}

} // namespace

TEST(V1Program, HandOverRunLeavesDbTmpAndEndsWithZero) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(TwoRecipes()));
  // The data dir's Data subfolder is where both the main program's database and the handed-over
  // file live.
  QDir().mkpath(s.Path(QStringLiteral("pdd/Data")));
  const QString own = s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"));
  {
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the main program's database");
  }
  const QByteArray ownHash = FileHash(own);
  // /f=db_tmp.db tells the program to write db_tmp.db in the Data folder, leaving tolv_rec_data.db
  // untouched.
  const TProgramRun run = RunProgram(s, {QStringLiteral("/f=db_tmp.db"), QStringLiteral("/AUTOCLOSE")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QLatin1String("Processing recipe 2 of 2 recipes..."))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QLatin1String("Import Completed in "))) << run.Err.toStdString();
  EXPECT_EQ(FileHash(own), ownHash) << "the main program's own database is untouched";
  // The program's work folder under TMPDIR must be gone after a normal end.
  EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("priv/~vlk_import")))) << "work folder removed";

  // The produced file opens with the main program's key and holds the recipes.
  TdmTolvRec db;
  db.SetDatabaseFile(s.Path(QStringLiteral("pdd/Data/db_tmp.db")));
  db.SetPassword(QStringLiteral("test-key"));
  // The test treats a return of 0 from OpenDatabase as opened with the key from the ini.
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
    // No --headless argument is given. The screenless platform alone must make the run headless
    // and end with 0.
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
      {"no version-1 folder", {QStringLiteral("/AUTOCLOSE")}, false, false, "No version 1 data folder is set"},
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
    // Failed runs must not create the default destination tolv_rec_data.db.
    EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"))));
  }
}

namespace {

// Writes the low aSize bytes of aValue in little-endian order, lowest byte first. For example,
// 0x7FFFFFFF with size 4 gives FF FF FF 7F, and bits above aSize bytes are dropped.
void PutLe(QByteArray &aBytes, qsizetype aAt, quint32 aValue, int aSize) {
  for (int i = 0; i < aSize; ++i)
    aBytes[aAt + i] = char((aValue >> (8 * i)) & 0xFF);
}

// A kitchen whose three tables span several data blocks, with long memos.
TV1Fixture SeveralBlocks() {
  TV1Fixture fx;
  for (int c = 1; c <= 40; ++c)
    fx.Categories << TV1FixCategory{c, QStringLiteral("Category %1").arg(c)};
  for (int r = 1; r <= 20; ++r) {
    TV1FixRecipe x = Recipe(r, QStringLiteral("Book"), r, QStringLiteral("Dish %1").arg(r));
    // Recipes 1, 5, 9, 13 and 17 (r % 4 == 1) get "Step r. " 600 times, giving long memos. The
    // others get it twice.
    x.Directions = QStringLiteral("Step %1. ").arg(r).repeated(r % 4 == 1 ? 600 : 2);
    fx.Recipes << x;
    for (int l = 0; l < 3; ++l)
      fx.Ingredients << TV1FixIngredient{r, QStringLiteral("Item %1").arg(l), 1, 0, QStringLiteral("MSR"), {}};
  }
  return fx;
}

} // namespace

// The damaged kitchens of the field: each ends with status 2, names the file
// and leaves the previous destination byte for byte.
TEST(V1Program, DamagedTablesFailNamingTheFileAndKeepThePrevious) {
  // Each table is taken to have a 0x800-byte header followed by 0x800-byte blocks, so every cut is
  // at least one full block past the header.
  constexpr int kHeader = 0x800, kBlock = 0x800;
  // Recipe 1's Directions pointer: its record starts after the block header;
  // the memo field's pointer is its last 10 bytes.
  constexpr int kDirectionsPointer = kHeader + 6 + 284 + 10;
  struct TCase {
    const char *Name;
    const char *File;
    std::function<void(QByteArray &)> Damage; // empty: the file is removed
    const char *Named;
  };
  // Returns a damage function that truncates the file's bytes to aSize. For example, kHeader +
  // kBlock keeps 4096 bytes.
  const auto cut = [](int aSize) { return [aSize](QByteArray &b) { b.truncate(aSize); }; };
  const TCase cases[] = {
      {"Recipes.DB cut at a block boundary", "Recipes.DB", cut(kHeader + kBlock), "Recipes.DB"},
      {"Recipes.DB cut inside a block", "Recipes.DB", cut(kHeader + kBlock + 700), "Recipes.DB"},
      {"Category.DB cut at a block boundary", "Category.DB", cut(kHeader + kBlock), "Category.DB"},
      {"Category.DB cut inside a block", "Category.DB", cut(kHeader + kBlock + 100), "Category.DB"},
      {"Ingredients.DB cut at a block boundary", "Ingredients.DB", cut(kHeader + kBlock), "Ingredients.DB"},
      {"Ingredients.DB cut inside a block", "Ingredients.DB", cut(kHeader + 2 * kBlock + 900), "Ingredients.DB"},
      {"record size damaged", "Recipes.DB", [](QByteArray &b) { PutLe(b, 0, 100, 2); }, "Recipes.DB"},
      {"record count 2,147,483,647", "Recipes.DB", [](QByteArray &b) { PutLe(b, 6, 0x7FFFFFFF, 4); }, "Recipes.DB"},
      {"record count too small", "Ingredients.DB", [](QByteArray &b) { PutLe(b, 6, 7, 4); }, "Ingredients.DB"},
      {"memo file missing", "Recipes.MB", {}, "Recipes.MB"},
      {"memo pointer past the end", "Recipes.DB", [](QByteArray &b) { PutLe(b, kDirectionsPointer, 0x7FFFF0FF, 4); },
       "Recipes.MB"},
      {"memo file cut", "Recipes.MB", cut(0x1000 + 100), "Recipes.MB"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TV1Scratch s;
    ASSERT_TRUE(s.Write(SeveralBlocks()));
    const QString file = s.V1() + QLatin1Char('/') + QLatin1String(c.File);
    // A case with no damage function removes the file instead of changing it.
    if (!c.Damage) {
      ASSERT_TRUE(QFile::remove(file));
    } else {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      QByteArray bytes = f.readAll();
      // Every file must be at least header plus two blocks long (6144 bytes), or the cuts would
      // not shorten it and the test would prove nothing.
      ASSERT_GE(bytes.size(), kHeader + 2 * kBlock) << "the layout the cases assume";
      c.Damage(bytes);
      // The file is emptied and rewritten in place with the damaged bytes, and the full write is
      // checked.
      ASSERT_TRUE(f.resize(0) && f.seek(0) && f.write(bytes) == bytes.size());
    }
    QDir().mkpath(s.Path(QStringLiteral("pdd/Data")));
    const QString dest = s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"));
    {
      QFile f(dest);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("the kitchen's database");
    }
    const QByteArray before = FileHash(dest);
    const TProgramRun run = RunProgram(s, {QStringLiteral("--headless")});
    EXPECT_EQ(run.ExitCode, 2) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String(c.Named))) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains(QLatin1String("Completed"))) << run.Err.toStdString();
    EXPECT_EQ(FileHash(dest), before);
    // No backup, partial file or hidden converting file may be left next to the untouched
    // destination.
    EXPECT_EQ(QDir(s.Path(QStringLiteral("pdd/Data"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("tolv_rec_data.db")});
  }
}

// --help prints the usage and ends with 0, with or without a display, and
// touches nothing.
TEST(V1Program, HelpPrintsTheUsage) {
  for (const char *arg : {"--help", "-h"}) {
    for (const char *platform : {"", "offscreen"}) {
      SCOPED_TRACE(std::string(arg) + " " + platform);
      TV1Scratch s;
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("TOLVANE_DATA_DIR"), s.Path(QStringLiteral("pdd")));
      env.insert(QStringLiteral("TOLVANE_CONFIG"), s.Path(QStringLiteral("tolvane.ini")));
      env.remove(QStringLiteral("DISPLAY"));
      env.remove(QStringLiteral("WAYLAND_DISPLAY"));
      env.remove(QStringLiteral("QT_QPA_PLATFORM"));
      if (*platform)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
      p.setProcessEnvironment(env);
      p.start(QStringLiteral(TOLV_V1_IMPORT_EXE), {QString::fromLatin1(arg)});
      ASSERT_TRUE(p.waitForFinished(20000));
      EXPECT_EQ(p.exitCode(), 0);
      const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
      for (const char *part : {"/f=NAME", "/AUTOCLOSE", "--headless", "--keep-partial", "Directories/Data",
                               "Directories/Net", "Exit status: 0", "1 cancelled", "2 failed"})
        EXPECT_TRUE(out.contains(QLatin1String(part))) << part << "\n" << out.toStdString();
      // Printing help must not create even the data dir.
      EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("pdd")))) << "nothing created";
    }
  }
}

// Headless with --keep-partial the converted recipes of a run with failures
// stay; the status is 2 either way.
TEST(V1Program, KeepPartialKeepsTheConvertedRecipesAndStillEndsWithTwo) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-partial" : "without");
    TV1Scratch s;
    TV1Fixture fx = TwoRecipes();
    // Bread's 6000-character directions sit at the end of the memo file, so cutting 3000 bytes
    // makes Bread fail while Rolls converts.
    fx.Recipes[1].Directions = QString(6000, QLatin1Char('d'));
    ASSERT_TRUE(s.Write(fx));
    QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
    ASSERT_TRUE(mb.resize(mb.size() - 3000));
    QStringList args{QStringLiteral("--headless")};
    if (keep)
      args << QStringLiteral("--keep-partial");
    const TProgramRun run = RunProgram(s, args);
    EXPECT_EQ(run.ExitCode, 2) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String("Bread"))) << run.Err.toStdString();
    // The destination exists only with --keep-partial, since none existed before the run.
    EXPECT_EQ(QFileInfo::exists(s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"))), keep);
  }
}

// Killed in the middle of a conversion, the converter leaves the previous
// destination where it was, byte for byte.
TEST(V1Program, KilledWhileConvertingLeavesThePrevious) {
  TV1Scratch s;
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Mains")};
  // 6000 recipes make the run long enough to be killed mid-way. Item r % 50 gives 50 distinct
  // ingredient names.
  for (int r = 1; r <= 6000; ++r) {
    fx.Recipes << Recipe(r, QStringLiteral("Book"), 1, QStringLiteral("Dish %1").arg(r));
    fx.Ingredients << TV1FixIngredient{r, QStringLiteral("Item %1").arg(r % 50), 1, 0, QStringLiteral("MSR"), {}};
  }
  ASSERT_TRUE(s.Write(fx));
  QDir().mkpath(s.Path(QStringLiteral("pdd/Data")));
  const QString dest = s.Path(QStringLiteral("pdd/Data/tolv_rec_data.db"));
  {
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the kitchen's database");
  }
  const QByteArray before = FileHash(dest);
  QFile ini(s.Path(QStringLiteral("tolvane.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Database]\nKey=test-key\n[Directories]\nData=" + s.V1().toUtf8() + "\n");
  ini.close();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOLVANE_DATA_DIR"), s.Path(QStringLiteral("pdd")));
  env.insert(QStringLiteral("TOLVANE_CONFIG"), ini.fileName());
  env.insert(QStringLiteral("TMPDIR"), s.Path(QStringLiteral("priv")));
  p.setProcessEnvironment(env);
  // Progress goes to stderr, so waitForReadyRead must watch that channel to wake on new progress
  // lines.
  p.setReadChannel(QProcess::StandardError);
  p.start(QStringLiteral(TOLV_V1_IMPORT_EXE), {QStringLiteral("--headless")});
  QByteArray err;
  // Keeps reading until recipe 1000 is reported, or gives up when 30 s pass with no new output.
  while (!err.contains("Processing recipe 1000 of") && p.waitForReadyRead(30000))
    err += p.readAllStandardError();
  ASSERT_TRUE(err.contains("Processing recipe 1000 of")) << err.toStdString();
  // QProcess::kill sends SIGKILL on Unix, so the program gets no chance to clean up. The unchanged
  // hash then shows that the destination was never written in place.
  p.kill();
  p.waitForFinished();
  EXPECT_FALSE(err.contains("Completed")) << "killed before the end";
  EXPECT_EQ(FileHash(dest), before);
}
