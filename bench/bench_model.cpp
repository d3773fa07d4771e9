// Consolidation and formatting of a large meal: 60 recipes of 30 lines each.
// The *Raw twins do the same work by the same rules in plain C++ (standard
// strings, std::unordered_map, std::stable_sort, std::to_chars).
#include "model/classRecipe.h"
#include "model/classRecipeUtils.h"

#include <QLocale>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vlk;

namespace {

constexpr int kRecipes = 60;
constexpr int kLinesPerRecipe = 30;
// 60 recipes of 30 lines each give 1800 lines. PerLine divides the timings by this number.
constexpr int kLines = kRecipes * kLinesPerRecipe;
constexpr int kCatalogue = 400;  // distinct ingredients the lines draw from

// The fixed seed gives every benchmark and every run the same meal. Ids are drawn from 1 to
// kCatalogue with repeats, so consolidation has duplicates to merge.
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
      // Every third line (l % 3 == 0) has zero weight, which exercises the empty-weight path.
      line->Ingr_WT = (l % 3 == 0) ? 0.0 : wt(rng);
      // Most lines are volumes; every seventh ingredient is counted.
      line->Ingr_MsrType = (ingr % 7 == 0) ? QStringLiteral("each") : QStringLiteral("MSR");
      // A counted ingredient gets a whole amount from 1 to 12 and skips the random draw; id 14,
      // for example, gives 3. Which lines draw therefore shapes the rest of the random sequence.
      line->Ingr_Msr = (ingr % 7 == 0) ? double(1 + ingr % 12) : msr(rng);
      // Even ids are marked as liquid.
      line->Ingr_IsLiquid = ingr % 2 == 0;
      recipe->Ingredients().Add(line);
    }
    meal->Recipes().Add(recipe);
  }
  return meal;
}

