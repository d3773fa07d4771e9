#pragma once
// The meal's consolidated ingredient list as the editor's page shows it and
// meal printing prints it.
#include "model/classRecipeConst.h"

#include <QString>

namespace vlk {
class TTolvaneRecipeMenu;
}

// The page of aMeal's ingredients headed by aTitle (the title field's text),
// sorted by aSortBy (name, weight or measure). Every value is HTML-escaped.
QString BuildMealIngredientPage(const vlk::TTolvaneRecipeMenu &aMeal, const QString &aTitle,
                                vlk::TIngrSortBy aSortBy, bool aDescending);
