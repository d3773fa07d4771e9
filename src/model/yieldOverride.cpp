/*
 * AppliesTo decides whether the override scales a recipe. ApplyTo calls AdjustYield, turns any
 * exception into its message, and then clears the recipe's need-to-save flag.
 */
#include "model/yieldOverride.h"

#include "model/classRecipe.h"

#include <cmath>
#include <exception>

namespace vlk {

bool TYieldOverride::AppliesTo(const TRecipe &aRecipe) const {
  if (!Enabled || Target == 100 || Target <= 0 || !(aRecipe.Yield() > 0.0))
    return false;
  const double whole = std::trunc(aRecipe.Yield());
  // A yield of 100.4 truncates to 100 and is scaled, while 99.9 gives 99 and is not.
  return whole == 0.0 || whole == 100.0;
}

QString TYieldOverride::ApplyTo(TRecipe &aRecipe) const {
  if (!AppliesTo(aRecipe))
    return {};
  QString error;
  try {
    aRecipe.AdjustYield(Target);
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  }
  aRecipe.SetNeedToSave(false);
  return error;
}

} // namespace vlk
