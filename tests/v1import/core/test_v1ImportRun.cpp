// The import run on small version-1 fixtures: where recipes land, the
// document rule, ingredient matching and positions, the two data
// corrections, and what happens to the previous destination.
#include "v1TestUtil.h"

#include <QDateTime>

using namespace vlk;
using namespace tolvtest;

namespace {

// Every line gets measure 0.5, measure type MSR and an issue text built from the trimmed name, so
// blank names give "issue " and the stored columns can be matched one to one against the expected
// rows.
TV1FixIngredient Line(int aRecipe, const QString &aName, double aWeight = 1) {
  return {aRecipe, aName, aWeight, 0.5, QStringLiteral("MSR"), QStringLiteral("issue %1").arg(aName.trimmed())};
}

// The cases of the edge-case list in one set of tables.
TV1Fixture EdgeCases() {
  // Recipe(...) is called here with a version-1 id, a cookbook name, a category id and a title.
  // The assertions read the category id 0 and a blank cookbook as "none". There are eight recipes
  // in all, which is the total the first test expects.
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{10, QStringLiteral("Hot Soups")} << TV1FixCategory{20, QStringLiteral("House Rules")}
                << TV1FixCategory{30, QStringLiteral("Muffins")};
  fx.Recipes << Recipe(1, QStringLiteral("Soups"), 10, QStringLiteral("Onion Soup"));
  // The blank names "   " and a null string sit second and fourth. The test expects them to be
  // skipped without using up a position, so Onions, Salt and Butter get positions 1, 2 and 3.
  fx.Ingredients << Line(1, QStringLiteral("Onions"), 12) << Line(1, QStringLiteral("   ")) << Line(1, QStringLiteral("Salt"), 0.25)
                 << Line(1, QString()) << Line(1, QStringLiteral("Butter"), 2);
  // Lower-case "soups" must fall into the same cookbook row as "Soups", and "SALT" must reuse the
  // Salt ingredient stored for Onion Soup.
  fx.Recipes << Recipe(2, QStringLiteral("soups"), 10, QStringLiteral("Leek Soup"));
  fx.Ingredients << Line(2, QStringLiteral("SALT"), 0.5) << Line(2, QStringLiteral("Leeks"), 10);
  // A blank cookbook and category 0 are expected to put the recipe at the root, with parent id 0.
  fx.Recipes << Recipe(3, QString(), 0, QStringLiteral("Loose Recipe"));
  // Category 0 under a named cookbook is expected to hang the recipe directly below the Soups
  // cookbook row.
  fx.Recipes << Recipe(4, QStringLiteral("Soups"), 0, QStringLiteral("Soup Without Category"));
  TV1FixRecipe doc = Recipe(5, QStringLiteral("Docs"), 20, QStringLiteral("Kitchen Rules"));
  // A zero yield together with directions makes this the one recipe the test expects to be stored
  // as recipe_type 2.
  doc.Yield = 0;
  doc.Directions = QStringLiteral("Wash your hands.");
  fx.Recipes << doc;
  TV1FixRecipe empty = Recipe(6, QStringLiteral("Docs"), 20, QStringLiteral("Empty Card"));
  // Zero yield but no directions: the document rule needs both, so this stays recipe_type 1.
  empty.Yield = 0;
  fx.Recipes << empty;
  // Version-1 id 185 with the directions "garbled" is expected to come out with a wholly different
  // method text of several CR-separated lines.
  TV1FixRecipe muffins = Recipe(185, QStringLiteral("Bakery"), 30, QStringLiteral("Carrot Muffins"));
  muffins.Directions = QStringLiteral("garbled");
  fx.Recipes << muffins;
  TV1FixRecipe bread = Recipe(7, QStringLiteral("Bakery"), 30, QStringLiteral("Corn Bread"));
  // The lower-case degree unit is expected to be stored as an upper-case F. The rest of the
  // sentence is expected to be unchanged.
  bread.Directions = QStringLiteral("Bake at 400\u00B0f, or 350\u00B0f convection.");
  bread.Protein = 3;
  fx.Recipes << bread;
  return fx;
}

} // namespace

