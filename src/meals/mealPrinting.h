#pragma once
// Printing a meal: the choice of documents, the run with its progress and
// cancel, and the prep sheet.
#include "shell/unitDataModules.h"

#include <QList>
#include <QString>
#include <functional>

class QPrinter;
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

// One document of a print run as it goes out: its name and the page file
// written for it in the temporary folder (removed once it is printed).
struct TPrintDocument {
  QString Name;
  QString File;
};
// Prints one document; false stops the run (it has said why).
using TDocumentPrinter = std::function<bool(const TPrintDocument &)>;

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
  // Where the documents go; empty: the default printer, without a dialog.
  TDocumentPrinter PrintDocument;
  // Applied to every printer of the job (printing, preview, PDF).
  std::function<void(QPrinter &)> PrinterSetup;
};

// "Print": the selection dialog, then the run over the chosen documents.
void PrintMeal(const TMealPrintJob &aJob);
// " Preview PrepSheet" (aPreview) or the prep sheet printed without a dialog.
void PrintPrepSheet(const TMealPrintJob &aJob, bool aPreview);
// The prep sheet's HTML; aStaffName(staff id, with rank) gives the person column.
QString BuildPrepSheet(const vlk::TTolvaneRecipeMenu &aMeal, bool aTolvSpecs, bool aShowRank,
                       const std::function<QString(qint64, bool)> &aStaffName);

// Rows of the prep sheet per printed page.
inline constexpr int PrepSheetRowsPerPage = 21;
// A recipe title on the prep sheet keeps this many characters.
inline constexpr int PrepSheetTitleLength = 44;
// The first aCount characters of aText; a character outside the basic plane
// (two UTF-16 units) counts once and is never cut in half.
QString LeftCharacters(const QString &aText, int aCount);
