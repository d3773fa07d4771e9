#pragma once
// Recipes, their ingredient lines and the ingredient catalogue of the recipe
// database. Owned by TdmTolvRec, which forwards to it (its comments there).
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QString>
#include <QVector>
#include <optional>

namespace vlk {

// A catalogue ingredient as the editors list it.
struct TCatalogueEntry {
  qint64 ID = 0;
  QString Name;
};

// A category an item may be filed in.
struct TFilingCategory {
  qint64 ID = 0;
  qint64 ParentID = 0;
  QString Title;
};

class TRecipeStore {
public:
  explicit TRecipeStore(TdmTolvRec &aDb);
  Q_DISABLE_COPY_MOVE(TRecipeStore)

  // Whether a save may file the item titled aTitle under aParent (> 0): only
  // a category holds items. The reason is reported when not.
  bool CategoryAccepts(qint64 aParent, const QString &aTitle);
  static QString CategoryGoneText(const QString &aTitle);
  bool DeleteRecipeIngredients(qint64 aRecipeID);
  qint64 DuplicateRecipe(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle);
  bool FetchIngredient(TDM_Tolvane_Ingr_Rec &aRec, qint64 aID);
  bool FetchIngredientData(TTolvaneRecipe &aRecipe, qint64 aID);
  int FetchNextIngrPos(qint64 aRecipeID);
  bool FetchRecipe(TTolvaneRecipe &aRecipe, qint64 aID);
  bool FetchRecipeData(TTolvaneRecipe &aRecipe, qint64 aID);
  qint64 IngredientIDByName(const QString &aName);
  bool InsertIngredientData(TDM_Tolvane_Ingr_Rec &aRec);
  bool InsertIngredientLink(TDM_Tolvane_Recipe_Ingr_Rec &aRec);
  bool InsertRecipeData(TDM_Tolvane_Recipe_Rec &aRec);
  bool SaveRecipe(TTolvaneRecipe &aRecipe, qint64 aCategoryID = 0);
  bool UpdateIngredient(const TDM_Tolvane_Ingr_Rec &aRec);
  // Recipes with at least one line of the ingredient; -1 after an error
  // (reported).
  int RecipesUsingIngredient(qint64 aID);
  // Deletes a catalogue ingredient that no recipe line uses, in one
  // transaction; one still in use is refused (aUsedBy tells by how many
  // recipes) so that no line loses its ingredient.
  bool DeleteIngredient(qint64 aID, int *aUsedBy = nullptr);
  bool UpdateIngredientsData(TTolvaneRecipe &aRecipe);
  bool UpdateRecipeData(TDM_Tolvane_Recipe_Rec &aRec);
  // The catalogue ordered by name; nullopt after an error (reported).
  std::optional<QVector<TCatalogueEntry>> CatalogueEntries();
  // Every category outside the trash, by title; nullopt after an error
  // (reported).
  std::optional<QVector<TFilingCategory>> FilingCategories();

private:
  TdmTolvRec &fDb;
};

} // namespace vlk
