// Recipes, their ingredient lines and the ingredient catalogue.
#include "storage/recipeStore.h"

#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/recipeTreeStore.h"

#include <QPointer>
#include <sqlcipher/sqlite3.h>

namespace vlk {

using namespace tolvrec;
using namespace tolvrecimpl;

TRecipeStore::TRecipeStore(TdmTolvRec &aDb) : fDb(aDb) {}

// Clears the object, detaches its MsgReceiver while FetchRecipeData and FetchIngredientData fill
// it, then restores the receiver. The ingredient lines are read only when the recipe row was found
// (RecipeID > 0).
bool TRecipeStore::FetchRecipe(TTolvaneRecipe &aRecipe, qint64 aID) {
  aRecipe.Clear();
  // Filling the object is no user change: its window hears nothing of it.
  const QPointer<QObject> receiver = aRecipe.MsgReceiver;
  aRecipe.MsgReceiver = nullptr;
  bool ok = FetchRecipeData(aRecipe, aID);
  if (ok && aRecipe.RecipeID() > 0)
    ok = FetchIngredientData(aRecipe, aID);
  // This runs on failure too, so a partly filled or blank object never counts as needing a save.
  aRecipe.SetNeedToSave(false);
  aRecipe.MsgReceiver = receiver;
  return ok;
}

// Every field is reset before the query. If no row is found, the object stays blank with id 0 and
// RecipeType -1. It returns false for an id <= 0, a missing row or a read error; only the read
// error is passed to ErrorMsg.
bool TRecipeStore::FetchRecipeData(TTolvaneRecipe &aRecipe, qint64 aID) {
  if (aID <= 0)
    return false;
  aRecipe.SetRecipeID(0);
  aRecipe.SetCategoryID(0);
  aRecipe.SetCategoryName({});
  aRecipe.SetTolv_ID({});
  aRecipe.SetTitle({});
  aRecipe.SetDesc({});
  aRecipe.SetPortionType({});
  aRecipe.SetMealType({});
  aRecipe.SetUnitOverride({});
  aRecipe.SetSpecialInstr({});
  aRecipe.SetServingPeriod({});
  aRecipe.SetRecipeType(-1);
  aRecipe.SetYield(0);
  aRecipe.SetPortionAmt(0);
  aRecipe.SetCalories(0);
  aRecipe.SetCalcium(0);
  aRecipe.SetCarbs(0);
  aRecipe.SetCholesterol(0);
  aRecipe.SetFat(0);
  aRecipe.SetProtein(0);
  aRecipe.SetSodium(0);
  aRecipe.SetPrepareForDate({});
  aRecipe.SetPrepTime({});
  aRecipe.SetPortionIsLiquid(false);
  aRecipe.SetMethod({});
  aRecipe.SetNotes({});

  // The statement text is built once, on the first call, and reused by every later call.
  static const QString sql = kRecipeRowSelect + QStringLiteral(" WHERE r.[recipe_id] = ?");
  TSqlQuery q(fDb, sql, {aID}, TSqlQuery::Cached);
  if (!q.Next()) {
    if (q.Failed())
      fDb.ErrorMsg(q.ErrorText());
    return false;
  }
  ReadRecipeRow(aRecipe, q);
  return true;
}

// The earlier lines are cleared first, and the new ones are appended in rec_ingr_position order.
// If a read fails partway, the lines read so far stay in the object and the result is false.
bool TRecipeStore::FetchIngredientData(TTolvaneRecipe &aRecipe, qint64 aID) {
  if (aID <= 0)
    return false;
  aRecipe.Ingredients().Clear();
  static const QString sql =
      kIngredientRowSelect + QStringLiteral(" WHERE [rec_ingr].[recipe_id] = ? ORDER BY [rec_ingr_position]");
  TSqlQuery q(fDb, sql, {aID}, TSqlQuery::Cached);
  while (q.Next())
    ReadIngredientRow(aRecipe, q);
  if (q.Failed()) {
    fDb.ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

// Order of work: refuse unfiled lines, check the category, copy the object into a record, then,
// inside one transaction, write the row, replace the lines and announce before committing.
// aCategoryID is ignored; the parent comes from the object's CategoryID.
bool TRecipeStore::SaveRecipe(TTolvaneRecipe &aRecipe, qint64 /*aCategoryID*/) {
  // A line without a catalogue id would be lost: refuse before writing.
  for (int i = 0; i < aRecipe.Ingredients().Count(); ++i) {
    const TIngredient *line = aRecipe.Ingredients()[i];
    if (line->Ingr_ID() <= 0) {
      fDb.ErrorMsg(QStringLiteral("\"%1\" was not saved: ingredient line %2 (\"%3\") is not in the ingredient "
                                  "catalogue.")
                       .arg(aRecipe.Title(), QString::number(i + 1), line->Ingr_Name()));
      return false;
    }
  }
  // A category deleted since the object was loaded would leave the row under
  // no visible node, or under whatever item later took the freed id.
  const qint64 parent = aRecipe.CategoryID();
  // Parent 0 (top level) skips the check. Event meals skip it because UpdateRecipeData and
  // InsertRecipeData refile them under MenuEventsID when that is set.
  if (parent > 0 && aRecipe.RecipeType() != rtEventMeal && !CategoryAccepts(parent, aRecipe.Title())) {
    // CategoryAccepts has already reported why, so only the unsaved state is kept.
    aRecipe.SetNeedToSave(true);
    return false;
  }

  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_id = aRecipe.RecipeID();
  rec.recipe_parent_id = aRecipe.CategoryID();
  rec.recipe_tolv_id = aRecipe.Tolv_ID();
  rec.recipe_title = aRecipe.Title();
  rec.recipe_type = aRecipe.RecipeType();
  rec.recipe_desc = aRecipe.Desc();
  rec.recipe_yield = aRecipe.Yield();
  rec.recipe_portion_amt = aRecipe.PortionAmt();
  rec.recipe_portion_isliquid = aRecipe.PortionIsLiquid();
  rec.recipe_portion_type = aRecipe.PortionType();
  rec.recipe_calories = aRecipe.Calories();
  rec.recipe_calcium = aRecipe.Calcium();
  rec.recipe_carbs = aRecipe.Carbs();
  rec.recipe_cholesterol = aRecipe.Cholesterol();
  rec.recipe_fat = aRecipe.Fat();
  rec.recipe_protein = aRecipe.Protein();
  rec.recipe_sodium = aRecipe.Sodium();
  rec.recipe_method = LinesToText(aRecipe.Method());
  rec.recipe_notes = LinesToText(aRecipe.Notes());
  rec.recipe_prepare_for_date = aRecipe.PrepareForDate();
  rec.recipe_preptime = aRecipe.PrepTime();
  rec.recipe_mealtype = aRecipe.MealType();
  rec.serving_period = aRecipe.ServingPeriod();
  rec.recipe_unit_override = aRecipe.UnitOverride();

  // The id before saving is kept so a failed save of a new recipe can give the object back its old
  // id.
  const qint64 oldID = aRecipe.RecipeID();
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok = UpdateRecipeData(rec);
  if (ok && aRecipe.IsNew())
    aRecipe.SetRecipeID(rec.recipe_id);
  if (ok)
    ok = UpdateIngredientsData(aRecipe);
  if (ok)
    fDb.Announce([&](TChangeBatch &aBatch) { aBatch.RecipesSaved << aRecipe.RecipeID(); });
  if (ok)
    ok = trans.Commit();
  else
    trans.Rollback();
  if (!ok) {
    // Nothing was kept: a new recipe is still new.
    if (aRecipe.RecipeID() != oldID)
      aRecipe.SetRecipeID(oldID);
    aRecipe.SetNeedToSave(true);
    return false;
  }
  aRecipe.SetNeedToSave(false);
  return true;
}

// This is static so the tree copy code can report a gone category with the same words.
QString TRecipeStore::CategoryGoneText(const QString &aTitle) {
  return QStringLiteral("\"%1\" was not saved: its category no longer exists. Choose another category and save "
                        "again.")
      .arg(aTitle);
}

// A read error is kept apart from a bad parent, so the user is told to retry rather than to choose
// another category. For example, aParent naming a recipe row reads a type other than rtCategory
// and gets CategoryGoneText.
bool TRecipeStore::CategoryAccepts(qint64 aParent, const QString &aTitle) {
  TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aParent},
              TSqlQuery::Cached);
  const bool found = q.Next();
  QString why;
  if (q.Failed()) // a read error says nothing about the category
    why = QStringLiteral("\"%1\" was not saved: its category could not be read (%2). Nothing was changed; save "
                         "again.")
              .arg(aTitle, q.ErrorText());
  else if (!found || q.Int(0) != rtCategory)
    why = CategoryGoneText(aTitle);
  if (why.isEmpty())
    return true;
  fDb.ErrorMsg(why);
  return false;
}

bool TRecipeStore::UpdateRecipeData(TDM_Tolvane_Recipe_Rec &aRec) {
  // Rows not yet stored (id <= 0) are inserted instead of updated.
  if (aRec.recipe_id <= 0)
    return InsertRecipeData(aRec);
  // An event meal is refiled under the event meals node, unless the row is that node itself, which
  // must not become its own parent.
  if (aRec.recipe_type == rtEventMeal && aRec.recipe_id != fDb.MenuEventsID() && fDb.MenuEventsID() > 0)
    aRec.recipe_parent_id = fDb.MenuEventsID();
  if (aRec.recipe_type == rtCategory && aRec.recipe_parent_id > 0) {
    bool ok = false;
    // If IsInSubtree finds the new parent inside this category's own subtree, the move would make
    // a cycle. When ok is false the walk failed and IsInSubtree has already reported it, so only
    // the cycle case adds a message here.
    if (fDb.Tree().IsInSubtree(aRec.recipe_parent_id, aRec.recipe_id, &ok) || !ok) {
      if (ok)
        fDb.ErrorMsg(QStringLiteral("\"%1\" cannot be placed inside itself or one of its own sub-categories.")
                         .arg(aRec.recipe_title));
      return false;
    }
  }
  // recipe_portion is left as stored: it holds text taken over from older
  // data that the recipe objects do not carry.
  QString sql = QStringLiteral(
      "UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ?, [recipe_parent_id] = ?, [recipe_type] = ?, "
      "[recipe_desc] = ?, [recipe_yield] = ?, [recipe_portion_amt] = ?, [recipe_portion_isliquid] = ?, "
      "[recipe_portion_type] = ?, [recipe_calories] = ?, [recipe_calcium] = ?, [recipe_carbs] = ?, "
      "[recipe_cholesterol] = ?, [recipe_fat] = ?, [recipe_protein] = ?, [recipe_sodium] = ?, [recipe_method] = ?, "
      "[recipe_notes] = ?");
  // These 18 values follow the 18 placeholders of the text above, one for one.
  QVariantList p{
      aRec.recipe_tolv_id,      aRec.recipe_title,    aRec.recipe_parent_id,   aRec.recipe_type,
      aRec.recipe_desc,         aRec.recipe_yield,    aRec.recipe_portion_amt, aRec.recipe_portion_isliquid ? 1 : 0,
      aRec.recipe_portion_type, aRec.recipe_calories, aRec.recipe_calcium,     aRec.recipe_carbs,
      aRec.recipe_cholesterol,  aRec.recipe_fat,      aRec.recipe_protein,     aRec.recipe_sodium,
      aRec.recipe_method,       aRec.recipe_notes};
  // A date of 0 never clears a stored date.
  if (IsSetDate(aRec.recipe_prepare_for_date)) {
    sql += QStringLiteral(", [recipe_prepare_for_date] = ?");
    p << DateParam(aRec.recipe_prepare_for_date);
  }
  if (IsSetDate(aRec.recipe_preptime)) {
    sql += QStringLiteral(", [recipe_preptime] = ?");
    p << DateParam(aRec.recipe_preptime);
  }
  // The optional dates sit between the fixed columns and the trailing ones, so p stays in
  // placeholder order. With no dates set there are 22 parameters, with one date 23 and with both
  // 24; recipe_id is always last.
  sql += QStringLiteral(", [recipe_mealtype] = ?, [recipe_serving_period] = ?, [recipe_unit_override] = ? WHERE "
                        "[recipe_id] = ?");
  p << aRec.recipe_mealtype << aRec.serving_period << aRec.recipe_unit_override << aRec.recipe_id;
  // One text per combination of dates written: each is kept for reuse.
  return fDb.ExecChanging(sql, p, QStringLiteral("\"%1\"").arg(aRec.recipe_title), TSqlQuery::Cached);
}

// Runs in its own transaction. A non-category first asks NextAvailableID for a freed id; an empty
// result is a failure, while a value of 0 leaves the id to SQLite.
bool TRecipeStore::InsertRecipeData(TDM_Tolvane_Recipe_Rec &aRec) {
  if (aRec.recipe_type == rtEventMeal && fDb.MenuEventsID() > 0)
    aRec.recipe_parent_id = fDb.MenuEventsID();
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  // Categories always take a new id.
  qint64 a = 0;
  if (aRec.recipe_type != rtCategory) {
    const auto next = fDb.NextAvailableID(AVAILABLE_ID_RECIPE);
    if (!next) {
      trans.Rollback();
      return false;
    }
    a = *next;
  }
  // cols and p grow in step, one value per column. Keep them paired when adding a column. Unlike
  // UpdateRecipeData, the insert writes recipe_portion.
  QStringList cols{QStringLiteral("recipe_tolv_id")};
  QVariantList p{aRec.recipe_tolv_id};
  if (a > 0) {
    cols << QStringLiteral("recipe_id");
    p << a;
  }
  cols << QStringLiteral("recipe_title") << QStringLiteral("recipe_parent_id") << QStringLiteral("recipe_type")
       << QStringLiteral("recipe_desc") << QStringLiteral("recipe_yield") << QStringLiteral("recipe_portion")
       << QStringLiteral("recipe_portion_amt") << QStringLiteral("recipe_portion_isliquid")
       << QStringLiteral("recipe_portion_type") << QStringLiteral("recipe_calories") << QStringLiteral("recipe_calcium")
       << QStringLiteral("recipe_carbs") << QStringLiteral("recipe_cholesterol") << QStringLiteral("recipe_fat")
       << QStringLiteral("recipe_protein") << QStringLiteral("recipe_sodium") << QStringLiteral("recipe_method")
       << QStringLiteral("recipe_notes");
  p << aRec.recipe_title << aRec.recipe_parent_id << aRec.recipe_type << aRec.recipe_desc << aRec.recipe_yield
    << aRec.recipe_portion << aRec.recipe_portion_amt << (aRec.recipe_portion_isliquid ? 1 : 0)
    << aRec.recipe_portion_type << aRec.recipe_calories << aRec.recipe_calcium << aRec.recipe_carbs
    << aRec.recipe_cholesterol << aRec.recipe_fat << aRec.recipe_protein << aRec.recipe_sodium << aRec.recipe_method
    << aRec.recipe_notes;
  if (IsSetDate(aRec.recipe_prepare_for_date)) {
    cols << QStringLiteral("recipe_prepare_for_date");
    p << DateParam(aRec.recipe_prepare_for_date);
  }
  if (IsSetDate(aRec.recipe_preptime)) {
    cols << QStringLiteral("recipe_preptime");
    p << DateParam(aRec.recipe_preptime);
  }
  cols << QStringLiteral("recipe_mealtype") << QStringLiteral("recipe_serving_period")
       << QStringLiteral("recipe_unit_override");
  p << aRec.recipe_mealtype << aRec.serving_period << aRec.recipe_unit_override;

  QStringList marks;
  // Each column name is passed through Braced and gets one "?", so the SQL text holds names only
  // and every value is bound.
  for (QString &c : cols) {
    c = fDb.Braced(c);
    marks << QStringLiteral("?");
  }
  bool ok =
      fDb.ExecQuery(QStringLiteral("INSERT INTO [recipe] (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")), p);
  qint64 id = 0;
  if (ok) {
    // The rowid is read right after the insert, on the same handle, before any other statement
    // runs.
    id = a > 0 ? a : sqlite3_last_insert_rowid(fDb.Handle());
    if (a > 0)
      ok = fDb.DeleteAvailableID(AVAILABLE_ID_RECIPE, a);
  }
  if (ok)
    fDb.Announce([&](TChangeBatch &aBatch) { aBatch.Created << id; });
  if (ok)
    ok = trans.Commit();
  else
    trans.Rollback();
  if (ok)
    aRec.recipe_id = id;
  return ok;
}

