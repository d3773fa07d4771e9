// Export and import of 1,000 recipes of 20 to 24 lines from the generated
// kitchen of 5,000. Each has a "Raw" twin: export without building XML or
// the safe replace (fetch, then write bytes of the same size into a new
// file), import as plain statements of the same rows with one transaction
// per recipe (no parsing, matching or unique titles). The single durable
// file of a tab's export is timed on its own.
// Imports go into a copy of the cached kitchen, so the cache stays as made.
#include "benchData.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "exchange/exchangeFormat.h"
#include "exchange/exportRun.h"
#include "exchange/importRun.h"
#include "exchange/xmlExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vlk;

namespace {

// The kitchen size handed to OpenKitchen and KitchenFile, and the number of recipes every bulk
// export and import pass handles.
constexpr int kKitchen = 5000;
constexpr int kItems = 1000;

// Ends the whole process with status 1, so a failure inside any benchmark stops the run rather
// than letting it report a timing.
[[noreturn]] void Fail(const char *aWhat) {
  std::fprintf(stderr, "%s\n", aWhat);
  std::exit(1);
}

// Built once by Setup and shared by every benchmark; Source reads the cached file while Target
// writes to a separate copy of it.
struct TSetup {
  TdmTolvRec Source;      // the cached kitchen, read only
  TdmTolvRec Target;      // a copy the imports write to
  // Id of the category Setup inserts into the copy; each import places its recipes under it.
  qint64 TargetCategory = 0;
  QList<qint64> IDs;      // 1,000 recipes of 20 lines and more
  QTemporaryDir Files;    // one exported file per recipe
  QStringList FileNames;
};

// Builds the shared state on the first call and returns the same object on later calls; the static
// pointer keeps it alive until process exit, when the temporary folder of files is removed.
TSetup &Setup() {
  static std::unique_ptr<TSetup> s;
  if (s)
    return *s;
  s = std::make_unique<TSetup>();
  benchdata::TKitchen info;
  if (!benchdata::OpenKitchen(s->Source, kKitchen, info))
    Fail("the kitchen could not be opened");
  // Copy the closed file for the imports.
  s->Source.CloseDatabase();
  const QString copy = QDir(benchdata::CacheDir()).filePath(QStringLiteral("exchange_import_scratch.db"));
  // A copy left by an earlier run is removed first, since QFile::copy does not overwrite an
  // existing destination.
  QFile::remove(copy);
  if (!QFile::copy(benchdata::KitchenFile(kKitchen), copy))
    Fail("the kitchen could not be copied");
  if (!benchdata::OpenKitchen(s->Source, kKitchen, info))
    Fail("the kitchen could not be reopened");
  s->Target.SetDatabaseFile(copy);
  s->Target.SetPassword(benchdata::BenchKey());
  // The copy enforces foreign keys, so rows written by the imports have their references checked.
  s->Target.SetEnableForeignKeys(true);
  if (s->Target.OpenDatabase() != 0)
    Fail("the copy could not be opened");
  TDM_Tolvane_Recipe_Rec cat;
  cat.recipe_title = QStringLiteral("Bench Imports");
  cat.recipe_type = rtCategory;
  // After the insert, cat.recipe_id is read as the id of the new category.
  if (!s->Target.InsertCategory(cat))
    Fail("no category for the imports");
  s->TargetCategory = cat.recipe_id;

  // Recipes of type 1 having at least 20 rec_ingr rows, lowest ids first and at most kItems, so
  // each run picks the same set.
  TSqlQuery q(s->Source, QStringLiteral("SELECT r.[recipe_id] FROM [recipe] r WHERE r.[recipe_type] = 1 AND "
                                        "(SELECT COUNT(*) FROM [rec_ingr] i WHERE i.[recipe_id] = r.[recipe_id]) >= 20 "
                                        "ORDER BY r.[recipe_id] LIMIT ?"),
              {kItems});
  while (q.Next())
    s->IDs << q.Int(0);
  // With fewer than kItems matches the run stops, so every benchmark handles exactly kItems
  // recipes.
  if (s->IDs.size() < kItems)
    Fail("the kitchen has too few recipes of 20 lines");
  // Each chosen recipe goes to its own file named by its id, such as 42.xml; these files are the
  // input of BM_ImportXml.
  TTolvaneRecipe r;
  for (const qint64 id : std::as_const(s->IDs)) {
    QString error;
    const QString file = s->Files.filePath(QStringLiteral("%1.xml").arg(id));
    if (!s->Source.FetchRecipe(r, id) || !WriteRecipeXmlFile(r, file, error))
      Fail("the files to import could not be written");
    s->FileNames << file;
  }
  return *s;
}

// The tree's export of many items into a folder.
void BM_ExportXml(benchmark::State &state) {
  TSetup &s = Setup();
  // The item list is built before the clock runs, so only the export itself is timed.
  QList<TExportItem> items;
  for (const qint64 id : std::as_const(s.IDs))
    items << TExportItem{id, rtRecipe, QString(), QStringLiteral("Recipe %1").arg(id)};
  for (auto _ : state) {
    // A fresh folder each iteration means every pass writes into an empty folder; its removal at
    // the end of the iteration falls inside the timing.
    QTemporaryDir out;
    if (ExportItemsToFolder(s.Source, items, out.path()).Written != items.size())
      Fail("export failed");
  }
  // Items per second counts recipes: three iterations of 1,000 recipes report 3,000 items.
  state.SetItemsProcessed(state.iterations() * s.IDs.size());
}

// One file from a tab: written durably.
void BM_ExportXmlOneFile(benchmark::State &state) {
  TSetup &s = Setup();
  QTemporaryDir out;
  TTolvaneRecipe r;
  s.Source.FetchRecipe(r, s.IDs.first());
  QString error;
  // Every iteration writes the same path, so from the second iteration on the file is replaced
  // rather than created.
  for (auto _ : state)
    if (!WriteRecipeXmlFile(r, out.filePath(QStringLiteral("one.xml")), error))
      Fail("export failed");
}

void BM_ExportXmlRaw(benchmark::State &state) {
  TSetup &s = Setup();
  TTolvaneRecipe r;
  s.Source.FetchRecipe(r, s.IDs.first());
  // One buffer, as long as the first recipe's XML and filled with 'x', is written for every
  // recipe, so the loop times only the fetch and a plain write of comparable size.
  const QByteArray bytes(RecipeToXml(r).size(), 'x');
  for (auto _ : state) {
    QTemporaryDir out;
    for (const qint64 id : std::as_const(s.IDs)) {
      if (!s.Source.FetchRecipe(r, id))
        Fail("fetch failed");
      // The file is named by the id alone and is closed when f leaves scope at the end of each
      // recipe.
      QFile f(out.filePath(QString::number(id)));
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        Fail("write failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * s.IDs.size());
}

void BM_ImportXml(benchmark::State &state) {
  TSetup &s = Setup();
  // One importer serves all iterations; each iteration imports every file again, so the copy grows
  // by kItems recipes per pass.
  TXmlImporter importer(s.Target);
  for (auto _ : state) {
    for (const QString &file : std::as_const(s.FileNames)) {
      const TImportResult r = importer.ImportFile(file, s.TargetCategory);
      if (!r.Imported)
        Fail(qPrintable(r.Error));
    }
  }
  state.SetItemsProcessed(state.iterations() * s.FileNames.size());
}

void BM_ImportXmlRaw(benchmark::State &state) {
  TSetup &s = Setup();
  // The rows to store, read before the clock runs (ingredient ids as matched).
  std::vector<std::unique_ptr<TTolvaneRecipe>> recipes;
  for (const qint64 id : std::as_const(s.IDs)) {
    auto r = std::make_unique<TTolvaneRecipe>();
    s.Source.FetchRecipe(*r, id);
    recipes.push_back(std::move(r));
  }
  sqlite3 *h = s.Target.Handle();
  sqlite3_stmt *rec = nullptr, *line = nullptr;
  // Both statements are prepared once and reused for every row through reset and fresh binds.
  if (sqlite3_prepare_v2(h,
                         "INSERT INTO [recipe] ([recipe_parent_id], [recipe_tolv_id], [recipe_type], [recipe_title], "
                         "[recipe_yield], [recipe_method], [recipe_notes]) VALUES (?, ?, 1, ?, ?, ?, ?)",
                         -1, &rec, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(h,
                         "INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], [rec_ingr_wt], "
                         "[rec_ingr_msr], [rec_ingr_msr_type]) VALUES (?, ?, ?, ?, ?, ?)",
                         -1, &line, nullptr) != SQLITE_OK)
    Fail(sqlite3_errmsg(h));
  for (auto _ : state) {
    for (const auto &r : recipes) {
      // One transaction per recipe covers its recipe row and all of its lines.
      sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
      // These arrays must outlive sqlite3_step because they are bound as SQLITE_STATIC; they live
      // until the end of this recipe's loop body.
      const QByteArray tolv = r->Tolv_ID().toUtf8(), title = r->Title().toUtf8(),
                       method = ExchangeLines(r->Method()).toUtf8(), notes = ExchangeLines(r->Notes()).toUtf8();
      sqlite3_reset(rec);
      sqlite3_bind_int64(rec, 1, s.TargetCategory);
      sqlite3_bind_text(rec, 2, tolv.constData(), int(tolv.size()), SQLITE_STATIC);
      sqlite3_bind_text(rec, 3, title.constData(), int(title.size()), SQLITE_STATIC);
      sqlite3_bind_double(rec, 4, r->Yield());
      sqlite3_bind_text(rec, 5, method.constData(), int(method.size()), SQLITE_STATIC);
      sqlite3_bind_text(rec, 6, notes.constData(), int(notes.size()), SQLITE_STATIC);
      if (sqlite3_step(rec) != SQLITE_DONE)
        Fail(sqlite3_errmsg(h));
      // The rowid of the recipe just inserted becomes recipe_id of each of its lines.
      const qint64 newID = sqlite3_last_insert_rowid(h);
      for (int i = 0; i < r->Ingredients().Count(); ++i) {
        const TIngredient *l = r->Ingredients()[i];
        const QByteArray type = l->Ingr_MsrType.toUtf8();
        sqlite3_reset(line);
        sqlite3_bind_int64(line, 1, newID);
        sqlite3_bind_int64(line, 2, l->Ingr_ID());
        // Positions are 1-based: the first line is stored as 1, the twentieth as 20.
        sqlite3_bind_int64(line, 3, i + 1);
        sqlite3_bind_double(line, 4, l->Ingr_WT);
        sqlite3_bind_double(line, 5, l->Ingr_Msr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the measure type.
        sqlite3_bind_text(line, 6, type.constData(), int(type.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(line) != SQLITE_DONE)
          Fail(sqlite3_errmsg(h));
      }
      sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  // The statements are finalized only after every iteration has used them.
  sqlite3_finalize(rec);
  sqlite3_finalize(line);
  state.SetItemsProcessed(state.iterations() * qint64(recipes.size()));
}

// The bulk benchmarks run exactly three passes of kItems recipes; the single-file one is left to
// the library's own iteration count.
BENCHMARK(BM_ExportXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportXmlRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportXmlOneFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportXmlRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  // The Qt application object exists before any benchmark runs Qt file or database code.
  QCoreApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The scratch copy the imports wrote to is deleted once all benchmarks have finished.
  QFile::remove(QDir(benchdata::CacheDir()).filePath(QStringLiteral("exchange_import_scratch.db")));
  return 0;
}
