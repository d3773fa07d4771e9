#pragma once
// Printing a meal: the choice of documents, the run with its progress and
// cancel, and the prep sheet.
#include "shell/unitDataModules.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;
namespace vlk {
class TTolvaneRecipeMenu;
}

// One row of the meal's recipe grid, in grid order.
struct TMealPrintRow {
  qint64 RecipeID = 0;
  QString TolvID;
  QString Title;
};

struct TMealPrintJob {
  QWidget *Parent = nullptr;               // the meal editor
  TDataModules Modules;
  vlk::TTolvaneRecipeMenu *Meal = nullptr; // the editor's values already taken in
  QList<TMealPrintRow> Rows;
  QString TempDir;                         // ends in a separator
  bool TolvSpecs = false;                  // " Print with Tolv Specs"
  bool ShowRank = false;                   // " Show Rank/Title"
  // The consolidated ingredient page as the editor shows it, built afresh.
  std::function<QString()> IngredientListPage;
};

// "Print": the selection dialog, then the run over the chosen documents.
void PrintMeal(const TMealPrintJob &aJob);
// " Preview PrepSheet" (aPreview) or the prep sheet printed without a dialog.
void PrintPrepSheet(const TMealPrintJob &aJob, bool aPreview);
// The prep sheet's HTML; aStaffName(staff id, with rank) gives the person column.
QString BuildPrepSheet(const vlk::TTolvaneRecipeMenu &aMeal, bool aTolvSpecs, bool aShowRank,
                       const std::function<QString(qint64, bool)> &aStaffName);
