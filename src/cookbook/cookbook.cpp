/*
 * Turns stored items into one PDF book. WriteCookbook reads each item, prepares it with
 * PrepareRecipePage and collects a titled HTML page. WriteCookbookPages then lays out the title
 * page, the contents pages and the items in batches: each batch is written as an HTML file in a
 * temporary folder and printed by one reused TBookPrinter, and the batch PDFs are joined.
 * CookbookItemPage is the single page count behind the contents numbers, the final page-total
 * check and the outline destinations, so all three stay in step. aFile is written only after every
 * earlier step has succeeded.
 */
#include "cookbook/cookbook.h"

#include "cookbook/pdfOutline.h"
#include "exchange/exchangeFormat.h"
#include "meals/mealPrintRun.h"
#include "model/classRecipe.h"
#include "model/recipeHtml.h"
#include "model/yieldOverride.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <exception>

namespace vlk {

namespace {

// Every page box a page: what is too long or too wide is shrunk to fit.
const QString kFitScript = QStringLiteral(R"((function () {
  var shrunk = 0;
  document.querySelectorAll('.document').forEach(function (host) {
    var root = host.shadowRoot;
    if (!root) return;
    var box = document.createElement('div');
    box.style.display = 'flow-root';
    while (root.firstChild) box.appendChild(root.firstChild);
    root.appendChild(box);
    var f = Math.min(1, host.clientHeight / Math.max(1, box.scrollHeight),
                     host.clientWidth / Math.max(1, box.scrollWidth));
    if (f < 1) { box.style.zoom = f; shrunk++; }
  });
  return shrunk;
})())");

// One page of the web engine, kept for all the parts of a book: loads a
// page file, fits every page box and prints it.
class TBookPrinter {
public:
  // fProfile and fFilter are declared before fPage, so they already exist when fPage is built from
  // their addresses; reordering the members would break that.
  explicit TBookPrinter(const TCookbookOptions &aOptions) : fOptions(aOptions), fPage(&fProfile, &fFilter) {
    fFilter.SetAllowedFolder(aOptions.Templates);
  }

  // Runs the load, the fitting and the printing one after another. Each step waits in a local
  // event loop for the web engine's signal or callback, so the call returns only when the PDF file
  // is finished or a step has failed.
  bool Print(const QString &aHtmlFile, const QString &aPdf, QString &aError) {
    fFilter.SetOwnFile(aHtmlFile);
    QEventLoop loop;
    bool loaded = false;
    const auto load = QObject::connect(&fPage, &QWebEnginePage::loadFinished, &loop, [&](bool aOk) {
      loaded = aOk;
      loop.quit();
    });
    fPage.ExpectNavigation();
    fPage.load(QUrl::fromLocalFile(aHtmlFile));
    loop.exec();
    fPage.ClearExpectation();
    // The lambda refers to locals of this call. Without the disconnect, a later load on the same
    // page would write into them after they are gone.
    QObject::disconnect(load);
    if (!loaded) {
      aError = QStringLiteral("The pages could not be laid out.");
      return false;
    }
    // The fitting runs in the application's own script world: the page's
    // scripts stay off.
    bool fitted = false;
    fPage.runJavaScript(kFitScript, QWebEngineScript::ApplicationWorld, [&](const QVariant &aShrunk) {
      // The script wraps each box's content and applies the smallest of 1, the height ratio and
      // the width ratio as zoom. For example, content 1000 px high in an 800 px box gets zoom 0.8.
      // It returns how many boxes it shrank, so 0 is a success; only an invalid variant, meaning
      // no result came back, counts as failure.
      fitted = aShrunk.isValid();
      loop.quit();
    });
    loop.exec();
    if (!fitted) {
      aError = QStringLiteral("The pages could not be fitted.");
      return false;
    }
    bool printed = false;
    const auto print = QObject::connect(&fPage, &QWebEnginePage::pdfPrintingFinished, &loop,
                                        [&](const QString &, bool aOk) {
                                          printed = aOk;
                                          loop.quit();
                                        });
    fPage.printToPdf(aPdf, fOptions.Layout);
    loop.exec();
    QObject::disconnect(print);
    if (!printed)
      aError = QStringLiteral("The PDF could not be made.");
    return printed;
  }

private:
  const TCookbookOptions &fOptions;
  QWebEngineProfile fProfile; // off the record: nothing kept on disk
  THtmlRequestFilter fFilter;
  THtmlPage fPage;
};

