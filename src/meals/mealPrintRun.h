#pragma once
// The print run over a meal's chosen documents: each one built, written to a
// page file of its own in the temporary folder, printed and removed; or all
// of them joined into one PDF file.
#include "meals/mealPrinting.h"
#include "meals/unitDlgMealPrint.h"
#include "model/classRecipe.h"

#include <QPointer>

class TdlgPrintStatus;
namespace vlk {
class THtmlView;
}

// One document of a meal, ready to print.
struct TMealDocument {
  QString Name;
  QString Html;
};

// The meal's information page, as every print of it shows it (the window's
// print and PDF set, `tolv meal --all`): the stored template taken when the
// meal has none, the category the meal is stored under.
QString MealInfoPage(const TDataModules &aModules, vlk::TTolvaneRecipeMenu &aMeal);

class TMealPrintRun {
public:
  explicit TMealPrintRun(const TMealPrintJob &aJob);
  ~TMealPrintRun();
  TMealPrintRun(const TMealPrintRun &) = delete;
  TMealPrintRun &operator=(const TMealPrintRun &) = delete;

  // The document an entry names; false for the "Included Recipes" entry and
  // for a recipe no longer in the meal.
  bool BuildDocument(qint64 aReport, TMealDocument &aDoc);
  // Prints the entries in order under aStatus; false when cancelled or failed.
  bool Print(const TReportsToPrint &aReports, TdlgPrintStatus &aStatus);
  // Writes the entries' documents, in order, into the one PDF file aFile.
  bool PrintToPdf(const TReportsToPrint &aReports, const QString &aFile, TdlgPrintStatus &aStatus);
  // One document to the printer (or the job's document printer).
  bool PrintSingle(const TMealDocument &aDoc);
  // A print preview of one document that can also save it as a PDF file.
  bool Preview(const TMealDocument &aDoc);

  // The documents as one page: each in a shadow root of its own, so their
  // styles do not mix, and each starting a printed page.
  static QString CombinedHtml(const QString &aTitle, const QList<TMealDocument> &aDocs);

private:
  // Writes aHtml to a new page file in the temporary folder and hands its
  // name to aUse; the file is gone when this returns.
  bool WithPageFile(const QString &aHtml, const std::function<bool(const QString &)> &aUse);
  bool PrintOnPrinter(const TPrintDocument &aDoc);
  // Prints the shown page into aFile; an existing aFile is replaced only by a whole new one.
  bool WritePdf(const QString &aFile);
  vlk::THtmlView &View();

  const TMealPrintJob &fJob;
  QString fTempDir;
  vlk::TTolvaneRecipe fRecipe;  // a member's page is rendered from this copy
  QStringList fRecipeTemplate;
  QString fRecipeTemplateFile;
  QPointer<vlk::THtmlView> fView;
};
