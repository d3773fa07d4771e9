/*
 * Exercises THtmlView and the free functions that load, save, print and preview its page. The
 * HtmlView tests share one view, built in SetUpTestSuite over a temporary folder: that folder
 * holds a Templates folder whose page.css a page may load and a secret.css outside it that it may
 * not. Each test clears the view's request-filter lists and the scripted UI first, and TearDown
 * checks that every scripted dialog answer was used. Answers the web page gives asynchronously are
 * awaited through Ask's nested event loop. The HtmlNavigation and HtmlTitle tests call static
 * helpers with no view.
 */
#include "model/classRecipe.h"
#include "model/recipeHtml.h"
#include "pdfPrinter.h"
#include "questionHook.h"
#include "scriptedUi.h"
#include "testFiles.h"
#include "shell/unitHtmlView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vlk;

namespace {

using tolvtest::FileBytes;
using tolvtest::WriteFileBytes;

// Waits for an asynchronous answer of the view, at most aMs.
template <class F>
std::optional<QString> Ask(F aRequest, int aMs = 5000) {
  // The result lives in a shared_ptr because the callback may fire after Ask has returned on
  // timeout; it then writes into a slot that still exists. The QPointer becomes null once the loop
  // is destroyed, so such a late callback does not quit a dead loop.
  auto result = std::make_shared<std::optional<QString>>();
  QEventLoop loop;
  QPointer<QEventLoop> ref(&loop);
  aRequest([result, ref](const QString &s) {
    *result = s;
    if (ref)
      ref->quit();
  });
  // A callback that already ran during aRequest needs no loop. Otherwise the loop runs until the
  // callback quits it or aMs passes, and on timeout the result is std::nullopt.
  if (!result->has_value()) {
    QTimer::singleShot(aMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return *result;
}

QString PlainText(THtmlView &aView) {
  // The "<no answer>" text makes a timeout show up plainly in a failed contains check.
  return Ask([&](auto cb) { aView.page()->toPlainText(cb); }).value_or(QStringLiteral("<no answer>"));
}

// Runs the event loop for aMs so that requests, refreshes and scripts have had time to happen
// before the checks.
void Spin(int aMs) {
  QEventLoop loop;
  QTimer::singleShot(aMs, &loop, &QEventLoop::quit);
  loop.exec();
}

// One web view for the whole suite: starting the engine is the slow part.
class HtmlView : public ::testing::Test {
protected:
  // Only the Templates folder is given to the view as its templates folder, so secret.css sits one
  // level above the folder pages may read.
  static void SetUpTestSuite() {
    sDir = std::make_unique<QTemporaryDir>();
    QDir(sDir->path()).mkpath(QStringLiteral("Templates"));
    sTemplates = sDir->filePath(QStringLiteral("Templates")) + QLatin1Char('/');
    WriteFileBytes(sTemplates + QStringLiteral("page.css"), "h1 { color: red; }");
    WriteFileBytes(sDir->filePath(QStringLiteral("secret.css")), "h1 { color: blue; }");
    // The temporary folder is set before the view is built, and it lies inside sDir, so anything
    // written there is removed with it.
    THtmlView::SetTempFolder(sDir->path());
    sView = new THtmlView;
    sView->SetTemplatesFolder(sTemplates);
    sView->resize(800, 600);
  }
  // The view is deleted before the temporary folder is unset and the directory removed.
  static void TearDownTestSuite() {
    delete sView;
    sView = nullptr;
    THtmlView::SetTempFolder(QString());
    sDir.reset();
  }
  // The filter's Allowed and Blocked lists grow with every load on the shared view; clearing them
  // lets each test see only its own requests.
  void SetUp() override {
    tolvtest::TScriptedUi::Instance().Reset();
    sView->Filter()->Allowed.clear();
    sView->Filter()->Blocked.clear();
  }
  // An answer still queued means that a dialog the test scripted was never shown.
  void TearDown() override {
    EXPECT_TRUE(tolvtest::TScriptedUi::Instance().dialogScripts.empty());
    EXPECT_TRUE(tolvtest::TScriptedUi::Instance().printAnswers.empty());
  }
  static QString Path(const QString &aName) { return sDir->filePath(aName); }
  // Matches by substring of each blocked URL's string form.
  static bool BlockedContains(const QString &aPart) {
    for (const QUrl &u : sView->Filter()->Blocked)
      if (u.toString().contains(aPart))
        return true;
    return false;
  }

  static inline std::unique_ptr<QTemporaryDir> sDir;
  static inline QString sTemplates;
  static inline THtmlView *sView = nullptr;
};

// The non-ASCII characters check that text survives loading, reading back and saving.
const QString SIMPLE_PAGE = QStringLiteral(
    "<html><head><title>Old</title></head><body><h1>Cr\u00E8me \u2615</h1><p>Body text</p></body></html>");

// ---------------------------------------------------------------------------
TEST_F(HtmlView, RenderedRecipePageShowsTitleRowsAndNutrition) {
  // The expected texts follow from the fields set below. Ingr_WT 2.5 shows as 2 lb 8 oz with
  // no-break spaces, and Ingr_Msr 1.25 as "1 Gal 1 Qts" (a quarter gallon is one quart). The
  // title's '&' and '<' must appear literally, so the page has to escape them.
  TTolvaneRecipe r;
  ASSERT_TRUE(r.LoadTemplate(tolvtest::ShippedTemplatesDir() + QStringLiteral("Recipe_Template_0.html")));
  r.SetTitle(QStringLiteral("Beef & Barley <Stew>"));
  r.SetYield(100);
  r.SetCalories(250.5);
  r.SetSodium(800);
  auto *line = new TIngredient;
  line->SetIngr_Name(QStringLiteral("Pearl barley"));
  line->Ingr_WT = 2.5;
  line->Ingr_Msr = 1.25;
  line->Ingr_Issue = QStringLiteral("rinsed");
  r.Ingredients().Add(line);

  // Loading, including engine start-up, must finish within 10 seconds.
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, r.generateWebPage(), QStringLiteral("Tab title")));
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_TRUE(sView->HasDocument());
  EXPECT_EQ(sView->title(), QStringLiteral("Tab title"));
  const QString text = PlainText(*sView);
  for (const QString &s : {QStringLiteral("Beef & Barley <Stew>"), QStringLiteral("Pearl barley"),
                           QStringLiteral("2\u00A0lb\u00A08\u00A0oz"), QStringLiteral("1 Gal 1 Qts"),
                           QStringLiteral("rinsed"), QStringLiteral("250.5 cal"), QStringLiteral("800 mg")})
    EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

// In a narrow window the ingredient table fits the view (no issue column
// behind a scrollbar) and "Issue" stands over the issue texts.
TEST_F(HtmlView, IngredientTableFitsANarrowView) {
  TTolvaneRecipe r;
  ASSERT_TRUE(r.LoadTemplate(tolvtest::ShippedTemplatesDir() + QStringLiteral("Recipe_Template_0.html")));
  r.SetTitle(QStringLiteral("Stock"));
  auto *line = new TIngredient;
  line->SetIngr_Name(QStringLiteral("Chicken bones, roasted, from the previous day's service"));
  line->Ingr_WT = 12345.5;
  line->Ingr_Msr = 1.3;
  line->Ingr_MsrType = QStringLiteral("MSR");
  line->Ingr_Issue = QStringLiteral("ISSUE");
  r.Ingredients().Add(line);
  // The shared view is narrowed to 420 px for this test only and restored at the next resize,
  // before any assertion can return early.
  sView->resize(420, 600);
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, r.generateWebPage(), QStringLiteral("Stock")));
  // Returns header cell count, body cell count, the index of the "Issue" header, the index of the
  // "ISSUE" cell, whether the page fits its width (otherwise listing the elements past the right
  // edge), and whether the two cells start at the same x. "7,7,6,6" means seven columns with Issue
  // last.
  const QString script = QStringLiteral(
      "(function(){var t=document.querySelector('table.ingredients');"
      "var h=t.rows[0].cells, c=t.rows[1].cells;"
      "var issue=-1; for (var i=0;i<c.length;i++) if (c[i].textContent=='ISSUE') issue=i;"
      "var hi=-1; for (var j=0;j<h.length;j++) if (h[j].textContent=='Issue') hi=j;"
      "var d=document.documentElement;"
      "var wide=[]; document.querySelectorAll('body *').forEach(function(e){"
      " if (e.getBoundingClientRect().right > d.clientWidth) wide.push(e.tagName + '.' + e.className); });"
      "return [h.length, c.length, hi, issue, d.scrollWidth <= d.clientWidth ? 'fits' : 'overflows ' + wide.join(' '),"
      " Math.round(h[hi].getBoundingClientRect().left) == Math.round(c[issue].getBoundingClientRect().left)"
      " ? 'aligned' : 'shifted'].join(',');})()");
  const std::optional<QString> got = Ask([&](auto cb) {
    // Runs in the application world, apart from any scripts of the page itself.
    sView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                 [cb](const QVariant &v) { cb(v.toString()); });
  });
  sView->resize(800, 600);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->toStdString(), "7,7,6,6,fits,aligned");
}

