// The conversion window: its texts and states, the questions it asks, the
// closing refusal while importing, and AutoClose.
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSkins.h"
#include "widgets/skinController.h"
#include "v1import/ui/unitFormMain.h"
#include "v1TestUtil.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest/QTest>

using namespace vlk;
using namespace tolvtest;

namespace {

// Each test gets its own scratch folder through the member s and shares the scripted UI singleton,
// whose questions, answers and dialogs are cleared before and after each test so none carry into
// the next.
class FormMainTest : public ::testing::Test {
protected:
  void SetUp() override {
    TScriptedUi::Instance().Reset();
    // Keys come from the configuration: a scratch one.
    qputenv("TOLVANE_CONFIG", s.Path(QStringLiteral("tolvane.ini")).toUtf8());
  }
  // Unsets the variable so later tests do not read this test's configuration.
  void TearDown() override {
    qunsetenv("TOLVANE_CONFIG");
    TScriptedUi::Instance().Reset();
  }

  // All version-1 folders point at the scratch tables; V2DataDir keeps its trailing slash, and the
  // session derives v2/tolv_rec_data.db from it as the default destination.
  TV1Folders Folders() const {
    TV1Folders f;
    f.DataDir = f.NetDir = s.V1();
    f.PrivDir = s.Path(QStringLiteral("priv"));
    f.V2DataDir = s.Path(QStringLiteral("v2/"));
    return f;
  }

  // aRecipes recipes named "Dish 1" to "Dish n" in category 1, each with one Salt ingredient.
  static TV1Fixture Kitchen(int aRecipes) {
    TV1Fixture fx;
    fx.Categories << TV1FixCategory{1, QStringLiteral("Mains")};
    for (int i = 1; i <= aRecipes; ++i) {
      fx.Recipes << Recipe(i, QStringLiteral("Book"), 1, QStringLiteral("Dish %1").arg(i));
      fx.Ingredients << TV1FixIngredient{i, QStringLiteral("Salt"), 0.1, 0, QStringLiteral("MSR"), {}};
    }
    return fx;
  }

  TV1Scratch s;
  TScriptedUi &ui = TScriptedUi::Instance();
};

// Tests compare the question list against these texts exactly, so the double spaces matter.
const QString kContinue =
    QStringLiteral("This process can take a fair amount of time.  Are you sure you wish to continue?");
const QString kCancel = QStringLiteral("Are you sure you wish to cancel the import process?");

} // namespace

TEST_F(FormMainTest, DesignedTextsAndIdleState) {
  ASSERT_TRUE(s.Write(Kitchen(1)));
  TV1ImportSession session({}, Folders());
  TfrmMain w(session);
  // FormCreate runs after construction and sets the texts and state checked here; no question is
  // asked before Import is pressed.
  w.FormCreate();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("V1 -> V2 Data Import Utility"));
  EXPECT_EQ(w.btnImport->text(), QStringLiteral(" Import"));
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral(" Cancel"));
  EXPECT_TRUE(w.lblInfo->text().startsWith(
      QLatin1String(" This utility will import the data from version 1 of the Tolvane Database into\n version 2.")));
  EXPECT_TRUE(w.lblInfo->text().contains(QLatin1String("kept first, as a backup named with the date")))
      << w.lblInfo->text().toStdString();
  EXPECT_TRUE(w.lblInfo->text().contains(QLatin1String("when the import fails\n or is cancelled, it stays in place")));
  EXPECT_FALSE(w.lblInfo->text().contains(QLatin1String("Download"))) << "the window has no such button";
  EXPECT_FALSE(w.btnChooseFolder->isVisibleTo(&w));
  EXPECT_EQ(w.OrigMsg(), w.lblInfo->text());
  EXPECT_TRUE(w.btnImport->isEnabled());
  EXPECT_FALSE(w.btnCancel->isEnabled());
  EXPECT_TRUE(w.ProgressBar->isHidden());
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
  EXPECT_EQ(session.Destination(), s.Path(QStringLiteral("v2/tolv_rec_data.db")));
  EXPECT_TRUE(ui.questions.isEmpty());
}

TEST_F(FormMainTest, MissingVersion1FolderDisablesImport) {
  TV1Folders f = Folders();
  f.DataDir = s.Path(QStringLiteral("nowhere"));
  TV1ImportSession session({}, f);
  TfrmMain w(session);
  w.FormCreate();
  EXPECT_FALSE(w.btnImport->isEnabled());
  // The message shows the folder with native separators.
  EXPECT_TRUE(w.lblInfo->text().startsWith(QStringLiteral("Data Directory \"%1\" does not exist!.  Unable to import data!")
                                               .arg(QDir::toNativeSeparators(f.DataDir))));
  EXPECT_TRUE(w.btnChooseFolder->isVisibleTo(&w)) << "another folder can be chosen";
  // Exit code 2 marks the failure even though the window stays open.
  EXPECT_EQ(w.ExitCode(), 2);
  EXPECT_TRUE(ui.errors.isEmpty()) << "without AutoClose the window says it";
}

