#pragma once
// The document editor: the HTML source of a document in a highlighting
// editor beside a live preview, printing of the page and of the source.
#include "shell/unitDataModules.h"
#include "shell/unitHtmlView.h"
#include "shell/itemTabContent.h"

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStandardItemModel;
class QTimer;
class QToolBar;
class QWidget;
class QsciScintilla;
class QsciScintillaBase;

// The placeholders a document may use; the preview fills them in.
enum TDocEditorConstant { decCategory, decTolvID, decTitle };
QString DocEditorConstantText(TDocEditorConstant aConstant);

// The page shown for a document: every "%VK_CATEGORY%", then "%VK_TOLV_ID%",
// then "%VK_TITLE%" replaced (case-sensitive, on the growing text) by the
// value as HTML text.
QString DocPreviewHtml(const QString &aDocument, const QString &aCategoryName,
                       const QString &aTolvID, const QString &aTitle);

// The header and footer macros of a source printout: $TITLE$, $PAGENUM$,
// $PAGECOUNT$, $DATE$ and $TIME$ (the date and time in the short formats of
// aLocale). Other text stays as written.
QString ExpandPrintMacros(const QString &aText, const QString &aTitle, int aPage, int aPageCount,
                          const QDateTime &aWhen, const QLocale &aLocale = QLocale());

// Prints the source of a document: line numbers, colouring on white, the
// title and page numbers in the header and the print date in the footer.
class TDocSourcePrinter : public QsciPrinter {
public:
  // Header line 1 (left, right) and footer line 2 (right).
  static const QString HeaderLeft;
  static const QString HeaderRight;
  static const QString FooterRight;
  // Distances from the paper edge in millimetres.
  static constexpr double MarginLeft = 25, MarginRight = 15, MarginTop = 25, MarginBottom = 25;
  static constexpr double HeaderPos = 15, FooterPos = 15;

  explicit TDocSourcePrinter(PrinterMode aMode = HighResolution);

  QString Title;
  QDateTime PrintTime; // taken when printing starts
  int PageCount() const { return fPageCount; }
  // The three texts of page aPage, macros filled.
  QStringList PageTexts(int aPage) const;

  void formatPage(QPainter &aPainter, bool aDrawing, QRect &aArea, int aPageNr) override;
  // Counts the pages, then prints the pages the print dialog asked for.
  // True when every page was printed.
  bool PrintDocument(QsciScintillaBase *aSource);

private:
  int fPageCount = 0;
};

// What the editor calls on its host (the workspace tabs), each given the tag.
struct TDocEditorHost {
  std::function<void(qint64)> Save;
  std::function<void(qint64)> UpdateRecObj;
  std::function<void(qint64)> LoadDocEditorData;
};

