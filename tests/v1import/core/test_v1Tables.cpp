// The version-1 table module: its open codes, the tables it refuses with a
// message naming file and field, code pages and password-protected tables.
#include "v1TestUtil.h"

using namespace vlk;
using namespace tolvtest;

namespace {

// Smallest complete fixture: recipe 1 in cookbook "Soups" points at category 10, which has a row,
// plus one ingredient with an Issue text, so most tests change only a field or two before Write.
TV1Fixture OneRecipe() {
  TV1Fixture fx;
  TV1FixRecipe r = Recipe(1, QStringLiteral("Soups"), 10, QStringLiteral("Onion Soup"));
  r.Directions = QStringLiteral("Slice the onions.");
  fx.Recipes << r;
  fx.Categories << TV1FixCategory{10, QStringLiteral("Hot Soups")};
  fx.Ingredients << TV1FixIngredient{1, QStringLiteral("Onions"), 12.5, 0, QStringLiteral("MSR"), QStringLiteral("12 lb")};
  return fx;
}

} // namespace

TEST(V1Tables, OpenDatabaseCodes) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(OneRecipe()));
  const QString priv = s.Path(QStringLiteral("priv"));
  // Each case leaves out or breaks one folder argument, and the expected codes count down from 255
  // case by case; "connecting fails" points at v2, a folder that exists but holds no version-1
  // tables.
  struct TCase {
    const char *Name;
    QString Data, Net, Priv;
    int Expected;
  } cases[] = {
      {"no data folder", {}, s.V1(), priv, 255},
      {"no network folder", s.V1(), {}, priv, 254},
      {"no private folder", s.V1(), s.V1(), {}, 253},
      {"data folder missing", s.Path(QStringLiteral("gone")), s.V1(), priv, 252},
      {"connecting fails", s.Path(QStringLiteral("v2")), s.V1(), priv, 251},
      {"connected", s.V1(), s.V1(), priv, 0},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh module per case, so a connection made by one case cannot make the next one pass.
    TdmTolvRec_v1 v1;
    EXPECT_EQ(v1.OpenDatabase(c.Data, c.Net, c.Priv), c.Expected);
    EXPECT_EQ(v1.Connected(), c.Expected == 0);
    if (c.Expected == 0) {
      // Once connected, OpenDatabase with no arguments returns 0, and after CloseDatabase the same
      // empty call connects again with the folders given earlier.
      EXPECT_EQ(v1.OpenDatabase(), 0) << "already connected";
      EXPECT_FALSE(v1.CloseDatabase());
      EXPECT_EQ(v1.OpenDatabase(), 0) << "empty arguments keep the folders";
    }
  }
}

