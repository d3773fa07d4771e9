/*
 * Exercises TfrmDocEditor, the HTML source editor for a document item, through a TFakeTab that
 * holds the item and counts loads, saves and updates. Each test builds the item with MakeDocument,
 * attaches the editor, and then drives it with actions, keys and mouse clicks. Meanwhile
 * tolvtest::TScriptedUi answers questions and print dialogs from queued lists. The fixture resets
 * those lists and the clipboard before each test. After each test it requires every queued answer
 * to have been used and no error to have been reported. Placeholders such as %VK_TITLE% stay in
 * the stored text and are filled in only for the preview.
 */
#include "docEditorTestUtil.h"

#include "model/unitVLKMessages.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace vlk;
using namespace doctest;

namespace {

// Compared word for word with the questions the scripted UI records, so any change to the wording
// must be made here as well.
const QString kReloadQuestion =
    QStringLiteral("This will restore your document to the last saved state.  Do you wish to continue?");
const QString kClearQuestion = QStringLiteral("Are you sure you want to clear the document?");

class DocEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui().Reset();
    // Cleared so that Paste starts disabled in the context-menu test and nothing copied in one
    // test leaks into the next.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    // A leftover answer means an expected question or print dialog never appeared.
    EXPECT_TRUE(ui().answers.empty()) << "unused answers";
    EXPECT_TRUE(ui().printAnswers.empty()) << "unused print answers";
    EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
  }
  static tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }
};

// The edge case of the document editor: the placeholder is what is stored,
// the preview shows the title.
TEST_F(DocEditorTest, PreviewShowsTitleWhereThePlaceholderStands) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, {}, {QStringLiteral("<html><body><p></p></body></html>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.show();

  // Column 15 is just past "<html><body><p>" (6 + 6 + 3 characters), so the title placeholder
  // lands between <p> and </p>.
  ed.editor->setCursorPosition(0, 15); // inside <p></p>
  ed.actionInsertTitle->trigger();
  ed.edTitle->setFocus();
  QTest::keyClicks(ed.edTitle, QStringLiteral("Soup"));

  EXPECT_EQ(ed.Document(), QStringLiteral("<html><body><p>%VK_TITLE%</p></body></html>"));
  EXPECT_EQ(PreviewText(ed).trimmed(), QStringLiteral("Soup"));
  EXPECT_EQ(ed.LastPreviewHtml(), QStringLiteral("<html><body><p>Soup</p></body></html>"));
  EXPECT_TRUE(ed.NeedToSave());

  ed.close(); // the tab takes the edits, placeholder and all
  // One update means close copied the editor's fields into the item exactly once.
  EXPECT_EQ(tab.updates, 1);
  EXPECT_EQ(tab.item.Method(), QStringList{QStringLiteral("<html><body><p>%VK_TITLE%</p></body></html>")});
  EXPECT_EQ(tab.item.Title(), QStringLiteral("Soup"));
}

// From the expected output, the arguments are category, Tolv ID and title. The title's & becomes
// &amp;, a placeholder used twice is filled both times, and the lower-case %vk_title% stays as
// written.
TEST_F(DocEditorTest, PreviewFillsEveryPlaceholderInOrderAndEscapesValues) {
  EXPECT_EQ(DocPreviewHtml(QStringLiteral("%VK_TITLE%|%VK_TOLV_ID%|%VK_CATEGORY%|%VK_TITLE%|%vk_title%"),
                           QStringLiteral("Soups"), QStringLiteral("S-1"), QStringLiteral("Fish & Chips")),
            QStringLiteral("Fish &amp; Chips|S-1|Soups|Fish &amp; Chips|%vk_title%"));
  // A category name that carries a later placeholder is filled in turn.
  EXPECT_EQ(DocPreviewHtml(QStringLiteral("%VK_CATEGORY%"), QStringLiteral("%VK_TITLE%"), {},
                           QStringLiteral("Stew")),
            QStringLiteral("Stew"));
}

// Each insert action replaces the selected "def" (columns 4 to 7) as a single undo step. Undo
// returns to the loaded text with nothing further to undo. The last undo in each pass restores the
// text for the next case.
TEST_F(DocEditorTest, EachInsertIsOneUndoStepAndReplacesTheSelection) {
  TfrmDocEditor ed({});
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("abc def")});
  tab.Attach(ed);
  const struct {
    QAction *action;
    QString text;
  } cases[] = {{ed.actionInsertCategory, QStringLiteral("%VK_CATEGORY%")},
               {ed.actionInsertTolvID, QStringLiteral("%VK_TOLV_ID%")},
               {ed.actionInsertTitle, QStringLiteral("%VK_TITLE%")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ed.editor->setSelection(0, 4, 0, 7); // "def"
    c.action->trigger();
    EXPECT_EQ(ed.Document(), QStringLiteral("abc ") + c.text);
    ed.editor->undo();
    EXPECT_EQ(ed.Document(), QStringLiteral("abc def"));
    EXPECT_FALSE(ed.editor->isUndoAvailable()) << "the load itself is not an undo step";
    ed.editor->redo();
    EXPECT_EQ(ed.Document(), QStringLiteral("abc ") + c.text);
    ed.editor->undo();
  }
  // Without a selection the placeholder goes in at the caret.
  ed.editor->setCursorPosition(0, 3);
  // Column 3 is right after "abc", before the space, so the placeholder is inserted between them.
  ed.InsertConstant(decTolvID);
  EXPECT_EQ(ed.Document(), QStringLiteral("abc%VK_TOLV_ID% def"));
}