// Title page, contents pages, then the items: one page each, in order.
QList<TMealDocument> BookDocuments(const TCookbookOptions &aOptions, const QList<TCookbookPage> &aPages) {
  QList<TMealDocument> docs;
  if (aOptions.TitlePage)
    docs << TMealDocument{aOptions.Title, TitlePageHtml(aOptions.Title, int(aPages.size()))};
  if (aOptions.Toc)
    for (int first = 0; first < aPages.size(); first += kCookbookTocLines)
      docs << TMealDocument{QStringLiteral("Contents"), TocPageHtml(aOptions, aPages, first)};
  for (const TCookbookPage &p : aPages)
    docs << TMealDocument{p.Title, p.Html};
  return docs;
}

// Documents as one HTML page, every one in a page box of its own.
QString BookHtml(const TCookbookOptions &aOptions, const QList<TMealDocument> &aDocs) {
  QString html = TMealPrintRun::CombinedHtml(aOptions.Title, aDocs);
  // Each page box is exactly one printed page high (a little less, so that
  // rounding never spills onto another).
  const QRectF area = aOptions.Layout.paintRect(QPageLayout::Millimeter);
  // With the default A4 portrait layout and 12 mm margins, the printable area is 186 by 273 mm, so
  // each box is 186.0 mm wide and 269.0 mm high.
  QString head = QStringLiteral("<style>\n .document { width: %1mm; height: %2mm; overflow: hidden; margin: 0 "
                                "!important; padding: 0 !important; box-sizing: border-box; }\n</style>\n")
                     .arg(area.width(), 0, 'f', 1)
                     .arg(area.height() - 4, 0, 'f', 1);
  // A base URL into the templates folder, with a trailing slash and escaped for the attribute,
  // makes the pages' relative links resolve there. With no folder set, the links are left alone.
  if (!aOptions.Templates.isEmpty())
    head += QStringLiteral("<base href=\"%1\">\n")
                .arg(HtmlEscape(QUrl::fromLocalFile(QDir(aOptions.Templates).absolutePath() + QLatin1Char('/'))
                                    .toString(QUrl::FullyEncoded)));
  html.insert(html.indexOf(QLatin1String("</head>")), head);
  return html;
}

} // namespace

QString TitlePageHtml(const QString &aTitle, int aCount) {
  return QStringLiteral("<html><head><style>body { font-family: sans-serif; }\n"
                        ".t { padding-top: 90mm; text-align: center; font-size: 30pt; font-weight: bold; }\n"
                        ".s { text-align: center; color: #555; margin-top: 8mm; font-size: 12pt; }</style></head>"
                        "<body><div class=\"t\">%1</div><div class=\"s\">%2 %3 &middot; %4</div></body></html>")
      .arg(HtmlEscape(aTitle), QString::number(aCount), aCount == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
           QDate::currentDate().toString(Qt::ISODate));
}

