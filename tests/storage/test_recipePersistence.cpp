// Loading and saving recipe objects, ingredient lines and the catalogue.
#include "test_treeFixture.h"
#include "model/unitStrUtils.h"

#include <ctime>

using namespace vlk;
using namespace treetest;

namespace {

// Fixture over RecDb for the persistence tests; Fill gives a recipe that tests save and compare
// field by field, or use as a save that has to fail.
class RecipeStore : public RecDb {
protected:
  // A full recipe with three lines whose texts need care.
  void Fill(TTolvaneRecipe &r) {
    r.SetTitle("Shepherd's Pie");
    r.SetTolv_ID("M-7");
    r.SetCategoryID(1);
    r.SetDesc("100% lamb; \"classic\"");
    r.SetYield(100);
    r.SetPortionAmt(0.5);
    r.SetPortionIsLiquid(true);
    r.SetPortionType("WT");
    r.SetCalories(312.5);
    r.SetCalcium(1);
    r.SetCarbs(2);
    r.SetCholesterol(3);
    r.SetFat(4.25);
    r.SetProtein(5);
    r.SetSodium(6);
    r.SetMethod({"Brown the lamb.", "", "Bake at 350'F; don't stir."});
    r.SetNotes({"It's better the next day."});
    r.SetPrepTime(QDateTime(QDate(1899, 12, 30), QTime(1, 30)));
    const qint64 lamb = Ingr("Lamb, ground");
    const qint64 potato = Ingr("Potatoes 'Russet'");
    AddLine(r, lamb, 12.5, 0, "Lamb, ground");
    AddLine(r, potato, 20, 1.25, "Potatoes 'Russet'");
    AddLine(r, lamb, 0.5, 0, "Lamb, ground"); // same ingredient twice
    r.Ingredients()[1]->Ingr_Issue = "peeled, 1/2\"";
    r.Ingredients()[1]->Ingr_Process = "O'Brien cut";
    r.Ingredients()[1]->Ingr_MsrType = "MSR";
    // Measure types are set after AddLine, overriding whatever AddLine stored.
    r.Ingredients()[0]->Ingr_MsrType = "EA";
  }
};

} // namespace

