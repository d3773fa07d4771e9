#include "model/classRecipe.h"
#include "model/yieldOverride.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vlk;

namespace {

// A stored recipe of the given yield with one line of 10 lb and 2 gal.
void Fill(TTolvaneRecipe &aRecipe, double aYield, double aPounds = 10) {
  aRecipe.SetYield(aYield);
  auto *l = new TIngredient;
  l->SetIngr_Name(QStringLiteral("Rice"));
  l->Ingr_WT = aPounds;
  l->Ingr_Msr = 2;
  aRecipe.Ingredients().Add(l);
  aRecipe.SetNeedToSave(false);
}

TEST(YieldOverride, ScalesOnlyRecipesStatedForAHundredOrBelowOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool enabled;
    int target;
    double yield;
    double shown; // the yield after the rule; the line follows by the same factor
  } cases[] = {
      {false, 250, 100, 100},  {true, 250, 100, 250},   {true, 250, 100.7, 250}, {true, 250, 0.5, 250},
      {true, 250, 50, 50},     {true, 250, 200, 200},   {true, 250, 1100, 1100}, {true, 250, 0, 0},
      {true, 250, -100, -100}, {true, 100, 100, 100},   {true, 0, 100, 100},     {true, -5, 100, 100},
      {true, 40, 100, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.target << " " << c.yield);
    TTolvaneRecipe r;
    Fill(r, c.yield);
    const TYieldOverride rule{c.enabled, c.target};
    EXPECT_EQ(rule.AppliesTo(r), c.shown != c.yield);
    EXPECT_EQ(rule.ApplyTo(r), QString());
    EXPECT_DOUBLE_EQ(r.Yield(), c.shown);
    EXPECT_DOUBLE_EQ(r.Ingredients()[0]->Ingr_WT, c.shown == c.yield ? 10 : 10 * c.shown / c.yield);
    EXPECT_FALSE(r.NeedToSave()) << "shown scaled, nothing to save";
  }
  TTolvaneRecipe noYield;
  Fill(noYield, nan);
  EXPECT_FALSE((TYieldOverride{true, 250}.AppliesTo(noYield)));
  // New meals start at the target too, whatever a recipe's yield.
  EXPECT_EQ((TYieldOverride{true, 250}.DefaultMealYield()), 250);
  EXPECT_EQ((TYieldOverride{false, 250}.DefaultMealYield()), 100);
}

// A recipe the target cannot be reached for stays as stored, with the reason.
TEST(YieldOverride, ARecipeThatCannotBeScaledStaysAsStoredWithTheReason) {
  TTolvaneRecipe r;
  Fill(r, 0.5, std::numeric_limits<double>::max());
  const QString error = TYieldOverride{true, 2000000000}.ApplyTo(r);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_DOUBLE_EQ(r.Yield(), 0.5);
  EXPECT_DOUBLE_EQ(r.Ingredients()[0]->Ingr_WT, std::numeric_limits<double>::max());
  EXPECT_FALSE(r.NeedToSave());
}

} // namespace
