// The user's guide, its window and F1, and the about dialog.
#include "programRunFixture.h"
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "shell/helpWindow.h"
#include "shell/unitAppConst.h"
#include "shell/unitDlgAbout.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "testFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Reads a guide page from the ":/help/" resources as UTF-8. A page that cannot be opened yields an
// empty string, so the tests below fail on their contains checks rather than stopping.
QString PageText(const QString &aFile) {
  QFile f(":/help/" + aFile);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The contents list and the shipped html files are compared after sorting both, so a page missing
// on either side, or listed twice, makes the lists differ. Every shipped page must then have an
// h1, and each relative link must name a shipped page.
TEST(HelpGuide, EveryPageIsThereListedOnceAndEveryLinkLeadsToAPage) {
  ASSERT_TRUE(THelpWindow::GuideAvailable());
  QStringList listed;
  for (const THelpWindow::TPage &p : THelpWindow::Pages())
    listed << p.File;
  QStringList shipped = QDir(":/help").entryList({"*.html"}, QDir::Files);
  shipped.sort();
  QStringList sortedListed = listed;
  sortedListed.sort();
  EXPECT_EQ(sortedListed, shipped) << "a page missing from the contents, or listed and not shipped";
  // The capture stops at '#', ':' or a quote, and the closing quote must follow at once. Links
  // with a scheme or an anchor, such as "mailto:x" or "a.html#top", do not match at all, so only
  // plain file names are checked.
  static const QRegularExpression link(R"re(href="([^"#:]+)")re");
  for (const QString &page : shipped) {
    const QString text = PageText(page);
    EXPECT_TRUE(text.contains("<h1>")) << page.toStdString();
    for (auto it = link.globalMatch(text); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(shipped.contains(target)) << page.toStdString() << " links to " << target.toStdString();
    }
  }
}

// A page for each window, a walk-through of the first week, and what the
// windows really show: where the calendar's navigator sits, the meal
// print's PDF, the event editor's keys.
TEST(HelpGuide, APagePerWindowWithWhatItReallyShows) {
  // Each case gives a page file, the title it must have in the contents list, and phrases its text
  // must hold.
  const struct {
    const char *page, *title;
    QStringList holds;
  } cases[] = {
      {"firstweek.html", "Your first week", {"New Recipe", "New Meal", "Add Event", "Preview PrepSheet", "Print to PDF..."}},
      {"documents.html", "Documents", {"Print Doc...", "Ctrl+S", "F5"}},
      {"dataviewer.html", "Data Tables", {"Ctrl+Del", "Card View", "Ctrl+F"}},
      {"calendar.html", "Calendar", {"navigator on the left", "Alt+Y", "Snooze 5 minutes", "Dismiss", "Until"}},
      {"meals.html", "Meals and the prep sheet", {"Print to PDF...", "Meal Information Page", "Combined Ingredients List"}},
      {"recipes.html", "Recipes and scaling", {"Ins", "Ctrl+E", "Swap Panes"}},
  };
  // File and title are joined with '|' so that one contains check proves the pair, for example
  // "calendar.html|Calendar".
  QStringList titles;
  for (const THelpWindow::TPage &p : THelpWindow::Pages())
    titles << p.File + QLatin1Char('|') + p.Title;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_TRUE(titles.contains(QString::fromLatin1(c.page) + QLatin1Char('|') + QString::fromLatin1(c.title)));
    const QString text = PageText(QString::fromLatin1(c.page));
    for (const QString &phrase : c.holds)
      EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString();
  }
  // The calendar page must not place the navigator above the calendar.
  EXPECT_FALSE(PageText("calendar.html").contains("navigator above"));
}

// A tag is a kind's base plus an offset. For the offsets here, TabKindOfTag gives the same page as
// the bare base, e.g. TAG_RECIPE + 12 gives recipes.html. Both menu kinds lead to meals.html, and
// TAG_OTHER or a zero tag fall back to index.html.
TEST(HelpGuide, ThePageOfEachKindOfTab) {
  const struct {
    qint64 tag;
    const char *page;
  } cases[] = {
      {TAG_RECIPE + 12, "recipes.html"},   {TAG_DOCUMENT + 3, "documents.html"}, {TAG_SEARCH + 1, "search.html"},
      {TAG_MENU + 7, "meals.html"},        {TAG_MENUEVENT + 2, "meals.html"},  {TAG_CALENDAR, "calendar.html"},
      {TAG_OTHER + 5, "index.html"},       {0, "index.html"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(THelpWindow::PageForTabKind(THelpWindow::TabKindOfTag(c.tag)), c.page) << c.tag;
}

// A new window lists every page of the contents and starts on index.html.
TEST(HelpGuide, SearchListsThePagesHoldingEveryWord) {
  THelpWindow w;
  EXPECT_EQ(w.ListedPages().size(), THelpWindow::Pages().size());
  EXPECT_EQ(w.CurrentPage(), "index.html");

  // Spaces around the word are ignored. The hits include pages holding it and the page now shown,
  // and the word is selected in the browser; the selection is compared in lower case because the
  // page's own case may differ.
  w.editSearch->setText("  Safety   ");
  const QStringList hits = w.ListedPages();
  EXPECT_TRUE(hits.contains("backup.html")) << hits.join(' ').toStdString();
  EXPECT_TRUE(hits.contains("v1import.html")) << hits.join(' ').toStdString();
  EXPECT_FALSE(hits.contains("calendar.html"));
  EXPECT_TRUE(hits.contains(w.CurrentPage()));
  EXPECT_EQ(w.browser->textCursor().selectedText().toLower(), "safety");

  // A word that no page holds empties the list, and the browser shows a note in place of a page.
  w.editSearch->setText("xyzzy");
  EXPECT_TRUE(w.ListedPages().isEmpty());
  EXPECT_TRUE(w.browser->toPlainText().contains("No page of the guide holds")) << w.browser->toPlainText().toStdString();

  // Clearing the search restores the full list, and choosing a row shows the page stored in that
  // item's UserRole data.
  w.editSearch->clear();
  EXPECT_EQ(w.ListedPages().size(), THelpWindow::Pages().size());
  w.lstContents->setCurrentRow(4); // any entry: its page shows
  EXPECT_EQ(w.CurrentPage(), w.lstContents->currentItem()->data(Qt::UserRole).toString());
}

// The dialog reads changes.txt from the folder it is given. Without the file the Changes button
// stays hidden; a dialog built after the file is written shows the button, and ChangesFile names
// that file.
TEST(AboutDialog, VersionAndChangesOnlyWhenTheListIsInstalled) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  {
    TdlgAbout dlg("2.0.0.15", folder.path());
    EXPECT_EQ(dlg.windowTitle(), "About");
    EXPECT_EQ(dlg.findChild<QLabel *>("lblVersion")->text(), " Version 2.0.0.15");
    EXPECT_TRUE(dlg.btnChanges->isHidden());
    EXPECT_EQ(dlg.btnOK->text(), " OK");
  }
  tolvtest::WriteFileBytes(folder.filePath("changes.txt"), "2.0.0.15: first release\n");
  TdlgAbout dlg("2.0.0.15", folder.path());
  EXPECT_FALSE(dlg.btnChanges->isHidden());
  EXPECT_EQ(dlg.btnChanges->text(), " Changes");
  EXPECT_EQ(dlg.ChangesFile(), folder.filePath("changes.txt"));
  // No made-up addresses: the project names no home, so the dialog links none.
  for (const QLabel *l : dlg.findChildren<QLabel *>()) {
    EXPECT_FALSE(l->text().contains("example", Qt::CaseInsensitive)) << l->text().toStdString();
    EXPECT_FALSE(l->text().contains("href", Qt::CaseInsensitive)) << l->text().toStdString();
  }
}

// Uses TProgramRun's window and rec unchanged.
class HelpCommand : public shelltest::TProgramRun {};

// With no tab open, the help action opens the help window on index.html. Once a recipe tab is
// open, triggering the action again (its shortcut is F1) moves the same window to recipes.html.
TEST_F(HelpCommand, F1OpensThePageOfTheActiveTab) {
  window->actionHelpMain->trigger();
  ASSERT_TRUE(window->frmHelp);
  EXPECT_TRUE(window->frmHelp->isVisible());
  EXPECT_EQ(window->frmHelp->CurrentPage(), "index.html");

  const qint64 id = shelltest::SaveRecipe(rec, "Lentil soup");
  window->Tabs()->NewTab(window.get(), TAB_RECIPE_ID, id, 1, "Lentil soup", true);
  // Delivers posted events so that work queued by NewTab is done before the tab count is checked.
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(window->Tabs()->TabCount(), 1);
  EXPECT_EQ(window->actionHelpMain->shortcut(), QKeySequence(Qt::Key_F1));
  window->actionHelpMain->trigger();
  EXPECT_EQ(window->frmHelp->CurrentPage(), "recipes.html");
  // With the guide present, no info message may appear.
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().infos.isEmpty()) << "\"Nothing here yet\" only without a guide";
}

} // namespace
