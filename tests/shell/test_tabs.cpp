/*
 * Tests for TfrmTabs: opening stored and new recipes, captions, the enable and disable messages
 * sent to receivers, the changed marker, the close question, scaling, renames from the tree and
 * saves that fail. The fixture opens a scratch kitchen that supplies sys, rec and StoreRecipe,
 * resets the scripted UI and builds the tabs on those data modules. It then registers a message
 * recorder as a receiver, delivers what construction posted and clears the recorder, so each test
 * starts from an empty record. Questions are answered from the scripted UI's answers list, and the
 * questions and errors shown are read back from it.
 */
#include "storage/appConfig.h"
#include "questionHook.h"
#include "messageRecorder.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "shell/itemTabContent.h"
#include "shell/unitFormTabs.h"
#include "model/unitVLKMessages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace vlk;

namespace {

class TabsTest : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    // A fatal failure while opening the kitchen stops SetUp here, so the tabs are never built on a
    // half-open kitchen.
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    tolvtest::TScriptedUi::Instance().Reset();
    tabs = std::make_unique<TfrmTabs>(TDataModules{nullptr, &sys, &rec});
    tabs->addMessageReciever(&ribbon);
    // Posted events are delivered before clearing, so messages from construction cannot leak into
    // a test's expected lists.
    QCoreApplication::sendPostedEvents();
    ribbon.got.clear();
  }
  void TearDown() override {
    // The tabs hold pointers to sys and rec, so they are destroyed before the kitchen that owns
    // those modules is closed.
    tabs.reset();
    CloseKitchen();
  }

  // Records each message id sent to the tabs' receivers; TakeSettled hands over what has arrived
  // and empties the record.
  tolvtest::TMessageRecorder ribbon;
  std::unique_ptr<TfrmTabs> tabs;
};

TEST_F(TabsTest, ExistingItemOpensOnceWithCaptionAndRibbonState) {
  const int id = StoreRecipe("Beef Stew", "L-012");
  // A stored item (id > 0) is opened; the second call with the same id returns the same index
  // instead of adding a tab.
  const int first = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "New Recipe", true);
  ASSERT_GE(first, 0);
  EXPECT_EQ(tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "New Recipe", true), first);
  EXPECT_EQ(tabs->TabCount(), 1);
  // The tag is TAG_RECIPE plus the stored id; the other calls in these tests find a tab by this
  // tag.
  EXPECT_EQ(tabs->Page(first)->Tag, TAG_RECIPE + id);
  // The caption joins code and title with " - ", so "L-012" and "Beef Stew" give "L-012 - Beef
  // Stew"; the default name is not used for a stored item.
  EXPECT_EQ(tabs->TabCaption(first), "L-012 - Beef Stew");
  // Only discards what opening the tab sent; mid(0, 0) is an empty list on both sides.
  EXPECT_EQ(ribbon.TakeSettled().mid(0, 0), QList<int>()); // drain
  tabs->RefreshScreen();
  // For an unchanged stored recipe, RefreshScreen sends this exact order: the export family and
  // adjust enabled, save disabled, edit, print and preview enabled, save all disabled.
  const QList<int> want{UM_ENABLE_EXPORT,      UM_ENABLE_EXPORT_HTML, UM_ENABLE_EXPORT_TEXT,
                        UM_ENABLE_EXPORT_XML,  UM_ENABLE_ADJUST,      UM_DISABLE_SAVE,
                        UM_ENABLE_EDIT,        UM_ENABLE_PRINT,       UM_ENABLE_PREVIEW,
                        UM_DISABLE_SAVEALL};
  EXPECT_EQ(ribbon.TakeSettled(), want);

  // An editor marking the tab changed: caption gets "*", Save enabled.
  vlk::PostVLKMessage(tabs.get(), WM_RECIPE_NEED_TO_SAVE, TAG_RECIPE + id);
  // Two rounds of delivery let the posted message and whatever its handling posts reach their
  // handlers before the caption is read.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(tabs->TabCaption(first), "L-012 - Beef Stew*");
  EXPECT_TRUE(tabs->TabNeedsToSave(first));

  // The two TakeSettled calls that follow throw away whatever closing sent, so only
  // RefreshScreen's messages are compared.
  ASSERT_TRUE(tabs->CloseAllTabs(true));
  ribbon.TakeSettled();
  ribbon.TakeSettled();
  tabs->RefreshScreen();
  // With no tab open every item action is disabled, and export is disabled as one message without
  // its html, text and xml variants.
  const QList<int> none{UM_DISABLE_SAVE,  UM_DISABLE_ADJUST,  UM_DISABLE_EDIT,   UM_DISABLE_PRINT,
                        UM_DISABLE_PREVIEW, UM_DISABLE_EXPORT, UM_DISABLE_SAVEALL};
  EXPECT_EQ(ribbon.TakeSettled(), none);
}