// Reload asks first. Only Yes makes the tab load its item again, which restores the title, text
// and caption and clears the unsaved flag; No keeps the edits and the flag.
TEST_F(DocEditorTest, ReloadAsksAndOnlyYesRestoresTheTabsDocument) {
  for (const TModalResult answer : {TModalResult::Yes, TModalResult::No}) {
    SCOPED_TRACE(answer == TModalResult::Yes ? "Yes" : "No");
    ui().Reset();
    TFakeTab tab;
    MakeDocument(tab.item, QStringLiteral("D-1"), QStringLiteral("Menu Notes"), {QStringLiteral("<p>a</p>")});
    TfrmDocEditor ed({});
    tab.Attach(ed);
    ed.edTitle->setText(QStringLiteral("Changed"));
    ed.editor->setText(QStringLiteral("<p>b</p>"));
    ASSERT_TRUE(ed.NeedToSave());

    // One answer per pass; TearDown fails if the question is never asked.
    ui().answers = {answer};
    ed.actionReloadDoc->trigger();
    EXPECT_EQ(ui().questions, QStringList{kReloadQuestion});
    if (answer == TModalResult::Yes) {
      EXPECT_EQ(tab.loads, 1);
      EXPECT_EQ(ed.Title(), QStringLiteral("Menu Notes"));
      EXPECT_EQ(ed.Document(), QStringLiteral("<p>a</p>"));
      EXPECT_FALSE(ed.NeedToSave());
      EXPECT_EQ(ed.windowTitle(), QStringLiteral("D-1 - Menu Notes"));
    } else {
      EXPECT_EQ(tab.loads, 0);
      EXPECT_EQ(ed.Title(), QStringLiteral("Changed"));
      EXPECT_EQ(ed.Document(), QStringLiteral("<p>b</p>"));
      EXPECT_TRUE(ed.NeedToSave());
    }
  }
}

