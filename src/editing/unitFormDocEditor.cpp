/*
 * Edits one document item: an HTML source pane next to a rendered preview, with fields for Tolv
 * ID, title, category and notes. LoadData fills the controls under IsLoading and clears the
 * unsaved flag without notifying receivers. Each later edit goes through FieldChanged, which marks
 * the item unsaved, refreshes the caption and restarts a single-shot timer that renders
 * DocPreviewHtml. FetchData copies the fields back only while changes are unsaved, and save,
 * reload and close reach the owning tabs through the fHost callbacks. TDocSourcePrinter prints the
 * source in two passes, first measuring the pages and then drawing the chosen range. Window
 * geometry, splitter share and pane order are stored in the system data module.
 */
#include "editing/unitFormDocEditor.h"

#include "editing/editingCatalogue.h"

#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/recipeHtml.h"
#include "model/uiService.h"
#include "shell/unitFormTabs.h"
#include "model/unitVLKMessages.h"
#include "shell/skinLook.h"
#include "shell/unitWinUtilities.h"
#include "widgets/skinController.h"
#include "widgets/waitCursor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace vlk;

namespace {

// Each category tree item stores its id under this role, and ShowCategory searches by it.
constexpr int kCategoryIdRole = Qt::UserRole + 1;

const QString kReloadQuestion =
    QStringLiteral("This will restore your document to the last saved state.  Do you wish to continue?");
const QString kClearQuestion = QStringLiteral("Are you sure you want to clear the document?");

// Courier New, or the desktop's fixed-pitch font where it is missing. The
// family is resolved here: the editor hands plain family names on, without
// the hint that would pick a fixed-pitch substitute.
QFont EditorFont() {
  // Computed once and reused by every later call.
  static const QFont font = [] {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    const QFontInfo info(f);
    // QFontInfo reports the family actually matched. That family is kept only if it is
    // fixed-pitch; otherwise the system's fixed font is used.
    QFont chosen = info.fixedPitch() ? QFont(info.family()) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    chosen.setPointSize(10);
    chosen.setFixedPitch(true);
    return chosen;
  }();
  return font;
}

// Built on each call; the source print and its header and footer use this font.
QFont PrintFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

int MmToPixels(double aMm, const QPaintDevice *aDevice) {
  // 25.4 mm to an inch: for example, 10 mm at 300 dpi gives 118.1, which rounds to 118 pixels.
  return qRound(aMm * aDevice->logicalDpiY() / 25.4);
}

} // namespace

// ---------------------------------------------------------------------------
QString DocEditorConstantText(TDocEditorConstant aConstant) {
  switch (aConstant) {
  case decCategory:
    return VK_CATEGORY;
  case decTolvID:
    return VK_TOLV_ID;
  case decTitle:
    return VK_TITLE;
  }
  // Any value outside the enum yields an empty string.
  return {};
}

QString DocPreviewHtml(const QString &aDocument, const QString &aCategoryName, const QString &aTolvID,
                       const QString &aTitle) {
  // Each value is HTML-escaped before insertion, so names and ids show as text and not as markup.
  QString page = aDocument;
  // In this order, on the growing text, as the tab renders the document.
  page.replace(VK_CATEGORY, HtmlEscape(aCategoryName));
  page.replace(VK_TOLV_ID, HtmlEscape(aTolvID));
  page.replace(VK_TITLE, HtmlEscape(aTitle));
  return page;
}

