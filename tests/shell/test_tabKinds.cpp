// A kind of tab added from outside the tabs form: registered by this test as
// a library would register its kind at start-up, and driven through the tabs
// form (and the main window) alone.
#include "model/classRecipeConst.h"
#include "model/unitVLKMessages.h"
#include "scriptedUi.h"
#include "shell/tabContent.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vlk;

namespace {

// What the test kind's contents were asked to do.
struct TNoteLog {
  int renders = 0;
  int saves = 0;
  bool failSave = false;
  qint64 nextID = 40;
  QStringList calls;
};

// A stored note shown as a label: enough of a kind to open, save, render,
// rename and close.
class TNoteContent final : public TTabContent {
public:
  TNoteContent(const TTabRequest &aRequest, TNoteLog &aLog)
      : fLog(aLog), fID(aRequest.ID), fLabel(new QLabel(aRequest.Page)) {
    fTitle = fID > 0 ? QStringLiteral("Note %1").arg(fID) : QStringLiteral("New note %1").arg(aRequest.NewNumber);
  }
  ~TNoteContent() override { fLog.calls << QStringLiteral("gone ") + fTitle; }

  QWidget *Widget() const override { return fLabel; }
  QString Caption() const override { return fTitle + (fDirty ? QStringLiteral("*") : QString()); }
  qint64 StoredID() const override { return fID; }
  bool NeedsSave() const override { return fDirty; }
  void MarkNeedsSave(bool aValue) override { fDirty = aValue; }
  bool Save() override {
    ++fLog.saves;
    if (fLog.failSave)
      return false;
    if (fID == 0)
      fID = fLog.nextID;
    fDirty = false;
    return true;
  }
  void Render() override {
    ++fLog.renders;
    fLabel->setText(fTitle);
  }
  QList<int> CommandMessages() const override {
    return {UM_ENABLE_PRINT, UM_DISABLE_PREVIEW, fDirty ? UM_ENABLE_SAVE : UM_DISABLE_SAVE};
  }
  void Edit() override { fLog.calls << QStringLiteral("edit ") + fTitle; }
  void BeginClose() override { fLog.calls << QStringLiteral("closing"); }
  void CloseCancelled() override { fLog.calls << QStringLiteral("stays"); }
  void ItemRenamed(const QString &, const QString &aTitle, bool) override { fTitle = aTitle; }

private:
  TNoteLog &fLog;
  qint64 fID;
  QLabel *fLabel;
  QString fTitle;
  bool fDirty = false;
};

// The note kind stands in for a meal kind registered by its own library:
// meals and event meals share one counter for new items.
void RegisterNoteKinds(TNoteLog &aLog) {
  for (int kind : {int(TAB_MENU_ID), int(TAB_MENUEVENT_ID)}) {
    TTabKind k;
    k.Make = [&aLog](const TTabRequest &r) { return std::make_unique<TNoteContent>(r, aLog); };
    k.TagBase = kind == TAB_MENU_ID ? TAG_MENU : TAG_MENUEVENT;
    k.NewTagOffset = kind == TAB_MENU_ID ? NEW_TAG_MENU : NEW_TAG_MENUEVENT;
    k.CounterKind = TAB_MENU_ID;
    k.NodeKind = kind == TAB_MENU_ID ? int(rtMeal) : 4; // 4: event meal
    k.Image = IMG_MEAL;
    RegisterTabKind(kind, std::move(k));
  }
}

void UnregisterNoteKinds() {
  RegisterTabKind(TAB_MENU_ID, {});
  RegisterTabKind(TAB_MENUEVENT_ID, {});
}

void Deliver() {
  for (int i = 0; i < 5; ++i)
    QCoreApplication::sendPostedEvents();
}

// The messages a form sends to its receivers.
class TSentMessages : public QObject {
public:
  QList<int> sent;
  bool event(QEvent *e) override {
    const auto *m = dynamic_cast<TVLKMessageEvent *>(e);
    if (!m)
      return QObject::event(e);
    sent << m->msg();
    return true;
  }
};

class TabKindsTest : public ::testing::Test {
protected:
  void SetUp() override {
    tolvtest::TScriptedUi::Instance().Reset();
    RegisterNoteKinds(log);
    tabs = std::make_unique<TfrmTabs>(TDataModules{});
  }
  void TearDown() override {
    tabs.reset();
    UnregisterNoteKinds();
    tolvtest::TScriptedUi::Instance().Reset();
  }
  TNoteLog log;
  std::unique_ptr<TfrmTabs> tabs;
};

TEST_F(TabKindsTest, ARegisteredKindOpensSavesRendersAndClosesThroughTheTabsForm) {
  ASSERT_TRUE(TfrmTabs::Supports(TAB_MENU_ID));
  EXPECT_FALSE(TfrmTabs::Supports(TAB_SEARCH_ID)) << "no library registered searches";
  EXPECT_EQ(tabs->NewTab(nullptr, TAB_SEARCH_ID, 0, 0, QString(), true), -1);

  // A stored item: tag from the kind's base, opened once, rendered once.
  const int stored = tabs->NewTab(nullptr, TAB_MENU_ID, 7, 0, QString(), true);
  ASSERT_EQ(stored, 0);
  EXPECT_EQ(tabs->Page(stored)->Tag, TAG_MENU + 7);
  EXPECT_EQ(tabs->TabDocType(tabs->Page(stored)->Tag), TAG_MENU);
  EXPECT_EQ(tabs->TabCaption(stored), "Note 7");
  EXPECT_EQ(tabs->NewTab(nullptr, TAB_MENU_ID, 7, 0, QString(), true), stored);
  EXPECT_EQ(log.renders, 1);
  EXPECT_EQ(tabs->TabRecipe(stored), nullptr);

  // The ribbon state comes from the content, between the tabs form's own messages.
  TSentMessages ribbon;
  tabs->addMessageReciever(&ribbon);
  Deliver();
  ribbon.sent.clear();
  tabs->RefreshScreen();
  Deliver();
  EXPECT_EQ(ribbon.sent, (QList<int>{UM_ENABLE_EXPORT, UM_ENABLE_PRINT, UM_DISABLE_PREVIEW, UM_DISABLE_SAVE,
                                     UM_DISABLE_SAVEALL}));

  // New items: S + counter + the kind's offset (S is 0 without a database),
  // the counter shared with the event-meal kind; each opens its editor.
  const int fresh = tabs->NewTab(nullptr, TAB_MENU_ID, 0, 0, QString(), true);
  const int event = tabs->NewTab(nullptr, TAB_MENUEVENT_ID, 0, 0, QString(), true);
  EXPECT_EQ(tabs->Page(fresh)->Tag, 0 + 0 + NEW_TAG_MENU);
  EXPECT_EQ(tabs->Page(event)->Tag, 0 + 1 + NEW_TAG_MENUEVENT);
  EXPECT_EQ(log.calls, (QStringList{"edit New note 1", "edit New note 2"}));
  log.calls.clear();

  // An editor's message marks the tab; saving stores it under its id and the
  // tab takes the stored item's tag, so opening that item finds it.
  const qint64 freshTag = tabs->Page(fresh)->Tag;
  PostVLKMessage(tabs.get(), WM_RECIPE_NEED_TO_SAVE, freshTag);
  Deliver();
  EXPECT_EQ(tabs->TabCaption(fresh), "New note 1*");
  EXPECT_TRUE(tabs->AnyTabNeedToSave());
  const int rendersBefore = log.renders;
  tabs->Save(freshTag);
  Deliver();
  EXPECT_EQ(log.saves, 1);
  EXPECT_EQ(log.renders, rendersBefore + 1) << "one save renders its page once";
  EXPECT_EQ(tabs->Page(fresh)->Tag, TAG_MENU + 40);
  EXPECT_EQ(tabs->TabCaption(fresh), "New note 1");
  EXPECT_EQ(tabs->NewTab(nullptr, TAB_MENU_ID, 40, 0, QString(), true), fresh);

  // A tree rename reaches the tab of its node kind only.
  tabs->ItemRenamed(40, rtRecipe, QString(), "Not this", false);
  EXPECT_EQ(tabs->TabCaption(fresh), "New note 1");
  tabs->ItemRenamed(40, rtMeal, QString(), "Lunch", false);
  EXPECT_EQ(tabs->TabCaption(fresh), "Lunch");

  // The close question: Cancel keeps the tab, a failing save keeps it, No closes.
  auto &ui = tolvtest::TScriptedUi::Instance();
  PostVLKMessage(tabs.get(), WM_RECIPE_NEED_TO_SAVE, TAG_MENU + 40);
  Deliver();
  ui.answers = {TModalResult::Cancel, TModalResult::Yes, TModalResult::No};
  log.failSave = true;
  EXPECT_FALSE(tabs->CloseTab(TAG_MENU + 40, true));
  EXPECT_FALSE(tabs->CloseTab(TAG_MENU + 40, true));
  EXPECT_EQ(tabs->TabCount(), 3);
  EXPECT_TRUE(tabs->CloseTab(TAG_MENU + 40, true));
  EXPECT_EQ(tabs->TabCount(), 2);
  EXPECT_EQ(ui.questions, QStringList(3, "Lunch has changed.  Would you like to save it?"));
  EXPECT_EQ(log.calls, (QStringList{"closing", "stays", "closing", "stays", "closing", "gone Lunch"}));

  // Deleted for good: the tabs of its node kinds close without a question.
  tabs->CloseTabsOfDeleted({7});
  EXPECT_EQ(tabs->TabCount(), 1);
  EXPECT_EQ(tabs->TabIDByTag(TAG_MENU + 7), -1);

  UnregisterNoteKinds();
  EXPECT_FALSE(TfrmTabs::Supports(TAB_MENU_ID));
  EXPECT_EQ(tabs->NewTab(nullptr, TAB_MENU_ID, 8, 0, QString(), true), -1);
}

// Saving from the ribbon's side: the tabs form renders the saved page and
// posts UM_REFRESH, on which the main window reloads the tree and must not
// render the page a second time.
// An environment variable set while it lives; what was there comes back.
class TEnvSetting {
public:
  TEnvSetting(const char *aName, const QString &aValue)
      : fName(aName), fWasSet(qEnvironmentVariableIsSet(aName)), fOld(qgetenv(aName)) {
    qputenv(aName, QFile::encodeName(aValue));
  }
  ~TEnvSetting() { fWasSet ? qputenv(fName, fOld) : qunsetenv(fName); }

private:
  const char *fName;
  bool fWasSet;
  QByteArray fOld;
};

class SaveRenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // The temp folder is emptied at start: never a shared one.
    ASSERT_TRUE(QDir(root.path()).mkpath("tmp"));
    tolvtest::TScriptedUi::Instance().Reset();
    RegisterNoteKinds(log);
    window = std::make_unique<TfrmMainRibbon>(TDataModules{&skins, &sys, &rec});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Deliver();
  }
  void TearDown() override {
    window.reset();
    UnregisterNoteKinds();
  }
  // Saves the tab after marking it changed; lets every posted message and
  // page load run.
  void MarkAndSave(TfrmTabs &aTabs, int aIndex) {
    PostVLKMessage(&aTabs, WM_RECIPE_NEED_TO_SAVE, aTabs.Page(aIndex)->Tag);
    Deliver();
    aTabs.Save(aTabs.Page(aIndex)->Tag);
    for (int i = 0; i < 5; ++i) {
      Deliver();
      QCoreApplication::processEvents();
    }
  }

  QTemporaryDir root;
  TEnvSetting dataDir{"TOLVANE_DATA_DIR", root.filePath("data") + "/"};
  TEnvSetting config{"TOLVANE_CONFIG", root.filePath("tolvane.ini")};
  TEnvSetting tempDir{"TMPDIR", root.filePath("tmp")};
  TdmSkins skins;
  TdmSystem sys;
  TdmTolvRec rec;
  TNoteLog log;
  std::unique_ptr<TfrmMainRibbon> window;
};

