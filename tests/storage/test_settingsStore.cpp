/*
 * Checks the settings store of TdmSystem: a sysdata table of form, name, value and default rows in
 * an encrypted file, plus the built-in defaults table and the config-file keys. SetUp opens a new
 * file for each test, so each one starts with an empty table. Readers look rows up by trimmed form
 * and name, may insert a missing row, and fall back to a default when the stored value is empty or
 * not usable. Writers change existing rows only. Environment variables point the config file and
 * data folder at temporary locations for the tests that need them.
 */
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "storageTestUtil.h"

#include <QLocale>
#include <QSet>

using namespace vlk;
using namespace storagetest;

namespace {

class SettingsStore : public TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    fSys.SetDatabaseFile(Path("appsys.db"));
    fSys.SetPassword(kTestKey);
    fSys.SetEnableForeignKeys(true);
    // Failing here ends the test before its body runs, so a body can assume the table exists.
    ASSERT_EQ(fSys.OpenDatabase(), 0) << Errors().join('\n').toStdString();
  }
  int RowCount() { return fSys.FetchScalar("SELECT count(*) FROM sysdata")->toInt(); }
  QString Row(const QString &aForm, const QString &aName) {
    const auto r = fSys.FetchSysData(aForm, aName);
    return r.ID ? r.Value + "|" + r.Default : QStringLiteral("<none>");
  }
  TdmSystem fSys;
};

} // namespace

TEST_F(SettingsStore, NewFileHasTheTableAndIndexAndIsEncrypted) {
  EXPECT_TRUE(fSys.TableExists("sysdata"));
  EXPECT_EQ(fSys.FetchScalar("SELECT count(*) FROM sqlite_master WHERE name = 'idxSysDataFormName'")->toInt(), 1);
  EXPECT_EQ(RowCount(), 0);
  // A new file has auto vacuum switched on.
  EXPECT_TRUE(fSys.AutoVacuum());
  fSys.CloseDatabase();
  EXPECT_FALSE(StartsWithPlainHeader(Path("appsys.db")));
}

TEST_F(SettingsStore, FirstReadInsertsSecondDoesNot) {
  // With add set, a missing row is inserted holding the reader's default in both value and
  // default.
  EXPECT_EQ(fSys.fetchSysDataValue("System", "Skin", "Blue", true), "Blue");
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Row("System", "Skin"), "Blue|Blue");
  // Once the row exists, a different default from the caller is ignored and the stored value is
  // returned.
  EXPECT_EQ(fSys.fetchSysDataValue("System", "Skin", "Green", true), "Blue");
  EXPECT_EQ(RowCount(), 1);
  // Names are trimmed the same way for the lookup and the insert.
  EXPECT_EQ(fSys.fetchSysDataValue(" System ", " Skin ", "Green", true), "Blue");
  EXPECT_EQ(RowCount(), 1);
}

TEST_F(SettingsStore, ReadWithoutAddReturnsEmptyAndInsertsNothing) {
  // Without add, a missing row gives an empty string and nothing is written.
  EXPECT_EQ(fSys.fetchSysDataValue("System", "recipe.template", "x.html", false), "");
  EXPECT_EQ(RowCount(), 0);
  // A blank form or name gives an empty string and is not inserted, even with add set.
  EXPECT_EQ(fSys.fetchSysDataValue("", "Skin", "Blue", true), "");
  EXPECT_EQ(fSys.fetchSysDataValue("System", "  ", "Blue", true), "");
  EXPECT_EQ(RowCount(), 0);
}

