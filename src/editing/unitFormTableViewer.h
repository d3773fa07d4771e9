#pragma once
// "Data Tables": the recipes, the ingredient catalogue and the staff list of
// the recipe database as editable grids (the staff also as cards). It is
// where the staff list is kept and catalogue ingredients are edited
// directly; a recipe of the grid opens in a workspace tab, with or without
// its editor. Every stored change is announced with UM_REFRESH.
#include "editing/viewerModels.h"
#include "shell/unitDataModules.h"
#include "shell/unitVLKBaseForm.h"
#include "storage/tableViewerStore.h"

#include <QPointer>
#include <functional>
#include <memory>

class QMenu;
class QTabBar;
class QTabWidget;
class TfrmTabs;
class TViewerGrid;

class TfrmTableViewer : public TVLKBaseSecondaryForm {
  Q_OBJECT
public:
  explicit TfrmTableViewer(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmTableViewer() override;

  // The workspace tabs the view commands open recipes in; may be absent.
  QPointer<TfrmTabs> Tabs;

  QTabWidget *pcTables = nullptr;
  QTabBar *pcStaff = nullptr; // " Grid View " (tag 0), " Card View" (tag 1)
  TViewerGrid *gridRecipes = nullptr;
  TViewerGrid *gridIngredients = nullptr;
  TViewerGrid *gridStaff = nullptr;
  QAction *actionViewInEditor = nullptr;
  QAction *actionViewInTab = nullptr;

  TRecipeViewerModel &RecipeModel() const { return *fRecipes; }
  TIngrViewerModel &IngredientModel() const { return *fIngredients; }
  TStaffViewerModel &StaffModel() const { return *fStaff; }

  // The recipe grid's context menu at a grid index: the view commands only
  // on a stored row (not on a new row); nullptr when there is nothing to show.
  QMenu *RecipeContextMenu(const QModelIndex &aProxyIndex);
  void ViewInEditor();
  void ViewInTab();
  void pcStaffChange(int aTag);
  void AdaptSkinChange();

  // The one data viewer of the run: brought to the front when open, else
  // made as a window of aMainWindow over aTabs.
  static TfrmTableViewer *Open(const TDataModules &aModules, QWidget *aMainWindow, TfrmTabs *aTabs);
  // Closes that viewer after the close questions; false when it stays open.
  // Its rows are read from the database file: a file replaced under it (a
  // restore, the version-1 hand-over) must not get them written back.
  static bool CloseOpen();

protected:
  void closeEvent(QCloseEvent *aEvent) override;

private:
  bool ViewRecipe(bool aEdit);
  void DeleteRow(TViewerTableModel &aModel, int aRow,
                 const std::function<QString(qint64 aID, const QString &aName)> &aQuestion);
  void DeleteRecipe(int aRow);
  void DeleteIngredient(int aRow);
  void DeleteStaff(int aRow);
  void Stored();
  void StaffChanged();

  TDataModules fModules;
  std::unique_ptr<vlk::TTableViewerStore> fStore;
  TRecipeViewerModel *fRecipes;
  TIngrViewerModel *fIngredients;
  TStaffViewerModel *fStaff;
  QMenu *fRecipeMenu = nullptr;
};