TEST(V1ImportRun, EdgeCasesLandWhereTheyShould) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(EdgeCases()));
  int steps = 0;
  // The progress callback must be called once per recipe with a running count 1, 2, ... 8 and the
  // fixed total 8. Returning true lets the run go on.
  const TV1ImportResult result = s.Import([&](int aCount, int aTotal) {
    EXPECT_EQ(aCount, ++steps);
    EXPECT_EQ(aTotal, 8);
    return true;
  });
  ASSERT_EQ(result.Status, TV1ImportStatus::Completed) << result.Message().toStdString();
  EXPECT_EQ(result.ExitCode(), 0);
  EXPECT_EQ(result.Imported, 8);
  // The elapsed part starts with 00:00:, so this small fixture is expected to finish in under a
  // minute.
  EXPECT_TRUE(result.Message().startsWith(QLatin1String("Import Completed in 00:00:")));

  TDestReader d(s);
  // Cookbooks and categories are rows of the recipe table too. This query returns the title of the
  // row a given title hangs below, or NULL when its parent id matches no row.
  const QString below = QStringLiteral("SELECT p.recipe_title FROM recipe r LEFT JOIN recipe p ON p.recipe_id = "
                                       "r.recipe_parent_id WHERE r.recipe_title = ?");
  // Two recipes of one cookbook and category (the cookbook spelt two ways):
  // one top-level category, one below it.
  EXPECT_EQ(d.Rows(QStringLiteral("SELECT recipe_title FROM recipe WHERE recipe_parent_id = 0 AND recipe_type = 0 "
                                  "AND recipe_id > 5 ORDER BY recipe_id")),
            QStringList({QStringLiteral("Soups"), QStringLiteral("Docs"), QStringLiteral("Bakery")}));
  // Two recipes in category 10 must share a single category row. Category 10's title appears only
  // once.
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT COUNT(*) FROM recipe WHERE recipe_title = 'Hot Soups'")).toInt(), 1);
  EXPECT_EQ(d.Scalar(below, {QStringLiteral("Onion Soup")}).toString(), QStringLiteral("Hot Soups"));
  EXPECT_EQ(d.Scalar(below, {QStringLiteral("Leek Soup")}).toString(), QStringLiteral("Hot Soups"));
  // The category row itself hangs below the cookbook row, giving the chain recipe, then category,
  // then cookbook.
  EXPECT_EQ(d.Scalar(below, {QStringLiteral("Hot Soups")}).toString(), QStringLiteral("Soups"));
  // Blank cookbook and category: the root. A blank category alone: the cookbook.
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_parent_id FROM recipe WHERE recipe_title = 'Loose Recipe'")).toInt(), 0);
  EXPECT_EQ(d.Scalar(below, {QStringLiteral("Soup Without Category")}).toString(), QStringLiteral("Soups"));
  // The document rule: all numbers zero and directions present.
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_type FROM recipe WHERE recipe_title = 'Kitchen Rules'")).toInt(), 2);
  // Same zero yield as Kitchen Rules, but with no directions the card stays an ordinary recipe,
  // type 1.
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_type FROM recipe WHERE recipe_title = 'Empty Card'")).toInt(), 1);
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_type FROM recipe WHERE recipe_title = 'Onion Soup'")).toInt(), 1);
  // Blank names use no position; Salt and SALT are one ingredient.
  EXPECT_EQ(d.Rows(QStringLiteral("SELECT i.ingr_name, l.rec_ingr_position, l.rec_ingr_wt, l.rec_ingr_msr, "
                                  "l.rec_ingr_msr_type, l.rec_ingr_issue FROM rec_ingr l JOIN ingredients i ON "
                                  "i.ingr_id = l.ingr_id WHERE l.recipe_id = ? ORDER BY l.rec_ingr_position"),
                   {d.IdOf(QStringLiteral("Onion Soup"))}),
            QStringList({QStringLiteral("Onions|1|12|0.5|MSR|issue Onions"), QStringLiteral("Salt|2|0.25|0.5|MSR|issue Salt"),
                         QStringLiteral("Butter|3|2|0.5|MSR|issue Butter")}));
  // UPPER folds every spelling, so a count of 1 shows Salt and SALT were matched to one name.
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT COUNT(*) FROM ingredients WHERE UPPER(ingr_name) = 'SALT'")).toInt(), 1);
  // Leek Soup's SALT line points at the name as first stored, "Salt". Its positions start again at
  // 1 for this recipe.
  EXPECT_EQ(d.Rows(QStringLiteral("SELECT i.ingr_name, l.rec_ingr_position FROM rec_ingr l JOIN ingredients i ON "
                                  "i.ingr_id = l.ingr_id WHERE l.recipe_id = ? ORDER BY l.rec_ingr_position"),
                   {d.IdOf(QStringLiteral("Leek Soup"))}),
            QStringList({QStringLiteral("Salt|1"), QStringLiteral("Leeks|2")}));
  // The mapped fields.
  EXPECT_EQ(d.Rows(QStringLiteral("SELECT recipe_tolv_id, recipe_yield, recipe_desc, recipe_portion_isliquid FROM "
                                  "recipe WHERE recipe_title = 'Onion Soup'")),
            QStringList{QStringLiteral("T-1|100||0")});
  // Directions corrections.
  const QString fixed = d.Scalar(QStringLiteral("SELECT recipe_method FROM recipe WHERE recipe_title = 'Carrot Muffins'")).toString();
  EXPECT_TRUE(fixed.startsWith(QLatin1String("1 Sift together flour, oat bran"))) << fixed.toStdString();
  // The corrected text of Carrot Muffins is expected to hold exactly six carriage returns between
  // its steps.
  EXPECT_EQ(fixed.count(QLatin1Char('\r')), 6);
  EXPECT_TRUE(fixed.endsWith(QStringLiteral("with open vent, low fan.")));
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_method FROM recipe WHERE recipe_title = 'Corn Bread'")).toString(),
            QStringLiteral("Bake at 400\u00B0F, or 350\u00B0F convection."));
}