QString ExpandPrintMacros(const QString &aText, const QString &aTitle, int aPage, int aPageCount,
                          const QDateTime &aWhen, const QLocale &aLocale) {
  const QHash<QString, QString> values{
      {QStringLiteral("TITLE"), aTitle},
      {QStringLiteral("PAGENUM"), QString::number(aPage)},
      {QStringLiteral("PAGECOUNT"), QString::number(aPageCount)},
      {QStringLiteral("DATE"), aLocale.toString(aWhen.date(), QLocale::ShortFormat)},
      {QStringLiteral("TIME"), aLocale.toString(aWhen.time(), QLocale::ShortFormat)},
  };
  // One pass over the text: a value is never scanned for macros itself.
  QString out;
  // Names are case-sensitive, and an unknown name leaves its '$' as text. For example, "$5
  // $TITLE$" with title T: "5 " is no name, so "$" is copied and the scan resumes after it, giving
  // "$5 T".
  qsizetype i = 0;
  while (i < aText.size()) {
    const qsizetype open = aText.indexOf(QLatin1Char('$'), i);
    if (open < 0) {
      out += aText.mid(i);
      break;
    }
    out += aText.mid(i, open - i);
    const qsizetype close = aText.indexOf(QLatin1Char('$'), open + 1);
    // A '$' with no closing '$' is treated like an unknown name.
    const auto it = close < 0 ? values.cend() : values.constFind(aText.mid(open + 1, close - open - 1));
    if (it == values.cend()) {
      out += QLatin1Char('$');
      i = open + 1;
    } else {
      out += it.value();
      i = close + 1;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
const QString TDocSourcePrinter::HeaderLeft = QStringLiteral("$TITLE$");
const QString TDocSourcePrinter::HeaderRight = QStringLiteral("Page: $PAGENUM$ of $PAGECOUNT$");
const QString TDocSourcePrinter::FooterRight = QStringLiteral("Print Date: $DATE$. Time: $TIME$");

TDocSourcePrinter::TDocSourcePrinter(PrinterMode aMode) : QsciPrinter(aMode) {
  // The paper edge to the header and footer lines; the text keeps the
  // larger top and bottom margins (see formatPage).
  setPageMargins(QMarginsF(MarginLeft, HeaderPos, MarginRight, FooterPos), QPageLayout::Millimeter);
}

QStringList TDocSourcePrinter::PageTexts(int aPage) const {
  // Order matters: formatPage reads the header left, header right and footer texts at indexes 0, 1
  // and 2. The page count comes from the measuring pass of PrintDocument.
  QStringList out;
  for (const QString &t : {HeaderLeft, HeaderRight, FooterRight})
    out << ExpandPrintMacros(t, Title, aPage, fPageCount, PrintTime);
  return out;
}

void TDocSourcePrinter::formatPage(QPainter &aPainter, bool aDrawing, QRect &aArea, int aPageNr) {
  const QPaintDevice *dev = aPainter.device();
  // Each band is the gap between the header or footer line and the text margin, converted to
  // pixels for this device.
  const int headerBand = MmToPixels(MarginTop - HeaderPos, dev);
  const int footerBand = MmToPixels(MarginBottom - FooterPos, dev);
  const QRect page = aArea;
  aArea.setTop(page.top() + headerBand);
  aArea.setBottom(page.bottom() - footerBand);
  // In the measuring pass only the text area is narrowed, so the same page breaks result when
  // drawing.
  if (!aDrawing)
    return;
  const QStringList texts = PageTexts(aPageNr);
  aPainter.save();
  aPainter.setFont(PrintFont());
  aPainter.setPen(Qt::black);
  // const_cast is needed because QFontMetrics takes a non-const paint device.
  const int lineHeight = QFontMetrics(PrintFont(), const_cast<QPaintDevice *>(dev)).height();
  const QRect header(page.left(), page.top(), page.width(), lineHeight);
  // Both header texts share one rectangle: the title goes on the left and the page count on the
  // right.
  aPainter.drawText(header, Qt::AlignLeft | Qt::AlignTop, texts[0]);
  aPainter.drawText(header, Qt::AlignRight | Qt::AlignTop, texts[1]);
  // The second footer line ends at the footer position.
  const QRect footer2(page.left(), page.bottom() - lineHeight + 1, page.width(), lineHeight);
  aPainter.drawText(footer2, Qt::AlignRight | Qt::AlignBottom, texts[2]);
  aPainter.restore();
}

bool TDocSourcePrinter::PrintDocument(QsciScintillaBase *aSource) {
  if (!aSource)
    return false;
  // One time for the whole job, so every page footer shows the same date and time.
  PrintTime = QDateTime::currentDateTime();
  aSource->SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, magnification());
  aSource->SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, static_cast<long>(wrapMode()));
  // SCI_GETLENGTH counts bytes, and the SCI_FORMATRANGE positions below use the same units.
  const long endPos = aSource->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);

  QPainter painter;
  if (!painter.begin(this))
    return false;
  const QRect pageArea(0, 0, width(), height());

  // First the pages are only measured, so the header can name their count.
  int pages = 0;
  long pos = 0;
  // The loop runs at least once, so an empty document still counts one page.
  do {
    QRect area = pageArea;
    formatPage(painter, false, area, pages + 1);
    const long next = aSource->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, false, &painter, area, pos, endPos);
    ++pages;
    // Guards against a page that holds no text while text remains; without it the loop would never
    // end.
    if (next <= pos && pos < endPos) {
      painter.end();
      return false; // the page holds no text at all
    }
    pos = next;
  } while (pos < endPos);
  fPageCount = pages;

  // A value of 0 means no bound was set, so the whole document prints.
  const int from = fromPage();
  const int to = toPage();
  bool first = true;
  pos = 0;
  // Every page is formatted again, but only the pages in range are drawn. Skipped pages still
  // advance pos, so a range starting at page 3 begins at the right text.
  for (int pg = 1; pg <= pages; ++pg) {
    const bool render = (from <= 0 || pg >= from) && (to <= 0 || pg <= to);
    if (render) {
      // newPage comes only between drawn pages, never before the first, so no blank leading sheet
      // appears.
      if (!first && !newPage()) {
        painter.end();
        return false;
      }
      first = false;
    }
    QRect area = pageArea;
    formatPage(painter, render, area, pg);
    pos = aSource->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, render, &painter, area, pos, endPos);
  }
  return painter.end();
}

