// The headless search: the words' semantics, literal matching of every typed
// character, the categories above the hits, and the same rows as the plain
// join-and-scan statements on a small kitchen.
#include "plainSearch.h"
#include "qstringPrint.h"
#include "searchFixture.h"
#include "search/recipeSearch.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vlk;
using namespace searchtest;

namespace {

class RecipeSearchTest : public TSearchKitchenTest {
protected:
  // Each call runs a fresh search and records a failure without stopping the test. It keeps only
  // rows whose Kind is not 0, so the categories listed above the hits are dropped.
  QSet<qint64> Hits(const TSearchCriteria &aCriteria) {
    TRecipeSearch s(k.rec);
    EXPECT_TRUE(s.Run(aCriteria)) << s.ErrorText().toStdString();
    QSet<qint64> ids;
    for (const TSearchRow &r : s.Rows())
      if (r.Kind != 0)
        ids.insert(r.Id);
    return ids;
  }
  // Each field is cut to 40 characters, so the 10000-character cases stay readable in failure
  // output.
  static std::string Desc(const TSearchCriteria &c) {
    return (c.AllWords.left(40) + QStringLiteral("|") + c.Phrase.left(40) + QStringLiteral("|") + c.AnyWords.left(40))
        .toStdString();
  }
  // Each builder fills one of the three text fields in the order AllWords, Phrase, AnyWords, and
  // leaves the kind flags at their defaults: recipes on, documents off.
  static TSearchCriteria All(const QString &aWords) { return {aWords, {}, {}}; }
  static TSearchCriteria Phrase(const QString &aText) { return {{}, aText, {}}; }
  static TSearchCriteria Any(const QString &aWords) { return {{}, {}, aWords}; }

};

TEST_F(RecipeSearchTest, WordsMatchInAnyOrderAndCaseAcrossTheThreeFields) {
  Node(600, kCatMains, 1, QStringLiteral("Rice with chicken"));
  Node(601, kCatMains, 1, QStringLiteral("CHICKEN fried RICE"));
  Node(602, kCatMains, 1, QStringLiteral("Chicken soup"));
  Node(603, kCatMains, 1, QStringLiteral("Pilaf"), QStringLiteral("Brown the chicken, add the rice."));
  Node(604, kCatMains, 1, QStringLiteral("Paella"));
  Ingredient(604, QStringLiteral("Chicken thighs with rice"));
  Node(605, kCatMains, 1, QStringLiteral("Split"));
  Ingredient(605, QStringLiteral("chicken")); // the words in two names: no hit, as in the join
  Ingredient(605, QStringLiteral("rice"));
  // For all words, every word must occur in one field: the title, the method or a single
  // ingredient name. 602 lacks "rice", and 605 splits its words across two lines. In the last
  // case, all-words and any-words hits are united, so 602 joins through "soup".
  const struct {
    TSearchCriteria criteria;
    QSet<qint64> hits;
  } cases[] = {
      {All(QStringLiteral("chicken rice")), {600, 601, 603, 604}},
      {All(QStringLiteral("rice CHICKEN")), {600, 601, 603, 604}},
      {Phrase(QStringLiteral("chicken fried")), {601}},
      {Phrase(QStringLiteral(" Chicken soup ")), {602}},
      {Any(QStringLiteral("soup pilaf")), {602, 603}},
      {Any(QStringLiteral("thighs")), {604}},
      {TSearchCriteria{QStringLiteral("chicken rice"), {}, QStringLiteral("soup")}, {600, 601, 602, 603, 604}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Hits(c.criteria), c.hits) << Desc(c.criteria);
}

TEST_F(RecipeSearchTest, KindsFilterHitsAndCategoriesAreNeverHits) {
  Node(610, kCatMains, 1, QStringLiteral("Chicken rice"));
  Node(611, kCatDocs, 2, QStringLiteral("Chicken rice costs"));
  // "book" matches only the category "Chicken Rice Book", which Hits drops because its Kind is 0.
  TSearchCriteria c{QStringLiteral("chicken rice"), {}, QStringLiteral("book")};
  EXPECT_EQ(Hits(c), (QSet<qint64>{610})); // the category "Chicken Rice Book" matches but is no hit
  c.Documents = true;
  EXPECT_EQ(Hits(c), (QSet<qint64>{610, 611}));
  // With documents on and recipes off only 611 remains; with both kinds off nothing does.
  c.Recipes = false;
  EXPECT_EQ(Hits(c), (QSet<qint64>{611}));
  c.Documents = false;
  EXPECT_TRUE(Hits(c).isEmpty());
}

TEST_F(RecipeSearchTest, ARecipeFoundInSeveralFieldsIsListedOnce) {
  Node(620, kCatMains, 1, QStringLiteral("Lentil stew"), QStringLiteral("Rinse the lentil."));
  Ingredient(620, QStringLiteral("Lentil, red"));
  Ingredient(620, QStringLiteral("Lentil, green"));
  TRecipeSearch s(k.rec);
  ASSERT_TRUE(s.Run(Any(QStringLiteral("lentil"))));
  EXPECT_EQ(s.RecordCount(), 1);
  // The title, the method and two ingredient lines all match 620, yet it is one record. Its row
  // comes with Mains, Soups and the top category, four rows in all.
  EXPECT_EQ(s.Rows().size(), 4); // the hit and its three categories
}

TEST_F(RecipeSearchTest, WhiteSpaceRunsAndEndsChangeNothing) {
  Node(630, kCatMains, 1, QStringLiteral("Bean soup"));
  Node(631, kCatMains, 1, QStringLiteral("Bean salad"));
  Node(632, kCatMains, 1, QStringLiteral("Toast"));
  EXPECT_EQ(Hits(Any(QStringLiteral("soup "))), (QSet<qint64>{630}));
  EXPECT_EQ(Hits(Any(QStringLiteral("  soup \t salad  "))), (QSet<qint64>{630, 631}));
  EXPECT_EQ(Hits(All(QStringLiteral(" bean  soup "))), (QSet<qint64>{630}));
  // Runs of spaces, tabs and newlines split words, and empty pieces are dropped: " a  b\t\nc "
  // gives a, b, c.
  EXPECT_EQ(TRecipeSearch::SplitWords(QStringLiteral(" a  b\t\nc ")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // A no-break or ideographic space, as pasted from elsewhere, separates too.
  EXPECT_EQ(Hits(Any(QStringLiteral("soup") + QChar(0x00A0))), (QSet<qint64>{630}));
  EXPECT_EQ(Hits(All(QStringLiteral("bean") + QChar(0x3000) + QStringLiteral("soup"))), (QSet<qint64>{630}));
}

TEST_F(RecipeSearchTest, EmptyFieldsClearTheResults) {
  Node(640, kCatMains, 1, QStringLiteral("Bread"));
  TRecipeSearch s(k.rec);
  ASSERT_TRUE(s.Run(Any(QStringLiteral("bread"))));
  ASSERT_EQ(s.RecordCount(), 1);
  // Criteria that are all blank still run successfully; the run clears the earlier row and count
  // and sets no error.
  EXPECT_TRUE(s.Run(TSearchCriteria{QStringLiteral("  "), QStringLiteral("\t"), QString()}));
  EXPECT_TRUE(s.Rows().isEmpty());
  EXPECT_EQ(s.RecordCount(), 0);
  EXPECT_TRUE(s.ErrorText().isEmpty());
}

TEST_F(RecipeSearchTest, HitsComeWithTheirFullCategoryPath) {
  Node(650, kCatMains, 1, QStringLiteral("Goulash"), {}, QStringLiteral("G-7"));
  Node(651, kCatSoups, 1, QStringLiteral("Goulash soup"));
  TRecipeSearch s(k.rec);
  ASSERT_TRUE(s.Run(Any(QStringLiteral("goulash"))));
  QSet<qint64> ids;
  for (const TSearchRow &r : s.Rows())
    ids.insert(r.Id);
  // The climb from 650 gives Mains, Soups and the top category, and the climb from 651 reaches
  // Soups again, which is listed once. That makes 5 rows for 2 records.
  EXPECT_EQ(ids, (QSet<qint64>{650, 651, kCatMains, kCatSoups, kCatTop}));
  EXPECT_EQ(s.Rows().size(), 5); // each category once
  EXPECT_EQ(s.RecordCount(), 2);
  const auto goulash = std::find_if(s.Rows().cbegin(), s.Rows().cend(), [](const TSearchRow &r) { return r.Id == 650; });
  // The tolv id is put in front of the title with " - ".
  EXPECT_EQ(goulash->DisplayName(), QStringLiteral("G-7 - Goulash"));
}

TEST_F(RecipeSearchTest, AMissingOrLoopingParentEndsTheClimb) {
  // 660's parent 9999 does not exist, so its climb adds nothing. From 663 the climb goes to 661,
  // then 662, then back to 661, where it stops, giving 4 rows.
  Node(660, 9999, 1, QStringLiteral("Orphan tart"));
  Node(661, 662, 0, QStringLiteral("Loop A"));
  Node(662, 661, 0, QStringLiteral("Loop B"));
  Node(663, 661, 1, QStringLiteral("Looped tart"));
  TRecipeSearch s(k.rec);
  ASSERT_TRUE(s.Run(Any(QStringLiteral("tart"))));
  QSet<qint64> ids;
  for (const TSearchRow &r : s.Rows())
    ids.insert(r.Id);
  EXPECT_EQ(ids, (QSet<qint64>{660, 661, 662, 663}));
  EXPECT_EQ(s.Rows().size(), 4);
}

// Each text is found literally or not at all, never an error, and changes nothing.
TEST_F(RecipeSearchTest, TypedCharactersMatchThemselves) {
  // 10000 percent signs, and later 10000 accented letters, must match nothing without raising an
  // error.
  const QString longWord(10000, QLatin1Char('%'));
  Node(670, kCatMains, 1, QStringLiteral("O'Brien stew"));
  Node(671, kCatMains, 1, QStringLiteral("say \"hi\" salad"));
  Node(672, kCatMains, 1, QStringLiteral("50% rye"));
  Node(673, kCatMains, 1, QStringLiteral("5000 rye"));
  Node(674, kCatMains, 1, QStringLiteral("a_b mix"));
  Node(675, kCatMains, 1, QStringLiteral("axb mix"));
  Node(676, kCatMains, 1, QStringLiteral("c\\d dip"));
  Node(677, kCatMains, 1, QStringLiteral("cd dip"));
  Node(678, kCatMains, 1, QStringLiteral("'; DROP TABLE recipe; -- pie"));
  const struct {
    QString text;
    QSet<qint64> hits;
  } cases[] = {
      {QStringLiteral("O'Brien"), {670}},
      {QStringLiteral("say \"hi\""), {671}},
      {QStringLiteral("50%"), {672}},
      {QStringLiteral("a_b"), {674}},
      {QStringLiteral("c\\d"), {676}},
      {QStringLiteral("'; DROP TABLE recipe; --"), {678}},
      {QStringLiteral("%"), {672}},
      {QStringLiteral("_"), {674}},
      {longWord, {}},
      {QString(10000, QChar(0x00E9)), {}},
  };
  for (const auto &c : cases) {
    // Every text is tried as all words, as a phrase and as any words. "%" and "_" must match only
    // titles that contain them literally, so 5000 rye and axb mix never appear.
    for (const TSearchCriteria &crit : {All(c.text), Phrase(c.text), Any(c.text)}) {
      TRecipeSearch s(k.rec);
      EXPECT_TRUE(s.Run(crit)) << Desc(crit) << ": " << s.ErrorText().toStdString();
      QSet<qint64> ids;
      for (const TSearchRow &r : s.Rows())
        if (r.Kind != 0)
          ids.insert(r.Id);
      // Texts with spaces are several words for all/any words; those are
      // checked as a phrase only.
      if (crit.Phrase.isEmpty() && TRecipeSearch::SplitWords(c.text).size() > 1)
        continue;
      EXPECT_EQ(ids, c.hits) << Desc(crit);
    }
  }
  // All nine rows are still there, so no search text was run as a statement.
  EXPECT_EQ(k.rec.FetchScalar(QStringLiteral("SELECT COUNT(*) FROM recipe WHERE recipe_id BETWEEN 670 AND 678"))
                ->toInt(),
            9);
}

TEST_F(RecipeSearchTest, AFailingStatementIsToldAndKeepsTheRowsFound) {
  Node(680, kCatMains, 1, QStringLiteral("Fig jam"));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("PRAGMA foreign_keys = OFF")));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("DROP TABLE rec_ingr")));
  TRecipeSearch s(k.rec);
  // Run returns false and names the dropped table in its error, yet keeps the title hit and its
  // count of 1.
  EXPECT_FALSE(s.Run(Any(QStringLiteral("fig"))));
  EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("rec_ingr"))) << s.ErrorText().toStdString();
  // The ingredient look-up failed; the title still finds the jam.
  ASSERT_FALSE(s.Rows().isEmpty());
  EXPECT_EQ(s.Rows().first().Id, 680);
  EXPECT_EQ(s.RecordCount(), 1);
}

