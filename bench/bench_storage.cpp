// Recipe database operations on generated kitchens of 5,000 and 45,000
// recipes. Every operation has a "Raw" twin that runs the same work as plain
// statements on the same connection, so each figure reads as a ratio.
// Writes that would change the cached file run inside an outer transaction
// that is rolled back outside the timed part.
#include "benchData.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

using namespace vlk;
using benchdata::TKitchen;

namespace {

// One opened kitchen kept for the whole run: the module holding the connection, and the facts
// about the generated data (sample recipe, subtree, trash source, meal) that the benchmarks aim
// at.
struct TOpenKitchen {
  // Held through a pointer so the module stays at one address while the struct is moved into the
  // map.
  std::unique_ptr<TdmTolvRec> Db;
  TKitchen Info;
};

// Opens each kitchen size on first use and caches it in a function-local static map, so every
// benchmark of that size shares one connection and pays the open only once. A failed open ends the
// program, since no benchmark of that size could run.
TOpenKitchen &Kitchen(int aRecipes) {
  static std::map<int, TOpenKitchen> open;
  auto it = open.find(aRecipes);
  if (it == open.end()) {
    TOpenKitchen k;
    k.Db = std::make_unique<TdmTolvRec>();
    if (!benchdata::OpenKitchen(*k.Db, aRecipes, k.Info)) {
      std::fprintf(stderr, "the kitchen of %d recipes could not be opened\n", aRecipes);
      std::exit(1);
    }
    // emplace moves the struct into the map; the returned iterator points at the stored copy,
    // whose reference stays valid for the rest of the run.
    it = open.emplace(aRecipes, std::move(k)).first;
  }
  return it->second;
}

// A raw prepared statement (RAII).
class TRaw {
public:
  // Prepares once and ends the program on failure, so every later step can assume a valid
  // statement.
  TRaw(sqlite3 *aDb, const char *aSql) : fDb(aDb) {
    if (sqlite3_prepare_v2(aDb, aSql, -1, &fStmt, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(aDb));
      std::exit(1);
    }
  }
  // Copying is forbidden because two copies would finalize the same statement twice.
  ~TRaw() { sqlite3_finalize(fStmt); }
  TRaw(const TRaw &) = delete;
  TRaw &operator=(const TRaw &) = delete;
  // Gives the bare statement for the sqlite3_bind_* calls the benchmarks make directly.
  sqlite3_stmt *operator*() const { return fStmt; }
  // Must come before rebinding: SQLite refuses to bind a statement that has been stepped and not
  // reset. Clearing the bindings sets every parameter to NULL, so any parameter not bound again is
  // written as NULL.
  void Reset() {
    sqlite3_reset(fStmt);
    sqlite3_clear_bindings(fStmt);
  }
  // Steps every row, touching each column the way a reader would.
  qint64 Drain() {
    // Text columns add their byte count and others their integer value, so the sum depends on
    // every column read and the reading cannot be dropped as unused.
    qint64 sum = 0;
    int rc;
    while ((rc = sqlite3_step(fStmt)) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(fStmt); ++c)
        sum += sqlite3_column_type(fStmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(fStmt, c)
                                                            : sqlite3_column_int64(fStmt, c);
    Check(rc);
    return sum;
  }
  // Steps once, for statements that write; a returned row is accepted as well as completion.
  void Run() { Check(sqlite3_step(fStmt)); }

private:
  void Check(int aRc) {
    // Both SQLITE_DONE and SQLITE_ROW count as success; any other code ends the program with the
    // connection's error text.
    if (aRc != SQLITE_DONE && aRc != SQLITE_ROW) {
      std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(fDb));
      std::exit(1);
    }
  }
  sqlite3 *fDb;
  sqlite3_stmt *fStmt = nullptr;
};

// Runs transaction control (BEGIN, COMMIT, ROLLBACK) and ends the program with SQLite's message if
// it fails.
void RawExec(sqlite3 *aDb, const char *aSql) {
  char *msg = nullptr;
  if (sqlite3_exec(aDb, aSql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", aSql, msg ? msg : "");
    std::exit(1);
  }
}

// ------------------------------------------------------------ the whole tree

// A first load as the tree shows it (lean: no descriptions, no display
// texts): a new result each time (the previous one is freed inside the timed
// part, as a rebuilt model frees its rows).
void TreeLoad(benchmark::State &state, TTreeLoad aLoad) {
  // The TTreeLoad argument chooses the load: Lean from BM_Tree, Full from BM_TreeFull.
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  qsizetype rows = 0;
  for (auto _ : state) {
    // Declared inside the loop, so freeing the previous result falls inside the timed part, while
    // FetchTreeNodes always starts from an empty vector.
    QVector<TRecipeTreeNode> nodes;
    k.Db->FetchTreeNodes(nodes, aLoad);
    rows = nodes.size();
    benchmark::DoNotOptimize(nodes.data());
  }
  state.counters["rows"] = double(rows);
}
// Both registrations go through TreeLoad and differ only in the load requested.
void BM_Tree(benchmark::State &state) { TreeLoad(state, TTreeLoad::Lean); }
// With descriptions and display texts (exports, the category picker).
void BM_TreeFull(benchmark::State &state) { TreeLoad(state, TTreeLoad::Full); }

// A refresh: the previous result is handed back and its unchanged texts
// shared (what the tree form does).
void BM_TreeRefresh(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  // Declared outside the loop, unlike in TreeLoad: each call gets back the vector the previous
  // call filled.
  QVector<TRecipeTreeNode> nodes;
  for (auto _ : state) {
    k.Db->FetchTreeNodes(nodes, TTreeLoad::Lean);
    benchmark::DoNotOptimize(nodes.data());
  }
  state.counters["rows"] = double(nodes.size());
}

// Builds the tree query from the fixed column list plus three pieces: extra columns, a suffix
// after the table name and a trailing ORDER BY. The statement is prepared again on every
// iteration, so each figure includes the prepare.
void TreeRaw(benchmark::State &state, const char *aDesc, const char *aFrom, const char *aOrder) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  const QByteArray sql = QByteArray("SELECT [recipe_id], [recipe_parent_id], [recipe_title], [recipe_tolv_id], "
                                    "[recipe_type], [can_delete], [can_move], [restore_to]") +
                         aDesc + " FROM [recipe]" + aFrom + " WHERE [recipe_type] IN (0, 1, 2, 3)" + aOrder;
  for (auto _ : state) {
    TRaw q(k.Db->Handle(), sql.constData());
    benchmark::DoNotOptimize(q.Drain());
  }
}
void BM_TreeRaw(benchmark::State &state) { TreeRaw(state, "", "", ""); }
void BM_TreeFullRaw(benchmark::State &state) {
  // NOT INDEXED stops SQLite from using any index on recipe, so the read is a plain table scan
  // sorted by id.
  TreeRaw(state, ", [recipe_desc]", " NOT INDEXED", " ORDER BY [recipe_id]");
}

// ------------------------------------------------------- one 20-line recipe

const char *const kRecipeRowSql =
    "SELECT r.[recipe_id], r.[recipe_parent_id], r.[recipe_tolv_id], r.[recipe_type], r.[recipe_title], "
    "r.[recipe_desc], r.[recipe_yield], r.[recipe_portion_amt], r.[recipe_portion_isliquid], r.[recipe_portion_type], "
    "r.[recipe_calories], r.[recipe_calcium], r.[recipe_carbs], r.[recipe_cholesterol], r.[recipe_fat], "
    "r.[recipe_protein], r.[recipe_sodium], r.[recipe_method], r.[recipe_notes], r.[recipe_prepare_for_date], "
    "r.[recipe_preptime], r.[recipe_mealtype], r.[recipe_serving_period], r.[recipe_unit_override], "
    "p.[recipe_title] FROM [recipe] r LEFT JOIN [recipe] p ON p.[recipe_id] = r.[recipe_parent_id] WHERE "
    "r.[recipe_id] = ?";
// DISTINCT and the inner join mean that a line whose ingredient has no catalogue row is not
// returned; the lines come back in their stored position order.
const char *const kRecipeLinesSql =
    "SELECT DISTINCT [rec_ingr].[recipe_id], [rec_ingr].[ingr_id], [rec_ingr].[rec_ingr_position], "
    "[rec_ingr].[rec_ingr_wt], [rec_ingr].[rec_ingr_msr], [rec_ingr].[rec_ingr_msr_type], [rec_ingr].[rec_ingr_issue], "
    "[rec_ingr].[rec_ingr_process], [ingredients].[ingr_name], [ingredients].[ingr_desc], [ingredients].[ingr_notes], "
    "[ingredients].[ingr_isliquid] FROM [rec_ingr] INNER JOIN [ingredients] ON [rec_ingr].[ingr_id] = "
    "[ingredients].[ingr_id] WHERE [rec_ingr].[recipe_id] = ? ORDER BY [rec_ingr_position]";

void BM_FetchRecipe(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  TTolvaneRecipe r;
  for (auto _ : state)
    benchmark::DoNotOptimize(k.Db->FetchRecipe(r, k.Info.SampleRecipe));
  state.counters["lines"] = r.Ingredients().Count();
}

// The raw twins prepare their statements once, as a bare program keeping
// them would: the limit for a module that reuses its hot statements.
void BM_FetchRecipeRaw(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  // Both statements are prepared before the loop; each iteration only resets, binds the sample id
  // and drains.
  TRaw row(k.Db->Handle(), kRecipeRowSql);
  TRaw lines(k.Db->Handle(), kRecipeLinesSql);
  for (auto _ : state) {
    row.Reset();
    sqlite3_bind_int64(*row, 1, k.Info.SampleRecipe);
    benchmark::DoNotOptimize(row.Drain());
    lines.Reset();
    sqlite3_bind_int64(*lines, 1, k.Info.SampleRecipe);
    benchmark::DoNotOptimize(lines.Drain());
  }
}

void BM_SaveRecipe(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  // Read once before timing, so every iteration saves the same fetched content.
  TTolvaneRecipe r;
  k.Db->FetchRecipe(r, k.Info.SampleRecipe);
  for (auto _ : state) {
    // Set again before each call so that every iteration asks for a save of the same recipe.
    r.SetNeedToSave(true);
    if (!k.Db->SaveRecipe(r))
      state.SkipWithError("save failed");
  }
  state.counters["lines"] = r.Ingredients().Count();
}

void BM_SaveRecipeRaw(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  TTolvaneRecipe r;
  k.Db->FetchRecipe(r, k.Info.SampleRecipe);
  // The UTF-8 buffers are built once and outlive the loop, which is why the binds below may use
  // SQLITE_STATIC and skip copying the text.
  const QByteArray title = r.Title().toUtf8();
  // The method lines are joined with CRLF into the single stored text.
  const QByteArray method = r.Method().join("\r\n").toUtf8();
  sqlite3 *h = k.Db->Handle();
  TRaw up(h, "UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ?, [recipe_parent_id] = ?, "
             "[recipe_type] = ?, [recipe_desc] = ?, [recipe_yield] = ?, [recipe_portion_amt] = ?, "
             "[recipe_portion_isliquid] = ?, [recipe_portion_type] = ?, [recipe_calories] = ?, "
             "[recipe_calcium] = ?, [recipe_carbs] = ?, [recipe_cholesterol] = ?, [recipe_fat] = ?, "
             "[recipe_protein] = ?, [recipe_sodium] = ?, [recipe_method] = ?, [recipe_notes] = ?, "
             "[recipe_mealtype] = ?, [recipe_serving_period] = ?, [recipe_unit_override] = ? WHERE "
             "[recipe_id] = ?");
  TRaw del(h, "DELETE FROM [rec_ingr] WHERE [recipe_id] = ?");
  TRaw ins(h, "INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], [rec_ingr_wt], "
              "[rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], [rec_ingr_process]) VALUES (?, ?, ?, ?, "
              "?, ?, ?, ?)");
  for (auto _ : state) {
    // BEGIN and COMMIT are inside the timed part: each iteration pays for one whole transaction,
    // header update, line delete and line inserts together.
    RawExec(h, "BEGIN");
    {
      up.Reset();
      // Only the title, parent, type, yield, method and id parameters are bound; after Reset every
      // other parameter in the UPDATE is NULL.
      sqlite3_bind_text(*up, 2, title.constData(), int(title.size()), SQLITE_STATIC);
      sqlite3_bind_int64(*up, 3, r.CategoryID());
      sqlite3_bind_int64(*up, 4, 1);
      sqlite3_bind_double(*up, 6, r.Yield());
      sqlite3_bind_text(*up, 17, method.constData(), int(method.size()), SQLITE_STATIC);
      sqlite3_bind_int64(*up, 22, k.Info.SampleRecipe);
      up.Run();
      del.Reset();
      sqlite3_bind_int64(*del, 1, k.Info.SampleRecipe);
      del.Run();
      for (int i = 0; i < r.Ingredients().Count(); ++i) {
        const TIngredient *l = r.Ingredients()[i];
        ins.Reset();
        sqlite3_bind_int64(*ins, 1, k.Info.SampleRecipe);
        sqlite3_bind_int64(*ins, 2, l->Ingr_ID());
        // Positions are written one-based: the first line gets 1.
        sqlite3_bind_int64(*ins, 3, i + 1);
        sqlite3_bind_double(*ins, 4, l->Ingr_WT);
        sqlite3_bind_double(*ins, 5, l->Ingr_Msr);
        ins.Run();
      }
    }
    // The commit makes the raw writes permanent in the cached file, including the NULLs, so the
    // module's save after the loop is what rewrites the sample row and its lines.
    RawExec(h, "COMMIT");
  }
  // Put the sample back as the module stores it.
  r.SetNeedToSave(true);
  k.Db->SaveRecipe(r);
}

// ---------------------------------------------------- copy a 200-node subtree

void BM_DuplicateSubtree(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  QList<qint64> created;
  for (auto _ : state) {
    // Creating the outer transaction and clearing the result list stay outside the timing, so only
    // DuplicateTree itself is measured.
    state.PauseTiming();
    created.clear();
    auto outer = std::make_unique<TSqlTransaction>(*k.Db);
    state.ResumeTiming();
    // The copy goes under node 1; a result of zero or less is reported as a failed iteration.
    if (k.Db->DuplicateTree(k.Info.Subtree, 1, QStringLiteral("Copy of Bench Subtree"), &created) <= 0)
      state.SkipWithError("duplicate failed");
    state.PauseTiming();
    // Rolling back the outer transaction removes the copy, so every iteration duplicates into the
    // same unchanged kitchen.
    outer->Rollback();
    outer.reset();
    state.ResumeTiming();
  }
  // created keeps the ids from the last iteration only, because it is cleared at the start of each
  // one.
  state.counters["nodes"] = double(created.size());
}

// The same rows and lines as bare SQL: the subtree read once, then per node
// its row and its lines copied by INSERT ... SELECT (the old portion text
// left empty, lines whose catalogue entry exists, in order), new ids
// taken after a look for freed ones, all statements prepared once.
void BM_DuplicateSubtreeRaw(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  sqlite3 *h = k.Db->Handle();
  for (auto _ : state) {
    state.PauseTiming();
    RawExec(h, "BEGIN");
    state.ResumeTiming();
    // Parents before children.
    QList<QPair<qint64, qint64>> nodes; // (id, parent)
    {
      // The recursive query walks down from the subtree root with a depth per level. Ordering by
      // depth puts every parent ahead of its children, which the copy loop needs to find a
      // parent's new id.
      TRaw q(h, "WITH RECURSIVE sub(id, depth) AS (SELECT ?1, 0 UNION ALL SELECT r.recipe_id, sub.depth + 1 FROM "
                "recipe r JOIN sub ON r.recipe_parent_id = sub.id) SELECT r.recipe_id, r.recipe_parent_id FROM "
                "recipe r JOIN sub ON r.recipe_id = sub.id ORDER BY sub.depth, r.recipe_id");
      sqlite3_bind_int64(*q, 1, k.Info.Subtree);
      while (sqlite3_step(*q) == SQLITE_ROW)
        nodes.append({sqlite3_column_int64(*q, 0), sqlite3_column_int64(*q, 1)});
    }
    {
      // The kitchens have deleted nothing: no table of freed ids yet.
      TRaw freed(h, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'available_ids'");
      // A row here means the table of freed ids exists; the iteration is then marked as skipped
      // but still runs on.
      if (sqlite3_step(*freed) == SQLITE_ROW)
        state.SkipWithError("the kitchen has freed ids: the raw copy does not take them");
    }
    // Seeds the map with the root's old parent pointing to 1, so the copied root lands under node
    // 1, as the module's copy in BM_DuplicateSubtree does. nodes.first() is the root because the
    // root alone has depth 0.
    QHash<qint64, qint64> newID{{nodes.first().second, 1}};
    // Both insert statements are prepared in each iteration, inside the timed part, and reused for
    // every node of that pass.
    TRaw row(h, "INSERT INTO recipe (recipe_parent_id, recipe_tolv_id, recipe_title, recipe_type, recipe_desc, "
                "recipe_yield, recipe_portion, recipe_portion_amt, recipe_portion_isliquid, recipe_portion_type, "
                "recipe_calories, recipe_calcium, recipe_carbs, recipe_cholesterol, recipe_fat, recipe_protein, "
                "recipe_sodium, recipe_method, recipe_notes, recipe_prepare_for_date, recipe_preptime, "
                "recipe_mealtype, recipe_serving_period, recipe_unit_override) SELECT ?, recipe_tolv_id, "
                "recipe_title, recipe_type, recipe_desc, recipe_yield, '', recipe_portion_amt, "
                "recipe_portion_isliquid, recipe_portion_type, recipe_calories, recipe_calcium, recipe_carbs, "
                "recipe_cholesterol, recipe_fat, recipe_protein, recipe_sodium, recipe_method, recipe_notes, "
                "recipe_prepare_for_date, recipe_preptime, recipe_mealtype, recipe_serving_period, "
                "recipe_unit_override FROM recipe WHERE recipe_id = ?");
    TRaw lines(h, "INSERT INTO rec_ingr (recipe_id, ingr_id, rec_ingr_position, rec_ingr_wt, rec_ingr_msr, "
                  "rec_ingr_msr_type, rec_ingr_issue, rec_ingr_process) SELECT ?, l.ingr_id, l.rec_ingr_position, "
                  "l.rec_ingr_wt, l.rec_ingr_msr, l.rec_ingr_msr_type, l.rec_ingr_issue, l.rec_ingr_process FROM "
                  "rec_ingr l JOIN ingredients i ON i.ingr_id = l.ingr_id WHERE l.recipe_id = ? ORDER BY "
                  "l.rec_ingr_position");
    // Example: root 500 under 40 gives newID{40:1}; the root's copy gets rowid 9001 and adds
    // 500:9001; child 501 under 500 is then inserted with parent 9001.
    for (const auto &[id, parent] : std::as_const(nodes)) {
      row.Reset();
      sqlite3_bind_int64(*row, 1, newID.value(parent));
      sqlite3_bind_int64(*row, 2, id);
      row.Run();
      // The new id is read right after the row insert, before the lines insert can change the
      // connection's last rowid.
      const qint64 copy = sqlite3_last_insert_rowid(h);
      newID.insert(id, copy);
      lines.Reset();
      sqlite3_bind_int64(*lines, 1, copy);
      sqlite3_bind_int64(*lines, 2, id);
      lines.Run();
    }
    state.PauseTiming();
    RawExec(h, "ROLLBACK");
    state.ResumeTiming();
    state.counters["nodes"] = double(nodes.size());
  }
}

// ------------------------------------------------- empty a trash of 2,000 nodes

void BM_EmptyTrash(benchmark::State &state) {
  // MoveToTrash and the outer transaction are set up outside the timing; only EmptyTheTrash is
  // measured.
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  QList<qint64> deleted;
  for (auto _ : state) {
    state.PauseTiming();
    deleted.clear();
    auto outer = std::make_unique<TSqlTransaction>(*k.Db);
    k.Db->MoveToTrash(k.Info.TrashSource);
    state.ResumeTiming();
    if (!k.Db->EmptyTheTrash(&deleted))
      state.SkipWithError("empty failed");
    state.PauseTiming();
    // The rollback restores both the move and the deletion, so each iteration empties the same
    // trash.
    outer->Rollback();
    outer.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = double(deleted.size());
}

void BM_EmptyTrashRaw(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  sqlite3 *h = k.Db->Handle();
  for (auto _ : state) {
    state.PauseTiming();
    RawExec(h, "BEGIN");
    {
      // Stands in for MoveToTrash by giving the source node parent 2, the parent the delete below
      // starts from.
      TRaw move(h, "UPDATE recipe SET recipe_parent_id = 2 WHERE recipe_id = ?");
      sqlite3_bind_int64(*move, 1, k.Info.TrashSource);
      move.Run();
    }
    state.ResumeTiming();
    {
      // Collects every descendant of parent 2's children; UNION drops repeats, so an id is never
      // visited twice. Only recipe rows are deleted by this statement.
      TRaw del(h, "WITH RECURSIVE sub(id) AS (SELECT recipe_id FROM recipe WHERE recipe_parent_id = 2 UNION "
                  "SELECT r.recipe_id FROM recipe r JOIN sub ON r.recipe_parent_id = sub.id) DELETE FROM recipe "
                  "WHERE recipe_id IN (SELECT id FROM sub)");
      del.Run();
    }
    state.PauseTiming();
    RawExec(h, "ROLLBACK");
    state.ResumeTiming();
  }
}

// ------------------------------------------------------- a meal of 40 members

void BM_FetchMeal(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  TTolvaneRecipeMenu meal;
  for (auto _ : state)
    benchmark::DoNotOptimize(k.Db->FetchMeal(meal, k.Info.Meal40));
  state.counters["members"] = meal.Recipes().Count();
}

void BM_FetchMealRaw(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  sqlite3 *h = k.Db->Handle();
  // head and row hold the same SQL, but head reads the meal's own row and row reads each member,
  // keeping each statement on its own job.
  TRaw head(h, kRecipeRowSql);
  // ORDER BY ROWID returns the members in the order their rows were stored.
  TRaw m(h, "SELECT [recipe_id], [recipe_yield], [meal_staff_assigned], [meal_prep_time_override], "
            "[meal_special_instr] FROM [meal] WHERE [meal_id] = ? ORDER BY ROWID");
  TRaw row(h, kRecipeRowSql);
  TRaw lines(h, kRecipeLinesSql);
  for (auto _ : state) {
    head.Reset();
    sqlite3_bind_int64(*head, 1, k.Info.Meal40);
    benchmark::DoNotOptimize(head.Drain());
    // Member ids are collected first so the member loop runs after m has finished stepping.
    QList<qint64> members;
    m.Reset();
    sqlite3_bind_int64(*m, 1, k.Info.Meal40);
    while (sqlite3_step(*m) == SQLITE_ROW)
      members << sqlite3_column_int64(*m, 0);
    for (qint64 id : std::as_const(members)) {
      row.Reset();
      sqlite3_bind_int64(*row, 1, id);
      benchmark::DoNotOptimize(row.Drain());
      lines.Reset();
      sqlite3_bind_int64(*lines, 1, id);
      benchmark::DoNotOptimize(lines.Drain());
    }
  }
}

// ----------------------------------------- catalogue look-up ignoring case

void BM_IngredientIDByName(benchmark::State &state) {
  TOpenKitchen &k = Kitchen(int(state.range(0)));
  // Takes the catalogue entry with the highest id and lower-cases its name, so a match needs the
  // look-up to ignore case.
  const QString name = k.Db->FetchScalar(QStringLiteral("SELECT lower(ingr_name) FROM ingredients WHERE ingr_id = "
                                                        "(SELECT max(ingr_id) FROM ingredients)"))
                           ->toString();
  qint64 id = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(id = k.Db->IngredientIDByName(name));
  // Only the id from the last iteration is checked.
  if (id <= 0)
    state.SkipWithError("not found");
}

// Registers one run per kitchen size that benchdata::KitchenSizes returns.
void Sizes(benchmark::internal::Benchmark *b) {
  for (const int n : benchdata::KitchenSizes())
    b->Arg(n);
}

// Each operation is registered next to its raw twin, in milliseconds for whole-tree work and in
// microseconds for single-recipe work.
BENCHMARK(BM_Tree)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRefresh)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRaw)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFull)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFullRaw)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchRecipe)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchRecipeRaw)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecipe)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecipeRaw)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
// The copy and trash benchmarks are fixed at ten iterations, since every one of them opens and
// rolls back a transaction.
BENCHMARK(BM_DuplicateSubtree)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DuplicateSubtreeRaw)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EmptyTrash)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EmptyTrashRaw)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IngredientIDByName)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchMeal)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchMealRaw)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  // QCoreApplication is enough here: no widget is shown, but the Qt data modules run inside an
  // application object.
  QCoreApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  benchmark::Initialize(&argc, argv);
  // Any argument the benchmark library did not take is reported, and the program stops before
  // running anything.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