TEST_F(FormMainTest, AutoCloseWithAFailureSaysWhyAndStillEnds) {
  TV1Folders f = Folders();
  f.DataDir = s.Path(QStringLiteral("nowhere"));
  TV1CommandLine cl;
  cl.AutoClose = true;
  TV1ImportSession session(cl, f);
  TfrmMain w(session);
  // The window is shown so that its closing can be observed; QTRY keeps processing events for up
  // to 5000 ms, so a close that happens later still counts.
  w.show();
  w.FormCreate();
  QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
  // With AutoClose, the reason is reported through exactly one error dialog.
  ASSERT_EQ(ui.errors.size(), 1);
  EXPECT_TRUE(ui.errors[0].contains(QLatin1String("does not exist!.  Unable to import data!")));
  EXPECT_EQ(w.ExitCode(), 2);
}

TEST_F(FormMainTest, AutoCloseImportsShowsTheTimeAndEnds) {
  ASSERT_TRUE(s.Write(Kitchen(3)));
  TV1CommandLine cl;
  // A relative DestFile lands in V2DataDir, as checked below.
  cl.DestFile = QStringLiteral("db_tmp.db");
  cl.AutoClose = true;
  TV1ImportSession session(cl, Folders());
  TfrmMain w(session);
  w.show();
  w.FormCreate();
  // Only the continue question has a scripted answer, so any further question would fail the test.
  ui.answers = {TModalResult::Yes};
  w.btnImport->click();
  EXPECT_EQ(ui.questions, QStringList{kContinue});
  ASSERT_EQ(ui.infos.size(), 1);
  // The elapsed-time text must start with "00:00:", so the three-recipe import has to finish
  // within a minute.
  EXPECT_TRUE(ui.infos[0].startsWith(QLatin1String("Import Completed in 00:00:"))) << ui.infos[0].toStdString();
  EXPECT_FALSE(w.isVisible()) << "AutoClose ends the window";
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(s.Path(QStringLiteral("v2/db_tmp.db"))));
  EXPECT_TRUE(QFileInfo::exists(s.Path(QStringLiteral("priv")))) << "a folder the caller gave is not ours to remove";
}

// The private work folder is a unique one of our own, removed at close;
// a folder of the old fixed name in the temporary folder is left alone.
TEST_F(FormMainTest, TheWorkFolderIsOurOwnAndOnlyItIsRemoved) {
  ASSERT_TRUE(s.Write(Kitchen(1)));
  const QByteArray oldTmp = qgetenv("TMPDIR");
  // TMPDIR moves the temporary folder into the scratch folder, and a folder with a file under the
  // old fixed name is planted there to show it survives.
  qputenv("TMPDIR", s.Path(QStringLiteral("tmp")).toUtf8());
  QDir().mkpath(s.Path(QStringLiteral("tmp/~vlk_import")));
  QFile(s.Path(QStringLiteral("tmp/~vlk_import/other.txt"))).open(QIODevice::WriteOnly);
  {
    // The scope ends window and session before TMPDIR is restored and the planted file is checked.
    TV1Folders f = Folders();
    // With PrivDir empty, the session makes its own work folder with the "tolv_v1_import-" prefix.
    f.PrivDir.clear();
    TV1ImportSession session({}, f);
    TfrmMain w(session);
    w.FormCreate();
    const QString own = session.Folders().PrivDir;
    EXPECT_TRUE(own.startsWith(s.Path(QStringLiteral("tmp/tolv_v1_import-")))) << own.toStdString();
    EXPECT_TRUE(QFileInfo(own).isDir());
    // Closing an idle window succeeds and removes the work folder it made.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(QFileInfo::exists(own));
  }
  qputenv("TMPDIR", oldTmp);
  EXPECT_TRUE(QFileInfo::exists(s.Path(QStringLiteral("tmp/~vlk_import/other.txt"))));
}