// A blank title keeps the page's own title. A blank page still loads as an empty document.
TEST_F(HtmlView, TitleOfThePageStaysWithoutAGivenOne) {
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, SIMPLE_PAGE, QStringLiteral("  ")));
  EXPECT_EQ(sView->title(), QStringLiteral("Old"));
  EXPECT_TRUE(PlainText(*sView).contains(QStringLiteral("Cr\u00E8me \u2615")));
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, QStringLiteral("  "), QStringLiteral("ignored")));
  EXPECT_TRUE(sView->HasDocument());
  EXPECT_EQ(PlainText(*sView), QString());
}

// The page tries an allowed stylesheet in Templates, one outside it, remote resources on a local
// server that counts connections, a local system file, a frame, a form, and a script that would
// change the title.
TEST_F(HtmlView, NoScriptRunsAndNoRequestLeavesTheMachine) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
  const QString page =
      QStringLiteral("<html><head><title>Before</title>"
                     "<link rel=\"stylesheet\" href=\"page.css\">"
                     "<link rel=\"stylesheet\" href=\"../secret.css\">"
                     "<link rel=\"stylesheet\" href=\"%1style.css\">"
                     "<link rel=\"prefetch\" href=\"%1prefetch\">"
                     "<script>document.title = 'script ran';</script></head>"
                     "<body><h1>Hi</h1><img src=\"%1logo.png\"><img src=\"file:///etc/hostname\">"
                     "<iframe src=\"%1frame\"></iframe>"
                     "<form action=\"%1form\"><input name=q></form></body></html>")
          .arg(http);
  // The engine already refuses remote URLs to a local page; with that
  // switched off the request filter alone must still hold them back.
  auto *settings = sView->page()->settings();
  // The first pass keeps the engine's own refusal of remote URLs; the second switches it off, so
  // only the request filter stands between the page and the server.
  for (const bool engineGuard : {true, false}) {
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, !engineGuard);
    sView->Filter()->Allowed.clear();
    sView->Filter()->Blocked.clear();
    ASSERT_TRUE(LoadHtmlIntoBrowser(sView, page, QString()));
    Spin(300);
    EXPECT_EQ(sView->title(), QStringLiteral("Before"));
    // No connection reached the server, so no remote request left the view.
    EXPECT_FALSE(server.hasPendingConnections()) << engineGuard;
    EXPECT_TRUE(BlockedContains(QStringLiteral("secret.css")));
    EXPECT_TRUE(BlockedContains(QStringLiteral("/etc/hostname")));
    // Only with the engine's refusal off does the remote image reach the filter and land in
    // Blocked; otherwise the engine drops it before the filter sees it.
    if (!engineGuard) {
      EXPECT_TRUE(BlockedContains(http + QStringLiteral("logo.png")));
    }
    bool sawStylesheet = false;
    for (const QUrl &u : sView->Filter()->Allowed)
      sawStylesheet |= u.toLocalFile() == sTemplates + QStringLiteral("page.css");
    EXPECT_TRUE(sawStylesheet);
  }
  // The view is shared, so the setting is put back for later tests.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