// ---------------------------------------------------------------------------
TfrmDocEditor::TfrmDocEditor(const TDataModules &aModules, QWidget *aParent)
    : TRecipeItemEditor(aParent), fModules(aModules) {
  setObjectName(QStringLiteral("frmDocEditor"));
  // Raised while the controls are built and the categories loaded, so their change signals do not
  // mark the item unsaved.
  IsLoading = true;
  fPreviewTimer = new QTimer(this);
  fPreviewTimer->setSingleShot(true);
  fPreviewTimer->setInterval(PreviewDelayMs);
  connect(fPreviewTimer, &QTimer::timeout, this, [this] { Preview(); });
  CreateActions();
  CreateControls();
  resize(1000, 700);
  if (const QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  LoadCategories();
  RestoreLayout();
  IsLoading = false;
  // No preview yet: the source is empty until LoadData or the template fills it.
  RefreshScreen(false);
  connect(&vlk::TSkinController::Instance(), &vlk::TSkinController::skinChanged, this,
          &TfrmDocEditor::AdaptSkinChange);
}

// The layout is saved here only when no close has saved it already.
TfrmDocEditor::~TfrmDocEditor() {
  // Closing wrote the layout already; a later write would undo what an
  // editor opened since has stored.
  if (!fLayoutSaved)
    SaveLayout();
}

void TfrmDocEditor::CreateActions() {
  auto make = [this](const QString &aName, const QString &aCaption) {
    auto *a = new QAction(aCaption, this);
    a->setObjectName(aName);
    return a;
  };
  actionDocPrint = make(QStringLiteral("actionDocPrint"), QStringLiteral("Print Doc..."));
  actionDocPrintPreview = make(QStringLiteral("actionDocPrintPreview"), QStringLiteral("Preview Doc..."));
  actionSrcPrint = make(QStringLiteral("actionSrcPrint"), QStringLiteral("Print Src..."));
  actionSwapPanes = make(QStringLiteral("actionSwapPanes"), QStringLiteral("Swap Panes"));
  actionSave = make(QStringLiteral("actionSave"), QStringLiteral("Save"));
  actionReloadDoc = make(QStringLiteral("actionReloadDoc"), QStringLiteral("Reload"));
  actionClearDoc = make(QStringLiteral("actionClearDoc"), QStringLiteral("Clear Doc"));
  actionSave->setEnabled(false);
  // Window keys, named in the tooltips; the tool bar puts the actions in the window.
  const std::pair<QAction *, QKeySequence> keys[] = {{actionSave, QKeySequence::Save},
                                                     {actionReloadDoc, QKeySequence(Qt::Key_F5)},
                                                     {actionDocPrint, QKeySequence::Print}};
  // The tooltip adds the native key text in parentheses, for example "Print Doc" followed by the
  // platform's print key.
  for (const auto &[action, key] : keys) {
    action->setShortcut(key);
    QString text = action->text();
    text.remove(QStringLiteral("..."));
    action->setToolTip(text + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                       QLatin1Char(')'));
  }
  addActions({actionSave, actionReloadDoc, actionDocPrint});

  // The page printed is the text as it stands, not the last preview.
  connect(actionDocPrint, &QAction::triggered, this, [this] {
    FlushPreview();
    PrintBrowserWithDialog(WebBrowser, fPrinterSetup);
  });
  connect(actionDocPrintPreview, &QAction::triggered, this, [this] {
    FlushPreview();
    PreviewBrowser(WebBrowser, fPrinterSetup);
  });
  connect(actionSrcPrint, &QAction::triggered, this, [this] { PrintSource(); });
  connect(actionSwapPanes, &QAction::triggered, this, [this] { SwapPanes(); });
  connect(actionSave, &QAction::triggered, this, [this] { SaveDoc(); });
  connect(actionReloadDoc, &QAction::triggered, this, [this] { ReloadDoc(); });
  connect(actionClearDoc, &QAction::triggered, this, [this] { ClearDoc(); });

  // Context menu of the source editor. The editor handles the keys itself;
  // the shortcuts here only show them.
  auto menuAction = [this, &make](const QString &aName, const QString &aCaption, const QKeySequence &aKey) {
    QAction *a = make(aName, aCaption);
    a->setShortcut(aKey);
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
  };
  actionCopy = menuAction(QStringLiteral("actionCopy"), QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
  actionCut = menuAction(QStringLiteral("actionCut"), QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")));
  actionPaste = menuAction(QStringLiteral("actionPaste"), QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")));
  actionDelete = menuAction(QStringLiteral("actionDelete"), QStringLiteral("Delete"), {});
  actionUndo = menuAction(QStringLiteral("actionUndo"), QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
  actionRedo = menuAction(QStringLiteral("actionRedo"), QStringLiteral("Redo"),
                          QKeySequence(QStringLiteral("Shift+Ctrl+Z")));
  actionInsertCategory = make(QStringLiteral("actionInsertCategory"), QStringLiteral("Category"));
  actionInsertTolvID = make(QStringLiteral("actionInsertTolvID"), QStringLiteral("TolvID"));
  actionInsertTitle = make(QStringLiteral("actionInsertTitle"), QStringLiteral("Title"));

  pmEditor = new QMenu(this);
  pmEditor->setObjectName(QStringLiteral("pmEditor"));
  pmEditor->addActions({actionCopy, actionCut, actionPaste, actionDelete});
  pmEditor->addSeparator();
  pmEditor->addActions({actionUndo, actionRedo});
  pmEditor->addSeparator();
  pmInsert = pmEditor->addMenu(QStringLiteral("Insert"));
  pmInsert->setObjectName(QStringLiteral("pmInsert"));
  pmInsert->addActions({actionInsertCategory, actionInsertTolvID, actionInsertTitle});
  connect(pmEditor, &QMenu::aboutToShow, this, [this] { UpdateEditorMenu(); });

  connect(actionCopy, &QAction::triggered, this, [this] { editor->copy(); });
  connect(actionCut, &QAction::triggered, this, [this] { editor->cut(); });
  connect(actionPaste, &QAction::triggered, this, [this] {
    // The undo bracket makes a paste undo as one step.
    editor->beginUndoAction();
    editor->paste();
    editor->endUndoAction();
  });
  connect(actionDelete, &QAction::triggered, this, [this] {
    editor->beginUndoAction();
    editor->removeSelectedText();
    editor->endUndoAction();
  });
  connect(actionUndo, &QAction::triggered, this, [this] { editor->undo(); });
  connect(actionRedo, &QAction::triggered, this, [this] { editor->redo(); });
  connect(actionInsertCategory, &QAction::triggered, this, [this] { InsertConstant(decCategory); });
  connect(actionInsertTolvID, &QAction::triggered, this, [this] { InsertConstant(decTolvID); });
  connect(actionInsertTitle, &QAction::triggered, this, [this] { InsertConstant(decTitle); });
}

void TfrmDocEditor::CreateControls() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  tbMain = new QToolBar(this);
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbMain->addActions({actionDocPrint, actionDocPrintPreview, actionSrcPrint, actionSwapPanes, actionSave,
                      actionReloadDoc, actionClearDoc});
  root->addWidget(tbMain);

  splitterBase = new QSplitter(Qt::Horizontal, this);
  splitterBase->setObjectName(QStringLiteral("splitterBase"));
  root->addWidget(splitterBase, 1);

  pnlLeft = new QWidget(splitterBase);
  pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
  auto *leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  WebBrowser = new THtmlView(pnlLeft);
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  leftLayout->addWidget(WebBrowser);

  pnlRight = new QWidget(splitterBase);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  auto *rightLayout = new QVBoxLayout(pnlRight);
  rightLayout->setContentsMargins(4, 4, 4, 4);
  auto *group = new QGroupBox(QStringLiteral(" General Information"), pnlRight);
  group->setObjectName(QStringLiteral("grpGeneral"));
  auto *form = new QFormLayout(group);
  edTolvID = new QLineEdit(group);
  edTolvID->setObjectName(QStringLiteral("edTolvID"));
  // The maximum lengths limit what the fields accept: 24 characters for the id and 254 for the
  // title.
  edTolvID->setMaxLength(24);
  edTolvID->setPlaceholderText(QStringLiteral("Tolv ID"));
  edTitle = new QLineEdit(group);
  edTitle->setObjectName(QStringLiteral("edTitle"));
  edTitle->setMaxLength(254);
  edTitle->setPlaceholderText(QStringLiteral("Document Title"));
  cbCategory = new QComboBox(group);
  cbCategory->setObjectName(QStringLiteral("cbCategory"));
  fCategories = new QStandardItemModel(this);
  cbCategory->setModel(fCategories);
  // A tree view as the combo's popup shows the nested categories; ShowCategory is needed to select
  // a nested one.
  auto *tree = new QTreeView(cbCategory);
  tree->setHeaderHidden(true);
  tree->setItemsExpandable(true);
  cbCategory->setView(tree);
  memoNotes = new QPlainTextEdit(group);
  memoNotes->setObjectName(QStringLiteral("memoNotes"));
  memoNotes->setFixedHeight(64);
  form->addRow(QStringLiteral(" Tolv ID: "), edTolvID);
  form->addRow(QStringLiteral(" Title: "), edTitle);
  form->addRow(QStringLiteral(" Category: "), cbCategory);
  form->addRow(QStringLiteral(" Notes: "), memoNotes);
  rightLayout->addWidget(group);

  editor = new QsciScintilla(pnlRight);
  editor->setObjectName(QStringLiteral("editor"));
  ConfigureEditor();
  rightLayout->addWidget(editor, 1);

  splitterBase->addWidget(pnlLeft);
  splitterBase->addWidget(pnlRight);

  connect(edTolvID, &QLineEdit::textChanged, this, [this] { FieldChanged(true); });
  connect(edTitle, &QLineEdit::textChanged, this, [this] { FieldChanged(true); });
  // Notes do not appear in the page, so a notes change skips the preview.
  connect(memoNotes, &QPlainTextEdit::textChanged, this, [this] { FieldChanged(false); });
  connect(editor, &QsciScintilla::textChanged, this, [this] { FieldChanged(true); });
  // An entry without an id, such as no selection, or a reselected id changes nothing.
  connect(cbCategory, &QComboBox::currentIndexChanged, this, [this] {
    const QVariant id = cbCategory->currentData(kCategoryIdRole);
    if (!id.isValid() || id.toLongLong() == fCategoryID)
      return;
    fCategoryID = id.toLongLong();
    FieldChanged(true);
  });
  // Stores the first pane's share as a percentage: sizes 300 and 700 give 30.
  connect(splitterBase, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = splitterBase->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total > 0)
      fSplitterPercent = qRound(100.0 * sizes.value(0) / total);
  });
  // Only these three fields are filtered, for the Enter cycle in eventFilter.
  for (QWidget *w : {static_cast<QWidget *>(edTolvID), static_cast<QWidget *>(edTitle),
                     static_cast<QWidget *>(cbCategory)})
    w->installEventFilter(this);
}

void TfrmDocEditor::ConfigureEditor() {
  editor->setUtf8(true);
  editor->setEolMode(QsciScintilla::EolUnix);
  auto *lexer = new QsciLexerHTML(editor);
  lexer->setDefaultFont(EditorFont());
  editor->setLexer(lexer);
  // Every style, described by the lexer or not (its own fonts for scripts
  // and comments are proportional and would break the grid); set once the
  // editor listens, so each reaches it.
  for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style)
    lexer->setFont(EditorFont(), style);
  editor->setFont(EditorFont());
  editor->setMarginsFont(EditorFont());
  editor->setMarginType(0, QsciScintilla::NumberMargin);
  editor->setMarginLineNumbers(0, true);
  // The margin is wide enough for six digits of line numbers.
  editor->setMarginWidth(0, QStringLiteral("000000"));
  editor->setTabWidth(2);
  editor->setIndentationsUseTabs(true);
  // The editor's own menu is replaced by pmEditor.
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &aPos) { pmEditor->popup(editor->mapToGlobal(aPos)); });
}

