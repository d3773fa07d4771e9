// The version-1 import of a large kitchen: 45,000 recipes with 20
// ingredient rows each (900,000 rows) in Paradox tables, imported headless.
// Its raw twin inserts the very rows the import produced by bound
// statements in one transaction into a fresh database, so the figure reads
// as a ratio (target: the import at least half the raw rate, under 30 s).
// The same tables protected by a password (every data block and the memo
// file encrypted, the layout unchanged) convert within 10 % of that time.
#include "benchData.h"
#include "v1import/datamoduleTolvRecParadox.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "v1Fixture.h"
#include "v1import/v1ImportRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace vlk;

namespace {

// These two sizes fix the fixture (45,000 recipes of 20 ingredient lines each) and also name the
// cache directories, so a changed count writes and uses tables of its own.
constexpr int kRecipes = 45000;
constexpr int kLines = 20;

QString V1Dir() { return benchdata::CacheDir() + QStringLiteral("/v1_%1").arg(kRecipes); }
QString ProtectedDir() { return benchdata::CacheDir() + QStringLiteral("/v1_%1_protected").arg(kRecipes); }
QString DestFile() { return benchdata::CacheDir() + QStringLiteral("/v1_import_dest.db"); }
QString RawFile() { return benchdata::CacheDir() + QStringLiteral("/v1_import_raw.db"); }

// Any failed step prints its reason and ends the whole process with status 1, so later benchmarks
// and the summary in main never run.
void Die(const QString &aWhy) {
  std::fprintf(stderr, "%s\n", qPrintable(aWhy));
  std::exit(1);
}

// Writes the version-1 tables once; later runs reuse them.
void EnsureTables() {
  // The marker is created only after WriteV1Tables succeeds, so a run interrupted while writing
  // leaves no marker and the next run writes the tables again.
  const QString done = V1Dir() + QStringLiteral("/complete");
  if (QFile::exists(done))
    return;
  QElapsedTimer t;
  t.start();
  QString err;
  if (!tolvtest::WriteV1Tables(V1Dir(), tolvtest::LargeV1Fixture(kRecipes, kLines), &err))
    Die(QStringLiteral("writing the version-1 tables failed: ") + err);
  // Opening for writing creates the empty marker file; the temporary QFile closes it when
  // destroyed.
  QFile(done).open(QIODevice::WriteOnly);
  std::fprintf(stderr, "version-1 tables of %d recipes written in %lld ms\n", kRecipes, t.elapsed());
}

// The same tables, protected after the fact.
void EnsureProtectedTables() {
  // The protected tables are copies of the plain ones, so those must exist first.
  EnsureTables();
  const QString done = ProtectedDir() + QStringLiteral("/complete");
  if (QFile::exists(done))
    return;
  // With no marker, any earlier partial copy is wiped. Only the .DB and .MB files are copied, so
  // the plain directory's marker never comes along.
  QDir(ProtectedDir()).removeRecursively();
  QDir().mkpath(ProtectedDir());
  for (const QString &name : QDir(V1Dir()).entryList({QStringLiteral("*.DB"), QStringLiteral("*.MB")}, QDir::Files))
    if (!QFile::copy(V1Dir() + QLatin1Char('/') + name, ProtectedDir() + QLatin1Char('/') + name))
      Die(QStringLiteral("copying ") + name);
  QString err;
  // Protection works on the copies in place, which leaves V1Dir unchanged for the headless
  // benchmark.
  if (!tolvtest::ProtectV1Tables(ProtectedDir(), QStringLiteral("0123456789ABC"), &err))
    Die(QStringLiteral("protecting the version-1 tables failed: ") + err);
  QFile(done).open(QIODevice::WriteOnly);
}

// The database and its -journal and -wal side files are all deleted so each run starts from an
// empty file; a missing file is simply skipped.
void RemoveDb(const QString &aFile) {
  for (const QString &s : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
    QFile::remove(aFile + s);
}

// The import destination, the raw twin and the reader of the import's output all use the same key
// and foreign-key setting, so the import's file opens with it and both timings run under equal
// settings.
void SetUp(TdmTolvRec &aDb, const QString &aFile) {
  aDb.SetDatabaseFile(aFile);
  aDb.SetPassword(benchdata::BenchKey());
  aDb.SetEnableForeignKeys(true);
}

// Each holds the last iteration's milliseconds. A value of 0 means that benchmark did not run (for
// instance, filtered out), and main then prints no ratio for it.
double gImportMs = 0, gRawMs = 0, gProtectedMs = 0;

// One headless conversion of the tables in aDir; the milliseconds it took,
// opening the tables (and indexing the ingredient rows) included.
double ImportOnce(benchmark::State &state, const QString &aDir) {
  state.PauseTiming();
  RemoveDb(DestFile());
  TdmTolvRec_v1 v1;
  TdmTolvRec dest;
  SetUp(dest, DestFile());
  state.ResumeTiming();
  QElapsedTimer t;
  t.start();
  if (v1.OpenDatabase(aDir, aDir, QDir::tempPath()) != 0)
    Die(v1.ErrorText());
  TV1ImportRun run(v1, dest);
  const TV1ImportResult r = run.Run({});
  // The time is read before the status check and before v1 and dest are destroyed on return, so
  // their teardown is not in the figure.
  const double ms = double(t.elapsed());
  if (r.Status != TV1ImportStatus::Completed)
    Die(r.Message());
  return ms;
}

// The import's output file is what BM_V1Import_Raw reads back, so this benchmark has to run first.
void BM_V1Import_Headless(benchmark::State &state) {
  EnsureTables();
  for (auto _ : state)
    gImportMs = ImportOnce(state, V1Dir());
  state.counters["recipes"] = kRecipes;
  // This is 45,000 × (20 + 1) = 945,000: the recipe rows plus their ingredient lines.
  state.counters["rows"] = double(kRecipes) * (kLines + 1);
}

void BM_V1Import_Protected(benchmark::State &state) {
  EnsureProtectedTables();
  for (auto _ : state)
    gProtectedMs = ImportOnce(state, ProtectedDir());
  state.counters["recipes"] = kRecipes;
}

// A raw prepared statement.
struct TStmt {
  // The statement is prepared once and finalized by the destructor. Run steps it once and resets
  // it for the next row; a reset keeps earlier bindings, so every row binds all of its parameters
  // again.
  TStmt(sqlite3 *aDb, const char *aSql) : Db(aDb) {
    if (sqlite3_prepare_v2(aDb, aSql, -1, &S, nullptr) != SQLITE_OK)
      Die(QString::fromUtf8(sqlite3_errmsg(aDb)));
  }
  ~TStmt() { sqlite3_finalize(S); }
  void Run() {
    if (sqlite3_step(S) != SQLITE_DONE)
      Die(QString::fromUtf8(sqlite3_errmsg(Db)));
    sqlite3_reset(S);
  }
  sqlite3 *Db;
  sqlite3_stmt *S = nullptr;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes. The explicit length means no terminating NUL is
// needed.
void BindText(sqlite3_stmt *aS, int aCol, const QByteArray &aText) {
  sqlite3_bind_text(aS, aCol, aText.constData(), int(aText.size()), SQLITE_TRANSIENT);
}

// Everything the timed loop inserts is first read back from the import's database, so only the
// inserts themselves are measured.
void BM_V1Import_Raw(benchmark::State &state) {
  // The rows the import produced, read back outside the timed part.
  struct TNode {
    qint64 Id, Parent;
    int Type;
    QByteArray Title, Tolv, Method, Notes, Portion, PortionType;
    double Numbers[9];
  };
  struct TIngr {
    qint64 Id;
    QByteArray Name;
  };
  struct TLink {
    qint64 Recipe, Ingr;
    int Pos;
    double Wt, Msr;
    QByteArray Type, Issue;
  };
  QVector<TNode> nodes;
  QVector<TIngr> ingrs;
  QVector<TLink> links;
  {
    TdmTolvRec src;
    SetUp(src, DestFile());
    if (!QFile::exists(DestFile()) || src.OpenDatabase() != 0)
      Die(QStringLiteral("run BM_V1Import_Headless first"));
    // Ordering by recipe_id matters because the insert loop walks the link rows alongside the
    // recipes. It relies on the rec_ingr rows, in rowid order, coming grouped per recipe in that
    // same ascending order.
    TSqlQuery n(src, QStringLiteral("SELECT recipe_id, recipe_parent_id, recipe_type, recipe_title, recipe_tolv_id, "
                                    "recipe_method, recipe_notes, recipe_portion, recipe_portion_type, recipe_yield, "
                                    "recipe_portion_amt, recipe_calories, recipe_calcium, recipe_carbs, "
                                    "recipe_cholesterol, recipe_fat, recipe_protein, recipe_sodium FROM recipe WHERE "
                                    "recipe_id > 5 ORDER BY recipe_id"));
    while (n.Next()) {
      // The trailing {} zero-fills Numbers before the loop copies columns 9 to 17 into it.
      TNode x{n.Int(0), n.Int(1), int(n.Int(2)), n.Text(3).toUtf8(), n.Text(4).toUtf8(), n.Text(5).toUtf8(),
              n.Text(6).toUtf8(), n.Text(7).toUtf8(), n.Text(8).toUtf8(), {}};
      for (int i = 0; i < 9; ++i)
        x.Numbers[i] = n.Double(9 + i);
      nodes << x;
    }
    TSqlQuery i(src, QStringLiteral("SELECT ingr_id, ingr_name FROM ingredients ORDER BY ingr_id"));
    while (i.Next())
      ingrs << TIngr{i.Int(0), i.Text(1).toUtf8()};
    TSqlQuery l(src, QStringLiteral("SELECT recipe_id, ingr_id, rec_ingr_position, rec_ingr_wt, rec_ingr_msr, "
                                    "rec_ingr_msr_type, rec_ingr_issue FROM rec_ingr ORDER BY rowid"));
    while (l.Next())
      links << TLink{l.Int(0), l.Int(1), int(l.Int(2)), l.Double(3), l.Double(4), l.Text(5).toUtf8(),
                     l.Text(6).toUtf8()};
    src.CloseDatabase();
  }
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDb(RawFile());
    TdmTolvRec dest;
    SetUp(dest, RawFile());
    if (dest.OpenDatabase() != 0)
      Die(QStringLiteral("raw destination"));
    // The raw sqlite3 handle lets the inserts bypass the data module entirely.
    sqlite3 *db = dest.Handle();
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    // All inserts run in one transaction; the return codes of BEGIN and COMMIT are not checked.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
      TStmt node(db, "INSERT INTO recipe (recipe_id, recipe_parent_id, recipe_type, recipe_title, recipe_tolv_id, "
                     "recipe_method, recipe_notes, recipe_portion, recipe_portion_type, recipe_yield, "
                     "recipe_portion_amt, recipe_calories, recipe_calcium, recipe_carbs, recipe_cholesterol, "
                     "recipe_fat, recipe_protein, recipe_sodium) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?, ?)");
      TStmt ingr(db, "INSERT INTO ingredients (ingr_id, ingr_name) VALUES (?, ?)");
      TStmt link(db, "INSERT INTO rec_ingr (recipe_id, ingr_id, rec_ingr_position, rec_ingr_wt, rec_ingr_msr, "
                     "rec_ingr_msr_type, rec_ingr_issue, rec_ingr_process) VALUES (?, ?, ?, ?, ?, ?, ?, '')");
      // Both cursors only move forward across all recipes, so each link and each catalogue row is
      // bound and inserted once in a single merge pass.
      int nextLink = 0;
      int nextIngr = 0;
      for (const TNode &n : nodes) {
        sqlite3_bind_int64(node.S, 1, n.Id);
        sqlite3_bind_int64(node.S, 2, n.Parent);
        sqlite3_bind_int(node.S, 3, n.Type);
        BindText(node.S, 4, n.Title);
        BindText(node.S, 5, n.Tolv);
        BindText(node.S, 6, n.Method);
        BindText(node.S, 7, n.Notes);
        BindText(node.S, 8, n.Portion);
        BindText(node.S, 9, n.PortionType);
        for (int i = 0; i < 9; ++i)
          sqlite3_bind_double(node.S, 10 + i, n.Numbers[i]);
        node.Run();
        // Catalogue rows as they first appear, then the recipe's lines.
        for (; nextLink < links.size() && links[nextLink].Recipe == n.Id; ++nextLink) {
          const TLink &l = links[nextLink];
          // Before a link to ingredient 7 is inserted, with the cursor at id 5, the rows for ids
          // 5, 6 and 7 go in first. The referenced row then exists when the link is inserted with
          // foreign keys on.
          for (; nextIngr < ingrs.size() && ingrs[nextIngr].Id <= l.Ingr; ++nextIngr) {
            sqlite3_bind_int64(ingr.S, 1, ingrs[nextIngr].Id);
            BindText(ingr.S, 2, ingrs[nextIngr].Name);
            ingr.Run();
          }
          sqlite3_bind_int64(link.S, 1, l.Recipe);
          sqlite3_bind_int64(link.S, 2, l.Ingr);
          sqlite3_bind_int(link.S, 3, l.Pos);
          sqlite3_bind_double(link.S, 4, l.Wt);
          sqlite3_bind_double(link.S, 5, l.Msr);
          BindText(link.S, 6, l.Type);
          BindText(link.S, 7, l.Issue);
          link.Run();
        }
      }
    }
    // Commit and close fall inside the timed part, so writing to disk counts here as it does in
    // the import.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    dest.CloseDatabase();
    gRawMs = double(t.elapsed());
  }
  state.counters["rows"] = double(nodes.size() + ingrs.size() + links.size());
}

// Each benchmark runs once on wall-clock time. Registration order is run order, which puts
// Headless before Raw.
BENCHMARK(BM_V1Import_Headless)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_V1Import_Raw)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_V1Import_Protected)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  // The rate ratio is the inverse of the time ratio: an import of 20,000 ms against raw inserts of
  // 8,000 ms prints 40 %, which is below the 50 % target.
  if (gImportMs > 0 && gRawMs > 0)
    std::printf("v1 import %.0f ms, raw inserts %.0f ms: the import runs at %.0f%% of the raw rate (target >= 50%%, "
                "and under 30 s)\n",
                gImportMs, gRawMs, 100.0 * gRawMs / gImportMs);
  // A protected import of 21,000 ms against a plain one of 20,000 ms prints 105 %, which is within
  // the 110 % target.
  if (gImportMs > 0 && gProtectedMs > 0)
    std::printf("protected tables %.0f ms: %.0f%% of the unprotected time (target <= 110%%)\n", gProtectedMs,
                100.0 * gProtectedMs / gImportMs);
  return 0;
}
