// Verified backup copies and their checked return over the live file.
#include "storage/backupFiles.h"
#include "readOnlyFolder.h"
#include "test_treeFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <unistd.h>

namespace {

using storagetest::kTestKey;
using storagetest::TRawDb;
using tolvtest::FileBytes;
using tolvtest::WriteFileBytes;

QByteArray Hash(const QString &aFile) {
  return QCryptographicHash::hash(FileBytes(aFile), QCryptographicHash::Sha256).toHex();
}

QStringList FilesIn(const QString &aFolder) {
  return QDir(aFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file holding the recipe tables, empty, under aKey (none: plain).
QString FileWithRecipeTables(const QString &aFile, const QString &aKey) {
  TRawDb raw(aFile, aKey);
  raw.Exec("CREATE TABLE recipe (recipe_id INTEGER PRIMARY KEY); CREATE TABLE ingredients (ingr_id INTEGER);"
           "CREATE TABLE rec_ingr (x INTEGER);");
  return aFile;
}

// A kitchen file with categories, recipes with lines and a document.
class BackupFiles : public treetest::RecDb {
protected:
  void SetUp() override {
    RecDb::SetUp();
    const qint64 soups = Cat(QStringLiteral("Soups"), 1);
    Node(QStringLiteral("Lentil soup"), soups, vlk::rtRecipe, 4);
    Node(QStringLiteral("Chowder"), soups, vlk::rtRecipe, 6);
    Node(QStringLiteral("Kitchen rules"), 1, vlk::rtDocument);
    ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("backups")));
  }
  QString Live() const { return Path(QStringLiteral("rec.db")); }
  QString BackupDir() const { return Path(QStringLiteral("backups")); }
  // The live file closed, copied into the backup folder under the stamped backup name.
  QString MakeBackup() {
    db.CloseDatabase();
    const QString target = QDir(BackupDir()).filePath(vlk::BackupFileName(QStringLiteral("rec"), QStringLiteral("20130305_143201")));
    const vlk::TFileVerdict v = vlk::VerifiedCopy(Live(), target, kTestKey);
    EXPECT_TRUE(v.Ok) << v.Error.toStdString();
    return target;
  }
};

// Dump is compared whole at the end, and more than 20 lines shows the setup rows are really there,
// so the final equality is not between two near-empty dumps.
TEST_F(BackupFiles, BackupThenRestoreBringsBackEveryRowOfEveryTable) {
  const QStringList original = Dump();
  ASSERT_GT(original.size(), 20);
  const QString backup = MakeBackup();
  // The fourth argument names the live file so that the verifier can refuse it; here the backup is
  // a different file and must pass.
  EXPECT_TRUE(vlk::VerifyDatabaseFile(backup, kTestKey, vlk::RecipeFileTables(), Live()).Ok);
  // Only the backup's own name may be in the folder, so any temporary file left by VerifiedCopy
  // would fail this listing.
  EXPECT_EQ(FilesIn(BackupDir()), QStringList{QFileInfo(backup).fileName()}) << "no partial copy left";

  // Work goes on after the backup.
  Open();
  // One recipe added and one deleted, so the dump is sure to differ from the one taken before the
  // backup.
  Node(QStringLiteral("Added later"), 1, vlk::rtRecipe, 2);
  ASSERT_TRUE(db.ExecQuery(QStringLiteral("DELETE FROM recipe WHERE recipe_title = 'Chowder'")));
  const QStringList changed = Dump();
  ASSERT_NE(changed, original);
  db.CloseDatabase();
  // Taken with the file closed, so these bytes are the changed data that the safety copy must
  // later match byte for byte.
  const QByteArray changedHash = Hash(Live());

  const vlk::TReplaceResult r = vlk::ReplaceWithVerified(backup, Live(), kTestKey, vlk::RecipeFileTables());
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_TRUE(r.Error.isEmpty());
  // A successful replace keeps the replaced live data as a safety copy beside the live file, not
  // in the backup folder, and leaves no "<live>.restoring" file behind.
  ASSERT_FALSE(r.SafetyCopy.isEmpty());
  EXPECT_EQ(QFileInfo(r.SafetyCopy).absolutePath(), QFileInfo(Live()).absolutePath());
  EXPECT_EQ(Hash(r.SafetyCopy), changedHash) << "the replaced data is kept as it was";
  EXPECT_FALSE(QFileInfo::exists(Live() + ".restoring"));

  // Reopened after the swap: an equal dump means every row of every table is back as it was at
  // backup time.
  Open();
  EXPECT_EQ(Dump(), original);
}

// Safety copies do not pile up: each replace keeps the three newest of its
// file (by stamp, a second copy in the same second after the first) and
// leaves other files alone.
TEST_F(BackupFiles, ARestoreKeepsTheThreeNewestSafetyCopiesOfItsFile) {
  const QString backup = MakeBackup();
  const QString folder = QFileInfo(Live()).absolutePath();
  // The new safety copy and both 2012 copies are the three kept; the 2010 copy and both 2011
  // copies must be removed by the replace.
  const QStringList old = {"rec_safety_20100101_000000.db", "rec_safety_20110101_000000_2.db",
                           "rec_safety_20110101_000000.db", "rec_safety_20120101_000000_10.db",
                           "rec_safety_20120101_000000_9.db"};
  // A safety copy of another file, a safety name with no stamp, and a backup: the replace must
  // leave all three alone.
  const QStringList others = {"appsys_safety_20000101_000000.db", "rec_safety_notes.db", "rec_BU_20000101_000000.db"};
  for (const QString &f : old + others)
    WriteFileBytes(QDir(folder).filePath(f), "x");
  const vlk::TReplaceResult r = vlk::ReplaceWithVerified(backup, Live(), kTestKey, vlk::RecipeFileTables());
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  QStringList expected = others + QStringList{QFileInfo(r.SafetyCopy).fileName(), "rec_safety_20120101_000000_10.db",
                                              "rec_safety_20120101_000000_9.db"};
  // Any "rec" file not expected fails the test; names starting "rec.db" are skipped so the live
  // file and any companion files of it are not counted.
  for (const QString &f : FilesIn(folder))
    if (f.startsWith("rec") && !f.startsWith("rec.db") && !expected.contains(f))
      ADD_FAILURE() << "left: " << f.toStdString();
  for (const QString &f : expected)
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(f))) << f.toStdString();
  // With a keep count of 1, only the copy just made stays; the two 2012 copies are what is pruned
  // and what the call returns, as full paths.
  EXPECT_EQ(vlk::PruneSafetyCopies(Live(), 1), (QStringList{QDir(folder).filePath("rec_safety_20120101_000000_10.db"),
                                                            QDir(folder).filePath("rec_safety_20120101_000000_9.db")}));
}