// ---------------------------------------------------------------------------
void TfrmDocEditor::LoadCategories() {
  // IsLoading is raised so that rebuilding the model, which moves the combo's index, is not taken
  // as an edit.
  const bool wasLoading = IsLoading;
  IsLoading = true;
  fCategories->clear();
  TdmTolvRec *db = fModules.dmTolvRec;
  if (db && db->Connected()) {
    struct TRow {
      qint64 id, parent;
      QString title;
    };
    QVector<TRow> rows;
    for (const TCategoryEntry &c : TTolvRecCatalogue(db).Categories())
      rows.push_back({c.ID, c.ParentID, c.Title});
    // The tree below the root value 0, siblings in title order; rows that
    // do not reach the root are left out (and a cycle cannot loop).
    QHash<qint64, QVector<int>> children;
    // Row indexes are grouped by parent id, keeping the catalogue order within each group.
    for (int i = 0; i < rows.size(); ++i)
      children[rows[i].parent].push_back(i);
    QSet<qint64> placed;
    // The placed set lets each id appear once. A repeated id or a cycle therefore stops the
    // recursion, and rows whose parents never reach 0 are never visited.
    std::function<void(qint64, QStandardItem *)> add = [&](qint64 aParent, QStandardItem *aInto) {
      for (int i : children.value(aParent)) {
        if (placed.contains(rows[i].id))
          continue;
        placed.insert(rows[i].id);
        auto *item = new QStandardItem(rows[i].title);
        item->setData(int(rows[i].id), kCategoryIdRole);
        item->setEditable(false);
        aInto->appendRow(item);
        add(rows[i].id, item);
      }
    };
    // Top-level categories are those whose parent id is 0.
    add(0, fCategories->invisibleRootItem());
  }
  if (auto *tree = qobject_cast<QTreeView *>(cbCategory->view()))
    tree->expandAll();
  // Reselects the current id in the rebuilt tree, or clears the selection when the id is missing.
  ShowCategory();
  IsLoading = wasLoading;
}

