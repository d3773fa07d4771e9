#pragma once
// Deterministic generator of realistic kitchen databases for the benchmarks,
// written through the program's own storage code and cached on disk so that
// reruns start at once.
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QString>

namespace benchdata {

// Ids of the fixed items every generated kitchen holds besides its bulk.
struct TKitchen {
  int Recipes = 0;        // bulk recipes (about 20 lines each)
  qint64 SampleRecipe = 0; // "Bench Sample": a 20-line recipe
  qint64 Subtree = 0;      // "Bench Subtree": a category with 200 nodes in all
  qint64 TrashSource = 0;  // "Bench Trash Source": a category with 2,000 nodes in all
  qint64 Meal40 = 0;       // "Bench Meal 40": a meal of 40 members
};

// Folder of the cached files: $TOLV_BENCH_DIR, else /tmp/tolv_bench.
QString CacheDir();
QString KitchenFile(int aRecipes);

// The kitchen sizes generated and cached like any other.
constexpr int kSmallKitchen = 5000;
constexpr int kMediumKitchen = 45000;
constexpr int kLargeKitchen = 250000;  // heavy: minutes to generate, not in a quick run

// Sizes the size-taking benchmarks run: 5,000 and 45,000 unless
// $TOLV_BENCH_SIZES lists others ("5000,45000,250000"). Entries that are not
// positive numbers are reported and skipped.
QList<int> KitchenSizes();
// The key the cached files are encrypted with.
QString BenchKey();

// Opens the kitchen of aRecipes recipes in aDb, generating it first when it
// is not cached: 1,000 categories up to four levels deep, 5,000 catalogue
// ingredients, aRecipes recipes of 16 to 24 lines, aRecipes / 50 documents
// with HTML bodies, aRecipes / 100 meals, plus the fixed items above. A
// generation reports its time and the file size on stderr. False when it
// cannot be opened.
bool OpenKitchen(vlk::TdmTolvRec &aDb, int aRecipes, TKitchen &aInfo);

// A UI service for programs without windows: errors go to stderr and every
// question is answered No.
void InstallConsoleUi();

} // namespace benchdata