// Save, Reload and Print have their standard keys from anywhere in the
// window, the source text included, and the tooltips name them.
TEST_F(DocEditorTest, WindowKeysSaveReloadAndPrint) {
  TFakeTab tab;
  MakeDocument(tab.item, QStringLiteral("D-1"), QStringLiteral("Notes"), {QStringLiteral("<p>a</p>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.show();
  ed.activateWindow();
  QApplication::setActiveWindow(&ed);
  // Shortcuts reach the window only while it is active, so the test stops if activation does not
  // happen.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  for (QWidget *w : {static_cast<QWidget *>(ed.editor), static_cast<QWidget *>(ed.edTitle)}) {
    SCOPED_TRACE(w->metaObject()->className());
    ui().Reset();
    // The title includes the current save count, so it differs on each pass and each Ctrl+S has a
    // new title to copy into the item.
    ed.edTitle->setText(QStringLiteral("Changed ") + QString::number(tab.saves));
    w->setFocus();
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(tab.item.Title(), ed.Title());
    ed.edTitle->setText(QStringLiteral("Again"));
    // No keeps the edits; the only check is that F5 asks the reload question.
    ui().answers = {TModalResult::No};
    QTest::keyClick(w, Qt::Key_F5);
    EXPECT_EQ(ui().questions, QStringList{kReloadQuestion});
    // A refused print dialog; the list being empty afterwards proves that Ctrl+P opened it.
    ui().printAnswers = {false};
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(ui().printAnswers.empty());
  }
  // One save for each focused widget: the source editor and the title field.
  EXPECT_EQ(tab.saves, 2);
  EXPECT_EQ(ed.actionSave->toolTip(), QStringLiteral("Save (Ctrl+S)"));
  EXPECT_EQ(ed.actionReloadDoc->toolTip(), QStringLiteral("Reload (F5)"));
  EXPECT_EQ(ed.actionDocPrint->toolTip(), QStringLiteral("Print Doc (Ctrl+P)"));
  ed.close();
}

// Clear asks first. On Yes the text is emptied as a single undo step, so one undo brings back both
// lines, which MakeDocument joined with a newline. On No the text and the clean state stay as they
// were.
TEST_F(DocEditorTest, ClearDocAsksAndOnYesEmptiesAsOneUndoStep) {
  for (const TModalResult answer : {TModalResult::Yes, TModalResult::No}) {
    SCOPED_TRACE(answer == TModalResult::Yes ? "Yes" : "No");
    ui().Reset();
    TFakeTab tab;
    MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p>one</p>"), QStringLiteral("<p>two</p>")});
    TfrmDocEditor ed({});
    tab.Attach(ed);
    ui().answers = {answer};
    ed.actionClearDoc->trigger();
    EXPECT_EQ(ui().questions, QStringList{kClearQuestion});
    if (answer == TModalResult::Yes) {
      EXPECT_EQ(ed.Document(), QString());
      EXPECT_TRUE(ed.NeedToSave());
      EXPECT_TRUE(ed.windowTitle().endsWith(QLatin1Char('*')));
      ed.editor->undo();
      EXPECT_EQ(ed.Document(), QStringLiteral("<p>one</p>\n<p>two</p>"));
    } else {
      EXPECT_EQ(ed.Document(), QStringLiteral("<p>one</p>\n<p>two</p>"));
      EXPECT_FALSE(ed.NeedToSave());
    }
  }
  // Clearing an already empty document still marks it changed.
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ui().answers = {TModalResult::Yes};
  ed.actionClearDoc->trigger();
  EXPECT_TRUE(ed.NeedToSave());
}

// The template is written with CRLF line endings and a trailing line break, but the loaded
// document has LF endings and no trailing newline. A template that does not exist leaves the
// document empty and clean. Attaching sends no message; the WM_RECIPE_NEED_TO_SAVE message with
// kTag shows up only after show(), together with the asterisk in the caption.
TEST_F(DocEditorTest, NewEmptyDocumentIsFilledFromItsTemplateAndMarkedChanged) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("Document_Template_0.html"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html>\r\n<body><h1>%VK_TITLE%</h1></body>\r\n</html>\r\n");
  }
  const struct {
    QString templ;
    QString document;
    bool changed;
  } cases[] = {{file, QStringLiteral("<html>\n<body><h1>%VK_TITLE%</h1></body>\n</html>"), true},
               {dir.filePath(QStringLiteral("missing.html")), QString(), false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.templ.toStdString());
    TFakeTab tab;
    MakeDocument(tab.item, {}, QStringLiteral("New Document 1"), {});
    tab.item.SetTemplateFileName(c.templ);
    TfrmDocEditor ed({});
    TRecorder rec;
    ed.addMessageReciever(&rec);
    tab.Attach(ed);
    EXPECT_TRUE(rec.TakeAll().isEmpty()) << "loading reports nothing";
    ed.show();
    EXPECT_EQ(ed.Document(), c.document);
    EXPECT_EQ(ed.NeedToSave(), c.changed);
    EXPECT_EQ(ed.windowTitle(), QStringLiteral("New Document 1") + (c.changed ? QStringLiteral("*") : QString()));
    const QList<TRecorder::TMsg> msgs = rec.TakeAll();
    EXPECT_EQ(!msgs.isEmpty(), c.changed);
    for (const auto &m : msgs)
      EXPECT_EQ(m, (TRecorder::TMsg{WM_RECIPE_NEED_TO_SAVE, kTag}));
    if (c.changed) {
      // The preview fills the template's %VK_TITLE% with the item's title.
      EXPECT_EQ(PreviewText(ed).trimmed(), QStringLiteral("New Document 1"));
    }
  }
}

// The tab's unsaved flag follows these messages: loading an editor must not
// clear it, every edit re-marks it, a save clears it once.
TEST_F(DocEditorTest, MessagesToTheTab) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p/>")});
  TfrmDocEditor ed({});
  TRecorder rec;
  ed.addMessageReciever(&rec);
  tab.Attach(ed);
  // The editor's flag starts clean here, so the recorder must not have received anything yet.
  ed.SetNeedToSave(false); // as the tabs form does after loading
  EXPECT_TRUE(rec.TakeAll().isEmpty());

  ed.edTitle->setText(QStringLiteral("Doc 2"));
  ed.edTolvID->setText(QStringLiteral("D-2"));
  ed.memoNotes->setPlainText(QStringLiteral("note"));
  const TRecorder::TMsg dirty{WM_RECIPE_NEED_TO_SAVE, kTag};
  // Each of the three field edits sends its own message; repeated messages are not merged into
  // one.
  EXPECT_EQ(rec.TakeAll(), (QList<TRecorder::TMsg>{dirty, dirty, dirty}));

  ed.actionSave->trigger();
  EXPECT_EQ(tab.saves, 1);
  // A save sends exactly one WM_RECIPE_SAVED, copies the title into the item, and disables Save
  // until the next change.
  EXPECT_EQ(rec.TakeAll(), (QList<TRecorder::TMsg>{{WM_RECIPE_SAVED, kTag}}));
  EXPECT_EQ(tab.item.Title(), QStringLiteral("Doc 2"));
  EXPECT_FALSE(ed.actionSave->isEnabled());

  // Messages from the tab set the flag as well.
  QCoreApplication::postEvent(&ed, new TVLKMessageEvent(WM_RECIPE_NEED_TO_SAVE, 0, 0));
  // sendPostedEvents delivers the posted message immediately, so the flag can be checked without
  // running the event loop.
  QCoreApplication::sendPostedEvents(&ed);
  EXPECT_TRUE(ed.NeedToSave());
  EXPECT_TRUE(ed.actionSave->isEnabled());
  // Drains what the message above produced, so the reload check starts from an empty recorder.
  rec.TakeAll();

  // A reload is no save: the tab's document may hold unsaved edits.
  ui().answers = {TModalResult::Yes};
  ed.actionReloadDoc->trigger();
  // Reload clears the flag without sending WM_RECIPE_SAVED.
  EXPECT_FALSE(ed.NeedToSave());
  EXPECT_TRUE(rec.TakeAll().isEmpty());
}