// The carrot weight correction depends on three things at once: the recipe's new id is 1423, its
// line is the first ever to add the carrot name, and the name matches after trimming and case
// folding.
TEST(V1ImportRun, CarrotWeightIsMendedOnlyForNewId1423WhenThatRowAddsTheName) {
  // Recipes k = 1, 2, ... of one cookbook and category get ids 7 + k.
  struct TCase {
    const char *Name;
    bool EarlierUse;
    double Expected;
  } cases[] = {{"first use in 1423", false, 10.75}, {"already in the catalogue", true, 3}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TV1Scratch s;
    TV1Fixture fx;
    fx.Categories << TV1FixCategory{1, QStringLiteral("Vegetables")};
    // Side k gets id 7 + k, so 1417 recipes are needed to reach ids 1423 (Side 1416) and 1424
    // (Side 1417).
    for (int k = 1; k <= 1417; ++k)
      fx.Recipes << Recipe(k, QStringLiteral("Sides"), 1, QStringLiteral("Side %1").arg(k));
    if (c.EarlierUse)
      fx.Ingredients << Line(5, QStringLiteral("Carrots, frozen, sliced"), 2);
    // The surrounding spaces and mixed case of this spelling must still match the name checked for
    // the correction.
    fx.Ingredients << Line(1416, QStringLiteral("Peas"), 1) << Line(1416, QStringLiteral(" carrots, FROZEN, sliced "), 3);
    // Id 1424 carries the same name, yet its weight 4 must stay untouched. The correction is
    // expected to apply to id 1423 only.
    fx.Ingredients << Line(1417, QStringLiteral("Carrots, Frozen, Sliced"), 4);
    ASSERT_TRUE(s.Write(fx));
    ASSERT_EQ(s.Import().Status, TV1ImportStatus::Completed);
    TDestReader d(s);
    // This guards the id arithmetic: 7 + 1416 = 1423. If ids are assigned differently, the rest of
    // the test checks the wrong recipe.
    ASSERT_EQ(d.IdOf(QStringLiteral("Side 1416")), 1423);
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT rec_ingr_wt FROM rec_ingr WHERE recipe_id = 1423 ORDER BY rec_ingr_position")),
              QStringList({QStringLiteral("1"), QString::number(c.Expected)}));
    EXPECT_EQ(d.Scalar(QStringLiteral("SELECT rec_ingr_wt FROM rec_ingr WHERE recipe_id = 1424")).toDouble(), 4);
  }
}

