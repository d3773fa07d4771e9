// The ranked search: its word index kept equal to a fresh build by every
// kind of write (and untouched by a rolled-back one), typed text that never
// becomes query syntax, and the order of the hits.
#include "qstringPrint.h"
#include "searchFixture.h"
#include "search/recipeSearch.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "storage/recipeBulkWriter.h"
#include "storage/recipeSearchIndex.h"

#include <QMap>
#include <functional>
#include <gtest/gtest.h>

using namespace vlk;
using namespace searchtest;

namespace {

// Adds three nodes to the base fixture's kitchen. Recipes 800 and 801 have titles, method text and
// ingredient lines. Node 802 sits in the documents category with kind 2 and HTML method text.
class SearchIndexTest : public TSearchKitchenTest {
protected:
  void SetUp() override {
    // Stops before adding nodes if the base setup failed fatally.
    ASSERT_NO_FATAL_FAILURE(TSearchKitchenTest::SetUp());
    Node(800, kCatMains, 1, QStringLiteral("Chicken rice bowl"), QStringLiteral("Steam the rice."));
    Ingredient(800, QStringLiteral("Chicken thighs"));
    Ingredient(800, QStringLiteral("Rice, long grain"));
    Node(801, kCatSoups, 1, QStringLiteral("Lentil soup"), QStringLiteral("Simmer the lentils."));
    Ingredient(801, QStringLiteral("Lentils, red"));
    Node(802, kCatDocs, 2, QStringLiteral("Costing rules"), QStringLiteral("<p>Rice by weight</p>"));
  }