// On a normal close the editor copies its fields into the item, splitting the notes at newlines
// into separate lines. If TabClosing(true) was called first, close copies nothing and the old note
// stays. In both cases close() succeeds.
TEST_F(DocEditorTest, ClosingHandsUnsavedNotesToTheTabUnlessTheTabIsClosing) {
  for (const bool tabClosing : {false, true}) {
    SCOPED_TRACE(tabClosing);
    TFakeTab tab;
    MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p/>")});
    tab.item.SetNotes({QStringLiteral("old")});
    TfrmDocEditor ed({});
    tab.Attach(ed);
    ed.show();
    ed.memoNotes->setPlainText(QStringLiteral("Buy bread\nand milk"));
    ed.TabClosing(tabClosing);
    EXPECT_TRUE(ed.close());
    EXPECT_EQ(tab.updates, tabClosing ? 0 : 1);
    EXPECT_EQ(tab.item.Notes(), tabClosing ? QStringList{QStringLiteral("old")}
                                           : (QStringList{QStringLiteral("Buy bread"), QStringLiteral("and milk")}));
  }
  // Without changes nothing is copied into the item.
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p/>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  tab.item.SetTitle(QStringLiteral("Renamed elsewhere"));
  // FetchData with nothing edited leaves a title that was changed elsewhere in place.
  ed.FetchData(tab.item);
  EXPECT_EQ(tab.item.Title(), QStringLiteral("Renamed elsewhere"));
}