// Replaces all stored lines: deletes them, then inserts the object's lines with positions 1 to n
// in list order (three lines give positions 1, 2, 3). Any failure rolls back to the earlier lines.
// The catalogue check is repeated here because callers other than SaveRecipe reach this method
// directly.
bool TRecipeStore::UpdateIngredientsData(TTolvaneRecipe &aRecipe) {
  // An empty list leaves the stored lines in place.
  if (aRecipe.Ingredients().IsEmpty() || aRecipe.RecipeID() <= 0)
    return true;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok = DeleteRecipeIngredients(aRecipe.RecipeID());
  if (ok) {
    TSqlQuery ins(fDb,
                  QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], "
                                 "[rec_ingr_wt], [rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], "
                                 "[rec_ingr_process]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {}, TSqlQuery::Cached);
    for (int i = 0; ok && i < aRecipe.Ingredients().Count(); ++i) {
      const TIngredient *line = aRecipe.Ingredients()[i];
      if (line->Ingr_ID() <= 0) {
        fDb.ErrorMsg(QStringLiteral("Ingredient line %1 (\"%2\") is not in the ingredient catalogue.")
                         .arg(i + 1)
                         .arg(line->Ingr_Name()));
        ok = false;
        break;
      }
      // Reset runs before every BindAll so the one prepared insert serves each line in turn.
      ok = ins.Reset() &&
           ins.BindAll({qint64(aRecipe.RecipeID()), qint64(line->Ingr_ID()), i + 1, line->Ingr_WT, line->Ingr_Msr,
                        line->Ingr_MsrType, line->Ingr_Issue, line->Ingr_Process}) &&
           ins.Exec();
      if (!ok)
        fDb.ErrorMsg(QStringLiteral("Ingredient line %1 (\"%2\") could not be stored: %3")
                         .arg(i + 1)
                         .arg(line->Ingr_Name(), ins.ErrorText()));
    }
  }
  if (!ok) {
    trans.Rollback();
    return false;
  }
  return trans.Commit();
}