TEST_F(SaveRenderTest, OneSaveRendersItsPageOnce) {
  TfrmTabs *tabs = window->Tabs();
  ASSERT_NE(tabs, nullptr);

  const int note = tabs->NewTab(nullptr, TAB_MENU_ID, 5, 0, QString(), true);
  ASSERT_GE(note, 0);
  log.renders = 0;
  MarkAndSave(*tabs, note);
  EXPECT_EQ(log.saves, 1);
  EXPECT_EQ(log.renders, 1);

  // A recipe tab: each rendering loads the page into its view.
  TTolvaneRecipe r;
  r.SetRecipeType(rtRecipe);
  r.SetCategoryID(1);
  r.SetTitle("Soup");
  r.SetYield(10);
  r.SetNeedToSave(true);
  ASSERT_TRUE(rec.SaveRecipe(r, 1));
  const int recipe = tabs->NewTab(nullptr, TAB_RECIPE_ID, r.RecipeID(), 0, QString(), true);
  ASSERT_GE(recipe, 0);
  auto *view = qobject_cast<THtmlView *>(tabs->Page(recipe)->Content()->Widget());
  ASSERT_NE(view, nullptr);
  int loads = 0;
  QObject::connect(view, &QWebEngineView::loadStarted, view, [&loads] { ++loads; });
  tabs->TabRecipe(recipe)->SetTitle("Soup of the day");
  MarkAndSave(*tabs, recipe);
  EXPECT_FALSE(tabs->TabNeedsToSave(recipe));
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

} // namespace