// One refused file: a name for the trace, a maker that builds the file in a given folder, and a
// text that the verdict's Error must contain.
struct TRefusal {
  const char *name;
  // Makes the file to restore from a good backup (aBackup) and the live file.
  std::function<QString(const QString &aBackup, const QString &aLive, const QString &aFolder)> make;
  const char *says;
};

TEST_F(BackupFiles, ABadFileIsRefusedAndTheLiveFileKeepsEveryByte) {
  const QString good = MakeBackup();
  const QList<TRefusal> cases = {
      {"truncated",
       [](const QString &aBackup, const QString &, const QString &aFolder) {
         // Half of a good backup, under a name shaped like a backup, so only the damaged content
         // can be the reason it is refused.
         const QString f = aFolder + "/truncated_BU_20130305_143201.db";
         const QByteArray bytes = FileBytes(aBackup);
         WriteFileBytes(f, bytes.left(bytes.size() / 2));
         return f;
       },
       "damaged"},
      {"random bytes",
       [](const QString &, const QString &, const QString &aFolder) {
         const QString f = aFolder + "/random.db";
         // 64 KiB of a fixed, repeatable byte pattern, so the file carries no SQLite header and
         // runs do not differ.
         QByteArray bytes(64 * 1024, '\0');
         for (int i = 0; i < bytes.size(); ++i)
           bytes[i] = char((i * 7919 + 13) % 251);
         WriteFileBytes(f, bytes);
         return f;
       },
       "not a database of this program"},
      {"plain SQLite file with our tables",
       [](const QString &, const QString &, const QString &aFolder) {
         // The right tables with no key at all, so the refusal can only come from the missing
         // encryption.
         return FileWithRecipeTables(aFolder + "/plain.db", {});
       },
       "unencrypted SQLite file"},
      {"another key",
       [](const QString &, const QString &, const QString &aFolder) {
         // The right tables under a different key, so the live key cannot read the file.
         return FileWithRecipeTables(aFolder + "/otherkey.db", "another key");
       },
       "encrypted with another key"},
      {"our key, not our tables",
       [](const QString &, const QString &, const QString &aFolder) {
         const QString f = aFolder + "/settings.db";
         // The right key but only a sysdata table; the expected text names the three recipe tables
         // as missing.
         TRawDb raw(f, kTestKey);
         raw.Exec("CREATE TABLE sysdata (sysdata_id INTEGER PRIMARY KEY)");
         return f;
       },
       "the tables recipe, ingredients, rec_ingr are missing"},
      {"the live file itself", [](const QString &, const QString &aLive, const QString &) { return aLive; },
       "the database in use itself"},
      {"the live file under another name",
       [](const QString &, const QString &aLive, const QString &aFolder) {
         const QString f = aFolder + "/alias_BU_20130305_143201.db";
         // A hard link gives the live file a second name; a check that compared paths alone would
         // not see that it is the same file. link returns 0 on success.
         EXPECT_EQ(::link(QFile::encodeName(aLive).constData(), QFile::encodeName(f).constData()), 0);
         return f;
       },
       "the database in use itself"},
      {"an empty file",
       [](const QString &, const QString &, const QString &aFolder) {
         const QString f = aFolder + "/empty.db";
         // Zero bytes: an empty file must be refused outright, not taken as a new database.
         WriteFileBytes(f, {});
         return f;
       },
       "is empty"},
  };
  const QString liveFolder = QFileInfo(Live()).absolutePath();
  for (const TRefusal &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, removed at the end of its iteration, so no case sees another
    // case's files.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = c.make(good, Live(), folder.path());
    const QByteArray before = Hash(Live());
    const QStringList filesBefore = FilesIn(liveFolder);

    // Verification is tried first, then the replace with the same file; the replace must refuse
    // with exactly the same text and make no safety copy.
    const vlk::TFileVerdict v = vlk::VerifyDatabaseFile(file, kTestKey, vlk::RecipeFileTables(), Live());
    EXPECT_FALSE(v.Ok);
    EXPECT_TRUE(v.Error.contains(QLatin1String(c.says))) << v.Error.toStdString();
    const vlk::TReplaceResult r = vlk::ReplaceWithVerified(file, Live(), kTestKey, vlk::RecipeFileTables());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, v.Error);
    EXPECT_TRUE(r.SafetyCopy.isEmpty());

    // The live file's hash and the folder listing must both be unchanged, so a refused replace
    // neither wrote the live file nor left a copy beside it.
    EXPECT_EQ(Hash(Live()), before);
    EXPECT_EQ(FilesIn(liveFolder), filesBefore) << "no safety copy, no temporary file";
  }
  // The good backup still passes, so the refusals above are the files' own.
  EXPECT_TRUE(vlk::VerifyDatabaseFile(good, kTestKey, vlk::RecipeFileTables(), Live()).Ok);
}

