// The recipe tree on generated kitchens of 5,000 and 45,000 recipes: the
// item model built from one load, the form's refresh (load, build, expansion
// and focus restored) and the first showing of a new tree form.
#include "benchData.h"
#include "shell/recipeTreeModel.h"
#include "shell/unitDataModules.h"
#include "shell/unitRecipeList.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

using namespace vlk;

namespace {

TdmTolvRec &Kitchen(int aRecipes) {
  static std::map<int, std::unique_ptr<TdmTolvRec>> open;
  auto it = open.find(aRecipes);
  if (it == open.end()) {
    auto db = std::make_unique<TdmTolvRec>();
    benchdata::TKitchen info;
    if (!benchdata::OpenKitchen(*db, aRecipes, info)) {
      std::fprintf(stderr, "the kitchen of %d recipes could not be opened\n", aRecipes);
      std::exit(1);
    }
    it = open.emplace(aRecipes, std::move(db)).first;
  }
  return *it->second;
}

// Sorting and linking the nodes of one load.
void BM_TreeModelBuild(benchmark::State &state) {
  TdmTolvRec &db = Kitchen(int(state.range(0)));
  QVector<TRecipeTreeNode> nodes;
  db.FetchTreeNodes(nodes, TTreeLoad::Lean); // as the tree form loads
  TRecipeTreeModel model;
  for (auto _ : state)
    model.SetNodes(nodes);
  state.counters["nodes"] = double(nodes.size());
}

// What a UM_REFRESH costs with the collection and a few categories open.
void BM_TreeFormRefresh(benchmark::State &state) {
  TdmTolvRec &db = Kitchen(int(state.range(0)));
  TfrmRecipeList form(TDataModules{nullptr, nullptr, &db});
  form.resize(300, 900);
  form.show();
  const auto &top = form.Model->ChildNodes(form.Model->NodeOfID(1));
  for (int i = 0; i < top.size() && i < 10; ++i)
    form.tlRecipes->expand(form.Model->IndexOfNode(top[i]));
  QApplication::processEvents();
  for (auto _ : state) {
    form.RefreshData();
    QApplication::processEvents();
  }
  state.counters["nodes"] = form.Model->NodeCount();
}

// A new tree form until it has been laid out and painted once.
void BM_TreeFormShow(benchmark::State &state) {
  TdmTolvRec &db = Kitchen(int(state.range(0)));
  for (auto _ : state) {
    TfrmRecipeList form(TDataModules{nullptr, nullptr, &db});
    form.resize(300, 900);
    form.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.FocusedID());
  }
}

void Sizes(benchmark::internal::Benchmark *b) {
  for (const int n : benchdata::KitchenSizes())
    b->Arg(n);
}

BENCHMARK(BM_TreeModelBuild)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFormRefresh)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFormShow)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