QString TocPageHtml(const TCookbookOptions &aOptions, const QList<TCookbookPage> &aPages, int aFirst) {
  QString s = QStringLiteral(
      "<html><head><style>body { font-family: sans-serif; font-size: 11pt; }\n"
      "h2 { margin: 0 0 4mm 0; font-size: 16pt; }\n"
      "table { width: 100%; border-collapse: collapse; table-layout: fixed; }\n"
      "td { height: 6.5mm; padding: 0; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }\n"
      "td.p { width: 16mm; text-align: right; }</style></head><body><h2>Contents</h2><table>");
  const int end = qMin(int(aPages.size()), aFirst + kCookbookTocLines);
  // The number shown is 1-based. With a title page and two contents pages, item 0 is on page index
  // 3 and is listed as 4. Rows are a fixed 6.5 mm and never wrap.
  for (int i = aFirst; i < end; ++i)
    s += QStringLiteral("<tr><td>%1</td><td class=\"p\">%2</td></tr>")
             .arg(HtmlEscape(aPages.at(i).Title), QString::number(CookbookItemPage(aOptions, i, int(aPages.size())) + 1));
  return s + QStringLiteral("</table></body></html>");
}


QString StoredSetting(TdmSystem &aSys, const QString &aName) {
  // A row exists when its ID is above 0. An empty stored value falls through to the row's own
  // default, and with no row or no default the built-in default for the name is used.
  const TDMSSystem_SysData_Rec row = aSys.FetchSysData(sysdata::kSystem, aName);
  if (row.ID > 0 && !row.Value.isEmpty())
    return row.Value;
  if (row.ID > 0 && !row.Default.isEmpty())
    return row.Default;
  return SysDataDefault(sysdata::kSystem, aName);
}

QString PrepareRecipePage(TdmSystem &aSys, TTolvaneRecipe &aRecipe, bool aMetric, double aYield) {
  aRecipe.UseMetric = aMetric;
  if (aRecipe.RecipeType() != rtRecipe)
    return {};
  if (aYield > 0) {
    try {
      aRecipe.AdjustYield(aYield);
    } catch (const std::exception &e) {
      return QStringLiteral("\"%1\" cannot be scaled to %2: %3")
          .arg(aRecipe.Title(), ExchangeDecimal(aYield), QString::fromUtf8(e.what()));
    }
  } else {
    TYieldOverride rule;
    // The override is on only when the stored text is exactly "1"; a target that is not a number
    // becomes 0 through toInt.
    rule.Enabled = StoredSetting(aSys, sysdata::kOverrideYieldEnabled) == QLatin1String("1");
    if (rule.Enabled)
      rule.Target = StoredSetting(aSys, sysdata::kOverrideYield).toInt();
    if (const QString error = rule.ApplyTo(aRecipe); !error.isEmpty())
      return error;
  }
  aRecipe.LoadTemplate(StoredSetting(aSys, sysdata::kRecipeTemplate));
  return {};
}

bool KitchenUsesMetric(TdmSystem &aSys) { return StoredSetting(aSys, sysdata::kOverrideMetric) == QLatin1String("1"); }

int CookbookItemPage(const TCookbookOptions &aOptions, int aIndex, int aItemCount) {
  // Contents pages round up: 80 items at 36 per page give 3. With a title page, item 5 of 80 is
  // then on 0-based page 1 + 3 + 5 = 9, and index 80 gives the total of 84.
  const int tocPages = aOptions.Toc ? (aItemCount + kCookbookTocLines - 1) / kCookbookTocLines : 0;
  return (aOptions.TitlePage ? 1 : 0) + tocPages + aIndex;
}

