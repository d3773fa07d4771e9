/*
 * Runs the ribbon and tree exchange commands: XML, text and HTML export of the active tab, XML
 * export of tree selections, and XML import. Each command asks for files through the UI service
 * and remembers the folder in system settings. It hands the work to the exchange core and reports
 * through the UI service, opening an exported file with the file opener. RegisterExchangeWindows
 * binds one shared runner to the shell's command slots. OfferImportOfFiles imports files named on
 * the command line, waiting while the database is being restored.
 */
#include "exchange/ui/exchangeCommands.h"

#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "exchange/exchangeFormat.h"
#include "shell/exchangeHooks.h"
#include "exchange/exportRun.h"
#include "exchange/importRun.h"
#include "model/recipeHtml.h"
#include "exchange/textCard.h"
#include "model/uiService.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormCategoryList.h"
#include "shell/unitFormTabs.h"
#include "model/unitVLKMessages.h"
#include "exchange/xmlExchange.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <memory>

using namespace vlk;

namespace {

const QString kXmlFilter = QStringLiteral("XML Files (*.xml);;Any File (*.*)");
const QString kTextFilter = QStringLiteral("Text Files (*.txt);;Any File (*.*)");
const QString kHtmlFilter = QStringLiteral("HTML Files (*.htm *.html);;Any File (*.*)");

TExchangeCommandRunner::TFileOpener &Opener() {
  // One function-local opener is shared by all runners. By default it hands the file to the
  // desktop's associated application, and SetFileOpener replaces it for every runner.
  static TExchangeCommandRunner::TFileOpener opener = [](const QString &aFile) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(aFile));
  };
  return opener;
}

// The active tab, when there is one and it has content.
TTabPage *ActivePage(TfrmTabs *aTabs) {
  TTabPage *p = aTabs && aTabs->TabCount() > 0 ? aTabs->Page(aTabs->ActiveIndex()) : nullptr;
  return p && p->Content() ? p : nullptr;
}

// A progress window for runs over many items: shown only when the run takes
// a while, keeps the window responsive, and offers cancel.
class TProgress {
public:
  TProgress(QWidget *aParent, const QString &aCaption, int aTotal)
      : fDialog(std::make_unique<QProgressDialog>(aCaption, QStringLiteral("Cancel"), 0, aTotal, aParent)) {
    fDialog->setWindowModality(Qt::WindowModal);
    // The dialog stays hidden for runs shorter than 400 ms.
    fDialog->setMinimumDuration(400);
    // Without these two settings, reaching the maximum would hide or reset the dialog before the
    // final step is seen.
    fDialog->setAutoClose(false);
    fDialog->setAutoReset(false);
  }
  bool Step(int aDone, const QString &aText) {
    fDialog->setValue(aDone);
    if (!aText.isEmpty())
      fDialog->setLabelText(aText);
    // Processing events here is what lets a click on Cancel register between steps. Step returns
    // false from then on.
    QApplication::processEvents();
    return !fDialog->wasCanceled();
  }

private:
  std::unique_ptr<QProgressDialog> fDialog;
};

} // namespace

void TExchangeCommandRunner::SetFileOpener(TFileOpener aOpener) { Opener() = std::move(aOpener); }

QString TExchangeCommandRunner::LastDir() {
  // Without the system module there is no remembered folder, and the dialogs start from an empty
  // path.
  return fModules.dmSystem ? fModules.dmSystem->fetchSetting(sysdata::kSystem, sysdata::kExportLastDir) : QString();
}

