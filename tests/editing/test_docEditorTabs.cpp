/*
 * Checks the document editor as TfrmTabs hosts it: opening new and stored documents, saving them
 * to the recipe store, reloading them, closing the window, and showing an unsaved mark on the tab.
 * SetUp writes the document template, registers a hook that makes a TfrmDocEditor for each
 * document tab, and then builds the tabs. Editor and Item find the active tab's editor and recipe.
 * Deliver flushes posted events, so queued notifications between editor and tab arrive before the
 * checks. TearDown requires every scripted answer to be used up and no error to be reported.
 */
#include "docEditorTestUtil.h"

#include "scratchKitchen.h"
#include "shell/itemTabContent.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>

using namespace vlk;
using namespace doctest;

namespace {

// The editor as the workspace tabs open, save, reload and close it.
class DocEditorTabsTest : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    ui().Reset();
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    {
      // A new document takes this file as its page. The test below expects it without the trailing
      // "\r\n" written here.
      QFile f(Path(QStringLiteral("Templates/Document_Template_0.html")));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("<html><body><h1>%VK_TITLE%</h1></body></html>\r\n");
    }
    modules = TDataModules{nullptr, &sys, &rec};
    TItemTabHooks hooks;
    // The lambda captures this, so every editor the tabs create shares the fixture's modules.
    hooks.DocumentEditor = [this]() -> TRecipeItemEditor * { return new TfrmDocEditor(modules); };
    RegisterItemTabKinds(hooks);
    tabs = std::make_unique<TfrmTabs>(modules);
  }
  void TearDown() override {
    EXPECT_TRUE(ui().answers.empty());
    EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
    // The tabs are destroyed while the hooks they were built with are still registered. Only then
    // is RegisterItemTabKinds called again without these hooks.
    tabs.reset();
    RegisterItemTabKinds();
    CloseKitchen();
  }
  static tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }
  TfrmDocEditor *Editor() {
    TTabPage *p = tabs->Page(tabs->ActiveIndex());
    // Returns null when there is no active page or when the page's editor is not a TfrmDocEditor.
    return p ? qobject_cast<TfrmDocEditor *>(tabs->EditorByTag(p->Tag)) : nullptr;
  }
  TTolvaneRecipe *Item() { return tabs->TabRecipe(tabs->ActiveIndex()); }
  // sendPostedEvents delivers the events already queued without waiting for new ones.
  static void Deliver() { QCoreApplication::sendPostedEvents(); }

  TDataModules modules;
  std::unique_ptr<TfrmTabs> tabs;
};