void TfrmDocEditor::ShowCategory() {
  // An empty model skips the search, which needs a valid start index.
  const QModelIndexList found =
      fCategories->rowCount() == 0
          ? QModelIndexList()
          : fCategories->match(fCategories->index(0, 0), kCategoryIdRole, fCategoryID, 1,
                               Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) {
    // With no match nothing is shown, while fCategoryID keeps its value; CategoryName covers that
    // case.
    cbCategory->setCurrentIndex(-1);
    return;
  }
  // A nested row becomes current through its parent as the combo's root.
  cbCategory->setRootModelIndex(found.first().parent());
  cbCategory->setCurrentIndex(found.first().row());
  // The root is reset so the popup again lists the whole tree.
  cbCategory->setRootModelIndex(QModelIndex());
}

// ---------------------------------------------------------------------------
QString TfrmDocEditor::TolvID() const { return edTolvID->text(); }

void TfrmDocEditor::SetTolvID(const QString &aValue) {
  // Setting only on a difference avoids a textChanged signal and so a false unsaved mark.
  if (edTolvID->text() != aValue)
    edTolvID->setText(aValue);
}

QString TfrmDocEditor::Title() const { return edTitle->text(); }

void TfrmDocEditor::SetTitle(const QString &aValue) {
  if (edTitle->text() != aValue)
    edTitle->setText(aValue);
}

void TfrmDocEditor::SetCategoryID(qint64 aValue) {
  // Returns early only when both the stored id and the shown entry already match.
  if (aValue == fCategoryID && cbCategory->currentData(kCategoryIdRole).toLongLong() == aValue)
    return;
  fCategoryID = aValue;
  {
    const bool wasLoading = IsLoading;
    IsLoading = true;
    // Done under IsLoading so the combo's index handler does not record the id a second time.
    ShowCategory();
    IsLoading = wasLoading;
  }
  // FieldChanged does nothing while loading, so during LoadData this only updates the display.
  FieldChanged(true);
}

// The combo's text is used only when it shows the stored id.
QString TfrmDocEditor::CategoryName() const {
  const QVariant shown = cbCategory->currentData(kCategoryIdRole);
  if (shown.isValid() && shown.toLongLong() == fCategoryID)
    return cbCategory->currentText();
  // Not in the list (no database): the name the item came with.
  return fCategoryID == fLoadedCategoryID ? fLoadedCategoryName : QString();
}

QString TfrmDocEditor::Notes() const { return memoNotes->toPlainText(); }

void TfrmDocEditor::SetNotes(const QString &aValue) {
  if (memoNotes->toPlainText() != aValue)
    memoNotes->setPlainText(aValue);
}

QString TfrmDocEditor::Document() const { return editor->text(); }

void TfrmDocEditor::SetDocument(const QString &aValue) {
  if (editor->text() != aValue)
    editor->setText(aValue);
}

