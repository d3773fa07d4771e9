#pragma once
// The plain-text recipe card: header, ingredient columns, method, notes and
// the nutrient block; lines ended by CR LF.
#include "model/classRecipe.h"

#include <QString>

namespace vlk {

// The card of a recipe as shown (UseMetric and ShowFormatted of the recipe).
// Numbers are never cut: a value longer than its column widens it.
QString RecipeTextCard(const TTolvaneRecipe &aRecipe);
// Writes the card as UTF-8 in full or not at all. A name empty after
// trimming writes nothing and reports nothing.
bool WriteTextCardFile(const TTolvaneRecipe &aRecipe, const QString &aFileName, QString &aError);

} // namespace vlk
