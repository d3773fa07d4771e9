// The skins store: table, listing, loading by name, building from a folder.
#include "storage/datamoduleSkins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vlk::TdmSkins;

// A small skin resource with the three sections the parser knows: [Skin], [Palette] and
// [StyleSheet].
const QByteArray kBlue = "[Skin]\nLayoutControlColor=#dde7f3\n[Palette]\nWindow=#eef3f9\n[StyleSheet]\nQWidget {}\n";
// A PNG header is enough: the store keeps bytes, it does not decode them.
const QByteArray kIcon = QByteArray("\x89PNG\r\n\x1a\n", 8) + "icon16";

// A failed ASSERT here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test.
void Write(const QString &aFile, const QByteArray &aBytes) {
  QFile f(aFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << aFile.toStdString();
  f.write(aBytes);
}

class SkinsStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath("skins");
    // Every message the store reports goes into errors, and the tests expect that list to stay
    // empty unless a failure is the point.
    db.SetMessageSink([this](vlk::TMessageKind, const QString &aText) { errors << aText; });
    db.SetDatabaseFile(root.filePath("skins.db"));
    db.SetPassword("SkinKey8");
    ASSERT_EQ(db.OpenDatabase(), 0) << errors.join('\n').toStdString();
    // The loader is set after opening. It records each skin name and its bytes and reports
    // success, so tests can see what LoadSkin handed over.
    db.SetSkinLoader([this](const QString &aName, const QByteArray &aData) {
      loaded << aName;
      loadedData = aData;
      return true;
    });
  }
  // With no argument this gives the skins folder path with a trailing '/'.
  QString Skins(const char *aFile = "") const { return root.filePath("skins/") + aFile; }
  QString Column(const QString &aSql) {
    auto v = db.FetchScalar(aSql);
    return v ? v->toString() : QStringLiteral("<none>");
  }

  QTemporaryDir root;
  TdmSkins db;
  QStringList errors, loaded;
  QByteArray loadedData;
};

TEST_F(SkinsStoreTest, ANewFileGetsTheExactTableAndListsNone) {
  // The stored CREATE text uses '\r' line breaks and leading commas, and is compared exactly.
  EXPECT_EQ(Column("SELECT [sql] FROM [sqlite_master] WHERE [name] = 'skins'"),
            "CREATE TABLE [skins] (\r[skins_id] INTEGER PRIMARY KEY AUTOINCREMENT\r, [skins_visible] INTEGER "
            "DEFAULT 1\r, [skins_name] VARCHAR(254) DEFAULT ('')\r, [skins_caption] VARCHAR(254) DEFAULT ('')\r, "
            "[skins_data] BLOB\r, [skins_icon_sm] BLOB\r, [skins_icon_lg] BLOB\r)");
  // LoadSkinIcons fills Skins and returns how many skins it listed.
  EXPECT_EQ(db.LoadSkinIcons(), 0);
  EXPECT_TRUE(db.Skins.isEmpty());
  // An unknown skin is refused without calling the loader.
  EXPECT_FALSE(db.LoadSkin("Blue"));
  EXPECT_TRUE(loaded.isEmpty());
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // Encrypted: no plain SQLite header.
  db.CloseDatabase();
  EXPECT_FALSE(vlk::TdmUniSQLiteBase::IsPlainSQLiteFile(root.filePath("skins.db")));
}

TEST_F(SkinsStoreTest, AFolderWithOneSkinAndItsSmallIconGivesOneRow) {
  ASSERT_NO_FATAL_FAILURE(Write(Skins("Blue.skinres"), kBlue));
  ASSERT_NO_FATAL_FAILURE(Write(Skins("Blue_icon_16x16.png"), kIcon));
  // A file that is not a skin resource is skipped.
  ASSERT_NO_FATAL_FAILURE(Write(Skins("notes.txt"), "not a skin"));
  // The row takes its name and caption from the resource file's base name, "Blue".
  ASSERT_TRUE(db.LoadSkinsTable(Skins()));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM [skins]"), "1");
  EXPECT_EQ(Column("SELECT [skins_name] || '|' || [skins_caption] || '|' || [skins_visible] FROM [skins]"),
            "Blue|Blue|1");
  // No large icon file exists, so that column stays NULL.
  EXPECT_EQ(Column("SELECT [skins_icon_lg] IS NULL FROM [skins]"), "1");
  EXPECT_EQ(db.LoadSkinIcons(), 1);
  ASSERT_EQ(db.Skins.size(), 1);
  EXPECT_EQ(db.Skins[0].name, "Blue");
  // The small icon bytes come back unchanged.
  EXPECT_EQ(db.Skins[0].iconSmall, kIcon);
  EXPECT_EQ(db.FetchSkin("Blue"), kBlue);
  // Loading again replaces the table; a folder without skins keeps what is there.
  ASSERT_TRUE(db.LoadSkinsTable(Skins()));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM [skins]"), "1");
  QDir(root.path()).mkpath("empty");
  // A folder without skins makes the load fail and keeps the existing row.
  EXPECT_FALSE(db.LoadSkinsTable(root.filePath("empty")));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM [skins]"), "1");
}