// A meta refresh to the local server must neither connect nor replace the page. A refresh to a
// file inside Templates, where the filter allows resources, must not navigate either.
TEST_F(HtmlView, PageCannotNavigateAway) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
  ASSERT_TRUE(LoadHtmlIntoBrowser(
      sView, QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; url=%1\"></head>"
                            "<body>Stay</body></html>").arg(http),
      QString()));
  Spin(500);
  EXPECT_FALSE(server.hasPendingConnections());
  EXPECT_EQ(PlainText(*sView), QStringLiteral("Stay"));
  // Not even to a file the page may use.
  WriteFileBytes(sTemplates + QStringLiteral("other.html"), "Moved");
  ASSERT_TRUE(LoadHtmlIntoBrowser(
      sView, QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; url=other.html\">"
                            "</head><body>Stay</body></html>"),
      QString()));
  Spin(500);
  EXPECT_EQ(PlainText(*sView), QStringLiteral("Stay"));
}

// Each case gives URL, navigation type, main frame, whether the program expects this navigation,
// and the result. A typed main-frame load of data is allowed only when expected, and never to the
// web. Main-frame links and redirects are refused. In sub-frames only NavigationTypeOther to a
// file inside the folder passes.
TEST(HtmlNavigation, OnlyTheProgramMovesTheMainFrame) {
  THtmlRequestFilter filter;
  QTemporaryDir dir;
  filter.SetAllowedFolder(dir.path());
  const QUrl data(QStringLiteral("data:text/html,x"));
  const QUrl inside = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.html")));
  const QUrl web(QStringLiteral("https://example.org/"));
  using P = QWebEnginePage;
  struct Case {
    QUrl url;
    P::NavigationType type;
    bool mainFrame;
    bool expected;
    bool allowed;
  };
  const Case cases[] = {
      {data, P::NavigationTypeTyped, true, true, true},
      {data, P::NavigationTypeTyped, true, false, false},
      {web, P::NavigationTypeTyped, true, true, false},
      {inside, P::NavigationTypeLinkClicked, true, false, false},
      {inside, P::NavigationTypeRedirect, true, false, false},
      {inside, P::NavigationTypeOther, false, false, true},
      {inside, P::NavigationTypeLinkClicked, false, false, false},
      {inside, P::NavigationTypeFormSubmitted, false, false, false},
      {web, P::NavigationTypeOther, false, false, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(THtmlPage::IsNavigationAllowed(filter, c.url, c.type, c.mainFrame, c.expected), c.allowed)
        << c.url.toString().toStdString() << " " << c.type << " main " << c.mainFrame;
}

// Allowed are data and about URLs, files under T and its subfolders, and the own file. Refused are
// "T/../other.html", which leaves T once resolved; T2, which only shares T's name as a prefix; a
// file URL with a host; and other schemes.
TEST(HtmlNavigation, FilterAllowsOnlyOwnContentAndTheFolder) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("T/sub"));
  THtmlRequestFilter filter;
  filter.SetAllowedFolder(dir.filePath(QStringLiteral("T")));
  filter.SetOwnFile(dir.filePath(QStringLiteral("page.html")));
  const QString t = dir.filePath(QStringLiteral("T/"));
  struct Case {
    QUrl url;
    bool allowed;
  };
  const Case cases[] = {
      {QUrl(QStringLiteral("data:text/css,h1{}")), true},
      {QUrl(QStringLiteral("about:blank")), true},
      {QUrl::fromLocalFile(t + QStringLiteral("logo.png")), true},
      {QUrl::fromLocalFile(t + QStringLiteral("sub/x.css")), true},
      {QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.html"))), true},
      {QUrl::fromLocalFile(t + QStringLiteral("../other.html")), false},
      {QUrl::fromLocalFile(dir.filePath(QStringLiteral("T2/x.css"))), false},
      {QUrl(QStringLiteral("file://server/share/") + t + QStringLiteral("logo.png")), false},
      {QUrl(QStringLiteral("https://example.org/x.css")), false},
      {QUrl(QStringLiteral("ftp://example.org/x")), false},
      {QUrl(QStringLiteral("blob:null/1234")), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(filter.IsAllowed(c.url), c.allowed) << c.url.toString().toStdString();
}

// 20000 rows push the UTF-8 size past DirectHtmlLimit, so the page goes through a temporary file.
// The relative page.css must still resolve into Templates, the last row and "The end" must be
// shown, and nothing may be blocked.
TEST_F(HtmlView, BigPageIsShownFromATemporaryFile) {
  QString rows;
  for (int i = 0; i < 20000; ++i)
    rows += QStringLiteral("<tr><td>Row %1 of the big page \u00E9</td></tr>").arg(i);
  const QString page = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"page.css\"></head><body><table>") +
                       rows + QStringLiteral("</table><p>The end</p></body></html>");
  ASSERT_GT(page.toUtf8().size(), THtmlView::DirectHtmlLimit);
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, page, QStringLiteral("Big")));
  EXPECT_EQ(sView->title(), QStringLiteral("Big"));
  const QString text = PlainText(*sView);
  EXPECT_TRUE(text.contains(QStringLiteral("Row 19999 of the big page \u00E9")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("The end")));
  bool sawStylesheet = false;
  for (const QUrl &u : sView->Filter()->Allowed)
    sawStylesheet |= u.toLocalFile() == sTemplates + QStringLiteral("page.css");
  EXPECT_TRUE(sawStylesheet);
  EXPECT_TRUE(sView->Filter()->Blocked.isEmpty());
}