TEST_F(RecipeStore, SaveAndFetchRoundTrip) {
  TTolvaneRecipe r;
  Fill(r);
  ASSERT_TRUE(db.SaveRecipe(r)) << Errors().join('\n').toStdString();
  EXPECT_GT(r.RecipeID(), 5);
  EXPECT_FALSE(r.NeedToSave());

  TTolvaneRecipe back;
  ASSERT_TRUE(db.FetchRecipe(back, r.RecipeID()));
  EXPECT_FALSE(back.NeedToSave());
  EXPECT_EQ(back.RecipeID(), r.RecipeID());
  EXPECT_EQ(back.CategoryID(), 1);
  EXPECT_EQ(back.CategoryName(), "Tolvane");
  EXPECT_EQ(back.RecipeType(), 1);
  // Pointers to member functions let one loop compare three text getters.
  for (auto get : {&TTolvaneRecipe::Title, &TTolvaneRecipe::Desc, &TTolvaneRecipe::PortionType})
    EXPECT_EQ((back.*get)(), (r.*get)());
  EXPECT_EQ(back.Tolv_ID(), "M-7");
  EXPECT_EQ(back.Yield(), 100);
  EXPECT_EQ(back.PortionAmt(), 0.5);
  EXPECT_TRUE(back.PortionIsLiquid());
  EXPECT_EQ(back.Calories(), 312.5);
  EXPECT_EQ(back.Fat(), 4.25);
  EXPECT_EQ(back.Sodium(), 6);
  EXPECT_EQ(back.Method(), r.Method());
  EXPECT_EQ(back.Notes(), r.Notes());
  EXPECT_EQ(back.PrepTime(), r.PrepTime());
  // Fill never sets a prepare-for date, so it comes back invalid.
  EXPECT_FALSE(back.PrepareForDate().isValid());
  ASSERT_EQ(back.Ingredients().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TIngredient *a = back.Ingredients()[i];
    const TIngredient *b = r.Ingredients()[i];
    EXPECT_EQ(a->Ingr_Position(), i + 1);
    EXPECT_EQ(a->Ingr_ID(), b->Ingr_ID());
    EXPECT_EQ(a->Ingr_Name(), b->Ingr_Name());
    EXPECT_EQ(a->Ingr_WT, b->Ingr_WT);
    EXPECT_EQ(a->Ingr_Msr, b->Ingr_Msr);
    EXPECT_EQ(a->Ingr_MsrType, b->Ingr_MsrType);
    EXPECT_EQ(a->Ingr_Issue, b->Ingr_Issue);
    EXPECT_EQ(a->Ingr_Process, b->Ingr_Process);
  }
  // The next position is one past the last line: 3 + 1 = 4.
  EXPECT_EQ(db.FetchNextIngrPos(r.RecipeID()), 4);
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(RecipeStore, UnknownIdsLoadNothing) {
  TTolvaneRecipe r;
  Fill(r);
  // The failed fetch also clears the object Fill had filled: id 0, empty title, no lines.
  EXPECT_FALSE(db.FetchRecipe(r, 999));
  EXPECT_EQ(r.RecipeID(), 0);
  EXPECT_TRUE(r.Title().isEmpty());
  EXPECT_EQ(r.Ingredients().Count(), 0);
  EXPECT_FALSE(db.FetchRecipe(r, 0));
  EXPECT_EQ(db.FetchNextIngrPos(999), 1);
  // An id with no lines gives position 1, but id 0 gives 0.
  EXPECT_EQ(db.FetchNextIngrPos(0), 0);
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(RecipeStore, AnEmptyIngredientListLeavesStoredLinesInPlace) {
  const qint64 id = Node("Stew", 1, rtRecipe, 4);
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  // An empty list means the stored lines are kept, not deleted, while the title change is still
  // written.
  r.Ingredients().Clear();
  r.SetTitle("Stew II");
  ASSERT_TRUE(db.SaveRecipe(r));
  EXPECT_EQ(N(QStringLiteral("SELECT count(*) FROM rec_ingr WHERE recipe_id = %1").arg(id)), 4);
  EXPECT_EQ(db.RecipeIDbyName("Stew II"), id);
}

TEST_F(RecipeStore, ALineWithoutCatalogueIdRejectsTheSaveBeforeWriting) {
  const qint64 id = Node("Stew", 1, rtRecipe, 3);
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  r.SetTitle("Changed");
  // Catalogue id 0 on line index 1 is what makes the save fail.
  r.Ingredients()[1]->SetIngr_ID(0);
  r.Ingredients()[1]->SetIngr_Name("Unicorn dust");
  const QStringList before = Dump();
  EXPECT_FALSE(db.SaveRecipe(r));
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(r.NeedToSave());
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("line 2")) << Errors().first().toStdString();
  EXPECT_TRUE(Errors().first().contains("Unicorn dust"));
}

TEST_F(RecipeStore, AFailingSaveLeavesTheDatabaseExactlyAsBefore) {
  const qint64 old = Node("Old", 1);
  ASSERT_TRUE(db.DeleteRecipe(old)); // a freed id the new recipe would take
  // The third line cannot be written.
  ASSERT_TRUE(db.ExecQuery("CREATE TRIGGER no_third BEFORE INSERT ON rec_ingr WHEN new.rec_ingr_position = 3 "
                           "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  TTolvaneRecipe fresh;
  Fill(fresh);
  const QStringList before = Dump();
  EXPECT_FALSE(db.SaveRecipe(fresh));
  // The recipe row is rolled back as well, and the freed id stays free.
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(fresh.RecipeID(), 0); // still new
  EXPECT_TRUE(fresh.NeedToSave());
  EXPECT_EQ(Errors().size(), 1);

  const qint64 id = Node("Kept", 1, rtRecipe, 2);
  TTolvaneRecipe stored;
  ASSERT_TRUE(db.FetchRecipe(stored, id));
  AddLine(stored, db.IngredientIDByName("ingr 0"), 9, 9);
  stored.SetTitle("Renamed");
  const QStringList before2 = Dump();
  EXPECT_FALSE(db.SaveRecipe(stored));
  EXPECT_EQ(Dump(), before2);
  EXPECT_EQ(stored.RecipeID(), id);
  EXPECT_TRUE(stored.NeedToSave());
}

TEST_F(RecipeStore, SavingANodeDeletedMeanwhileFails) {
  const qint64 id = Node("Ghost", 1, rtRecipe, 1);
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  // The node is deleted after the fetch, so the object still carries its id.
  ASSERT_TRUE(db.DeleteRecipe(id));
  const QStringList before = Dump();
  // Saving the stale object must fail instead of creating the node again.
  EXPECT_FALSE(db.SaveRecipe(r));
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Errors().size(), 1);
  TDM_Tolvane_Ingr_Rec ingr;
  ingr.ingr_id = 999;
  ingr.ingr_name = "Nothing";
  // Updating an ingredient with an unknown id fails too.
  EXPECT_FALSE(db.UpdateIngredient(ingr));
}

// An object still naming a category deleted since it was loaded would be
// stored under no visible node: the save is refused instead.
TEST_F(RecipeStore, SavingIntoACategoryDeletedMeanwhileIsRefused) {
  const qint64 gone = Cat("Soups", 1);
  const qint64 kept = Cat("Stews", 1);
  TTolvaneRecipe fresh;
  fresh.SetTitle("Chowder");
  fresh.SetCategoryID(int(gone));
  fresh.SetYield(100);
  // Goulash is loaded while it is under gone and is moved before gone is deleted, so the loaded
  // object still names the deleted category.
  const qint64 id = Node("Goulash", gone);
  TTolvaneRecipe stored;
  ASSERT_TRUE(db.FetchRecipe(stored, id));
  ASSERT_TRUE(db.MoveRecipe(id, kept));
  ASSERT_TRUE(db.DeleteRecipe(gone));
  stored.SetTitle("Beef Goulash");
  storagetest::Ui().Reset();
  const QStringList before = Dump();
  for (TTolvaneRecipe *r : {&fresh, &stored}) {
    EXPECT_FALSE(db.SaveRecipe(*r)) << r->Title().toStdString();
    EXPECT_TRUE(r->NeedToSave());
  }
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(fresh.RecipeID(), 0);
  EXPECT_EQ(Errors().size(), 2);
  // Nor under an item that took the freed id of the category.
  EXPECT_EQ(Node("Took the id", kept), gone);
  storagetest::Ui().Reset();
  EXPECT_FALSE(db.SaveRecipe(fresh));
  EXPECT_EQ(Errors().size(), 1);
  stored.SetCategoryID(int(kept));
  EXPECT_TRUE(db.SaveRecipe(stored));
  // Once pointed at kept, the save goes through; Parent is expected to read kept followed by "/0".
  EXPECT_EQ(Parent(id), QStringLiteral("%1/0").arg(kept));
}

TEST_F(RecipeStore, DatesReadAsTextAndAsZeroAndZeroNeverClears) {
  const qint64 id = Node("Dated", 1);
  const struct {
    const char *stored;
    QDateTime expected;
  } cases[] = {
      {"0", QDateTime()},
      {"'0'", QDateTime()},
      {"''", QDateTime()},
      {"NULL", QDateTime()},
      {"'2024-03-05 07:08:09'", PlainDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))},
      {"'2024-03-05'", PlainDateTime(QDate(2024, 3, 5), QTime(0, 0))},
      {"45356.5", PlainDateTime(QDate(2024, 3, 5), QTime(12, 0))},
  };
  for (const auto &c : cases) {
    // The case text is spliced into the SQL unquoted, so each case picks its own stored type:
    // quoted text, a bare number or NULL.
    ASSERT_TRUE(db.ExecQuery(QStringLiteral("UPDATE recipe SET recipe_prepare_for_date = %1 WHERE recipe_id = %2")
                                 .arg(c.stored)
                                 .arg(id)));
    TTolvaneRecipe r;
    ASSERT_TRUE(db.FetchRecipe(r, id));
    // 0, '0', '' and NULL all read as no date; text with or without a time reads as that plain
    // date-time; the number 45356.5 reads as 5 March 2024, with .5 giving 12:00.
    EXPECT_EQ(r.PrepareForDate(), c.expected) << c.stored;
    EXPECT_EQ(db.RecipePrepareForDate(id), c.expected) << c.stored;
  }
  // A save with no date keeps the stored one.
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  r.SetPrepareForDate(QDateTime());
  r.SetPrepTime(QDateTime());
  ASSERT_TRUE(db.SaveRecipe(r));
  // The last case stored 45356.5, so the kept date is noon on 5 March even though the save passed
  // no date.
  EXPECT_EQ(db.RecipePrepareForDate(id), PlainDateTime(QDate(2024, 3, 5), QTime(12, 0)));
}

