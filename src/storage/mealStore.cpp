// Meals and their members, and the staff look-ups of meal pages.
#include "storage/mealStore.h"

#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/recipeTreeStore.h"

#include <unordered_map>

namespace vlk {

using namespace tolvrec;
using namespace tolvrecimpl;

namespace {

// One stored row of the [meal] table: the member recipe, its yield in this meal, the assigned
// staff id, the prep-time override and the special instructions, held until the member recipes
// themselves are loaded.
struct TMemberRow {
  qint64 RecipeID = 0;
  double Yield = 0;
  qint64 StaffID = 0;
  QDateTime PrepTime;
  QString SpecialInstr;
};

} // namespace

TMealStore::TMealStore(TdmTolvRec &aDb) : fDb(aDb) {}

// Reads the meal's own row through FetchRecipeData, then its member rows, then every member recipe
// and all their ingredient lines with one statement each, and builds one member per stored row,
// scaled to that row's yield. False, with aMeal cleared, when aID is not positive or the meal row
// cannot be read; errors while reading members are only reported and leave the result true.
bool TMealStore::FetchMeal(TTolvaneRecipeMenu &aMeal, qint64 aID) {
  aMeal.Clear();
  TTolvaneRecipe temp;
  bool ok = aID > 0 && fDb.FetchRecipeData(temp, aID) && temp.RecipeID() > 0;
  if (ok) {
    aMeal.MenuID = temp.RecipeID();
    aMeal.CategoryID = temp.CategoryID();
    aMeal.CategoryName = temp.CategoryName();
    aMeal.Notes = temp.Notes();
    aMeal.Title = temp.Title();
    // The stored yield is rounded half to even before it becomes an int: 12.5 gives 12 and 13.5
    // gives 14.
    aMeal.Yield = SaturatedInt(RoundHalfEven(temp.Yield()));
    aMeal.ServingPeriod = temp.ServingPeriod();
    aMeal.ServingUnitName = temp.UnitOverride();
    aMeal.PrepareForDate = temp.PrepareForDate();
    aMeal.RecordType = temp.RecipeType();
    aMeal.StrToMealType(temp.MealType());

    // ORDER BY ROWID returns members in the order WriteMealMembers inserted them, which is the
    // order of aMeal.Recipes().
    QList<TMemberRow> rows;
    {
      TSqlQuery q(
          fDb,
          QStringLiteral("SELECT [recipe_id], [recipe_yield], [meal_staff_assigned], [meal_prep_time_override], "
                         "[meal_special_instr] FROM [meal] WHERE [meal_id] = ? ORDER BY ROWID"),
          {aID}, TSqlQuery::Cached);
      while (q.Next())
        rows.append({q.Int(0), q.Double(1), q.Int(2), StoredDateTime(q, 3), q.Text(4)});
      if (q.Failed())
        fDb.ErrorMsg(q.ErrorText()); // the rows read so far stay
    }
    // Every member recipe is read once, with two statements for the whole
    // meal rather than two per member.
    std::unordered_map<qint64, std::unique_ptr<TTolvaneRecipe>> loaded;
    // Both batch statements filter through this subquery; the strings are static, so the cached
    // statements see the same text on every call.
    static const QString members = QStringLiteral(" IN (SELECT [recipe_id] FROM [meal] WHERE [meal_id] = ?)");
    {
      static const QString sql = kRecipeRowSelect + QStringLiteral(" WHERE r.[recipe_id]") + members;
      TSqlQuery q(fDb, sql, {aID}, TSqlQuery::Cached);
      while (q.Next()) {
        auto r = std::make_unique<TTolvaneRecipe>();
        ReadRecipeRow(*r, q);
        // A recipe used twice in the meal comes back once from the IN subquery; the map keeps that
        // one copy and every member row naming it assigns from it.
        loaded[r->RecipeID()] = std::move(r);
      }
      if (q.Failed())
        fDb.ErrorMsg(q.ErrorText());
    }
    {
      static const QString sql = kIngredientRowSelect + QStringLiteral(" WHERE [rec_ingr].[recipe_id]") + members +
                                 QStringLiteral(" ORDER BY [rec_ingr].[recipe_id], [rec_ingr_position]");
      TSqlQuery q(fDb, sql, {aID}, TSqlQuery::Cached);
      while (q.Next()) {
        // Lines arrive sorted by recipe and then position, so each recipe gets its ingredients
        // appended in order; a line whose recipe is not in the map is skipped.
        const auto it = loaded.find(q.Int(0));
        if (it != loaded.end())
          ReadIngredientRow(*it->second, q);
      }
      if (q.Failed())
        fDb.ErrorMsg(q.ErrorText());
    }
    // temp is reused for every member and cleared first, so nothing from the meal row or an
    // earlier member carries over.
    for (const TMemberRow &row : std::as_const(rows)) {
      temp.Clear();
      const auto it = loaded.find(row.RecipeID);
      if (it != loaded.end())
        temp.Assign(*it->second);
      else if (row.RecipeID > 0)
        temp.SetRecipeType(-1); // deleted since the meal was saved: an empty recipe
      temp.UseMetric = aMeal.UseMetric;
      // This member's yield in the meal, rounded half to even: a stored 4.5 becomes 4.
      const double mealYield = RoundHalfEven(row.Yield);
      // Written as !(x > 0.0), so a NaN yield takes the same branch as zero or a negative one.
      if (!(temp.Yield() > 0.0)) {
        // Nothing to scale from: the stored quantities stay as they are and
        // the member keeps its yield in this meal.
        temp.NotScaled = temp.Ingredients().Count() > 0;
        temp.SetYield(mealYield);
      } else if (!(mealYield > 0.0)) {
        // Served to nobody in this meal.
        temp.Ingredients().Adjust(0.0);
        temp.SetYield(mealYield);
      } else
        try {
          // On failure the error is reported and the member is still added below, in whatever
          // state AdjustYield left it.
          temp.AdjustYield(mealYield);
        } catch (const ERecipeError &e) {
          fDb.ErrorMsg(QStringLiteral("\"%1\" could not be scaled to %2 portions: %3")
                           .arg(temp.Title(), FloatToStoredStr(row.Yield), e.Message()));
        }
      temp.SetPrepTime(row.PrepTime);
      temp.StaffID = row.StaffID;
      temp.SetSpecialInstr(row.SpecialInstr);
      temp.SetNeedToSave(false);
      // Each member is its own copy of temp; release hands the raw pointer to the meal's list.
      auto member = std::make_unique<TTolvaneRecipe>();
      member->Assign(temp);
      aMeal.Recipes().Add(member.release());
    }
  }
  // Set on both outcomes, so a meal that failed to load is not marked for saving.
  aMeal.NeedToSave = false;
  return ok;
}

// Writes the meal's own row through SaveRecipe, then rewrites its members, announces the save and
// commits, all in one transaction; any failure rolls back and returns false with MenuID as it was.
bool TMealStore::SaveMeal(TTolvaneRecipeMenu &aMeal, qint64 /*aCategoryID*/) {
  // Event meals live under "Event Meals" whoever creates them.
  if (aMeal.RecordType == rtEventMeal && fDb.MenuEventsID() > 0)
    aMeal.CategoryID = int(fDb.MenuEventsID());
  else if (aMeal.CategoryID <= 0)
    aMeal.CategoryID = int(fDb.MenusID());

  TTolvaneRecipe temp;
  temp.SetRecipeID(aMeal.MenuID);
  temp.SetCategoryID(aMeal.CategoryID);
  temp.SetRecipeType(rtMeal);
  temp.SetRecipeType(aMeal.RecordType);
  temp.SetTitle(aMeal.Title);
  temp.SetYield(aMeal.Yield);
  temp.SetNotes(aMeal.Notes);
  temp.SetMealType(aMeal.MealTypeToStr());
  temp.SetPrepareForDate(aMeal.PrepareForDate); // written only when set
  temp.SetServingPeriod(aMeal.ServingPeriod);
  temp.SetUnitOverride(aMeal.ServingUnitName);

  // Kept so a failed first save does not leave the meal holding the id of a row the rollback took
  // away.
  const qint64 oldID = aMeal.MenuID;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok = fDb.SaveRecipe(temp);
  // Only a new meal takes the id from SaveRecipe; WriteMealMembers then refuses any MenuID that is
  // not positive.
  if (ok && aMeal.IsNew())
    aMeal.MenuID = temp.RecipeID();
  if (ok)
    ok = WriteMealMembers(aMeal);
  if (ok)
    fDb.Announce([&](TChangeBatch &aBatch) { aBatch.MealsSaved << aMeal.MenuID; });
  if (ok)
    ok = trans.Commit();
  else
    trans.Rollback();
  if (!ok) {
    aMeal.MenuID = oldID;
    return false;
  }
  aMeal.NeedToSave = false;
  return true;
}

// For a stored meal, only the member rows are rewritten, announced and committed; the meal's own
// row is left untouched.
bool TMealStore::UpdateMealData(TTolvaneRecipeMenu &aMeal) {
  // A new meal is saved whole; SaveMeal writes the members itself and never
  // comes back here.
  if (aMeal.MenuID <= 0)
    return SaveMeal(aMeal);
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  if (!WriteMealMembers(aMeal)) {
    trans.Rollback();
    return false;
  }
  fDb.Announce([&](TChangeBatch &aBatch) { aBatch.MealsSaved << aMeal.MenuID; });
  return trans.Commit();
}

// Replaces all member rows by deleting those stored for MenuID and then inserting one row per
// recipe in list order. It opens no transaction; both callers wrap it in theirs, so a failure part
// way is rolled back there.
bool TMealStore::WriteMealMembers(const TTolvaneRecipeMenu &aMeal) {
  if (aMeal.MenuID <= 0) {
    fDb.ErrorMsg(QStringLiteral("The meal \"%1\" has no id; its recipes were not saved.").arg(aMeal.Title));
    return false;
  }
  if (!DeleteMealRecipes(aMeal.MenuID))
    return false;
  // ?2 appears twice and binds the same value. If member recipe 57 no longer exists, the SELECT
  // yields no row and Exec succeeds with nothing inserted; if the assigned staff row is gone,
  // COALESCE stores 0.
  TSqlQuery ins(fDb,
                QStringLiteral("INSERT INTO [meal] ([meal_id], [recipe_id], [recipe_yield], "
                               "[meal_staff_assigned], [meal_prep_time_override], [meal_special_instr]) "
                               // A member read before its recipe or its cook was deleted brings
                               // neither back (a later one may get the id).
                               "SELECT ?1, ?2, ?3, COALESCE((SELECT [staff_id] FROM [staff] WHERE [staff_id] = ?4), 0), "
                               "?5, ?6 WHERE EXISTS (SELECT 1 FROM [recipe] WHERE [recipe_id] = ?2)"),
                {}, TSqlQuery::Cached);
  for (const TTolvaneRecipe *r : aMeal.Recipes()) {
    if (!ins.Reset() ||
        !ins.BindAll({qint64(aMeal.MenuID), qint64(r->RecipeID()), r->Yield(), qint64(r->StaffID),
                      DateParam(r->PrepTime()), r->SpecialInstr()}) ||
        !ins.Exec()) {
      fDb.ErrorMsg(QStringLiteral("\"%1\" could not be stored in the meal: %2").arg(r->Title(), ins.ErrorText()));
      return false;
    }
  }
  return true;
}

bool TMealStore::DeleteMealRecipes(qint64 aMealID) {
  if (aMealID <= 0)
    return false;
  TSqlQuery q(fDb, QStringLiteral("DELETE FROM [meal] WHERE [meal_id] = ?"), {aMealID}, TSqlQuery::Cached);
  if (!q.Exec()) {
    fDb.ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

// Copies a meal under aNewCategoryID, optionally as an event meal; returns the new id, or 0 when
// the target is not allowed, the source cannot be read or the save fails.
qint64 TMealStore::DuplicateMeal(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle, bool aAsEvent) {
  if (!aAsEvent && !fDb.Tree().CopyTargetAllowed(aNewCategoryID))
    return 0;
  TTolvaneRecipeMenu meal;
  if (!FetchMeal(meal, aID))
    return 0;
  // MenuID is cleared so SaveMeal does not write under the source's id; the members keep their
  // recipe ids and yields.
  meal.MenuID = 0;
  meal.CategoryID = aNewCategoryID;
  if (!aNewTitle.trimmed().isEmpty())
    meal.Title = aNewTitle;
  // SaveMeal then moves an event copy into the events category whenever that category exists,
  // overriding aNewCategoryID.
  if (aAsEvent)
    meal.RecordType = rtEventMeal;
  if (!SaveMeal(meal))
    return 0;
  return meal.MenuID;
}

QDateTime TMealStore::RecipePrepareForDate(qint64 aID) {
  if (aID <= 0)
    return {};
  TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_prepare_for_date] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  if (q.Next())
    return StoredDateTime(q, 0);
  if (q.Failed())
    fDb.ErrorMsg(q.ErrorText());
  return {};
}

// The title is trimmed and appended after a comma: last name L with title " Chef " gives "L, Chef"
// when aIncludeRank is set, and a blank title adds nothing.
QString TMealStore::FetchStaffLastName(qint64 aStaffID, bool aIncludeRank) {
  if (aStaffID <= 0)
    return {};
  TSqlQuery q(fDb, QStringLiteral("SELECT [staff_last], [staff_title] FROM [staff] WHERE [staff_id] = ?"), {aStaffID});
  if (!q.Next()) {
    if (q.Failed())
      fDb.ErrorMsg(q.ErrorText());
    return {};
  }
  QString s = q.Text(0);
  const QString rank = q.Text(1).trimmed();
  if (aIncludeRank && !rank.isEmpty())
    s += QStringLiteral(", ") + rank;
  return s;
}

QString TMealStore::FetchStaffRank(qint64 aStaffID) {
  if (aStaffID <= 0)
    return {};
  const auto v = fDb.FetchScalar(QStringLiteral("SELECT [staff_title] FROM [staff] WHERE [staff_id] = ?"), {aStaffID});
  return v ? v->toString() : QString();
}

// Every staff row, sorted by last name and then first name; after a read error, the rows read so
// far are returned once the message is given.
QList<TStaffMember> TMealStore::FetchStaff() {
  QList<TStaffMember> staff;
  TSqlQuery q(fDb, QStringLiteral("SELECT [staff_id], [staff_last], [staff_first], [staff_title] FROM staff "
                                  "ORDER BY [staff_last] ASC, [staff_first] ASC"));
  while (q.Next())
    staff.append({q.Int(0), q.Text(1), q.Text(2), q.Text(3)});
  if (q.Failed())
    fDb.ErrorMsg(q.ErrorText());
  return staff;
}

} // namespace vlk