// Deleting zero rows (a recipe with no lines) still counts as success.
bool TRecipeStore::DeleteRecipeIngredients(qint64 aRecipeID) {
  if (aRecipeID <= 0)
    return false;
  TSqlQuery q(fDb, QStringLiteral("DELETE FROM [rec_ingr] WHERE [recipe_id] = ?"), {aRecipeID}, TSqlQuery::Cached);
  if (!q.Exec()) {
    fDb.ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

// The position comes from the caller, for example from FetchNextIngrPos. No transaction is opened
// here and no change is announced.
bool TRecipeStore::InsertIngredientLink(TDM_Tolvane_Recipe_Ingr_Rec &aRec) {
  if (aRec.recipe_id <= 0 || aRec.ingr_id <= 0)
    return false;
  return fDb.ExecQuery(QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], "
                                      "[rec_ingr_wt], [rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], "
                                      "[rec_ingr_process]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {aRec.recipe_id, aRec.ingr_id, aRec.rec_ingr_position, aRec.rec_ingr_wt, aRec.rec_ingr_msr,
                        aRec.rec_ingr_msr_type, aRec.rec_ingr_issue, aRec.rec_ingr_process});
}

// Gives one past the highest stored position, or 1 when the recipe has no lines; positions 1, 2, 5
// give 6. It returns 0 for an id <= 0 or a failed read.
int TRecipeStore::FetchNextIngrPos(qint64 aRecipeID) {
  if (aRecipeID <= 0)
    return 0;
  const auto v = fDb.FetchScalar(QStringLiteral("SELECT IFNULL((MAX([rec_ingr_position]) + 1), 1) AS "
                                                "rec_ingr_position FROM [rec_ingr] WHERE [recipe_id] = ?"),
                                 {aRecipeID});
  return v ? v->toInt() : 0;
}