// A view with no document reports "Document not loaded!" and writes no file. A saved page carries
// a UTF-8 charset and the given title, escaped. A path in a missing folder fails with one error
// naming the file.
TEST_F(HtmlView, SaveBrowserAsHtmlWritesTheDocument) {
  THtmlView fresh;
  EXPECT_FALSE(SaveBrowserAsHtml(&fresh, Path(QStringLiteral("never.html"))));
  EXPECT_EQ(tolvtest::TScriptedUi::Instance().errors, QStringList{"Document not loaded!"});
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("never.html"))));

  tolvtest::TScriptedUi::Instance().Reset();
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, SIMPLE_PAGE, QStringLiteral("Saved & sound")));
  const QString file = Path(QStringLiteral("saved.html"));
  ASSERT_TRUE(SaveBrowserAsHtml(sView, file));
  const QString saved = QString::fromUtf8(FileBytes(file));
  EXPECT_TRUE(saved.contains(QStringLiteral("<meta charset=\"utf-8\">"))) << saved.toStdString();
  EXPECT_TRUE(saved.contains(QStringLiteral("<title>Saved &amp; sound</title>"))) << saved.toStdString();
  EXPECT_TRUE(saved.contains(QStringLiteral("Cr\u00E8me \u2615")));

  const QString bad = Path(QStringLiteral("missing/folder/x.html"));
  EXPECT_FALSE(SaveBrowserAsHtml(sView, bad));
  ASSERT_EQ(tolvtest::TScriptedUi::Instance().errors.size(), 1);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors[0].startsWith(
      QStringLiteral("Cannot write the file \"") + bad));
}

