// Opening a recipe tab the way a user does (fetch, scale check, render, page
// loaded in the web view), on the cached 5,000 and 45,000 recipe kitchens.
// A plain program: the web view needs a QApplication and its event loop.
#include "benchData.h"
#include "storage/datamoduleSystem.h"
#include "shell/itemTabContent.h"
#include "shell/unitFormTabs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Run(int aRecipes) {
  vlk::TdmTolvRec rec;
  benchdata::TKitchen info;
  if (!benchdata::OpenKitchen(rec, aRecipes, info)) {
    std::fprintf(stderr, "cannot open the %d recipe kitchen\n", aRecipes);
    return;
  }
  QTemporaryDir dir;
  vlk::TdmSystem sys;
  sys.SetDatabaseFile(dir.filePath("appsys.db"));
  sys.SetPassword(benchdata::BenchKey());
  if (sys.OpenDatabase() != 0)
    return;
  RegisterItemTabKinds();
  TfrmTabs tabs({nullptr, &sys, &rec});
  tabs.resize(1000, 700);
  tabs.show();
  std::vector<double> open, fetch;
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer t;
    t.start();
    vlk::TTolvaneRecipe r;
    rec.FetchRecipe(r, info.SampleRecipe);
    fetch.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    const int index = tabs.NewTab(nullptr, TAB_RECIPE_ID, info.SampleRecipe, 0, QString(), true);
    open.push_back(t.nsecsElapsed() / 1e6);
    if (index < 0)
      return;
    tabs.CloseTab(TAG_RECIPE + info.SampleRecipe, false);
  }
  // The first opening also starts the web engine; report it apart.
  std::printf("%6d recipes: first tab %.1f ms; recipe tab readable (median of 14) %.1f ms; "
              "of which FetchRecipe %.3f ms\n",
              aRecipes, open.front(), Median({open.begin() + 1, open.end()}), Median(fetch));
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  for (int n : {5000, 45000})
    Run(n);
  return 0;
}
