// Start-up against data files that are not ours, damaged, unwritable or on
// a full disk: each case runs the real start-up over a scratch data folder,
// checks what the user is told and that the recipe file keeps every byte.
#include "storage/datamoduleSkins.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "shell/exchangeHooks.h"
#include "scopedEnv.h"
#include "scriptedUi.h"
#include "shell/skinLook.h"
#include "shell/unitCommandTips.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "widgets/skinController.h"
#include "model/unitVLKMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <sys/mount.h>

namespace {

// SHA-256 of the file as hex; a folder or an unreadable path gives a marker text instead, so
// before and after still compare in the folder case.
QByteArray Hash(const QString &aPath) {
  if (QFileInfo(aPath).isDir())
    return "folder";
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly))
    return "missing";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

bool WriteFile(const QString &aPath, const QByteArray &aBytes) {
  QFile f(aPath);
  // True only if the whole array was written; Truncate drops any older tail, and an empty array
  // leaves a zero-length file.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(aBytes) == aBytes.size();
}

// Raw statements on a file, for setting cases up.
void RawExec(const QString &aFile, const QByteArray &aKey, const char *aSql) {
  sqlite3 *db = nullptr;
  // Opens with CREATE, so a missing file becomes a new database.
  sqlite3_open_v2(QFile::encodeName(aFile).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Without a key the file is plain SQLite; with one, SQLCipher encrypts it under that key.
  if (!aKey.isEmpty())
    sqlite3_key_v2(db, "main", aKey.constData(), int(aKey.size()));
  char *msg = nullptr;
  // A failed statement is a non-fatal test failure showing SQLite's message and the statement; the
  // case goes on.
  EXPECT_EQ(sqlite3_exec(db, aSql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << " in " << aSql;
  sqlite3_free(msg);
  sqlite3_close(db);
}

// First column of the first row of aSql, or -1 when the statement does not prepare or returns no
// row.
qint64 RawScalar(const QString &aFile, const QByteArray &aKey, const char *aSql) {
  sqlite3 *db = nullptr;
  sqlite3_open_v2(QFile::encodeName(aFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_key_v2(db, "main", aKey.constData(), int(aKey.size()));
  sqlite3_stmt *st = nullptr;
  qint64 v = -1;
  if (sqlite3_prepare_v2(db, aSql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// A small tmpfs over a folder (we may run as root); unmounted at the end.
class TScratchMount {
public:
  TScratchMount(const QString &aFolder, int aKiB) : fPath(QFile::encodeName(aFolder)) {
    const QByteArray opts = "size=" + QByteArray::number(aKiB) + "k";
    // Size limit in KiB, e.g. 1024 gives "size=1024k"; without mount rights the call fails and
    // fMounted stays false.
    fMounted = ::mount("tmpfs", fPath.constData(), "tmpfs", 0, opts.constData()) == 0;
  }
  ~TScratchMount() {
    if (fMounted)
      ::umount2(fPath.constData(), MNT_DETACH);
  }
  TScratchMount(const TScratchMount &) = delete;
  TScratchMount &operator=(const TScratchMount &) = delete;
  bool Mounted() const { return fMounted; }
  bool MakeReadOnly() {
    // Remounts the existing tmpfs read-only in place, keeping the copied files.
    return ::mount(nullptr, fPath.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

private:
  QByteArray fPath;
  bool fMounted = false;
};

// Fills the file system of aFolder until a write fails.
void FillDisk(const QString &aFolder) {
  QFile f(aFolder + "/filler.bin");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray block(4096, 'x');
  // QFile buffers, so the full-disk error may only show at flush; the loop stops at the first
  // short write or failed flush.
  while (f.write(block) == block.size() && f.flush()) {
  }
  f.close();
}

// Refused: the recipe database is not opened; ReadOnly: opened read-only; Opened: no extra checks.
enum class TOutcome { Refused, ReadOnly, Opened };

struct TStartCase {
  const char *name;
  // Prepares the case over a data folder holding a good pair of files;
  // returns an empty text or why the case cannot run here (skip).
  std::function<QString(const QString &aDataDir, const QString &aRoot)> prepare;
  TOutcome outcome;
  QStringList says; // every one appears in the message shown
  bool sameBytes = true;
};

class StartUpCases : public ::testing::Test {
protected:
  // Ui is reset so messages from earlier tests do not count here.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    env.PointProgramInto(root.path());
    Ui().Reset();
  }
  void TearDown() override {
    // The window holds raw pointers to the data modules, so it goes first.
    window.reset();
    sys.reset();
    rec.reset();
    skins.reset();
    env.Restore();
    Ui().Reset();
  }
  static tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }

  // The window gets raw pointers from these modules; Stop and TearDown free the window before
  // them.
  void Start() {
    skins = std::make_unique<vlk::TdmSkins>();
    sys = std::make_unique<vlk::TdmSystem>();
    rec = std::make_unique<vlk::TdmTolvRec>();
    window = std::make_unique<TfrmMainRibbon>(TDataModules{skins.get(), sys.get(), rec.get()});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Delivers messages posted during start-up so shown texts and action states are final before
    // the checks.
    QCoreApplication::sendPostedEvents();
  }
  void Stop() {
    if (window)
      window->close();
    window.reset();
    sys.reset();
    rec.reset();
    skins.reset();
  }
  // A first, normal run leaves a good pair of files.
  void MakeGoodData() {
    // Fails the test if the normal start did not open the databases or showed any error.
    Start();
    ASSERT_TRUE(window->DatabasesOpen);
    Stop();
    ASSERT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
  }
  void SetSetting(const QString &aName, const QString &aValue) {
    vlk::TdmSystem s;
    s.SetDatabaseFile(DataDir() + "/appsys.db");
    s.SetPassword(vlk::DatabaseKey());
    ASSERT_EQ(s.OpenDatabase(), 0);
    // An ID above zero means the setting row exists and is updated; otherwise a row is inserted.
    if (s.FetchSysData(vlk::sysdata::kSystem, aName).ID > 0)
      s.UpdateSysDataValue(vlk::sysdata::kSystem, aName, aValue, false);
    else
      s.InsertSysData({0, vlk::sysdata::kSystem, aName, aValue, aValue});
    s.SetRestoring(true); // no close-time work
    s.CloseDatabase();
  }
  // Everything the program writes sits under root/pdd, so removing "pdd" returns to a blank start.
  QString DataDir() const { return root.filePath("pdd/Data"); }
  QString SkinsFile() const { return DataDir() + "/skins.db"; }
  QString StoredSkin() {
    vlk::TdmSystem check;
    check.SetDatabaseFile(DataDir() + "/appsys.db");
    check.SetPassword(vlk::DatabaseKey());
    EXPECT_EQ(check.OpenDatabase(), 0);
    return check.fetchSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kSkin, "", false);
  }
  QString RecFile() const { return DataDir() + "/tolv_rec_data.db"; }
  // Errors, infos and questions together, so a case's phrase may be found in any of them.
  QString Shown() const { return (Ui().errors + Ui().infos + Ui().questions).join("\n"); }

  QTemporaryDir root;
  tolvtest::TScopedEnv env;
  std::unique_ptr<vlk::TdmSkins> skins;
  std::unique_ptr<vlk::TdmSystem> sys;
  std::unique_ptr<vlk::TdmTolvRec> rec;
  std::unique_ptr<TfrmMainRibbon> window;
  std::unique_ptr<TScratchMount> mount;
};

// Moves the good pair onto a fresh tmpfs mounted over the data folder.
QString MoveOntoTmpfs(const QString &aData, std::unique_ptr<TScratchMount> &aMount, int aKiB) {
  // The data folder is renamed to ".keep", an empty folder of the same name gets the tmpfs and the
  // files are copied onto it; without a mount the original folder is put back and the reason
  // returned, so the case is skipped.
  const QString keep = aData + ".keep";
  if (!QDir().rename(aData, keep))
    return "the data folder could not be moved";
  QDir().mkpath(aData);
  aMount = std::make_unique<TScratchMount>(aData, aKiB);
  if (!aMount->Mounted()) {
    aMount.reset();
    QDir(aData).removeRecursively();
    QDir().rename(keep, aData);
    return "no tmpfs can be mounted here (needs root and mount rights)";
  }
  for (const QString &f : QDir(keep).entryList(QDir::Files))
    if (!QFile::copy(keep + "/" + f, aData + "/" + f))
      return "copy failed";
  return {};
}

TEST_F(StartUpCases, EachCaseIsToldOnceAndTheFileKeepsEveryByte) {
  const std::vector<TStartCase> cases = {
      {"zero-length",
       [](const QString &d, const QString &) { return WriteFile(d + "/tolv_rec_data.db", {}) ? QString() : "write"; },
       TOutcome::Refused, {"is empty (0 bytes)", "left as it is"}},
      {"foreign SQLite file",
       [](const QString &d, const QString &) {
         // Removed first because RawExec would otherwise open and add to the good database.
         QFile::remove(d + "/tolv_rec_data.db");
         RawExec(d + "/tolv_rec_data.db", {}, "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL);"
                                              "INSERT INTO invoices VALUES (1, 12.5);");
         return QString();
       },
       TOutcome::Refused, {"not a file of this program", "left as it is"}},
      {"foreign file with a table named recipe",
       [](const QString &d, const QString &) {
         QFile::remove(d + "/tolv_rec_data.db");
         RawExec(d + "/tolv_rec_data.db", {}, "CREATE TABLE recipe (name TEXT, steps TEXT);");
         return QString();
       },
       TOutcome::Refused, {"not a file of this program"}},
      {"our key but another layout (the settings file copied over it)",
       [](const QString &d, const QString &) {
         QFile::remove(d + "/tolv_rec_data.db");
         // QFile::copy does not overwrite, hence the remove first.
         return QFile::copy(d + "/appsys.db", d + "/tolv_rec_data.db") ? QString() : "copy";
       },
       TOutcome::Refused, {"not a file of this program"}},
      {"truncated",
       [](const QString &d, const QString &) {
         QFile f(d + "/tolv_rec_data.db");
         // Halves the file, e.g. 64 KiB becomes 32 KiB, losing its later pages.
         return f.resize(f.size() / 2) ? QString() : "resize";
       },
       TOutcome::Refused, {"is damaged"}},
      {"random bytes",
       [](const QString &d, const QString &) {
         QByteArray junk(64 * 1024, '\0');
         // Fixed seed, so the same bytes on every run.
         QRandomGenerator rng(42);
         for (char &c : junk)
           c = char(rng.bounded(256));
         return WriteFile(d + "/tolv_rec_data.db", junk) ? QString() : "write";
       },
       TOutcome::Refused, {"not a database", "another key"}},
      {"other key",
       [](const QString &d, const QString &) {
         QFile::remove(d + "/tolv_rec_data.db");
         // A real database, but encrypted under a key other than the program's.
         RawExec(d + "/tolv_rec_data.db", "SomeOtherK", "CREATE TABLE recipe (recipe_id INTEGER);");
         return QString();
       },
       TOutcome::Refused, {"not a database", "another key"}},
      {"directory",
       [](const QString &d, const QString &) {
         QFile::remove(d + "/tolv_rec_data.db");
         // A folder under the database's name; Hash reports it as "folder".
         return QDir(d).mkdir("tolv_rec_data.db") ? QString() : "mkdir";
       },
       TOutcome::Refused, {"it is a folder"}},
      {"read-only folder",
       [this](const QString &d, const QString &) {
         // 4096 KiB holds the copied pair; the mount is then made read-only.
         const QString why = MoveOntoTmpfs(d, mount, 4096);
         if (!why.isEmpty())
           return why;
         return mount->MakeReadOnly() ? QString() : "remount read-only refused";
       },
       TOutcome::ReadOnly, {"is read-only", "cannot be written to", "nothing is written when the program closes"}},
      {"full disk",
       [this](const QString &d, const QString &) {
         // A 1024 KiB mount filled to the last block after the copy.
         const QString why = MoveOntoTmpfs(d, mount, 1024);
         if (!why.isEmpty())
           return why;
         FillDisk(d);
         return QString();
       },
       TOutcome::ReadOnly, {"is read-only", "is full"}},
  };

  for (const TStartCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from nothing: a fresh good pair, then Ui reset so only what this case's
    // start shows counts.
    ASSERT_TRUE(QDir(root.filePath("pdd")).removeRecursively());
    Ui().Reset();
    MakeGoodData();
    Ui().Reset();
    const QString skip = c.prepare(DataDir(), root.path());
    if (!skip.isEmpty()) {
      // Printed in the form of a gtest skip; mount.reset unmounts anything left before the next
      // case deletes the folder.
      std::cout << "[  SKIPPED ] " << c.name << ": " << skip.toStdString() << std::endl;
      mount.reset();
      continue;
    }
    // Hashes are taken after preparing, so the case's own bytes are what must survive.
    const QByteArray before = Hash(RecFile());
    const QByteArray settingsBefore = Hash(DataDir() + "/appsys.db");

    // Import XML as the program has it, so only read-only data shuts it.
    TExchangeCommands exchange;
    // An empty handler makes XML import present, so a closed command can only come from read-only
    // data; the registration is cleared right after the start.
    exchange.ImportXML = [](QWidget *, TfrmTabs *) {};
    RegisterExchangeCommands(exchange);
    Start();
    RegisterExchangeCommands({});
    const QString shown = Shown();
    for (const QString &s : c.says)
      EXPECT_TRUE(shown.contains(s)) << s.toStdString() << " not in: " << shown.toStdString();
    // The file is named with its folder.
    EXPECT_TRUE(shown.contains("\"tolv_rec_data.db\"") || shown.contains(QDir::toNativeSeparators(DataDir())))
        << shown.toStdString();
    switch (c.outcome) {
    case TOutcome::Refused:
      EXPECT_FALSE(window->DatabasesOpen);
      EXPECT_FALSE(rec->Connected());
      break;
    case TOutcome::ReadOnly:
      EXPECT_TRUE(window->DatabasesOpen);
      EXPECT_TRUE(rec->ReadOnly());
      // The read-only notice is an info, shown exactly once, with no error alongside.
      EXPECT_EQ(Ui().infos.size(), 1) << "said once";
      EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
      EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(DataDir()))) << "names the folder";
      for (QAction *a : {window->actionFileNewRecipe, window->actionFileSave, window->actionEditDelete,
                         window->actionDataClean, window->actionEditRestore}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(a->toolTip(), window->ReadOnlyReason()) << a->objectName().toStdString();
        // What is shown on hover: the reason alone, no other that no longer holds.
        EXPECT_EQ(TCommandTips::ToolTip(a), window->ReadOnlyReason()) << a->objectName().toStdString();
      }
      // Tabs asking for Save cannot switch it back on; printing stays.
      vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_SAVE);
      vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_PRINT);
      QCoreApplication::sendPostedEvents();
      EXPECT_FALSE(window->actionFileSave->isEnabled());
      EXPECT_TRUE(window->actionFilePrint->isEnabled());
      // The Import menu holds only a command that writes: shut, saying why.
      EXPECT_FALSE(window->actionDataImportXML->isEnabled());
      EXPECT_FALSE(window->btnImport->isEnabled());
      // The button's tip is its caption, a line break, then the reason.
      EXPECT_EQ(TCommandTips::ToolTip(window->btnImport), "Import\n" + window->ReadOnlyReason());
      break;
    case TOutcome::Opened: break;
    }
    // Reset before Stop so only what closing shows is checked.
    Ui().Reset();
    Stop();
    // Closing writes nothing and tells nothing more.
    EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
    // The recipe file is unchanged in every case; the settings file is compared only for read-only
    // starts.
    EXPECT_EQ(Hash(RecFile()), before);
    if (c.outcome == TOutcome::ReadOnly) {
      EXPECT_EQ(Hash(DataDir() + "/appsys.db"), settingsBefore);
    }
    // Unmounts before the next case removes the data folder.
    mount.reset();
  }
}

// One damaged page after a run that did not close: found at open, the newest
// backup that passes its check is offered (a newer broken one is passed over).
TEST_F(StartUpCases, DamagedPageAfterUncleanCloseOffersTheLatestVerifiedBackup) {
  // Key bytes for the raw SQLite reads below.
  const QByteArray key = vlk::DatabaseKey().toUtf8();
  // Runs twice: once declining the offered backup, once taking it.
  for (const bool takeBackup : {false, true}) {
    SCOPED_TRACE(takeBackup ? "backup taken" : "backup declined");
    ASSERT_TRUE(QDir(root.filePath("pdd")).removeRecursively());
    QDir(root.filePath("backups")).removeRecursively();
    MakeGoodData();
    const QString backups = root.filePath("backups");
    QDir().mkpath(backups);
    // The good backup carries the older stamp; the newer one is 8192 bytes of 'z', not a database,
    // so it must be passed over.
    const QString good = backups + "/tolv_rec_data_BU_20250101_120000.db";
    ASSERT_TRUE(QFile::copy(RecFile(), good));
    ASSERT_TRUE(WriteFile(backups + "/tolv_rec_data_BU_20250102_120000.db", QByteArray(8192, 'z')));
    SetSetting(vlk::sysdata::kBackupLocation, backups + "/");
    SetSetting("Data.ClosedCleanly", "0"); // the last run ended without closing

    // One page in the middle (the staff table's) gets scribbled over.
    const qint64 page = RawScalar(RecFile(), key, "SELECT rootpage FROM sqlite_master WHERE name = 'staff'");
    const qint64 pageSize = RawScalar(RecFile(), key, "PRAGMA page_size");
    // Above 1 keeps the file header page intact, so the damage is found as a bad page rather than
    // an unreadable file.
    ASSERT_GT(page, 1);
    ASSERT_GT(pageSize, 512);
    {
      QFile f(RecFile());
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.seek((page - 1) * pageSize + 200));
      // The inner scope closes the file before the start reads it.
      f.write(QByteArray(64, '\x5a'));
    }
    const QByteArray damaged = Hash(RecFile());
    Ui().Reset();
    // The one scripted answer to the damage question.
    Ui().answers.push_back(takeBackup ? vlk::TModalResult::Yes : vlk::TModalResult::No);
    Start();
    ASSERT_EQ(Ui().questions.size(), 1);
    const QString q = Ui().questions.first();
    EXPECT_TRUE(q.contains("is damaged")) << q.toStdString();
    EXPECT_TRUE(q.contains("\"tolv_rec_data.db\" in the folder")) << q.toStdString();
    EXPECT_TRUE(q.contains("tolv_rec_data_BU_20250101_120000.db")) << q.toStdString();
    EXPECT_TRUE(window->DatabasesOpen);
    if (takeBackup) {
      EXPECT_FALSE(rec->ReadOnly()) << rec->ReadOnlyReason().toStdString() << rec->Damage().toStdString();
      // Taking the backup puts its bytes in place and moves the damaged file aside, still holding
      // the damaged bytes.
      EXPECT_EQ(Hash(RecFile()), Hash(good));
      const QStringList aside = QDir(DataDir()).entryList({"tolv_rec_data.db.damaged-*"});
      ASSERT_EQ(aside.size(), 1);
      EXPECT_EQ(Hash(DataDir() + "/" + aside.first()), damaged);
    } else {
      EXPECT_TRUE(rec->ReadOnly());
      EXPECT_FALSE(window->actionFileNewRecipe->isEnabled());
    }
    Ui().Reset();
    Stop();
    EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
    if (!takeBackup) { // never the close-time counter reset into a damaged file
      EXPECT_EQ(Hash(RecFile()), damaged);
    }
  }
}

// The skins: the selector of the shipped looks, applying at once, the stored
// choice, a hidden skin, and a skins file that fails.
QColor ShippedLayoutColour(const char *aName) {
  // Layout colour of a shipped skin, or an invalid colour when the resource cannot be opened.
  QFile f(QStringLiteral(":/skins/%1.skinres").arg(QLatin1String(aName)));
  return f.open(QIODevice::ReadOnly) ? SkinLookFromData(f.readAll())->LayoutControlColor : QColor();
}

TEST_F(StartUpCases, ChoosingASkinAppliesItAtOnceAndTheNextStartUsesIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QComboBox *cb = window->cbTheme;
  // Four shipped skins; the selector shows captions, so "HighContrast" is listed as "High
  // Contrast".
  ASSERT_EQ(cb->count(), 4);
  EXPECT_EQ(cb->itemText(2), "High Contrast");
  for (int i = 0; i < cb->count(); ++i)
    EXPECT_FALSE(cb->itemIcon(i).isNull()) << i;
  // The default skin is active from the start.
  EXPECT_EQ(cb->currentText(), "Blue");
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Blue");

  // Choosing in the selector applies the skin at once, with no restart.
  cb->setCurrentIndex(cb->findText("Dark"));
  const QColor dark = ShippedLayoutColour("Dark");
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Dark");
  EXPECT_EQ(window->SkinName(), "Dark");
  // Lightness runs from 0 to 255; below 100 shows the dark palette is in use.
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
  // The main containers take the skin's layout colour as their window colour.
  for (QWidget *w : {static_cast<QWidget *>(window->splitterMain), window->pnlClient,
                     static_cast<QWidget *>(window->Tabs())})
    EXPECT_EQ(w->palette().color(QPalette::Window), dark) << w->objectName().toStdString();
  Stop();
  // Closing stores the choice and deactivates the skin; StoredSkin reads it back from the settings
  // file.
  EXPECT_EQ(StoredSkin(), "Dark");
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Dark");
  EXPECT_EQ(window->cbTheme->currentText(), "Dark");
  EXPECT_EQ(window->pnlClient->palette().color(QPalette::Window), dark);
  EXPECT_TRUE(Ui().errors.isEmpty());
}

// A stored hidden skin is neither listed nor applied; a broken one is told
// and the selector goes back to the look in use.
TEST_F(StartUpCases, HiddenAndBrokenSkinsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  window->cbTheme->setCurrentIndex(window->cbTheme->findText("Dark"));
  Stop();
  {
    // The skins file is edited between runs: Dark is hidden, and Broken is added with a colour
    // that does not parse.
    vlk::TdmSkins edit;
    edit.SetDatabaseFile(SkinsFile());
    edit.SetPassword(vlk::SkinsKey());
    ASSERT_EQ(edit.OpenDatabase(), 0);
    ASSERT_TRUE(edit.ExecQuery("UPDATE [skins] SET [skins_visible] = 0 WHERE [skins_name] = 'Dark'"));
    ASSERT_TRUE(edit.ExecQuery("INSERT INTO [skins] ([skins_name], [skins_caption], [skins_data]) VALUES (?, ?, ?)",
                               {"Broken", "Broken", QByteArray("[Palette]\nWindow=nocolour\n")}));
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  QComboBox *cb = window->cbTheme;
  // Still four entries: Dark left out, Broken listed.
  EXPECT_EQ(cb->count(), 4);
  EXPECT_EQ(cb->findText("Dark"), -1);
  // The stored choice is the hidden Dark, so no skin is applied at start and nothing is reported.
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  EXPECT_TRUE(Ui().errors.isEmpty());

  cb->setCurrentIndex(cb->findText("Blue"));
  const QPalette blue = QApplication::palette();
  // Choosing Broken gives exactly one error, and the selector, skin and palette all stay on Blue.
  cb->setCurrentIndex(cb->findText("Broken"));
  EXPECT_EQ(Ui().errors.size(), 1);
  EXPECT_EQ(cb->currentText(), "Blue");
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Blue");
  EXPECT_EQ(QApplication::palette(), blue);
  EXPECT_FALSE(cb->isHidden());
  // The look in use is the one kept for the next start.
  EXPECT_EQ(window->SkinName(), "Blue");
  Stop();
  EXPECT_EQ(StoredSkin(), "Blue");
}

// A skins file that fails only costs the theme selector, at the start and
// when switching; the look in use stays.
TEST_F(StartUpCases, AFailingSkinsFileOnlyHidesTheSelector) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QComboBox *cb = window->cbTheme;
  cb->setCurrentIndex(cb->findText("Terracotta"));
  ASSERT_EQ(vlk::TSkinController::Instance().Name(), "Terracotta");
  {
    vlk::TdmSkins other;
    other.SetDatabaseFile(SkinsFile());
    other.SetPassword(vlk::SkinsKey());
    ASSERT_EQ(other.OpenDatabase(), 0);
    // The table is dropped while the window runs, so the next switch fails reading it.
    ASSERT_TRUE(other.ExecQuery("DROP TABLE [skins]"));
  }
  // The failed switch hides the selector, clears WeGotSkins and keeps Terracotta, while the recipe
  // data stays open.
  cb->setCurrentIndex(cb->findText("Dark"));
  EXPECT_TRUE(cb->isHidden());
  EXPECT_FALSE(window->WeGotSkins);
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Terracotta");
  EXPECT_FALSE(Ui().errors.isEmpty());
  EXPECT_TRUE(window->DatabasesOpen);
  Stop();

  // Not ours at all: told, left as it is, the rest of the start goes on.
  QFile bad(SkinsFile());
  // 4096 bytes of 'x': not a database of any kind.
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write(QByteArray(4096, 'x'));
  bad.close();
  Ui().Reset();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(window->DatabasesOpen);
  EXPECT_TRUE(window->cbTheme->isHidden());
  EXPECT_FALSE(Ui().errors.isEmpty());
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  Stop();
  // The size is unchanged, so the start did not rewrite the file.
  EXPECT_EQ(QFileInfo(SkinsFile()).size(), 4096);
}

} // namespace