// Each printAnswers entry answers one print dialog: false cancels it, so no PDF appears, and true
// prints. PrintBrowser prints without a dialog. A printer with an empty output file is reported as
// "No printer is installed."; on a machine without printers, so is the system default.
TEST_F(HtmlView, PrintingGoesToTheChosenPrinter) {
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, SIMPLE_PAGE, QString()));
  const QString pdf = Path(QStringLiteral("print.pdf"));
  const auto toPdf = tolvtest::PrintToPdf(pdf);
  auto &ui = tolvtest::TScriptedUi::Instance();

  ui.printAnswers.push_back(false);  // the user cancels the dialog
  EXPECT_FALSE(PrintBrowserWithDialog(sView, toPdf));
  EXPECT_FALSE(QFile::exists(pdf));

  ui.printAnswers.push_back(true);
  ASSERT_TRUE(PrintBrowserWithDialog(sView, toPdf));
  EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF"));
  QFile::remove(pdf);

  ASSERT_TRUE(PrintBrowser(sView, toPdf));
  EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF"));
  EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();

  // A printer that leads nowhere is reported instead of printing into the void.
  EXPECT_FALSE(PrintBrowser(sView, tolvtest::PrintToPdf(QString())));
  EXPECT_EQ(ui.errors, QStringList{"No printer is installed."});
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    ui.Reset();
    EXPECT_FALSE(PrintBrowser(sView));  // the system default, which does not exist here
    EXPECT_EQ(ui.errors, QStringList{"No printer is installed."});
  }
}