TEST(V1ImportRun, CancelLeavesThePreviousDestinationAsItWas) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(EdgeCases()));
  {
    QFile f(s.Dest());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes 3200 bytes of junk as the "previous" destination. Only its hash is compared, so its
    // content need not be a database.
    f.write(QByteArray("the kitchen's previous database ").repeated(100));
  }
  const QByteArray before = FileHash(s.Dest());
  // Returns true for counts 1 and 2 and false at 3, so the run stops after the third recipe.
  const TV1ImportResult result = s.Import([](int aCount, int) { return aCount < 3; });
  EXPECT_EQ(result.Status, TV1ImportStatus::Cancelled);
  // A cancelled run is expected to exit with 1 and an empty message, unlike the 0 for success and
  // the 2 for failure.
  EXPECT_EQ(result.ExitCode(), 1);
  EXPECT_TRUE(result.Message().isEmpty());
  EXPECT_EQ(FileHash(s.Dest()), before);
  // Dest() lies in the v2 folder. After a cancel nothing but dest.db may remain there, neither a
  // backup nor a half-written file.
  EXPECT_EQ(QDir(s.Path(QStringLiteral("v2"))).entryList(QDir::Files), QStringList{QStringLiteral("dest.db")})
      << "no backup and no partial file are left";
  // Cancelling must leave the version-1 tables connected, so the same source can be imported
  // again.
  EXPECT_TRUE(s.Source().Connected()) << "the tables stay open for another run";
}

TEST(V1ImportRun, EachRunKeepsItsOwnBackup) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(EdgeCases()));
  {
    QFile f(s.Dest());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("first database");
  }
  const QByteArray first = FileHash(s.Dest());
  const TV1ImportResult one = s.Import();
  ASSERT_EQ(one.Status, TV1ImportStatus::Completed);
  // The first run's backup holds the junk file that was in place before it. Its name starts with
  // dbv2_backup_.
  EXPECT_EQ(FileHash(one.BackupFile), first);
  EXPECT_TRUE(QFileInfo(one.BackupFile).fileName().startsWith(QLatin1String("dbv2_backup_")));
  // The second run backs up the database written by the first run, not the original junk.
  const QByteArray second = FileHash(s.Dest());
  const TV1ImportResult two = s.Import();
  ASSERT_EQ(two.Status, TV1ImportStatus::Completed);
  EXPECT_NE(one.BackupFile, two.BackupFile);
  EXPECT_EQ(FileHash(one.BackupFile), first) << "the earlier backup is not overwritten";
  EXPECT_EQ(FileHash(two.BackupFile), second);

  const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
  // The name is built from the timestamp as yyyyMMdd_hhmmss, so 2026-03-04 05:06:07 gives
  // 20260304_050607.
  const QString name = V1BackupFileName(s.Dest(), at);
  EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("dbv2_backup_20260304_050607.db"));
  // This creates the first name on disk, so the next call must pick a different name by appending
  // _2.
  QFile(name).open(QIODevice::WriteOnly);
  EXPECT_EQ(QFileInfo(V1BackupFileName(s.Dest(), at)).fileName(), QStringLiteral("dbv2_backup_20260304_050607_2.db"));
}

