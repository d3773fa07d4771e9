#pragma once
// Meals and their member recipes, and the staff look-ups of meal pages.
// Owned by TdmTolvRec, which forwards to it (its comments there).
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QDateTime>
#include <QString>

namespace vlk {

class TMealStore {
public:
  explicit TMealStore(TdmTolvRec &aDb);
  Q_DISABLE_COPY_MOVE(TMealStore)

  bool DeleteMealRecipes(qint64 aMealID);
  qint64 DuplicateMeal(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle, bool aAsEvent);
  bool FetchMeal(TTolvaneRecipeMenu &aMeal, qint64 aID);
  QString FetchStaffLastName(qint64 aStaffID, bool aIncludeRank);
  QString FetchStaffRank(qint64 aStaffID);
  QList<TStaffMember> FetchStaff();
  QDateTime RecipePrepareForDate(qint64 aID);
  bool SaveMeal(TTolvaneRecipeMenu &aMeal, qint64 aCategoryID = 0);
  bool UpdateMealData(TTolvaneRecipeMenu &aMeal);

private:
  bool WriteMealMembers(const TTolvaneRecipeMenu &aMeal);
  TdmTolvRec &fDb;
};

} // namespace vlk