// Copies through the recipe object. CopyTargetAllowed refuses the trash before anything is read.
// Setting id 0 sends SaveRecipe through InsertRecipeData. A blank or whitespace-only title keeps
// the source's title. The result is the new id, or 0.
qint64 TRecipeStore::DuplicateRecipe(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle) {
  if (!fDb.Tree().CopyTargetAllowed(aNewCategoryID))
    return 0;
  TTolvaneRecipe r;
  if (!FetchRecipe(r, aID))
    return 0;
  r.SetRecipeID(0);
  r.SetCategoryID(aNewCategoryID);
  if (!aNewTitle.trimmed().isEmpty())
    r.SetTitle(aNewTitle);
  if (!SaveRecipe(r, aNewCategoryID))
    return 0;
  return r.RecipeID();
}

// The trimmed name, passed through FoldAscii, is compared with UPPER of the stored name. LIMIT 1
// without ORDER BY picks any one of several matches. It returns 0 for a blank name, no match or a
// failed read.
qint64 TRecipeStore::IngredientIDByName(const QString &aName) {
  const QString n = aName.trimmed();
  if (n.isEmpty())
    return 0;
  const auto v = fDb.FetchScalar(
      QStringLiteral("SELECT [ingr_id] FROM [ingredients] WHERE UPPER([ingr_name]) = ? LIMIT 1"), {FoldAscii(n)});
  return v ? v->toLongLong() : 0;
}

