#include "shell/unitHtmlView.h"

#include "storage/appConfig.h"
#include "model/recipeHtml.h"
#include "model/uiService.h"
#include "widgets/skinController.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

#include <optional>

namespace vlk {

namespace {

const QString MSG_NOT_LOADED = QStringLiteral("Document not loaded!");
const QString MSG_SAVE_FAIL = QStringLiteral("SaveAs HTML fail!");
const QString MSG_NO_PRINTER = QStringLiteral("No printer is installed.");
const QString MSG_PRINT_FAIL = QStringLiteral("The page could not be printed.");
const QString MSG_PRINT_TIMEOUT = QStringLiteral("The printer did not finish the page in time.");
const QString MSG_PRINT_BUSY = QStringLiteral("The page is still being printed.");
const QString MSG_SHOW_FAIL = QStringLiteral("The page could not be shown.");

constexpr int PrintDpi = 300;
constexpr qreal PrintMarginMm = 15.0;
const QString PrintMarginStyleId = QStringLiteral("tolv-print-margins");
const QString SkinSurroundId = QStringLiteral("tolv-skin-surround");

// On screen a page sits as a sheet of paper on the skin's colour; a page
// with a background of its own keeps it. Printing never sees this.
QString SkinSurroundScript(const QColor &aColor) {
  if (!aColor.isValid())
    return QStringLiteral("(function() { var s = document.getElementById('%1'); if (s) s.remove(); })()")
        .arg(SkinSurroundId);
  return QStringLiteral(
             "(function() { if (!document.body) return; var s = document.getElementById('%1');"
             " if (!s) { var bg = getComputedStyle(document.body).backgroundColor;"
             "   if (bg !== 'rgba(0, 0, 0, 0)' && bg !== 'transparent') return;"
             "   s = document.createElement('style'); s.id = '%1';"
             "   (document.head || document.documentElement).appendChild(s); }"
             " s.textContent = '@media screen { html { background: %2; min-height: 100%; }"
             " body { background: #ffffff; padding: 12px 16px; box-shadow: 0 1px 6px rgba(0,0,0,0.35); } }'; })()")
      .arg(SkinSurroundId, aColor.name(QColor::HexRgb));
}

QString gDefaultTemplatesFolder;
QString gTempFolder;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity PATH_CASE = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PATH_CASE = Qt::CaseSensitive;
#endif

// Symbolic links and ".." resolved, so a path cannot leave a folder unseen.
QString CanonicalPath(const QString &aPath) {
  const QFileInfo fi(aPath);
  const QString c = fi.canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

QString WithSlash(const QString &aFolder) {
  if (aFolder.isEmpty() || aFolder.endsWith(QLatin1Char('/')))
    return aFolder;
  return aFolder + QLatin1Char('/');
}

// One off-the-record profile for all views: nothing is kept on disk.
QWebEngineProfile *PageProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
  }
  return profile;
}

void LockDown(QWebEngineSettings *s) {
  using S = QWebEngineSettings;
  s->setAttribute(S::JavascriptEnabled, false);
  s->setAttribute(S::JavascriptCanOpenWindows, false);
  s->setAttribute(S::JavascriptCanAccessClipboard, false);
  s->setAttribute(S::JavascriptCanPaste, false);
  s->setAttribute(S::AllowWindowActivationFromJavaScript, false);
  s->setAttribute(S::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(S::LocalContentCanAccessFileUrls, true);  // the template's stylesheet and logo
  s->setAttribute(S::LocalStorageEnabled, false);
  s->setAttribute(S::PluginsEnabled, false);
  s->setAttribute(S::PdfViewerEnabled, false);
  s->setAttribute(S::AutoLoadIconsForPage, false);
  s->setAttribute(S::DnsPrefetchEnabled, false);
  s->setAttribute(S::HyperlinkAuditingEnabled, false);
  s->setAttribute(S::ErrorPageEnabled, false);
  s->setAttribute(S::FullScreenSupportEnabled, false);
  s->setAttribute(S::ScreenCaptureEnabled, false);
  s->setAttribute(S::WebRTCPublicInterfacesOnly, true);
  s->setAttribute(S::AllowRunningInsecureContent, false);
  s->setAttribute(S::AllowGeolocationOnInsecureOrigins, false);
  s->setAttribute(S::NavigateOnDropEnabled, false);
  s->setAttribute(S::FocusOnNavigationEnabled, false);
  s->setAttribute(S::PlaybackRequiresUserGesture, true);
}

// Where a tag belongs in a page: right after <head>, else after <html>,
// else after the doctype (which must stay first), else at the top.
qsizetype HeadInsertPosition(const QString &aHtml) {
  static const QRegularExpression anchors[] = {
      QRegularExpression(QStringLiteral(R"(<head\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral(R"(<html\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral(R"(<!doctype\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption)};
  for (const QRegularExpression &re : anchors) {
    const QRegularExpressionMatch m = re.match(aHtml);
    if (m.hasMatch())
      return m.capturedEnd();
  }
  return 0;
}

bool HasOutput(const QPrinter &aPrinter) {
  if (aPrinter.outputFormat() == QPrinter::PdfFormat)
    return !aPrinter.outputFileName().isEmpty();
  return !aPrinter.printerName().isEmpty();
}

bool EnsureDocument(THtmlView *aView) {
  const QPointer<THtmlView> view(aView);
  if (aView->IsLoading())
    aView->WaitForLoad();
  if (!view)
    return false; // closed while loading
  if (!aView->HasDocument()) {
    Ui().ShowErrorMessage(MSG_NOT_LOADED);
    return false;
  }
  return true;
}

enum class TPrintResult { Ok, Failed, TimedOut };

// Renders the page into aPrinter and waits for the end. aKeep keeps the
// printer alive until the view is done with it, even after a timeout.
TPrintResult PrintAndWait(THtmlView *aView, QPrinter *aPrinter, std::shared_ptr<void> aKeep,
                          bool aRestoreMargins = true) {
  struct TState {
    bool done = false;
    bool ok = false;
  };
  auto state = std::make_shared<TState>();
  QEventLoop loop;
  QPointer<QEventLoop> loopRef(&loop);
  auto conn = std::make_shared<QMetaObject::Connection>();
  *conn = QObject::connect(aView, &QWebEngineView::printFinished, aView,
                           [state, loopRef, conn, aKeep](bool aOk) {
                             QObject::disconnect(*conn);
                             state->done = true;
                             state->ok = aOk;
                             if (loopRef)
                               loopRef->quit();
                           });
  aView->StartPrint(aPrinter, aRestoreMargins);
  if (!state->done) {
    QTimer::singleShot(THtmlView::PrintTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!state->done)
    return TPrintResult::TimedOut;
  return state->ok ? TPrintResult::Ok : TPrintResult::Failed;
}

bool RunPrint(THtmlView *aView, std::shared_ptr<QPrinter> aPrinter) {
  if (!HasOutput(*aPrinter)) {
    Ui().ShowErrorMessage(MSG_NO_PRINTER);
    return false;
  }
  switch (PrintAndWait(aView, aPrinter.get(), aPrinter)) {
  case TPrintResult::Ok:
    return true;
  case TPrintResult::Failed:
    Ui().ShowErrorMessage(MSG_PRINT_FAIL);
    return false;
  case TPrintResult::TimedOut:
    Ui().ShowErrorMessage(MSG_PRINT_TIMEOUT);
    return false;
  }
  return false;
}

std::shared_ptr<QPrinter> NewPrinter(const TPrinterSetup &aSetup) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  // The view prints pages as images at the printer's resolution; 300 dpi is
  // sharp on paper, where the full resolution takes seconds per page.
  printer->setResolution(PrintDpi);
  printer->setPageMargins(QMarginsF(PrintMarginMm, PrintMarginMm, PrintMarginMm, PrintMarginMm),
                          QPageLayout::Millimeter);
  if (aSetup)
    aSetup(*printer);
  return printer;
}

bool ReadyToPrint(THtmlView *aView) {
  if (!aView)
    return false;
  if (aView->IsPrinting()) {
    Ui().ShowErrorMessage(MSG_PRINT_BUSY);
    return false;
  }
  return EnsureDocument(aView);
}

} // namespace

// ---------------------------------------------------------------------------
THtmlRequestFilter::THtmlRequestFilter(QObject *aParent) : QWebEngineUrlRequestInterceptor(aParent) {}

void THtmlRequestFilter::SetAllowedFolder(const QString &aFolder) {
  fFolder = aFolder.trimmed().isEmpty() ? QString() : WithSlash(CanonicalPath(aFolder.trimmed()));
}

void THtmlRequestFilter::SetOwnFile(const QString &aFile) {
  fOwnFile = aFile.isEmpty() ? QString() : CanonicalPath(aFile);
}

bool THtmlRequestFilter::IsAllowed(const QUrl &aUrl) const {
  const QString scheme = aUrl.scheme().toLower();
  if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
    return true;
  if (scheme != QLatin1String("file"))
    return false;
  const QString host = aUrl.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    return false;  // a file on another machine
  const QString path = CanonicalPath(aUrl.toLocalFile());
  if (!fOwnFile.isEmpty() && path.compare(fOwnFile, PATH_CASE) == 0)
    return true;
  return !fFolder.isEmpty() && path.startsWith(fFolder, PATH_CASE);
}

void THtmlRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &aInfo) {
  const QUrl url = aInfo.requestUrl();
  if (IsAllowed(url)) {
    if (url.scheme() == QLatin1String("file"))  // a page's own data is not worth keeping
      Allowed << url;
    return;
  }
  aInfo.block(true);
  Blocked << url;
  emit requestBlocked(url);
}

// ---------------------------------------------------------------------------
THtmlPage::THtmlPage(QWebEngineProfile *aProfile, THtmlRequestFilter *aFilter, QObject *aParent)
    : QWebEnginePage(aProfile, aParent), fFilter(aFilter) {
  setUrlRequestInterceptor(aFilter);
  LockDown(settings());
}

bool THtmlPage::IsNavigationAllowed(const THtmlRequestFilter &aFilter, const QUrl &aUrl,
                                    NavigationType aType, bool aIsMainFrame, bool aExpected) {
  if (!aFilter.IsAllowed(aUrl))
    return false;
  if (aIsMainFrame)
    return aExpected;
  return aType == NavigationTypeTyped || aType == NavigationTypeOther;
}

bool THtmlPage::acceptNavigationRequest(const QUrl &aUrl, NavigationType aType, bool aIsMainFrame) {
  const bool ok = IsNavigationAllowed(*fFilter, aUrl, aType, aIsMainFrame, fExpected);
  if (ok && aIsMainFrame)
    fExpected = false;
  return ok;
}

// ---------------------------------------------------------------------------
THtmlView::THtmlView(QWidget *aParent) : QWebEngineView(aParent) {
  fFilter = new THtmlRequestFilter(this);
  fPage = new THtmlPage(PageProfile(), fFilter, this);
  setPage(fPage);
  setAcceptDrops(false);
  SetTemplatesFolder(DefaultTemplatesFolder());
  connect(this, &QWebEngineView::loadFinished, this, &THtmlView::LoadFinished);
  connect(this, &QWebEngineView::printFinished, this, [this] {
    fPrinting = false;
    ShowBackground();
  });
  // A PDF written by the engine ends like a print (StartPrint).
  connect(fPage, &QWebEnginePage::pdfPrintingFinished, this,
          [this](const QString &, bool aOk) { emit printFinished(aOk); });
  connect(&TSkinController::Instance(), &TSkinController::skinChanged, this, &THtmlView::AdaptSkinChange);
  AdaptSkinChange();
}

// Paper is white whatever the skin: the engine prints the page's background
// colour wherever the page paints none of its own.
void THtmlView::ShowBackground() {
  const QColor c = TSkinController::Instance().LayoutControlColor();
  fPage->setBackgroundColor(c.isValid() && !fPrinting ? c : QColor(Qt::white));
}

void THtmlView::AdaptSkinChange() {
  const QColor c = TSkinController::Instance().LayoutControlColor();
  ShowBackground();
  QWebEngineScriptCollection &scripts = fPage->scripts();
  for (const QWebEngineScript &old : scripts.find(SkinSurroundId))
    scripts.remove(old);
  if (c.isValid()) {
    QWebEngineScript script;
    script.setName(SkinSurroundId);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(SkinSurroundScript(c));
    scripts.insert(script);
  }
  // The page shown now follows at once.
  if (fLoaded)
    fPage->runJavaScript(SkinSurroundScript(c), QWebEngineScript::ApplicationWorld);
}

THtmlView::~THtmlView() {
  // The page goes first: it still refers to the filter and the page file.
  delete fPage;
  fPage = nullptr;
}

void THtmlView::SetTemplatesFolder(const QString &aFolder) {
  fTemplatesFolder = WithSlash(QDir::fromNativeSeparators(aFolder.trimmed()));
  fFilter->SetAllowedFolder(fTemplatesFolder);
}

QString THtmlView::TemplatesFolder() const { return fTemplatesFolder; }

void THtmlView::SetDefaultTemplatesFolder(const QString &aFolder) { gDefaultTemplatesFolder = aFolder; }

QString THtmlView::DefaultTemplatesFolder() {
  if (!gDefaultTemplatesFolder.isEmpty())
    return gDefaultTemplatesFolder;
  return ProgramDataDir() + QStringLiteral("Templates/");
}

void THtmlView::SetTempFolder(const QString &aFolder) { gTempFolder = aFolder; }

QString THtmlView::TempFolder() {
  return gTempFolder.isEmpty() ? QDir::tempPath() : gTempFolder;
}

void THtmlView::ShowHtml(const QString &aHtml) {
  fLoaded = false;
  fLoading = true;
  fFilter->Allowed.clear();
  fFilter->Blocked.clear();
  const QUrl base = QUrl::fromLocalFile(fTemplatesFolder);
  fPage->ExpectNavigation();
  if (aHtml.toUtf8().size() <= DirectHtmlLimit) {
    fPage->setHtml(aHtml, base);
    fFilter->SetOwnFile(QString());
    fPageFile.reset();
    return;
  }
  // Too big to hand over directly: show it from a file of our own.
  auto file = std::make_unique<QTemporaryFile>(WithSlash(TempFolder()) + QStringLiteral("tolv_page_XXXXXX.html"));
  QString error;
  if (!file->open()) {
    error = file->errorString();
  } else {
    file->close();
    if (!WriteHtmlFile(file->fileName(), HtmlWithBase(aHtml, base), error))
      error = error.isEmpty() ? file->errorString() : error;
  }
  if (!error.isEmpty()) {
    fLoading = false;
    Ui().ShowErrorMessage(HtmlFileWriteError(file->fileName(), error));
    return;
  }
  fFilter->SetOwnFile(file->fileName());
  fPage->load(QUrl::fromLocalFile(file->fileName()));
  fPageFile = std::move(file);
}

void THtmlView::ShowFile(const QString &aFile) {
  fLoaded = false;
  fLoading = true;
  fFilter->Allowed.clear();
  fFilter->Blocked.clear();
  fFilter->SetOwnFile(aFile);
  fPageFile.reset();
  fPage->ExpectNavigation();
  fPage->load(QUrl::fromLocalFile(aFile));
}

bool THtmlView::WaitForLoad(int aTimeoutMs) {
  if (!fLoading)
    return fLoaded;
  QPointer<THtmlView> self(this);
  QEventLoop loop;
  connect(this, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
  // A view freed meanwhile (its tab closed by a signal's shutdown) ends the wait.
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer::singleShot(aTimeoutMs, &loop, &QEventLoop::quit);
  // Painting goes on; input waits, so nothing can close the view meanwhile.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return self && !fLoading && fLoaded;
}

void THtmlView::StartPrint(QPrinter *aPrinter, bool aRestoreMargins) {
  // A PDF file is written by the engine itself: vector text that can be
  // searched and copied, on the printer's page and margins. Paper gets the
  // page as images at the printer's resolution.
  if (aPrinter->outputFormat() == QPrinter::PdfFormat && !aPrinter->outputFileName().isEmpty()) {
    fPrinting = true;
    ShowBackground();
    fPage->printToPdf(aPrinter->outputFileName(), aPrinter->pageLayout());
  } else {
    StartImagePrint(aPrinter, aRestoreMargins);
  }
}

void THtmlView::StartImagePrint(QPrinter *aPrinter, bool aRestoreMargins) {
  fPrinting = true;
  ShowBackground();
  // The engine lays the page out on the printer's paint rect but scales each
  // page image to the paper's width and draws it at the margin: with side
  // margins the page grows past the paper's right edge. Without side
  // margins the image is the paper's width at its true size, so the side
  // margins go into the page itself while it prints.
  const QPageLayout::Unit units = aPrinter->pageLayout().units();
  const QMarginsF margins = aPrinter->pageLayout().margins();
  const QMarginsF mm = aPrinter->pageLayout().margins(QPageLayout::Millimeter);
  aPrinter->setPageMargins(QMarginsF(0, margins.top(), 0, margins.bottom()), units);
  const QString script =
      QStringLiteral("(function() { var s = document.createElement('style'); s.id = '%1';"
                     " s.textContent = '@media print { html { padding-left: %2mm !important;"
                     " padding-right: %3mm !important; } }';"
                     " (document.head || document.documentElement).appendChild(s); })()")
          .arg(PrintMarginStyleId, QString::number(mm.left(), 'f', 3), QString::number(mm.right(), 'f', 3));
  auto restore = std::make_shared<QMetaObject::Connection>();
  *restore = connect(this, &QWebEngineView::printFinished, this, [this, aPrinter, margins, units, restore,
                                                                        aRestoreMargins] {
    disconnect(*restore);
    if (aRestoreMargins)
      aPrinter->setPageMargins(margins, units);
    fPage->runJavaScript(QStringLiteral("(function() { var s = document.getElementById('%1');"
                                        " if (s) s.remove(); })()")
                             .arg(PrintMarginStyleId),
                         QWebEngineScript::ApplicationWorld);
  });
  fPage->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [view = QPointer<THtmlView>(this), aPrinter](const QVariant &) {
                         if (view)
                           view->print(aPrinter);
                       });
}

void THtmlView::LoadFinished(bool aOk) {
  if (!aOk && fPage->isLoading())
    return;  // a page replaced by a newer one: that one's end counts
  fPage->ClearExpectation();
  fLoading = false;
  fLoaded = aOk;
}

QMenu *THtmlView::CreateContextMenu() {
  auto *menu = new QMenu(this);
  menu->addAction(fPage->action(QWebEnginePage::Copy));
  menu->addAction(fPage->action(QWebEnginePage::SelectAll));
  return menu;
}

void THtmlView::contextMenuEvent(QContextMenuEvent *aEvent) {
  // Not the standard menu: it would offer back, forward, reload and source views.
  std::unique_ptr<QMenu> menu(CreateContextMenu());
  menu->exec(aEvent->globalPos());
}

// ---------------------------------------------------------------------------
QString HtmlWithBase(const QString &aHtml, const QUrl &aBase) {
  static const QRegularExpression baseTag(QStringLiteral(R"(<base\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (baseTag.match(aHtml).hasMatch())
    return aHtml;
  QString s = aHtml;
  s.insert(HeadInsertPosition(s),
           QStringLiteral("<base href=\"%1\">").arg(HtmlEscape(aBase.toString(QUrl::FullyEncoded))));
  return s;
}

QString HtmlWithTitle(const QString &aHtml, const QString &aTitle) {
  static const QRegularExpression titleTag(
      QStringLiteral(R"(<title\b[^>]*>(.*?)</title\s*>)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  QString s = aHtml;
  const QRegularExpressionMatch m = titleTag.match(s);
  if (m.hasMatch())
    s.replace(m.capturedStart(1), m.capturedLength(1), HtmlEscape(aTitle));
  else
    s.insert(HeadInsertPosition(s), QStringLiteral("<title>") + HtmlEscape(aTitle) + QStringLiteral("</title>"));
  return s;
}

bool LoadHtmlIntoBrowser(THtmlView *aView, const QString &aHtml, const QString &aTitle) {
  if (!aView)
    return false;
  QString page;
  if (!aHtml.trimmed().isEmpty())
    page = aTitle.trimmed().isEmpty() ? aHtml : HtmlWithTitle(aHtml, aTitle);
  const QPointer<THtmlView> view(aView);
  aView->ShowHtml(page);
  if (!aView->WaitForLoad()) {
    if (!view)
      return false; // closed while loading: nothing is left to show
    Ui().ShowErrorMessage(MSG_SHOW_FAIL);
    return false;
  }
  return true;
}

bool PrintBrowser(THtmlView *aView, const TPrinterSetup &aSetup) {
  if (!ReadyToPrint(aView))
    return false;
  return RunPrint(aView, NewPrinter(aSetup));
}

bool PrintBrowserWithDialog(THtmlView *aView, const TPrinterSetup &aSetup) {
  if (!ReadyToPrint(aView))
    return false;
  auto printer = NewPrinter(aSetup);
  const QPointer<THtmlView> view(aView);
  if (!Ui().ExecPrintDialog(printer.get(), aView->window()) || !view)
    return false; // cancelled, or the view closed with its tab meanwhile
  return RunPrint(aView, printer);
}

bool PreviewBrowser(THtmlView *aView, const TPrinterSetup &aSetup,
                    const std::function<void(QPrintPreviewDialog &)> &aPrepare) {
  if (!ReadyToPrint(aView))
    return false;
  // The dialog prints from the preview too, so it gets a printer like ours.
  auto printer = NewPrinter(aSetup);
  auto *dialog = new QPrintPreviewDialog(printer.get(), aView->window());
  QObject::connect(dialog, &QObject::destroyed, [printer] {});
  QPointer<QPrintPreviewDialog> dialogRef(dialog);
  // The preview places each page at the printer's paint rect as it is after
  // the page run, so the run leaves the side margins off; the next run puts
  // the ones the user had (or has chosen since) back first.
  auto userMargins = std::make_shared<std::optional<QMarginsF>>();
  QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, aView, [aView, userMargins](QPrinter *aPrinter) {
    // The preview's printer belongs to the dialog, which outlives the wait.
    if (aView->IsPrinting())
      return;
    const QPageLayout::Unit units = aPrinter->pageLayout().units();
    const QMarginsF now = aPrinter->pageLayout().margins();
    if (*userMargins && now == QMarginsF(0, (*userMargins)->top(), 0, (*userMargins)->bottom()))
      aPrinter->setPageMargins(**userMargins, units);
    *userMargins = aPrinter->pageLayout().margins();
    const bool toFile = aPrinter->outputFormat() == QPrinter::PdfFormat && !aPrinter->outputFileName().isEmpty();
    if (PrintAndWait(aView, aPrinter, nullptr, toFile) == TPrintResult::Failed)
      Ui().ShowErrorMessage(MSG_PRINT_FAIL);
  });
  if (aPrepare)
    aPrepare(*dialog);
  const QPointer<THtmlView> view(aView);
  Ui().ExecDialog(dialog);
  // The view may have closed with its tab while the preview was open.
  if (view && aView->IsPrinting() && dialogRef)
    // A render that outran its wait still paints on the dialog's printer.
    QObject::connect(aView, &QWebEngineView::printFinished, dialog, &QObject::deleteLater);
  else
    delete dialogRef.data();
  return true;
}

bool SaveBrowserAsHtml(THtmlView *aView, const QString &aFileName) {
  if (!aView)
    return false;
  if (!EnsureDocument(aView))
    return false;
  auto html = std::make_shared<std::optional<QString>>();
  QEventLoop loop;
  QPointer<QEventLoop> loopRef(&loop);
  aView->page()->toHtml([html, loopRef](const QString &aHtml) {
    *html = aHtml;
    if (loopRef)
      loopRef->quit();
  });
  if (!html->has_value()) {
    QTimer::singleShot(THtmlView::LoadTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!html->has_value()) {
    Ui().ShowErrorMessage(MSG_SAVE_FAIL);
    return false;
  }
  // The skin's surroundings are the screen's, not the page's.
  QString text = **html;
  text.remove(QRegularExpression(QStringLiteral("<style id=\"%1\">[^<]*</style>").arg(SkinSurroundId)));
  QString error;
  if (!WriteHtmlFile(aFileName.trimmed(), text, error)) {
    Ui().ShowErrorMessage(HtmlFileWriteError(aFileName, error));
    return false;
  }
  return true;
}

} // namespace vlk
