/*
 * Builds a deterministic benchmark kitchen database through the program's own storage classes and
 * caches it on disk. OpenKitchen looks for a ".done" marker beside the cached file. Without the
 * marker, Generate writes a ".tmp" file inside one transaction, the file is renamed into place and
 * then marked. Generate fills ingredients, a four-level category tree, bulk recipes, documents,
 * meals and the fixed bench items, in that order. Every draw comes from one TRandom seeded from
 * the recipe count, so a given size replays the same sequence of values. TConsoleUi turns dialogs
 * into stderr output for runs without windows.
 */
#include "benchData.h"

#include "model/uiService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

using namespace vlk;

namespace benchdata {

namespace {

// splitmix64: the same numbers on every platform and compiler.
class TRandom {
public:
  // The seed is the whole state. Next adds a fixed increment to it, then mixes the sum with two
  // xor-shift-multiply rounds.
  explicit TRandom(quint64 aSeed) : fState(aSeed) {}
  quint64 Next() {
    quint64 z = (fState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Both ends are inclusive: Range(0, 3) is Next() % 4, giving 0 to 3, so "Range(0, 3) == 0" is a
  // one-in-four chance.
  int Range(int aLow, int aHigh) { return aLow + int(Next() % quint64(aHigh - aLow + 1)); }
  // The top 53 bits divided by 2^53 give a fraction in [0, 1), so the result lies in [aLow,
  // aHigh).
  double Real(double aLow, double aHigh) { return aLow + (aHigh - aLow) * double(Next() >> 11) / double(1ULL << 53); }
  // Draws with replacement and expects a non-empty list.
  template <class T>
  const T &Pick(const QList<T> &aList) { return aList[Range(0, int(aList.size()) - 1)]; }

private:
  quint64 fState;
};

const QStringList kFoods{"Beef",    "Chicken", "Pork",   "Turkey", "Salmon",   "Cod",     "Rice",  "Potato",
                         "Carrot",  "Onion",   "Garlic", "Tomato", "Pepper",   "Cabbage", "Bean",  "Lentil",
                         "Cheese",  "Egg",     "Milk",   "Butter", "Flour",    "Sugar",   "Apple", "Pear",
                         "Peach",   "Cherry",  "Oat",    "Barley", "Mushroom", "Spinach", "Corn",  "Pea"};
const QStringList kStyles{"Baked",  "Braised", "Roasted", "Stewed",  "Grilled",   "Creamed", "Spiced",
                          "Glazed", "Smoked",  "Steamed", "Country", "Southern",  "Garden",  "Harvest"};
const QStringList kDishes{"Casserole", "Soup", "Stew", "Salad", "Pie",   "Loaf", "Bake",   "Chowder",
                          "Hash",      "Pudding", "Sauce", "Bread", "Cobbler", "Medley", "Fritters"};
const QStringList kForms{"fresh", "frozen", "canned", "dried", "diced", "sliced", "whole", "ground", "raw", "cooked"};
// MSR fills three of the six slots, so about half the lines are measured in MSR.
const QStringList kMsrTypes{"MSR", "MSR", "MSR", "EA", "CAN", "LB"};
const QStringList kMethod{
    "Preheat the oven to 350'F.",
    "Combine the dry ingredients in a large mixing bowl; whisk until evenly blended.",
    "Brown the meat in batches in a tilting skillet; drain the fat.",
    "Add the vegetables and cook until tender, about 10 minutes, stirring often.",
    "Pour into greased steam table pans (12 x 20 x 2 inch), about 12 lb per pan.",
    "Bake uncovered 45 minutes or until the internal temperature reaches 165'F.",
    "Hold for service at 140'F or above. Cut each pan 5 x 10 (50 portions).",
    "Cool leftovers to 70'F within 2 hours and to 41'F within a further 4 hours."};

QString RecipeTitle(TRandom &r, int aNo) {
  // The first arg call fills %1 to %3 and the second fills %4, e.g. "Baked Beef Soup 12".
  return QStringLiteral("%1 %2 %3 %4").arg(r.Pick(kStyles), r.Pick(kFoods), r.Pick(kDishes)).arg(aNo);
}

void AddLines(TTolvaneRecipe &aRecipe, TRandom &r, const QList<qint64> &aIngredients, int aCount) {
  for (int i = 0; i < aCount; ++i) {
    auto *l = new TIngredient;
    l->SetIngr_ID(int(r.Pick(aIngredients)));
    // One line in four has zero weight; the rest weigh between 0.05 and 40.
    l->Ingr_WT = r.Range(0, 3) == 0 ? 0.0 : r.Real(0.05, 40.0);
    l->Ingr_MsrType = r.Pick(kMsrTypes);
    // MSR lines get a fractional amount from 0.01 to 5; EA, CAN and LB get a whole count from 1 to
    // 12.
    l->Ingr_Msr = l->Ingr_MsrType == QStringLiteral("MSR") ? r.Real(0.01, 5.0) : double(r.Range(1, 12));
    l->Ingr_Issue = r.Range(0, 2) == 0 ? QStringLiteral("%1 lb AP").arg(r.Range(1, 30)) : QString();
    l->Ingr_Process = r.Range(0, 3) == 0 ? r.Pick(kForms) : QString();
    aRecipe.Ingredients().Add(l);
  }
}

bool SaveRecipe(TdmTolvRec &aDb, TRandom &r, const QList<qint64> &aIngredients, qint64 aParent, int aNo,
                const QString &aTitle, int aLines, qint64 *aID = nullptr) {
  TTolvaneRecipe rec;
  rec.SetTitle(aTitle.isEmpty() ? RecipeTitle(r, aNo) : aTitle);
  // Padded to five digits: aNo 42 gives "K-00042". Numbers above 99999 simply grow longer.
  rec.SetTolv_ID(QStringLiteral("K-%1").arg(aNo, 5, 10, QLatin1Char('0')));
  rec.SetCategoryID(int(aParent));
  rec.SetRecipeType(rtRecipe);
  // Imported catalogue recipes carry no description; about one in ten,
  // written in the kitchen, has one.
  if (r.Range(0, 9) == 0)
    rec.SetDesc(QStringLiteral("House recipe %1, serves the main line.").arg(aNo));
  rec.SetYield(100);
  rec.SetPortionAmt(r.Real(0.1, 1.0));
  rec.SetPortionType(r.Range(0, 1) ? QStringLiteral("WT") : QStringLiteral("MSR"));
  rec.SetCalories(r.Real(50, 900));
  rec.SetCalcium(r.Real(0, 300));
  rec.SetCarbs(r.Real(0, 120));
  rec.SetCholesterol(r.Real(0, 200));
  rec.SetFat(r.Real(0, 60));
  rec.SetProtein(r.Real(0, 60));
  rec.SetSodium(r.Real(0, 2000));
  QStringList method;
  const int steps = r.Range(4, 8);
  for (int i = 0; i < steps; ++i)
    method << QStringLiteral("%1. %2").arg(i + 1).arg(kMethod[(aNo + i) % kMethod.size()]);
  rec.SetMethod(method);
  rec.SetNotes({QStringLiteral("Source: kitchen file %1.").arg(aNo)});
  // Only the time of day carries meaning, on the 1899-12-30 base date: 0 to 3 hours, and 0, 15, 30
  // or 45 minutes.
  rec.SetPrepTime(QDateTime(QDate(1899, 12, 30), QTime(r.Range(0, 3), 15 * r.Range(0, 3))));
  AddLines(rec, r, aIngredients, aLines);
  // The recipe id is read only after SaveRecipe succeeds, so aID is set only on success.
  if (!aDb.SaveRecipe(rec))
    return false;
  if (aID)
    *aID = rec.RecipeID();
  return true;
}

QStringList HtmlBody(TRandom &r, int aNo) {
  QStringList html{QStringLiteral("<html><head><title>Document %1</title></head><body>").arg(aNo),
                   QStringLiteral("<h1>Kitchen procedure %1</h1>").arg(aNo)};
  const int paragraphs = r.Range(15, 40);
  for (int p = 0; p < paragraphs; ++p)
    html << QStringLiteral("<p>%1 %2 %3</p>").arg(kMethod[p % kMethod.size()], kMethod[(p + 3) % kMethod.size()],
                                                    kMethod[(p + aNo) % kMethod.size()]);
  html << QStringLiteral("</body></html>");
  return html;
}

bool SaveMeal(TdmTolvRec &aDb, TRandom &r, const QList<qint64> &aRecipes, const QString &aTitle, int aMembers,
              qint64 *aID = nullptr) {
  TTolvaneRecipeMenu meal;
  meal.Title = aTitle;
  // Every member takes the meal's yield, drawn from 50 to 400 portions.
  meal.Yield = r.Range(50, 400);
  meal.MealTypeLunch = true;
  meal.ServingPeriod = QStringLiteral("1130-1300");
  meal.ServingUnitName = QStringLiteral("Main Hall");
  for (int i = 0; i < aMembers; ++i) {
    auto *m = new TTolvaneRecipe;
    // The same recipe can appear several times in one meal, because Pick draws with replacement.
    m->SetRecipeID(int(r.Pick(aRecipes)));
    m->SetYield(meal.Yield);
    m->StaffID = r.Range(0, 5);
    meal.Recipes().Add(m);
  }
  if (!aDb.SaveMeal(meal))
    return false;
  if (aID)
    *aID = meal.MenuID;
  return true;
}

// A category holding aNodes nodes in all (itself included): aSubs
// sub-categories and recipes spread over them.
bool SaveBlock(TdmTolvRec &aDb, TRandom &r, const QList<qint64> &aIngredients, const QString &aTitle, int aNodes,
               int aSubs, int &aNo, qint64 &aRoot) {
  TDM_Tolvane_Recipe_Rec c;
  c.recipe_title = aTitle;
  // Blocks hang from parent 1, the same parent as the level-0 categories in Generate, so
  // OpenKitchen finds them by title under 1.
  c.recipe_parent_id = 1;
  c.recipe_type = rtCategory;
  if (!aDb.InsertCategory(c))
    return false;
  aRoot = c.recipe_id;
  QList<qint64> parents{aRoot};
  for (int s = 0; s < aSubs; ++s) {
    TDM_Tolvane_Recipe_Rec sub;
    sub.recipe_title = QStringLiteral("%1 part %2").arg(aTitle).arg(s + 1);
    // Each parent takes up to three sub-categories. For nine subs the parent indexes are
    // 0,0,0,1,1,1,2,2,2, which makes three levels below the root.
    sub.recipe_parent_id = parents[s / 3]; // a few levels deep
    sub.recipe_type = rtCategory;
    if (!aDb.InsertCategory(sub))
      return false;
    parents << sub.recipe_id;
  }
  // The root and the subs count as nodes. 200 nodes with 9 subs give 190 recipes, and 2000 with 39
  // give 1960. aNo goes on from the bulk numbering.
  for (int i = 0; i < aNodes - 1 - aSubs; ++i)
    if (!SaveRecipe(aDb, r, aIngredients, r.Pick(parents), ++aNo, {}, r.Range(16, 24)))
      return false;
  return true;
}

bool Generate(const QString &aFile, int aRecipes) {
  TdmTolvRec db;
  db.SetDatabaseFile(aFile);
  db.SetPassword(BenchKey());
  db.SetEnableForeignKeys(true);
  if (db.OpenDatabase() != 0)
    return false;
  // The seed depends only on the size, e.g. 5000 * 7919 + 17, so each size replays its own
  // sequence.
  TRandom r(quint64(aRecipes) * 7919u + 17u);
  // All inserts run inside this one transaction; the data is committed only by Commit at the end.
  TSqlTransaction trans(db);

  QList<qint64> ingredients;
  // Always 5,000 ingredients, whatever the recipe count. The "#i" suffix keeps their names
  // distinct.
  for (int i = 0; i < 5000; ++i) {
    TDM_Tolvane_Ingr_Rec ingr;
    ingr.ingr_name = QStringLiteral("%1, %2, %3 #%4").arg(r.Pick(kFoods), r.Pick(kForms), r.Pick(kStyles)).arg(i);
    ingr.ingr_desc = QStringLiteral("Catalogue item %1").arg(i);
    ingr.ingr_isliquid = r.Range(0, 5) == 0;
    if (!db.InsertIngredientData(ingr))
      return false;
    ingredients << ingr.ingr_id;
  }

  // 1,000 categories, four levels: 20, 100, 300, 580.
  QList<qint64> levels[4];
  const int perLevel[4] = {20, 100, 300, 580};
  QList<qint64> categories;
  for (int level = 0; level < 4; ++level) {
    for (int i = 0; i < perLevel[level]; ++i) {
      TDM_Tolvane_Recipe_Rec c;
      c.recipe_title = QStringLiteral("%1 %2 %3").arg(r.Pick(kStyles), r.Pick(kDishes)).arg(level * 1000 + i);
      // A category below level 0 takes a random parent from the level above, so some parents get
      // several children and others none.
      c.recipe_parent_id = level == 0 ? 1 : r.Pick(levels[level - 1]);
      c.recipe_type = rtCategory;
      if (!db.InsertCategory(c))
        return false;
      levels[level] << c.recipe_id;
      categories << c.recipe_id;
    }
  }

  QList<qint64> recipes;
  int no = 0;
  for (int i = 0; i < aRecipes; ++i) {
    qint64 id = 0;
    if (!SaveRecipe(db, r, ingredients, r.Pick(categories), ++no, {}, r.Range(16, 24), &id))
      return false;
    recipes << id;
  }
  // Integer division: 5000 recipes give 100 documents and 50 meals, and fewer than 50 recipes give
  // no documents.
  for (int i = 0; i < aRecipes / 50; ++i) {
    TTolvaneRecipe doc;
    doc.SetTitle(QStringLiteral("Procedure %1").arg(i));
    doc.SetCategoryID(int(r.Pick(categories)));
    doc.SetRecipeType(rtDocument);
    doc.SetMethod(HtmlBody(r, i));
    if (!db.SaveRecipe(doc))
      return false;
  }
  for (int i = 0; i < aRecipes / 100; ++i)
    if (!SaveMeal(db, r, recipes, QStringLiteral("Menu %1").arg(i), r.Range(8, 30)))
      return false;

  // The fixed items of the benchmarks.
  if (!SaveRecipe(db, r, ingredients, categories.first(), ++no, QStringLiteral("Bench Sample"), 20))
    return false;
  qint64 id = 0;
  if (!SaveMeal(db, r, recipes, QStringLiteral("Bench Meal 40"), 40, &id))
    return false;
  if (!SaveBlock(db, r, ingredients, QStringLiteral("Bench Subtree"), 200, 9, no, id) ||
      !SaveBlock(db, r, ingredients, QStringLiteral("Bench Trash Source"), 2000, 39, no, id))
    return false;
  if (!trans.Commit())
    return false;
  return db.CloseDatabase();
}

class TConsoleUi final : public TUiService {
public:
  // Every question gets No, so a run never waits for input. The default-answer argument is
  // ignored.
  TModalResult AskYesNo(const QString &aText, bool, TModalResult = TModalResult::No) override {
    std::fprintf(stderr, "question (answered No): %s\n", qPrintable(aText));
    return TModalResult::No;
  }
  // "Cancel" is never chosen; the question is answered No like AskYesNo.
  TModalResult AskYesNoCancel(const QString &aText, bool) override { return AskYesNo(aText, true); }
  void ShowErrorMessage(const QString &aText, bool) override { std::fprintf(stderr, "error: %s\n", qPrintable(aText)); }
  void ShowInfoMessage(const QString &aText, bool) override { std::fprintf(stderr, "info: %s\n", qPrintable(aText)); }
  // The file and folder dialogs return an empty string, as if the user chose nothing.
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetExistingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
  bool ExecPrintDialog(QPrinter *, QWidget *) override { return false; }
  int ExecDialog(QDialog *) override { return 0; }
};

} // namespace

QString CacheDir() {
  const QString env = qEnvironmentVariable("TOLV_BENCH_DIR");
  // An empty or unset TOLV_BENCH_DIR falls back to /tmp/tolv_bench.
  return env.isEmpty() ? QStringLiteral("/tmp/tolv_bench") : env;
}

// The version in the name changes with the generator, so old caches are not used.
QString KitchenFile(int aRecipes) {
  // e.g. 5000 recipes give "kitchen_v2_5000.db" in the cache folder.
  return QDir(CacheDir()).filePath(QStringLiteral("kitchen_v2_%1.db").arg(aRecipes));
}

QList<int> KitchenSizes() {
  // Read once: every benchmark that takes a size asks.
  static const QList<int> sizes = [] {
    const QString env = qEnvironmentVariable("TOLV_BENCH_SIZES").trimmed();
    if (env.isEmpty())
      return QList<int>{kSmallKitchen, kMediumKitchen};
    QList<int> chosen;
    // "5000,,abc,-3" keeps 5000, skips the empty item silently and reports "abc" and "-3". If no
    // entry is valid the list is empty.
    for (const QString &item : env.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      bool ok = false;
      const int n = item.trimmed().toInt(&ok);
      if (ok && n > 0)
        chosen << n;
      else
        std::fprintf(stderr, "TOLV_BENCH_SIZES: '%s' is no kitchen size, skipped\n", qPrintable(item.trimmed()));
    }
    return chosen;
  }();
  return sizes;
}

QString BenchKey() { return QStringLiteral("BenchKey01"); }

bool OpenKitchen(TdmTolvRec &aDb, int aRecipes, TKitchen &aInfo) {
  QDir().mkpath(CacheDir());
  const QString file = KitchenFile(aRecipes);
  const QString done = file + QStringLiteral(".done");
  // The marker is written last. A failure during generation or rename leaves no marker, so the
  // next call removes the stale .tmp and .db and starts over.
  if (!QFileInfo::exists(done)) {
    // Build aside and move into place only when complete.
    const QString tmp = file + QStringLiteral(".tmp");
    QFile::remove(tmp);
    QFile::remove(file);
    std::fprintf(stderr, "generating %s ...\n", qPrintable(file));
    QElapsedTimer timer;
    timer.start();
    if (!Generate(tmp, aRecipes) || !QFile::rename(tmp, file))
      return false;
    std::fprintf(stderr, "generated %s in %.1f s, %lld bytes\n", qPrintable(file), double(timer.elapsed()) / 1000.0,
                 static_cast<long long>(QFileInfo(file).size()));
    // Opening for writing creates the empty marker file; only its existence is checked.
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly))
      return false;
  }
  aDb.SetDatabaseFile(file);
  aDb.SetPassword(BenchKey());
  aDb.SetEnableForeignKeys(true);
  if (aDb.OpenDatabase() != 0)
    return false;
  aInfo.Recipes = aRecipes;
  // The meal is looked up by RecipeIDbyName too. The kitchen counts as opened only when all four
  // lookups return a positive id.
  aInfo.SampleRecipe = aDb.RecipeIDbyName(QStringLiteral("Bench Sample"));
  aInfo.Meal40 = aDb.RecipeIDbyName(QStringLiteral("Bench Meal 40"));
  aInfo.Subtree = aDb.CategoryIDByName(QStringLiteral("Bench Subtree"), 1);
  aInfo.TrashSource = aDb.CategoryIDByName(QStringLiteral("Bench Trash Source"), 1);
  return aInfo.SampleRecipe > 0 && aInfo.Meal40 > 0 && aInfo.Subtree > 0 && aInfo.TrashSource > 0;
}

void InstallConsoleUi() {
  // Static, so the pointer passed to SetUiService stays valid for the rest of the program.
  static TConsoleUi ui;
  SetUiService(&ui);
}

} // namespace benchdata