// The items count is iterations times lines. The inverted, iteration-invariant rate turns
// time_per_line into time per line rather than lines per second.
void PerLine(benchmark::State &state, int lines) {
  state.SetItemsProcessed(int64_t(state.iterations()) * lines);
  state.counters["lines"] = lines;
  state.counters["time_per_line"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---------------------------------------------------------------------------
// The plain C++ twin. Its input is the meal's lines in meal order, in plain
// structures made once outside the measured loop.
struct TRawLine {
  // The twin's copy of one recipe line. Name and Type are UTF-8 copies of the program's strings.
  std::int64_t Id;
  std::string Name;
  std::string Type;
  double Wt;
  double Msr;
};

// RawLines flattens the lines recipe by recipe, in meal order. Consolidation keeps first-seen
// order for ties, so this order matters.
std::vector<TRawLine> RawLines(const TTolvaneRecipeMenu &aMeal) {
  std::vector<TRawLine> lines;
  for (const TTolvaneRecipe *r : aMeal.Recipes())
    for (const TIngredient *l : r->Ingredients())
      lines.push_back({l->Ingr_ID(), l->Ingr_Name().toStdString(), l->Ingr_MsrType.toStdString(), l->Ingr_WT,
                       l->Ingr_Msr});
  return lines;
}

// First points into the caller's lines vector. Entries stay valid only while that vector is alive
// and unchanged.
struct TRawEntry {
  const TRawLine *First;
  double Wt;
  double Msr;
};

// Sums per (id, measure type), then a stable sort of the entry numbers by
// the key, reversed when descending. Names compare bytewise (the bench names
// are ASCII, where that is the ordinal order).
void RawConsolidate(const std::vector<TRawLine> &aLines, TIngrSortBy aSortBy, bool aDescending,
                    std::vector<TRawEntry> &aOut) {
  // Each distinct measure-type text gets a small code: the index of the first line that used it.
  // The codes are found by linear search, which stays short while few type texts exist.
  std::vector<const std::string *> types;
  // Ids are 64-bit, as in the program: the key is (id, type code).
  struct TKeyHash {
    // The id is multiplied by the constant and then XORed with the type code.
    std::size_t operator()(const std::pair<std::int64_t, std::size_t> &k) const noexcept {
      return std::size_t(std::uint64_t(k.first) * 0x9E3779B97F4A7C15ull) ^ k.second;
    }
  };
  // The index maps (id, type code) to a position in sums. Reserving one slot per line covers the
  // case where every line is distinct.
  std::unordered_map<std::pair<std::int64_t, std::size_t>, std::size_t, TKeyHash> index;
  index.reserve(aLines.size());
  std::vector<TRawEntry> sums;
  sums.reserve(aLines.size());
  for (const TRawLine &l : aLines) {
    std::size_t code = 0;
    while (code < types.size() && *types[code] != l.Type)
      ++code;
    if (code == types.size())
      types.push_back(&l.Type);
    // Only the first line of a key adds an entry, and that line's Name and Type are used for
    // sorting and printing. Two lines of id 5 in MSR weighing 2 and 3 become one entry weighing 5.
    // Id 5 in "each" stays a separate entry.
    const auto [it, added] = index.try_emplace({l.Id, code}, sums.size());
    if (added)
      sums.push_back({&l, 0.0, 0.0});
    sums[it->second].Wt += l.Wt;
    sums[it->second].Msr += l.Msr;
  }
  // The sort moves entry numbers rather than entries. The sums stay in first-seen order.
  std::vector<std::size_t> order(sums.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // The sort is stable, so entries with equal keys keep their first-seen order.
  const auto sortBy = [&](auto aLess) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return aLess(sums[a], sums[b]); });
  };
  switch (aSortBy) {
  case INGR_SORT_ID:
    sortBy([](const TRawEntry &a, const TRawEntry &b) { return a.First->Id < b.First->Id; });
    break;
  case INGR_SORT_NAME:
    sortBy([](const TRawEntry &a, const TRawEntry &b) { return a.First->Name < b.First->Name; });
    break;
  case INGR_SORT_WT:
    sortBy([](const TRawEntry &a, const TRawEntry &b) { return a.Wt < b.Wt; });
    break;
  case INGR_SORT_MSR:
    sortBy([](const TRawEntry &a, const TRawEntry &b) { return a.Msr < b.Msr; });
    break;
  }
  // Reversing after an ascending stable sort also reverses ties. In descending order, equal keys
  // therefore appear last-seen first.
  if (aDescending)
    std::reverse(order.begin(), order.end());
  aOut.clear();
  aOut.reserve(order.size());
  for (std::size_t i : order)
    aOut.push_back(sums[i]);
}

// Whole numbers as digits, others in the general format (the bench amounts
// that reach this are whole).
void RawNumber(std::string &aOut, double aValue) {
  // Whole values below 1e15 in magnitude print as integers, so 3.0 becomes "3". Other values print
  // in general format with up to 15 significant digits, so 2.5 stays "2.5". No locale is involved.
  char buf[32];
  const auto res = std::fabs(aValue) < 1e15 && aValue == std::trunc(aValue)
                       ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(aValue))
                       : std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::general, 15);
  aOut.append(buf, res.ptr);
}

// A value is snapped to a multiple of 1/aSteps only when value times aSteps lies within a relative
// 1e-9 of a non-zero whole number. 0.18750000001 lb times 16 rounds to 3, giving exactly 3/16.
// Zero and values off the grid are returned unchanged.
double RawSnap(double aValue, double aSteps) {
  const double steps = aValue * aSteps;
  const double whole = std::round(steps);
  if (whole != 0.0 && std::fabs(steps - whole) <= 1e-9 * std::fabs(steps))
    return whole / aSteps;
  return aValue;
}

// Ties are rounded to even: a quotient of 12.5 gives 12, and 13.5 gives 14. Any other quotient is
// rounded to the nearest whole number.
int RawHundredths(double aRemainder) {
  const double v = aRemainder / 0.01;
  double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5)
    r = 2.0 * std::round(v / 2.0);
  return int(std::trunc(r * 0.01 * 100.0));
}