// A PDF file gets vector text (no page images) on the printer's page size,
// with 15 mm margins by default.
TEST_F(HtmlView, PdfFileIsWrittenAsTextOnThePrintersPage) {
  // The callback records the margins before changing the printer, so they are PrintBrowser's
  // defaults. The page size is set after PrintToPdf and is the one written to the file.
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, SIMPLE_PAGE, QString()));
  struct Case {
    QPageSize::PageSizeId size;
    const char *mediaWidth; // points, as the file states it
  };
  // Each case pairs a page size with the start of the MediaBox text the file should contain.
  for (const Case &c : {Case{QPageSize::Letter, "0 0 612"}, Case{QPageSize::A4, "0 0 594.9"}}) {
    SCOPED_TRACE(c.mediaWidth);
    const QString pdf = Path(QStringLiteral("text.pdf"));
    QFile::remove(pdf);
    QMarginsF margins;
    ASSERT_TRUE(PrintBrowser(sView, [&](QPrinter &p) {
      margins = p.pageLayout().margins(QPageLayout::Millimeter);
      tolvtest::PrintToPdf(pdf)(p);
      p.setPageSize(QPageSize(c.size));
    }));
    EXPECT_NEAR(margins.left(), 15.0, 0.01);
    EXPECT_NEAR(margins.top(), 15.0, 0.01);
    // A "/Font" entry and no image objects show that the text was written as text; the 200 KB
    // bound also rules out pages stored as pictures.
    const QByteArray bytes = FileBytes(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("/Font")) << "no text in the file";
    EXPECT_FALSE(bytes.contains("/Subtype /Image") || bytes.contains("/Subtype/Image")) << "pages as images";
    EXPECT_LT(bytes.size(), 200 * 1024);
    // The width is looked for in the 40 bytes from "/MediaBox" on.
    const qsizetype box = bytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    EXPECT_TRUE(bytes.mid(box, 40).contains(c.mediaWidth)) << bytes.mid(box, 40).toStdString();
  }
}

