// Rendering of the pages a tab shows: a recipe of 40 lines through the
// installed recipe template, and the information page of a 60-recipe meal.
#include "model/classRecipe.h"
#include "model/recipeHtml.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <memory>

using namespace vlk;

namespace {

// The path is fixed at compile time from TOLV_SOURCE_DIR, so the templates are read from the
// source tree.
QString TemplatesDir() {
  return QStringLiteral(TOLV_SOURCE_DIR "/data/templates/");
}

// Returns a recipe with 12 method lines, two notes and aLines ingredient lines; every fifth line
// (i = 0, 5, 10, ...) is 12 "each", and the others are MSR amounts that grow with i, e.g. i = 1
// gives weight 0.74 and measure 0.0742.
std::unique_ptr<TTolvaneRecipe> MakeRecipe(int aLines) {
  auto r = std::make_unique<TTolvaneRecipe>();
  r->LoadTemplate(TemplatesDir() + QStringLiteral("Recipe_Template_0.html"));
  r->SetTitle(QStringLiteral("Chicken & Rice Casserole"));
  r->SetYield(100);
  r->SetPortionType(QStringLiteral("MSR"));
  r->SetPortionAmt(0.0625);
  QStringList method;
  for (int i = 1; i <= 12; ++i)
    method << QStringLiteral("%1. Combine the ingredients <gently> and bake at 350 F.").arg(i);
  r->SetMethod(method);
  r->SetNotes({QStringLiteral("Keep hot above 140 F."), QStringLiteral("Serve with a #8 scoop.")});
  for (int i = 0; i < aLines; ++i) {
    auto *line = new TIngredient;
    line->SetIngr_Name(QStringLiteral("Ingredient %1").arg(i));
    line->Ingr_WT = 0.37 * (i + 1);
    line->Ingr_MsrType = i % 5 == 0 ? QStringLiteral("each") : QStringLiteral("MSR");
    line->Ingr_Msr = i % 5 == 0 ? 12 : 0.0371 * (i + 1);
    line->Ingr_Issue = QStringLiteral("diced");
    r->Ingredients().Add(line);
  }
  return r;
}

void BM_RecipePage(benchmark::State &aState) {
  // The recipe is built once, before the loop, so only generateWebPage is timed; range(0) is 40 or
  // 200.
  const auto r = MakeRecipe(int(aState.range(0)));
  for (auto _ : aState)
    benchmark::DoNotOptimize(r->generateWebPage());
}
BENCHMARK(BM_RecipePage)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_MealInfoPage(benchmark::State &aState) {
  // The meal holds 60 recipes carrying only a title and a yield, built once before the timed loop.
  TTolvaneRecipeMenu meal;
  meal.LoadInfoTemplate(TemplatesDir() + QStringLiteral("MealInfo_Template_0.html"));
  meal.Title = QStringLiteral("Harvest Dinner");
  for (int i = 0; i < 60; ++i) {
    auto *r = new TTolvaneRecipe;
    r->SetTitle(QStringLiteral("Recipe %1").arg(i));
    r->SetYield(250);
    meal.Recipes().Add(r);
  }
  for (auto _ : aState)
    benchmark::DoNotOptimize(meal.generateInfoPage());
}
BENCHMARK(BM_MealInfoPage)->Unit(benchmark::kMicrosecond);

} // namespace

// The library supplies main; no Qt application object is created here.
BENCHMARK_MAIN();
