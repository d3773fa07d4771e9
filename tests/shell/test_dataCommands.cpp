// The main window's data commands: backup, restore, clean and the hand-over
// to the version-1 converter, run on a private data folder.
#include "storage/appConfig.h"
#include "storage/backupFiles.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/classRecipe.h"
#include "readOnlyFolder.h"
#include "programRunFixture.h"
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "shell/mainDataCommands.h"
#include "storage/recipeSearchIndex.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "testFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using tolvtest::FileBytes;
using tolvtest::WriteFileBytes;

// A SHA-256 of the file's bytes, used to show that a file did not change at all.
QByteArray Hash(const QString &aFile) {
  return QCryptographicHash::hash(FileBytes(aFile), QCryptographicHash::Sha256).toHex();
}

// The scripted UI is shared by every test. Its fileNames and answers queues feed the dialogs in
// order, and errors, infos, questions and fileDialogs record what was shown.
tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }

// Titles of type-1 rows, sorted. The fixture leaves "Chowder" and "Lentil soup".
QStringList Titles(vlk::TdmTolvRec &aDb) {
  QStringList t;
  vlk::TSqlQuery q(aDb, QStringLiteral("SELECT recipe_title FROM recipe WHERE recipe_type = 1 ORDER BY recipe_title"));
  while (q.Next())
    t << q.Text(0);
  return t;
}

using shelltest::SaveRecipe;

class DataCommands : public shelltest::TProgramRun {
protected:
  void SetUp() override {
    TProgramRun::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure is checked
    // here before more setup runs.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(QDir(Root("")).mkpath("backups"));
    // A fixed clock, so every backup made without a typed name carries the stamp that Backup()
    // expects.
    commands().SetClock([] { return QDateTime(QDate(2013, 3, 5), QTime(14, 32, 1)); });
    SaveRecipe(rec, "Lentil soup");
    SaveRecipe(rec, "Chowder");
  }
  TMainDataCommands &commands() { return *window->DataCommands; }
  QString Backups(const QString &aFile = {}) const { return Root("backups") + "/" + aFile; }
  QString Setting(const QString &aName) { return sys.fetchSetting(vlk::sysdata::kSystem, aName); }
  // A backup of both files in the backups folder, checked.
  QString Backup() {
    const QString file = Backups("tolv_rec_data_BU_20130305_143201.db");
    Ui().fileNames.push_back(file);
    EXPECT_TRUE(commands().BackupData(true)) << Ui().errors.join('\n').toStdString();
    return file;
  }
};

