#include "storage/datamoduleTolvRecipesTreeExtra.h"

#include "storage/datamoduleTolvRecipesSQLite.h"

#include <sqlcipher/sqlite3.h>

namespace vlk {

bool RenameTreeNode(TdmTolvRec &aDb, qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID) {
  if (aID <= 0)
    return false;
  {
    // The system categories keep their names: the module finds "Meals" and
    // "Event Meals" by title at every open, and the trash is named as such
    // in every question.
    TSqlQuery q(aDb, QStringLiteral("SELECT [recipe_title], [can_delete], [can_move] FROM [recipe] WHERE "
                                    "[recipe_id] = ?"),
                {aID});
    if (!q.Next()) {
      aDb.ErrorMsg(q.Failed() ? q.ErrorText()
                              : QStringLiteral("The item no longer exists in the database; it was not renamed."));
      return false;
    }
    if (q.Int(1) == 0 || q.Int(2) == 0) {
      aDb.ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be renamed.").arg(q.Text(0)));
      return false;
    }
  }
  const bool ok =
      aSetTolvID
          ? aDb.ExecQuery(
                QStringLiteral("UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ? WHERE [recipe_id] = ?"),
                {aTolvID, aTitle, aID})
          : aDb.ExecQuery(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ? WHERE [recipe_id] = ?"),
                          {aTitle, aID});
  if (!ok)
    return false;
  // No row renamed: the node was deleted meanwhile.
  if (sqlite3_changes(aDb.Handle()) == 0) {
    aDb.ErrorMsg(QStringLiteral("The item no longer exists in the database; it was not renamed."));
    return false;
  }
  return true;
}

} // namespace vlk
