/*
 * Builds a cookbook from categories chosen in the tree. The whole tree is fetched, the recipes and
 * documents under the chosen categories are collected and the book options are set. Then a file
 * name is asked for, and WriteCookbook runs under a modal progress dialog.
 * RegisterCookbookCommands hands ExportCookbook to the tree's export hook with its own copy of the
 * modules.
 */
#include "cookbook/cookbookCommand.h"

#include "cookbook/cookbook.h"
#include "exchange/exchangeFormat.h"
#include "exchange/exportRun.h"
#include "model/classRecipeConst.h"
#include "model/uiService.h"
#include "shell/exchangeHooks.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QDir>
#include <QProgressDialog>

using namespace vlk;

void ExportCookbook(QWidget *aParent, const TDataModules &aModules, const QList<qint64> &aCategories) {
  // Missing modules or an empty choice end the command without a message.
  if (!aModules.dmTolvRec || !aModules.dmSystem || aCategories.isEmpty())
    return;
  const QVector<TRecipeTreeNode> tree = aModules.dmTolvRec->FetchTreeNodes();
  QList<qint64> items;
  for (const TExportItem &item : CollectExportItems(tree, aCategories))
    if (item.Kind == rtRecipe || item.Kind == rtDocument)
      items << item.ID;
  if (items.isEmpty()) {
    Ui().ShowInfoMessage(QStringLiteral("The chosen categories hold no recipes or documents."));
    return;
  }
  TCookbookOptions book;
  book.Toc = true;
  book.Templates = ProgramDataDir() + QStringLiteral("Templates/");
  book.Title = QStringLiteral("Cookbook");
  book.Metric = KitchenUsesMetric(*aModules.dmSystem);
  // Only a single chosen category lends its title; with several, the book keeps "Cookbook".
  if (aCategories.size() == 1)
    for (const TRecipeTreeNode &n : tree)
      if (n.recipe_id == aCategories.first())
        book.Title = n.recipe_title;
  const QString folder = StoredSetting(*aModules.dmSystem, sysdata::kExportLastDir);
  const QString file =
      Ui().GetSaveFileName(aParent, QStringLiteral("Export as PDF Cookbook"),
                           QDir(folder).filePath(ProposedFileName(QString(), book.Title, QStringLiteral("cookbook")) +
                                                 QStringLiteral(".pdf")),
                           QStringLiteral("PDF files (*.pdf)"));
  // An empty name means the dialog was cancelled.
  if (file.isEmpty())
    return;
  // The pages are read item by item (cancel works there); the layout and
  // the writing of the file come last, as one step.
  QProgressDialog progress(QStringLiteral("Making the cookbook..."), QStringLiteral("Cancel"), 0,
                           int(items.size()) + 1, aParent);
  progress.setWindowTitle(QStringLiteral("Export as PDF Cookbook"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  QString error;
  // The dialog's range is the item count plus one. With 10 items, the value runs from 0 to 9 while
  // reading, becomes 10 when the final empty-title report starts the layout, and 11 afterwards.
  const bool ok = WriteCookbook(*aModules.dmTolvRec, *aModules.dmSystem, items, book, file,
                                [&](int aDone, int, const QString &aTitle) {
                                  progress.setValue(aDone);
                                  progress.setLabelText(aTitle.isEmpty() ? QStringLiteral("Laying out the pages...")
                                                                         : QStringLiteral("Reading ") + aTitle);
                                  return !progress.wasCanceled();
                                },
                                error);
  // Reaching the maximum closes the dialog, since by default it closes itself at that point.
  progress.setValue(progress.maximum());
  // A cancel ends quietly, without the "cancelled" text that WriteCookbook returns.
  if (!ok && !progress.wasCanceled())
    Ui().ShowErrorMessage(QStringLiteral("The cookbook %1 could not be written:\n%2")
                              .arg(QDir::toNativeSeparators(file), error));
}

void RegisterCookbookCommands(const TDataModules &aModules) {
  // The lambda copies aModules, so the hook keeps working after the caller's struct is gone.
  RegisterCookbookExport([aModules](QWidget *aParent, const QList<qint64> &aCategories) {
    ExportCookbook(aParent, aModules, aCategories);
  });
}
