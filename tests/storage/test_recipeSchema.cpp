/*
 * Checks that the recipe data module builds an encrypted file with the exact current table and
 * index texts plus five system category rows, and that it upgrades older files in place. Each test
 * first prepares the file through TRawDb, a direct connection that opens with or without the key,
 * then calls Open. After CloseDatabase it reopens the file raw to compare stored SQL, column order
 * and rows. SetUp only sets file, key and foreign keys, so any preparation must happen before
 * Open. Messages the module reports are read back through Errors() and are checked in most tests.
 */
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "messageRecorder.h"
#include "storageTestUtil.h"
#include "model/unitVLKMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace vlk;
using namespace storagetest;

namespace {

// A CREATE text of the current layout without the lines of the given
// columns: the layout of an older file.
QString WithoutColumns(const QString &aCreate, const QStringList &aColumns) {
  // Works line by line, so it relies on each column definition standing on its own line of the
  // CREATE text; dropping a line then drops exactly that column.
  QStringList lines = aCreate.split('\n');
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const QString &l) {
                               // The name is matched with its brackets, so removing
                               // "ingr_isliquid" looks for "[ingr_isliquid]" and leaves any column
                               // whose name only starts with the same letters.
                               for (const QString &c : aColumns)
                                 if (l.contains("[" + c + "]"))
                                   return true;
                               return false;
                             }),
              lines.end());
  return lines.join('\n');
}

QStringList Columns(TRawDb &aDb, const QString &aTable) {
  QStringList names;
  for (const QString &r : aDb.Rows("PRAGMA table_info(" + aTable + ")"))
    names << r.section('|', 1, 1);
  return names;
}

// Writes an older recipe file: the six later recipe columns, ingr_isliquid,
// the three later meal columns and the two later task columns missing.
void WriteOldLayout(TRawDb &aDb) {
  using namespace tolvrec;
  // Only the ingredient-name index is made here; the other index texts of the current layout are
  // absent from this older file.
  aDb.Exec(WithoutColumns(kCreateRecipe, {"recipe_preptime", "recipe_prepare_for_date", "recipe_mealtype",
                                          "recipe_serving_period", "recipe_unit_override",
                                          "recipe_portion_isliquid"}));
  aDb.Exec(WithoutColumns(kCreateIngredients, {"ingr_isliquid"}));
  aDb.Exec(kCreateIdxIngrName);
  aDb.Exec(kCreateRecIngr);
  // The three meal columns dropped here are the last ones of kCreateMeal, which the upgrade test
  // confirms by finding them at positions 3 to 5.
  aDb.Exec(WithoutColumns(kCreateMeal, {"meal_staff_assigned", "meal_prep_time_override", "meal_special_instr"}));
  aDb.Exec(WithoutColumns(kCreateTasks, {"task_taskmeallink", "task_taskmealid"}));
  aDb.Exec(kCreateStaff);
}

// SetUp only configures the module and leaves opening to each test, so a test can write an older
// or broken file at the same path before the first Open.
class RecipeDb : public TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    fFile = Path("tolv_rec_data.db");
    fRec.SetDatabaseFile(fFile);
    fRec.SetPassword(kTestKey);
    fRec.SetEnableForeignKeys(true);
  }
  // Return codes seen in these tests: 0 opened, 1 empty file name, 3 open or upgrade failed.
  int Open() { return fRec.OpenDatabase(); }
  QString fFile;
  TdmTolvRec fRec;
};

} // namespace

