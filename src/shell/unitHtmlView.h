#pragma once
// The embedded HTML view of recipe, document and meal pages, and the browser
// operations over it (show, print, preview, save). The view runs no scripts,
// follows no links and loads nothing but the page itself and files of the
// templates folder (stylesheets, logos beside a template).

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QMenu;
class QPrinter;
class QPrintPreviewDialog;
class QTemporaryFile;

namespace vlk {

// Decides which URLs a page may load: its own content (data:, about:), the
// file it was loaded from, and files inside the allowed folder.
class THtmlRequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
public:
  explicit THtmlRequestFilter(QObject *aParent = nullptr);

  void SetAllowedFolder(const QString &aFolder);
  QString AllowedFolder() const { return fFolder; }
  void SetOwnFile(const QString &aFile);
  bool IsAllowed(const QUrl &aUrl) const;

  void interceptRequest(QWebEngineUrlRequestInfo &aInfo) override;

  // What the shown page asked for (files and refusals), for diagnostics.
  QList<QUrl> Allowed;
  QList<QUrl> Blocked;

signals:
  void requestBlocked(const QUrl &aUrl);

private:
  QString fFolder;   // canonical, with a trailing "/"
  QString fOwnFile;  // canonical
};

// A page that only goes where the program sends it.
class THtmlPage : public QWebEnginePage {
  Q_OBJECT
public:
  THtmlPage(QWebEngineProfile *aProfile, THtmlRequestFilter *aFilter, QObject *aParent = nullptr);

  // The program is about to load the main frame itself.
  void ExpectNavigation() { fExpected = true; }
  void ClearExpectation() { fExpected = false; }
  // Main frame: only the loads the program started; frames: allowed URLs
  // loaded by the page itself; never links, forms, history, reloads, redirects.
  static bool IsNavigationAllowed(const THtmlRequestFilter &aFilter, const QUrl &aUrl,
                                  NavigationType aType, bool aIsMainFrame, bool aExpected);

protected:
  bool acceptNavigationRequest(const QUrl &aUrl, NavigationType aType, bool aIsMainFrame) override;

private:
  THtmlRequestFilter *fFilter;
  bool fExpected = false;
};

class THtmlView : public QWebEngineView {
  Q_OBJECT
public:
  explicit THtmlView(QWidget *aParent = nullptr);
  ~THtmlView() override;

  // The folder whose files pages may use; relative links resolve against it.
  // Default: DefaultTemplatesFolder().
  void SetTemplatesFolder(const QString &aFolder);
  QString TemplatesFolder() const;
  static void SetDefaultTemplatesFolder(const QString &aFolder);
  static QString DefaultTemplatesFolder();  // set one, else the data folder's "Templates/"
  // Where pages too big to hand over directly are written while shown.
  static void SetTempFolder(const QString &aFolder);
  static QString TempFolder();

  // Starts showing a page (asynchronously).
  void ShowHtml(const QString &aHtml);
  // Starts showing a page file the program wrote (asynchronously); the file
  // must stay until the page has loaded. See HtmlWithBase for its links.
  void ShowFile(const QString &aFile);
  // Waits, keeping the window painted, until the page has loaded or the
  // timeout passed; true when a document is shown.
  bool WaitForLoad(int aTimeoutMs = LoadTimeoutMs);
  bool IsLoading() const { return fLoading; }
  bool HasDocument() const { return fLoaded; }
  bool IsPrinting() const { return fPrinting; }

  // Renders the page to a printer; the printer must live until printFinished.
  // aRestoreMargins false leaves an image print's printer without side margins.
  void StartPrint(QPrinter *aPrinter, bool aRestoreMargins = true);
  // Renders the page as images at the printer's resolution (paper, preview),
  // each page at its true size inside the printer's margins.
  void StartImagePrint(QPrinter *aPrinter, bool aRestoreMargins = true);

  // The right-click menu: copying only (no back, forward, reload or source view).
  QMenu *CreateContextMenu();

  // The view's surroundings take the skin's "LayoutControlColor"; the page
  // itself stays as printed.
  void AdaptSkinChange();

  THtmlRequestFilter *Filter() const { return fFilter; }
  THtmlPage *Page() const { return fPage; }

  static constexpr int LoadTimeoutMs = 15000;
  static constexpr int PrintTimeoutMs = 120000;
  // Pages above this many UTF-8 bytes go through a temporary file.
  static constexpr qsizetype DirectHtmlLimit = 600 * 1024;

protected:
  void contextMenuEvent(QContextMenuEvent *aEvent) override;

private:
  void LoadFinished(bool aOk);
  // The skin's colour behind the page on screen, white while printing.
  void ShowBackground();

  THtmlRequestFilter *fFilter;
  THtmlPage *fPage;
  QString fTemplatesFolder;
  std::unique_ptr<QTemporaryFile> fPageFile;
  bool fLoading = false;
  bool fLoaded = false;
  bool fPrinting = false;
};

// The page with its <title> set to aTitle (escaped); added when missing.
QString HtmlWithTitle(const QString &aHtml, const QString &aTitle);
// The page with a <base> tag, so that a copy shown from a file elsewhere
// keeps resolving its relative links at aBase; a page with one stays as it is.
QString HtmlWithBase(const QString &aHtml, const QUrl &aBase);

// Optional printer set-up before printing (e.g. a file for PDF output).
using TPrinterSetup = std::function<void(QPrinter &)>;

// Shows the HTML text as the view's document (an empty text gives an empty
// page) and sets the title when one is given; true once it is shown.
bool LoadHtmlIntoBrowser(THtmlView *aView, const QString &aHtml, const QString &aTitle);
// Prints the page on the default printer without asking.
bool PrintBrowser(THtmlView *aView, const TPrinterSetup &aSetup = {});
// Prints after the user confirmed the print dialog.
bool PrintBrowserWithDialog(THtmlView *aView, const TPrinterSetup &aSetup = {});
// Opens a print preview of the page (from which it can be printed);
// aPrepare may add to the dialog before it shows.
bool PreviewBrowser(THtmlView *aView, const TPrinterSetup &aSetup = {},
                    const std::function<void(QPrintPreviewDialog &)> &aPrepare = {});
// Writes the shown document to a file (UTF-8).
bool SaveBrowserAsHtml(THtmlView *aView, const QString &aFileName);

} // namespace vlk
