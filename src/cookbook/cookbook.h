#pragma once
// The PDF cookbook: recipes and documents as one PDF file, each on a page of
// its own (a long one is shrunk to fit), after a title page and, when asked,
// a table of contents with page numbers; the PDF's outline names every item.
// Used by the tree's "Export as PDF Cookbook..." and by `tolv pdf`.
#include <QList>
#include <QPageLayout>
#include <QString>
#include <functional>

namespace vlk {

class TdmSystem;
class TdmTolvRec;
class TTolvaneRecipe;

// A setting of the kitchen as stored, else its default; reading adds no row.
QString StoredSetting(TdmSystem &aSys, const QString &aName);
// The kitchen's option for quantities: metric or US.
bool KitchenUsesMetric(TdmSystem &aSys);

// A stored recipe made ready to show: scaled to aYield when above 0, else to
// the kitchen's override yield as a recipe tab shows it; metric when asked;
// the kitchen's page template loaded. Empty when done, else why not.
QString PrepareRecipePage(TdmSystem &aSys, TTolvaneRecipe &aRecipe, bool aMetric, double aYield = 0);

struct TCookbookPage {
  QString Title;
  QString Html;
};

struct TCookbookOptions {
  QString Title;     // of the title page and the PDF
  bool TitlePage = true;
  bool Toc = false;  // a table of contents after the title page
  QPageLayout Layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                     QPageLayout::Millimeter};
  QString Templates; // folder the pages' relative links point into
  bool Metric = false; // quantities in metric units (the kitchen's option)
  // Pages laid out and printed at a time; the parts are joined after. The
  // web engine's memory grows with the pages of one print.
  int PagesPerPrint = 25;
};

// Entries of the table of contents on one of its pages.
inline constexpr int kCookbookTocLines = 36;
// The 0-based page of item aIndex of aItemCount: after the title page and
// the contents; CookbookItemPage(o, n, n) is the book's page count.
int CookbookItemPage(const TCookbookOptions &aOptions, int aIndex, int aItemCount);

// The title page of a book of aCount pages, and the contents page that
// lists aPages from aFirst on (kCookbookTocLines of them).
QString TitlePageHtml(const QString &aTitle, int aCount);
QString TocPageHtml(const TCookbookOptions &aOptions, const QList<TCookbookPage> &aPages, int aFirst);


// Called with the items done; false cancels.
using TCookbookProgress = std::function<bool(int aDone, int aTotal, const QString &aTitle)>;

// Reads the items (recipes and documents; ids in book order), lays them out
// with the web engine (a GUI application must run) and writes aFile whole
// (an existing file is replaced only by a complete new one). False with
// aError; a cancel says "cancelled".
bool WriteCookbook(TdmTolvRec &aRec, TdmSystem &aSys, const QList<qint64> &aItems, const TCookbookOptions &aOptions,
                   const QString &aFile, const TCookbookProgress &aProgress, QString &aError);

// Lays out the pages and writes the PDF with its outline (the step after
// reading; apart for callers that have their pages already).
bool WriteCookbookPages(const QList<TCookbookPage> &aPages, const TCookbookOptions &aOptions, const QString &aFile,
                        QString &aError);

} // namespace vlk
