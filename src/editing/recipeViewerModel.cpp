/*
 * Lays out the recipe viewer's columns, from Tolv ID through the nutrient values to the liquid
 * flag, each header paired with the row field it shows. The rows are loaded from the store's
 * recipe query.
 */
#include "editing/recipeViewerModel.h"

using R = vlk::TRecipeViewerRow;

TRecipeViewerModel::TRecipeViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent)
    : TViewerRowsModel<R>(
          {
              {QStringLiteral(" Tolv ID"), &R::recipe_tolv_id},
              {QStringLiteral(" Title"), &R::recipe_title},
              {QStringLiteral(" Yield"), &R::recipe_yield},
              {QStringLiteral(" Calories"), &R::recipe_calories},
              {QStringLiteral(" Calcium"), &R::recipe_calcium},
              {QStringLiteral(" Carbs"), &R::recipe_carbs},
              {QStringLiteral(" Cholesterol"), &R::recipe_cholesterol},
              {QStringLiteral(" Fat"), &R::recipe_fat},
              {QStringLiteral(" Protein"), &R::recipe_protein},
              {QStringLiteral(" Sodium"), &R::recipe_sodium},
              {QStringLiteral(" Liquid"), &R::recipe_portion_isliquid},
          },
          aParent),
      fStore(aStore) {}

// The row's name is its title with the surrounding spaces removed.
QString TRecipeViewerModel::RowName(int aRow) const {
  return RowAt(aRow).recipe_title.trimmed();
}

std::optional<QVector<R>> TRecipeViewerModel::LoadRows() { return fStore.RecipeRows(); }