namespace {
// Local time of a zone for the length of a test (the C library reads TZ).
class TZoneGuard {
public:
  // fHad is stored apart from fOld because qgetenv gives an empty array both when TZ is unset and
  // when it is set to empty, and the destructor has to tell these apart.
  explicit TZoneGuard(const char *aZone) : fOld(qgetenv("TZ")), fHad(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", aZone);
    // tzset makes the C library read TZ again; without it, local time could stay in the old zone.
    tzset();
  }
  ~TZoneGuard() {
    if (fHad)
      qputenv("TZ", fOld);
    else
      qunsetenv("TZ");
    // tzset runs after the restore as well, so later tests see the original zone again.
    tzset();
  }
private:
  QByteArray fOld;
  bool fHad;
};
} // namespace

TEST_F(RecipeStore, DatesAtAMidnightThatLocalTimeSkipsSurvive) {
  // In Sao Paulo daylight saving started at midnight on 4 November 2018:
  // that day had no local 00:00. Prepare-for dates and prep times carry no
  // zone, so they must come back and go back as written.
  const TZoneGuard zone("America/Sao_Paulo");
  const qint64 id = Node("Gap day", 1);
  ASSERT_TRUE(db.ExecQuery(QStringLiteral("UPDATE recipe SET recipe_prepare_for_date = '2018-11-04 00:00:00', "
                                          "recipe_preptime = '2018-11-04 00:00:00' WHERE recipe_id = %1")
                               .arg(id)));
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  // All three readers must give the plain midnight of the gap day, not a shifted hour and not an
  // invalid value.
  for (const QDateTime &d : {r.PrepareForDate(), r.PrepTime(), db.RecipePrepareForDate(id)}) {
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(d.date(), QDate(2018, 11, 4));
    EXPECT_EQ(d.time(), QTime(0, 0));
  }
  r.SetTitle("Gap day, saved");
  ASSERT_TRUE(db.SaveRecipe(r));
  // Saving with only the title changed must write both values back as the same text.
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_prepare_for_date || '/' || recipe_preptime FROM recipe "
                             "WHERE recipe_id = %1").arg(id)),
            "2018-11-04 00:00:00/2018-11-04 00:00:00");

  // A new recipe given that date keeps it too.
  TTolvaneRecipe fresh;
  fresh.SetTitle("New on the gap day");
  fresh.SetCategoryID(1);
  fresh.SetPrepareForDate(PlainDateTime(QDate(2018, 11, 4), QTime(0, 0)));
  ASSERT_TRUE(db.SaveRecipe(fresh));
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_prepare_for_date FROM recipe WHERE recipe_id = %1").arg(fresh.RecipeID())),
            "2018-11-04 00:00:00");
}

