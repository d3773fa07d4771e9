#include "meals/mealPrinting.h"

#include "model/classRecipe.h"

void PrintMeal(const TMealPrintJob &) {}

void PrintPrepSheet(const TMealPrintJob &, bool) {}

QString BuildPrepSheet(const vlk::TTolvaneRecipeMenu &, bool, bool, const std::function<QString(qint64, bool)> &) {
  return {};
}
