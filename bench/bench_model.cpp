// Consolidation and formatting of a large meal: 60 recipes of 30 lines each.
#include "model/classRecipe.h"
#include "model/classRecipeUtils.h"

#include <QLocale>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace vlk;

namespace {

constexpr int kRecipes = 60;
constexpr int kLinesPerRecipe = 30;
constexpr int kLines = kRecipes * kLinesPerRecipe;
constexpr int kCatalogue = 400;  // distinct ingredients the lines draw from

std::unique_ptr<TTolvaneRecipeMenu> MakeMeal() {
  auto meal = std::make_unique<TTolvaneRecipeMenu>();
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> id(1, kCatalogue);
  std::uniform_real_distribution<double> wt(0.0, 25.0);
  std::uniform_real_distribution<double> msr(0.0, 3.0);
  for (int r = 0; r < kRecipes; ++r) {
    auto *recipe = new TTolvaneRecipe;
    recipe->SetRecipeID(r + 1);
    recipe->SetYield(100);
    for (int l = 0; l < kLinesPerRecipe; ++l) {
      auto *line = new TIngredient;
      const int ingr = id(rng);
      line->SetIngr_ID(ingr);
      line->SetIngr_Name(QStringLiteral("Ingredient %1").arg(ingr));
      line->Ingr_WT = (l % 3 == 0) ? 0.0 : wt(rng);
      // Most lines are volumes; every seventh ingredient is counted.
      line->Ingr_MsrType = (ingr % 7 == 0) ? QStringLiteral("each") : QStringLiteral("MSR");
      line->Ingr_Msr = (ingr % 7 == 0) ? double(1 + ingr % 12) : msr(rng);
      line->Ingr_IsLiquid = ingr % 2 == 0;
      recipe->Ingredients().Add(line);
    }
    meal->Recipes().Add(recipe);
  }
  return meal;
}

void PerLine(benchmark::State &state, int lines) {
  state.SetItemsProcessed(int64_t(state.iterations()) * lines);
  state.counters["lines"] = lines;
  state.counters["time_per_line"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Consolidation alone.
void BM_FetchIngrList(benchmark::State &state) {
  QLocale::setDefault(QLocale::c());
  const auto meal = MakeMeal();
  TIngrRecArray list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(meal->FetchIngrList(list, INGR_SORT_NAME, false));
  }
  PerLine(state, kLines);
}
BENCHMARK(BM_FetchIngrList)->Unit(benchmark::kMicrosecond);

// The meal's ingredient page: consolidate, then format weight and measure of
// every consolidated line (US units, arg 0; metric, arg 1).
void BM_ConsolidateAndFormatMeal(benchmark::State &state) {
  QLocale::setDefault(QLocale::c());
  const bool metric = state.range(0) != 0;
  const auto meal = MakeMeal();
  TIngrRecArray list;
  int formatted = 0;
  for (auto _ : state) {
    meal->FetchIngrList(list, INGR_SORT_NAME, false);
    formatted = 0;
    for (const TIngrRec &e : list) {
      benchmark::DoNotOptimize(FormatWeight(metric, false, false, e.IngrWt));
      benchmark::DoNotOptimize(FormatQuantity(e.IngrMsrType, metric, e.IngrIsLiquid, e.IngrMsr));
      ++formatted;
    }
  }
  state.counters["consolidated"] = formatted;
  PerLine(state, kLines);
}
BENCHMARK(BM_ConsolidateAndFormatMeal)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every recipe line of the meal formatted, as the member pages show them.
void BM_FormatEveryRecipeLine(benchmark::State &state) {
  QLocale::setDefault(QLocale::c());
  const bool metric = state.range(0) != 0;
  const auto meal = MakeMeal();
  for (auto _ : state) {
    for (const TTolvaneRecipe *r : meal->Recipes())
      for (const TIngredient *l : r->Ingredients()) {
        benchmark::DoNotOptimize(FormatWeight(metric, false, false, l->Ingr_WT));
        benchmark::DoNotOptimize(FormatQuantity(l->Ingr_MsrType, metric, l->Ingr_IsLiquid, l->Ingr_Msr));
      }
  }
  PerLine(state, kLines);
}
BENCHMARK(BM_FormatEveryRecipeLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