TEST_F(BackupFiles, AnUnfinishedJournalBesideTheLiveFileStopsTheRestore) {
  const QString backup = MakeBackup();
  // A non-empty "-journal" file beside the live file marks an unfinished change, and the replace
  // must not go over it.
  WriteFileBytes(Live() + "-journal", QByteArray(512, 'j'));
  const QByteArray before = Hash(Live());
  const vlk::TReplaceResult r = vlk::ReplaceWithVerified(backup, Live(), kTestKey, vlk::RecipeFileTables());
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Error.contains("unfinished change")) << r.Error.toStdString();
  EXPECT_EQ(Hash(Live()), before);
  // Removed after the checks so that nothing opened later finds it beside the live file.
  QFile::remove(Live() + "-journal");
}

TEST_F(BackupFiles, ACopyOfADamagedFileIsRefusedAndLeavesNothingBehind) {
  db.CloseDatabase();
  const QByteArray bytes = FileBytes(Live());
  const QString damaged = Path("damaged.db");
  // The file without its last 4096 bytes, as the source of a copy.
  WriteFileBytes(damaged, bytes.left(bytes.size() - 4096));
  const QString target = QDir(BackupDir()).filePath("copy.db");
  const vlk::TFileVerdict v = vlk::VerifiedCopy(damaged, target, kTestKey);
  EXPECT_FALSE(v.Ok);
  EXPECT_TRUE(v.Error.contains("is damaged")) << v.Error.toStdString();
  // A refused copy must not leave its target or any temporary file in the backup folder.
  EXPECT_TRUE(FilesIn(BackupDir()).isEmpty()) << FilesIn(BackupDir()).join(' ').toStdString();
}

