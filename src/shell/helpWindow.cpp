/*
 * Shows the compiled-in guide: a page list, a search box that narrows it, and the chosen page in a
 * text browser. Search keeps only pages whose cached lower-case plain text holds every typed word,
 * then shows one through ShowPage with the first word marked. ShowPage loads the HTML, records it
 * in fCurrent and selects its row with list signals blocked, so selecting the row does not load
 * the page again.
 */
#include "shell/helpWindow.h"

#include "shell/unitAppConst.h"

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kRoot = QStringLiteral(":/help/");
} // namespace

const QList<THelpWindow::TPage> &THelpWindow::Pages() {
  static const QList<TPage> pages = {
      {QStringLiteral("index.html"), QStringLiteral("Getting started")},
      {QStringLiteral("firstweek.html"), QStringLiteral("Your first week")},
      {QStringLiteral("tree.html"), QStringLiteral("The recipe tree")},
      {QStringLiteral("recipes.html"), QStringLiteral("Recipes and scaling")},
      {QStringLiteral("documents.html"), QStringLiteral("Documents")},
      {QStringLiteral("meals.html"), QStringLiteral("Meals and the prep sheet")},
      {QStringLiteral("calendar.html"), QStringLiteral("Calendar")},
      {QStringLiteral("search.html"), QStringLiteral("Search")},
      {QStringLiteral("dataviewer.html"), QStringLiteral("Data Tables")},
      {QStringLiteral("exchange.html"), QStringLiteral("Exchange: export and import")},
      {QStringLiteral("backup.html"), QStringLiteral("Backup and restore")},
      {QStringLiteral("options.html"), QStringLiteral("Options")},
      {QStringLiteral("v1import.html"), QStringLiteral("Importing version-1 data")},
  };
  return pages;
}

bool THelpWindow::GuideAvailable() { return QFile::exists(kRoot + Pages().first().File); }

QString THelpWindow::PageForTabKind(int aTabType) {
  switch (aTabType) {
  case TAB_RECIPE_ID: return QStringLiteral("recipes.html");
  case TAB_DOCUMENT_ID: return QStringLiteral("documents.html");
  case TAB_SEARCH_ID: return QStringLiteral("search.html");
  case TAB_MENU_ID:
  case TAB_MENUEVENT_ID: return QStringLiteral("meals.html");
  case TAB_CALENDAR_ID: return QStringLiteral("calendar.html");
  // Any other kind, including -1, falls back to the first page (index.html).
  default: return Pages().first().File;
  }
}

int THelpWindow::TabKindOfTag(qint64 aTag) {
  switch (TabDocTypeOf(aTag)) {
  case TAG_RECIPE: return TAB_RECIPE_ID;
  case TAG_DOCUMENT: return TAB_DOCUMENT_ID;
  case TAG_SEARCH: return TAB_SEARCH_ID;
  case TAG_MENU: return TAB_MENU_ID;
  case TAG_CALENDAR: return TAB_CALENDAR_ID;
  case TAG_MENUEVENT: return TAB_MENUEVENT_ID;
  // Tag types without a guide page of their own give -1, which PageForTabKind maps to the first
  // page.
  default: return -1;
  }
}