// Without a version-1 folder the window offers to choose one, stores it in
// the configuration and is then ready to import.
TEST_F(FormMainTest, WithoutAFolderTheWindowOffersToChooseIt) {
  ASSERT_TRUE(s.Write(Kitchen(2)));
  TV1Folders f = Folders();
  // With both folders cleared, Import is disabled and Choose Folder is offered.
  f.DataDir.clear();
  f.NetDir.clear();
  TV1ImportSession session({}, f);
  TfrmMain w(session);
  w.FormCreate();
  EXPECT_FALSE(w.btnImport->isEnabled());
  ASSERT_TRUE(w.btnChooseFolder->isVisibleTo(&w));
  EXPECT_TRUE(w.btnChooseFolder->isEnabled());
  EXPECT_TRUE(w.lblInfo->text().contains(QLatin1String("Choose Folder"))) << w.lblInfo->text().toStdString();
  // The scripted folder dialog answers with the v1 folder; afterwards the window is ready, its
  // label is back to the original text and the folder is stored in the scratch ini under
  // Directories/Data.
  ui.fileNames = {s.V1()};
  w.btnChooseFolder->click();
  EXPECT_TRUE(w.btnImport->isEnabled()) << w.lblInfo->text().toStdString();
  EXPECT_FALSE(w.btnChooseFolder->isVisibleTo(&w));
  EXPECT_EQ(w.lblInfo->text(), w.OrigMsg());
  EXPECT_EQ(session.Folders().DataDir, s.V1());
  QSettings ini(s.Path(QStringLiteral("tolvane.ini")), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("Directories/Data")).toString(), s.V1());
}

// Failed recipes: the window asks whether to keep the converted ones (No
// by default); No leaves the previous database, Yes puts the rest in place.
TEST_F(FormMainTest, FailedRecipesAskWhetherToKeepTheConvertedOnes) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    // Each pass rewrites the tables into the same scratch folder and resets the scripted UI, so
    // the answers of the two passes cannot mix.
    ui.Reset();
    TV1Fixture fx = Kitchen(3);
    // Cutting 3000 bytes off the memo file leaves the third recipe's directions unreadable, so
    // exactly 1 of 3 recipes fails.
    fx.Recipes[2].Directions = QString(6000, QLatin1Char('d')); // the memo file's last block
    ASSERT_TRUE(s.Write(fx));
    QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
    ASSERT_TRUE(mb.resize(mb.size() - 3000));
    const QString dest = s.Path(QStringLiteral("v2/tolv_rec_data.db"));
    {
      // An existing destination file whose hash shows afterwards whether it was replaced.
      QFile f(dest);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("earlier database");
    }
    const QByteArray before = FileHash(dest);
    TV1ImportSession session({}, Folders());
    TfrmMain w(session);
    w.FormCreate();
    // Yes to continuing, then the keep question answered as this pass requires.
    ui.answers = {TModalResult::Yes, keep ? TModalResult::Yes : TModalResult::No};
    w.btnImport->click();
    ASSERT_EQ(ui.questions.size(), 2);
    EXPECT_TRUE(ui.questions[1].contains(QLatin1String("1 of 3 recipes could not be imported")));
    EXPECT_TRUE(ui.questions[1].contains(QLatin1String("Dish 3"))) << ui.questions[1].toStdString();
    EXPECT_TRUE(ui.questions[1].endsWith(QLatin1String("Keep the 2 converted recipes?")));
    // The keep question defaults to No; either way the exit code is 2 and the closing error is no
    // completion message.
    EXPECT_EQ(ui.questionDefaults.value(1), TModalResult::No);
    EXPECT_EQ(w.ExitCode(), 2);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_FALSE(ui.errors[0].contains(QLatin1String("Completed")));
    // Keeping replaces the earlier file, while declining leaves it unchanged byte for byte.
    if (keep)
      EXPECT_NE(FileHash(dest), before);
    else
      EXPECT_EQ(FileHash(dest), before);
    EXPECT_TRUE(w.close());
  }
}

TEST_F(FormMainTest, NoToTheFirstQuestionDoesNothing) {
  ASSERT_TRUE(s.Write(Kitchen(2)));
  TV1ImportSession session({}, Folders());
  TfrmMain w(session);
  w.FormCreate();
  // No to the continue question leaves no destination file, Import still enabled and no info
  // dialog.
  ui.answers = {TModalResult::No};
  w.btnImport->click();
  EXPECT_FALSE(QFileInfo::exists(session.Destination()));
  EXPECT_TRUE(w.btnImport->isEnabled());
  EXPECT_TRUE(ui.infos.isEmpty());
}