// ---------------------------------------------------------------------------
void TfrmDocEditor::LoadData(TfrmTabs *aTabs, const TTolvaneRecipe &aItem) {
  if (aTabs) {
    // The callbacks hold a QPointer, so after the tabs are gone they do nothing. Without aTabs the
    // earlier callbacks stay in place.
    QPointer<TfrmTabs> tabs(aTabs);
    fHost.Save = [tabs](qint64 aTag) {
      if (tabs)
        tabs->Save(aTag);
    };
    fHost.UpdateRecObj = [tabs](qint64 aTag) {
      if (tabs)
        tabs->UpdateRecObj(aTag);
    };
    fHost.LoadDocEditorData = [tabs](qint64 aTag) {
      if (tabs)
        tabs->LoadEditorData(aTag);
    };
  }
  IsLoading = true;
  // The name the item came with is kept for CategoryName when its id is not in the list.
  fLoadedCategoryID = aItem.CategoryID();
  fLoadedCategoryName = aItem.CategoryName();
  SetCategoryID(aItem.CategoryID());
  SetDocument(aItem.Method().join(QLatin1Char('\n')));
  // Emptying the undo buffer keeps undo from going back past the loaded text.
  editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  SetTolvID(aItem.Tolv_ID());
  SetNotes(aItem.Notes().join(QLatin1Char('\n')));
  // The item's template name is used first, and the system's document template only when it is
  // blank.
  QString templ = aItem.TemplateFileName().trimmed();
  if (templ.isEmpty() && fModules.dmSystem && fModules.dmSystem->Connected())
    templ = fModules.dmSystem->fetchSetting(sysdata::kSystem, sysdata::kDocumentTemplate);
  if (!templ.isEmpty())
    SetTemplate(templ);
  SetTitle(aItem.Title());
  IsLoading = false;
  // Loading is no save: the tab's own unsaved flag must stay as it is, since
  // its document may hold edits fetched earlier.
  ClearNeedToSaveSilently();
  // The preview renders only when the window is visible; showEvent refreshes it otherwise.
  RefreshScreen(isVisible());
}

void TfrmDocEditor::FetchData(TTolvaneRecipe &aItem) {
  // Without unsaved changes the item keeps its own values untouched.
  if (!NeedToSave())
    return;
  aItem.SetCategoryID(CategoryID());
  aItem.SetCategoryName(CategoryName());
  aItem.SetMethod(TextToLines(Document()));
  aItem.SetTolv_ID(TolvID());
  aItem.SetNotes(TextToLines(Notes()));
  aItem.SetTitle(Title());
}

void TfrmDocEditor::SetNeedToSave(bool aValue) {
  // Loading never changes the unsaved state.
  if (IsLoading)
    return;
  const bool was = NeedToSave();
  fBaseCaption = BaseCaption();
  TRecipeItemEditor::SetNeedToSave(aValue);
  // Receivers get an extra need-to-save message only when the flag was already on and is set on
  // again.
  if (aValue && was)
    SendMsgToReceivers(WM_RECIPE_NEED_TO_SAVE, Tag(), 0);
  UpdateCaption();
  actionSave->setEnabled(NeedToSave());
}

// Only the source, Tolv ID and title are emptied; notes and category keep their values.
void TfrmDocEditor::Clear() {
  const bool wasLoading = IsLoading;
  IsLoading = true;
  editor->clear();
  edTolvID->clear();
  edTitle->clear();
  IsLoading = wasLoading;
  ClearNeedToSaveSilently();
  RefreshScreen(false);
}

void TfrmDocEditor::ClearNeedToSaveSilently() {
  if (!NeedToSave())
    return;
  // The receivers are set aside while the flag is cleared, so no message goes out, and then
  // restored.
  const TMessageReceivers receivers = MessageReceivers;
  MessageReceivers.Clear();
  TRecipeItemEditor::SetNeedToSave(false);
  MessageReceivers = receivers;
  actionSave->setEnabled(false);
}

// Replaces the selection, or inserts at the caret, as one undo step.
void TfrmDocEditor::InsertConstant(TDocEditorConstant aConstant) {
  editor->beginUndoAction();
  editor->replaceSelectedText(DocEditorConstantText(aConstant));
  editor->endUndoAction();
}

// Returns false on a blank name, a path that is no file, or a read error, which is reported. The
// text is split and rejoined so that it uses '\n' line ends like the editor.
bool TfrmDocEditor::LoadTemplate() {
  const QString file = fTemplate.trimmed();
  if (file.isEmpty() || !QFileInfo(file).isFile())
    return false;
  QString text, error;
  if (!ReadHtmlFile(file, text, error)) {
    Ui().ShowErrorMessage(HtmlFileReadError(file, error));
    return false;
  }
  SetDocument(TextToLines(text).join(QLatin1Char('\n')));
  return true;
}

void TfrmDocEditor::Preview() {
  fPreviewTimer->stop();
  const QString html = DocPreviewHtml(Document(), CategoryName(), TolvID(), Title());
  // An unchanged page is skipped only while the view has a document or is loading one; otherwise
  // it is shown again.
  if (html == fLastPreviewHtml && (WebBrowser->HasDocument() || WebBrowser->IsLoading()))
    return;
  fLastPreviewHtml = html;
  // The page loads while the user goes on typing; a newer page replaces one
  // still loading. Printing waits for the page itself.
  WebBrowser->ShowHtml(html);
}

// Each call restarts the timer, so the preview waits until edits pause for PreviewDelayMs.
void TfrmDocEditor::SchedulePreview() { fPreviewTimer->start(); }

bool TfrmDocEditor::PreviewPending() const { return fPreviewTimer->isActive(); }

void TfrmDocEditor::FlushPreview() {
  if (PreviewPending())
    Preview();
}

// For example, id "A12" and title "Soup" give "A12 - Soup", while an empty id gives "Soup".
QString TfrmDocEditor::BaseCaption() const {
  const QString id = TolvID().trimmed();
  QString caption = id;
  if (!id.isEmpty())
    caption += QStringLiteral(" - ");
  return caption + Title().trimmed();
}

QString TfrmDocEditor::SourcePrintTitle() const {
  QString title = windowTitle();
  // While changes are unsaved, the last character of the window title is left out of the printed
  // title.
  if (NeedToSave())
    title.chop(1);
  return title + QStringLiteral(" (Source)");
}

