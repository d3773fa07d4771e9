/*
 * Keeps an FTS4 full-text index of recipe titles, ingredient names and methods in step with the
 * recipe tables. Triggers note each recipe whose indexed text may have changed in a pending table;
 * Update takes those ids in batches and replaces each one's index entry, with one transaction per
 * batch. Create builds the index, the pending table and the triggers together, and Drop removes
 * them; Rebuild is Drop followed by Update, which creates them again. Match runs a MATCH query and
 * hands each hit's docid and matchinfo counts to a callback.
 */
#include "storage/recipeSearchIndex.h"

#include "storage/datamoduleUniSQLiteBase.h"

#include <sqlcipher/sqlite3.h>

#include <memory>

namespace vlk {

namespace {

const QString kIndex = QStringLiteral("recipe_search");
const QString kPending = QStringLiteral("recipe_search_pending");
// Number of pending ids taken per transaction, so a long update commits in steps and can be
// cancelled between them.
constexpr int kBatch = 1000;

// The triggers note a recipe whenever a text the index holds may have
// changed: its row, its lines, or the name of an ingredient it uses.
const char *const kCreate[] = {
    "CREATE VIRTUAL TABLE [recipe_search] USING fts4([title], [ingredients], [method], tokenize=unicode61)",
    "CREATE TABLE [recipe_search_pending] ([recipe_id] INTEGER PRIMARY KEY)",
    "CREATE TRIGGER [trg_recipe_search_recipe_ins] AFTER INSERT ON [recipe] WHEN NEW.[recipe_type] IN (1, 2) "
    "BEGIN INSERT OR IGNORE INTO [recipe_search_pending] VALUES (NEW.[recipe_id]); END",
    "CREATE TRIGGER [trg_recipe_search_recipe_upd] AFTER UPDATE OF [recipe_id], [recipe_type], [recipe_title], "
    "[recipe_method] ON [recipe] BEGIN INSERT OR IGNORE INTO [recipe_search_pending] VALUES (OLD.[recipe_id]); "
    "INSERT OR IGNORE INTO [recipe_search_pending] VALUES (NEW.[recipe_id]); END",
    "CREATE TRIGGER [trg_recipe_search_recipe_del] AFTER DELETE ON [recipe] WHEN OLD.[recipe_type] IN (1, 2) "
    "BEGIN INSERT OR IGNORE INTO [recipe_search_pending] VALUES (OLD.[recipe_id]); END",
    "CREATE TRIGGER [trg_recipe_search_line_ins] AFTER INSERT ON [rec_ingr] "
    "BEGIN INSERT OR IGNORE INTO [recipe_search_pending] VALUES (NEW.[recipe_id]); END",
    "CREATE TRIGGER [trg_recipe_search_line_upd] AFTER UPDATE OF [recipe_id], [ingr_id], [rec_ingr_position] ON "
    "[rec_ingr] BEGIN INSERT OR IGNORE INTO [recipe_search_pending] VALUES (OLD.[recipe_id]); "
    "INSERT OR IGNORE INTO [recipe_search_pending] VALUES (NEW.[recipe_id]); END",
    "CREATE TRIGGER [trg_recipe_search_line_del] AFTER DELETE ON [rec_ingr] "
    "BEGIN INSERT OR IGNORE INTO [recipe_search_pending] VALUES (OLD.[recipe_id]); END",
    "CREATE TRIGGER [trg_recipe_search_ingr_upd] AFTER UPDATE OF [ingr_name] ON [ingredients] "
    "BEGIN INSERT OR IGNORE INTO [recipe_search_pending] SELECT [recipe_id] FROM [rec_ingr] "
    "WHERE [ingr_id] = NEW.[ingr_id]; END",
    "INSERT INTO [recipe_search_pending] SELECT [recipe_id] FROM [recipe] WHERE [recipe_type] IN (1, 2)",
};

// Triggers are dropped before the tables they write to; IF EXISTS lets Drop finish even when only
// some of the objects are present.
const char *const kDrop[] = {
    "DROP TRIGGER IF EXISTS [trg_recipe_search_recipe_ins]", "DROP TRIGGER IF EXISTS [trg_recipe_search_recipe_upd]",
    "DROP TRIGGER IF EXISTS [trg_recipe_search_recipe_del]", "DROP TRIGGER IF EXISTS [trg_recipe_search_line_ins]",
    "DROP TRIGGER IF EXISTS [trg_recipe_search_line_upd]",   "DROP TRIGGER IF EXISTS [trg_recipe_search_line_del]",
    "DROP TRIGGER IF EXISTS [trg_recipe_search_ingr_upd]",   "DROP TABLE IF EXISTS [recipe_search_pending]",
    "DROP TABLE IF EXISTS [recipe_search]",
};

// The ingredient names in line order, one text.
const QString kTakeIn = QStringLiteral(
    "INSERT INTO [recipe_search] ([docid], [title], [ingredients], [method]) SELECT r.[recipe_id], "
    "IFNULL(r.[recipe_title], ''), IFNULL((SELECT group_concat(n, ' ') FROM (SELECT i.[ingr_name] AS n FROM "
    "[rec_ingr] l JOIN [ingredients] i ON i.[ingr_id] = l.[ingr_id] WHERE l.[recipe_id] = r.[recipe_id] ORDER BY "
    "l.[rec_ingr_position])), ''), IFNULL(r.[recipe_method], '') FROM [recipe] r WHERE r.[recipe_id] = ? AND "
    "r.[recipe_type] IN (1, 2)");

} // namespace

bool TRecipeSearchIndex::Fail(const QString &aError) {
  fError = aError;
  return false;
}

// True only when both tables exist. A failed lookup also returns false but leaves fError set;
// Update and Rebuild check fError to tell the two cases apart.
bool TRecipeSearchIndex::Exists() {
  fError.clear();
  bool okIndex = false, okPending = false;
  const bool index = fDb.TableExists(kIndex, &okIndex);
  const bool pending = fDb.TableExists(kPending, &okPending);
  if (!okIndex || !okPending)
    return Fail(fDb.LastError());
  return index && pending;
}

// Returns -1, with fError set, when the count cannot be read.
int TRecipeSearchIndex::Pending() {
  TSqlQuery q(fDb, QStringLiteral("SELECT count(*) FROM [recipe_search_pending]"));
  if (!q.Next()) {
    Fail(q.ErrorText());
    return -1;
  }
  return int(q.Int(0));
}

// Runs the statements in order within one transaction; the first failure rolls back every
// statement run before it.
bool TRecipeSearchIndex::RunAll(std::span<const char *const> aStatements) {
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return Fail(fDb.LastError());
  for (const char *sql : aStatements) {
    TSqlQuery q(fDb, QString::fromLatin1(sql));
    if (!q.Exec()) {
      trans.Rollback();
      return Fail(q.ErrorText());
    }
  }
  return trans.Commit() || Fail(fDb.LastError());
}

// The last statement of kCreate notes every row of recipe_type 1 or 2, so the next Update fills a
// new index completely.
bool TRecipeSearchIndex::Create() { return RunAll(kCreate); }

bool TRecipeSearchIndex::Drop() { return RunAll(kDrop); }

// Up to aMax noted recipes, in one transaction: each one's old entry out,
// its present texts in (none when it is gone or no longer a recipe or
// document).
bool TRecipeSearchIndex::TakeInBatch(int aMax, int &aDone) {
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return Fail(fDb.LastError());
  QVector<qint64> ids;
  {
    // Lowest ids first, at most aMax of them.
    TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_id] FROM [recipe_search_pending] ORDER BY [recipe_id] LIMIT ?"),
                {aMax});
    while (q.Next())
      ids << q.Int(0);
    if (q.Failed()) {
      trans.Rollback();
      return Fail(q.ErrorText());
    }
  }
  TSqlQuery out(fDb, QStringLiteral("DELETE FROM [recipe_search] WHERE [docid] = ?"));
  // Inserts nothing when the recipe is gone or its type is no longer 1 or 2, so that recipe simply
  // leaves the index; the ingredient text joins names in line-position order with single spaces.
  TSqlQuery in(fDb, kTakeIn);
  TSqlQuery done(fDb, QStringLiteral("DELETE FROM [recipe_search_pending] WHERE [recipe_id] = ?"));
  for (const qint64 id : std::as_const(ids)) {
    // For each id: old entry out, current text in, pending row removed. A failure at any step
    // rolls back the whole batch, leaving all its ids pending.
    for (TSqlQuery *q : {&out, &in, &done}) {
      if (!q->Reset() || !q->Bind(1, id) || !q->Exec()) {
        trans.Rollback();
        return Fail(q->ErrorText());
      }
    }
  }
  if (!trans.Commit())
    return Fail(fDb.LastError());
  // Set only after a commit; a batch of 0 tells Update that nothing is left.
  aDone = int(ids.size());
  return true;
}

