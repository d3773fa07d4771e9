/*
 * Writes many recipes in a row, using statements prepared once per Start and two in-memory maps
 * (categories keyed by parent and folded title, ingredients by folded name) that spare a lookup
 * query per row. Start must run first; it prepares the statements and loads both maps. Each recipe
 * is bracketed by BeginRecipe and EndRecipe, and inserts made between them are tracked so
 * EndRecipe(false) can delete the recipe, its lines and its new ingredient rows, and drop their
 * keys from the maps. New ids come from the connection's last inserted rowid, read right after
 * each insert.
 */
#include "storage/recipeBulkWriter.h"

#include "storage/datamoduleTolvRecipesInternal.h"

#include <sqlcipher/sqlite3.h>

namespace vlk {

using tolvrecimpl::FoldAscii;

namespace {
// Key for fCategories: parent 12 and folded title soups give "12/soups", so the same title under
// two parents makes two keys.
QString CategoryKey(qint64 aParent, const QString &aFoldedTitle) {
  return QString::number(aParent) + QLatin1Char('/') + aFoldedTitle;
}
} // namespace

// The eight statements the run needs, each prepared once; Start checks every one for a failed
// prepare before any use.
struct TRecipeBulkWriter::TStatements {
  explicit TStatements(TdmTolvRec &aDb)
      : insCategory(aDb, QStringLiteral("INSERT INTO [recipe] ([recipe_parent_id], [recipe_title], [recipe_desc], "
                                        "[recipe_type], [can_delete], [can_move], [restore_to]) "
                                        "VALUES (?, ?, '', 0, 1, 1, 0)")),
        insRecipe(aDb, QStringLiteral(
                           "INSERT INTO [recipe] ([recipe_tolv_id], [recipe_title], [recipe_parent_id], "
                           "[recipe_type], [recipe_desc], [recipe_yield], [recipe_portion], [recipe_portion_amt], "
                           "[recipe_portion_isliquid], [recipe_portion_type], [recipe_calories], [recipe_calcium], "
                           "[recipe_carbs], [recipe_cholesterol], [recipe_fat], [recipe_protein], [recipe_sodium], "
                           "[recipe_method], [recipe_notes], [recipe_mealtype], [recipe_serving_period], "
                           "[recipe_unit_override]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?)")),
        insIngredient(aDb, QStringLiteral("INSERT INTO [ingredients] ([ingr_name], [ingr_desc], [ingr_notes], "
                                          "[ingr_isliquid]) VALUES (?, '', '', 0)")),
        insLink(aDb, QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], "
                                    "[rec_ingr_wt], [rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], "
                                    "[rec_ingr_process]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
        delLinks(aDb, QStringLiteral("DELETE FROM [rec_ingr] WHERE [recipe_id] = ?")),
        delRecipe(aDb, QStringLiteral("DELETE FROM [recipe] WHERE [recipe_id] = ?")),
        delIngredient(aDb, QStringLiteral("DELETE FROM [ingredients] WHERE [ingr_id] = ?")),
        resetCounters(aDb, QStringLiteral(
                               "UPDATE [sqlite_sequence] SET [seq] = CASE [name] WHEN 'recipe' THEN (SELECT "
                               "IFNULL(MAX([recipe_id]), 0) FROM [recipe]) ELSE (SELECT IFNULL(MAX([ingr_id]), 0) "
                               "FROM [ingredients]) END WHERE [name] IN ('recipe', 'ingredients')")) {}
  TSqlQuery insCategory, insRecipe, insIngredient, insLink, delLinks, delRecipe, delIngredient, resetCounters;
};

TRecipeBulkWriter::TRecipeBulkWriter(TdmTolvRec &aDb) : fDb(aDb) {}

// A recipe still open here belongs to a run that failed: the caller's
// transaction is rolled back, taking it along.
TRecipeBulkWriter::~TRecipeBulkWriter() = default;

// Sets the error text and returns false so callers can return it directly: "X" with detail "disk
// full" gives "X: disk full".
bool TRecipeBulkWriter::Fail(const QString &aWhat, const QString &aDetail) {
  fError = aDetail.isEmpty() ? aWhat : aWhat + QStringLiteral(": ") + aDetail;
  return false;
}

// Must run before any other call, because the statements are created here; it also empties and
// reloads both maps from the database.
bool TRecipeBulkWriter::Start() {
  fError.clear();
  if (!fDb.Connected())
    return Fail(QStringLiteral("The recipe database is not open"), {});
  fSql = std::make_unique<TStatements>(fDb);
  for (const TSqlQuery *q : {&fSql->insCategory, &fSql->insRecipe, &fSql->insIngredient, &fSql->insLink,
                             &fSql->delLinks, &fSql->delRecipe, &fSql->delIngredient, &fSql->resetCounters})
    if (q->Failed())
      return Fail(QStringLiteral("Preparing the bulk statements failed"), q->ErrorText());

  fCategories.clear();
  TSqlQuery cats(fDb, QStringLiteral("SELECT [recipe_id], [recipe_parent_id], [recipe_title] FROM [recipe] "
                                     "WHERE [recipe_type] = ? ORDER BY [recipe_id]"),
                 {int(rtCategory)});
  while (cats.Next()) {
    const QString key = CategoryKey(cats.Int(1), FoldAscii(cats.Text(2).trimmed()));
    // Rows come in recipe_id order, so among categories under one parent whose folded titles
    // match, the lowest id is kept.
    if (!fCategories.contains(key)) // the first one wins, as a lookup by name would
      fCategories.insert(key, cats.Int(0));
  }
  if (cats.Failed())
    return Fail(QStringLiteral("Reading the categories failed"), cats.ErrorText());

  fIngredients.clear();
  fAsGiven.clear();
  TSqlQuery ingr(fDb, QStringLiteral("SELECT [ingr_id], [ingr_name] FROM [ingredients] ORDER BY [ingr_id]"));
  while (ingr.Next()) {
    const QString key = FoldAscii(ingr.Text(1).trimmed());
    if (!fIngredients.contains(key))
      fIngredients.insert(key, ingr.Int(0));
  }
  if (ingr.Failed())
    return Fail(QStringLiteral("Reading the ingredient catalogue failed"), ingr.ErrorText());
  return true;
}

std::optional<qint64> TRecipeBulkWriter::Category(const QString &aTitle, qint64 aParent) {
  const QString title = aTitle.trimmed();
  // A blank title returns 0, not nullopt, and inserts nothing.
  if (title.isEmpty())
    return 0;
  const QString key = CategoryKey(aParent, FoldAscii(title));
  if (const auto it = fCategories.constFind(key); it != fCategories.cend())
    return *it;
  TSqlQuery &q = fSql->insCategory;
  if (!(q.Reset() && q.BindAll({aParent, title}) && q.Exec())) {
    Fail(QStringLiteral("Category \"%1\" could not be stored").arg(title), q.ErrorText());
    return std::nullopt;
  }
  // Read right after Exec on the same connection, before any other insert can change it.
  const qint64 id = sqlite3_last_insert_rowid(fDb.Handle());
  fCategories.insert(key, id);
  // Recorded only inside a recipe bracket, so that EndRecipe(false) can drop the key from the map.
  if (fInRecipe)
    fNewCategories << key;
  return id;
}

bool TRecipeBulkWriter::BeginRecipe() {
  // Brackets do not nest: a second BeginRecipe before EndRecipe fails.
  if (fInRecipe)
    return Fail(QStringLiteral("A recipe is already being written"), {});
  fInRecipe = true;
  fRecipeID = 0;
  fNewCategories.clear();
  fNewIngredients.clear();
  fNewIngredientIDs.clear();
  return true;
}

// Without an open recipe this returns true and does nothing. With aKeep, the tracked keys are left
// for the next BeginRecipe to clear.
bool TRecipeBulkWriter::EndRecipe(bool aKeep) {
  if (!fInRecipe)
    return true;
  fInRecipe = false;
  if (aKeep)
    return true;
  for (const QString &k : std::as_const(fNewCategories))
    fCategories.remove(k);
  for (const QString &k : std::as_const(fNewIngredients))
    fIngredients.remove(k);
  fAsGiven.clear(); // may hold a name taken back; it refills from fIngredients
  // Runs one statement; on failure, the || yields Fail's false along with the statement's error
  // text.
  auto run = [this](TSqlQuery &aQuery, const QVariantList &aParams) {
    return (aQuery.Reset() && aQuery.BindAll(aParams) && aQuery.Exec()) ||
           Fail(QStringLiteral("Taking a recipe back failed"), aQuery.ErrorText());
  };
  // Lines are deleted before the recipe row, and the first failing delete stops the rollback
  // there.
  if (fRecipeID > 0 && !(run(fSql->delLinks, {fRecipeID}) && run(fSql->delRecipe, {fRecipeID})))
    return false;
  for (const qint64 id : std::as_const(fNewIngredientIDs))
    if (!run(fSql->delIngredient, {id}))
      return false;
  // Sets the AUTOINCREMENT counters of recipe and ingredients back to their largest stored ids: if
  // ids 501 and 502 were taken back and 500 is the largest left, the next insert gets 501 again.
  return run(fSql->resetCounters, {});
}

// The bool portion flag is bound as 1 or 0; the new id is written back into aRec and, inside a
// bracket, remembered for EndRecipe.
bool TRecipeBulkWriter::InsertRecipe(TDM_Tolvane_Recipe_Rec &aRec) {
  TSqlQuery &q = fSql->insRecipe;
  const bool ok = q.Reset() &&
                  q.BindAll({aRec.recipe_tolv_id, aRec.recipe_title, aRec.recipe_parent_id, aRec.recipe_type,
                             aRec.recipe_desc, aRec.recipe_yield, aRec.recipe_portion, aRec.recipe_portion_amt,
                             aRec.recipe_portion_isliquid ? 1 : 0, aRec.recipe_portion_type, aRec.recipe_calories,
                             aRec.recipe_calcium, aRec.recipe_carbs, aRec.recipe_cholesterol, aRec.recipe_fat,
                             aRec.recipe_protein, aRec.recipe_sodium, aRec.recipe_method, aRec.recipe_notes,
                             aRec.recipe_mealtype, aRec.serving_period, aRec.recipe_unit_override}) &&
                  q.Exec();
  if (!ok)
    return Fail(QStringLiteral("\"%1\" could not be stored").arg(aRec.recipe_title), q.ErrorText());
  aRec.recipe_id = sqlite3_last_insert_rowid(fDb.Handle());
  if (fInRecipe)
    fRecipeID = aRec.recipe_id;
  return true;
}

std::optional<qint64> TRecipeBulkWriter::Ingredient(const QString &aName, bool *aInserted) {
  if (aInserted)
    *aInserted = false;
  // First an exact match on the caller's spelling, untrimmed; only then is the name trimmed and
  // folded. " Salt " misses here, is found through the folded key of "Salt", and is then cached
  // under " Salt ".
  if (const auto it = fAsGiven.constFind(aName); it != fAsGiven.cend())
    return *it;
  const QString name = aName.trimmed();
  if (name.isEmpty())
    return 0;
  const QString key = FoldAscii(name);
  if (const auto it = fIngredients.constFind(key); it != fIngredients.cend()) {
    fAsGiven.insert(aName, *it);
    return *it;
  }
  TSqlQuery &q = fSql->insIngredient;
  if (!(q.Reset() && q.BindAll({name}) && q.Exec())) {
    Fail(QStringLiteral("Ingredient \"%1\" could not be stored").arg(name), q.ErrorText());
    return std::nullopt;
  }
  const qint64 id = sqlite3_last_insert_rowid(fDb.Handle());
  fIngredients.insert(key, id);
  // Inside a recipe, a new id stays out of fAsGiven and is tracked for EndRecipe instead; a later
  // call finds it through fIngredients.
  if (!fInRecipe)
    fAsGiven.insert(aName, id);
  if (fInRecipe) {
    fNewIngredients << key;
    fNewIngredientIDs << id;
  }
  if (aInserted)
    *aInserted = true;
  return id;
}

// Inserts one ingredient line as given, with no caching or checking of its ids.
bool TRecipeBulkWriter::InsertLink(const TDM_Tolvane_Recipe_Ingr_Rec &aRec) {
  TSqlQuery &q = fSql->insLink;
  const bool ok = q.Reset() &&
                  q.BindAll({aRec.recipe_id, aRec.ingr_id, aRec.rec_ingr_position, aRec.rec_ingr_wt,
                             aRec.rec_ingr_msr, aRec.rec_ingr_msr_type, aRec.rec_ingr_issue, aRec.rec_ingr_process}) &&
                  q.Exec();
  if (!ok)
    return Fail(QStringLiteral("Ingredient line %1 could not be stored").arg(aRec.rec_ingr_position), q.ErrorText());
  return true;
}

} // namespace vlk