void TfrmDocEditor::AdaptSkinChange() {
  // The panes take the skin's colour; the selector matches the Tolv ID field.
  TakeLayoutControlColor({this, splitterBase, pnlLeft, pnlRight});
  QPalette p = cbCategory->palette();
  p.setColor(QPalette::Base, edTolvID->palette().color(QPalette::Base));
  cbCategory->setPalette(p);
}

// Reapplies skin colours, caption and Save state; aUpdatePreview renders the page at once, with no
// timer.
void TfrmDocEditor::RefreshScreen(bool aUpdatePreview) {
  AdaptSkinChange();
  fBaseCaption = BaseCaption();
  UpdateCaption();
  actionSave->setEnabled(NeedToSave());
  update();
  if (aUpdatePreview)
    Preview();
}

void TfrmDocEditor::FieldChanged(bool aUpdatePreview) {
  if (IsLoading)
    return;
  SetNeedToSave(true);
  // A key costs the caption (SetNeedToSave keeps Save's state); the page
  // follows once typing pauses.
  fBaseCaption = BaseCaption();
  UpdateCaption();
  if (aUpdatePreview)
    SchedulePreview();
}

// Runs as the menu opens, so each item matches the current selection, clipboard and undo history.
void TfrmDocEditor::UpdateEditorMenu() {
  const bool selected = editor->hasSelectedText();
  actionCopy->setEnabled(selected);
  actionCut->setEnabled(selected);
  actionDelete->setEnabled(selected);
  const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
  actionPaste->setEnabled(clip && clip->hasText() && !clip->text().isEmpty());
  actionUndo->setEnabled(editor->isUndoAvailable());
  actionRedo->setEnabled(editor->isRedoAvailable());
}

// ---------------------------------------------------------------------------
void TfrmDocEditor::SwapPanes() {
  // Under IsLoading the stored order is applied without being toggled.
  if (!IsLoading)
    fIsPreviewLeft = !fIsPreviewLeft;
  QWidget *first = fIsPreviewLeft ? pnlLeft : pnlRight;
  if (splitterBase->widget(0) != first) {
    // The first pane keeps the first size.
    const QList<int> sizes = splitterBase->sizes();
    // insertWidget moves a pane already in the splitter to the front.
    splitterBase->insertWidget(0, first);
    splitterBase->setSizes(sizes);
  }
  RefreshScreen(true);
}

void TfrmDocEditor::ApplySplitterPercent() {
  const QList<int> sizes = splitterBase->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (total <= 0)
    return;
  // Integer arithmetic truncates: a total of 1000 at 30 percent gives 300 and 700.
  const int first = total * fSplitterPercent / 100;
  splitterBase->setSizes({first, total - first});
}

void TfrmDocEditor::PrintSource() {
  TDocSourcePrinter printer;
  printer.Title = SourcePrintTitle();
  printer.setDocName(printer.Title);
  // The optional setup hook configures the printer before the dialog shows it.
  if (fPrinterSetup)
    fPrinterSetup(printer);
  if (!Ui().ExecPrintDialog(&printer, this))
    return;

  // A copy of the source laid out for paper: print font, tab width 8,
  // colours on white, line numbers in the margin.
  QsciScintilla source;
  source.setUtf8(true);
  auto *lexer = new QsciLexerHTML(&source);
  lexer->setDefaultFont(PrintFont());
  lexer->setFont(PrintFont());
  lexer->setDefaultPaper(Qt::white);
  lexer->setPaper(Qt::white);
  source.setLexer(lexer);
  source.setMarginsFont(PrintFont());
  source.setMarginType(0, QsciScintilla::NumberMargin);
  source.setMarginLineNumbers(0, true);
  source.setMarginWidth(0, QStringLiteral("000000"));
  source.setTabWidth(8);
  source.setText(Document());
  source.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                       static_cast<unsigned long>(QsciScintillaBase::SC_PRINT_COLOURONWHITE));
  // Styles the whole text (0 to -1) so the printed copy has its colours before any page is
  // formatted.
  source.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);

  bool ok = false;
  {
    TWaitCursor wait;
    ok = printer.PrintDocument(&source);
  }
  // The first page's header and footer texts and the page count are kept from the finished job.
  fLastSourcePrint = printer.PageCount() > 0 ? printer.PageTexts(1) : QStringList();
  fLastSourcePageCount = printer.PageCount();
  if (!ok)
    Ui().ShowErrorMessage(QStringLiteral("The source of \"") + printer.Title + QStringLiteral("\" could not be printed."));
}

void TfrmDocEditor::ReloadDoc() {
  // Any answer except No goes ahead; ClearDoc, by contrast, goes ahead only on Yes.
  if (Ui().AskYesNo(kReloadQuestion) == TModalResult::No)
    return;
  // The tabs are asked to reload this editor from the stored item, identified by Tag.
  if (fHost.LoadDocEditorData)
    fHost.LoadDocEditorData(Tag());
  RefreshScreen(true);
}

void TfrmDocEditor::ClearDoc() {
  if (Ui().AskYesNo(kClearQuestion) != TModalResult::Yes)
    return;
  const bool wasEmpty = Document().isEmpty();
  // One undo step, so the cleared text can be restored.
  editor->beginUndoAction();
  editor->selectAll(true);
  editor->removeSelectedText();
  editor->endUndoAction();
  if (wasEmpty) // no text change to report it
    FieldChanged(true);
}

void TfrmDocEditor::SaveDoc() {
  // The tabs save this item, identified by Tag; the refresh then shows the resulting state.
  if (fHost.Save)
    fHost.Save(Tag());
  RefreshScreen(true);
}