TEST_F(SettingsStore, EmptyValueFallsBackToDefaultColumnOrRepairsRow) {
  ASSERT_TRUE(fSys.ExecQuery("INSERT INTO sysdata (sysdata_form, sysdata_name, sysdata_value, sysdata_default) "
                             "VALUES ('System', 'Update.Days', '', ''), ('System', 'Data.CleanOnExit', '  ', '1')"));
  // Value and default empty: the reader's default, written to both columns.
  EXPECT_EQ(fSys.fetchSysDataValue("System", "Update.Days", "7"), "7");
  EXPECT_EQ(Row("System", "Update.Days"), "7|7");
  // Value empty, default set: the default column, row unchanged.
  EXPECT_EQ(fSys.fetchSysDataValue("System", "Data.CleanOnExit", "0"), "1");
  EXPECT_EQ(fSys.FetchScalar("SELECT sysdata_value || '|' || sysdata_default FROM sysdata WHERE sysdata_name = "
                             "'Data.CleanOnExit'")
                ->toString(),
            "  |1");
  // Both reads worked on the two existing rows and added none.
  EXPECT_EQ(RowCount(), 2);
}

TEST_F(SettingsStore, UpdateChangesExistingRowsOnly) {
  // Updating a row that is not there still reports success but inserts nothing.
  EXPECT_TRUE(fSys.UpdateSysDataValue("System", "NeverRead", "x"));
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(Row("System", "NeverRead"), "<none>");

  // The read creates the row, with an empty default, so the update below has something to change.
  fSys.fetchSysDataValue("frmMain", "Logo", "");
  // Quotes in the value are stored as given.
  EXPECT_TRUE(fSys.UpdateSysDataValue("frmMain", "Logo", "O'Brien's \"logo\".png"));
  EXPECT_EQ(fSys.fetchSysDataValue("frmMain", "Logo", ""), "O'Brien's \"logo\".png");
  // The default column changes only when asked.
  EXPECT_EQ(Row("frmMain", "Logo"), "O'Brien's \"logo\".png|");
  EXPECT_TRUE(fSys.UpdateSysDataValue("frmMain", "Logo", "None", true));
  EXPECT_EQ(Row("frmMain", "Logo"), "None|None");
  // The value is stored untrimmed.
  EXPECT_TRUE(fSys.UpdateSysDataValue("frmMain", "Logo", " a "));
  EXPECT_EQ(fSys.FetchScalar("SELECT sysdata_value FROM sysdata WHERE sysdata_name = 'Logo'")->toString(), " a ");
  // An empty form makes the update fail.
  EXPECT_FALSE(fSys.UpdateSysDataValue("", "Logo", "x"));
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(SettingsStore, RecordOperations) {
  TDMSSystem_SysData_Rec r;
  r.Form = " frmMenu ";
  r.Name = "ShowRank";
  r.Value = "1 ";
  r.Default = "0";
  // The insert trims form and value: " frmMenu " is stored as "frmMenu" and "1 " as "1".
  ASSERT_TRUE(fSys.InsertSysData(r));
  const auto got = fSys.FetchSysData("frmMenu", "ShowRank");
  ASSERT_GT(got.ID, 0);
  EXPECT_EQ(got.Form, "frmMenu");
  EXPECT_EQ(got.Value, "1");
  EXPECT_EQ(fSys.FetchSysData(got.ID).Name, "ShowRank");
  EXPECT_EQ(fSys.fetchSysDataValue(got.ID, "ignored"), "1");
  // Clearing the value by id makes later reads fall back to the default column, "0".
  EXPECT_TRUE(fSys.UpdateSysDataValue(got.ID, ""));
  EXPECT_EQ(fSys.fetchSysDataValue(got.ID, "ignored"), "0");
  auto changed = got;
  changed.Value = "it's";
  EXPECT_TRUE(fSys.UpdateSysData(changed));
  EXPECT_EQ(fSys.FetchSysData(got.ID).Value, "it's");
  // Id 0 and an id with no row both give an empty record.
  EXPECT_EQ(fSys.FetchSysData(0).ID, 0);
  EXPECT_EQ(fSys.FetchSysData(999).ID, 0);
  EXPECT_TRUE(fSys.DeleteSysData("frmMenu", "ShowRank"));
  EXPECT_EQ(RowCount(), 0);
  // Deleting by id 0 reports failure.
  EXPECT_FALSE(fSys.DeleteSysData(0));
}

TEST_F(SettingsStore, IntegerReadFallsBackToDefaultForNonIntegers) {
  const struct {
    const char *stored;
    int expected;
  } cases[] = {{"14", 14}, {" 3 ", 3}, {"-20", -20}, {"abc", 7}, {"8.5", 7}, {"8,0", 7}, {"", 7}, {"99999999999", 7}};
  for (const auto &c : cases) {
    // The read makes sure the row exists, since the update never inserts one.
    fSys.fetchSysDataValue("System", "Update.Days", "7");
    ASSERT_TRUE(fSys.UpdateSysDataValue("System", "Update.Days", QString::fromLatin1(c.stored)));
    // fetchSettingInt takes its fallback from the defaults table, which holds 7 for Update.Days.
    // fetchSysDataInt takes the 7 passed in, so both give the same result for each case.
    EXPECT_EQ(fSys.fetchSettingInt("System", "Update.Days"), c.expected) << c.stored;
    EXPECT_EQ(fSys.fetchSysDataInt("System", "Update.Days", 7), c.expected) << c.stored;
  }
  // A window bound read for the first time stores the caller's current value.
  EXPECT_EQ(fSys.fetchSysDataInt("frmMain", "Left", 120), 120);
  EXPECT_EQ(Row("frmMain", "Left"), "120|120");
  ASSERT_TRUE(fSys.UpdateSysDataValue("frmMain", "Left", "12px"));
  // A value with a unit is not an integer, so the caller's 50 wins over the stored default of 120.
  EXPECT_EQ(fSys.fetchSysDataInt("frmMain", "Left", 50), 50);
  // With no row stored, the defaults table gives 100.
  EXPECT_EQ(fSys.fetchSettingInt("System", "Override.Yield"), 100);
}

TEST_F(SettingsStore, LastCheckIsStoredIsoAndReadInEitherForm) {
  EXPECT_FALSE(fSys.fetchSysDataDate("System", "Update.LastCheck").isValid());
  // A date read with no row inserts one with value and default both empty and reports an invalid
  // date.
  EXPECT_EQ(Row("System", "Update.LastCheck"), "|"); // the read created the row
  const QLocale saved;
  // A German locale is set so the check below shows dates are written in ISO form, not the
  // locale's format.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_TRUE(fSys.UpdateSysDataDate("System", "Update.LastCheck", QDate(2026, 11, 3)));
  EXPECT_EQ(Row("System", "Update.LastCheck"), "2026-11-03|");
  EXPECT_EQ(fSys.fetchSysDataDate("System", "Update.LastCheck"), QDate(2026, 11, 3));
  // An older row in the user's short date format.
  ASSERT_TRUE(fSys.UpdateSysDataValue("System", "Update.LastCheck",
                                      QLocale().toString(QDate(2025, 1, 31), QLocale::ShortFormat)));
  EXPECT_EQ(fSys.fetchSysDataDate("System", "Update.LastCheck"), QDate(2025, 1, 31));
  ASSERT_TRUE(fSys.UpdateSysDataValue("System", "Update.LastCheck", "garbage"));
  EXPECT_FALSE(fSys.fetchSysDataDate("System", "Update.LastCheck").isValid());
  // The default locale is put back so later tests are not affected.
  QLocale::setDefault(saved);
}

TEST_F(SettingsStore, DefaultsTableIsCompleteAndUnique) {
  // Defaults that contain paths are built from the data folder, so pointing it at the temporary
  // folder makes them checkable.
  qputenv("TOLVANE_DATA_DIR", fDir.path().toUtf8());
  const auto defaults = SysDataDefaults();
  QSet<QString> seen;
  for (const auto &d : defaults) {
    // Form and name together make the key, and a repeated key fails the test.
    const QString key = d.Form + "/" + d.Name;
    EXPECT_FALSE(seen.contains(key)) << key.toStdString();
    seen.insert(key);
  }
  EXPECT_EQ(SysDataDefault("System", "Override.Metric"), "0");
  EXPECT_EQ(SysDataDefault("System", "Skin"), "Blue");
  EXPECT_EQ(SysDataDefault("System", "Data.CleanOnExit"), "1");
  EXPECT_EQ(SysDataDefault("System", "Update.AutoCheck"), "1");
  EXPECT_EQ(SysDataDefault("System", "Update.Days"), "7");
  EXPECT_EQ(SysDataDefault("System", "Update.LastCheck"), "");
  EXPECT_EQ(SysDataDefault("System", "Override.Yield.Enabled"), "0");
  EXPECT_EQ(SysDataDefault("System", "Override.Yield"), "100");
  EXPECT_EQ(SysDataDefault("System", "recipe.template"),
            ProgramDataDir() + "Templates/Recipe_Template_0.html");
  EXPECT_TRUE(ProgramDataDir().startsWith(fDir.path()));
  EXPECT_TRUE(SysDataDefault("System", "system.temp_dir").endsWith("/tolv_temp/"));
  EXPECT_EQ(SysDataDefault("frmMain", "Maxed"), "0");
  EXPECT_EQ(SysDataDefault("frmRecipeEditor", "IsLeft"), "1");
  // Every folder default ends with a separator.
  for (const QString n : {"system.temp_dir", "Backup.Location", "export.last_dir"})
    EXPECT_TRUE(SysDataDefault("System", n).endsWith('/')) << n.toStdString();
  qunsetenv("TOLVANE_DATA_DIR");
}

TEST_F(SettingsStore, FetchSettingUsesTheTableDefault) {
  // fetchSetting takes its fallback from the defaults table, not from the caller.
  EXPECT_EQ(fSys.fetchSetting("System", "Skin"), "Blue");
  EXPECT_EQ(fSys.fetchSetting("System", "Data.CleanOnExit"), "1");
  // The missing row is stored with the table default in both columns.
  EXPECT_EQ(Row("System", "Data.CleanOnExit"), "1|1");
}

TEST_F(SettingsStore, ReadErrorIsReportedAndGivesTheDefault) {
  ASSERT_TRUE(fSys.DropTable("sysdata"));
  // With the table gone, the read reports exactly one error and still returns the default.
  EXPECT_EQ(fSys.fetchSysDataValue("System", "Skin", "Blue"), "Blue");
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("no such table"));
}