  // What the index holds once up to date, by recipe.
  QMap<qint64, QStringList> Held() {
    TRecipeSearchIndex index(k.rec);
    EXPECT_TRUE(index.Update()) << index.ErrorText().toStdString();
    QMap<qint64, QStringList> held;
    for (const qint64 id : index.StoredIds())
      held.insert(id, index.Stored(id));
    return held;
  }
  // The index as it is, then as a fresh build gives it.
  void ExpectInStep(const char *aAfter) {
    // The first snapshot comes from the index as the writes left it. The second comes after a full
    // Rebuild. The two are equal only if the writes kept the index exactly right.
    const auto held = Held();
    TRecipeSearchIndex index(k.rec);
    ASSERT_TRUE(index.Rebuild()) << index.ErrorText().toStdString();
    EXPECT_EQ(held, Held()) << "after " << aAfter;
  }
  qint64 IngredientID(const QString &aName) {
    // Looks up an ingredient by its exact name. With no such row, value_or gives an empty
    // QVariant, which turns into 0.
    return k.rec.FetchScalar(QStringLiteral("SELECT ingr_id FROM ingredients WHERE ingr_name = ?"), {aName})
        .value_or(QVariant())
        .toLongLong();
  }
  static void AddLine(TTolvaneRecipe &aRecipe, qint64 aIngr) {
    // Adds a line that carries only an ingredient id, which is enough to change the recipe's
    // ingredient text.
    auto *l = new TIngredient;
    l->SetIngr_ID(aIngr);
    aRecipe.Ingredients().Add(l);
  }
  QVector<qint64> Ranked(const TSearchCriteria &aCriteria) {
    // Runs the ranked search and returns the hit ids in the order the search gives them.
    TRecipeSearch s(k.rec);
    EXPECT_TRUE(s.RunRanked(aCriteria)) << s.ErrorText().toStdString();
    QVector<qint64> ids;
    for (const TSearchRow &r : s.Rows())
      ids << r.Id;
    return ids;
  }
};

TEST_F(SearchIndexTest, EveryWriteKeepsTheIndexEqualToAFreshBuild) {
  // No index exists until something first asks for it.
  ASSERT_FALSE(TRecipeSearchIndex(k.rec).Exists());
  const auto first = Held(); // built on first use
  EXPECT_EQ(first.keys(), (QList<qint64>{800, 801, 802}));
  EXPECT_EQ(first.value(800),
            (QStringList{"Chicken rice bowl", "Chicken thighs Rice, long grain", "Steam the rice."}));
  // Set by the first write and read by the second, so the table below must run in its given order.
  qint64 saved = 0;
  // Named writes run in order, each on the data the earlier ones left. For example, the catalogue
  // rename needs "Chicken thighs", and the edit at 151 only uses it.
  const struct {
    const char *name;
    std::function<bool()> write;
  } writes[] = {
      {"a new recipe saved",
       [&] {
         TTolvaneRecipe r;
         r.SetTitle(QStringLiteral("Barley pilaf"));
         r.SetMethod({QStringLiteral("Toast the barley.")});
         AddLine(r, IngredientID(QStringLiteral("Lentils, red")));
         // The save places the new recipe under kCatMains and fills in its RecipeID, which the
         // next step reads back.
         const bool ok = k.rec.SaveRecipe(r, kCatMains);
         saved = r.RecipeID();
         return ok;
       }},
      {"a recipe edited and its lines replaced",
       [&] {
         TTolvaneRecipe r;
         if (!k.rec.FetchRecipe(r, saved))
           return false;
         r.SetTitle(QStringLiteral("Barley risotto"));
         r.SetMethod({QStringLiteral("Stir often.")});
         // Clearing the lines and adding one replaces the whole ingredient list, so the index must
         // drop "Lentils, red" and take "Chicken thighs" for this recipe.
         r.Ingredients().Clear();
         AddLine(r, IngredientID(QStringLiteral("Chicken thighs")));
         return k.rec.SaveRecipe(r);
       }},
      {"a rename", [&] { return k.rec.RenameNode(801, QStringLiteral("Red lentil soup"), {}, false); }},
      {"a catalogue name changed",
       [&] {
         // A catalogue rename changes the indexed ingredient text of every recipe that uses the
         // ingredient: here 800 and the edited recipe.
         TDM_Tolvane_Ingr_Rec i;
         if (!k.rec.FetchIngredient(i, IngredientID(QStringLiteral("Chicken thighs"))))
           return false;
         i.ingr_name = QStringLiteral("Chicken legs");
         return k.rec.UpdateIngredient(i);
       }},
      {"a copy of a subtree", [&] { return k.rec.DuplicateTree(kCatSoups, kCatTop, QStringLiteral("Soups 2")) > 0; }},
      {"moved to the trash and back", [&] { return k.rec.MoveToTrash(800) && k.rec.RestoreRecipe(800, kCatMains); }},
      {"a subtree deleted", [&] { return k.rec.DeleteRecipe(kCatMains); }},
      {"the trash emptied", [&] { return k.rec.MoveToTrash(802) && k.rec.EmptyTheTrash(); }},
      {"an import, one recipe taken back",
       [&] {
         // The whole import runs in one transaction, committed at 190.
         TSqlTransaction trans(k.rec);
         TRecipeBulkWriter w(k.rec);
         if (!w.Start())
           return false;
         for (const bool keep : {true, false}) {
           TDM_Tolvane_Recipe_Rec rec;
           rec.recipe_parent_id = kCatSoups;
           rec.recipe_title = keep ? QStringLiteral("Imported chowder") : QStringLiteral("Broken import");
           rec.recipe_method = QStringLiteral("Simmer.");
           if (!w.BeginRecipe() || !w.InsertRecipe(rec))
             return false;
           // The writer gives an optional ingredient id; an empty one ends the step as failed.
           const auto ingr = w.Ingredient(keep ? QStringLiteral("Clams") : QStringLiteral("Nothing"));
           if (!ingr)
             return false;
           TDM_Tolvane_Recipe_Ingr_Rec line;
           line.recipe_id = rec.recipe_id;
           line.ingr_id = *ingr;
           line.rec_ingr_position = 1;
           if (!w.InsertLink(line) || !w.EndRecipe(keep))
             return false;
         }
         return trans.Commit();
       }},
  };
  // Each write must succeed, and afterwards the index must equal a fresh build. The write's name
  // labels any failure.
  for (const auto &w : writes) {
    ASSERT_TRUE(w.write()) << w.name << ": " << k.rec.LastError().toStdString();
    ExpectInStep(w.name);
  }
  const auto held = Held();
  EXPECT_TRUE(std::any_of(held.cbegin(), held.cend(),
                          [](const QStringList &t) { return t.value(0) == QLatin1String("Imported chowder"); }));
  EXPECT_FALSE(std::any_of(held.cbegin(), held.cend(),
                           [](const QStringList &t) { return t.value(0) == QLatin1String("Broken import"); }));
}

// The save and delete inside the rolled-back transaction leave nothing pending. The index also
// matches the snapshot taken before them.
TEST_F(SearchIndexTest, ARolledBackSaveLeavesTheIndexAsItWas) {
  const auto before = Held();
  {
    TSqlTransaction trans(k.rec);
    TTolvaneRecipe r;
    ASSERT_TRUE(k.rec.FetchRecipe(r, 801));
    r.SetTitle(QStringLiteral("Never kept"));
    ASSERT_TRUE(k.rec.SaveRecipe(r));
    ASSERT_TRUE(k.rec.DeleteRecipe(800));
    trans.Rollback();
  }
  EXPECT_EQ(TRecipeSearchIndex(k.rec).Pending(), 0);
  EXPECT_EQ(Held(), before);
}

TEST_F(SearchIndexTest, ACancelledBuildGoesOnNextTimeAndRebuildOnlyWhenPresent) {
  TRecipeSearchIndex index(k.rec);
  // Rebuild returns true on a missing index but does not create it. The data module's
  // RebuildSearchIndex does the same at 223.
  ASSERT_TRUE(index.Rebuild()); // nothing to rebuild yet
  EXPECT_FALSE(index.Exists());
  ASSERT_TRUE(k.rec.RebuildSearchIndex());
  EXPECT_FALSE(index.Exists());
  {
    TSqlTransaction trans(k.rec);
    // Adds 1500 nodes with ids 10000-11499, titled "Stock 0" to "Stock 1499", in one transaction.
    for (int i = 0; i < 1500; ++i)
      Node(10000 + i, kCatSoups, 1, QStringLiteral("Stock %1").arg(i));
    ASSERT_TRUE(trans.Commit());
  }
  QVector<int> told;
  // The callback runs once per batch. The first call returns true (size 1 < 2) and the second
  // returns false, so the build stops after one batch. Update then returns false and reports
  // Cancelled.
  EXPECT_FALSE(index.Update([&](int aDone, int) {
    told << aDone;
    return told.size() < 2; // stop after the first batch
  }));
  EXPECT_TRUE(index.Cancelled());
  EXPECT_TRUE(index.Exists());
  EXPECT_GT(index.Pending(), 0);
  // A ranked search finishes the pending part of the build first. Pending is 0 afterwards, and
  // only 11499 holds both "stock" and a word starting "1499".
  EXPECT_EQ(Ranked({QStringLiteral("stock 1499"), {}, {}}), (QVector<qint64>{11499}));
  EXPECT_EQ(index.Pending(), 0);
  bool cancelled = false;
  // A rebuild whose callback returns false fails. The next full rebuild holds the 3 fixture nodes
  // plus the 1500 stock nodes.
  EXPECT_FALSE(k.rec.RebuildSearchIndex([&](int, int) {
    cancelled = true;
    return false;
  }));
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(k.rec.RebuildSearchIndex());
  EXPECT_EQ(index.StoredIds().size(), 3 + 1500);

  TRecipeSearch s(k.rec); // many hits: all counted, the best listed
  // The third field matches any word, so "stock" hits all 1500 nodes. RecordCount counts them all,
  // but Rows is capped at kRankedListed. 11499, which holds both words, comes first.
  ASSERT_TRUE(s.RunRanked({{}, {}, QStringLiteral("stock 1499")}));
  EXPECT_EQ(s.RecordCount(), 1500);
  ASSERT_EQ(s.Rows().size(), TRecipeSearch::kRankedListed);
  EXPECT_EQ(s.Rows().first().Id, 11499);
}

TEST_F(SearchIndexTest, TypedTextIsNeverQuerySyntax) {
  Node(810, kCatMains, 1, QStringLiteral("O'Brien potatoes"), QStringLiteral("Say \"hi\" to 50% of a_b."));
  Node(811, kCatMains, 1, QStringLiteral("Fish or chips"));
  Node(812, kCatMains, 1, QStringLiteral("Near east salad"), QStringLiteral("title:none"));
  // Runs the text through the second field only to check that it gives no error. The ids returned
  // come from the first field.
  auto found = [&](const QString &aText) {
    TRecipeSearch phrase(k.rec);
    EXPECT_TRUE(phrase.RunRanked({{}, aText, {}})) << phrase.ErrorText().toStdString();
    return Ranked({aText, {}, {}});
  };
  // Found as the words they hold, or not at all; never an error.
  for (const QString &text : {QStringLiteral("O'Brien"), QStringLiteral("say \"hi\""), QStringLiteral("50%"),
                              QStringLiteral("a_b")})
    EXPECT_EQ(found(text), QVector<qint64>{810}) << text.toStdString();
  // These hold words that no recipe contains, or no words at all. They must give an empty result,
  // not an error.
  for (const QString &text : {QStringLiteral("'; DROP TABLE recipe; --"), QString(10000, QLatin1Char('q')),
                              QStringLiteral("\""), QStringLiteral("*"), QStringLiteral("-")})
    EXPECT_TRUE(found(text).isEmpty()) << text.left(40).toStdString();
  // Operators and column names of the index are plain words.
  const struct {
    QString text;
    QVector<qint64> hits;
  } syntax[] = {
      {QStringLiteral("OR"), {811}},        {QStringLiteral("fish OR"), {811}},
      {QStringLiteral("NEAR"), {812}},      {QStringLiteral("near NEAR/2 salad"), {}},
      {QStringLiteral("-chips fish"), {811}}, {QStringLiteral("title:none"), {812}},
      {QStringLiteral("^fish"), {811}},
  };
  // Each case shows an operator read as a word. "near NEAR/2 salad" is empty because no text of
  // 812 holds the word "2". "title:none" finds 812 through its method text.
  for (const auto &c : syntax)
    EXPECT_EQ(found(c.text), c.hits) << c.text.toStdString();
  // Recipe 810 is still there after the texts above.
  EXPECT_EQ(k.rec.FetchScalar(QStringLiteral("SELECT count(*) FROM recipe WHERE recipe_id = 810"))->toInt(), 1);
}

TEST_F(SearchIndexTest, HitsRankByFieldThenByWordsFoundAndShowTheirPath) {
  Node(820, kCatSoups, 1, QStringLiteral("Barley and kale soup"));            // title: both words
  Node(821, kCatSoups, 1, QStringLiteral("Barley stew"));                     // title: one, ingredient: one
  Ingredient(821, QStringLiteral("Kale, curly"));
  Node(822, kCatSoups, 1, QStringLiteral("Green pot"));                       // ingredients: both
  Ingredient(822, QStringLiteral("Kale leaves"));
  Ingredient(822, QStringLiteral("Pearl barley"));
  Node(823, kCatSoups, 1, QStringLiteral("Broth"), QStringLiteral("Add barley, then kale."));
  Node(824, kCatSoups, 1, QStringLiteral("Bean pot"), QStringLiteral("No barley here."));
  Node(825, kCatDocs, 2, QStringLiteral("Barley supplier"));
  Node(826, 9999, 1, QStringLiteral("Stray kale"));
  // All these come from the third field. The order is title hits first (820 with both words, then
  // 821, then 826 whose parent is missing), then ingredients (822), then method (823 with both
  // words, 824 with one). 825 is left out without Documents.
  EXPECT_EQ(Ranked({{}, {}, QStringLiteral("barley kale")}), (QVector<qint64>{820, 821, 826, 822, 823, 824}));
  // All words: found anywhere in the three fields; beginnings of words count.
  EXPECT_EQ(Ranked({QStringLiteral("BARL kal"), {}, {}}), (QVector<qint64>{820, 821, 822, 823}));
  TSearchCriteria both{{}, {}, QStringLiteral("barley")};
  // With Documents set, node 825 joins the hits, ranked among the title hits.
  both.Documents = true;
  TRecipeSearch s(k.rec);
  ASSERT_TRUE(s.RunRanked(both));
  QVector<qint64> ids;
  for (const TSearchRow &r : s.Rows())
    ids << r.Id;
  EXPECT_EQ(ids, (QVector<qint64>{820, 821, 825, 822, 824, 823})); // equal weights by title
  // The path joins the names of the parent chain with " > ".
  EXPECT_EQ(s.CategoryPath(820), QStringLiteral("Chicken Rice Book > Soups"));
  EXPECT_EQ(s.CategoryPath(825), QStringLiteral("Chicken Rice Book > Papers"));
  EXPECT_EQ(s.RecordCount(), 6);
  ASSERT_TRUE(s.RunRanked({{}, {}, QStringLiteral("kale")}));
  // The parent 9999 does not exist, so the path is empty.
  EXPECT_EQ(s.CategoryPath(826), QString()); // its parent is gone: top level
}

} // namespace