TEST_F(TabsTest, NewRecipeOpensEditorAndTakesItsStoredTagOnSave) {
  // Id 0 asks for a new item; the number 1 is appended to the default name, giving "New Recipe 1".
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, 0, 1, "New Recipe", true);
  ASSERT_GE(i, 0);
  EXPECT_EQ(tabs->TabCaption(i), "New Recipe 1");
  const qint64 tempTag = tabs->Page(i)->Tag;
  // An unsaved recipe has no stored id, so it gets a temporary tag; the test only requires it to
  // be above TAG_RECIPE + 5000.
  EXPECT_GT(tempTag, TAG_RECIPE + 5000);
  ASSERT_NE(tabs->EditorByTag(tempTag), nullptr); // the editor opened at once
  ribbon.TakeSettled();
  tabs->RefreshScreen();
  const QList<int> got = ribbon.TakeSettled();
  EXPECT_TRUE(got.contains(UM_DISABLE_ADJUST)); // new items cannot be scaled yet

  tabs->TabRecipe(i)->SetNeedToSave(true);
  // Saving by the temporary tag stores the recipe; the tab and its editor are then re-keyed to
  // TAG_RECIPE plus the new id.
  tabs->Save(tempTag);
  const qint64 id = tabs->TabRecipe(i)->RecipeID();
  ASSERT_GT(id, 0);
  EXPECT_EQ(tabs->Page(i)->Tag, TAG_RECIPE + id);
  EXPECT_NE(tabs->EditorByTag(TAG_RECIPE + id), nullptr);
  // Viewing the saved item finds this tab.
  EXPECT_EQ(tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "New Recipe", true), i);
  EXPECT_EQ(tabs->TabCount(), 1);
}

TEST_F(TabsTest, CloseQuestionCancelKeepsTabAndNoDiscards) {
  const int id = StoreRecipe("Soup", "");
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  // Edit opens the editor of the current tab, the one just opened.
  tabs->Edit();
  ASSERT_NE(tabs->EditorByTag(TAG_RECIPE + id), nullptr);
  tabs->TabRecipe(i)->SetTitle("Soup of the day");
  tabs->TabRecipe(i)->SetNeedToSave(true);
  tabs->RefreshView(qint64(i));
  auto &ui = tolvtest::TScriptedUi::Instance();
  // The next question is answered with Cancel, so the close is refused and both tab and editor
  // stay.
  ui.answers = {TModalResult::Cancel};
  EXPECT_FALSE(tabs->CloseTab(TAG_RECIPE + id, true));
  EXPECT_EQ(tabs->TabCount(), 1);
  EXPECT_NE(tabs->EditorByTag(TAG_RECIPE + id), nullptr);
  ASSERT_EQ(ui.questions.size(), 1);
  // The question quotes the title held by the tab, not the stored one.
  EXPECT_EQ(ui.questions[0], "Soup of the day has changed.  Would you like to save it?");

  ui.answers = {TModalResult::No};
  // No closes without saving: tab and editor are gone and the stored title is still "Soup".
  EXPECT_TRUE(tabs->CloseTab(TAG_RECIPE + id, true));
  EXPECT_EQ(tabs->TabCount(), 0);
  EXPECT_EQ(tabs->EditorByTag(TAG_RECIPE + id), nullptr); // no editor left behind
  TTolvaneRecipe stored;
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Title(), "Soup");
}