// The dialog script runs instead of showing the dialog and returns 0 as its result. Calling
// updatePreview renders the pages, so pageCount counts them.
TEST_F(HtmlView, PreviewRendersThePages) {
  ASSERT_TRUE(LoadHtmlIntoBrowser(sView, SIMPLE_PAGE, QString()));
  int pages = -1;
  tolvtest::TScriptedUi::Instance().dialogScripts.push_back([&](QDialog *d) {
    auto *preview = d->findChild<QPrintPreviewWidget *>();
    if (!preview)
      return 0;
    preview->updatePreview();  // what showing the dialog does
    pages = preview->pageCount();
    return 0;
  });
  EXPECT_TRUE(PreviewBrowser(sView));
  EXPECT_GE(pages, 1);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

// Each of the three operations reports once, so three equal errors are expected.
TEST_F(HtmlView, OperationsWithoutADocumentSayNotLoaded) {
  THtmlView fresh;
  auto &ui = tolvtest::TScriptedUi::Instance();
  EXPECT_FALSE(PrintBrowser(&fresh));
  EXPECT_FALSE(PrintBrowserWithDialog(&fresh));
  EXPECT_FALSE(PreviewBrowser(&fresh));
  EXPECT_EQ(ui.errors, QStringList(3, QStringLiteral("Document not loaded!")));
}

// The second ShowHtml arrives while the long first page is still loading. WaitForLoad then ends
// with the second page, and the first one's text is gone.
TEST_F(HtmlView, ANewPageReplacesOneStillLoading) {
  QString big;
  for (int i = 0; i < 3000; ++i)
    big += QStringLiteral("<p>first page line %1</p>").arg(i);
  sView->ShowHtml(big);
  sView->ShowHtml(QStringLiteral("<p>second page</p>"));
  EXPECT_TRUE(sView->WaitForLoad());
  EXPECT_TRUE(sView->HasDocument());
  EXPECT_EQ(PlainText(*sView), QStringLiteral("second page"));
}

// A message handled while a page loads may show a newer page in the same
// view (a save re-renders its tab while the editor's "saved" message arrives):
// both waits end with the newer page and no error is shown.
TEST_F(HtmlView, ANewPageShownDuringTheWaitEndsBothWaitsWell) {
  // The zero-delay timer fires inside the outer load's wait and loads a newer page into the same
  // view. Both calls must return true with no error, and the newer page is what remains.
  auto &ui = tolvtest::TScriptedUi::Instance();
  ui.Reset();
  QString big;
  for (int i = 0; i < 3000; ++i)
    big += QStringLiteral("<p>first page line %1</p>").arg(i);
  bool inner = false;
  QTimer::singleShot(0, sView, [&] { inner = LoadHtmlIntoBrowser(sView, QStringLiteral("<p>newer page</p>"), {}); });
  EXPECT_TRUE(LoadHtmlIntoBrowser(sView, big, {}));
  EXPECT_TRUE(inner);
  EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
  EXPECT_EQ(PlainText(*sView), QStringLiteral("newer page"));
}

// A view closed with its tab while an operation waits on it (the program
// closing on a signal) ends the wait quietly: nothing is left to show or print.
TEST_F(HtmlView, AViewDeletedDuringItsWaitEndsItQuietly) {
  // Each step deletes the view while an operation waits on it: by timer during a load or a save,
  // in the dialog script during preview, and in the question hook during printing. Load, save and
  // print then return false, preview returns true, the view is gone, and no error is shown.
  auto &ui = tolvtest::TScriptedUi::Instance();
  ui.Reset();
  QPointer<THtmlView> view(new THtmlView);
  QTimer::singleShot(0, view.data(), [&] { delete view.data(); });
  EXPECT_FALSE(LoadHtmlIntoBrowser(view.data(), QStringLiteral("<p>going</p>"), QStringLiteral("Gone")));
  EXPECT_TRUE(view.isNull());

  // The same while a save waits for the page, and while the preview is open.
  view = new THtmlView;
  view->ShowHtml(QStringLiteral("<p>saving</p>"));
  QTimer::singleShot(0, view.data(), [&] { delete view.data(); });
  EXPECT_FALSE(SaveBrowserAsHtml(view.data(), sDir->filePath(QStringLiteral("never.html"))));
  EXPECT_TRUE(view.isNull());
  view = new THtmlView;
  ASSERT_TRUE(LoadHtmlIntoBrowser(view.data(), QStringLiteral("<p>preview</p>"), {}));
  ui.dialogScripts = {[&](QDialog *) {
    delete view.data();
    return 0;
  }};
  EXPECT_TRUE(PreviewBrowser(view.data()));
  EXPECT_TRUE(view.isNull());
  view = new THtmlView;
  ASSERT_TRUE(LoadHtmlIntoBrowser(view.data(), QStringLiteral("<p>print</p>"), {}));
  {
    TQuestionHook hook;
    hook.whileAsking = [&] { delete view.data(); };
    ui.printAnswers.push_back(true);
    EXPECT_FALSE(
        PrintBrowserWithDialog(view.data(), tolvtest::PrintToPdf(sDir->filePath(QStringLiteral("never.pdf")))));
  }
  EXPECT_TRUE(view.isNull());
  EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
}

// The menu must hold exactly Copy and Select All, in that order.
TEST_F(HtmlView, ContextMenuOnlyCopies) {
  std::unique_ptr<QMenu> menu(sView->CreateContextMenu());
  const QList<QAction *> expected{sView->page()->action(QWebEnginePage::Copy),
                                  sView->page()->action(QWebEnginePage::SelectAll)};
  EXPECT_EQ(menu->actions(), expected);
}

// HtmlWithTitle replaces an existing title's text, matching tags in any case and keeping
// attributes; whitespace around the old text goes with it. Without a title it adds one inside an
// empty head, or at the very front when there is no head. The title text is HTML-escaped.
TEST(HtmlTitle, TitleIsSetOrAdded) {
  const std::pair<QString, QString> cases[] = {
      {"<html><head><title>Old</title></head></html>", "<html><head><title>A &amp; B</title></head></html>"},
      {"<HEAD><TITLE lang=en>\nOld\n</TITLE >", "<HEAD><TITLE lang=en>A &amp; B</TITLE >"},
      {"<html><head></head><body>x</body></html>", "<html><head><title>A &amp; B</title></head><body>x</body></html>"},
      {"<p>x</p>", "<title>A &amp; B</title><p>x</p>"},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(HtmlWithTitle(in, QStringLiteral("A & B")), out) << in.toStdString();
}

} // namespace