// The caption is the trimmed Tolv ID, " - ", then the trimmed title, with * added when unsaved. A
// blank or whitespace-only ID drops both the ID and the separator, while an ID with an empty title
// still shows "D-7 - ".
TEST_F(DocEditorTest, CaptionIsTolvIdTitleAndUnsavedMark) {
  const struct {
    QString id, title;
    bool dirty;
    QString caption;
  } cases[] = {{{}, QStringLiteral("Menu Notes"), false, QStringLiteral("Menu Notes")},
               {QStringLiteral(" D-7 "), QStringLiteral(" Menu Notes "), true, QStringLiteral("D-7 - Menu Notes*")},
               {QStringLiteral("D-7"), {}, false, QStringLiteral("D-7 - ")},
               {QStringLiteral("  "), QStringLiteral("Soup"), true, QStringLiteral("Soup*")}};
  for (const auto &c : cases) {
    TFakeTab tab;
    MakeDocument(tab.item, c.id, c.title, {});
    TfrmDocEditor ed({});
    tab.Attach(ed);
    if (c.dirty)
      ed.SetNeedToSave(true);
    EXPECT_EQ(ed.windowTitle(), c.caption);
  }
  // The caption follows the fields as they are typed.
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Soup"), {});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  // Typing into the ID field updates the caption and also marks the editor unsaved, hence the
  // trailing *.
  QTest::keyClicks(ed.edTolvID, QStringLiteral("S1"));
  EXPECT_EQ(ed.windowTitle(), QStringLiteral("S1 - Soup*"));
}

// The menu order is fixed, with separators listed as "-". UpdateEditorMenu recomputes which
// actions are enabled, so it is called after each change and before each check. With no selection,
// an empty clipboard and no undo history, every edit action starts disabled.
TEST_F(DocEditorTest, ContextMenuEnablesWhatApplies) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("hello world")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  const QStringList captions = [&] {
    QStringList c;
    for (QAction *a : ed.pmEditor->actions())
      c << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return c;
  }();
  EXPECT_EQ(captions, (QStringList{"Copy", "Cut", "Paste", "Delete", "-", "Undo", "Redo", "-", "Insert"}));

  ed.UpdateEditorMenu();
  for (QAction *a : {ed.actionCopy, ed.actionCut, ed.actionDelete, ed.actionPaste, ed.actionUndo, ed.actionRedo})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

  // Columns 5 to 11 select " world" including its leading space. Copy puts that on the clipboard,
  // and Paste at column 0 later gives " worldhello world".
  ed.editor->setSelection(0, 5, 0, 11); // " world"
  ed.UpdateEditorMenu();
  for (QAction *a : {ed.actionCopy, ed.actionCut, ed.actionDelete})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(ed.actionPaste->isEnabled());
  ed.actionCopy->trigger();
  ed.UpdateEditorMenu();
  EXPECT_TRUE(ed.actionPaste->isEnabled());

  ed.actionDelete->trigger();
  EXPECT_EQ(ed.Document(), QStringLiteral("hello"));
  ed.UpdateEditorMenu();
  EXPECT_TRUE(ed.actionUndo->isEnabled());
  ed.actionUndo->trigger();
  EXPECT_EQ(ed.Document(), QStringLiteral("hello world"));
  ed.UpdateEditorMenu();
  EXPECT_TRUE(ed.actionRedo->isEnabled());

  ed.editor->setCursorPosition(0, 0);
  ed.actionPaste->trigger();
  EXPECT_EQ(ed.Document(), QStringLiteral(" worldhello world"));
  ed.UpdateEditorMenu();
  ed.actionUndo->trigger();
  EXPECT_EQ(ed.Document(), QStringLiteral("hello world"));
}