TEST_F(TabsTest, OverrideYieldScalesWithoutMarkingChanged) {
  sys.fetchSetting(sysdata::kSystem, sysdata::kOverrideYieldEnabled);
  sys.fetchSetting(sysdata::kSystem, sysdata::kOverrideYield);
  ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kOverrideYieldEnabled, "1"));
  // With the override on at 250, Rice stored at 100 opens at 250 without being marked changed,
  // while Beans stored at 50 keeps 50.
  ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kOverrideYield, "250"));
  const int hundred = StoreRecipe("Rice", "", 100);
  const int fifty = StoreRecipe("Beans", "", 50);
  const int a = tabs->NewTab(nullptr, TAB_RECIPE_ID, hundred, 0, "", true);
  const int b = tabs->NewTab(nullptr, TAB_RECIPE_ID, fifty, 0, "", true);
  EXPECT_DOUBLE_EQ(tabs->TabRecipe(a)->Yield(), 250);
  EXPECT_FALSE(tabs->TabRecipe(a)->NeedToSave());
  EXPECT_DOUBLE_EQ(tabs->TabRecipe(b)->Yield(), 50);
  // A recipe without a yield has no base: it opens as stored, without an error.
  const int none = StoreRecipe("Stock", "", 0);
  const int c = tabs->NewTab(nullptr, TAB_RECIPE_ID, none, 0, "", true);
  EXPECT_DOUBLE_EQ(tabs->TabRecipe(c)->Yield(), 0);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

} // namespace

namespace {

TEST_F(TabsTest, RenameFromTheTreeReachesTheOpenTab) {
  const int id = StoreRecipe("Chili", "C-1");
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  // A rename of kind 1 reaches the open recipe tab: the caption becomes "C-2 - Chili con carne"
  // and the tab is not marked changed.
  tabs->ItemRenamed(id, 1, "C-2", "Chili con carne", true);
  EXPECT_EQ(tabs->TabCaption(i), "C-2 - Chili con carne");
  EXPECT_FALSE(tabs->TabNeedsToSave(i));
  // A document's rename never touches a recipe tab of the same id.
  tabs->ItemRenamed(id, 2, "", "Other", false);
  EXPECT_EQ(tabs->TabRecipe(i)->Title(), "Chili con carne");
}

} // namespace

namespace {

// An editor that shows a recipe's title and yield; closing it hands its
// unsaved edits to the tab, as the real editors do.
class TTitleYieldEditor final : public TRecipeItemEditor {
public:
  QString title;
  double yield = 0;
  // Keeps the tabs for closeEvent and clears the changed flag, so loading does not count as an
  // edit.
  void LoadData(TfrmTabs *aTabs, const TTolvaneRecipe &aItem) override {
    fTabs = aTabs;
    title = aItem.Title();
    yield = aItem.Yield();
    SetNeedToSave(false);
  }
  // Copies the editor's fields into the item it is handed.
  void FetchData(TTolvaneRecipe &aItem) override {
    aItem.SetTitle(title);
    aItem.SetYield(yield);
  }
  // Stands in for the user typing a title, which marks the editor changed.
  void Type(const QString &aTitle) {
    title = aTitle;
    SetNeedToSave(true);
  }

protected:
  // Outside a tab close, unsaved edits are handed to the tab through UpdateRecObj before the
  // editor goes, so the tab keeps them.
  void closeEvent(QCloseEvent *aEvent) override {
    if (!IsTabClosing() && NeedToSave() && fTabs)
      fTabs->UpdateRecObj(Tag());
    aEvent->accept();
  }

private:
  TfrmTabs *fTabs = nullptr;
};

// Changes made to the tab's item outside its editor (scaling, a rename in the
// tree) survive the next save, whether the editor is open, closed or holds
// edits of its own.
class TabsEditorTest : public TabsTest {
protected:
  // Both editor kinds create TTitleYieldEditor, and Adjust scales any recipe to 250 with no dialog
  // and reports success.
  void SetUp() override {
    TabsTest::SetUp();
    TItemTabHooks hooks;
    hooks.RecipeEditor = []() -> TRecipeItemEditor * { return new TTitleYieldEditor; };
    hooks.DocumentEditor = hooks.RecipeEditor;
    hooks.Adjust = [](QWidget *, const QString &, TTolvaneRecipe &aItem) {
      aItem.AdjustYield(250);
      return true;
    };
    RegisterItemTabKinds(hooks);
  }
  void TearDown() override {
    TabsTest::TearDown();
    // Re-registers without hooks after the tabs are gone, so later tests do not get these editors.
    RegisterItemTabKinds();
  }
  // Five rounds, so chains of posted messages between tabs and editor settle before the next
  // check.
  static void Deliver() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::sendPostedEvents();
  }
  // The cast holds because the hooks only ever create TTitleYieldEditor.
  TTitleYieldEditor *Editor(qint64 aTag) { return static_cast<TTitleYieldEditor *>(tabs->EditorByTag(aTag)); }
};