TEST_F(RecipeSearchTest, StrayIdsInADamagedFileAreStillFoundByIngredient) {
  // The id 2^40 is beyond the 32-bit range. The extra ingredient line below points at recipe -1,
  // which does not exist, and must not appear among the hits.
  const qint64 huge = qint64(1) << 40;
  Node(huge, kCatMains, 1, QStringLiteral("Paella"));
  Ingredient(huge, QStringLiteral("saffron threads"));
  Node(690, kCatMains, 1, QStringLiteral("Saffron rice"));
  Ingredient(690, QStringLiteral("saffron threads"));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("PRAGMA foreign_keys = OFF")));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("INSERT INTO rec_ingr (recipe_id, ingr_id, rec_ingr_position) SELECT -1, "
                                             "ingr_id, 0 FROM ingredients WHERE ingr_name = 'saffron threads'")));
  EXPECT_EQ(Hits(Any(QStringLiteral("threads"))), (QSet<qint64>{huge, 690}));
  TRecipeSearch s(k.rec);
  ASSERT_TRUE(s.Run(All(QStringLiteral("threads"))));
  // Contains answers for the hits and for the categories above them.
  EXPECT_TRUE(s.Contains(huge));
  EXPECT_TRUE(s.Contains(kCatMains));
}

// An ingredient line whose recipe number is missing or not a whole number
// (a damaged file) belongs to no recipe, as in the join: it must not be
// read as recipe 0 or as the number its text starts with.
TEST_F(RecipeSearchTest, IngredientLinesWithoutAWholeRecipeNumberFindNothing) {
  // Recipes 0 and 601 exist, so reading a bad recipe number as 0 or as 601 would produce a hit.
  // The values tried are null, "601x", 601.5 and " 601 and more".
  Node(0, kCatMains, 1, QStringLiteral("Plain stew"));
  Node(601, kCatMains, 1, QStringLiteral("Plain broth"));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("PRAGMA foreign_keys = OFF")));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("INSERT INTO ingredients (ingr_name) VALUES ('saffron')")));
  const QVariant recipeIds[] = {QVariant(), QStringLiteral("601x"), 601.5, QStringLiteral(" 601 and more")};
  for (const QVariant &recipe : recipeIds) {
    // rec_ingr is emptied on each pass, so only the current value's line is present.
    ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("DELETE FROM rec_ingr")));
    ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("INSERT INTO rec_ingr (recipe_id, ingr_id, rec_ingr_position) "
                                               "SELECT ?, ingr_id, 0 FROM ingredients WHERE ingr_name = 'saffron'"),
                                {recipe}));
    QString error;
    const QVector<TSearchRow> plain =
        RunPlain(k.rec, PlainStatements(Any(QStringLiteral("saffron")), QStringLiteral("1")), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(plain.isEmpty()) << recipe.toString().toStdString();
    EXPECT_EQ(Hits(Any(QStringLiteral("saffron"))), QSet<qint64>()) << recipe.toString().toStdString();
  }
}