TEST_F(RecipeDb, FirstOpenCreatesSchemaAndSystemRows) {
  ASSERT_EQ(Open(), 0) << Errors().join('\n').toStdString();
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  // Ids 4 and 5 are the meals root and the event-meals root among the five system rows listed
  // below.
  EXPECT_EQ(fRec.MenusID(), 4);
  EXPECT_EQ(fRec.MenuEventsID(), 5);
  fRec.CloseDatabase();
  // A file without the plain SQLite header shows the content was written encrypted with the key.
  EXPECT_FALSE(StartsWithPlainHeader(fFile));

  TRawDb raw(fFile, kTestKey);
  using namespace tolvrec;
  const struct {
    const char *table;
    QString sql;
  } tables[] = {{"recipe", kCreateRecipe},  {"ingredients", kCreateIngredients}, {"rec_ingr", kCreateRecIngr},
                {"meal", kCreateMeal},      {"tasks", kCreateTasks},             {"staff", kCreateStaff}};
  for (const auto &t : tables) {
    // The stored text must equal the constant character for character, so any edit to a CREATE
    // constant is seen as a different layout.
    QString stored = raw.Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                                    .arg(t.table));
    // SQLite keeps the text without the final semicolon.
    QString expected = t.sql;
    if (expected.endsWith(';'))
      expected.chop(1);
    EXPECT_EQ(stored, expected) << t.table;
  }
  // sqlite_sequence is left out because SQLite adds it on its own for AUTOINCREMENT tables.
  EXPECT_EQ(raw.Rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY "
                     "name"),
            (QStringList{"ingredients", "meal", "rec_ingr", "recipe", "staff", "tasks"}));
  // The four indexes of the layout, with their exact texts.
  for (const QString &idx : {kCreateIdxRecipeTolvID, kCreateIdxRecipeTitle, kCreateIdxIngrName, kCreateIdxStaffLast}) {
    // Unlike the table loop, the final character is always dropped, so each index constant has to
    // end with ';'.
    QString expected = idx;
    expected.chop(1);
    EXPECT_EQ(raw.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql = '" + expected + "'"), "1")
        << idx.toStdString();
  }
  // Event Meals is the one system row of type 4, and every system row has can_delete, can_move and
  // restore_to set to 0.
  EXPECT_EQ(raw.Rows("SELECT recipe_id, recipe_parent_id, recipe_title, recipe_type, can_delete, can_move, "
                     "restore_to FROM recipe ORDER BY recipe_id"),
            (QStringList{"1|0|Tolvane|0|0|0|0", "2|0|Trash Can|0|0|0|0", "3|0|Unassigned|0|0|0|0",
                         "4|0|Meals|0|0|0|0", "5|0|Event Meals|4|0|0|0"}));
  // 26 columns with task_taskmealid last shows the later task columns sit at the end of the table.
  EXPECT_EQ(Columns(raw, "tasks").size(), 26);
  EXPECT_EQ(Columns(raw, "tasks").last(), "task_taskmealid");
}

// Reopening must find the system rows rather than add them again, so the count stays at five and
// the meals root keeps id 4.
TEST_F(RecipeDb, SecondOpenChangesNothing) {
  ASSERT_EQ(Open(), 0);
  fRec.CloseDatabase();
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(fRec.FetchScalar("SELECT count(*) FROM recipe")->toInt(), 5);
  EXPECT_EQ(fRec.MenusID(), 4);
  EXPECT_TRUE(Errors().isEmpty());
}