TEST_F(DocEditorTabsTest, NewDocumentIsEditedSavedAndReloaded) {
  // A result below zero would mean the tab was not opened.
  ASSERT_GE(tabs->NewTab(nullptr, TAB_DOCUMENT_ID, 0, 3, QString(), true), 0);
  TfrmDocEditor *ed = Editor();
  ASSERT_NE(ed, nullptr) << "a new document opens its editor at once";
  EXPECT_TRUE(ed->isVisible());
  EXPECT_EQ(ed->Title(), QStringLiteral("New Document 1"));
  // The template's text comes through with its trailing line break removed.
  EXPECT_EQ(ed->Document(), QStringLiteral("<html><body><h1>%VK_TITLE%</h1></body></html>"));
  EXPECT_EQ(ed->CategoryName(), QStringLiteral("Unassigned"));

  ed->edTitle->setText(QStringLiteral("Soup"));
  Deliver();
  EXPECT_TRUE(Item()->NeedToSave()) << "the tab knows of the edit";
  // The preview replaces %VK_TITLE% with the typed title.
  EXPECT_EQ(PreviewText(*ed).trimmed(), QStringLiteral("Soup"));

  ed->actionSave->trigger();
  Deliver();
  EXPECT_FALSE(ed->NeedToSave());
  EXPECT_FALSE(Item()->NeedToSave());
  // Saving assigned the id. The editor's tag becomes TAG_DOCUMENT plus that id, so an id of 7
  // gives TAG_DOCUMENT + 7.
  const qint64 id = Item()->RecipeID();
  ASSERT_GT(id, 0);
  EXPECT_EQ(ed->Tag(), TAG_DOCUMENT + id);
  TTolvaneRecipe stored;
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Title(), QStringLiteral("Soup"));
  EXPECT_EQ(stored.Method(), QStringList{QStringLiteral("<html><body><h1>%VK_TITLE%</h1></body></html>")});
  // Documents are stored with recipe type 2; the next test creates its document with the same
  // type.
  EXPECT_EQ(stored.RecipeType(), 2);

  // Closing the window hands unsaved notes to the tab; reopening and
  // reloading shows them and leaves the tab marked unsaved.
  ed->memoNotes->setPlainText(QStringLiteral("Serve hot"));
  // Closing hands the unsaved notes to the tab's item, which stays marked unsaved.
  ed->close();
  Deliver();
  EXPECT_EQ(Item()->Notes(), QStringList{QStringLiteral("Serve hot")});
  EXPECT_TRUE(Item()->NeedToSave());
  // Edit opens a new editor for the active tab.
  tabs->Edit();
  ed = Editor(); // a closed editor is replaced by a fresh one
  ASSERT_NE(ed, nullptr);
  ed->edTitle->setText(QStringLiteral("Soup of the day"));
  // This Yes answers the reload's confirmation; TearDown checks that it was used.
  ui().answers = {TModalResult::Yes};
  ed->actionReloadDoc->trigger();
  Deliver();
  // The reload brings back the stored title but keeps the notes the tab's item already holds.
  EXPECT_EQ(ed->Title(), QStringLiteral("Soup"));
  EXPECT_EQ(ed->Notes(), QStringLiteral("Serve hot"));
  EXPECT_FALSE(ed->NeedToSave());
  EXPECT_TRUE(Item()->NeedToSave()) << "the notes are still unsaved";
  EXPECT_TRUE(tabs->TabCaption(tabs->ActiveIndex()).endsWith(QLatin1Char('*')));
}

// An editor tells its tab of every key; the tab shows the mark in its
// caption and renders its page only once the edits are fetched.
TEST_F(DocEditorTabsTest, TypingMarksTheTabWithoutRenderingItsPage) {
  // This document is saved straight to the store, so the tab opens an existing record rather than
  // a new one.
  TTolvaneRecipe doc;
  doc.SetRecipeType(2);
  doc.SetTitle(QStringLiteral("Plating"));
  doc.SetCategoryID(3);
  doc.SetMethod({QStringLiteral("<p>Warm plates</p>")});
  ASSERT_TRUE(rec.SaveRecipe(doc));
  ASSERT_GE(tabs->NewTab(nullptr, TAB_DOCUMENT_ID, doc.RecipeID(), 0, QString(), true), 0);
  tabs->Edit();
  TfrmDocEditor *ed = Editor();
  ASSERT_NE(ed, nullptr);
  Deliver();
  auto *page = qobject_cast<THtmlView *>(tabs->Page(tabs->ActiveIndex())->Content()->Widget());
  ASSERT_NE(page, nullptr);
  int loads = 0;
  // Counting load starts shows whether typing made the tab's page render again.
  QObject::connect(page, &QWebEngineView::loadStarted, page, [&] { ++loads; });

  ed->editor->setFocus();
  ed->editor->setCursorPosition(0, 3);
  QTest::keyClicks(ed->editor, QStringLiteral("Hot, "));
  Deliver();
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(Item()->NeedToSave());
  EXPECT_EQ(tabs->TabCaption(tabs->ActiveIndex()), QStringLiteral("Plating*"));

  ed->close(); // the edits go into the tab's document, and its page shows them
  Deliver();
  // The typed text is in the item's page once the editor has closed, and that produced exactly one
  // page load.
  EXPECT_EQ(Item()->Method(), QStringList{QStringLiteral("<p>Hot, Warm plates</p>")});
  EXPECT_EQ(loads, 1);
}

} // namespace
