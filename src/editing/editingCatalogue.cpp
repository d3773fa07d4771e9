/*
 * Answers the editing windows from the recipe database handle it was given. Both reads return an
 * empty list when that handle is null, when it is not connected, or when the query has no result.
 */
#include "editing/editingCatalogue.h"

#include "storage/datamoduleTolvRecipesSQLite.h"

QVector<TCatalogueIngredient> TTolvRecCatalogue::Ingredients() {
  if (!fDb || !fDb->Connected())
    return {};
  return fDb->Recipes().CatalogueEntries().value_or(QVector<TCatalogueIngredient>{});
}

qint64 TTolvRecCatalogue::InsertIngredient(const QString &aName) {
  if (!fDb || aName.trimmed().isEmpty())
    return 0;
  vlk::TDM_Tolvane_Ingr_Rec rec;
  rec.Clear();
  rec.ingr_name = aName;
  if (!fDb->InsertIngredientData(rec))
    return 0;
  return rec.ingr_id > 0 ? rec.ingr_id : 0;
}

QVector<TCategoryEntry> TTolvRecCatalogue::Categories() {
  if (!fDb || !fDb->Connected())
    return {};
  return fDb->Recipes().FilingCategories().value_or(QVector<TCategoryEntry>{});
}