TEST(V1Tables, ReadsEveryMappedFieldWithItsDetails) {
  TV1Scratch s;
  TV1Fixture fx = OneRecipe();
  TV1FixRecipe &r = fx.Recipes[0];
  // Sets the fields OneRecipe leaves at their defaults, so each mapped column carries a distinct
  // value; 0.0625 is exact in binary, which lets EXPECT_EQ compare it without a tolerance.
  r.Yield = 50;
  r.Portion = QStringLiteral("1 cup");
  r.Portion_Amt = 0.0625;
  r.Portion_Type = QStringLiteral("MSR");
  r.Calories = 1, r.Calcium = 2, r.Carbs = 3, r.Cholesterol = 4, r.Fat = 5, r.Protein = 6, r.Sodium = 7;
  r.Notes = QStringLiteral("Freezes well.");
  // Recipe 2 names category 99, which has no row, so Category() must come back empty rather than
  // fail.
  fx.Recipes << Recipe(2, QStringLiteral("Soups"), 99, QStringLiteral("No category row"));
  // Ingredients in table order become Onions (1), Water (2), Butter (1): recipe 1 must yield
  // Onions and Butter and skip the recipe 2 row between them.
  fx.Ingredients << TV1FixIngredient{2, QStringLiteral("Water"), 0, 2, QStringLiteral("MSR"), {}};
  fx.Ingredients << TV1FixIngredient{1, QStringLiteral("Butter"), 1, 0, QStringLiteral("MSR"), QStringLiteral("1 lb")};
  ASSERT_TRUE(s.Write(fx));
  ASSERT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
  TdmTolvRec_v1 &v1 = s.Source();
  ASSERT_EQ(v1.RecipeCount(), 2);
  TV1Recipe got;
  ASSERT_TRUE(v1.ReadRecipe(got));
  EXPECT_EQ(got.Cookbook, QStringLiteral("Soups"));
  EXPECT_EQ(got.Cat_ID, 10);
  EXPECT_EQ(got.Recipe_ID, 1);
  // Recipe() derives the Tolv_ID as "T-" plus the id, so recipe 1 reads back as "T-1".
  EXPECT_EQ(got.Tolv_ID, QStringLiteral("T-1"));
  EXPECT_EQ(got.Title, QStringLiteral("Onion Soup"));
  EXPECT_EQ(got.Yield, 50);
  EXPECT_EQ(got.Portion, QStringLiteral("1 cup"));
  EXPECT_EQ(got.Portion_Amt, 0.0625);
  EXPECT_EQ(got.Portion_Type, QStringLiteral("MSR"));
  EXPECT_EQ(QList<double>({got.Calories, got.Calcium, got.Carbs, got.Cholesterol, got.Fat, got.Protein, got.Sodium}),
            QList<double>({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(got.Directions, QStringLiteral("Slice the onions."));
  EXPECT_EQ(got.Notes, QStringLiteral("Freezes well."));
  EXPECT_EQ(v1.Category(), QStringLiteral("Hot Soups"));
  QVector<TV1Ingredient> lines;
  ASSERT_TRUE(v1.ReadIngredients(lines));
  ASSERT_EQ(lines.size(), 2) << "only the rows of this recipe, in table order";
  EXPECT_EQ(lines[0].Name, QStringLiteral("Onions"));
  EXPECT_EQ(lines[0].Weight, 12.5);
  EXPECT_EQ(lines[0].Measure_Type, QStringLiteral("MSR"));
  EXPECT_EQ(lines[0].Issue, QStringLiteral("12 lb"));
  EXPECT_EQ(lines[1].Name, QStringLiteral("Butter"));

  // Next moves to recipe 2, and ReadRecipe, Category and ReadIngredients then answer for that
  // recipe.
  ASSERT_TRUE(v1.Next());
  ASSERT_TRUE(v1.ReadRecipe(got));
  EXPECT_EQ(v1.Category(), QString()) << "no Category row with that id";
  ASSERT_TRUE(v1.ReadIngredients(lines));
  ASSERT_EQ(lines.size(), 1);
  // Measure reads back as the 2 the fixture wrote for Water.
  EXPECT_EQ(lines[0].Measure, 2);
  // Next returns false once the last recipe has been passed.
  EXPECT_FALSE(v1.Next());
}

TEST(V1Tables, TextsComeFromTheTablesCodePage) {
  const QString title = QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u20AC \u2013 \u201Cbest\u201D");
  const QString dosTitle = QStringLiteral("Caf\u00E9 cr\u00E8me at 350\u00B0F");
  // Code page 1252 has the euro sign, dashes and curly quotes that 437 lacks, while 437 still has
  // é, è and °, so each title uses only characters its own code page can store.
  for (const int cp : {1252, 437}) {
    SCOPED_TRACE(cp);
    TV1Scratch s;
    TV1Fixture fx = OneRecipe();
    fx.CodePage = cp;
    fx.Recipes[0].Title = cp == 1252 ? title : dosTitle;
    // Directions gets the same text, so the memo column must be decoded with the table's code page
    // as well as the title.
    fx.Recipes[0].Directions = fx.Recipes[0].Title;
    ASSERT_TRUE(s.Write(fx));
    ASSERT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
    TV1Recipe got;
    ASSERT_TRUE(s.Source().ReadRecipe(got));
    EXPECT_EQ(got.Title, fx.Recipes[0].Title);
    EXPECT_EQ(got.Directions, fx.Recipes[0].Title);
  }
}

TEST(V1Tables, PasswordProtectedTablesAreRead) {
  TV1Scratch s;
  TV1Fixture fx = OneRecipe();
  fx.Password = QStringLiteral("0123456789ABC");
  fx.MemoLength = 240; // pxlib cannot write shared memo blocks of encrypted tables
  ASSERT_TRUE(s.Write(fx));
  // Reads the raw table so the test cannot pass on a fixture that was written unencrypted.
  QFile db(s.V1() + QStringLiteral("/Recipes.DB"));
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_FALSE(db.readAll().contains("Onion Soup")) << "the fixture really is encrypted";
  ASSERT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
  TV1Recipe got;
  ASSERT_TRUE(s.Source().ReadRecipe(got));
  EXPECT_EQ(got.Title, QStringLiteral("Onion Soup"));
  // The category lookup must also work with the fixture's password set.
  EXPECT_EQ(s.Source().Category(), QStringLiteral("Hot Soups"));
}

TEST(V1Tables, AMissingOrForeignTableIsNamedNeverACrash) {
  struct TCase {
    const char *Name;
    std::function<void(TV1Scratch &)> Damage;
    QStringList Expected; // all in the message
  };
  // Each case damages one file after a good Write; an empty Expected list marks the one case whose
  // damage shows only when a recipe is read.
  const TCase cases[] = {
      {"missing table",
       [](TV1Scratch &s) { QFile::remove(s.V1() + QStringLiteral("/Ingredients.DB")); },
       {QStringLiteral("Ingredients.DB"), QStringLiteral("does not exist")}},
      {"not a Paradox file",
       [](TV1Scratch &s) {
         QFile f(s.V1() + QStringLiteral("/Category.DB"));
         // An ASSERT failing inside this lambda returns only from the lambda; the loop still goes
         // on to open the tables and check the message.
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         // 3000 bytes of 'z' replace the table, so the file exists but has no valid header.
         f.write(QByteArray(3000, 'z'));
       },
       {QStringLiteral("Category.DB"), QStringLiteral("cannot be read")}},
      {"field missing",
       [](TV1Scratch &s) {
         // Category.DB is rewritten without a field named Category, which the message must quote
         // by name.
         ASSERT_TRUE(WriteParadoxTable(s.V1() + QStringLiteral("/Category.DB"),
                                       {QStringLiteral("Cat_ID:I"), QStringLiteral("Name:A40")}, {}));
       },
       {QStringLiteral("Category.DB"), QStringLiteral("\"Category\"")}},
      {"field of another kind",
       [](TV1Scratch &s) {
         // Weight is declared as text, which the message must name as not a number field; the
         // single row fills only the first three fields.
         ASSERT_TRUE(WriteParadoxTable(s.V1() + QStringLiteral("/Ingredients.DB"),
                                       {QStringLiteral("Recipe_ID:I"), QStringLiteral("Name:A40"),
                                        QStringLiteral("Weight:A10"), QStringLiteral("Measure:N"),
                                        QStringLiteral("Measure_Type:A10"), QStringLiteral("Issue:A10")},
                                       {{QStringLiteral("1"), QStringLiteral("Salt"), QStringLiteral("heavy")}}));
       },
       {QStringLiteral("Ingredients.DB"), QStringLiteral("\"Weight\""), QStringLiteral("not a number field")}},
      {"memo file missing",
       [](TV1Scratch &s) { QFile::remove(s.V1() + QStringLiteral("/Recipes.MB")); },
       {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TV1Scratch s;
    TV1Fixture fx = OneRecipe();
    fx.Recipes[0].Directions = QString(200, QLatin1Char('d')); // needs the memo file
    ASSERT_TRUE(s.Write(fx));
    c.Damage(s);
    // With the memo file gone, opening still succeeds because only the 200-character directions
    // need it; ReadRecipe must then fail with a message naming Recipes.MB as missing.
    if (c.Expected.isEmpty()) {
      // The tables open; the recipe that needs the memo says so.
      ASSERT_EQ(s.OpenV1(), 0);
      TV1Recipe r;
      EXPECT_FALSE(s.Source().ReadRecipe(r));
      EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("Recipes.MB")))
          << s.Source().ErrorText().toStdString();
      EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("missing")));
      continue;
    }
    // Every other case is refused at open with v1ConnectFailed, and each expected piece must
    // appear in ErrorText, which is printed whenever a piece is absent.
    EXPECT_EQ(s.OpenV1(), TdmTolvRec_v1::v1ConnectFailed);
    for (const QString &e : c.Expected)
      EXPECT_TRUE(s.Source().ErrorText().contains(e)) << s.Source().ErrorText().toStdString() << " lacks "
                                                       << e.toStdString();
  }
}

TEST(V1Tables, FileNamesMatchInAnyCase) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(OneRecipe()));
  // The DB names become upper case and the memo name lower case, so on a case-sensitive file
  // system opening succeeds only if names are matched without regard to case.
  for (const QString &n : {QStringLiteral("Recipes"), QStringLiteral("Category"), QStringLiteral("Ingredients")})
    ASSERT_TRUE(QFile::rename(s.V1() + QLatin1Char('/') + n + QStringLiteral(".DB"),
                              s.V1() + QLatin1Char('/') + n.toUpper() + QStringLiteral(".DB")));
  ASSERT_TRUE(QFile::rename(s.V1() + QStringLiteral("/Recipes.MB"), s.V1() + QStringLiteral("/recipes.mb")));
  EXPECT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
}