bool WriteCookbookPages(const QList<TCookbookPage> &aPages, const TCookbookOptions &aOptions, const QString &aFile,
                        QString &aError) {
  QTemporaryDir work;
  if (!work.isValid()) {
    aError = QStringLiteral("No temporary folder: %1").arg(work.errorString());
    return false;
  }
  // The book is printed in parts of a few pages each and joined: the web
  // engine's memory stays that of one part.
  const QList<TMealDocument> docs = BookDocuments(aOptions, aPages);
  // At least one per print, so the loop always advances. With 84 documents and the default of 25,
  // it runs four times, for 25, 25, 25 and 9.
  const int perPrint = qMax(1, aOptions.PagesPerPrint);
  TBookPrinter printer(aOptions);
  QList<QByteArray> parts;
  for (int first = 0; first < docs.size(); first += perPrint) {
    const QString page = work.filePath(QStringLiteral("part%1.html").arg(parts.size()));
    const QString pdf = work.filePath(QStringLiteral("part%1.pdf").arg(parts.size()));
    QString error;
    if (!WriteFileSafely(page, BookHtml(aOptions, docs.mid(first, perPrint)).toUtf8(), error,
                         TWriteMode::NewFileInBatch)) {
      aError = error;
      return false;
    }
    if (!printer.Print(page, pdf, aError))
      return false;
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) {
      aError = QStringLiteral("The PDF could not be read back: %1").arg(f.errorString());
      return false;
    }
    parts << f.readAll();
    f.close();
    QFile::remove(page);
    QFile::remove(pdf);
  }
  QByteArray bytes;
  QString error;
  // A single part is used as printed. Only several parts need JoinPdfs, which builds a fresh
  // catalog and page tree.
  if (parts.size() == 1) {
    bytes = parts.constFirst();
  } else if (!JoinPdfs(parts, bytes, error)) {
    aError = QStringLiteral("The parts of the PDF could not be joined: %1").arg(error);
    return false;
  }
  parts.clear();
  const int expected = CookbookItemPage(aOptions, int(aPages.size()), int(aPages.size()));
  const int made = int(PdfPageObjects(bytes).size());
  // A page box that spilled onto a second printed page, or one that was lost, shows up here as a
  // wrong total. The book is refused because the contents numbers and the outline would be off.
  if (made != expected) {
    aError = QStringLiteral("The PDF came out with %1 pages instead of %2.").arg(made).arg(expected);
    return false;
  }
  QList<TPdfOutlineEntry> outline;
  for (int i = 0; i < aPages.size(); ++i)
    outline << TPdfOutlineEntry{aPages.at(i).Title, CookbookItemPage(aOptions, i, int(aPages.size()))};
  if (!AppendPdfOutline(bytes, outline, error)) {
    aError = QStringLiteral("The PDF's outline could not be added: %1").arg(error);
    return false;
  }
  return WriteFileSafely(aFile, bytes, aError);
}

bool WriteCookbook(TdmTolvRec &aRec, TdmSystem &aSys, const QList<qint64> &aItems, const TCookbookOptions &aOptions,
                   const QString &aFile, const TCookbookProgress &aProgress, QString &aError) {
  QList<TCookbookPage> pages;
  pages.reserve(aItems.size());
  for (int i = 0; i < aItems.size(); ++i) {
    TTolvaneRecipe item;
    if (!aRec.FetchRecipe(item, aItems.at(i))) {
      aError = QStringLiteral("Item %1 could not be read from the database.").arg(aItems.at(i));
      return false;
    }
    // Progress is reported with i items done before item i is prepared, so a cancel is checked
    // once per item.
    if (aProgress && !aProgress(i, int(aItems.size()), item.Title())) {
      aError = QStringLiteral("cancelled");
      return false;
    }
    if (const QString error = PrepareRecipePage(aSys, item, aOptions.Metric); !error.isEmpty()) {
      aError = error;
      return false;
    }
    // A non-empty number, trimmed, goes before the title, as in "12 - Soup"; the contents and the
    // outline show this text.
    const QString number = item.Tolv_ID().trimmed();
    pages << TCookbookPage{number.isEmpty() ? item.Title() : number + QStringLiteral(" - ") + item.Title(),
                           item.generateWebPage()};
  }
  // A last report with all items done and an empty title marks the start of the layout, which
  // reports nothing further and cannot be cancelled.
  if (aProgress && !aProgress(int(aItems.size()), int(aItems.size()), QString())) {
    aError = QStringLiteral("cancelled");
    return false;
  }
  return WriteCookbookPages(pages, aOptions, aFile, aError);
}

} // namespace vlk