// One failed recipe fails the run: the previous destination stays byte for
// byte unless the caller chooses to keep the recipes converted; either way
// the run is no success and names the recipe and why.
TEST(V1ImportRun, AFailedRecipeFailsTheRunUnlessTheConvertedOnesAreKept) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    TV1Scratch s;
    TV1Fixture fx = EdgeCases();
    TV1FixRecipe last = Recipe(99, QStringLiteral("Soups"), 10, QStringLiteral("Damaged Chowder"));
    // 6000 characters give this recipe a memo block at the end of Recipes.MB. Cutting 3000 bytes
    // off the memo file then damages only this recipe's directions.
    last.Directions = QString(6000, QLatin1Char('c')); // a memo block of its own, at the end of the file
    fx.Recipes << last;
    fx.Ingredients << Line(99, QStringLiteral("Clams"));
    ASSERT_TRUE(s.Write(fx));
    QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
    ASSERT_TRUE(mb.resize(mb.size() - 3000));
    {
      QFile f(s.Dest());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray("the kitchen's previous database ").repeated(100));
    }
    const QByteArray before = FileHash(s.Dest());

    int asked = 0;
    // The second callback is asked once, after all nine recipes were tried (8 converted, 1 failed)
    // and before the destination is touched. Its answer decides whether the converted recipes are
    // kept.
    const TV1ImportResult result = s.Import({}, [&](const TV1ImportResult &aSoFar) {
      ++asked;
      EXPECT_EQ(aSoFar.Imported, 8);
      EXPECT_EQ(aSoFar.FailedCount, 1);
      EXPECT_EQ(FileHash(s.Dest()), before) << "nothing replaced before the answer";
      return keep;
    });
    EXPECT_EQ(asked, 1);
    // Keeping gives Incomplete and not keeping gives Failed. Both exit with 2, so a caller never
    // reads a run with failures as success.
    EXPECT_EQ(result.Status, keep ? TV1ImportStatus::Incomplete : TV1ImportStatus::Failed);
    EXPECT_EQ(result.ExitCode(), 2);
    const QString msg = result.Message();
    // The count covers all nine recipes: the eight of EdgeCases plus Damaged Chowder.
    EXPECT_TRUE(msg.contains(QLatin1String("1 of 9 recipes could not be imported"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1String("Damaged Chowder"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1String("Directions"))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QLatin1String("Completed")));
    if (!keep) {
      EXPECT_EQ(FileHash(s.Dest()), before);
      EXPECT_EQ(QDir(s.Path(QStringLiteral("v2"))).entryList(QDir::Files | QDir::Hidden),
                QStringList{QStringLiteral("dest.db")})
          << "no backup and no partial file are left";
      continue;
    }
    EXPECT_EQ(FileHash(result.BackupFile), before);
    TDestReader d(s);
    // IdOf gives 0 for a title not found. The failed recipe must be absent and its ingredient name
    // Clams must not be left behind.
    EXPECT_EQ(d.IdOf(QStringLiteral("Damaged Chowder")), 0);
    EXPECT_GT(d.IdOf(QStringLiteral("Onion Soup")), 0);
    EXPECT_EQ(d.Scalar(QStringLiteral("SELECT COUNT(*) FROM ingredients WHERE ingr_name = 'Clams'")).toInt(), 0);
  }
}