// ---------------------------------------------------------------------------
void TfrmDocEditor::RestoreLayout() {
  TdmSystem *s = fModules.dmSystem;
  if (!s || !s->Connected())
    return;
  const QString &f = sysdata::kfrmDocEditor;
  // Each stored value defaults to the current geometry, and PlaceOnAScreen places the result on a
  // screen.
  const int left = s->fetchSysDataInt(f, sysdata::kLeft, x());
  const int top = s->fetchSysDataInt(f, sysdata::kTop, y());
  const int height = s->fetchSysDataInt(f, sysdata::kHeight, this->height());
  const int width = s->fetchSysDataInt(f, sysdata::kWidth, this->width());
  const QRect placed = PlaceOnAScreen(QRect(left, top, width, height));
  move(placed.topLeft());
  resize(placed.size());
  // A stored share outside 0 to 100 is clamped.
  fSplitterPercent = qBound(0, s->fetchSysDataInt(f, sysdata::kSplitterBasePosition, fSplitterPercent), 100);
  // Any stored value other than "0" maximises the window.
  if (s->fetchSysDataValue(f, sysdata::kMaxed, QStringLiteral("0")) != QLatin1String("0"))
    setWindowState(windowState() | Qt::WindowMaximized);
  else
    setWindowState(windowState() & ~Qt::WindowMaximized);
  // Only "1", also the default, puts the preview on the left.
  fIsPreviewLeft = s->fetchSysDataValue(f, sysdata::kIsLeft, QStringLiteral("1")) == QLatin1String("1");
}

void TfrmDocEditor::SaveLayout() {
  TdmSystem *s = fModules.dmSystem;
  if (!s || !s->Connected())
    return;
  const QString &f = sysdata::kfrmDocEditor;
  // While the window is maximised its geometry is not written, so the last normal geometry is
  // kept.
  if (isMaximized()) {
    s->UpdateSysDataValue(f, sysdata::kMaxed, QStringLiteral("1"));
  } else {
    s->UpdateSysDataValue(f, sysdata::kMaxed, QStringLiteral("0"));
    s->UpdateSysDataValue(f, sysdata::kLeft, QString::number(x()));
    s->UpdateSysDataValue(f, sysdata::kTop, QString::number(y()));
    s->UpdateSysDataValue(f, sysdata::kHeight, QString::number(height()));
    s->UpdateSysDataValue(f, sysdata::kWidth, QString::number(width()));
  }
  s->UpdateSysDataValue(f, sysdata::kSplitterBasePosition, QString::number(fSplitterPercent));
  s->UpdateSysDataValue(f, sysdata::kIsLeft, fIsPreviewLeft ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---------------------------------------------------------------------------
void TfrmDocEditor::HandleMessage(const TVLKMessageEvent &m) {
  // Need-to-save sets the flag and saved clears it; both refresh the preview.
  if (m.msg() == WM_RECIPE_NEED_TO_SAVE || m.msg() == WM_RECIPE_SAVED) {
    SetNeedToSave(m.msg() == WM_RECIPE_NEED_TO_SAVE);
    RefreshScreen(true);
  }
}

void TfrmDocEditor::showEvent(QShowEvent *aEvent) {
  TRecipeItemEditor::showEvent(aEvent);
  // Shows sent by the window system are ignored; the setup runs only for shows made by the
  // program.
  if (aEvent->spontaneous())
    return;
  fLayoutSaved = false;
  // Activating the layout gives the splitter its real size first, so the stored percentage applies
  // to it.
  if (layout())
    layout()->activate();
  ApplySplitterPercent();
  // LoadTemplate can report an error in a dialog, and the window may be destroyed meanwhile, so
  // each step checks self first.
  QPointer<TfrmDocEditor> self(this);
  if (Document().isEmpty())
    LoadTemplate(); // a change of the text: the new document is marked changed
  if (!self)
    return;
  RefreshScreen(true);
  if (!self)
    return;
  // Applies the restored pane order without inverting it.
  IsLoading = true;
  SwapPanes();
  // IsLoading is reset only while the object still exists.
  if (self)
    IsLoading = false;
}

void TfrmDocEditor::closeEvent(QCloseEvent *aEvent) {
  // Closing is always allowed; unsaved edits move into the tab's document.
  if (!IsTabClosing() && fHost.UpdateRecObj)
    fHost.UpdateRecObj(Tag());
  // Written now, not when the object goes: the next editor reads it at once.
  SaveLayout();
  fLayoutSaved = true;
  aEvent->accept();
}

bool TfrmDocEditor::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aEvent->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(aEvent);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Enter moves on, Shift+Enter back, in the cycle Tolv ID, Title, Category.
      const QList<QWidget *> cycle{edTolvID, edTitle, cbCategory};
      const int i = cycle.indexOf(qobject_cast<QWidget *>(aWatched));
      // While the category popup is open, Enter is left to the combo so it picks the highlighted
      // entry.
      if (i >= 0 && !(aWatched == cbCategory && cbCategory->view()->isVisible())) {
        const bool back = k->modifiers() & Qt::ShiftModifier;
        // Back adds size - 1 instead of subtracting, so the index stays non-negative: Shift+Enter
        // on Tolv ID gives (0 + 2) % 3 = 2, the category.
        cycle[(i + (back ? cycle.size() - 1 : 1)) % cycle.size()]->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
  }
  return TRecipeItemEditor::eventFilter(aWatched, aEvent);
}