TEST(V1Tables, ADamagedMemoBlockOfAProtectedTableIsNamed) {
  TV1Scratch s;
  TV1Fixture fx = OneRecipe();
  fx.Password = QStringLiteral("0123456789ABC");
  // At 5000 characters, the directions take a memo block of their own, so damaging that block
  // touches no other record.
  fx.Recipes[0].Directions = QString(5000, QLatin1Char('d')); // a block of its own
  ASSERT_TRUE(s.Write(fx));
  QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
  ASSERT_TRUE(mb.open(QIODevice::ReadWrite));
  ASSERT_TRUE(mb.seek(4096));
  mb.write(QByteArray(256, '\x5A')); // the block's first chunk, damaged
  mb.close();
  // Opening still returns 0 because the memo block is read only with its recipe; ReadRecipe must
  // then refuse and name both the Directions field and Recipes.MB rather than return garbled text.
  ASSERT_EQ(s.OpenV1(), 0);
  TV1Recipe r;
  EXPECT_FALSE(s.Source().ReadRecipe(r));
  EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("\"Directions\""))) << s.Source().ErrorText().toStdString();
  EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("Recipes.MB"))) << s.Source().ErrorText().toStdString();
}

// Decimal (BCD) number fields read as numbers wherever a number or an
// integer is expected, negative ones and blanks too.
TEST(V1Tables, DecimalNumberFieldsReadAsNumbers) {
  TV1Scratch s;
  TV1Fixture fx = OneRecipe();
  // BcdNumbers makes the fixture store number fields as decimals; the values include a fraction, a
  // negative, a zero and one with seven digits before the point and four after, each of which must
  // read back exactly.
  fx.BcdNumbers = true;
  TV1FixRecipe &r = fx.Recipes[0];
  r.Yield = 12.5;
  r.Portion_Amt = 0.0625;
  r.Calories = -3.25;
  r.Fat = 0;
  r.Sodium = 1234567.8901;
  fx.Ingredients[0].Weight = 2.75;
  fx.Ingredients[0].Measure = -0.5;
  ASSERT_TRUE(s.Write(fx));
  // Category.DB is rewritten with a decimal Cat_ID, so recipe 1's integer Cat_ID of 10 must still
  // match a key stored as decimal 10.
  ASSERT_TRUE(WriteParadoxTable(s.V1() + QStringLiteral("/Category.DB"),
                                {QStringLiteral("Cat_ID:B0"), QStringLiteral("Category:A40")},
                                {{QStringLiteral("10"), QStringLiteral("Hot Soups")}}));
  ASSERT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
  TV1Recipe got;
  ASSERT_TRUE(s.Source().ReadRecipe(got)) << s.Source().ErrorText().toStdString();
  EXPECT_EQ(QList<double>({got.Yield, got.Portion_Amt, got.Calories, got.Fat, got.Sodium}),
            QList<double>({12.5, 0.0625, -3.25, 0, 1234567.8901}));
  EXPECT_EQ(s.Source().Category(), QStringLiteral("Hot Soups")) << "an integer key stored as a decimal";
  QVector<TV1Ingredient> lines;
  ASSERT_TRUE(s.Source().ReadIngredients(lines));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].Weight, 2.75);
  EXPECT_EQ(lines[0].Measure, -0.5);
}