// The new database is written under another name and put in place in one
// step at the end: a crash at any moment of the run leaves the previous
// destination where it was.
TEST(V1ImportRun, WhileConvertingThePreviousDestinationStaysInPlace) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(EdgeCases()));
  {
    QFile f(s.Dest());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the kitchen's previous database");
  }
  const QByteArray before = FileHash(s.Dest());
  // What a converter killed earlier left behind goes; a file of another name stays.
  const QString stale = s.Path(QStringLiteral("v2/.dest.db.converting-0badf00d"));
  const QString other = s.Path(QStringLiteral("v2/.other.db.converting-0badf00d"));
  for (const QString &f : {stale, stale + QStringLiteral("-journal"), other})
    QFile(f).open(QIODevice::WriteOnly);
  int checked = 0;
  // At every progress step the destination must still hash as before, because the new database is
  // being built under another name.
  const TV1ImportResult result = s.Import([&](int, int) {
    ++checked;
    EXPECT_EQ(FileHash(s.Dest()), before);
    return true;
  });
  ASSERT_EQ(result.Status, TV1ImportStatus::Completed) << result.Message().toStdString();
  // The callback runs once for each of the eight recipes, so every step was checked.
  EXPECT_EQ(checked, 8);
  EXPECT_EQ(FileHash(result.BackupFile), before);
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_FALSE(QFileInfo::exists(stale + QStringLiteral("-journal")));
  ASSERT_TRUE(QFile::remove(other));
  // After the other leftover is removed, exactly two files must remain, hidden ones included: the
  // new dest.db and its backup.
  EXPECT_EQ(QDir(s.Path(QStringLiteral("v2"))).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "the new database and the backup, no temporary file";
  TDestReader d(s);
  EXPECT_GT(d.IdOf(QStringLiteral("Onion Soup")), 0);
}

TEST(V1ImportRun, ARecipeThatFailsHalfWayTakesItsRowsAndNewNamesBack) {
  TV1Scratch s;
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Fish")};
  fx.Recipes << Recipe(1, QStringLiteral("Sea"), 1, QStringLiteral("Stew"))
             << Recipe(2, QStringLiteral("Sea"), 1, QStringLiteral("Paella"))
             << Recipe(3, QStringLiteral("Sea"), 1, QStringLiteral("Moules"));
  fx.Ingredients << Line(1, QStringLiteral("Rice")) << Line(1, QStringLiteral("Fish")) << Line(2, QStringLiteral("Rice"))
                 << Line(2, QStringLiteral("Mussels")) << Line(2, QStringLiteral("Clams"))
                 << Line(3, QStringLiteral("mussels"));
  ASSERT_TRUE(s.Write(fx));
  // After the first recipe no clams can be stored any more.
  const TV1ImportResult result = s.Import(
      [&](int aCount, int) {
        if (aCount == 1) {
          // TEMP triggers exist only on the connection that creates them. Creating it through
          // DestModule makes it act on the import's own inserts from the second recipe on.
          EXPECT_TRUE(s.DestModule().ExecQuery(QStringLiteral(
              "CREATE TEMP TRIGGER no_clams BEFORE INSERT ON rec_ingr WHEN NEW.ingr_id = (SELECT ingr_id FROM "
              "ingredients WHERE ingr_name = 'Clams') BEGIN SELECT RAISE(ABORT, 'no clams today'); END")));
        }
        return true;
      },
      [](const TV1ImportResult &) { return true; });
  EXPECT_EQ(result.Status, TV1ImportStatus::Incomplete);
  // The failure text names the recipe and the ingredient line that failed, then gives the
  // trigger's own message.
  EXPECT_EQ(result.FailedRecipes, QStringList{QStringLiteral("Paella: Ingredient line 3 could not be stored: no clams today")});
  TDestReader d(s);
  EXPECT_EQ(d.IdOf(QStringLiteral("Paella")), 0);
  // Paella's id is taken back and handed to Moules, so Moules ends up at Stew's id + 1.
  EXPECT_EQ(d.IdOf(QStringLiteral("Moules")), d.IdOf(QStringLiteral("Stew")) + 1) << "the taken-back id is used again";
  // Mussels was new in Paella and is taken back with it. Moules then adds its own spelling,
  // mussels, while Rice and Fish from Stew stay.
  EXPECT_EQ(d.Rows(QStringLiteral("SELECT ingr_name FROM ingredients ORDER BY ingr_id")),
            QStringList({QStringLiteral("Rice"), QStringLiteral("Fish"), QStringLiteral("mussels")}));
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT COUNT(*) FROM rec_ingr l JOIN ingredients i ON i.ingr_id = l.ingr_id")).toInt(), 3)
      << "every line points at a stored name";
}