TEST_F(RecipeStore, PortionTextOfOlderDataSurvivesAnUpdate) {
  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_title = "Imported";
  rec.recipe_parent_id = 1;
  rec.recipe_portion = "1 cup (8 oz)";
  ASSERT_TRUE(db.InsertRecipeData(rec));
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, rec.recipe_id));
  r.SetYield(50);
  ASSERT_TRUE(db.SaveRecipe(r));
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_portion FROM recipe WHERE recipe_id = %1").arg(rec.recipe_id)),
            "1 cup (8 oz)");
}

TEST_F(RecipeStore, LinesAndLinksByHand) {
  const qint64 id = Node("Manual", 1);
  const qint64 salt = Ingr("Salt");
  TDM_Tolvane_Recipe_Ingr_Rec l;
  l.recipe_id = id;
  l.ingr_id = salt;
  l.rec_ingr_position = db.FetchNextIngrPos(id);
  l.rec_ingr_issue = "a pinch, 'to taste'";
  ASSERT_TRUE(db.InsertIngredientLink(l));
  l.rec_ingr_position = db.FetchNextIngrPos(id);
  EXPECT_EQ(l.rec_ingr_position, 2);
  ASSERT_TRUE(db.InsertIngredientLink(l));
  l.ingr_id = 0;
  // A link with catalogue id 0 is rejected.
  EXPECT_FALSE(db.InsertIngredientLink(l));
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  ASSERT_EQ(r.Ingredients().Count(), 2);
  EXPECT_EQ(r.Ingredients()[0]->Ingr_Issue, "a pinch, 'to taste'");
  EXPECT_TRUE(db.DeleteRecipeIngredients(id));
  EXPECT_FALSE(db.DeleteRecipeIngredients(0));
  // After all lines are deleted, numbering starts again at 1; id 0 gave false above.
  EXPECT_EQ(db.FetchNextIngrPos(id), 1);
}