TEST_F(TabsEditorTest, ScalingAndRenamingSurviveSaveWithTheEditorInAnyState) {
  enum TEditorState { esOpen, esOpenWithEdits, esClosedWithEdits };
  // Each pass stores a fresh recipe and ends by closing all tabs, so the passes do not share a
  // tab.
  for (TEditorState state : {esOpen, esOpenWithEdits, esClosedWithEdits}) {
    SCOPED_TRACE(int(state));
    const int id = StoreRecipe("Rice", "");
    const qint64 tag = TAG_RECIPE + id;
    const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
    tabs->Edit();
    ASSERT_NE(Editor(tag), nullptr);
    // The title expected in store: edits typed into the editor, including ones handed over when it
    // closed, must survive the save.
    const QString title = state == esOpen ? "Rice" : "Rice pilaf";
    if (state != esOpen)
      Editor(tag)->Type(title);
    if (state == esClosedWithEdits)
      Editor(tag)->close();
    Deliver();

    // Scales the current tab to 250 and marks it changed, whatever state the editor is in.
    tabs->AdjustRecipe();
    Deliver();
    EXPECT_DOUBLE_EQ(tabs->TabRecipe(i)->Yield(), 250);
    EXPECT_TRUE(tabs->TabNeedsToSave(i));
    tabs->Save(tag);
    Deliver();
    TTolvaneRecipe stored;
    ASSERT_TRUE(rec.FetchRecipe(stored, id));
    EXPECT_DOUBLE_EQ(stored.Yield(), 250);
    EXPECT_EQ(stored.Title(), title);
    EXPECT_FALSE(tabs->TabNeedsToSave(i));

    // A rename in the tree while the editor holds other edits.
    if (state != esClosedWithEdits) {
      Editor(tag)->yield = 300;
      Editor(tag)->SetNeedToSave(true);
      Deliver();
      tabs->ItemRenamed(id, 1, "", "Brown rice", false);
      Deliver();
      EXPECT_TRUE(tabs->TabNeedsToSave(i));
      tabs->SaveAll();
      Deliver();
      ASSERT_TRUE(rec.FetchRecipe(stored, id));
      EXPECT_EQ(stored.Title(), "Brown rice");
      EXPECT_DOUBLE_EQ(stored.Yield(), 300);
    }
    ASSERT_TRUE(tabs->CloseAllTabs(true));
  }
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

// Closing a tab with Yes after scaling stores the scaled recipe, not the
// values a closed editor held.
TEST_F(TabsEditorTest, YesToTheCloseQuestionStoresWhatTheTabShows) {
  const int id = StoreRecipe("Beans", "");
  const qint64 tag = TAG_RECIPE + id;
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  tabs->Edit();
  // Closing the editor hands "Black beans" to the tab before the scaling.
  Editor(tag)->Type("Black beans");
  Editor(tag)->close();
  Deliver();
  tabs->AdjustRecipe();
  Deliver();
  ASSERT_EQ(tabs->TabRecipe(i)->Title(), "Black beans");
  tolvtest::TScriptedUi::Instance().answers = {TModalResult::Yes};
  EXPECT_TRUE(tabs->CloseTab(tag, true));
  TTolvaneRecipe stored;
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Title(), "Black beans");
  EXPECT_DOUBLE_EQ(stored.Yield(), 250);
}

} // namespace

