#pragma once
// The recipe database module: owns tolv_rec_data.db, creates or upgrades its
// schema at every open, publishes the ids of the "Meals" and "Event Meals"
// roots, and holds the table views forms bind to. The tree, recipe, meal and
// task operations are added to this class.
#include "datamoduleTolvRecipesConst.h"
#include "datamoduleUniSQLiteBase.h"

#include <memory>

namespace vlk {

class TdmTolvRec : public TdmUniSQLiteBase {
  Q_OBJECT
public:
  explicit TdmTolvRec(QObject *aParent = nullptr);
  ~TdmTolvRec() override;

  // Opens, then creates or upgrades the schema in one transaction. 0 open,
  // 1 no file set, 3 the connection or the schema work failed (then closed).
  int OpenDatabase() override;

  qint64 MenusID() const { return fMenusID; }
  qint64 MenuEventsID() const { return fMenuEventsID; }

  bool InternalProcessing() const { return fInternalProcessing; }
  void SetInternalProcessing(bool aValue) { fInternalProcessing = aValue; }

  // --- schema
  bool CreateTableRecipe();
  bool CreateTableIngredients();
  bool CreateTableRecipe_Ingr();
  bool CreateTableMeal();
  bool CreateTableTasks();
  bool CreateTableStaff();
  bool CreateTableAvailableIDs();

  // --- categories
  // Id of the node titled aTitle (ASCII letters compared ignoring case)
  // directly below aParent; 0 when none or the title is empty.
  qint64 CategoryIDByName(const QString &aTitle, qint64 aParent);
  qint64 FindRootCategory(const QString &aTitle) { return CategoryIDByName(aTitle, 0); }
  // Inserts a category row; sets aRec.recipe_id. Categories never reuse ids.
  bool InsertCategory(TDM_Tolvane_Recipe_Rec &aRec);
  // Whether any node lies directly below aCategory.
  bool HasContent(qint64 aCategory);

  // --- ingredient catalogue
  bool FetchIngredient(TDM_Tolvane_Ingr_Rec &aRec, qint64 aID);
  bool UpdateIngredient(const TDM_Tolvane_Ingr_Rec &aRec);

  // --- freed ids
  void AddAvailableID(int aIDType, qint64 aID);
  qint64 NextAvailableID(int aIDType);
  bool DeleteAvailableID(int aIDType, qint64 aID);
  void ResetAvailableIDs();

  // --- table views
  TdmDataSet &tblMasterRecipeList() { return *fMasterRecipeList; }
  TdmDataSet &tblCategoryOnly() { return *fCategoryOnly; }
  TdmDataSet &tblIngrViewer() { return *fIngrViewer; }
  TdmDataSet &tblRecipeViewer() { return *fRecipeViewer; }
  TdmDataSet &tblStaffViewer() { return *fStaffViewer; }
  TdmDataSet &tblTasks() { return *fTasks; }

protected:
  bool AfterConnect() override;
  void BeforeDisconnect() override;
  void AfterSequenceReset() override;

private:
  bool CreateOrUpgrade();
  bool AddMissingColumns(const QString &aTable, const auto &aColumns);
  // Looks up or inserts a root category; nullopt on an SQL error.
  std::optional<qint64> EnsureRootCategory(const QString &aTitle, int aType);
  std::optional<qint64> LookupCategory(const QString &aTitle, qint64 aParent);
  void RepairIngredientNames();
  bool CreateTable(const QString &aTable, std::initializer_list<QString> aStatements);
  void PostTrashState();

  qint64 fMenusID = 0;
  qint64 fMenuEventsID = 0;
  bool fInternalProcessing = false;
  qint64 iOldParent = 0;
  std::unique_ptr<TdmDataSet> fMasterRecipeList;
  std::unique_ptr<TdmDataSet> fCategoryOnly;
  std::unique_ptr<TdmDataSet> fIngrViewer;
  std::unique_ptr<TdmDataSet> fRecipeViewer;
  std::unique_ptr<TdmDataSet> fStaffViewer;
  std::unique_ptr<TdmDataSet> fTasks;
};

} // namespace vlk