class TfrmDocEditor : public TRecipeItemEditor {
  Q_OBJECT
public:
  explicit TfrmDocEditor(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmDocEditor() override;

  // --- host calls
  void LoadData(TfrmTabs *aTabs, const vlk::TTolvaneRecipe &aItem) override;
  void FetchData(vlk::TTolvaneRecipe &aItem) override;
  void SetHost(TDocEditorHost aHost) { fHost = std::move(aHost); }
  const TDocEditorHost &Host() const { return fHost; }

  // True posts WM_RECIPE_NEED_TO_SAVE every time (the tab re-renders);
  // false posts WM_RECIPE_SAVED only when the flag was set. Nothing while
  // loading; LoadData clears the flag without a message, so loading or
  // reloading an editor never clears the unsaved flag of its tab.
  void SetNeedToSave(bool aValue) override;

  // --- values
  QString TolvID() const;
  void SetTolvID(const QString &aValue);
  QString Title() const;
  void SetTitle(const QString &aValue);
  qint64 CategoryID() const { return fCategoryID; }
  void SetCategoryID(qint64 aValue);
  QString CategoryName() const;
  QString Notes() const;
  void SetNotes(const QString &aValue);
  QString Document() const;
  void SetDocument(const QString &aValue);
  QString Template() const { return fTemplate; }
  void SetTemplate(const QString &aValue) { fTemplate = aValue; }
  bool IsPreviewLeft() const { return fIsPreviewLeft; }
  int SplitterPercent() const { return fSplitterPercent; }

  bool IsLoading = false;

  // --- operations
  void Clear();
  void InsertConstant(TDocEditorConstant aConstant);
  bool LoadTemplate();
  // Hands the page with the placeholders filled to the preview now; it
  // loads without holding up input.
  void Preview();
  // Edits ask for a preview this long after the last one.
  static constexpr int PreviewDelayMs = 300;
  void SchedulePreview();
  bool PreviewPending() const;
  // Runs a scheduled preview at once (before printing the page).
  void FlushPreview();
  void RefreshScreen(bool aUpdatePreview);
  void AdaptSkinChange();
  // The caption without the unsaved mark: Tolv ID, " - ", title.
  QString BaseCaption() const;
  // The title a source printout carries.
  QString SourcePrintTitle() const;
  // The page last handed to the preview.
  QString LastPreviewHtml() const { return fLastPreviewHtml; }
  // Lets tests and callers prepare the printer (e.g. PDF output).
  void SetPrinterSetup(vlk::TPrinterSetup aSetup) { fPrinterSetup = std::move(aSetup); }
  // Re-reads the category list from the recipe database.
  void LoadCategories();
  // The header and footer texts of page 1 and the page count of the last
  // source printout.
  QStringList LastSourcePrintTexts() const { return fLastSourcePrint; }
  int LastSourcePageCount() const { return fLastSourcePageCount; }

  // --- controls and actions
  QSplitter *splitterBase = nullptr;
  QWidget *pnlLeft = nullptr;
  QWidget *pnlRight = nullptr;
  vlk::THtmlView *WebBrowser = nullptr;
  QLineEdit *edTolvID = nullptr;
  QLineEdit *edTitle = nullptr;
  QComboBox *cbCategory = nullptr;
  QPlainTextEdit *memoNotes = nullptr;
  QsciScintilla *editor = nullptr;
  QToolBar *tbMain = nullptr;
  QMenu *pmEditor = nullptr;
  QMenu *pmInsert = nullptr;

  QAction *actionDocPrint = nullptr;
  QAction *actionDocPrintPreview = nullptr;
  QAction *actionSrcPrint = nullptr;
  QAction *actionSwapPanes = nullptr;
  QAction *actionSave = nullptr;
  QAction *actionReloadDoc = nullptr;
  QAction *actionClearDoc = nullptr;

  QAction *actionCopy = nullptr;
  QAction *actionCut = nullptr;
  QAction *actionPaste = nullptr;
  QAction *actionDelete = nullptr;
  QAction *actionUndo = nullptr;
  QAction *actionRedo = nullptr;
  QAction *actionInsertCategory = nullptr;
  QAction *actionInsertTolvID = nullptr;
  QAction *actionInsertTitle = nullptr;

  // Enables the context menu's commands for the current state.
  void UpdateEditorMenu();

protected:
  void HandleMessage(const vlk::TVLKMessageEvent &m) override;
  void showEvent(QShowEvent *aEvent) override;
  void closeEvent(QCloseEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  void CreateControls();
  void CreateActions();
  void ConfigureEditor();
  void RestoreLayout();
  void SaveLayout();
  void ApplySplitterPercent();
  void SwapPanes();
  void FieldChanged(bool aUpdatePreview);
  void ClearNeedToSaveSilently();
  void PrintSource();
  void ReloadDoc();
  void ClearDoc();
  void SaveDoc();
  void ShowCategory();

  TDataModules fModules;
  TDocEditorHost fHost;
  QStandardItemModel *fCategories = nullptr;
  qint64 fCategoryID = 0;
  qint64 fLoadedCategoryID = 0;
  QString fLoadedCategoryName; // shown while the id is not in the list
  QString fTemplate;
  bool fIsPreviewLeft = true;
  int fSplitterPercent = 33;
  bool fLayoutSaved = false;
  QTimer *fPreviewTimer = nullptr;
  QString fLastPreviewHtml;
  vlk::TPrinterSetup fPrinterSetup;
  QStringList fLastSourcePrint;
  int fLastSourcePageCount = 0;
};