TEST_F(DataCommands, BackupWritesBothFilesCheckedUnderTheStampedNamesWithoutCloseTimeWork) {
  // The counter of the recipe table is ahead of its rows: a close-time reset
  // (which must not run inside the command) would lower it.
  const qint64 top = SaveRecipe(rec, "Removed again");
  ASSERT_TRUE(rec.ExecQuery("DELETE FROM recipe WHERE recipe_id = ?", {top}));
  const qint64 seq = rec.FetchLastSequenceID("recipe");
  ASSERT_EQ(seq, top);

  Ui().fileNames.push_back(Backups("tolv_rec_data_BU_20130305_143201.db"));
  ASSERT_TRUE(commands().BackupData(false)) << Ui().errors.join('\n').toStdString();

  // Exactly one chooser opens. It is recorded as caption, then "|", then the proposed path.
  ASSERT_EQ(Ui().fileDialogs.size(), 1);
  EXPECT_TRUE(Ui().fileDialogs[0].startsWith("Backup Data File Location|"));
  EXPECT_TRUE(Ui().fileDialogs[0].endsWith("/tolv_rec_data_BU_20130305_143201.db")) << Ui().fileDialogs[0].toStdString();
  EXPECT_EQ(Ui().infos, QStringList{"Backup Complete"});
  EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
  // Only two files exist. The settings copy takes the appsys_ prefix with the same stamp.
  EXPECT_EQ(QDir(Backups()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"appsys_BU_20130305_143201.db", "tolv_rec_data_BU_20130305_143201.db"}));
  // Both copies are checked with the database key against the tables each file must hold.
  const QString key = vlk::DatabaseKey();
  EXPECT_TRUE(vlk::VerifyDatabaseFile(Backups("appsys_BU_20130305_143201.db"), key, vlk::SystemFileTables()).Ok);
  EXPECT_TRUE(vlk::VerifyDatabaseFile(Backups("tolv_rec_data_BU_20130305_143201.db"), key, vlk::RecipeFileTables()).Ok);
  // The backups folder is remembered as the backup location.
  EXPECT_EQ(Setting(vlk::sysdata::kBackupLocation), Backups());

  EXPECT_TRUE(rec.Connected());
  EXPECT_TRUE(sys.Connected());
  EXPECT_FALSE(rec.Restoring());
  EXPECT_FALSE(sys.Restoring());
  EXPECT_EQ(rec.FetchLastSequenceID("recipe"), seq) << "the close inside the backup reset the counters";

  // A stamp typed by hand is the settings copy's stamp too: the two still pair.
  Ui().fileNames.push_back(Backups("tolv_rec_data_BU_20120101_080000.db"));
  ASSERT_TRUE(commands().BackupData(true)) << Ui().errors.join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(Backups("appsys_BU_20120101_080000.db")));
  EXPECT_EQ(vlk::PairedSystemBackup(Backups("tolv_rec_data_BU_20120101_080000.db")),
            Backups("appsys_BU_20120101_080000.db"));
}