// An empty file name is refused before any connection and without a reported message.
TEST_F(RecipeDb, EmptyFileNameReturnsOne) {
  fRec.SetDatabaseFile("");
  EXPECT_EQ(Open(), 1);
  EXPECT_FALSE(fRec.Connected());
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(RecipeDb, UpgradeAddsExactlyTheMissingColumnsInOrder) {
  QStringList before;
  {
    TRawDb raw(fFile, kTestKey);
    // Only the recipe table is written, leaving every other table and all system rows for Open to
    // create.
    raw.Exec(WithoutColumns(tolvrec::kCreateRecipe, {"recipe_preptime", "recipe_portion_isliquid"}));
    before = Columns(raw, "recipe");
  }
  // 26 here plus the two removed columns gives the 28 recipe columns of the current layout.
  ASSERT_EQ(before.size(), 26);
  ASSERT_EQ(Open(), 0) << Errors().join('\n').toStdString();
  fRec.CloseDatabase();
  TRawDb raw(fFile, kTestKey);
  // The upgrade appends the missing columns after the existing ones, in layout order: preptime
  // before portion_isliquid.
  EXPECT_EQ(Columns(raw, "recipe"), (before + QStringList{"recipe_preptime", "recipe_portion_isliquid"}));
  // The added columns carry their defaults for the old rows.
  EXPECT_EQ(raw.Scalar("SELECT recipe_preptime || '|' || recipe_portion_isliquid FROM recipe WHERE recipe_title = 'Meals'"),
            "0|0");
}

TEST_F(RecipeDb, OlderPlainFileIsUpgradedAndEncrypted) {
  {
    // No key is given, so this file is a plain SQLite file, which the assertion after the block
    // confirms.
    TRawDb raw(fFile);
    WriteOldLayout(raw);
    // The meals root is placed at id 7 in upper case, and the event root sits under it at id 8, so
    // the open has to search by title rather than by fixed ids.
    raw.Exec("INSERT INTO recipe (recipe_id, recipe_parent_id, recipe_title, recipe_type) VALUES "
             "(1, 0, 'Tolvane', 0), (2, 0, 'Trash Can', 0), (3, 0, 'Unassigned', 0), (7, 0, 'MEALS', 0), "
             "(8, 7, 'Event Meals', 4), (9, 1, 'Stew', 1)");
    // Ids 1 and 5 are cut-off names that the open completes. Id 2 has extra text after the cut and
    // stays as it is. Id 3 would become the name id 4 already has, which the unique index refuses.
    raw.Exec("INSERT INTO ingredients (ingr_id, ingr_name) VALUES "
             "(1, 'Pears, canned, halves, jc pk, incl liquids, choppe'), "
             "(2, 'Pears, canned, halves, jc pk, incl liquids, choppe extra'), "
             "(3, 'Cherries, canned, red, tart, water pack, incl liqu'), "
             "(4, 'Cherries, canned, red, tart, water pack, incl liquids'), "
             "(5, 'Beef loin, strip steak, boneless, raw, sirloin, le')");
    raw.Exec("INSERT INTO rec_ingr (recipe_id, ingr_id, rec_ingr_position, rec_ingr_wt) VALUES (9, 1, 1, 2.5)");
    raw.Exec("INSERT INTO meal (meal_id, recipe_id, recipe_yield) VALUES (7, 9, 50)");
    raw.Exec("INSERT INTO tasks (task_caption) VALUES ('Lunch')");
  }
  ASSERT_TRUE(StartsWithPlainHeader(fFile));
  ASSERT_EQ(Open(), 0) << Errors().join('\n').toStdString();

  // "MEALS" at the root is the meals root; "Event Meals" below it is not a
  // root, so a new root is made.
  EXPECT_EQ(fRec.MenusID(), 7);
  // The new event root takes id 10, one above the highest existing id 9.
  EXPECT_EQ(fRec.MenuEventsID(), 10);
  // The clash of the tart cherries with an existing full name is reported;
  // the open went on.
  ASSERT_EQ(Errors().size(), 1);
  // Exactly one message is expected: the upgrade reports the clash and carries on instead of
  // failing.
  EXPECT_TRUE(Errors().first().contains("UNIQUE")) << Errors().first().toStdString();
  fRec.CloseDatabase();
  EXPECT_FALSE(StartsWithPlainHeader(fFile));

  TRawDb raw(fFile, kTestKey);
  // Rows inserted above without can_delete and can_move read back 1 there, while the root that
  // Open creates at id 10 gets 0 for both.
  EXPECT_EQ(raw.Rows("SELECT recipe_id, recipe_parent_id, recipe_title, recipe_type, can_delete, can_move FROM "
                     "recipe WHERE recipe_id >= 7 ORDER BY recipe_id"),
            (QStringList{"7|0|MEALS|0|1|1", "8|7|Event Meals|4|1|1", "9|1|Stew|1|1|1", "10|0|Event Meals|4|0|0"}));
  // 22 old columns come first, then the six added ones in layout order.
  EXPECT_EQ(Columns(raw, "recipe").mid(22),
            (QStringList{"recipe_preptime", "recipe_prepare_for_date", "recipe_mealtype", "recipe_serving_period",
                         "recipe_unit_override", "recipe_portion_isliquid"}));
  EXPECT_EQ(Columns(raw, "ingredients").last(), "ingr_isliquid");
  EXPECT_EQ(Columns(raw, "meal").mid(3),
            (QStringList{"meal_staff_assigned", "meal_prep_time_override", "meal_special_instr"}));
  // 24 old task columns plus the two added make 26, matching a new file.
  EXPECT_EQ(Columns(raw, "tasks").mid(24), (QStringList{"task_taskmeallink", "task_taskmealid"}));
  EXPECT_EQ(raw.Rows("SELECT ingr_id, ingr_name FROM ingredients ORDER BY ingr_id"),
            (QStringList{"1|Pears, canned, halves, jc pk, incl liquids, chopped",
                         "2|Pears, canned, halves, jc pk, incl liquids, choppe extra",
                         "3|Cherries, canned, red, tart, water pack, incl liqu",
                         "4|Cherries, canned, red, tart, water pack, incl liquids",
                         "5|Beef loin, strip steak, boneless, raw, sirloin, lean"}));
  // Data kept.
  EXPECT_EQ(raw.Scalar("SELECT recipe_id || '|' || ingr_id || '|' || rec_ingr_wt FROM rec_ingr"), "9|1|2.5");
  // recipe_yield reads back as 50.0, so the stored value is a real number, and the added
  // meal_staff_assigned gives 0 for the old row.
  EXPECT_EQ(raw.Scalar("SELECT meal_id || '|' || recipe_yield || '|' || meal_staff_assigned FROM meal"), "7|50.0|0");
  EXPECT_EQ(raw.Scalar("SELECT task_caption || '|' || task_taskmealid FROM tasks"), "Lunch|0");
}

// With 'Meals' under id 1 there is no meals root, so Open creates one at 4 (one above the highest
// id 3) and the event root at 5.
TEST_F(RecipeDb, MealsBelowTheRootIsNotTheMealsRoot) {
  {
    TRawDb raw(fFile, kTestKey);
    raw.Exec(tolvrec::kCreateRecipe);
    raw.Exec("INSERT INTO recipe (recipe_id, recipe_parent_id, recipe_title, recipe_type) VALUES "
             "(1, 0, 'Tolvane', 0), (2, 1, 'Meals', 0), (3, 0, ' event MEALS', 4)");
  }
  ASSERT_EQ(Open(), 0) << Errors().join('\n').toStdString();
  EXPECT_EQ(fRec.MenusID(), 4);
  EXPECT_EQ(fRec.MenuEventsID(), 5); // the stored title has a leading blank: no match
  // The search ignores surrounding blanks and case, so "  meals " finds the 'Meals' root made at
  // id 4.
  EXPECT_EQ(fRec.FindRootCategory("  meals "), 4);
  // Searching under parent 1 finds the nested row 2 that the root search passes over.
  EXPECT_EQ(fRec.CategoryIDByName("MEALS", 1), 2);
  // 0 stands for not found, and also comes back for an empty title.
  EXPECT_EQ(fRec.FindRootCategory(""), 0);
}

TEST_F(RecipeDb, CategoryTitlesAreText) {
  ASSERT_EQ(Open(), 0);
  // Quotes, a column name and an SQL-shaped string must each be stored and found as literal text.
  for (const QString title : {"it's", "recipe_title", "say \"hi\"", "x\") OR (1=1"}) {
    TDM_Tolvane_Recipe_Rec rec;
    rec.recipe_title = title;
    rec.recipe_parent_id = 0;
    rec.recipe_type = rtCategory;
    ASSERT_TRUE(fRec.InsertCategory(rec));
    // Ids 1 to 5 belong to the system rows, so each inserted category gets a higher id.
    EXPECT_GT(rec.recipe_id, 5);
    EXPECT_EQ(fRec.FindRootCategory(title), rec.recipe_id) << title.toStdString();
  }
  // A quoted condition inside the title must not match any row.
  EXPECT_EQ(fRec.FindRootCategory("nothing\" OR \"1\"=\"1"), 0);
  TDM_Tolvane_Recipe_Rec bad;
  bad.recipe_title = "  ";
  // A title made only of blanks is refused.
  EXPECT_FALSE(fRec.InsertCategory(bad));
  bad.recipe_title = "x";
  bad.recipe_parent_id = -1;
  // A negative parent is refused too, and neither refusal reports a message.
  EXPECT_FALSE(fRec.InsertCategory(bad));
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(RecipeDb, FailingUpgradeStepRollsBackEverythingAndReturnsThree) {
  {
    TRawDb raw(fFile, kTestKey);
    WriteOldLayout(raw);
    raw.Exec("INSERT INTO recipe (recipe_id, recipe_parent_id, recipe_title, recipe_type) VALUES "
             "(1, 0, 'Tolvane', 0), (2, 0, 'Trash Can', 0), (3, 0, 'Unassigned', 0)");
    // "staff" is a view: creating the table fails after the other steps.
    raw.Exec("DROP TABLE staff");
    raw.Exec("CREATE VIEW staff AS SELECT 1 AS staff_id");
  }
  const QByteArray before = FileBytes(fFile);
  // 3 means the whole upgrade failed, and the module stays disconnected with MenusID still 0.
  EXPECT_EQ(Open(), 3);
  EXPECT_FALSE(fRec.Connected());
  EXPECT_EQ(fRec.MenusID(), 0);
  // One message: what failed, in which file and folder.
  ASSERT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
  EXPECT_TRUE(Errors().at(0).contains("view")) << Errors().at(0).toStdString();
  EXPECT_TRUE(Errors().at(0).contains("left unchanged"));
  // The message names the file in quotes and its folder as an absolute path with native
  // separators.
  EXPECT_TRUE(Errors().at(0).contains("\"tolv_rec_data.db\" in the folder \"" + QDir::toNativeSeparators(QFileInfo(fFile).absolutePath()) + "\""));
  TRawDb raw(fFile, kTestKey);
  // Columns added by earlier steps are gone again, so all the steps ran in one transaction that
  // was rolled back.
  EXPECT_FALSE(Columns(raw, "recipe").contains("recipe_preptime"));
  EXPECT_FALSE(Columns(raw, "tasks").contains("task_taskmealid"));
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM recipe"), "3");
  // The file keeps its byte size, and the three rows inserted above remain.
  EXPECT_EQ(FileBytes(fFile).size(), before.size());
}

TEST_F(RecipeDb, WrongKeyFailsWithoutTouchingTheFile) {
  ASSERT_EQ(Open(), 0);
  fRec.CloseDatabase();
  // Read after the first close, so the later comparison shows the failed open wrote nothing to the
  // file.
  const QByteArray before = FileBytes(fFile);
  TdmTolvRec other;
  other.SetDatabaseFile(fFile);
  other.SetPassword("NotTheKey!");
  // A wrong key gives the same code 3 as a failed upgrade, and the message says the file uses
  // another key.
  EXPECT_EQ(other.OpenDatabase(), 3);
  EXPECT_FALSE(other.Connected());
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("another key"));
  EXPECT_EQ(FileBytes(fFile), before);
}

TEST_F(RecipeDb, CloseResetsCountersAndDropsFreedIdsAboveThem) {
  ASSERT_EQ(Open(), 0);
  // Open does not create the freed-id table.
  EXPECT_FALSE(fRec.TableExists("available_ids")); // made on first use only
  qint64 ids[3] = {};
  for (qint64 &id : ids) {
    TDM_Tolvane_Recipe_Rec rec;
    rec.recipe_title = "Category";
    rec.recipe_parent_id = 1;
    rec.recipe_type = rtCategory;
    ASSERT_TRUE(fRec.InsertCategory(rec));
    id = rec.recipe_id;
  }
  // The three inserts get ids 6, 7 and 8, after the five system rows.
  ASSERT_EQ(ids[2], 8);
  // Ids 6 and 8 are removed and 7 stays, so the highest remaining recipe id is 7.
  ASSERT_TRUE(fRec.ExecQuery("DELETE FROM recipe WHERE recipe_id IN (6, 8)"));
  fRec.AddAvailableID(AVAILABLE_ID_RECIPE, 6);
  fRec.AddAvailableID(AVAILABLE_ID_RECIPE, 8);
  fRec.AddAvailableID(AVAILABLE_ID_INGREDIENT, 3);
  fRec.AddAvailableID(AVAILABLE_ID_RECIPE, 0); // ignored
  // Each id type keeps its own list: 6 for recipes and 3 for ingredients.
  EXPECT_EQ(fRec.NextAvailableID(AVAILABLE_ID_RECIPE), 6);
  EXPECT_EQ(fRec.NextAvailableID(AVAILABLE_ID_INGREDIENT), 3);
  EXPECT_TRUE(fRec.DeleteAvailableID(AVAILABLE_ID_RECIPE, 6));
  // Deleting 6 and adding it back leaves it listed only once, as the final row check shows.
  fRec.AddAvailableID(AVAILABLE_ID_RECIPE, 6);

  // With this flag, closing sets each counter to the table's highest remaining id: 7 for recipe.
  fRec.SetResetSeqOnClose(true);
  fRec.SetAutoVacuum(true);
  ASSERT_TRUE(fRec.CloseDatabase());
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  TRawDb raw(fFile, kTestKey);
  EXPECT_EQ(raw.Scalar("SELECT seq FROM sqlite_sequence WHERE name = 'recipe'"), "7");
  // 8 lies above the reset counter and would be produced again anyway; the
  // ingredient table is empty, so its freed id goes too.
  EXPECT_EQ(raw.Rows("SELECT id_type, recipe_id FROM available_ids"), (QStringList{"0|6"}));
}

TEST_F(RecipeDb, ViewsOpenAfterConnectAndSurviveVacuum) {
  tolvtest::TMessageRecorder r;
  fRec.addMessageReciever(&r);
  // Setting this before Open makes the module open its views right after connecting.
  fRec.SetAutoOpenTables(true);
  ASSERT_EQ(Open(), 0);
  // The master list and tasks views are opened automatically, and the staff viewer is not.
  EXPECT_TRUE(fRec.tblMasterRecipeList().Active());
  EXPECT_TRUE(fRec.tblTasks().Active());
  EXPECT_FALSE(fRec.tblStaffViewer().Active());
  // Event meals and their root never show in the master view.
  EXPECT_EQ(fRec.tblMasterRecipeList().RowIDs(), (QVector<qint64>{1, 2, 3, 4}));
  // The message only reaches the recorder once pending events run, and the recorder then holds
  // exactly one, UM_TRASH_EMPTY.
  QCoreApplication::processEvents();
  EXPECT_EQ(r.Take(), (QList<int>{UM_TRASH_EMPTY}));

  ASSERT_TRUE(fRec.tblMasterRecipeList().Locate(3));
  ASSERT_TRUE(fRec.tblCategoryOnly().Open());
  ASSERT_TRUE(fRec.tblCategoryOnly().Locate(2));
  EXPECT_EQ(fRec.tblCategoryOnly().FieldValue("recipe_title").toString(), "Trash Can");
  // Both open views must come back positioned on the same rows after the vacuum, and the closed
  // staff viewer must stay closed.
  EXPECT_TRUE(fRec.Vacuum(true));
  EXPECT_EQ(fRec.tblMasterRecipeList().CurrentRowID(), 3);
  EXPECT_EQ(fRec.tblCategoryOnly().CurrentRowID(), 2);
  EXPECT_FALSE(fRec.tblStaffViewer().Active());
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(RecipeDb, IngredientFetchAndUpdate) {
  ASSERT_EQ(Open(), 0);
  // The first ingredient in the new file gets id 1.
  ASSERT_TRUE(fRec.ExecQuery("INSERT INTO ingredients (ingr_name, ingr_isliquid) VALUES ('Milk', 1)"));
  TDM_Tolvane_Ingr_Rec rec;
  ASSERT_TRUE(fRec.FetchIngredient(rec, 1));
  EXPECT_EQ(rec.ingr_name, "Milk");
  EXPECT_TRUE(rec.ingr_isliquid);
  rec.ingr_name = "Baker's milk";
  rec.ingr_isliquid = false;
  ASSERT_TRUE(fRec.UpdateIngredient(rec));
  TDM_Tolvane_Ingr_Rec again;
  ASSERT_TRUE(fRec.FetchIngredient(again, 1));
  EXPECT_EQ(again.ingr_name, "Baker's milk");
  EXPECT_FALSE(again.ingr_isliquid);
  // Fetching a missing id fails and resets the record, leaving ingr_id at 0.
  EXPECT_FALSE(fRec.FetchIngredient(again, 2));
  EXPECT_EQ(again.ingr_id, 0);
}
