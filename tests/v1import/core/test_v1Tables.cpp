// The version-1 table module: its open codes, the tables it refuses with a
// message naming file and field, code pages and password-protected tables.
#include "v1TestUtil.h"

using namespace vlk;
using namespace tolvtest;

namespace {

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
    TdmTolvRec_v1 v1;
    EXPECT_EQ(v1.OpenDatabase(c.Data, c.Net, c.Priv), c.Expected);
    EXPECT_EQ(v1.Connected(), c.Expected == 0);
    if (c.Expected == 0) {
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
  r.Yield = 50;
  r.Portion = QStringLiteral("1 cup");
  r.Portion_Amt = 0.0625;
  r.Portion_Type = QStringLiteral("MSR");
  r.Calories = 1, r.Calcium = 2, r.Carbs = 3, r.Cholesterol = 4, r.Fat = 5, r.Protein = 6, r.Sodium = 7;
  r.Notes = QStringLiteral("Freezes well.");
  fx.Recipes << Recipe(2, QStringLiteral("Soups"), 99, QStringLiteral("No category row"));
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

  ASSERT_TRUE(v1.Next());
  ASSERT_TRUE(v1.ReadRecipe(got));
  EXPECT_EQ(v1.Category(), QString()) << "no Category row with that id";
  ASSERT_TRUE(v1.ReadIngredients(lines));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].Measure, 2);
  EXPECT_FALSE(v1.Next());
}

TEST(V1Tables, TextsComeFromTheTablesCodePage) {
  const QString title = QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u20AC \u2013 \u201Cbest\u201D");
  const QString dosTitle = QStringLiteral("Caf\u00E9 cr\u00E8me at 350\u00B0F");
  for (const int cp : {1252, 437}) {
    SCOPED_TRACE(cp);
    TV1Scratch s;
    TV1Fixture fx = OneRecipe();
    fx.CodePage = cp;
    fx.Recipes[0].Title = cp == 1252 ? title : dosTitle;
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
  QFile db(s.V1() + QStringLiteral("/Recipes.DB"));
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_FALSE(db.readAll().contains("Onion Soup")) << "the fixture really is encrypted";
  ASSERT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
  TV1Recipe got;
  ASSERT_TRUE(s.Source().ReadRecipe(got));
  EXPECT_EQ(got.Title, QStringLiteral("Onion Soup"));
  EXPECT_EQ(s.Source().Category(), QStringLiteral("Hot Soups"));
}

TEST(V1Tables, AMissingOrForeignTableIsNamedNeverACrash) {
  struct TCase {
    const char *Name;
    std::function<void(TV1Scratch &)> Damage;
    QStringList Expected; // all in the message
  };
  const TCase cases[] = {
      {"missing table",
       [](TV1Scratch &s) { QFile::remove(s.V1() + QStringLiteral("/Ingredients.DB")); },
       {QStringLiteral("Ingredients.DB"), QStringLiteral("does not exist")}},
      {"not a Paradox file",
       [](TV1Scratch &s) {
         QFile f(s.V1() + QStringLiteral("/Category.DB"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(QByteArray(3000, 'z'));
       },
       {QStringLiteral("Category.DB"), QStringLiteral("cannot be read")}},
      {"field missing",
       [](TV1Scratch &s) {
         ASSERT_TRUE(WriteParadoxTable(s.V1() + QStringLiteral("/Category.DB"),
                                       {QStringLiteral("Cat_ID:I"), QStringLiteral("Name:A40")}, {}));
       },
       {QStringLiteral("Category.DB"), QStringLiteral("\"Category\"")}},
      {"field of another kind",
       [](TV1Scratch &s) {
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
    EXPECT_EQ(s.OpenV1(), TdmTolvRec_v1::v1ConnectFailed);
    for (const QString &e : c.Expected)
      EXPECT_TRUE(s.Source().ErrorText().contains(e)) << s.Source().ErrorText().toStdString() << " lacks "
                                                       << e.toStdString();
  }
}

TEST(V1Tables, FileNamesMatchInAnyCase) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(OneRecipe()));
  for (const QString &n : {QStringLiteral("Recipes"), QStringLiteral("Category"), QStringLiteral("Ingredients")})
    ASSERT_TRUE(QFile::rename(s.V1() + QLatin1Char('/') + n + QStringLiteral(".DB"),
                              s.V1() + QLatin1Char('/') + n.toUpper() + QStringLiteral(".DB")));
  ASSERT_TRUE(QFile::rename(s.V1() + QStringLiteral("/Recipes.MB"), s.V1() + QStringLiteral("/recipes.mb")));
  EXPECT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
}

TEST(V1Tables, AnUnreadableMemoOfAPasswordTableSaysWhatItMayBe) {
  TV1Scratch s;
  TV1Fixture fx = OneRecipe();
  fx.Password = QStringLiteral("0123456789ABC");
  fx.Recipes[0].Directions = QString(5000, QLatin1Char('d')); // a block of its own
  ASSERT_TRUE(s.Write(fx));
  QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
  ASSERT_TRUE(mb.open(QIODevice::ReadWrite));
  ASSERT_TRUE(mb.seek(4096));
  mb.write("\x5A", 1); // what an encrypted block header looks like to a plain reader
  mb.close();
  ASSERT_EQ(s.OpenV1(), 0);
  TV1Recipe r;
  EXPECT_FALSE(s.Source().ReadRecipe(r));
  EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("\"Directions\""))) << s.Source().ErrorText().toStdString();
  EXPECT_TRUE(s.Source().ErrorText().contains(QLatin1String("password-protected")));
}