// When a failed recipe cannot be taken back the run ends; the message still
// says why the recipe failed, not only that the taking back did.
TEST(V1ImportRun, AFailedTakeBackKeepsTheRecipesOwnReason) {
  TV1Scratch s;
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Fish")};
  fx.Recipes << Recipe(1, QStringLiteral("Sea"), 1, QStringLiteral("Stew"))
             << Recipe(2, QStringLiteral("Sea"), 1, QStringLiteral("Paella"));
  fx.Ingredients << Line(1, QStringLiteral("Rice")) << Line(2, QStringLiteral("Clams"));
  ASSERT_TRUE(s.Write(fx));
  const TV1ImportResult result = s.Import([&](int aCount, int) {
    if (aCount == 1) {
      EXPECT_TRUE(s.DestModule().ExecQuery(QStringLiteral(
          "CREATE TEMP TRIGGER no_clams BEFORE INSERT ON rec_ingr WHEN NEW.ingr_id = (SELECT ingr_id FROM "
          "ingredients WHERE ingr_name = 'Clams') BEGIN SELECT RAISE(ABORT, 'no clams today'); END")));
      // A second trigger blocks every delete on recipe, so taking back Paella's rows fails in
      // turn.
      EXPECT_TRUE(s.DestModule().ExecQuery(QStringLiteral(
          "CREATE TEMP TRIGGER keep_recipes BEFORE DELETE ON recipe BEGIN SELECT RAISE(ABORT, 'nothing leaves'); "
          "END")));
    }
    return true;
  });
  EXPECT_EQ(result.Status, TV1ImportStatus::Failed);
  // Error must carry both reasons: why the recipe failed and why taking it back failed.
  EXPECT_TRUE(result.Error.contains(QLatin1String("no clams today"))) << result.Error.toStdString();
  EXPECT_TRUE(result.Error.contains(QLatin1String("nothing leaves"))) << result.Error.toStdString();
}

TEST(V1ImportRun, ADestinationThatCannotBeCreatedFailsAndKeepsNothingHalfDone) {
  TV1Scratch s;
  ASSERT_TRUE(s.Write(EdgeCases()));
  // Removing the v2 folder leaves the destination path with no folder, so opening it must fail.
  ASSERT_TRUE(QDir(s.Path(QStringLiteral("v2"))).removeRecursively());
  const TV1ImportResult result = s.Import();
  EXPECT_EQ(result.Status, TV1ImportStatus::Failed);
  EXPECT_EQ(result.ExitCode(), 2);
  EXPECT_TRUE(result.Message().startsWith(QLatin1String("Unable to open the destination database.")))
      << result.Message().toStdString();
  // A failed open must not create the destination file.
  EXPECT_FALSE(QFileInfo::exists(s.Dest()));
}

