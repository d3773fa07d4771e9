#include "editing/editingCatalogue.h"

#include "storage/datamoduleTolvRecipesSQLite.h"

namespace {

const QString kIngredientsSql = QStringLiteral("SELECT ingr_id, ingr_name FROM ingredients ORDER BY ingr_name");

// Categories a new or edited item may be filed in: never the trash or
// anything inside it (UNION stops at a cycle in a damaged file).
const QString kCategoriesSql = QStringLiteral(
    "WITH RECURSIVE trashed(id) AS (SELECT 2 UNION SELECT r.recipe_id FROM recipe r JOIN trashed t "
    "ON r.recipe_parent_id = t.id) "
    "SELECT recipe_id, recipe_parent_id, recipe_title FROM recipe "
    "WHERE recipe_type = 0 AND recipe_id NOT IN (SELECT id FROM trashed) "
    "ORDER BY recipe_title");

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
