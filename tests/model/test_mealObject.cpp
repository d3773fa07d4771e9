/*
 * Checks the meal object: its eight meal-type flags as Y/N text, Assign and Clear, consolidating
 * ingredient lines across recipes, and sorting the consolidated list. Recipes are built from
 * tuples by a helper, and the Ids helper reduces a list to its ingredient ids for comparison.
 */
#include "model/classRecipe.h"

#include <gtest/gtest.h>

using namespace vlk;

namespace {

// Each tuple is id, name, weight, measure, measure type.
TTolvaneRecipe *Recipe(std::initializer_list<std::tuple<int, const char *, double, double, const char *>> lines) {
  auto *r = new TTolvaneRecipe;
  for (const auto &[id, name, wt, msr, type] : lines) {
    auto *l = new TIngredient;
    l->SetIngr_ID(id);
    l->SetIngr_Name(QString::fromLatin1(name));
    l->Ingr_WT = wt;
    l->Ingr_Msr = msr;
    l->Ingr_MsrType = QString::fromLatin1(type);
    r->Ingredients().Add(l);
  }
  return r;
}

TEST(RecipeMenu, MealTypeText) {
  TTolvaneRecipeMenu m;
  EXPECT_EQ(m.MealTypeToStr(), QStringLiteral("NNNNNNNN"));
  m.MealTypeLunch = true;
  m.MealTypeBoxLunch = true;
  // Lunch is the second flag and box lunch the eighth.
  EXPECT_EQ(m.MealTypeToStr(), QStringLiteral("NYNNNNNY"));

  // Parsing ignores case and surrounding spaces, fills missing flags with N, ignores characters
  // beyond eight, and reads anything but Y as N, as "xYnY" shows.
  const struct {
    const char *text;
    const char *flags;  // as MealTypeToStr gives them back
  } cases[] = {{"ny", "NYNNNNNN"},       {"", "NNNNNNNN"},         {"YYYYYYYY", "YYYYYYYY"},
               {" nnyn ", "NNYNNNNN"},   {"NNNNNNNYYY", "NNNNNNNY"}, {"xYnY", "NYNY" "NNNN"},
               {"NNNNYNYN", "NNNNYNYN"}, {"NNNNNYNN", "NNNNNYNN"}};
  for (const auto &c : cases) {
    m.StrToMealType(QString::fromLatin1(c.text));
    EXPECT_EQ(m.MealTypeToStr().toStdString(), c.flags) << c.text;
  }
  // Breakfast is the first flag and brunch the fourth.
  m.StrToMealType(QStringLiteral("YNNYNNNN"));
  EXPECT_TRUE(m.MealTypeBreakfast);
  EXPECT_TRUE(m.MealTypeBrunch);
  EXPECT_FALSE(m.MealTypeLunch);
}

TEST(RecipeMenu, ClearAndAssign) {
  QObject window;
  TTolvaneRecipeMenu m;
  m.MenuID = 4;
  m.CategoryID = 4;
  m.CategoryName = QStringLiteral("Meals");
  m.Title = QStringLiteral("Lunch Monday");
  m.Desc = QStringLiteral("d");
  m.Yield = 120;
  m.Notes = QStringList{QStringLiteral("n")};
  m.PrepareForDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
  m.ServingPeriod = QStringLiteral("1130-1300");
  m.ServingUnitName = QStringLiteral("Ward 3");
  m.RecordType = 4;
  m.EventID = 9;
  m.MealTypeDinner = true;
  m.UseMetric = true;
  m.SetInfoTemplate({QStringLiteral("<info>")});
  m.SetIngrTemplate({QStringLiteral("<ingr>")});
  m.InfoTemplateFileName = QStringLiteral("info.html");
  m.MsgReceiver = &window;
  m.NeedToSave = true;
  m.Recipes().Add(Recipe({{7, "Salt", 1, 0, "MSR"}}));
  EXPECT_FALSE(m.IsNew());

  TTolvaneRecipeMenu copy;
  copy.IngrTemplateFileName = QStringLiteral("mine.html");
  // Assign copies the data and the receiver but not the template file names: copy keeps its own
  // ingredient file name and its empty info file name.
  copy.Assign(m);
  EXPECT_EQ(copy.MenuID, 4);
  EXPECT_EQ(copy.Title, m.Title);
  EXPECT_EQ(copy.Yield, 120);
  EXPECT_EQ(copy.Notes, m.Notes);
  EXPECT_EQ(copy.PrepareForDate, m.PrepareForDate);
  EXPECT_EQ(copy.ServingUnitName, m.ServingUnitName);
  EXPECT_EQ(copy.RecordType, 4);
  EXPECT_TRUE(copy.MealTypeDinner);
  EXPECT_TRUE(copy.UseMetric);
  EXPECT_EQ(copy.InfoTemplate(), m.InfoTemplate());
  EXPECT_EQ(copy.IngrTemplate(), m.IngrTemplate());
  EXPECT_TRUE(copy.InfoTemplateFileName.isEmpty());
  EXPECT_EQ(copy.IngrTemplateFileName, QStringLiteral("mine.html"));
  EXPECT_EQ(copy.MsgReceiver, &window);
  EXPECT_TRUE(copy.NeedToSave);
  ASSERT_EQ(copy.Recipes().Count(), 1);
  // The recipes are new objects, so later changes to m do not reach copy.
  EXPECT_NE(copy.Recipes().Items(0), m.Recipes().Items(0));
  EXPECT_EQ(copy.Recipes().Items(0)->Ingredients().Items(0)->Ingr_Name(), QStringLiteral("Salt"));

  // Clear resets the data, with RecordType going to 3, but keeps the templates, their file names
  // and the receiver. It does not touch copy.
  m.Clear();
  EXPECT_EQ(m.MenuID, 0);
  EXPECT_TRUE(m.IsNew());
  EXPECT_TRUE(m.Title.isEmpty());
  EXPECT_EQ(m.RecordType, 3);
  EXPECT_EQ(m.EventID, 0);
  EXPECT_FALSE(m.MealTypeDinner);
  EXPECT_FALSE(m.UseMetric);
  EXPECT_FALSE(m.PrepareForDate.isValid());
  EXPECT_EQ(m.Recipes().Count(), 0);
  EXPECT_TRUE(m.Notes.isEmpty());
  EXPECT_FALSE(m.NeedToSave);
  EXPECT_EQ(m.InfoTemplate(), QStringList{QStringLiteral("<info>")});  // templates stay
  EXPECT_EQ(m.InfoTemplateFileName, QStringLiteral("info.html"));
  EXPECT_EQ(m.MsgReceiver, &window);
  EXPECT_EQ(copy.Recipes().Count(), 1);
}

QList<int> Ids(const TIngrRecArray &a) {
  QList<int> ids;
  for (const auto &e : a)
    ids.append(e.IngrID);
  return ids;
}

TEST(RecipeMenu, FetchIngrListConsolidatesByIdAndMeasureType) {
  TTolvaneRecipeMenu m;
  // The list is filled in advance to show that FetchIngrList empties it before it adds entries.
  TIngrRecArray list{TIngrRec{}};
  EXPECT_EQ(m.FetchIngrList(list, INGR_SORT_ID, false), 0);  // empty meal empties the array
  EXPECT_TRUE(list.isEmpty());

  m.Recipes().Add(Recipe({{7, "Onion", 2, 0.5, "MSR"}, {3, "Salt", 0, 0.01, "MSR"}, {9, "Eggs", 0, 12, "each"}}));
  // A recipe with no lines contributes nothing.
  m.Recipes().Add(new TTolvaneRecipe);  // a document has no lines
  m.Recipes().Add(Recipe({{7, "onion, diced", 3, 0.25, "MSR"}, {9, "Eggs", 0, 0.25, "MSR"}, {9, "", 1, 6, "each"}}));

  // Lines merge only when both id and measure type match, giving four entries. Onion sums to
  // weight 2+3=5 and measure 0.5+0.25=0.75 under the first line's name. The two "each" egg lines
  // sum to 12+6=18.
  EXPECT_EQ(m.FetchIngrList(list, INGR_SORT_ID, false), 4);
  // The two id-9 entries keep their order of first appearance, "each" before "MSR".
  ASSERT_EQ(Ids(list), QList<int>({3, 7, 9, 9}));
  EXPECT_EQ(list[1].IngrName, QStringLiteral("Onion"));  // the first line's name
  EXPECT_DOUBLE_EQ(list[1].IngrWt, 5);
  EXPECT_DOUBLE_EQ(list[1].IngrMsr, 0.75);
  EXPECT_EQ(list[1].IngrMsrType, QStringLiteral("MSR"));
  // Gallons and counts of the same ingredient stay apart.
  EXPECT_EQ(list[2].IngrMsrType, QStringLiteral("each"));
  EXPECT_DOUBLE_EQ(list[2].IngrMsr, 18);
  EXPECT_DOUBLE_EQ(list[2].IngrWt, 1);
  EXPECT_EQ(list[2].IngrName, QStringLiteral("Eggs"));
  EXPECT_EQ(list[3].IngrMsrType, QStringLiteral("MSR"));
  EXPECT_DOUBLE_EQ(list[3].IngrMsr, 0.25);
  EXPECT_FALSE(list[3].IngrIsLiquid);
}

// Equal keys keep their order of first appearance when ascending. Descending is the ascending
// result reversed, so equal keys come out in reverse order.
TEST(RecipeMenu, SortIngrListKeepsFirstAppearanceForEqualKeys) {
  const auto rec = [](int id, const char *name, double wt, double msr) {
    TIngrRec r;
    r.IngrID = id;
    r.IngrName = QString::fromLatin1(name);
    r.IngrWt = wt;
    r.IngrMsr = msr;
    return r;
  };
  // In order of first appearance.
  const TIngrRecArray meal{rec(5, "apples", 0, 1), rec(2, "Zucchini", 3, 0), rec(9, "beans", 0, 2),
                           rec(1, "Zucchini", 1, 0), rec(4, "Apples", 3, 0.5)};
  const struct {
    TIngrSortBy key;
    bool descending;
    QList<int> ids;
  } cases[] = {
      {INGR_SORT_ID, false, {1, 2, 4, 5, 9}},
      {INGR_SORT_ID, true, {9, 5, 4, 2, 1}},
      {INGR_SORT_NAME, false, {4, 2, 1, 5, 9}},   // ordinal: capitals first
      {INGR_SORT_NAME, true, {9, 5, 1, 2, 4}},    // equal names in reverse order of appearance
      {INGR_SORT_WT, false, {5, 9, 1, 2, 4}},     // no weight first
      {INGR_SORT_WT, true, {4, 2, 1, 9, 5}},      // no weight last
      {INGR_SORT_MSR, false, {2, 1, 4, 5, 9}},
      {INGR_SORT_MSR, true, {9, 5, 4, 1, 2}},
  };
  for (const auto &c : cases) {
    TIngrRecArray a = meal;
    TTolvaneRecipeMenu::SortIngrList(a, c.key, c.descending);
    EXPECT_EQ(Ids(a), c.ids) << "key " << c.key << " descending " << c.descending;
  }
}

} // namespace
