// The meal editor on a meal of 60 recipes of 30 lines each, added to the
// cached kitchens inside a transaction that is rolled back (the cache stays
// as generated): the editor ready in its tab (created and loaded), and the
// consolidated ingredient page built and loaded in its web view. Beside
// each, its raw twins: FetchMeal alone; the list consolidated and the page
// text built alone, and the same text loaded into a bare web view (the
// engine's own share, which bounds the page's time).
#include "benchData.h"
#include "meals/mealIngredientPage.h"
#include "meals/mealRecipesModel.h"
#include "meals/mealsRegistry.h"
#include "meals/unitFormMenu.h"
#include "shell/itemTabContent.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSystem.h"

#include <QApplication>
#include <QEventLoop>
#include <QWebEngineView>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vlk;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 60 new recipes of 30 lines over 600 catalogue ingredients (so members
// share ingredients, as a real meal does), and the meal of them; its id.
qint64 AddBenchMeal(TdmTolvRec &aRec) {
  QList<qint64> ingredients;
  {
    TSqlQuery q(aRec, QStringLiteral("SELECT [ingr_id] FROM [ingredients] ORDER BY [ingr_id] LIMIT 600"));
    while (q.Next())
      ingredients << q.Int(0);
  }
  if (ingredients.size() < 30)
    return 0;
  TTolvaneRecipeMenu meal;
  meal.Title = QStringLiteral("Bench Meal 60");
  meal.Yield = 250;
  meal.ServingPeriod = QStringLiteral("1130-1300");
  for (int r = 0; r < 60; ++r) {
    TTolvaneRecipe recipe;
    recipe.SetTitle(QStringLiteral("Bench Meal Member %1").arg(r));
    recipe.SetTolv_ID(QStringLiteral("BM-%1").arg(r));
    recipe.SetCategoryID(1);
    recipe.SetYield(100);
    for (int l = 0; l < 30; ++l) {
      auto *line = new TIngredient;
      line->SetIngr_ID(ingredients[(r * 7 + l * 13) % ingredients.size()]);
      line->Ingr_WT = 0.5 + (r + l) % 9;
      line->Ingr_Msr = l % 5 == 0 ? 0 : 0.125 * (1 + (r * l) % 11);
      line->Ingr_MsrType = l % 6 == 0 ? QStringLiteral("EA") : QStringLiteral("MSR");
      recipe.Ingredients().Add(line);
    }
    if (!aRec.SaveRecipe(recipe))
      return 0;
    auto *member = new TTolvaneRecipe;
    member->SetRecipeID(recipe.RecipeID());
    member->SetYield(250 - r);
    meal.Recipes().Add(member);
  }
  return aRec.SaveMeal(meal) ? meal.MenuID : 0;
}

bool Run(int aRecipes) {
  TdmTolvRec rec;
  benchdata::TKitchen info;
  if (!benchdata::OpenKitchen(rec, aRecipes, info)) {
    std::fprintf(stderr, "cannot open the %d recipe kitchen\n", aRecipes);
    return false;
  }
  QTemporaryDir dir;
  TdmSystem sys;
  sys.SetDatabaseFile(dir.filePath("appsys.db"));
  sys.SetPassword(benchdata::BenchKey());
  if (sys.OpenDatabase() != 0)
    return false;
  TSqlTransaction scratch(rec);
  const qint64 mealID = AddBenchMeal(rec);
  if (mealID <= 0) {
    std::fprintf(stderr, "cannot add the bench meal\n");
    return false;
  }
  const TDataModules modules{nullptr, &sys, &rec};
  RegisterItemTabKinds();
  RegisterMealWindows(modules);
  TfrmTabs tabs(modules);
  tabs.resize(1100, 750);
  tabs.show();

  QWebEngineView bare;
  bare.resize(1000, 600);
  bare.show();
  std::vector<double> ready, fetch, page, pageRaw, engine;
  int rows = 0;
  for (int i = 0; i < 11; ++i) {
    QElapsedTimer t;
    t.start();
    TTolvaneRecipeMenu raw;
    rec.FetchMeal(raw, mealID);
    fetch.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    const int index = tabs.NewTab(nullptr, TAB_MENU_ID, mealID, 0, QString(), true);
    QApplication::processEvents();
    ready.push_back(t.nsecsElapsed() / 1e6);
    if (index < 0)
      return false;
    auto *form = qobject_cast<TfrmMenu *>(tabs.Page(index)->Content()->Widget());
    if (!form || form->RecipesModel()->rowCount() != 60) {
      std::fprintf(stderr, "the meal did not load\n");
      return false;
    }

    // Showing the page builds and loads it; its sort buttons rebuild it.
    t.restart();
    form->pcMenu->setCurrentWidget(form->tsIngrList);
    page.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    const QString html = BuildMealIngredientPage(raw, raw.Title, INGR_SORT_WT, true);
    pageRaw.push_back(t.nsecsElapsed() / 1e6);
    if (html.size() < 1000)
      return false;
    // The engine alone: the same text into a bare web view.
    QEventLoop loop;
    QObject::connect(&bare, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    t.restart();
    bare.setHtml(html);
    loop.exec();
    engine.push_back(t.nsecsElapsed() / 1e6);
    rows = int(html.count(QStringLiteral("<tr><td>")));
    tabs.CloseTab(TAG_MENU + mealID, false);
  }
  scratch.Rollback();
  // The first tab also starts the web engine; the medians leave it out.
  std::printf("%6d recipes, meal of 60 x 30 lines: editor ready %.1f ms (first %.1f; raw FetchMeal %.1f ms)\n"
              "       ingredient page of %d rows built and loaded %.1f ms (raw consolidate + page text %.2f ms; "
              "the same text into a bare web view %.1f ms)\n",
              aRecipes, Median({ready.begin() + 1, ready.end()}), ready.front(), Median(fetch), rows,
              Median({page.begin() + 1, page.end()}), Median(pageRaw), Median({engine.begin() + 1, engine.end()}));
  return true;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  int failed = 0;
  for (const int n : benchdata::KitchenSizes())
    failed += Run(n) ? 0 : 1;
  return failed == 0 ? 0 : 1;
}
