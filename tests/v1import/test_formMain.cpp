// The conversion window: its texts and states, the questions it asks, the
// closing refusal while importing, and AutoClose.
#include "scriptedUi.h"
#include "v1import/ui/unitFormMain.h"
#include "v1TestUtil.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

using namespace vlk;
using namespace tolvtest;

namespace {

class FormMainTest : public ::testing::Test {
protected:
  void SetUp() override {
    TScriptedUi::Instance().Reset();
    // Keys come from the configuration: a scratch one.
    qputenv("TOLVANE_CONFIG", s.Path(QStringLiteral("tolvane.ini")).toUtf8());
  }
  void TearDown() override {
    qunsetenv("TOLVANE_CONFIG");
    TScriptedUi::Instance().Reset();
  }

  TV1Folders Folders() const {
    TV1Folders f;
    f.DataDir = f.NetDir = s.V1();
    f.PrivDir = s.Path(QStringLiteral("priv"));
    f.V2DataDir = s.Path(QStringLiteral("v2/"));
    return f;
  }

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

const QString kContinue =
    QStringLiteral("This process can take a fair amount of time.  Are you sure you wish to continue?");
const QString kCancel = QStringLiteral("Are you sure you wish to cancel the import process?");

} // namespace

TEST_F(FormMainTest, DesignedTextsAndIdleState) {
  ASSERT_TRUE(s.Write(Kitchen(1)));
  TV1ImportSession session({}, Folders());
  TfrmMain w(session);
  w.FormCreate();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("V1 -> V2 Data Import Utility"));
  EXPECT_EQ(w.btnImport->text(), QStringLiteral(" Import"));
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral(" Cancel"));
  EXPECT_TRUE(w.lblInfo->text().startsWith(
      QLatin1String(" This utility will import the data from version 1 of the Tolvane Database into\n version 2.")));
  EXPECT_TRUE(w.lblInfo->text().endsWith(QLatin1String(" a working internet connection to accomplish this.")));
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
  EXPECT_EQ(w.lblInfo->text(), QStringLiteral("Data Directory \"%1\" does not exist!.  Unable to import data!")
                                   .arg(QDir::toNativeSeparators(f.DataDir)));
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
  w.show();
  w.FormCreate();
  QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
  ASSERT_EQ(ui.errors.size(), 1);
  EXPECT_TRUE(ui.errors[0].contains(QLatin1String("does not exist!.  Unable to import data!")));
  EXPECT_EQ(w.ExitCode(), 2);
}

TEST_F(FormMainTest, AutoCloseImportsShowsTheTimeAndEnds) {
  ASSERT_TRUE(s.Write(Kitchen(3)));
  TV1CommandLine cl;
  cl.DestFile = QStringLiteral("db_tmp.db");
  cl.AutoClose = true;
  TV1ImportSession session(cl, Folders());
  TfrmMain w(session);
  w.show();
  w.FormCreate();
  ui.answers = {TModalResult::Yes};
  w.btnImport->click();
  EXPECT_EQ(ui.questions, QStringList{kContinue});
  ASSERT_EQ(ui.infos.size(), 1);
  EXPECT_TRUE(ui.infos[0].startsWith(QLatin1String("Import Completed in 00:00:"))) << ui.infos[0].toStdString();
  EXPECT_FALSE(w.isVisible()) << "AutoClose ends the window";
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(s.Path(QStringLiteral("v2/db_tmp.db"))));
  EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("priv")))) << "work folder removed on close";
}

TEST_F(FormMainTest, NoToTheFirstQuestionDoesNothing) {
  ASSERT_TRUE(s.Write(Kitchen(2)));
  TV1ImportSession session({}, Folders());
  TfrmMain w(session);
  w.FormCreate();
  ui.answers = {TModalResult::No};
  w.btnImport->click();
  EXPECT_FALSE(QFileInfo::exists(session.Destination()));
  EXPECT_TRUE(w.btnImport->isEnabled());
  EXPECT_TRUE(ui.infos.isEmpty());
}

TEST_F(FormMainTest, CancelAsksAndRefusesToCloseMeanwhile) {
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
      sawImporting = w.IsImporting() && w.Processing() && w.btnCancel->isEnabled() && !w.btnImport->isEnabled() &&
                     w.ProgressBar->isVisible() &&
                     w.lblInfo->text() == QStringLiteral("Recreating the database...");
      closeRefused = !w.close() && w.isVisible();
      w.btnCancel->click();
      QTimer::singleShot(0, &w, [&] { progressText = w.lblInfo->text(); });
    });
    ui.answers = {TModalResult::Yes, confirm ? TModalResult::Yes : TModalResult::No};
    w.btnImport->click();
    EXPECT_TRUE(sawImporting);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(progressText, QStringLiteral("Processing recipe 1 of 5 recipes..."));
    EXPECT_EQ(ui.questions, QStringList({kContinue, kCancel}));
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