// This returns the fraction text whose inclusive range holds the hundredths. Values below 3 or
// above 99 fall outside every range, give null, and so print no fraction.
const char *RawFraction(int aHundredths) {
  static const struct {
    int Low, High;
    const char *Text;
  } table[] = {{3, 9, "1/16"},   {10, 16, "1/8"},  {17, 21, "3/16"},  {22, 28, "1/4"},  {29, 32, "5/16"},
               {33, 35, "1/3"},  {36, 40, "3/8"},  {41, 46, "7/16"},  {47, 53, "1/2"},  {54, 58, "9/16"},
               {59, 64, "5/8"},  {65, 67, "2/3"},  {68, 71, "11/16"}, {72, 77, "3/4"},  {78, 84, "13/16"},
               {85, 91, "7/8"},  {92, 99, "15/16"}};
  for (const auto &e : table)
    if (aHundredths >= e.Low && aHundredths <= e.High)
      return e.Text;
  return nullptr;
}

// Parts joined by single blanks.
struct TRawJoin {
  // Start records the length of Out when the join is created. A blank is added only once this join
  // has written something. Number skips zero, negative and NaN values, because !(x > 0) is true
  // for all of them.
  std::string &Out;
  std::size_t Start = Out.size();
  void Number(double aValue, const char *aUnit) {
    if (!(aValue > 0.0))
      return;
    if (Out.size() > Start)
      Out += ' ';
    RawNumber(Out, aValue);
    Out += aUnit;
  }
  void Text(const char *aText) {
    if (!aText)
      return;
    if (Out.size() > Start)
      Out += ' ';
    Out += aText;
  }
};

// The amount is split into whole units and thousandths. The 1e-9 nudges absorb noise just below a
// boundary. 1.9999999999 gives a whole of 2 and a slightly negative thousandths, which is clamped
// to 0. A thousandths of 1000 or more carries into the whole.
void RawMetric(double aAmount, double &aWhole, double &aThousandths) {
  aWhole = std::trunc(aAmount);
  if (aAmount > 0.0)
    aWhole = std::floor(aAmount + 1e-9);
  aThousandths = std::floor((aAmount - aWhole) * 1000.0 + 1e-9);
  if (aAmount > 0.0 && aThousandths < 0.0)
    aThousandths = 0.0;
  if (aThousandths >= 1000.0) {
    aWhole += 1.0;
    aThousandths -= 1000.0;
  }
}

void RawVolume(std::string &aOut, bool aMetric, bool aLiquid, double aGallons) {
  // Non-positive, NaN and infinite amounts write nothing.
  if (!(aGallons > 0.0) || !std::isfinite(aGallons))
    return;
  TRawJoin j{aOut};
  if (aMetric) {
    double L = 0.0, mL = 0.0;
    // The metric path scales the gallons by a factor chosen by aLiquid, then splits the result
    // into L and mL.
    RawMetric(aGallons * (aLiquid ? 3.785411784 : 4.40488377086), L, mL);
    j.Number(L, " L");
    j.Number(mL, " mL");
    return;
  }
  // The grid of 768 steps is 4 × 2 × 2 × 16 × 3, the product of the peeling factors below, so
  // snapping lands on whole teaspoons. For 0.3 gallons the peeling gives 1 Qts, 0 Pts, 0 Cup, 12
  // Tbsp and 2 tsp with a remainder near 0.4. The text is "1 Qts 12 Tbsp 2 3/8 tsp".
  double x = RawSnap(aGallons, 768.0);
  const double gal = std::trunc(x);
  x = (x - gal) * 4.0;
  const double qt = std::trunc(x);
  x = (x - qt) * 2.0;
  const double pt = std::trunc(x);
  x = (x - pt) * 2.0;
  const double cup = std::trunc(x);
  x = (x - cup) * 16.0;
  const double tbsp = std::trunc(x);
  x = (x - tbsp) * 3.0;
  double tsp = std::trunc(x);
  double r = x - tsp;
  // A remainder above 0.98 teaspoon counts as one more whole teaspoon.
  if (r > 0.98) {
    tsp += 1.0;
    r = 0.0;
  }
  const char *frac = r > 0.0 ? RawFraction(RawHundredths(r)) : nullptr;
  j.Number(gal, " Gal");
  j.Number(qt, " Qts");
  j.Number(pt, " Pts");
  j.Number(cup, " Cup");
  j.Number(tbsp, " Tbsp");
  j.Number(tsp, "");
  j.Text(frac);
  // " tsp" follows whichever of the count or the fraction was written last.
  if (tsp > 0.0 || frac)
    aOut += " tsp";
}