TEST_F(RecipeStore, IngredientCatalogue) {
  const qint64 id = Ingr("Chef's Salt");
  // Lookup ignores case and surrounding spaces; a prefix such as "Chef" matches nothing, and a
  // blank name gives 0.
  EXPECT_EQ(db.IngredientIDByName("chef's salt"), id);
  EXPECT_EQ(db.IngredientIDByName("  CHEF'S SALT "), id);
  EXPECT_EQ(db.IngredientIDByName("Chef"), 0);
  EXPECT_EQ(db.IngredientIDByName("   "), 0);

  TDM_Tolvane_Ingr_Rec dup;
  dup.ingr_name = "Chef's Salt";
  // A duplicate name is rejected with one error, and a blank name is rejected too.
  EXPECT_FALSE(db.InsertIngredientData(dup));
  EXPECT_EQ(Errors().size(), 1);
  dup.ingr_name = " ";
  EXPECT_FALSE(db.InsertIngredientData(dup));

  TDM_Tolvane_Ingr_Rec rec;
  ASSERT_TRUE(db.FetchIngredient(rec, id));
  rec.ingr_desc = "coarse; 100%";
  rec.ingr_isliquid = true;
  ASSERT_TRUE(db.UpdateIngredient(rec));
  TDM_Tolvane_Ingr_Rec back;
  ASSERT_TRUE(db.FetchIngredient(back, id));
  EXPECT_EQ(back.ingr_desc, "coarse; 100%");
  EXPECT_TRUE(back.ingr_isliquid);
  EXPECT_FALSE(db.FetchIngredient(back, 999));
  // A failed fetch resets ingr_id to 0 in the record passed in.
  EXPECT_EQ(back.ingr_id, 0);
}

TEST_F(RecipeStore, DuplicateRecipeCopiesRowAndLines) {
  const qint64 id = Node("Base", 1, rtRecipe, 3);
  const qint64 c = Cat("Elsewhere", 1);
  const qint64 copy = db.DuplicateRecipe(id, c, "Copy of Base");
  // The copy gets a new id higher than the source.
  ASSERT_GT(copy, id);
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, copy));
  EXPECT_EQ(r.Title(), "Copy of Base");
  EXPECT_EQ(r.CategoryID(), c);
  EXPECT_EQ(r.Ingredients().Count(), 3);
  EXPECT_EQ(db.DuplicateRecipe(id, c, "  ") > 0, true);
  EXPECT_EQ(db.RecipeIDbyName("Base") > 0, true);
  EXPECT_EQ(N("SELECT count(*) FROM recipe WHERE recipe_title = 'Base'"), 2);
  // Copying an unknown id gives 0.
  EXPECT_EQ(db.DuplicateRecipe(999, c, "x"), 0);
}

TEST_F(RecipeStore, LoadingTellsTheWindowNothingAndSavingTellsItOnce) {
  const qint64 id = Node("Quiet", 1, rtRecipe, 2);
  TMsgSink sink;
  TTolvaneRecipe r;
  r.MsgReceiver = &sink;
  ASSERT_TRUE(db.FetchRecipe(r, id));
  // Fetching posts nothing to the receiver and keeps the receiver set on the object.
  EXPECT_TRUE(sink.Take().isEmpty());
  EXPECT_EQ(r.MsgReceiver.data(), &sink);
  r.SetTitle("Loud");
  ASSERT_TRUE(db.SaveRecipe(r));
  // One save posts the need-to-save message and then the saved message, once each, in that order.
  EXPECT_EQ(sink.Take(), (QList<int>{WM_RECIPE_NEED_TO_SAVE, WM_RECIPE_SAVED}));
}