// Creates the index when it is missing, then drains the pending table. With 2500 pending, the
// batches are 1000, 1000 and 500, and progress is reported at 0, 1000, 2000 and finally 2500 of
// 2500. A false from the callback stops before the next batch and keeps the batches already
// committed.
bool TRecipeSearchIndex::Update(const TProgress &aProgress) {
  fCancelled = false;
  fError.clear();
  const bool exists = Exists();
  if (!exists && !fError.isEmpty())
    return false;
  if (!exists && !Create())
    return false;
  const int total = Pending();
  if (total < 0)
    return false;
  for (int done = 0, batch = 0; done < total; done += batch) {
    if (aProgress && !aProgress(done, total)) {
      fCancelled = true;
      return Fail(QStringLiteral("The search index was not brought up to date: cancelled."));
    }
    if (!TakeInBatch(kBatch, batch))
      return false;
    if (batch == 0)
      break;
  }
  if (aProgress && total > 0)
    aProgress(total, total);
  return true;
}

// Does nothing when there is no index, returning true unless the lookup failed; otherwise it drops
// everything and lets Update create and fill it again.
bool TRecipeSearchIndex::Rebuild(const TProgress &aProgress) {
  fCancelled = false;
  const bool exists = Exists();
  if (!exists)
    return fError.isEmpty();
  return Drop() && Update(aProgress);
}

