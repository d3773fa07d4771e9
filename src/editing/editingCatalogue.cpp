#include "editingCatalogue.h"

#include "datamoduleTolvRecipesSQLite.h"

namespace {

const QString kIngredientsSql = QStringLiteral("SELECT ingr_id, ingr_name FROM ingredients ORDER BY ingr_name");

const QString kCategoriesSql = QStringLiteral("SELECT\n"
                                              "recipe.recipe_id,\n"
                                              "recipe.recipe_parent_id,\n"
                                              "recipe.recipe_title,\n"
                                              "recipe.recipe_type,\n"
                                              "recipe.recipe_desc\n"
                                              "FROM\n"
                                              "recipe\n"
                                              "WHERE\n"
                                              "recipe.recipe_type = 0\n"
                                              "ORDER BY\n"
                                              "recipe.recipe_title");

} // namespace

QVector<TCatalogueIngredient> TTolvRecCatalogue::Ingredients() {
  QVector<TCatalogueIngredient> out;
  if (!fDb || !fDb->Connected())
    return out;
  vlk::TSqlQuery q(*fDb, kIngredientsSql);
  while (q.Next())
    out.push_back({q.Int(0), q.Text(1)});
  if (q.Failed()) {
    fDb->ErrorMsg(q.ErrorText());
    out.clear();
  }
  return out;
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
  QVector<TCategoryEntry> out;
  if (!fDb || !fDb->Connected())
    return out;
  vlk::TSqlQuery q(*fDb, kCategoriesSql);
  while (q.Next())
    out.push_back({q.Int(0), q.Int(1), q.Text(2)});
  if (q.Failed()) {
    fDb->ErrorMsg(q.ErrorText());
    out.clear();
  }
  return out;
}