TEST_F(BackupFiles, ACopyIntoAFolderThatCannotBeWrittenReportsIt) {
  db.CloseDatabase();
  const QByteArray before = Hash(Live());
  {
    // The folder is made read-only only for this block; where the platform cannot do that, the
    // test is skipped rather than failed.
    tolvtest::TReadOnlyFolder ro(BackupDir());
    if (!ro.Ready())
      GTEST_SKIP() << "no read-only folder can be made here";
    const vlk::TFileVerdict v = vlk::VerifiedCopy(Live(), QDir(BackupDir()).filePath("rec_BU_x.db"), kTestKey);
    EXPECT_FALSE(v.Ok);
    EXPECT_TRUE(v.Error.contains("could not be written")) << v.Error.toStdString();
    // The error must name the folder that could not be written, here "backups".
    EXPECT_TRUE(v.Error.contains("backups")) << "names the folder: " << v.Error.toStdString();
  }
  EXPECT_TRUE(FilesIn(BackupDir()).isEmpty());
  EXPECT_EQ(Hash(Live()), before);
  // A target in a folder that does not exist is refused with its own text, not the write error.
  const vlk::TFileVerdict missing = vlk::VerifiedCopy(Live(), Path("no such folder/rec.db"), kTestKey);
  EXPECT_FALSE(missing.Ok);
  EXPECT_TRUE(missing.Error.contains("does not exist")) << missing.Error.toStdString();
}

TEST_F(BackupFiles, AnExistingBackupOfTheSameNameIsReplacedWhole) {
  const QString target = QDir(BackupDir()).filePath("rec_BU_20130305_143201.db");
  // A stale file already has the exact name that MakeBackup will produce.
  WriteFileBytes(target, "older");
  const QString made = MakeBackup();
  // The fixed stamp in MakeBackup gives this very name, so the stale file was written over, and
  // the hash shows it was replaced whole rather than appended to.
  ASSERT_EQ(made, target);
  EXPECT_EQ(Hash(target), Hash(Live()));
}

TEST(BackupNames, StampAndNamesOfTheBackupFiles) {
  // The stamp is year, month, day, then hour, minute, second: 2013-03-05 14:32:01 gives
  // "20130305_143201".
  const QString stamp = vlk::BackupStamp(QDateTime(QDate(2013, 3, 5), QTime(14, 32, 1)));
  EXPECT_EQ(stamp, "20130305_143201");
  EXPECT_EQ(vlk::BackupFileName("tolv_rec_data", stamp), "tolv_rec_data_BU_20130305_143201.db");
  EXPECT_EQ(vlk::BackupFileName("appsys", stamp), "appsys_BU_20130305_143201.db");
}

TEST(BackupNames, TheSettingsCopyPairedWithARecipeBackup) {
  struct TCase {
    const char *name;
    QStringList files;
    const char *chosen;
    // An empty string means no pairing is expected, and it is compared with an empty QString.
    const char *expected; // empty: none
  };
  const QList<TCase> cases = {
      {"same stamp wins over a newer one",
       {"appsys_BU_20130305_143201.db", "appsys_BU_20140101_000000.db", "appsys_BU_20120101_000000.db"},
       "tolv_rec_data_BU_20130305_143201.db", "appsys_BU_20130305_143201.db"},
      {"pair found whatever the case",
       {"APPSYS_BU_20130305_143201.DB", "appsys_BU_20140101_000000.db"},
       "tolv_rec_data_BU_20130305_143201.db", "APPSYS_BU_20130305_143201.DB"},
      {"no pair: the name that sorts last",
       {"appsys_BU_20120101_000000.db", "Appsys_BU_20140101_000000.db", "appsys_BU_20130101_000000.db"},
       "tolv_rec_data_BU_20130305_143201.db", "Appsys_BU_20140101_000000.db"},
      {"a renamed recipe backup: the name that sorts last",
       {"appsys_BU_20120101_000000.db", "appsys_BU_20130101_000000.db"}, "my kitchen.db",
       "appsys_BU_20130101_000000.db"},
      {"no settings copy at all", {"other.db"}, "tolv_rec_data_BU_20130305_143201.db", ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &f : c.files)
      WriteFileBytes(dir.filePath(f), "x");
    WriteFileBytes(dir.filePath(c.chosen), "x");
    // This folder has a name with a stamp later than every file's, so choosing it would show that
    // folders are not skipped.
    QDir(dir.path()).mkdir("appsys_BU_29990101_000000.db"); // a folder is never chosen
    const QString got = vlk::PairedSystemBackup(dir.filePath(c.chosen));
    EXPECT_EQ(got, *c.expected ? dir.filePath(c.expected) : QString());
  }
}

} // namespace
