#pragma once
// The kitchen's override yield: recipes written for 100 portions are shown,
// printed and exported scaled to the number the kitchen serves. One rule for
// every place that renders a stored recipe, so they all show it alike.
#include <QString>

namespace vlk {

class TRecipe;

struct TYieldOverride {
  bool Enabled = false; // setting "Override.Yield.Enabled" is "1"
  int Target = 100;     // setting "Override.Yield"

  // Whether the rule scales this recipe: only when enabled, with a target
  // other than 100 (and above 0), and a recipe whose yield has the
  // whole-number part 100 or 0 (a recipe without a yield has nothing to scale
  // from and stays as stored).
  bool AppliesTo(const TRecipe &aRecipe) const;
  // Scales the recipe when the rule applies; the scaled recipe counts as
  // unchanged (nothing to save). Empty when done or nothing to do, else the
  // reason it could not be scaled (the recipe then stays as it was).
  QString ApplyTo(TRecipe &aRecipe) const;
  // The yield a new meal starts with: the target when enabled, else 100.
  int DefaultMealYield() const { return Enabled ? Target : 100; }
};

} // namespace vlk