TEST(AppConfig, KeysComeFromTheConfigFileWithDefaults) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ini = dir.filePath("tolvane.ini");
  // The path names a file that does not exist yet, so the first reads show the built-in keys.
  qputenv("TOLVANE_CONFIG", ini.toUtf8());
  EXPECT_EQ(DatabaseKey(), "V2TolvKey!");
  // The database key is expected to be 10 characters long.
  EXPECT_EQ(DatabaseKey().size(), 10);
  EXPECT_EQ(SkinsKey(), "SkinKey8");
  {
    // The block ends the life of the returned settings handle before the keys are read again, and
    // the later reads see the new values.
    auto s = ConfigSettings();
    s->setValue("Database/Key", "OtherKey10");
    s->setValue("Database/SkinsKey", "Other8!!");
  }
  EXPECT_EQ(DatabaseKey(), "OtherKey10");
  EXPECT_EQ(SkinsKey(), "Other8!!");
  qunsetenv("TOLVANE_CONFIG");

  qputenv("TOLVANE_DATA_DIR", dir.path().toUtf8());
  // An overridden data folder comes back with a trailing '/' added.
  EXPECT_EQ(ProgramDataDir(), dir.path() + "/");
  qunsetenv("TOLVANE_DATA_DIR");
  // Without the override, the data folder falls back to a fixed per-program folder.
  EXPECT_TRUE(ProgramDataDir().endsWith("/VLK/Tolvane2/"));
}
