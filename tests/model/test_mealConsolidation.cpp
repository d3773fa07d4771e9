// The consolidated ingredient list of a large generated meal against a
// straightforward rendering of its rules: entries in order of first
// appearance found by a linear search, then the neighbour-exchange sort.
// Many equal names, weights and measures make any ordering slip visible.
#include "model/classRecipe.h"

#include <gtest/gtest.h>

#include <random>

using namespace vlk;

namespace {

TIngrRecArray ReferenceList(const TTolvaneRecipeMenu &aMeal) {
  TIngrRecArray list;
  for (const TTolvaneRecipe *recipe : aMeal.Recipes())
    for (const TIngredient *line : recipe->Ingredients()) {
      qsizetype at = 0;
      while (at < list.size() &&
             !(list[at].IngrID == line->Ingr_ID() && list[at].IngrMsrType == line->Ingr_MsrType))
        ++at;
      if (at == list.size()) {
        TIngrRec rec;
        rec.IngrID = line->Ingr_ID();
        rec.IngrName = line->Ingr_Name();
        rec.IngrMsrType = line->Ingr_MsrType;
        list.append(rec);
      }
      list[at].IngrWt += line->Ingr_WT;
      list[at].IngrMsr += line->Ingr_Msr;
    }
  return list;
}

bool Greater(const TIngrRec &a, const TIngrRec &b, TIngrSortBy aKey) {
  switch (aKey) {
  case INGR_SORT_ID:
    return a.IngrID > b.IngrID;
  case INGR_SORT_NAME:
    return QString::compare(a.IngrName, b.IngrName, Qt::CaseSensitive) > 0;
  case INGR_SORT_WT:
    return a.IngrWt > b.IngrWt;
  case INGR_SORT_MSR:
    return a.IngrMsr > b.IngrMsr;
  }
  return false;
}

void ReferenceSort(TIngrRecArray &aList, TIngrSortBy aKey, bool aDescending) {
  const qsizetype n = aList.size();
  for (qsizetype pass = 0; pass < n; ++pass)
    for (qsizetype i = 0; i + 1 < n; ++i)
      if (Greater(aList[i], aList[i + 1], aKey))
        std::swap(aList[i], aList[i + 1]);
  if (aDescending)
    std::reverse(aList.begin(), aList.end());
}

// 40 recipes of up to 30 lines over 60 ingredients. Names repeat across
// ingredients (and differ only in case), an ingredient comes with several
// measure types, and amounts are sums of quarters, so equal keys abound.
// aUnitNames adds that many more measure types ("unit 1", ...).
void GenerateMeal(TTolvaneRecipeMenu &aMeal, int aUnitNames) {
  const QStringList names{QStringLiteral("Salt"), QStringLiteral("salt"), QStringLiteral("Onion"),
                          QStringLiteral("Zucchini"), QStringLiteral("apples"), QString()};
  QStringList types{QStringLiteral("MSR"), QStringLiteral("MSR"), QStringLiteral("each"),
                    QStringLiteral("WT"), QStringLiteral("can #10"), QString()};
  for (int i = 1; i <= aUnitNames; ++i)
    types << QStringLiteral("unit %1").arg(i);
  std::mt19937 rng(2024);
  for (int r = 0; r < 40; ++r) {
    auto *recipe = new TTolvaneRecipe;
    const int lines = r % 7 == 3 ? 0 : int(rng() % 31);  // some members are documents
    for (int l = 0; l < lines; ++l) {
      auto *line = new TIngredient;
      const int id = 1 + int(rng() % 60);
      line->SetIngr_ID(id);
      // Lines of one ingredient mostly share its name; some carry another.
      const unsigned pick = rng() % 5 == 0 ? unsigned(rng()) : unsigned(id);
      line->SetIngr_Name(names[qsizetype(pick % unsigned(names.size()))]);
      line->Ingr_MsrType = types[(id + int(rng() % 3)) % types.size()];
      line->Ingr_WT = 0.25 * double(rng() % 3);
      line->Ingr_Msr = 0.25 * double(rng() % 3);
      recipe->Ingredients().Add(line);
    }
    aMeal.Recipes().Add(recipe);
  }
}

std::string Describe(const TIngrRec &r) {
  return std::to_string(r.IngrID) + " '" + r.IngrName.toStdString() + "' " + r.IngrMsrType.toStdString() + " " +
         std::to_string(r.IngrWt) + " " + std::to_string(r.IngrMsr);
}

void ExpectSameList(const TIngrRecArray &aActual, const TIngrRecArray &aExpected, const std::string &aWhat) {
  ASSERT_EQ(aActual.size(), aExpected.size()) << aWhat;
  for (qsizetype i = 0; i < aActual.size(); ++i) {
    const TIngrRec &a = aActual[i];
    const TIngrRec &e = aExpected[i];
    // Summed in the same line order, so the sums are equal to the bit.
    const bool same = a.IngrID == e.IngrID && a.IngrName == e.IngrName && a.IngrMsrType == e.IngrMsrType &&
                      a.IngrWt == e.IngrWt && a.IngrMsr == e.IngrMsr && a.IngrIsLiquid == e.IngrIsLiquid;
    ASSERT_TRUE(same) << aWhat << ", entry " << i << ": " << Describe(a) << " instead of " << Describe(e);
  }
}

// Both orders of one meal, checked entry by entry.
void ExpectRulesKept(const TTolvaneRecipeMenu &aMeal, const std::string &aWhich) {
  const TIngrRecArray firstAppearance = ReferenceList(aMeal);
  ASSERT_GT(firstAppearance.size(), 100) << aWhich;  // enough entries for ties in every key
  for (const TIngrSortBy key : {INGR_SORT_ID, INGR_SORT_NAME, INGR_SORT_WT, INGR_SORT_MSR})
    for (const bool descending : {false, true}) {
      const std::string what = aWhich + ", key " + std::to_string(key) + (descending ? " descending" : " ascending");
      TIngrRecArray expected = firstAppearance;
      ReferenceSort(expected, key, descending);
      TIngrRecArray actual{TIngrRec{}};  // filled arrays are emptied first
      EXPECT_EQ(aMeal.FetchIngrList(actual, key, descending), int(expected.size())) << what;
      ExpectSameList(actual, expected, what);

      // Sorting an already sorted list again by another key follows the same rules.
      const TIngrSortBy other = TIngrSortBy((key + 1) % 4);
      TIngrRecArray resorted = actual;
      TTolvaneRecipeMenu::SortIngrList(resorted, other, !descending);
      ReferenceSort(expected, other, !descending);
      ExpectSameList(resorted, expected, what + ", then sorted again");
    }
}

TEST(MealConsolidation, GeneratedMealMatchesTheRulesForEveryKeyAndDirection) {
  // A usual handful of measure types, and far more than a meal normally uses.
  for (const int unitNames : {0, 40}) {
    TTolvaneRecipeMenu meal;
    GenerateMeal(meal, unitNames);
    ExpectRulesKept(meal, std::to_string(unitNames) + " unit names");
  }
}

} // namespace
