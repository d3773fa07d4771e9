#pragma once
// Constants of the measure engine and the recipe objects.

#include <QString>

namespace vlk {

// Measure types compared exactly.
inline const QString MSR_TYPE_VOLUME = QStringLiteral("MSR");
inline const QString MSR_TYPE_WEIGHT = QStringLiteral("WT");

// Conversion factors (exact decimal constants).
constexpr double LITRES_PER_FLUID_GALLON = 3.785411784;
constexpr double LITRES_PER_DRY_GALLON = 4.40488377086;
constexpr double KG_PER_POUND = 0.45359237;
constexpr double GALLONS_PER_FLUID_OUNCE = 0.0078125;   // 1/128
constexpr double POUNDS_PER_OUNCE = 0.0625;
constexpr double OUNCES_PER_POUND = 16.0;

// Kitchen-field factors. The teaspoon factor is the stored decimal constant,
// not 1/768, so values entered through the fields keep their old round trip.
constexpr double GALLONS_PER_QUART = 0.25;
constexpr double GALLONS_PER_PINT = 0.125;
constexpr double GALLONS_PER_CUP = 0.0625;
constexpr double GALLONS_PER_TBSP = 0.00390625;
constexpr double GALLONS_PER_TSP_FIELD = 0.001302083;

// A teaspoon remainder above this shows as one more whole teaspoon.
constexpr double TSP_ROUND_UP_REMAINDER = 0.98;
// Teaspoons in a gallon: the finest step of the kitchen volume ladder.
constexpr double TSP_PER_GALLON = 768.0;
// A quantity this close (relative) to a whole number of teaspoons or ounces
// is that number: scaling leaves floating-point noise, and the teaspoon
// field's factor above lies 2.6e-7 (relative) below 1/768, so 2 tsp x3 ends
// short of 2 Tbsp. The snap never moves an amount by more than
// GRID_SNAP_MAX_STEP of a teaspoon or ounce, so a half teaspoon on 1000 Gal
// stays.
constexpr double GRID_SNAP_TOLERANCE = 1e-6;
constexpr double GRID_SNAP_MAX_STEP = 0.01;
// Metric parts within this distance below a whole number count as whole.
constexpr double METRIC_WHOLE_TOLERANCE = 1e-9;

// Unit texts appended to numbers.
inline const QString TXT_GAL = QStringLiteral(" Gal");
inline const QString TXT_QTS = QStringLiteral(" Qts");
inline const QString TXT_PTS = QStringLiteral(" Pts");
inline const QString TXT_CUP = QStringLiteral(" Cup");
inline const QString TXT_TBSP = QStringLiteral(" Tbsp");
inline const QString TXT_TSP = QStringLiteral(" tsp");
inline const QString TXT_LB = QStringLiteral(" lb");
inline const QString TXT_OZ = QStringLiteral(" oz");
inline const QString TXT_LITRE = QStringLiteral(" L");
inline const QString TXT_ML = QStringLiteral(" mL");
inline const QString TXT_KG = QStringLiteral(" Kg");
inline const QString TXT_GRAM = QStringLiteral(" gr");

// Fraction texts and their hundredths, in table order.
struct TFractionEntry {
  const char *Text;
  int Hundredths;
  int RangeLow;   // inclusive range of hundredths shown as Text
  int RangeHigh;
};
inline constexpr TFractionEntry FRACTION_TABLE[] = {
    {"1/16", 6, 3, 9},     {"1/8", 13, 10, 16},   {"3/16", 19, 17, 21},  {"1/4", 25, 22, 28},
    {"5/16", 31, 29, 32},  {"1/3", 33, 33, 35},   {"3/8", 38, 36, 40},   {"7/16", 44, 41, 46},
    {"1/2", 50, 47, 53},   {"9/16", 56, 54, 58},  {"5/8", 63, 59, 64},   {"2/3", 66, 65, 67},
    {"11/16", 69, 68, 71}, {"3/4", 75, 72, 77},   {"13/16", 81, 78, 84}, {"7/8", 88, 85, 91},
    {"15/16", 94, 92, 99},
};

// Sort keys of a meal's consolidated ingredient list.
enum TIngrSortBy : int {
  INGR_SORT_ID = 0,
  INGR_SORT_NAME = 1,
  INGR_SORT_WT = 2,
  INGR_SORT_MSR = 3,
};

// Node kinds (column recipe_type).
enum TRecipeNodeType : int {
  rtCategory = 0,
  rtRecipe = 1,
  rtDocument = 2,
  rtMeal = 3,
  rtEventMeal = 4,
};

// Positions (0-based) of the meal-type flags in the stored "Y"/"N" text.
enum TMealTypePosition : int {
  MEALTYPE_BREAKFAST = 0,
  MEALTYPE_LUNCH,
  MEALTYPE_DINNER,
  MEALTYPE_BRUNCH,
  MEALTYPE_SUPPER,
  MEALTYPE_SHORTORDER,
  MEALTYPE_NIGHT,
  MEALTYPE_BOXLUNCH,
  MEALTYPE_COUNT
};

} // namespace vlk
