#pragma once
// The rows of the data viewer's three grids (recipes, ingredient catalogue,
// staff) and their writes. Every write runs in one transaction with bound
// values; recipes and catalogue ingredients go through the recipe store's
// save paths, so the module's change signals follow the commit. A refused
// write leaves the reason in plain words in LastError().
#include "storage/datamoduleTolvRecipesConst.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace vlk {

class TdmTolvRec;

// "1 recipe", "2 recipes".
QString RecipeCount(int aCount);
// "used in 2 meals: Tuesday Lunch, Friday Supper" (the first four named,
// then an ellipsis); empty for none.
QString UsedInMeals(const QStringList &aMeals);

// One row of the recipe grid.
struct TRecipeViewerRow {
  qint64 recipe_id = 0;
  QString recipe_tolv_id;
  QString recipe_title;
  double recipe_yield = 0;
  // Per portion.
  double recipe_calories = 0, recipe_calcium = 0, recipe_carbs = 0, recipe_cholesterol = 0;
  double recipe_fat = 0, recipe_protein = 0, recipe_sodium = 0;
  bool recipe_portion_isliquid = false;
};

// The ingredient grid's rows are catalogue records (TDM_Tolvane_Ingr_Rec).
struct TStaffViewerRow {
  qint64 staff_id = 0;
  QString staff_last;
  QString staff_first;
  QString staff_middle;
  QString staff_title;
  QString staff_phone;
  QString staff_email;
  QString staff_econtact;
  QString staff_econtact_phone;
};

class TTableViewerStore {
public:
  explicit TTableViewerStore(TdmTolvRec &aDb) : fDb(aDb) {}

  // All rows in id order; nullopt after an error (LastError).
  std::optional<QVector<TRecipeViewerRow>> RecipeRows(); // recipes only (kind 1)
  std::optional<QVector<TDM_Tolvane_Ingr_Rec>> IngredientRows();
  std::optional<QVector<TStaffViewerRow>> StaffRows();

  // Stores the row: an update when its id is set, else an insert that sets
  // the id (a new recipe lands in "Unassigned").
  bool SaveRecipeRow(TRecipeViewerRow &aRow);
  bool SaveIngredientRow(TDM_Tolvane_Ingr_Rec &aRow);
  bool SaveStaffRow(TStaffViewerRow &aRow);

  // Deletes the recipe for good (its lines and meal places with it).
  bool DeleteRecipeRow(qint64 aID);
  // Recipes using the ingredient (-1 after an error).
  int RecipesUsingIngredient(qint64 aID);
  // Refused while recipes use it; aUsedBy then tells how many.
  bool DeleteIngredientRow(qint64 aID, int *aUsedBy);
  bool DeleteIngredientRow(qint64 aID) { return DeleteIngredientRow(aID, nullptr); }
  // Meal places the staff member is assigned to (-1 after an error).
  int MealAssignments(qint64 aStaffID);
  // Deletes the staff member and clears those assignments, all or nothing.
  bool DeleteStaffRow(qint64 aStaffID);

  const QString &LastError() const { return fLastError; }

private:
  template <class Row, class Make> std::optional<QVector<Row>> ReadRows(const QString &aSql, Make aMake);
  bool Failed(const QStringList &aReported, const QString &aFallback);
  TdmTolvRec &fDb;
  QString fLastError;
};

} // namespace vlk