// A blank name is refused before writing. The new id is read from the last insert on the same
// handle.
bool TRecipeStore::InsertIngredientData(TDM_Tolvane_Ingr_Rec &aRec) {
  if (aRec.ingr_name.trimmed().isEmpty())
    return false;
  if (!fDb.ExecQuery(QStringLiteral("INSERT INTO [ingredients] ([ingr_name], [ingr_desc], [ingr_notes], "
                                    "[ingr_isliquid]) VALUES (?, ?, ?, ?)"),
                     {aRec.ingr_name, aRec.ingr_desc, aRec.ingr_notes, aRec.ingr_isliquid ? 1 : 0}))
    return false;
  aRec.ingr_id = sqlite3_last_insert_rowid(fDb.Handle());
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.CatalogueChanged = true; });
  return true;
}

bool TRecipeStore::FetchIngredient(TDM_Tolvane_Ingr_Rec &aRec, qint64 aID) {
  // Cleared first, so a missing row or read error leaves an empty record. Only a stored 1 reads as
  // liquid.
  aRec.Clear();
  if (aID <= 0)
    return false;
  TSqlQuery q(fDb,
              QStringLiteral("SELECT  [ingr_id], [ingr_name], [ingr_desc], [ingr_notes], [ingr_isliquid] FROM "
                             "[ingredients] WHERE  [ingr_id] = ?"),
              {aID});
  if (q.Next()) {
    aRec.ingr_id = q.Int(0);
    aRec.ingr_name = q.Text(1);
    aRec.ingr_desc = q.Text(2);
    aRec.ingr_notes = q.Text(3);
    aRec.ingr_isliquid = q.Int(4) == 1;
    return true;
  }
  if (q.Failed())
    fDb.ErrorMsg(q.ErrorText());
  return false;
}

