#include "datamoduleTolvRecipesTreeExtra.h"

#include "datamoduleTolvRecipesSQLite.h"

namespace vlk {

bool RenameTreeNode(TdmTolvRec &aDb, qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID) {
  if (aID <= 0)
    return false;
  if (aSetTolvID)
    return aDb.ExecQuery(
        QStringLiteral("UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ? WHERE [recipe_id] = ?"),
        {aTolvID, aTitle, aID});
  return aDb.ExecQuery(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ? WHERE [recipe_id] = ?"),
                       {aTitle, aID});
}

} // namespace vlk