TEST_F(DataCommands, ABackupThatCannotBeWrittenSaysSoAndNeverComplete) {
  {
    tolvtest::TReadOnlyFolder ro(Backups());
    // Skips the test where no read-only folder can be made.
    if (!ro.Ready())
      GTEST_SKIP() << "no read-only folder can be made here";
    Ui().fileNames.push_back(Backups("tolv_rec_data_BU_20130305_143201.db"));
    EXPECT_FALSE(commands().BackupData(false));
  }
  // A single error, no completion message and no file left behind. The data stays open and
  // unchanged.
  ASSERT_EQ(Ui().errors.size(), 1);
  EXPECT_TRUE(Ui().errors[0].contains("could not be backed up")) << Ui().errors[0].toStdString();
  EXPECT_TRUE(Ui().infos.isEmpty()) << Ui().infos.join('\n').toStdString();
  EXPECT_TRUE(QDir(Backups()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(rec.Connected());
  EXPECT_EQ(Titles(rec), (QStringList{"Chowder", "Lentil soup"}));
}

TEST_F(DataCommands, ABackupNamedAsAFileInUseIsRefusedAndBothStayWhole) {
  const QString key = vlk::DatabaseKey();
  // Offers each live file in turn as the backup target. Each is refused with one error, and both
  // files still verify and stay open.
  for (const QString &live : {rec.DatabaseFile(), sys.DatabaseFile()}) {
    SCOPED_TRACE(live.toStdString());
    Ui().errors.clear();
    Ui().fileNames.push_back(live);
    EXPECT_FALSE(commands().BackupData(false));
    EXPECT_EQ(Ui().errors.size(), 1) << Ui().errors.join('\n').toStdString();
    EXPECT_TRUE(Ui().infos.isEmpty()) << Ui().infos.join('\n').toStdString();
    EXPECT_TRUE(vlk::VerifyDatabaseFile(sys.DatabaseFile(), key, vlk::SystemFileTables()).Ok);
    EXPECT_TRUE(vlk::VerifyDatabaseFile(rec.DatabaseFile(), key, vlk::RecipeFileTables()).Ok);
    EXPECT_TRUE(rec.Connected());
    EXPECT_TRUE(sys.Connected());
    EXPECT_EQ(Titles(rec), (QStringList{"Chowder", "Lentil soup"}));
  }
}

TEST_F(DataCommands, TheWindowStaysOpenWhileAFileIsClosedForABackup) {
  bool tried = false, closed = true;
  // Runs at the first turn of the event loop: inside the backup's file work.
  QTimer::singleShot(0, window.get(), [&] {
    tried = true;
    closed = window->close();
  });
  Backup();
  ASSERT_TRUE(tried);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(sys.Connected());
  EXPECT_TRUE(rec.Connected());
  EXPECT_TRUE(QFileInfo::exists(Backups("appsys_BU_20130305_143201.db")));
}

TEST_F(DataCommands, RestoreBringsBackTheDataAndItsSettingsAndKeepsWhatItReplaced) {
  // The setting is 0 in the backup and 1 afterwards, so the restore must bring back 0 and the
  // window must act on it.
  sys.UpdateSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kOverrideMetric, "0", false);
  const QString backup = Backup();
  SaveRecipe(rec, "Made after the backup");
  sys.UpdateSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kOverrideMetric, "1", false);
  // An open tab, which the restore must close.
  window->Tabs()->NewTab(window.get(), TAB_RECIPE_ID, rec.FetchFirstID("recipe", "recipe_id"), 1, "x", true);
  // Clears what the backup recorded, so the checks below see only the restore.
  Ui().Reset();

  Ui().answers.push_back(vlk::TModalResult::Yes);
  Ui().fileNames.push_back(backup);
  ASSERT_TRUE(commands().RestoreFromBackup()) << Ui().errors.join('\n').toStdString();
  EXPECT_EQ(Ui().infos, QStringList{"Restore Complete"});
  EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
  // The restore's chooser starts in the remembered backups folder.
  EXPECT_TRUE(Ui().fileDialogs.value(0).startsWith("Restore Data File|" + Backups())) << Ui().fileDialogs.value(0).toStdString();
  EXPECT_EQ(Titles(rec), (QStringList{"Chowder", "Lentil soup"}));
  EXPECT_EQ(Setting(vlk::sysdata::kOverrideMetric), "0");
  EXPECT_FALSE(window->UseMetric()) << "the restored settings took effect";
  EXPECT_EQ(window->Tabs()->TabCount(), 0);
  EXPECT_FALSE(rec.Restoring());
  // What was replaced is kept beside the live files.
  const QStringList kept = QDir(Data("")).entryList({"*_safety_*.db"}, QDir::Files);
  EXPECT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
}

TEST_F(DataCommands, ARestoreFromABadFileChangesNothing) {
  const QString good = Backup();
  struct TCase {
    const char *name;
    std::function<QString()> make;
    const char *says;
  };
  const QList<TCase> cases = {
      {"random bytes",
       [&] {
         WriteFileBytes(Backups("junk.db"), QByteArray(8192, 'z'));
         return Backups("junk.db");
       },
       "not a database of this program"},
      {"the live file", [&] { return Data("tolv_rec_data.db"); }, "the database in use itself"},
      {"its settings copy is damaged",
       [&] {
         const QByteArray bytes = FileBytes(Backups("appsys_BU_20130305_143201.db"));
         // Truncates the good backup's settings copy to half its size. The data file stays good,
         // but the pair must still be refused.
         WriteFileBytes(Backups("appsys_BU_20130305_143201.db"), bytes.left(bytes.size() / 2));
         return good;
       },
       "The settings saved with this backup cannot be used"},
  };
  window->Tabs()->NewTab(window.get(), TAB_RECIPE_ID, rec.FetchFirstID("recipe", "recipe_id"), 1, "x", true);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    Ui().Reset();
    const QString file = c.make();
    // Hashes both live files before each attempt, so any write to them would show.
    const QByteArray recBefore = Hash(Data("tolv_rec_data.db")), sysBefore = Hash(Data("appsys.db"));
    Ui().answers.push_back(vlk::TModalResult::Yes);
    Ui().fileNames.push_back(file);
    EXPECT_FALSE(commands().RestoreFromBackup());
    ASSERT_EQ(Ui().errors.size(), 1);
    EXPECT_TRUE(Ui().errors[0].contains(c.says)) << Ui().errors[0].toStdString();
    EXPECT_TRUE(Ui().errors[0].contains("Nothing was restored")) << Ui().errors[0].toStdString();
    EXPECT_TRUE(Ui().infos.isEmpty());
    EXPECT_EQ(Hash(Data("tolv_rec_data.db")), recBefore);
    EXPECT_EQ(Hash(Data("appsys.db")), sysBefore);
    // A refused file closes no tabs.
    EXPECT_EQ(window->Tabs()->TabCount(), 1) << "nothing is closed for a file that is refused";
    EXPECT_TRUE(rec.Connected());
  }
  // A refused restore makes no safety copies.
  EXPECT_TRUE(QDir(Data("")).entryList({"*_safety_*.db"}, QDir::Files).isEmpty());
}