TEST_F(RecipeSearchTest, SameRowsAsThePlainStatements) {
  const QStringList words = {QStringLiteral("apple"), QStringLiteral("pear"), QStringLiteral("plum"),
                             QStringLiteral("fig"), QStringLiteral("Apple Pear")};
  const qint64 parents[] = {kCatMains, kCatSoups, kCatDocs};
  qint64 id = 700;
  // Sixty nodes, ids 700 to 759, cycle through the words, the parents and the kinds; every fourth
  // node is a document. For example, i=0 gives title "apple dish 0", method "apple cooked apple",
  // ingredient "apple apple", kind 2, under Mains.
  for (int i = 0; i < 60; ++i, ++id) {
    const QString title = words[i % 5] + QStringLiteral(" dish ") + QString::number(i % 7);
    const QString method = words[(i / 5) % 5] + QStringLiteral(" cooked ") + words[(i / 3) % 4];
    Node(id, parents[i % 3], 1 + (i % 4 == 0), title, method);
    Ingredient(id, words[(i / 2) % 5] + QStringLiteral(" ") + words[(i / 7) % 4]);
  }
  const TSearchCriteria cases[] = {
      All(QStringLiteral("apple pear")),   Any(QStringLiteral("plum fig")), Phrase(QStringLiteral("pear dish")),
      Phrase(QStringLiteral("cooked fig")), TSearchCriteria{QStringLiteral("APPLE"), QStringLiteral("dish 3"), QStringLiteral("fig plum")},
  };
  for (TSearchCriteria c : cases) {
    // Documents is turned on so that both kinds match the plain statements' "1,2".
    c.Documents = true;
    QString error;
    const QVector<TSearchRow> plain = RunPlain(k.rec, PlainStatements(c, QStringLiteral("1,2")), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    TRecipeSearch s(k.rec);
    ASSERT_TRUE(s.Run(c));
    ASSERT_GT(plain.size(), 0);
    EXPECT_EQ(s.RecordCount(), plain.size());
    // The hits, each once, then the categories above them.
    QVector<TSearchRow> hits = s.Rows().mid(0, plain.size()), expected = plain;
    for (QVector<TSearchRow> *v : {&hits, &expected})
      std::sort(v->begin(), v->end(), [](const TSearchRow &a, const TSearchRow &b) { return a.Id < b.Id; });
    EXPECT_TRUE(hits == expected) << Desc(c);
    for (const TSearchRow &r : s.Rows().mid(plain.size()))
      EXPECT_EQ(r.Kind, 0) << r.Id;
  }
}

TEST_F(RecipeSearchTest, TheIngredientLookUpReadsTheIndexAlone) {
  // The plan's fourth column is its detail text. The check requires a covering index, so the
  // look-up reads recipe ids from the index without touching rec_ingr's rows.
  TSqlQuery q(k.rec, QStringLiteral("EXPLAIN QUERY PLAN SELECT recipe_id FROM rec_ingr WHERE ingr_id IN "
                                    "(SELECT ingr_id FROM ingredients WHERE tolv_contains(ingr_name, 'a'))"));
  QString plan;
  while (q.Next())
    plan += q.Text(3) + QLatin1Char('\n');
  EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX idx_rec_ingr_ingr_recipe"))) << plan.toStdString();
}

} // namespace
