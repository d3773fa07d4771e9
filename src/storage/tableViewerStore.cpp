/*
 * Reads and writes the rows of the data viewer's recipe, ingredient and staff grids. Reads go
 * through ReadRows, which runs one SELECT, builds one row per record with the given lambda and
 * gives nullopt, with the query's error text, on failure. Each write clears fLastError and catches
 * the database's reported messages in a TMessageCollector. On a refusal it passes them to Failed,
 * which chooses the text left in LastError. Ingredient saves, staff saves and staff deletes run in
 * a TSqlTransaction that is rolled back when any step fails before the commit.
 */
#include "storage/tableViewerStore.h"

#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/messageCollector.h"
#include "storage/recipeStore.h"

namespace vlk {

namespace {

// Last resort when neither the database nor the caller gave a reason.
const QString kNoReason = QStringLiteral("The database did not say why.");

} // namespace

// Only exactly 1 takes the singular, so 0 gives "0 recipes" and -1 gives "-1 recipes".
QString RecipeCount(int aCount) {
  return aCount == 1 ? QStringLiteral("1 recipe") : QStringLiteral("%1 recipes").arg(aCount);
}

QString UsedInMeals(const QStringList &aMeals) {
  if (aMeals.isEmpty())
    return {};
  // The count in the text always uses the full list size, while only the first four names are
  // shown. For example, six meals give "used in 6 meals: " followed by four names and an ellipsis.
  constexpr int kNamed = 4;
  QStringList names = aMeals.mid(0, kNamed);
  // Titles that are blank or only spaces become "(no title)" so the joined list has no empty
  // entries. Only the shown copies change, never aMeals.
  for (QString &n : names)
    if (n.trimmed().isEmpty())
      n = QStringLiteral("(no title)");
  if (aMeals.size() > kNamed)
    names << QStringLiteral("\u2026");
  return QStringLiteral("used in %1: %2")
      .arg(aMeals.size() == 1 ? QStringLiteral("1 meal") : QStringLiteral("%1 meals").arg(aMeals.size()),
           names.join(QStringLiteral(", ")));
}

namespace {

} // namespace

// The reason is chosen in this order: a read-only database overrides everything with its own
// reason, then the messages collected during the call (one per line), then the caller's fallback,
// then kNoReason. It always returns false so callers can return its result directly.
bool TTableViewerStore::Failed(const QStringList &aReported, const QString &aFallback) {
  if (fDb.ReadOnly())
    fLastError = QStringLiteral("Nothing can be changed: %1").arg(fDb.ReadOnlyReason());
  else if (!aReported.isEmpty())
    fLastError = aReported.join(QLatin1Char('\n'));
  else
    fLastError = aFallback.isEmpty() ? kNoReason : aFallback;
  return false;
}

template <class Row, class Make>
std::optional<QVector<Row>> TTableViewerStore::ReadRows(const QString &aSql, Make aMake) {
  // Cleared first so a successful read does not leave an earlier message behind.
  fLastError.clear();
  QVector<Row> rows;
  TSqlQuery q(fDb, aSql);
  while (q.Next())
    rows.push_back(aMake(q));
  // Only the state after the loop decides the result, so an error partway through discards the
  // rows already built and returns nullopt rather than a partial list.
  if (q.Failed()) {
    fLastError = q.ErrorText();
    return std::nullopt;
  }
  return rows;
}

std::optional<QVector<TRecipeViewerRow>> TTableViewerStore::RecipeRows() {
  return ReadRows<TRecipeViewerRow>(
      QStringLiteral("SELECT [recipe_id], [recipe_tolv_id], [recipe_title], [recipe_yield], [recipe_calories], "
                     "[recipe_calcium], [recipe_carbs], [recipe_cholesterol], [recipe_fat], [recipe_protein], "
                     "[recipe_sodium], [recipe_portion_isliquid] FROM [recipe] WHERE [recipe_type] = 1 "
                     "ORDER BY [recipe_id]"),
      [](const TSqlQuery &q) {
        // The indexes follow the SELECT list above. The portion flag is true only when the stored
        // value is exactly 1.
        return TRecipeViewerRow{q.Int(0),     q.Text(1),    q.Text(2),    q.Double(3), q.Double(4),
                                q.Double(5),  q.Double(6),  q.Double(7),  q.Double(8), q.Double(9),
                                q.Double(10), q.Int(11) == 1};
      });
}

std::optional<QVector<TDM_Tolvane_Ingr_Rec>> TTableViewerStore::IngredientRows() {
  return ReadRows<TDM_Tolvane_Ingr_Rec>(
      QStringLiteral("SELECT [ingr_id], [ingr_name], [ingr_desc], [ingr_notes], [ingr_isliquid] FROM [ingredients] "
                     "ORDER BY [ingr_id]"),
      [](const TSqlQuery &q) {
        // Only the five selected columns are filled; the last two members stay value-initialised.
        return TDM_Tolvane_Ingr_Rec{q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Int(4) == 1, {}, {}};
      });
}

std::optional<QVector<TStaffViewerRow>> TTableViewerStore::StaffRows() {
  return ReadRows<TStaffViewerRow>(
      QStringLiteral("SELECT [staff_id], [staff_last], [staff_first], [staff_middle], [staff_title], [staff_phone], "
                     "[staff_email], [staff_econtact], [staff_econtact_phone] FROM [staff] ORDER BY [staff_id]"),
      [](const TSqlQuery &q) {
        return TStaffViewerRow{q.Int(0),  q.Text(1), q.Text(2), q.Text(3), q.Text(4),
                               q.Text(5), q.Text(6), q.Text(7), q.Text(8)};
      });
}

bool TTableViewerStore::SaveRecipeRow(TRecipeViewerRow &aRow) {
  fLastError.clear();
  TMessageCollector reported(fDb);
  TTolvaneRecipe r;
  if (aRow.recipe_id > 0) {
    // The row's other columns (method, notes, portion...) stay as stored.
    if (!fDb.FetchRecipeData(r, aRow.recipe_id) || r.RecipeType() != rtRecipe)
      return Failed(reported.Errors, QStringLiteral("This recipe no longer exists in the database."));
  } else {
    r.SetRecipeType(rtRecipe);
    r.SetCategoryID(UNASSIGNED_CATEGORY_ID);
  }
  r.SetTolv_ID(aRow.recipe_tolv_id);
  r.SetTitle(aRow.recipe_title);
  r.SetYield(aRow.recipe_yield);
  r.SetCalories(aRow.recipe_calories);
  r.SetCalcium(aRow.recipe_calcium);
  r.SetCarbs(aRow.recipe_carbs);
  r.SetCholesterol(aRow.recipe_cholesterol);
  r.SetFat(aRow.recipe_fat);
  r.SetProtein(aRow.recipe_protein);
  r.SetSodium(aRow.recipe_sodium);
  r.SetPortionIsLiquid(aRow.recipe_portion_isliquid);
  // The title is checked after the setters but before any write, so an empty title leaves the
  // database untouched. A title made only of spaces is refused too, yet other titles are stored
  // untrimmed.
  if (aRow.recipe_title.trimmed().isEmpty())
    return Failed({}, QStringLiteral("A recipe needs a title."));
  // The category passed is the one read from the stored recipe, or UNASSIGNED_CATEGORY_ID for a
  // new one.
  if (!fDb.SaveRecipe(r, r.CategoryID()))
    return Failed(reported.Errors, {});
  // The id is written back only on success, so a new grid row learns the id the save gave it.
  aRow.recipe_id = r.RecipeID();
  return true;
}

bool TTableViewerStore::DeleteRecipeRow(qint64 aID) {
  fLastError.clear();
  TMessageCollector reported(fDb);
  if (!fDb.DeleteRecipe(aID))
    return Failed(reported.Errors, {});
  return true;
}

bool TTableViewerStore::SaveIngredientRow(TDM_Tolvane_Ingr_Rec &aRow) {
  fLastError.clear();
  // The name is trimmed before both the empty check and the duplicate check, and it is stored
  // trimmed.
  const QString name = aRow.ingr_name.trimmed();
  if (name.isEmpty())
    return Failed({}, QStringLiteral("An ingredient needs a name."));
  TMessageCollector reported(fDb);
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return Failed(reported.Errors, {});
  // The editors find ingredients by name ignoring case, so two names that
  // differ only in case would be one to them.
  const qint64 same = fDb.IngredientIDByName(name);
  // A match on the row's own id is that same ingredient being renamed, for example a change of
  // case only, which is allowed.
  if (same > 0 && same != aRow.ingr_id) {
    // The other ingredient's stored spelling is shown in the message; if that lookup fails, the
    // entered name is used instead.
    const QString other =
        fDb.FetchScalar(QStringLiteral("SELECT [ingr_name] FROM [ingredients] WHERE [ingr_id] = ?"), {same})
            .value_or(name)
            .toString();
    trans.Rollback();
    return Failed({}, QStringLiteral("Another ingredient is already named \"%1\"; names must differ by more than "
                                     "the case of their letters.")
                          .arg(other));
  }
  TDM_Tolvane_Ingr_Rec rec = aRow;
  rec.ingr_name = name;
  const bool ok = rec.ingr_id > 0 ? fDb.UpdateIngredient(rec) : fDb.InsertIngredientData(rec);
  if (!ok) {
    trans.Rollback();
    return Failed(reported.Errors, {});
  }
  if (!trans.Commit())
    return Failed(reported.Errors, {});
  // aRow is replaced only after the commit succeeds, so a failed save leaves the grid row as the
  // user entered it.
  aRow = rec;
  return true;
}

int TTableViewerStore::RecipesUsingIngredient(qint64 aID) {
  fLastError.clear();
  TMessageCollector reported(fDb);
  const int n = fDb.Recipes().RecipesUsingIngredient(aID);
  // Failed's false is ignored here: the negative count itself is what tells the caller an error
  // happened.
  if (n < 0)
    Failed(reported.Errors, {});
  return n;
}

bool TTableViewerStore::DeleteIngredientRow(qint64 aID, int *aUsedBy) {
  fLastError.clear();
  TMessageCollector reported(fDb);
  int used = 0;
  const bool ok = fDb.Recipes().DeleteIngredient(aID, &used);
  // aUsedBy receives whatever count DeleteIngredient reported, whether or not the delete
  // succeeded.
  if (aUsedBy)
    *aUsedBy = used;
  if (ok)
    return true;
  // A positive use count overrides the collected messages. For example, 3 gives "This ingredient
  // is used by 3 recipes; it was not deleted."
  if (used > 0)
    return Failed({}, QStringLiteral("This ingredient is used by %1; it was not deleted.").arg(RecipeCount(used)));
  return Failed(reported.Errors, {});
}

bool TTableViewerStore::SaveStaffRow(TStaffViewerRow &aRow) {
  fLastError.clear();
  TMessageCollector reported(fDb);
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return Failed(reported.Errors, {});
  // The values follow the column order of both statements below; the UPDATE appends the id for its
  // WHERE.
  const QVariantList values{aRow.staff_last,  aRow.staff_first, aRow.staff_middle,    aRow.staff_title,
                            aRow.staff_phone, aRow.staff_email, aRow.staff_econtact, aRow.staff_econtact_phone};
  bool ok = false;
  qint64 id = aRow.staff_id;
  if (id > 0) {
    ok = fDb.ExecQuery(QStringLiteral("UPDATE [staff] SET [staff_last] = ?, [staff_first] = ?, [staff_middle] = ?, "
                                      "[staff_title] = ?, [staff_phone] = ?, [staff_email] = ?, [staff_econtact] = ?, "
                                      "[staff_econtact_phone] = ? WHERE [staff_id] = ?"),
                       QVariantList(values) << id);
    // An UPDATE that matches no row still succeeds, so this lookup is what detects a row deleted
    // elsewhere. A lookup that fails is treated the same way.
    if (ok && !fDb.FetchScalar(QStringLiteral("SELECT 1 FROM [staff] WHERE [staff_id] = ?"), {id})) {
      trans.Rollback();
      return Failed(reported.Errors, QStringLiteral("This staff member no longer exists in the database."));
    }
  } else {
    ok = fDb.ExecQuery(QStringLiteral("INSERT INTO [staff] ([staff_last], [staff_first], [staff_middle], "
                                      "[staff_title], [staff_phone], [staff_email], [staff_econtact], "
                                      "[staff_econtact_phone]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       values);
    if (ok) {
      // This reads on the same connection and inside the same transaction, straight after the
      // insert. If the id cannot be read, the save fails and the insert is rolled back.
      const auto last = fDb.FetchScalar(QStringLiteral("SELECT last_insert_rowid()"));
      ok = last.has_value();
      if (ok)
        id = last->toLongLong();
    }
  }
  if (!ok) {
    trans.Rollback();
    return Failed(reported.Errors, {});
  }
  // The change is announced before the commit. A failed commit still makes the method return
  // false.
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.StaffChanged = true; });
  if (!trans.Commit())
    return Failed(reported.Errors, {});
  // Set only after the commit, so a failed insert leaves the row without an id.
  aRow.staff_id = id;
  return true;
}

int TTableViewerStore::MealAssignments(qint64 aStaffID) {
  fLastError.clear();
  TMessageCollector reported(fDb);
  QVariant n;
  // The checked form separates a failed query from a real count, so 0 always means no assignments.
  if (!fDb.FetchScalarChecked(QStringLiteral("SELECT COUNT(*) FROM [meal] WHERE [meal_staff_assigned] = ?"),
                              {aStaffID}, n)) {
    Failed(reported.Errors, {});
    return -1;
  }
  return n.toInt();
}

bool TTableViewerStore::DeleteStaffRow(qint64 aStaffID) {
  fLastError.clear();
  // A row that was never saved has no id to delete, so it is refused before the database is
  // touched.
  if (aStaffID <= 0)
    return Failed({}, QStringLiteral("This staff member was never stored."));
  TMessageCollector reported(fDb);
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return Failed(reported.Errors, {});
  // A meal must not name a cook who is gone, nor a later one who takes the
  // id once the counters are reset at close.
  bool ok = fDb.ExecQuery(QStringLiteral("UPDATE [meal] SET [meal_staff_assigned] = 0 WHERE [meal_staff_assigned] = ?"),
                          {aStaffID});
  // The staff row is deleted only after its meal assignments are cleared. A failure in either step
  // rolls back both.
  if (ok)
    ok = fDb.ExecQuery(QStringLiteral("DELETE FROM [staff] WHERE [staff_id] = ?"), {aStaffID});
  if (!ok) {
    trans.Rollback();
    return Failed(reported.Errors, {});
  }
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.StaffChanged = true; });
  if (!trans.Commit())
    return Failed(reported.Errors, {});
  return true;
}

} // namespace vlk
