/*
 * Turns a meal print job's chosen reports into pages and prints them, or gathers them into one
 * PDF. BuildDocument makes a page's HTML from a report code or a member recipe id. WithPageFile
 * writes that HTML to a generated temporary file that the hidden, lazily made view loads. Print
 * prints each page in turn, while PrintToPdf combines all pages, each in its own shadow root, into
 * one page and writes it through a temporary file renamed onto the target. The status dialog's
 * progress advances after each report, and a requested Cancel is confirmed between steps.
 */
#include "meals/mealPrintRun.h"

#include "meals/unitDlgPrintStatus.h"
#include "model/recipeHtml.h"
#include "model/uiService.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QToolBar>

using namespace vlk;

namespace {

const QString MSG_SHOW_FAIL = QStringLiteral("The page could not be shown.");
const QString MSG_PDF_FAIL = QStringLiteral("The PDF file \"%1\" could not be written: %2");

// Codes 0 to 3 name the meal's own pages; any other value is taken as the id of a recipe in the
// meal.
constexpr qint64 ReportInfo = 0;
constexpr qint64 ReportIngredients = 1;
// The recipes group yields no page but still counts as one progress step.
constexpr qint64 ReportRecipesGroup = 2;
constexpr qint64 ReportPrepSheet = 3;

// Empty when there is no system data module, so templates then load from an empty setting.
QString SystemSetting(const TDataModules &aModules, const QString &aName) {
  return aModules.dmSystem ? aModules.dmSystem->fetchSetting(sysdata::kSystem, aName) : QString();
}

// Keeps the status dialog painted and lets its Cancel button set WantToCancel between steps.
void ProcessMessages() { QCoreApplication::processEvents(); }

// After a step: a Cancel the user asked for is confirmed (true: stop) or withdrawn.
bool CancelConfirmed(TdlgPrintStatus &aStatus) {
  if (!aStatus.WantToCancel)
    return false;
  if (Ui().AskYesNo(QStringLiteral("Are you sure you wish to cancel printing?"), true) == TModalResult::Yes)
    return true;
  aStatus.WantToCancel = false;
  return false;
}

// The status window is hidden and the notice shown only when the run was cancelled.
void Finish(TdlgPrintStatus &aStatus, bool aCancelled) {
  aStatus.SetProgressInfo(QStringLiteral("All done!"));
  ProcessMessages();
  if (aCancelled) {
    aStatus.hide();
    Ui().ShowInfoMessage(QStringLiteral("The remaining print jobs have been cancelled."), true);
  }
}

// Style rules of a document for its page element match its shadow root's host instead.
QString StylesForShadowRoot(const QString &aHtml) {
  // Group 2 is the content of a style element, matched lazily so that each block ends at its own
  // closing tag.
  static const QRegularExpression styleBlock(QStringLiteral(R"((<style\b[^>]*>)(.*?)(</style\s*>))"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
  // Matches html or body as a whole word that is not part of a class, id, pseudo-class or
  // hyphenated name: ".body" and "my-body" stay, while "body { margin: 0 }" becomes ":host {
  // margin: 0 }".
  static const QRegularExpression pageSelector(QStringLiteral(R"((?<![\w.#:\-])(?:html|body)(?![\w\-]))"),
                                               QRegularExpression::CaseInsensitiveOption);
  QString out;
  out.reserve(aHtml.size() + 64);
  qsizetype at = 0;
  // Text between style blocks is copied unchanged; only the style contents are rewritten.
  for (auto it = styleBlock.globalMatch(aHtml); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(aHtml).mid(at, m.capturedStart(2) - at);
    out += m.captured(2).replace(pageSelector, QStringLiteral(":host"));
    at = m.capturedEnd(2);
  }
  out += QStringView(aHtml).mid(at);
  return out;
}

// A member's page whose amounts are not for the meal's portions says so
// first thing in its body.
QString WithNotScaledNote(const QString &aHtml) {
  static const QRegularExpression bodyTag(QStringLiteral(R"(<body\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
  const QString note = QStringLiteral("<p class=\"notScaled\" style=\"border: 2px solid black; padding: 4px;\"><b>") +
                       TTolvaneRecipe::NotScaledMark() + QStringLiteral("</b>: ") +
                       HtmlEscape(TTolvaneRecipe::NotScaledReason()) + QStringLiteral("</p>");
  const QRegularExpressionMatch m = bodyTag.match(aHtml);
  QString out = aHtml;
  // The note goes right after the opening body tag, or at the very start when there is none.
  out.insert(m.hasMatch() ? m.capturedEnd() : 0, note);
  return out;
}

} // namespace

QString MealInfoPage(const TDataModules &aModules, TTolvaneRecipeMenu &aMeal) {
  // The info template is read only once per meal object; later pages reuse it.
  if (aMeal.InfoTemplate().isEmpty())
    aMeal.LoadInfoTemplate(SystemSetting(aModules, sysdata::kMealInfoTemplate));
  // The name of the category it is under now: an editor's meal may be new
  // (its category set, the name never read) or moved since it was read.
  if (aModules.dmTolvRec && aMeal.CategoryID > 0)
    aMeal.CategoryName = aModules.dmTolvRec->CategoryNameByID(aMeal.CategoryID, aMeal.CategoryID);
  return aMeal.generateInfoPage();
}

TMealPrintRun::TMealPrintRun(const TMealPrintJob &aJob) : fJob(aJob) {
  // A blank TempDir falls back to the view's temp folder, and a trailing separator is ensured so a
  // file pattern can be appended.
  fTempDir = aJob.TempDir.trimmed().isEmpty() ? THtmlView::TempFolder() : aJob.TempDir.trimmed();
  if (!fTempDir.endsWith(QLatin1Char('/')) && !fTempDir.endsWith(QLatin1Char('\\')))
    fTempDir += QLatin1Char('/');
  // One template for all members, read once.
  fRecipe.LoadTemplate(SystemSetting(aJob.Modules, sysdata::kRecipeTemplate));
  // Kept so that each recipe page can put the template back on fRecipe after Assign has copied a
  // member over it.
  fRecipeTemplate = fRecipe.Template();
  fRecipeTemplateFile = fRecipe.TemplateFileName();
}

TMealPrintRun::~TMealPrintRun() { delete fView.data(); }

THtmlView &TMealPrintRun::View() {
  // Made on first use only, so runs that hand pages to PrintDocument never create a view.
  if (!fView) {
    // Hidden, inside the editor so that a preview opens over its window.
    fView = new THtmlView(fJob.Parent);
    fView->hide();
  }
  return *fView;
}

// Returns false for the recipes group and for a recipe id that is no longer in the meal; the
// callers skip both.
bool TMealPrintRun::BuildDocument(qint64 aReport, TMealDocument &aDoc) {
  TTolvaneRecipeMenu &meal = *fJob.Meal;
  switch (aReport) {
  case ReportInfo:
    aDoc.Name = meal.Title + QStringLiteral(" Info Page");
    aDoc.Html = MealInfoPage(fJob.Modules, meal);
    return true;
  case ReportIngredients:
    aDoc.Name = meal.Title + QStringLiteral(" Ingredients List");
    // A page builder supplied by the job takes the place of the meal's own ingredient page.
    aDoc.Html = fJob.IngredientListPage ? fJob.IngredientListPage() : meal.generateIngrPage();
    return true;
  case ReportRecipesGroup:
    return false;
  case ReportPrepSheet: {
    aDoc.Name = meal.Title + QStringLiteral(" Prep Sheet");
    TdmTolvRec *db = fJob.Modules.dmTolvRec;
    // The staff name lookup gives an empty name when there is no recipe store.
    aDoc.Html = BuildPrepSheet(meal, fJob.TolvSpecs, fJob.ShowRank, [db](qint64 aStaff, bool aRank) {
      return db ? db->FetchStaffLastName(aStaff, aRank) : QString();
    });
    return true;
  }
  default:
    break;
  }
  const int index = meal.Recipes().IndexByID(aReport);
  if (index < 0)
    return false;
  // One recipe object is reused for every member: after Assign copies the member, the template,
  // template file and "Meal:" category are set again.
  fRecipe.Assign(*meal.Recipes()[index]);
  fRecipe.SetTemplate(fRecipeTemplate);
  fRecipe.SetTemplateFileName(fRecipeTemplateFile);
  fRecipe.SetCategoryName(QStringLiteral("Meal: ") + meal.Title);
  aDoc.Name = fRecipe.Title();
  aDoc.Html = fRecipe.generateWebPage();
  if (fRecipe.NotScaled)
    aDoc.Html = WithNotScaledNote(aDoc.Html);
  return true;
}

bool TMealPrintRun::WithPageFile(const QString &aHtml, const std::function<bool(const QString &)> &aUse) {
  // The result is not checked; a folder that cannot be made shows up as the open failure below.
  QDir().mkpath(fTempDir);
  // The name is generated, never made of a title: two documents of one
  // title cannot meet, and no title can lead out of the folder.
  QTemporaryFile file(fTempDir + QStringLiteral("tolv_print_XXXXXX.html"));
  QString error;
  if (!file.open()) {
    Ui().ShowErrorMessage(HtmlFileWriteError(file.fileName(), file.errorString()));
    return false;
  }
  // Closed so WriteHtmlFile can write it by name. The temporary file is removed when this function
  // returns, so aUse must finish with it first.
  file.close();
  // Its links still resolve in the templates folder.
  const QUrl base = QUrl::fromLocalFile(THtmlView::DefaultTemplatesFolder());
  if (!WriteHtmlFile(file.fileName(), HtmlWithBase(aHtml, base), error)) {
    Ui().ShowErrorMessage(HtmlFileWriteError(file.fileName(), error));
    return false;
  }
  return aUse(file.fileName());
}

bool TMealPrintRun::PrintOnPrinter(const TPrintDocument &aDoc) {
  THtmlView &view = View();
  view.ShowFile(aDoc.File);
  // Printing starts only after the page has fully loaded in the view.
  if (!view.WaitForLoad()) {
    Ui().ShowErrorMessage(MSG_SHOW_FAIL);
    return false;
  }
  return PrintBrowser(&view, fJob.PrinterSetup);
}

bool TMealPrintRun::PrintSingle(const TMealDocument &aDoc) {
  return WithPageFile(aDoc.Html, [&](const QString &aFile) {
    const TPrintDocument out{aDoc.Name, aFile};
    // A PrintDocument callback in the job replaces printing on the printer.
    return fJob.PrintDocument ? fJob.PrintDocument(out) : PrintOnPrinter(out);
  });
}

bool TMealPrintRun::Print(const TReportsToPrint &aReports, TdlgPrintStatus &aStatus) {
  // processEvents may let the editor close; the guard then turns null while fJob.Parent still
  // holds the old pointer.
  const QPointer<QWidget> owner(fJob.Parent);
  aStatus.SetProgressMin(0);
  aStatus.SetProgressMax(double(aReports.size()));
  aStatus.SetProgressPosition(0);
  bool cancelled = false;
  bool ok = true;
  for (const qint64 report : aReports) {
    // The check applies only when the job had a parent to begin with.
    if (fJob.Parent && !owner)
      return false;  // the editor closed under the run: its meal is gone
    TMealDocument doc;
    if (report != ReportRecipesGroup) {
      if (!BuildDocument(report, doc))
        continue;  // a recipe no longer in the meal
      aStatus.SetProgressInfo(QStringLiteral("Processing ") + doc.Name);
      ProcessMessages();
      // The first page that fails stops the remaining reports; Finish still runs.
      if (!PrintSingle(doc)) {
        ok = false;
        break;
      }
    }
    aStatus.SetProgressPosition(aStatus.ProgressPosition() + 1);
    ProcessMessages();
    // Cancel is checked after every step, the last one included.
    if (CancelConfirmed(aStatus)) {
      cancelled = true;
      break;
    }
  }
  Finish(aStatus, cancelled);
  return ok && !cancelled;
}

bool TMealPrintRun::PrintToPdf(const TReportsToPrint &aReports, const QString &aFile, TdlgPrintStatus &aStatus) {
  aStatus.SetProgressMin(0);
  // For 3 reports the maximum is 4: one step per report and one for writing the file.
  aStatus.SetProgressMax(double(aReports.size() + 1));  // the last step writes the file
  aStatus.SetProgressPosition(0);
  QList<TMealDocument> docs;
  bool cancelled = false;
  for (const qint64 report : aReports) {
    TMealDocument doc;
    if (report != ReportRecipesGroup) {
      if (!BuildDocument(report, doc))
        continue;
      aStatus.SetProgressInfo(QStringLiteral("Processing ") + doc.Name);
      docs << doc;
    }
    aStatus.SetProgressPosition(aStatus.ProgressPosition() + 1);
    ProcessMessages();
    if (CancelConfirmed(aStatus)) {
      cancelled = true;
      break;
    }
  }
  bool ok = !cancelled;
  // Nothing is written when cancelled or when no page was built; in the second case the result is
  // still true.
  if (ok && !docs.isEmpty()) {
    aStatus.SetProgressInfo(QStringLiteral("Writing ") + QFileInfo(aFile).fileName());
    ProcessMessages();
    // All pages go into one combined page, so the PDF is printed in a single pass.
    ok = WithPageFile(CombinedHtml(fJob.Meal->Title, docs), [&](const QString &aPage) {
      THtmlView &view = View();
      view.ShowFile(aPage);
      if (!view.WaitForLoad()) {
        Ui().ShowErrorMessage(MSG_SHOW_FAIL);
        return false;
      }
      return WritePdf(aFile);
    });
    aStatus.SetProgressPosition(aStatus.ProgressPosition() + 1);
  }
  Finish(aStatus, cancelled);
  return ok;
}

bool TMealPrintRun::WritePdf(const QString &aFile) {
  // Written beside the target first: a failed run leaves an existing file as it was.
  QTemporaryFile part(aFile + QStringLiteral(".XXXXXX.part"));
  if (!part.open()) {
    Ui().ShowErrorMessage(MSG_PDF_FAIL.arg(QDir::toNativeSeparators(aFile), part.errorString()));
    return false;
  }
  part.close();
  const auto setup = [this, &part](QPrinter &aPrinter) {
    if (fJob.PrinterSetup)
      fJob.PrinterSetup(aPrinter);
    // Set after the job's own setup, so that setup cannot change the output format or file.
    aPrinter.setOutputFormat(QPrinter::PdfFormat);
    aPrinter.setOutputFileName(part.fileName());
  };
  if (!PrintBrowser(&View(), setup))
    return false;
  // The old file is removed first because a rename does not replace an existing file.
  QFile::remove(aFile);
  if (!part.rename(aFile)) {
    Ui().ShowErrorMessage(MSG_PDF_FAIL.arg(QDir::toNativeSeparators(aFile), part.errorString()));
    return false;
  }
  // Without this the renamed file would be deleted when part goes out of scope.
  part.setAutoRemove(false);
  return true;
}

bool TMealPrintRun::Preview(const TMealDocument &aDoc) {
  THtmlView &view = View();
  // The preview loads the HTML straight into the view, with no temporary file.
  if (!LoadHtmlIntoBrowser(&view, aDoc.Html, aDoc.Name))
    return false;
  const QString name = aDoc.Name;
  return PreviewBrowser(&view, fJob.PrinterSetup, [this, name](QPrintPreviewDialog &aDialog) {
    auto *save = new QAction(QStringLiteral("Save as PDF..."), &aDialog);
    save->setObjectName(QStringLiteral("actionSavePdf"));
    save->setToolTip(QStringLiteral("Save the page as a PDF file"));
    // WritePdf prints the view, which at that point still shows this previewed page.
    QObject::connect(save, &QAction::triggered, &aDialog, [this, name, &aDialog] {
      const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      QString file = Ui().GetSaveFileName(&aDialog, QStringLiteral("Save as PDF"),
                                          QDir(dir).filePath(name + QStringLiteral(".pdf")),
                                          QStringLiteral("PDF files (*.pdf)"));
      if (file.isEmpty())
        return;
      // A name typed without an extension gets ".pdf".
      if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
      WritePdf(file);
    });
    // The action goes on the dialog's toolbar when it has one; otherwise it is added to the dialog
    // itself.
    if (auto *bar = aDialog.findChild<QToolBar *>())
      bar->addAction(save);
    else
      aDialog.addAction(save);
  });
}

// Each page is placed in its own open shadow root, written with both attribute spellings, so its
// styles cannot reach the other pages. The page-break rules put each page on new paper, with no
// break after the last one.
QString TMealPrintRun::CombinedHtml(const QString &aTitle, const QList<TMealDocument> &aDocs) {
  QString s;
  qsizetype size = 512;
  for (const TMealDocument &d : aDocs)
    size += d.Html.size() + 128;
  s.reserve(size);
  s += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + HtmlEscape(aTitle) +
       QStringLiteral("</title>\n<style>\n body { margin: 0; }\n .document { display: block; break-after: page; }\n"
                      " .document:last-child { break-after: auto; }\n</style>\n</head>\n<body>\n");
  for (const TMealDocument &d : aDocs) {
    s += QStringLiteral("<div class=\"document\"><template shadowrootmode=\"open\" shadowroot=\"open\">\n");
    s += StylesForShadowRoot(d.Html);
    s += QStringLiteral("\n</template></div>\n");
  }
  s += QStringLiteral("</body>\n</html>\n");
  return s;
}