TEST(V1ImportRun, AnEmptyRecipesTableDoesNothing) {
  TV1Scratch s;
  TV1Fixture fx;
  fx.Categories << TV1FixCategory{1, QStringLiteral("Unused")};
  ASSERT_TRUE(s.Write(fx));
  {
    QFile f(s.Dest());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  const QByteArray before = FileHash(s.Dest());
  // With no recipe rows the progress callback must never run, so any call fails the test.
  const TV1ImportResult result = s.Import([](int, int) {
    ADD_FAILURE() << "no recipe to step over";
    return true;
  });
  EXPECT_EQ(result.Status, TV1ImportStatus::NothingToImport);
  EXPECT_EQ(FileHash(s.Dest()), before);
  // The v2 folder holds only the untouched file, with no backup made for a run that does nothing.
  EXPECT_EQ(QDir(s.Path(QStringLiteral("v2"))).entryList(QDir::Files).size(), 1);
}

TEST(V1ImportRun, PasswordProtectedTablesImport) {
  TV1Scratch s;
  TV1Fixture fx = EdgeCases();
  fx.Password = QStringLiteral("0123456789ABC");
  // The fixture writer is told to use a memo length of 240 for this encrypted fixture.
  fx.MemoLength = 240; // pxlib cannot write shared memo blocks of encrypted tables
  ASSERT_TRUE(s.Write(fx));
  const TV1ImportResult result = s.Import();
  ASSERT_EQ(result.Status, TV1ImportStatus::Completed) << result.Message().toStdString();
  TDestReader d(s);
  // Five ingredient lines remain from EdgeCases: Onions, Salt and Butter from Onion Soup, and SALT
  // and Leeks from Leek Soup.
  EXPECT_EQ(d.Scalar(QStringLiteral("SELECT COUNT(*) FROM rec_ingr")).toInt(), 5);
}

// Tables protected after the fact (the benchmark's protected kitchen): the
// shared memo blocks pxlib cannot write encrypted are encrypted too, and the
// conversion stores what the unprotected tables give.
TEST(V1ImportRun, TablesProtectedAfterTheFactConvertAsThePlainOnes) {
  TV1Fixture fx = EdgeCases();
  for (TV1FixRecipe &r : fx.Recipes)
    r.Notes = QStringLiteral("Notes of %1, 180\u00B0C.").arg(r.Title).repeated(r.Recipe_ID % 3 + 1);
  // The slot is indexed by the bool: slot 0 holds the plain run and slot 1 the protected one.
  QStringList converted[2];
  for (const bool protect : {false, true}) {
    SCOPED_TRACE(protect ? "protected" : "plain");
    TV1Scratch s;
    ASSERT_TRUE(s.Write(fx));
    if (protect) {
      QString err;
      ASSERT_TRUE(ProtectV1Tables(s.V1(), QStringLiteral("0123456789ABC"), &err)) << err.toStdString();
      QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
      ASSERT_TRUE(mb.open(QIODevice::ReadOnly));
      // The plain text must be gone from the memo file, so the encrypted memo path is what gets
      // read.
      EXPECT_FALSE(mb.readAll().contains("Notes of")) << "the memo file really is encrypted";
    }
    const TV1ImportResult result = s.Import();
    ASSERT_EQ(result.Status, TV1ImportStatus::Completed) << result.Message().toStdString();
    TDestReader d(s);
    converted[protect] = d.Rows(QStringLiteral("SELECT recipe_title, recipe_method, recipe_notes, recipe_yield FROM "
                                               "recipe ORDER BY recipe_id")) +
                         d.Rows(QStringLiteral("SELECT recipe_id, ingr_id, rec_ingr_wt FROM rec_ingr ORDER BY rowid"));
  }
  // Protected and plain tables must convert to identical recipe and ingredient rows, in the same
  // order.
  EXPECT_EQ(converted[1], converted[0]);
  // More than ten rows makes sure the comparison covers real data and not two empty lists.
  EXPECT_GT(converted[0].size(), 10);
}

TEST(V1ImportRun, ElapsedTimeFormat) {
  EXPECT_EQ(FormatElapsed(0), QStringLiteral("00:00:00"));
  // Taking the argument as milliseconds, 3723999 is 3723 whole seconds, which is 1 h 2 min 3 s.
  // The 999 is dropped, not rounded up.
  EXPECT_EQ(FormatElapsed(3723999), QStringLiteral("01:02:03"));
}