TEST_F(FormMainTest, CancelAsksAndRefusesToCloseMeanwhile) {
  // Confirming the cancel ends the import with exit code 1 and the earlier file untouched;
  // withdrawing it lets the import finish with exit code 0 and a replaced file.
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "cancel confirmed" : "cancel withdrawn");
    ui.Reset();
    ASSERT_TRUE(s.Write(Kitchen(5)));
    {
      QFile f(s.Path(QStringLiteral("v2/tolv_rec_data.db")));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("earlier database");
    }
    const QByteArray before = FileHash(s.Path(QStringLiteral("v2/tolv_rec_data.db")));
    TV1ImportSession session({}, Folders());
    TfrmMain w(session);
    w.show();
    w.FormCreate();
    bool closeRefused = false;
    bool sawImporting = false;
    QString progressText;
    // Runs from the event processing that shows the importing state.
    QTimer::singleShot(0, &w, [&] {
      // The window must be in its running state: Cancel enabled, Import disabled, the progress bar
      // visible and the first step's text shown.
      sawImporting = w.IsImporting() && w.Processing() && w.btnCancel->isEnabled() && !w.btnImport->isEnabled() &&
                     w.ProgressBar->isVisible() &&
                     w.lblInfo->text() == QStringLiteral("Recreating the database...");
      // Closing while importing must be refused with the window still visible; clicking Cancel
      // then asks kCancel, which gets the second scripted answer.
      closeRefused = !w.close() && w.isVisible();
      w.btnCancel->click();
      // A second timer samples the label one event pass later, after the cancel question has been
      // answered.
      QTimer::singleShot(0, &w, [&] { progressText = w.lblInfo->text(); });
    });
    ui.answers = {TModalResult::Yes, confirm ? TModalResult::Yes : TModalResult::No};
    w.btnImport->click();
    EXPECT_TRUE(sawImporting);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(progressText, QStringLiteral("Processing recipe 1 of 5 recipes..."));
    EXPECT_EQ(ui.questions, QStringList({kContinue, kCancel}));
    // Either way, the window returns to its idle state.
    EXPECT_FALSE(w.Processing());
    EXPECT_FALSE(w.WantToCancel());
    EXPECT_EQ(w.lblInfo->text(), w.OrigMsg());
    EXPECT_TRUE(w.btnImport->isEnabled());
    EXPECT_FALSE(w.btnCancel->isEnabled());
    EXPECT_TRUE(w.ProgressBar->isHidden());
    if (confirm) {
      EXPECT_EQ(w.ExitCode(), 1);
      EXPECT_TRUE(ui.infos.isEmpty());
      EXPECT_EQ(FileHash(session.Destination()), before);
    } else {
      EXPECT_EQ(w.ExitCode(), 0);
      EXPECT_EQ(ui.infos.size(), 1);
      EXPECT_NE(FileHash(session.Destination()), before);
    }
    EXPECT_TRUE(w.close());
  }
}

TEST_F(FormMainTest, EmptyRecipesTableMakesImportDoNothing) {
  // Only a category and no recipes.
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Mains")};
  ASSERT_TRUE(s.Write(fx));
  TV1ImportSession session({}, Folders());
  TfrmMain w(session);
  w.FormCreate();
  w.btnImport->click(); // an unscripted question would fail the test
  EXPECT_TRUE(ui.questions.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(session.Destination()));
}

// The window wears the skin the main program stores in its settings, read
// from the skins store of the destination's folder; without those files it
// keeps the platform look.
TEST(FormMainSkin, TheWindowWearsTheStoredSkin) {
  TScratchKitchen k;
  ASSERT_NO_FATAL_FAILURE(k.OpenKitchen());
  // The configuration gets the kitchen's key, and the system settings store the skin "Dark".
  ConfigSettings()->setValue("Database/Key", QStringLiteral("k")); // the kitchen's
  k.sys.fetchSetting(sysdata::kSystem, sysdata::kSkin);
  ASSERT_TRUE(k.sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kSkin, QStringLiteral("Dark")));
  TV1Folders folders;
  folders.DataDir = folders.NetDir = k.Path(QStringLiteral("v1"));
  folders.PrivDir = k.Path(QStringLiteral("priv"));
  folders.V2DataDir = k.Path(QStringLiteral("Data/"));
  {
    TV1ImportSession session({}, folders);
    TfrmMain w(session); // no skins store yet
    // With no skins.db in the destination's folder yet, no skin is applied.
    EXPECT_FALSE(TSkinController::Instance().Active());
  }
  QString why;
  // Builds the skins store in Data/skins.db from the source tree's skin data with SkinsKey.
  ASSERT_TRUE(TdmSkins::BuildSkinsFile(k.Path(QStringLiteral("Data/skins.db")), SkinsKey(),
                                       QStringLiteral(TOLV_SOURCE_DIR "/data/skins"), &why))
      << why.toStdString();
  TV1ImportSession session({}, folders);
  TfrmMain w(session);
  EXPECT_EQ(TSkinController::Instance().Name(), QStringLiteral("Dark"));
  // The window and one of its buttons carry the Dark skin's colours.
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0x2f, 0x33, 0x38));
  EXPECT_EQ(w.btnImport->palette().color(QPalette::ButtonText), QColor(0xe3, 0xe6, 0xea));
  // Clears the singleton controller so its skin does not carry into later tests.
  TSkinController::Instance().Clear();
}