namespace {

// Writes the aSize low bytes of aValue little-endian at aAt; for example, PutLe(b, 6, 40, 4)
// stores 28 00 00 00. Callers use sizes 2 and 4 and keep aAt + aSize inside aBytes.
void PutLe(QByteArray &aBytes, qsizetype aAt, quint32 aValue, int aSize) {
  for (int i = 0; i < aSize; ++i)
    aBytes[aAt + i] = char((aValue >> (8 * i)) & 0xFF);
}

} // namespace

// Every header field is checked against the file before a record is read:
// a hostile value is a refusal naming the file, never a crash, a hang or a
// read outside the file.
TEST(V1Tables, HostileHeadersAreRefusedNamingTheFile) {
  TV1Fixture base = OneRecipe();
  // Categories 10 to 50 make 41 records; with the 64-byte records that the "record size one more"
  // case implies, they overflow the first block (the "can hold at most 32" case) and spill into a
  // second.
  for (int c = 11; c <= 50; ++c) // two data blocks
    base.Categories << TV1FixCategory{c, QStringLiteral("Category %1").arg(c)};
  struct TCase {
    const char *Name;
    std::function<void(QByteArray &)> Damage;
    const char *Expected;
  };
  // The header and the blocks are each 0x800 bytes, so the intact Category.DB is 0x800 + 2 * 0x800
  // = 6144 bytes, which the loop asserts before any damage.
  const int header = 0x800, block = 0x800;
  // Each case writes one header or block field at the offset its name describes, or cuts the file,
  // and names a piece of the refusal text; "record count one short" writes 40 against blocks
  // holding 41, so the count must match the blocks and not merely stay under a maximum.
  const TCase cases[] = {
      {"record count of 2^31 - 1", [](QByteArray &b) { PutLe(b, 6, 0x7FFFFFFF, 4); }, "can hold at most"},
      {"record count of 2^32 - 1", [](QByteArray &b) { PutLe(b, 6, 0xFFFFFFFF, 4); }, "can hold at most"},
      {"record count one short", [](QByteArray &b) { PutLe(b, 6, 40, 4); }, "its blocks hold 41"},
      {"record size 0", [](QByteArray &b) { PutLe(b, 0, 0, 2); }, "record size 0"},
      {"record size one more", [](QByteArray &b) { PutLe(b, 0, 65, 2); }, "record size 65"},
      {"record size 65535", [](QByteArray &b) { PutLe(b, 0, 65535, 2); }, "record size 65535"},
      {"header size past the file", [](QByteArray &b) { PutLe(b, 2, 0xFFFF, 2); }, "header size"},
      {"header size inside the fixed part", [](QByteArray &b) { PutLe(b, 2, 0x10, 2); }, "header size"},
      {"block size 0", [](QByteArray &b) { b[5] = 0; }, "block size"},
      {"block size 200 KiB", [](QByteArray &b) { b[5] = char(200); }, "block size"},
      {"no fields", [](QByteArray &b) { PutLe(b, 0x21, 0, 2); }, "field count 0"},
      {"65535 fields", [](QByteArray &b) { PutLe(b, 0x21, 0xFFFF, 2); }, "field count"},
      {"255 fields", [](QByteArray &b) { PutLe(b, 0x21, 255, 2); }, "which the format does not have"},
      {"1000 fields", [](QByteArray &b) { PutLe(b, 0x21, 1000, 2); }, "field count"},
      {"unknown field type", [](QByteArray &b) { b[0x78] = char(0x7F); }, "type 127"},
      {"text field of size 0", [](QByteArray &b) { b[0x7B] = 0; }, "size 0"},
      {"first block past the end", [](QByteArray &b) { PutLe(b, 0x0E, 200, 2); }, "past the end of the file"},
      {"block chain loops", [&](QByteArray &b) { PutLe(b, header, 1, 2); }, "returns to block 1"},
      {"block chain leaves the file", [&](QByteArray &b) { PutLe(b, header, 0x7FFF, 2); }, "past the end of the file"},
      {"block claims more records than it holds", [&](QByteArray &b) { PutLe(b, header + 4, 64 * 40, 2); },
       "do not fit"},
      {"cut inside the header", [](QByteArray &b) { b.truncate(0x100); }, "header size"},
      {"cut to a few bytes", [](QByteArray &b) { b.truncate(20); }, "too short"},
      {"cut at a block boundary", [&](QByteArray &b) { b.truncate(header + block); }, "can hold at most 32"},
      {"cut inside a block", [&](QByteArray &b) { b.truncate(header + block + block / 2); }, "past the end"},
  };
  // Each case starts from a freshly written table in its own scratch folder.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TV1Scratch s;
    ASSERT_TRUE(s.Write(base));
    const QString file = s.V1() + QStringLiteral("/Category.DB");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), header + 2 * block) << "the layout the cases assume";
    c.Damage(bytes);
    // resize(0) before the write drops the old contents, so a truncated array really shortens the
    // file.
    ASSERT_TRUE(f.resize(0) && f.seek(0) && f.write(bytes) == bytes.size());
    f.close();
    // Every damaged header must fail the open, and the message must name Category.DB as well as
    // the case's expected piece.
    EXPECT_EQ(s.OpenV1(), TdmTolvRec_v1::v1ConnectFailed);
    const QString error = s.Source().ErrorText();
    EXPECT_TRUE(error.contains(QLatin1String("Category.DB"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.Expected))) << error.toStdString();
  }
}