bool TRecipeStore::UpdateIngredient(const TDM_Tolvane_Ingr_Rec &aRec) {
  if (aRec.ingr_id <= 0)
    return false;
  // An update that finds no row (deleted meanwhile) is a failure.
  if (!fDb.ExecChanging(QStringLiteral("UPDATE [ingredients] SET [ingr_name] = ?, [ingr_desc] = ?, [ingr_notes] = ?, "
                                       "[ingr_isliquid] = ? WHERE [ingr_id] = ?"),
                        {aRec.ingr_name, aRec.ingr_desc, aRec.ingr_notes, aRec.ingr_isliquid ? 1 : 0, aRec.ingr_id},
                        QStringLiteral("The ingredient \"%1\"").arg(aRec.ingr_name)))
    return false;
  // Announced only after the update has found and changed its row.
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.CatalogueChanged = true; });
  return true;
}

// DISTINCT counts a recipe once, however many of its lines use the ingredient.
int TRecipeStore::RecipesUsingIngredient(qint64 aID) {
  QVariant n;
  if (!fDb.FetchScalarChecked(QStringLiteral("SELECT COUNT(DISTINCT [recipe_id]) FROM [rec_ingr] WHERE [ingr_id] = ?"),
                              {aID}, n))
    return -1;
  return n.toInt();
}