// Not liquid: the consolidated list carries no liquid flag.
void RawWeight(std::string &aOut, bool aMetric, double aPounds) {
  // Only an exact zero or a non-finite weight writes nothing. Metric weights split into Kg and gr.
  if (aPounds == 0.0 || !std::isfinite(aPounds))
    return;
  if (aMetric) {
    double K = 0.0, g = 0.0;
    RawMetric(aPounds * 0.45359237, K, g);
    TRawJoin j{aOut};
    j.Number(K, " Kg");
    j.Number(g, " gr");
    return;
  }
  // The weight is snapped to sixteenths of a pound, then split into pounds, ounces and a remainder
  // of an ounce. 1.53 lb gives 1 lb and 8.48 oz; 48 hundredths gives "1/2", so the text is "1 lb 8
  // 1/2 oz".
  const double pounds = RawSnap(aPounds, 16.0);
  double lb = std::trunc(pounds);
  const double y = (pounds - lb) * 16.0;
  double oz = std::trunc(y);
  double r = y - oz;
  // A remainder that rounds to a whole ounce is carried into the ounces. Sixteen ounces are then
  // carried into the pounds.
  if (r > 0.0 && RawHundredths(r) >= 100) {
    oz += 1.0;
    r = 0.0;
    if (oz >= 16.0) {
      lb += 1.0;
      oz -= 16.0;
    }
  }
  const char *frac = r > 0.0 ? RawFraction(RawHundredths(r)) : nullptr;
  // Pound part, blank, ounce number, blank, fraction; trimmed at both ends.
  const std::size_t start = aOut.size();
  if (lb > 0.0) {
    RawNumber(aOut, lb);
    aOut += " lb";
  }
  aOut += ' ';
  if (oz > 0.0)
    RawNumber(aOut, oz);
  aOut += ' ';
  if (frac)
    aOut += frac;
  // Trimming both ends removes the blanks left by missing parts. Pounds alone give "1 lb", and a
  // fraction alone gives "1/2" before " oz" is added.
  while (aOut.size() > start && aOut.back() == ' ')
    aOut.pop_back();
  std::size_t lead = start;
  while (lead < aOut.size() && aOut[lead] == ' ')
    ++lead;
  aOut.erase(start, lead - start);
  if (oz > 0.0 || frac)
    aOut += " oz";
}

void RawQuantity(std::string &aOut, const std::string &aType, bool aMetric, double aAmount) {
  // A blank or empty type writes nothing.
  if (aType.find_first_not_of(' ') == std::string::npos)
    return;
  // MSR is always formatted as a non-liquid volume here. WT goes to RawWeight. Any other type
  // prints the number, a blank and the type text, so 3 counted gives "3 each".
  if (aType == "MSR")
    RawVolume(aOut, aMetric, false, aAmount);
  else if (aType == "WT")
    RawWeight(aOut, aMetric, aAmount);
  else {
    RawNumber(aOut, aAmount);
    aOut += ' ';
    aOut += aType;
  }
}

// ---------------------------------------------------------------------------
// The texts of the meal's ingredient page: per consolidated line its weight
// and its measure, built in one buffer with the number format taken once.
QString PageTexts(const TIngrRecArray &aList, bool aMetric) {
  // The format settings are taken once for the whole page instead of once per line.
  const TFormatSettings format = TFormatSettings::User();
  QString page;
  page.reserve(aList.size() * 48);
  for (const TIngrRec &e : aList) {
    AppendWeight(page, aMetric, false, e.IngrWt, format);
    page += QLatin1Char('\t');
    AppendQuantity(page, e.IngrMsrType, aMetric, e.IngrIsLiquid, e.IngrMsr, format);
    page += QLatin1Char('\n');
  }
  return page;
}