TEST_F(DataCommands, RestoreAnsweredNoOrCancelAsksNothingMore) {
  // The first answer ends the command. No file dialog opens and the data stays as it was.
  for (vlk::TModalResult answer : {vlk::TModalResult::No, vlk::TModalResult::Cancel}) {
    Ui().Reset();
    Ui().answers.push_back(answer);
    EXPECT_FALSE(commands().RestoreFromBackup());
    EXPECT_EQ(Ui().questions.size(), 1);
    EXPECT_TRUE(Ui().fileDialogs.isEmpty());
  }
  EXPECT_EQ(Titles(rec), (QStringList{"Chowder", "Lentil soup"}));
}

TEST_F(DataCommands, CleanCompactsAndReportsWithTheDatabaseOpenAfterwards) {
  // Adds 50 rows and deletes them again, which leaves the file room to compact.
  for (int i = 0; i < 50; ++i)
    SaveRecipe(rec, QString("Filler %1").arg(i));
  ASSERT_TRUE(rec.ExecQuery("DELETE FROM recipe WHERE recipe_title LIKE 'Filler%'"));
  Ui().Reset();
  // The result comes once the progress window is gone, not behind it.
  int progressLeft = -1;
  // Swaps in a sink that records how many progress dialogs exist when the result arrives and
  // passes the message on to the scripted UI. The old sink is put back at 792.
  const vlk::TMessageSink sink = rec.MessageSink();
  rec.SetMessageSink([&](vlk::TMessageKind aKind, const QString &aText) {
    progressLeft = int(window->findChildren<QProgressDialog *>().size());
    if (aKind == vlk::TMessageKind::Info)
      Ui().ShowInfoMessage(aText, true);
    else
      Ui().ShowErrorMessage(aText, true);
  });
  EXPECT_TRUE(commands().Clean());
  rec.SetMessageSink(sink);
  EXPECT_EQ(progressLeft, 0);
  ASSERT_EQ(Ui().infos.size(), 1) << Ui().errors.join('\n').toStdString();
  EXPECT_TRUE(Ui().infos[0].startsWith("Cleanup complete... ")) << Ui().infos[0].toStdString();
  EXPECT_TRUE(rec.Connected());
  EXPECT_FALSE(rec.Restoring());
  EXPECT_EQ(Titles(rec), (QStringList{"Chowder", "Lentil soup"}));
}

// Clean also rebuilds the ranked search's index when it exists: an index
// that lost a row is whole afterwards.
TEST_F(DataCommands, CleanRebuildsTheSearchIndex) {
  vlk::TRecipeSearchIndex index(rec);
  ASSERT_TRUE(index.Update());
  const QVector<qint64> whole = index.StoredIds();
  ASSERT_GE(whole.size(), 2);
  // Removes one row from the index table directly, so only the rebuild inside Clean can bring it
  // back.
  ASSERT_TRUE(rec.ExecQuery("DELETE FROM recipe_search WHERE docid = ?", {whole.first()}));
  ASSERT_EQ(index.StoredIds().size(), whole.size() - 1);
  Ui().Reset();
  EXPECT_TRUE(commands().Clean());
  EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
  vlk::TRecipeSearchIndex after(rec);
  EXPECT_EQ(after.StoredIds(), whole);
}