void TExchangeCommandRunner::StoreLastDir(const QString &aFileName) {
  if (!fModules.dmSystem)
    return;
  QString dir = QFileInfo(aFileName).absolutePath();
  // The folder is stored with a trailing slash, e.g. "C:/Recipes" becomes "C:/Recipes/".
  if (!dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  LastDir(); // makes sure the row exists: writes only update
  fModules.dmSystem->UpdateSysDataValue(sysdata::kSystem, sysdata::kExportLastDir, dir);
}

QString TExchangeCommandRunner::AskSaveName(QWidget *aParent, const QString &aCaption, const QString &aProposed,
                                            const QString &aExtension, const QString &aFilter) {
  // The dialog opens at the remembered folder with the proposed name and extension, e.g. "Soup"
  // becomes "<last dir>/Soup.xml".
  const QString start = QDir(LastDir()).filePath(aProposed + aExtension);
  QString name = Ui().GetSaveFileName(aParent, aCaption, start, aFilter).trimmed();
  if (name.isEmpty())
    return {};
  // Only a name with no suffix at all gets the extension, so "menu.old" is kept as typed.
  if (QFileInfo(name).suffix().isEmpty()) {
    name += aExtension;
    // The dialog asked about the name as typed, not about this one.
    if (QFileInfo::exists(name) &&
        Ui().AskYesNo(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                          .arg(QDir::toNativeSeparators(name))) != TModalResult::Yes)
      return {};
  }
  // The folder is remembered only when a name was accepted.
  StoreLastDir(name);
  return name;
}

void TExchangeCommandRunner::Opened(const QString &aFileName) {
  if (Opener())
    Opener()(aFileName);
}

void TExchangeCommandRunner::Refresh(TfrmTabs *aTabs) {
  // The tree reloads, whatever the import did.
  if (aTabs)
    aTabs->SendMsgToReceivers(UM_REFRESH, 0, 0);
  else if (fModules.dmTolvRec)
    fModules.dmTolvRec->SendMsgToReceivers(UM_REFRESH, 0, 0);
}

void TExchangeCommandRunner::ExportToXML(TfrmTabs *aTabs) {
  TTabPage *p = ActivePage(aTabs);
  if (!p)
    return;
  // Meal and meal-event tabs go to ExportMealTab; recipe and document tabs continue below, and any
  // other kind does nothing.
  if (p->Kind == TAB_MENU_ID || p->Kind == TAB_MENUEVENT_ID) {
    ExportMealTab(aTabs, p->Content()->Meal());
    return;
  }
  if ((p->Kind != TAB_RECIPE_ID && p->Kind != TAB_DOCUMENT_ID) || !p->Content()->Item())
    return;
  TTolvaneRecipe &item = *p->Content()->Item();
  // The flag is set on the tab's own item, so it stays set after the export.
  item.ShowFormatted = true;
  const QString file = AskSaveName(aTabs, QStringLiteral("Export to XML"),
                                   ProposedFileName(item.Tolv_ID(), item.Title()), QStringLiteral(".xml"),
                                   kXmlFilter);
  if (file.isEmpty())
    return;
  QString error;
  if (!WriteRecipeXmlFile(item, file, error)) {
    Ui().ShowErrorMessage(error);
    return;
  }
  Opened(file);
}

bool TExchangeCommandRunner::ExportMealTab(QWidget *aParent, TTolvaneRecipeMenu *aMeal) {
  if (!aMeal) {
    Ui().ShowErrorMessage(QStringLiteral("Unable to locate the meal object."));
    return false;
  }
  const QString file = AskSaveName(aParent, QStringLiteral("Export to XML"),
                                   ProposedFileName(QString(), aMeal->Title, QStringLiteral("meal")),
                                   QStringLiteral(".xml"), kXmlFilter);
  if (file.isEmpty())
    return false;
  QString error;
  if (!WriteMealXmlFile(*aMeal, file, error)) {
    Ui().ShowErrorMessage(error);
    return false;
  }
  Opened(file);
  return true;
}

void TExchangeCommandRunner::ExportToText(TfrmTabs *aTabs) {
  TTabPage *p = ActivePage(aTabs);
  if (!p || !p->Content()->Item())
    return;
  // Document tabs get a notice instead of a file; only recipe tabs are written as text.
  if (p->Kind == TAB_DOCUMENT_ID) {
    Ui().ShowInfoMessage(QStringLiteral("Not yet implemented"));
    return;
  }
  if (p->Kind != TAB_RECIPE_ID)
    return;
  TTolvaneRecipe &item = *p->Content()->Item();
  item.ShowFormatted = true;
  const QString file = AskSaveName(aTabs, QStringLiteral("Export to Text"),
                                   ProposedFileName(item.Tolv_ID(), item.Title()), QStringLiteral(".txt"),
                                   kTextFilter);
  if (file.isEmpty())
    return;
  QString error;
  if (!WriteTextCardFile(item, file, error)) {
    Ui().ShowErrorMessage(QStringLiteral("\"%1\" could not be written: %2").arg(file, error));
    return;
  }
  Opened(file);
}

void TExchangeCommandRunner::ExportToHTML(TfrmTabs *aTabs) {
  TTabPage *p = ActivePage(aTabs);
  if (!p || !p->Content()->Item() || (p->Kind != TAB_RECIPE_ID && p->Kind != TAB_DOCUMENT_ID))
    return;
  const TTolvaneRecipe &item = *p->Content()->Item();
  const QString file = AskSaveName(aTabs, QStringLiteral("Export to HTML"),
                                   ProposedFileName(item.Tolv_ID(), item.Title()), QStringLiteral(".html"),
                                   kHtmlFilter);
  if (file.isEmpty())
    return;
  QString error;
  if (!WriteHtmlFile(file, item.generateWebPage(), error)) {
    Ui().ShowErrorMessage(HtmlFileWriteError(file, error));
    return;
  }
  Opened(file);
}

void TExchangeCommandRunner::ImportXML(QWidget *aParent, TfrmTabs *aTabs) {
  TdmTolvRec *db = fModules.dmTolvRec;
  if (!db) {
    Refresh(aTabs);
    return;
  }
  // Cancelling the dialog still refreshes the tree, as every early exit of the import does.
  const QStringList files = Ui().GetOpenFileNames(aParent, QStringLiteral("Import XML"), LastDir(), kXmlFilter);
  if (files.isEmpty()) {
    Refresh(aTabs);
    return;
  }
  ImportFiles(aParent, aTabs, files);
}

void TExchangeCommandRunner::ImportFiles(QWidget *aParent, TfrmTabs *aTabs, const QStringList &files) {
  TdmTolvRec *db = fModules.dmTolvRec;
  if (!db || files.isEmpty()) {
    Refresh(aTabs);
    return;
  }
  qint64 category = 0;
  {
    TfrmCategoryList picker(db, aParent);
    picker.setWindowTitle(QStringLiteral("Select a Category"));
    picker.lblInfo->setText(QStringLiteral(" Select a category to place the imported data"));
    // A dialog result of 1 counts as a choice; anything else leaves the category at 0, which ends
    // the import below.
    const bool chosen = Ui().ExecDialog(&picker) == 1;
    category = chosen ? picker.ActiveCatID() : 0;
  }
  if (category <= 0) {
    Refresh(aTabs);
    return;
  }
  // The folder of the first file is remembered, even when the files came from several folders.
  StoreLastDir(files.first());

  TXmlImporter importer(*db);
  QList<TImportResult> results;
  // A single file is imported without a progress window.
  if (files.size() == 1) {
    results << importer.ImportFile(files.first(), category);
  } else {
    TProgress progress(aParent, QStringLiteral("Importing..."), int(files.size()));
    for (int i = 0; i < files.size(); ++i) {
      // The check comes before file i is read, so a cancel leaves that file and every later one
      // out of results.
      if (!progress.Step(i, QFileInfo(files.at(i)).fileName()))
        break;
      results << importer.ImportFile(files.at(i), category);
    }
    progress.Step(int(files.size()), QString());
  }
  Refresh(aTabs);
  // A lone file reports directly: its error, or each warning as a separate message.
  if (results.size() == 1 && files.size() == 1) {
    const TImportResult &r = results.first();
    if (!r.Imported)
      Ui().ShowErrorMessage(r.Error);
    else
      for (const QString &w : r.Warnings)
        Ui().ShowErrorMessage(w);
    return;
  }
  QString summary = ImportSummary(results);
  // Example: with five files and a cancel before the third, results holds two and the note says
  // three were not read.
  if (results.size() < files.size())
    summary += QStringLiteral("\n\nThe import was cancelled; %1 file(s) were not read.").arg(files.size() - results.size());
  Ui().ShowInfoMessage(summary);
}

void TExchangeCommandRunner::ExportNodesToXML(QWidget *aParent, const QList<qint64> &aNodes) {
  TdmTolvRec *db = fModules.dmTolvRec;
  if (!db || aNodes.isEmpty())
    return;
  // Ids, kinds and titles are all it needs: the lean load reads them from an index.
  QVector<TRecipeTreeNode> tree;
  if (!db->FetchTreeNodes(tree, TTreeLoad::Lean))
    return;
  const QList<TExportItem> items = CollectExportItems(tree, aNodes);
  if (items.isEmpty()) {
    Ui().ShowInfoMessage(QStringLiteral("The selection holds no recipe, document or meal to export."));
    return;
  }
  // One item chosen on its own: a file name, as from its tab.
  if (items.size() == 1 && aNodes.size() == 1 && aNodes.first() == items.first().ID) {
    const TExportItem &item = items.first();
    const bool isMeal = item.Kind == rtMeal;
    const QString file = AskSaveName(aParent, QStringLiteral("Export to XML"),
                                     ProposedFileName(isMeal ? QString() : item.TolvID, item.Title,
                                                      isMeal ? QStringLiteral("meal") : QStringLiteral("recipe")),
                                     QStringLiteral(".xml"), kXmlFilter);
    if (file.isEmpty())
      return;
    QString error;
    bool ok = false;
    if (isMeal) {
      TTolvaneRecipeMenu meal;
      // A failed fetch leaves error empty, so nothing is shown then; a failed write shows the
      // writer's message.
      ok = db->FetchMeal(meal, item.ID) && WriteMealXmlFile(meal, file, error);
    } else {
      TTolvaneRecipe recipe;
      ok = db->FetchRecipe(recipe, item.ID) && WriteRecipeXmlFile(recipe, file, error);
    }
    if (!ok) {
      if (!error.isEmpty())
        Ui().ShowErrorMessage(error);
      return;
    }
    Opened(file);
    return;
  }
  const QString folder = Ui().GetExistingDirectory(aParent, QStringLiteral("Export to XML"), LastDir());
  if (folder.trimmed().isEmpty())
    return;
  // A dummy file name inside the chosen folder makes StoreLastDir remember the folder itself.
  StoreLastDir(QDir(folder).filePath(QStringLiteral("x")));
  TProgress progress(aParent, QStringLiteral("Exporting..."), int(items.size()));
  const TExportSummary summary = ExportItemsToFolder(
      *db, items, folder, [&](int aDone, int, const QString &aTitle) { return progress.Step(aDone, aTitle); });
  Ui().ShowInfoMessage(ExportSummaryText(summary, folder));
}

void RegisterExchangeWindows(const TDataModules &aModules) {
  // Every command lambda holds the shared runner, so it lives as long as any registered command.
  auto runner = std::make_shared<TExchangeCommandRunner>(aModules);
  TExchangeCommands c;
  c.ExportToHTML = [runner](TfrmTabs *t) { runner->ExportToHTML(t); };
  c.ExportToText = [runner](TfrmTabs *t) { runner->ExportToText(t); };
  c.ExportToXML = [runner](TfrmTabs *t) { runner->ExportToXML(t); };
  c.ImportXML = [runner](QWidget *p, TfrmTabs *t) { runner->ImportXML(p, t); };
  c.ExportNodesToXML = [runner](QWidget *p, const QList<qint64> &n) { runner->ExportNodesToXML(p, n); };
  RegisterExchangeCommands(std::move(c));
}

void OfferImportOfFiles(QWidget *aParent, TfrmTabs *aTabs, const TDataModules &aModules, const QStringList &aArgs) {
  QStringList files;
  // Only existing files ending in ".xml" (any case) are kept, as absolute paths.
  for (const QString &a : aArgs)
    if (QFileInfo(a).isFile() && a.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
      files << QFileInfo(a).absoluteFilePath();
  if (files.isEmpty() || !aModules.dmTolvRec || aModules.dmTolvRec->ReadOnly())
    return;
  // A backup, restore or clean has the file closed just now: offer the files
  // once it is open again.
  if (aModules.dmTolvRec->Restoring() && aParent) {
    // The retry runs the whole check again, so it keeps waiting in 500 ms steps while restoring
    // lasts. Using aParent as the timer's context drops the retry if the parent window is
    // destroyed, and the tabs pointer becomes null if the tabs go first.
    QTimer::singleShot(500, aParent, [aParent, tabs = QPointer<TfrmTabs>(aTabs), aModules, files] {
      OfferImportOfFiles(aParent, tabs, aModules, files);
    });
    return;
  }
  if (!aModules.dmTolvRec->Connected())
    return;
  QStringList shown;
  for (const QString &f : files)
    shown << QDir::toNativeSeparators(f);
  const QString text = QStringLiteral("Import %1 into the recipe tree?\n\n%2")
                           .arg(files.size() == 1 ? QStringLiteral("this exchange file")
                                                  : QStringLiteral("these %1 exchange files").arg(files.size()),
                                shown.join(QLatin1Char('\n')));
  // The question defaults to No; a temporary runner then runs the same import as the Import XML
  // command.
  if (Ui().AskYesNo(text, true, TModalResult::No) == TModalResult::Yes)
    TExchangeCommandRunner(aModules).ImportFiles(aParent, aTabs, files);
}