// Numbers no integer can hold are refused by name instead of being turned
// into one (which is undefined).
TEST(V1Tables, NumbersThatAreNoIntegerAreRefused) {
  // 1e300 and the infinities have no integer value at all, and -9.3e18 lies just below the
  // smallest 64-bit integer, about -9.22e18, so each must be refused rather than converted.
  for (const char *value : {"1e300", "-9.3e18", "inf", "-inf"}) {
    SCOPED_TRACE(value);
    TV1Scratch s;
    ASSERT_TRUE(s.Write(OneRecipe()));
    // Category.DB gets a number-typed Cat_ID holding the value, and the refusal must come from
    // OpenV1 itself, naming the field and the file.
    ASSERT_TRUE(WriteParadoxTable(s.V1() + QStringLiteral("/Category.DB"),
                                  {QStringLiteral("Cat_ID:N"), QStringLiteral("Category:A40")},
                                  {{QString::fromLatin1(value), QStringLiteral("Odd")}}));
    EXPECT_EQ(s.OpenV1(), TdmTolvRec_v1::v1ConnectFailed);
    EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("\"Cat_ID\""))) << s.Source().ErrorText().toStdString();
    EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("Category.DB")));
  }
}

// Writes the seed corpus of fuzz/fuzz_v1tables (fuzz/v1tables_seeds): each
// table intact, protected and damaged as in the cases above. Run by hand:
//   TOLV_FUZZ_SEEDS=fuzz/v1tables_seeds tolv_test_v1import_core
//     --gtest_also_run_disabled_tests --gtest_filter=V1FuzzSeeds.*
TEST(V1FuzzSeeds, DISABLED_Write) {
  const QString out = qEnvironmentVariable("TOLV_FUZZ_SEEDS");
  // Without TOLV_FUZZ_SEEDS set, the test stops here instead of writing seeds anywhere.
  ASSERT_FALSE(out.isEmpty());
  QDir().mkpath(out);
  TV1Fixture fx = OneRecipe();
  // Forty more categories and recipes 2 to 12 give tables with several blocks: every third recipe
  // repeats its directions 400 times for long memo text, the others 3 times, and odd recipes get
  // short notes.
  for (int c = 11; c <= 50; ++c)
    fx.Categories << TV1FixCategory{c, QStringLiteral("Category %1").arg(c)};
  for (int r = 2; r <= 12; ++r) {
    TV1FixRecipe x = Recipe(r, QStringLiteral("Book"), 10, QStringLiteral("Dish %1").arg(r));
    x.Directions = QStringLiteral("Step %1, 180\u00B0C. ").arg(r).repeated(r % 3 == 0 ? 400 : 3);
    x.Notes = r % 2 ? QStringLiteral("Short.") : QString();
    fx.Recipes << x;
    fx.Ingredients << TV1FixIngredient{r, QStringLiteral("Item %1").arg(r), 1.5, 2, QStringLiteral("MSR"), {}};
  }
  int n = 0;
  // Each seed file holds a 4-byte little-endian length of the table bytes, then the table, then
  // the memo bytes, which may be none, so the two parts can be split again; names get a running
  // two-digit prefix such as "01_recipes_plain".
  const auto seed = [&](const QString &aName, const QByteArray &aDb, const QByteArray &aMb) {
    QByteArray b(4, '\0');
    PutLe(b, 0, quint32(aDb.size()), 4);
    QFile f(QDir(out).filePath(QStringLiteral("%1_%2").arg(++n, 2, 10, QLatin1Char('0')).arg(aName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b + aDb + aMb);
  };
  // Returns an empty array for a file that cannot be opened, so a table without a memo file gives
  // a seed with no memo part.
  const auto bytes = [](const QString &aFile) {
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  for (const int variant : {0, 1, 2}) { // plain, protected, decimal numbers
    TV1Scratch s;
    TV1Fixture v = fx;
    if (variant == 1)
      v.Password = QStringLiteral("0123456789ABC");
    v.BcdNumbers = variant == 2;
    ASSERT_TRUE(s.Write(v));
    const QString kind = QStringList{QStringLiteral("plain"), QStringLiteral("protected"), QStringLiteral("bcd")}[variant];
    const QByteArray recipes = bytes(s.V1() + QStringLiteral("/Recipes.DB"));
    const QByteArray memo = bytes(s.V1() + QStringLiteral("/Recipes.MB"));
    seed(QStringLiteral("recipes_") + kind, recipes, memo);
    seed(QStringLiteral("category_") + kind, bytes(s.V1() + QStringLiteral("/Category.DB")), {});
    seed(QStringLiteral("ingredients_") + kind, bytes(s.V1() + QStringLiteral("/Ingredients.DB")), {});
    // Damaged seeds are derived only from the plain variant.
    if (variant != 0)
      continue;
    // The first 0x1000 bytes end at a block boundary, as the seed's name says, and 700 more end
    // inside the following block.
    seed(QStringLiteral("recipes_cut_at_block"), recipes.left(0x1000), memo);
    seed(QStringLiteral("recipes_cut_in_block"), recipes.left(0x1000 + 700), memo);
    // Record size 100 and a record count of 2^31 - 1 repeat the header damage of the
    // hostile-header cases on the recipe table.
    QByteArray d = recipes;
    PutLe(d, 0, 100, 2);
    seed(QStringLiteral("recipes_record_size"), d, memo);
    d = recipes;
    PutLe(d, 6, 0x7FFFFFFF, 4);
    seed(QStringLiteral("recipes_record_count"), d, memo);
    d = recipes;
    PutLe(d, 0x800 + 6 + 284 + 10, 0x7FFFF0FF, 4);
    seed(QStringLiteral("recipes_memo_pointer"), d, memo);
    // The memo part is either cut after its first 0x1000 + 100 bytes or left out entirely.
    seed(QStringLiteral("recipes_memo_cut"), recipes, memo.left(0x1000 + 100));
    seed(QStringLiteral("recipes_memo_missing"), recipes, {});
  }
}