// Stepped on the bare statement: at tens of thousands of rows a copy of each
// row's numbers would cost more than the match.
bool TRecipeSearchIndex::Match(const QString &aMatch, const TMatchRow &aRow) {
  fError.clear();
  sqlite3_stmt *raw = nullptr;
  const QByteArray sql =
      QByteArrayLiteral("SELECT [docid], matchinfo([recipe_search], 'pcy') FROM [recipe_search] WHERE "
                        "[recipe_search] MATCH ?");
  if (!fDb.Handle() || sqlite3_prepare_v2(fDb.Handle(), sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
    return Fail(fDb.Handle() ? QString::fromUtf8(sqlite3_errmsg(fDb.Handle())) : QStringLiteral("Not connected."));
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> st(raw, sqlite3_finalize);
  const QByteArray match = aMatch.toUtf8();
  // With SQLITE_STATIC, SQLite reads the bytes of match in place without copying them while the
  // loop steps.
  sqlite3_bind_text(st.get(), 1, match.constData(), int(match.size()), SQLITE_STATIC);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    // matchinfo 'pcy' is a blob of 32-bit values: the phrase count, the column count, then one hit
    // count per phrase and column. Two phrases over the three columns give 2 + 2 × 3 = 8 values,
    // or 32 bytes. The pointer is valid only until the next step, so aRow must not keep it.
    const auto *info = static_cast<const quint32 *>(sqlite3_column_blob(st.get(), 1));
    const int bytes = sqlite3_column_bytes(st.get(), 1);
    aRow(sqlite3_column_int64(st.get(), 0), info, bytes / int(sizeof(quint32)));
  }
  if (rc != SQLITE_DONE)
    return Fail(QString::fromUtf8(sqlite3_errmsg(fDb.Handle())));
  return true;
}

// Keeps runs of letters, digits and marks, joined by single spaces, inside one quoted phrase:
// "salt & pepper" gives "salt pepper" in quotes, with a * before the closing quote when aPrefix is
// set. If nothing is kept, the result is an empty string. Quotes and operators in the input never
// reach MATCH.
QString TRecipeSearchIndex::QuotedPhrase(const QString &aText, bool aPrefix) {
  QString tokens;
  bool inToken = false;
  for (const char32_t c : aText.toUcs4()) {
    const bool part = QChar::isLetterOrNumber(c) || QChar::isMark(c);
    if (part) {
      if (!inToken && !tokens.isEmpty())
        tokens += QLatin1Char(' ');
      tokens += QString::fromUcs4(&c, 1);
    }
    inToken = part;
  }
  if (tokens.isEmpty())
    return {};
  return QLatin1Char('"') + tokens + (aPrefix ? QStringLiteral("*\"") : QStringLiteral("\""));
}

// The three stored texts of aId, or an empty list when it has no entry or the read fails.
QStringList TRecipeSearchIndex::Stored(qint64 aId) {
  TSqlQuery q(fDb, QStringLiteral("SELECT [title], [ingredients], [method] FROM [recipe_search] WHERE [docid] = ?"),
              {aId});
  if (!q.Next())
    return {};
  return {q.Text(0), q.Text(1), q.Text(2)};
}

// All indexed ids in ascending order; a read error ends the list without a message.
QVector<qint64> TRecipeSearchIndex::StoredIds() {
  QVector<qint64> ids;
  TSqlQuery q(fDb, QStringLiteral("SELECT [docid] FROM [recipe_search] ORDER BY [docid]"));
  while (q.Next())
    ids << q.Int(0);
  return ids;
}

} // namespace vlk