// Only skins_visible = 1 is offered and loadable; the bytes come from the
// file itself, never through a file in the program folder.
TEST_F(SkinsStoreTest, HiddenSkinsAreNeitherListedNorLoadable) {
  const struct {
    const char *name;
    int visible;
  } rows[] = {{"Blue", 1}, {"Dark", 0}, {"Warm", 2}, {"Plain", 1}};
  for (const auto &r : rows)
    ASSERT_TRUE(db.ExecQuery("INSERT INTO [skins] ([skins_visible], [skins_name], [skins_caption], [skins_data]) "
                             "VALUES (?, ?, ?, ?)",
                             {r.visible, r.name, r.name, kBlue + r.name}));
  // The program folder is listed before and after the loads to show that loading writes no file
  // there.
  const QStringList before = QDir(QCoreApplication::applicationDirPath()).entryList(QDir::Files);
  EXPECT_EQ(db.LoadSkinIcons(), 0);
  QStringList listed;
  for (const auto &s : db.Skins)
    listed << s.name;
  EXPECT_EQ(listed, QStringList({"Blue", "Plain"}));
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    loaded.clear();
    const bool visible = r.visible == 1;
    // LoadSkin, the loader call, FetchSkinID and FetchSkin must all agree on which skins are
    // visible.
    EXPECT_EQ(db.LoadSkin(r.name), visible);
    EXPECT_EQ(loaded, visible ? QStringList{r.name} : QStringList());
    EXPECT_EQ(db.FetchSkinID(r.name) != 0, visible);
    EXPECT_EQ(db.FetchSkin(r.name), visible ? kBlue + r.name : QByteArray());
  }
  // The last visible skin loaded was Plain, so its bytes are the ones held.
  EXPECT_EQ(loadedData, kBlue + "Plain");
  // Names are values, not SQL.
  EXPECT_EQ(db.FetchSkinID("Blue\" OR 1=1 --"), 0);
  // A name of blanks finds nothing.
  EXPECT_EQ(db.FetchSkinID("  "), 0);
  EXPECT_EQ(QDir(QCoreApplication::applicationDirPath()).entryList(QDir::Files), before);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(SkinResource, HeaderAndStyleSheetAreRead) {
  // The ';' line is skipped, blanks around '=' are trimmed, palette entries keep their order, and
  // everything after [StyleSheet] is taken as it stands, bracketed line included.
  const auto r = vlk::ParseSkinResource("; a comment\n[Skin]\nCaption = High Contrast\nLayoutControlColor=#000\n"
                                        "[Palette]\nWindow=#000000\nDisabled.Text=gray\n[StyleSheet]\n"
                                        "QTabBar::tab { color: red; }\n[not a section]\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Caption, "High Contrast");
  EXPECT_EQ(r->LayoutControlColor, "#000");
  ASSERT_EQ(r->Palette.size(), 2);
  EXPECT_EQ(r->Palette[1], qMakePair(QString("Disabled.Text"), QString("gray")));
  EXPECT_EQ(r->StyleSheet, "QTabBar::tab { color: red; }\n[not a section]\n");
}

TEST(SkinResource, MalformedHeadersAreRefusedWithTheLine) {
  // The text, and what the refusal names.
  const std::pair<const char *, const char *> cases[] = {
      {"[Skin]\nLayoutControlColor=#fff\n[Colours]\n", "Line 3"},
      {"Window=#fff\n", "Line 1"},
      {"[Skin]\nColour #fff\n", "Line 2"},
      {"[Skin]\nShade=#fff\n", "unknown setting Shade"},
  };
  for (const auto &[text, named] : cases) {
    QString why;
    EXPECT_FALSE(vlk::ParseSkinResource(text, &why)) << text;
    EXPECT_TRUE(why.contains(named)) << why.toStdString();
  }
}

// The file the program builds at first start: whole under its name or not
// there at all, and never over an existing file.
TEST(SkinsFile, BuiltWholeFromTheShippedSkins) {
  QTemporaryDir root;
  const QString file = root.filePath("skins.db");
  const QString shipped = QStringLiteral(TOLV_SOURCE_DIR "/data/skins");
  QString why;
  // A missing source folder fails with a reason and leaves no file, not even a partial one, in the
  // target folder.
  EXPECT_FALSE(TdmSkins::BuildSkinsFile(file, "SkinKey8", root.filePath("none"), &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList());

  ASSERT_TRUE(TdmSkins::BuildSkinsFile(file, "SkinKey8", shipped, &why)) << why.toStdString();
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{"skins.db"});
  TdmSkins db;
  db.SetDatabaseFile(file);
  db.SetPassword("SkinKey8");
  ASSERT_EQ(db.OpenDatabase(), 0);
  // The shipped folder gives four visible skins, each with a large icon.
  EXPECT_EQ(db.LoadSkinIcons(), 4);
  QStringList names, captions;
  for (const auto &s : db.Skins) {
    names << s.name;
    captions << s.caption;
  }
  EXPECT_EQ(names, QStringList({"Blue", "Dark", "HighContrast", "Terracotta"}));
  // Captions come from each resource header, so HighContrast is shown as "High Contrast".
  EXPECT_EQ(captions, QStringList({"Blue", "Dark", "High Contrast", "Terracotta"}));
  EXPECT_EQ(db.FetchScalar("SELECT COUNT(*) FROM [skins] WHERE LENGTH([skins_icon_lg]) > 0")->toInt(), 4);
  db.CloseDatabase();

  const qint64 size = QFileInfo(file).size();
  // Building over an existing file is refused and leaves that file's size unchanged.
  EXPECT_FALSE(TdmSkins::BuildSkinsFile(file, "SkinKey8", shipped, &why));
  EXPECT_EQ(QFileInfo(file).size(), size);
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{"skins.db"});
}

} // namespace