// Checks a tab width of 2, a line-number margin, the HTML lexer in a fixed-pitch font, and field
// limits of 24 and 254 characters; the toolbar must list its actions in exactly this order.
TEST_F(DocEditorTest, SourceEditorSettings) {
  TfrmDocEditor ed({});
  EXPECT_EQ(ed.editor->tabWidth(), 2);
  EXPECT_TRUE(ed.editor->marginLineNumbers(0));
  EXPECT_EQ(ed.editor->marginType(0), QsciScintilla::NumberMargin);
  EXPECT_GT(ed.editor->marginWidth(0), 0);
  ASSERT_NE(ed.editor->lexer(), nullptr);
  EXPECT_STREQ(ed.editor->lexer()->language(), "HTML");
  EXPECT_TRUE(QFontInfo(ed.editor->lexer()->defaultFont()).fixedPitch());
  EXPECT_EQ(ed.edTolvID->maxLength(), 24);
  EXPECT_EQ(ed.edTitle->maxLength(), 254);
  QStringList toolbar;
  for (QAction *a : ed.tbMain->actions())
    toolbar << a->text();
  EXPECT_EQ(toolbar, (QStringList{"Print Doc...", "Preview Doc...", "Print Src...", "Swap Panes", "Save", "Reload",
                                  "Clear Doc"}));
  // Tab goes into the text rather than moving the focus.
  ed.show();
  ed.editor->setFocus();
  QTest::keyClick(ed.editor, Qt::Key_Tab);
  EXPECT_EQ(ed.Document(), QStringLiteral("\t"));
  // Text beyond ASCII comes back as it went in.
  const QString text = QStringLiteral("<p>Cr\u00e8me br\u00fbl\u00e9e \u20ac 5</p>\n<p>\u00c5</p>");
  // Document must return exactly the string given to SetDocument, including accented letters and
  // the euro sign.
  ed.SetDocument(text);
  EXPECT_EQ(ed.Document(), text);
}

// Every style the source may be drawn in uses the editor's fixed-pitch font,
// so the text keeps to its grid and a click lands where it points.
TEST_F(DocEditorTest, EveryStyleDrawsInTheFixedPitchFont) {
  TfrmDocEditor ed({});
  const QFont font = ed.editor->lexer()->defaultFont();
  ASSERT_TRUE(QFontInfo(font).fixedPitch());
  // STYLE_MAX is included, so every style is checked for the lexer's font family and a point size
  // of 10.
  for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
    char name[256] = {};
    ed.editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, static_cast<unsigned long>(style), name);
    const QString family = QString::fromUtf8(name);
    EXPECT_EQ(family, font.family()) << style;
    QFont asDrawn(family); // as the editor asks for it: the family alone
    EXPECT_TRUE(QFontInfo(asDrawn).fixedPitch()) << style << " " << family.toStdString();
    EXPECT_EQ(ed.editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, static_cast<unsigned long>(style)), 10)
        << style;
  }
}