bool TRecipeStore::DeleteIngredient(qint64 aID, int *aUsedBy) {
  // Reset to 0 first. After a failed count, RecipesUsingIngredient gives -1, which also refuses
  // the delete and reaches the caller as -1 in aUsedBy.
  if (aUsedBy)
    *aUsedBy = 0;
  if (aID <= 0)
    return false;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  // Counted inside the transaction so that no line can appear in between.
  const int used = RecipesUsingIngredient(aID);
  if (used != 0) {
    if (aUsedBy)
      *aUsedBy = used;
    trans.Rollback();
    return false;
  }
  if (!fDb.ExecChanging(QStringLiteral("DELETE FROM [ingredients] WHERE [ingr_id] = ?"), {aID},
                        QStringLiteral("The ingredient"))) {
    trans.Rollback();
    return false;
  }
  fDb.Announce([](TChangeBatch &aBatch) { aBatch.CatalogueChanged = true; });
  return trans.Commit();
}

// An empty vector means an empty catalogue, while nullopt means the read failed.
std::optional<QVector<TCatalogueEntry>> TRecipeStore::CatalogueEntries() {
  QVector<TCatalogueEntry> out;
  TSqlQuery q(fDb, QStringLiteral("SELECT [ingr_id], [ingr_name] FROM [ingredients] ORDER BY [ingr_name]"));
  while (q.Next())
    out.push_back({q.Int(0), q.Text(1)});
  if (q.Failed()) {
    fDb.ErrorMsg(q.ErrorText());
    return std::nullopt;
  }
  return out;
}

// ?1 seeds the walk with the trash itself, so the trash is left out too. The walk follows rows of
// any kind, so a category below a recipe that is in the trash is also left out. ?2 keeps
// categories only.
std::optional<QVector<TFilingCategory>> TRecipeStore::FilingCategories() {
  // Never the trash or anything inside it (UNION stops at a cycle in a
  // damaged file).
  TSqlQuery q(fDb,
              QStringLiteral("WITH RECURSIVE [trashed]([id]) AS (SELECT ?1 UNION SELECT r.[recipe_id] FROM [recipe] r "
                             "JOIN [trashed] t ON r.[recipe_parent_id] = t.[id]) "
                             "SELECT [recipe_id], [recipe_parent_id], [recipe_title] FROM [recipe] "
                             "WHERE [recipe_type] = ?2 AND [recipe_id] NOT IN (SELECT [id] FROM [trashed]) "
                             "ORDER BY [recipe_title]"),
              {TRASH_CATEGORY_ID, int(rtCategory)});
  QVector<TFilingCategory> out;
  while (q.Next())
    out.push_back({q.Int(0), q.Int(1), q.Text(2)});
  if (q.Failed()) {
    fDb.ErrorMsg(q.ErrorText());
    return std::nullopt;
  }
  return out;
}

} // namespace vlk
