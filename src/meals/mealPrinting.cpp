/*
 * Drives a meal's printing from the editor. PrintMeal fills the selection dialog from the job's
 * grid rows and asks for a file when the PDF destination is chosen. It then runs a TMealPrintRun
 * under the print status dialog, either to the printer or into that one PDF file. PrintPrepSheet
 * skips the dialog: it builds one document and either previews it or prints it. Both return at
 * once when the job carries no meal.
 */
#include "meals/mealPrinting.h"

#include "meals/mealPrintRun.h"
#include "meals/unitDlgMealPrint.h"
#include "meals/unitDlgPrintStatus.h"
#include "model/uiService.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

namespace {

// The meal's title as a file name the user may keep or change.
QString SuggestedPdfName(const QString &aTitle) {
  // Each run of path separators, characters that file names refuse and control characters becomes
  // one underscore, so "Lunch: A/B" becomes "Lunch_ A_B".
  static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f]+)"));
  QString name = aTitle.trimmed();
  name.replace(unsafe, QStringLiteral("_"));
  // An empty or dot-led name would be nameless or hidden, so "Meal" is put in front: ".x" becomes
  // "Meal.x".
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
    name.prepend(QStringLiteral("Meal"));
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(dir).filePath(name + QStringLiteral(".pdf"));
}

} // namespace

void PrintMeal(const TMealPrintJob &aJob) {
  if (!aJob.Meal)
    return;
  TdlgMealPrint dialog(aJob.Parent ? aJob.Parent->window() : nullptr);
  // Counts the skipped rows so the dialog can say how many members are not offered.
  int leftOut = 0;
  for (const TMealPrintRow &row : aJob.Rows) {
    // A member whose recipe was deleted has no id; as 0 it would name the
    // information page.
    if (row.RecipeID <= 0) {
      ++leftOut;
      continue;
    }
    // Captions read "TolvID - Title", or the title alone when the row has no Tolv id. The entry's
    // key is the recipe id as text.
    QString title = row.TolvID.trimmed();
    if (!title.isEmpty())
      title += QStringLiteral(" - ");
    dialog.AddReport(QString::number(row.RecipeID), title + row.Title);
  }
  dialog.SetLeftOut(leftOut);
  if (vlk::Ui().ExecDialog(&dialog) != QDialog::Accepted)
    return;
  TReportsToPrint reports;
  if (dialog.SelectedReports(reports) < 1)
    return;
  QString pdf;
  if (dialog.Destination() == TdlgMealPrint::TDestination::Pdf) {
    pdf = vlk::Ui().GetSaveFileName(aJob.Parent, QStringLiteral("Print to PDF"), SuggestedPdfName(aJob.Meal->Title),
                                    QStringLiteral("PDF files (*.pdf)"));
    if (pdf.isEmpty())
      return;
    // Only a name with no suffix at all gets ".pdf"; a name with any other suffix is kept as
    // typed.
    if (QFileInfo(pdf).suffix().isEmpty())
      pdf += QStringLiteral(".pdf");
  }
  // The run exists only inside the status callback. An empty pdf name selects the printer path.
  RunWithPrintStatus(aJob.Parent, [&](TdlgPrintStatus &aStatus) {
    TMealPrintRun run(aJob);
    if (pdf.isEmpty())
      run.Print(reports, aStatus);
    else
      run.PrintToPdf(reports, pdf, aStatus);
  });
}

void PrintPrepSheet(const TMealPrintJob &aJob, bool aPreview) {
  if (!aJob.Meal)
    return;
  TMealPrintRun run(aJob);
  TMealDocument doc;
  run.BuildDocument(3, doc);
  if (aPreview)
    run.Preview(doc);
  else
    run.PrintSingle(doc);
}