namespace {

// A save that fails keeps the tab, its edits and the program open.
TEST_F(TabsTest, YesWithAFailingSaveKeepsTheTabAndTheProgram) {
  const int id = StoreRecipe("Stew", "");
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  auto *line = new TIngredient;
  line->SetIngr_Name("Unknown root"); // not in the catalogue: the save refuses
  tabs->TabRecipe(i)->Ingredients().Add(line);
  tabs->TabRecipe(i)->SetNeedToSave(true);
  auto &ui = tolvtest::TScriptedUi::Instance();
  // One Yes for CloseTab's question and one for the question asked by CanClose; both saves fail,
  // so two questions and two errors are recorded.
  ui.answers = {TModalResult::Yes, TModalResult::Yes};
  EXPECT_FALSE(tabs->CloseTab(TAG_RECIPE + id, true));
  EXPECT_FALSE(tabs->CanClose());
  EXPECT_EQ(tabs->TabCount(), 1);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(ui.questions.size(), 2);
  EXPECT_EQ(ui.errors.size(), 2);
  ui.errors.clear();
}

} // namespace

namespace {

// A tab removed while its close question is open (the program closing on a
// signal, handled inside the question's event loop) takes no other tab with
// it, and nothing of the removed tab is touched afterwards.
TEST_F(TabsTest, ATabRemovedWhileAskingTakesNoOtherTabWithIt) {
  // Each answer gets a fresh pair of recipes, a and b, with edited titles and open editors.
  for (TModalResult answer : {TModalResult::No, TModalResult::Yes, TModalResult::Cancel}) {
    SCOPED_TRACE(int(answer));
    const int a = StoreRecipe("Apple pie", "");
    const int b = StoreRecipe("Bread", "");
    for (int id : {a, b}) {
      const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
      tabs->Edit();
      tabs->TabRecipe(i)->SetTitle(tabs->TabRecipe(i)->Title() + " (changed)");
    }
    TQuestionHook hook;
    // Fires while the close question is open and removes tab a without asking, nested inside the
    // outer close.
    hook.whileAsking = [&] { tabs->CloseTab(TAG_RECIPE + a, false); };
    tolvtest::TScriptedUi::Instance().answers = {answer};
    // Whatever the answer, exactly tab b must remain at index 0 with its editor and pending
    // change, and b's stored title unchanged.
    tabs->CloseTab(TAG_RECIPE + a, true);
    ASSERT_EQ(tabs->TabCount(), 1);
    EXPECT_EQ(tabs->Page(0)->Tag, TAG_RECIPE + b);
    EXPECT_TRUE(tabs->TabNeedsToSave(0));
    EXPECT_NE(tabs->EditorByTag(TAG_RECIPE + b), nullptr);
    TTolvaneRecipe stored;
    ASSERT_TRUE(rec.FetchRecipe(stored, b));
    EXPECT_EQ(stored.Title(), "Bread");
    ASSERT_TRUE(tabs->CloseAllTabs(true));
  }
}

// Text that could not be stored as it stands is refused, and nothing is written.
TEST_F(TabsTest, SaveRefusesTextWithAnUnpairedSurrogate) {
  const int id = StoreRecipe("Beef Stew", "L-1");
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "New Recipe", true);
  ASSERT_GE(i, 0);
  auto &ui = tolvtest::TScriptedUi::Instance();
  // First a lone high surrogate (0xD800) in the title, then a lone low surrogate (0xDC01) in an
  // ingredient line's issue text.
  for (const bool inLine : {false, true}) {
    ui.Reset();
    TTolvaneRecipe *r = tabs->TabRecipe(i);
    if (inLine) {
      auto *l = new TIngredient;
      l->SetIngr_Name(QStringLiteral("Salt"));
      l->Ingr_Issue = QStringLiteral("pinch ") + QChar(0xDC01);
      r->Ingredients().Add(l);
    } else {
      r->SetTitle(QStringLiteral("Beef Stew ") + QChar(0xD800));
    }
    r->SetNeedToSave(true);
    tabs->Save(TAG_RECIPE + id);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.first().contains(inLine ? "ingredient line 1" : "title")) << ui.errors.first().toStdString();
    EXPECT_TRUE(tabs->TabRecipe(i)->NeedToSave());
    TTolvaneRecipe back;
    ASSERT_TRUE(rec.FetchRecipe(back, id));
    EXPECT_EQ(back.Title(), "Beef Stew");
    EXPECT_EQ(back.Ingredients().Count(), 0);
    // The title is restored, so the second pass fails only on the ingredient line.
    r->SetTitle(QStringLiteral("Beef Stew"));
  }
}

} // namespace