// RawPageTexts uses the same layout as PageTexts: weight, a tab, measure, a newline. The two texts
// must compare equal byte for byte.
std::string RawPageTexts(const std::vector<TRawEntry> &aList, bool aMetric) {
  std::string page;
  page.reserve(aList.size() * 48);
  for (const TRawEntry &e : aList) {
    RawWeight(page, aMetric, e.Wt);
    page += '\t';
    RawQuantity(page, e.First->Type, aMetric, e.Msr);
    page += '\n';
  }
  return page;
}

// Consolidation alone.
void BM_FetchIngrList(benchmark::State &state) {
  // Making the C locale the default keeps the program's number texts independent of the host's
  // locale.
  QLocale::setDefault(QLocale::c());
  const auto meal = MakeMeal();
  TIngrRecArray list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(meal->FetchIngrList(list, INGR_SORT_NAME, false));
  }
  PerLine(state, kLines);
}
BENCHMARK(BM_FetchIngrList)->Unit(benchmark::kMicrosecond);

void BM_FetchIngrListRaw(benchmark::State &state) {
  const auto meal = MakeMeal();
  const std::vector<TRawLine> lines = RawLines(*meal);
  std::vector<TRawEntry> list;
  for (auto _ : state) {
    // The output list is reused across iterations. clear keeps its capacity, so later iterations
    // do not reallocate.
    RawConsolidate(lines, INGR_SORT_NAME, false, list);
    benchmark::DoNotOptimize(list.data());
  }
  PerLine(state, kLines);
}
BENCHMARK(BM_FetchIngrListRaw)->Unit(benchmark::kMicrosecond);

// The meal's ingredient page: consolidate, then the weight and measure texts
// of every consolidated line (US units, arg 0; metric, arg 1).
void BM_ConsolidateAndFormatMeal(benchmark::State &state) {
  QLocale::setDefault(QLocale::c());
  // Argument 0 selects US units and 1 selects metric.
  const bool metric = state.range(0) != 0;
  const auto meal = MakeMeal();
  TIngrRecArray list;
  for (auto _ : state) {
    meal->FetchIngrList(list, INGR_SORT_NAME, false);
    benchmark::DoNotOptimize(PageTexts(list, metric));
  }

  // The twin must make the very same texts in the same order.
  std::vector<TRawEntry> raw;
  const std::vector<TRawLine> lines = RawLines(*meal);
  // After timing, both builders are checked on all four sort keys in both directions: eight
  // comparisons. Any difference marks the benchmark as failed.
  for (const TIngrSortBy key : {INGR_SORT_ID, INGR_SORT_NAME, INGR_SORT_WT, INGR_SORT_MSR})
    for (const bool descending : {false, true}) {
      meal->FetchIngrList(list, key, descending);
      RawConsolidate(lines, key, descending, raw);
      if (PageTexts(list, metric).toStdString() != RawPageTexts(raw, metric))
        state.SkipWithError("the plain twin makes other texts");
    }
  // list holds the result of the last check. The number of consolidated entries does not depend on
  // the order.
  state.counters["consolidated"] = double(list.size());
  PerLine(state, kLines);
}
BENCHMARK(BM_ConsolidateAndFormatMeal)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ConsolidateAndFormatMealRaw(benchmark::State &state) {
  const bool metric = state.range(0) != 0;
  const auto meal = MakeMeal();
  const std::vector<TRawLine> lines = RawLines(*meal);
  std::vector<TRawEntry> list;
  for (auto _ : state) {
    // The twin is timed on the same key and direction as the timed program loop above.
    RawConsolidate(lines, INGR_SORT_NAME, false, list);
    benchmark::DoNotOptimize(RawPageTexts(list, metric));
  }
  state.counters["consolidated"] = double(list.size());
  PerLine(state, kLines);
}
BENCHMARK(BM_ConsolidateAndFormatMealRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every recipe line of the meal formatted, as the member pages show them.
void BM_FormatEveryRecipeLine(benchmark::State &state) {
  // No consolidation happens here. Each of the 1800 lines is formatted on its own, once as a
  // weight and once as a measure.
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

// BENCHMARK_MAIN defines main and runs every registered benchmark with each of its arguments.
BENCHMARK_MAIN();