// The hand-over to the converter, with a stand-in converter script.
class ImportHandOver : public DataCommands {
protected:
  // A converted file as the converter would leave it: ours, keyed, whole.
  QString ConvertedFile() {
    // Built once, as a keyed database holding one recipe, "From version one". OpenDatabase returns
    // 0 on success.
    const QString f = Root("converted.db");
    if (!QFileInfo::exists(f)) {
      vlk::TdmTolvRec conv;
      conv.SetDatabaseFile(f);
      conv.SetPassword(vlk::DatabaseKey());
      conv.SetEnableForeignKeys(true);
      EXPECT_EQ(conv.OpenDatabase(), 0);
      SaveRecipe(conv, "From version one");
      conv.CloseDatabase();
    }
    return f;
  }
  // The stand-in: leaves a mark, then runs aBody (sh).
  void UseImporter(const QString &aBody) {
    // The script touches "ran", which shows it started, then runs the case's body. It is
    // owner-executable and called with the arguments that name db_tmp.db in the data folder.
    const QString script = Root("importer.sh");
    WriteFileBytes(script, ("#!/bin/sh\ntouch '" + Root("ran") + "'\n" + aBody + "\n").toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    commands().SetImporter(script, {"/f=db_tmp.db", "/AUTOCLOSE"});
  }
  QString Result() const { return Data("db_tmp.db"); }
};

TEST_F(ImportHandOver, OnlyAWholeFileFromAConverterThatSucceededReplacesTheDatabase) {
  // The converter's script, whether its result replaces the database, and what the error says otherwise.
  struct TCase { const char *name; QString body; bool replaced; const char *says; };
  const QString good = ConvertedFile();
  const QString target = Result();
  const QList<TCase> cases = {
      {"exit 1 (cancelled)", "exit 1", false, "cancelled"},
      {"exit 0 with a bad file", "printf 'not a database at all' > '" + target + "'; exit 0", false,
       "cannot be used"},
      {"crash", "cp '" + good + "' '" + target + "'; kill -SEGV $$", false, "stopped unexpectedly"},
      {"exit 0 without a file (a stale one was there)", "exit 0", false, "without writing"},
      {"exit 0 with a good file", "cp '" + good + "' '" + target + "'; exit 0", true, ""},
      {"exit 2 without a file (failed, nothing kept)", "exit 2", false, "status 2"},
      {"exit 2 with a bad file", "printf 'half' > '" + target + "'; exit 2", false, "cannot be used"},
      {"exit 2 with a good file (the converted recipes kept by the user)",
       "cp '" + good + "' '" + target + "'; exit 2", true, ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    Ui().Reset();
    QFile::remove(Root("ran"));
    // A good file already stands at the target before each run. The command must not take it as
    // the converter's result, as the "without writing" case checks.
    QFile::copy(good, target); // stale: never taken for a new result
    UseImporter(c.body);
    const QByteArray before = Hash(Data("tolv_rec_data.db"));
    const QStringList titlesBefore = Titles(rec);
    const auto safetyCopies = [&] { return QDir(Data("")).entryList({"tolv_rec_data_safety_*.db"}, QDir::Files).size(); };
    const auto safetiesBefore = safetyCopies();
    // The first question asks about a backup first; No skips it.
    Ui().answers.push_back(vlk::TModalResult::No); // no backup first
    // The return value says whether the database was replaced. A replacement needs a whole file
    // written by this run, even with exit status 2.
    EXPECT_EQ(commands().ImportV1Data(), c.replaced) << Ui().errors.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(Root("ran")));
    EXPECT_TRUE(rec.Connected());
    EXPECT_FALSE(rec.Restoring());
    EXPECT_FALSE(commands().ImportRunning());
    EXPECT_TRUE(window->isEnabled());
    // The result file is gone after every case, taken or refused.
    EXPECT_FALSE(QFileInfo::exists(target));
    if (c.replaced) {
      EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
      EXPECT_EQ(Titles(rec), QStringList{"From version one"});
      // Each replacement keeps one more safety copy of the replaced data file.
      EXPECT_EQ(safetyCopies(), safetiesBefore + 1);
    } else {
      ASSERT_EQ(Ui().errors.size(), 1);
      EXPECT_TRUE(Ui().errors[0].contains(c.says)) << Ui().errors[0].toStdString();
      EXPECT_TRUE(Ui().errors[0].contains("left as it was")) << Ui().errors[0].toStdString();
      EXPECT_EQ(Hash(Data("tolv_rec_data.db")), before);
      EXPECT_EQ(Titles(rec), titlesBefore);
    }
  }
}

TEST_F(ImportHandOver, TheWindowStaysOpenWhileTheConverterRuns) {
  const QString good = ConvertedFile();
  // The script sleeps 1 s, so the close attempt at 300 ms comes while it is still running and is
  // refused.
  UseImporter("sleep 1; cp '" + good + "' '" + Result() + "'; exit 0");
  bool tried = false, closed = true;
  QTimer::singleShot(300, window.get(), [&] {
    tried = true;
    closed = window->close();
  });
  Ui().answers.push_back(vlk::TModalResult::No); // no backup first
  EXPECT_TRUE(commands().ImportV1Data()) << Ui().errors.join('\n').toStdString();
  ASSERT_TRUE(tried);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(sys.Connected());
  EXPECT_TRUE(rec.Connected());
  EXPECT_EQ(Titles(rec), QStringList{"From version one"});
}

TEST_F(ImportHandOver, CancelAtTheBackupQuestionStartsNothing) {
  UseImporter("exit 0");
  const QByteArray before = Hash(Data("tolv_rec_data.db"));
  Ui().answers.push_back(vlk::TModalResult::Cancel);
  EXPECT_FALSE(commands().ImportV1Data());
  // Cancel at the first question: the script never starts, and the one question names all three
  // outcomes.
  EXPECT_FALSE(QFileInfo::exists(Root("ran")));
  ASSERT_EQ(Ui().questions.size(), 1);
  for (const char *says : {"replaces the current recipe database", "first kept as a backup", "Cancel changes nothing"})
    EXPECT_TRUE(Ui().questions[0].contains(says)) << Ui().questions[0].toStdString();
  EXPECT_TRUE(rec.Connected());
  EXPECT_EQ(Hash(Data("tolv_rec_data.db")), before);
}

TEST_F(ImportHandOver, YesBacksUpFirstAndAFailedBackupStopsTheImport) {
  UseImporter("exit 0");
  Ui().answers.push_back(vlk::TModalResult::Yes);
  // An empty name cancels the backup's chooser. The failed backup stops the import before the
  // script runs.
  Ui().fileNames.push_back(QString()); // the backup's file chooser cancelled
  EXPECT_FALSE(commands().ImportV1Data());
  EXPECT_FALSE(QFileInfo::exists(Root("ran")));

  Ui().Reset();
  Ui().answers.push_back(vlk::TModalResult::Yes);
  Ui().fileNames.push_back(Backups("tolv_rec_data_BU_20130305_143201.db"));
  const QString good = ConvertedFile();
  UseImporter("cp '" + good + "' '" + Result() + "'; exit 0");
  // With the backup written, the import goes ahead. The backup shows no completion message of its
  // own.
  EXPECT_TRUE(commands().ImportV1Data()) << Ui().errors.join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(Backups("tolv_rec_data_BU_20130305_143201.db")));
  EXPECT_TRUE(Ui().infos.isEmpty()) << "the backup before an import is silent";
}

} // namespace