THelpWindow::THelpWindow(QWidget *aParent) : QWidget(aParent, Qt::Window) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(tr("Tolvane Help"));
  auto *split = new QSplitter(this);
  auto *left = new QWidget(split);
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  editSearch = new QLineEdit(left);
  editSearch->setObjectName(QStringLiteral("editSearch"));
  editSearch->setPlaceholderText(tr("Search the guide"));
  editSearch->setClearButtonEnabled(true);
  auto *searchLabel = new QLabel(tr("&Search:"), left);
  searchLabel->setBuddy(editSearch);
  lstContents = new QListWidget(left);
  lstContents->setObjectName(QStringLiteral("lstContents"));
  leftLayout->addWidget(searchLabel);
  leftLayout->addWidget(editSearch);
  leftLayout->addWidget(lstContents);
  browser = new QTextBrowser(split);
  browser->setObjectName(QStringLiteral("browser"));
  // Links between pages are followed here; others open in the browser.
  browser->setOpenLinks(false);
  split->addWidget(left);
  split->addWidget(browser);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 620});
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(split);
  resize(880, 620);

  connect(editSearch, &QLineEdit::textChanged, this, &THelpWindow::Search);
  connect(lstContents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *aItem) {
    if (aItem)
      ShowPage(aItem->data(Qt::UserRole).toString());
  });
  connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &aUrl) {
    // Relative links load only pages present in the resources, and other relative links are
    // ignored; absolute links go to the desktop's handler.
    if (aUrl.isRelative() && QFile::exists(kRoot + aUrl.path()))
      ShowPage(aUrl.path());
    else if (!aUrl.isRelative())
      QDesktopServices::openUrl(aUrl);
  });
  auto *find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    editSearch->setFocus();
    editSearch->selectAll();
  });
  auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  // An empty search lists every page and shows the first, so the window opens on its contents.
  Search(QString());
}

QString THelpWindow::PlainText(const QString &aFile) {
  // Cached text is reused; the first request parses the HTML once.
  auto it = fText.constFind(aFile);
  if (it != fText.constEnd())
    return *it;
  QFile f(kRoot + aFile);
  QTextDocument doc;
  // A file that will not open still caches empty text, so it matches no word and is never read
  // again.
  if (f.open(QIODevice::ReadOnly))
    doc.setHtml(QString::fromUtf8(f.readAll()));
  return *fText.insert(aFile, doc.toPlainText().toLower());
}

void THelpWindow::Search(const QString &aText) {
  // Splits on runs of whitespace and drops empty parts: "  Yield  scaling " gives [yield,
  // scaling]; blank text gives no words.
  const QStringList words = aText.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  // Blocked so that clearing and refilling the list does not fire currentItemChanged and load
  // pages one by one.
  const QSignalBlocker block(lstContents);
  lstContents->clear();
  for (const TPage &p : Pages()) {
    const QString text = PlainText(p.File);
    // all_of over no words is true, so an empty search lists every page.
    if (std::all_of(words.begin(), words.end(), [&text](const QString &w) { return text.contains(w); })) {
      auto *item = new QListWidgetItem(p.Title, lstContents);
      item->setData(Qt::UserRole, p.File);
    }
  }
  if (words.isEmpty()) {
    // With no words, the shown page stays, or the first page is shown when a message was showing.
    ShowPage(CurrentPage().isEmpty() ? Pages().first().File : CurrentPage());
    return;
  }
  if (lstContents->count() == 0) {
    // Cleared so that emptying the search after this message goes back to the first page.
    fCurrent.clear();
    browser->setHtml(tr("<p>No page of the guide holds \"%1\".</p>").arg(aText.toHtmlEscaped()));
    return;
  }
  const QStringList listed = ListedPages();
  // The current page stays if it still matches; otherwise the first listed one is shown.
  ShowPage(listed.contains(CurrentPage()) ? CurrentPage() : listed.first());
  // find searches forward from the cursor, so the cursor starts at the top to mark the first
  // occurrence of the first word.
  browser->moveCursor(QTextCursor::Start);
  browser->find(words.first());
}

void THelpWindow::ShowPage(const QString &aFile) {
  QFile f(kRoot + aFile);
  // A missing file leaves the browser and fCurrent as they were.
  if (!f.open(QIODevice::ReadOnly))
    return;
  fCurrent = aFile;
  browser->setHtml(QString::fromUtf8(f.readAll()));
  // Without this block, selecting the row would emit currentItemChanged and call ShowPage again.
  const QSignalBlocker block(lstContents);
  for (int i = 0; i < lstContents->count(); ++i)
    if (lstContents->item(i)->data(Qt::UserRole).toString() == aFile)
      lstContents->setCurrentRow(i);
}

QString THelpWindow::CurrentPage() const { return fCurrent; }

QStringList THelpWindow::ListedPages() const {
  QStringList files;
  for (int i = 0; i < lstContents->count(); ++i)
    files << lstContents->item(i)->data(Qt::UserRole).toString();
  return files;
}