// Typing costs no page: the preview follows once the keys pause, and the
// keys are never held up by a page that is loading.
TEST_F(DocEditorTest, PreviewWaitsForAPauseInTyping) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Soup"), {QStringLiteral("<p>%VK_TITLE%</p>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.show();
  // The first preview page must finish loading, within 15 s, before pages are counted, so the
  // count below covers only pages caused by typing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ed.WebBrowser->IsLoading(); }, 15000));
  const QString shown = ed.LastPreviewHtml();
  EXPECT_EQ(shown, QStringLiteral("<p>Soup</p>"));
  int pages = 0;
  // loadStarted fires once for each page the preview begins.
  QObject::connect(ed.WebBrowser, &QWebEngineView::loadStarted, &ed, [&] { ++pages; });

  ed.editor->setFocus();
  ed.editor->setCursorPosition(0, 3);
  QTest::keyClicks(ed.editor, QStringLiteral("Hot "));
  QTest::keyClicks(ed.edTitle, QStringLiteral("!"));
  EXPECT_EQ(ed.Document(), QStringLiteral("<p>Hot %VK_TITLE%</p>"));
  EXPECT_TRUE(ed.NeedToSave());
  EXPECT_EQ(ed.windowTitle(), QStringLiteral("Soup!*")) << "the caption follows at once";
  EXPECT_EQ(ed.LastPreviewHtml(), shown) << "no page per key";
  EXPECT_TRUE(ed.PreviewPending());
  EXPECT_EQ(pages, 0);

  // Waits up to 5 s for the typing pause to pass; the whole burst must then yield exactly one
  // page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ed.PreviewPending(); }, 5000));
  EXPECT_EQ(ed.LastPreviewHtml(), QStringLiteral("<p>Hot Soup!</p>"));
  EXPECT_EQ(PreviewText(ed).trimmed(), QStringLiteral("Hot Soup!"));
  EXPECT_EQ(pages, 1) << "one page for the whole burst";

  // A preview hands the page over and returns: typing goes on meanwhile.
  QTest::keyClicks(ed.editor, QStringLiteral("x"));
  // Preview() starts the page and returns while it is still loading, clearing the pending state;
  // the "y" typed afterwards still goes into the document.
  ed.Preview();
  EXPECT_TRUE(ed.WebBrowser->IsLoading());
  EXPECT_FALSE(ed.PreviewPending());
  QTest::keyClicks(ed.editor, QStringLiteral("y"));
  EXPECT_EQ(ed.Document(), QStringLiteral("<p>Hot xy%VK_TITLE%</p>"));

  // Printing the page takes the text as it stands.
  ui().printAnswers = {false};
  // Printing flushes the pending preview using the text as it stands, including "x", "y" and the
  // title "Soup!".
  ed.actionDocPrint->trigger();
  EXPECT_FALSE(ed.PreviewPending());
  EXPECT_EQ(ed.LastPreviewHtml(), QStringLiteral("<p>Hot xySoup!</p>"));
}

// Return and Enter both move forward from Tolv ID to title to category and then wrap back to Tolv
// ID. Shift+Return moves backward from Tolv ID to category. Moving the focus does not mark the
// document changed.
TEST_F(DocEditorTest, EnterMovesThroughTheFieldsInACycle) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p/>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.show();
  QApplication::setActiveWindow(&ed);
  ed.edTolvID->setFocus();
  ASSERT_TRUE(ed.edTolvID->hasFocus());
  QTest::keyClick(ed.edTolvID, Qt::Key_Return);
  EXPECT_TRUE(ed.edTitle->hasFocus());
  QTest::keyClick(ed.edTitle, Qt::Key_Enter);
  EXPECT_TRUE(ed.cbCategory->hasFocus());
  QTest::keyClick(ed.cbCategory, Qt::Key_Return);
  EXPECT_TRUE(ed.edTolvID->hasFocus());
  QTest::keyClick(ed.edTolvID, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(ed.cbCategory->hasFocus());
  EXPECT_FALSE(ed.NeedToSave());
}

} // namespace
