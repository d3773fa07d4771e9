// The exchange commands as the ribbon and the tree run them: dialogs through
// the scripted UI service, "export.last_dir", opening the exported file, the
// category picker and UM_REFRESH.
#include "exchange/ui/exchangeCommands.h"
#include "shell/exchangeHooks.h"
#include "exchange/importRun.h"
#include "shell/recipeTreeModel.h"
#include "messageRecorder.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "testFiles.h"
#include "exchange/textCard.h"
#include "shell/unitCommandTips.h"
#include "shell/unitFormCategoryList.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "shell/unitRecipeList.h"
#include "model/unitVLKMessages.h"
#include "exchange/xmlExchange.h"
#include "meals/mealsRegistry.h"
#include "meals/unitFormMenu.h"
#include "shell/unitAppConst.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace vlk;

namespace {

class Commands : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    Ui().Reset();
    opened.clear();
    TExchangeCommandRunner::SetFileOpener([this](const QString &f) { opened << f; });
    tabs = std::make_unique<TfrmTabs>(TDataModules{nullptr, &sys, &rec});
    tabs->addMessageReciever(&receiver);
    category = Category("Imports");
  }
  void TearDown() override {
    tabs.reset();
    CloseKitchen();
    TExchangeCommandRunner::SetFileOpener({});
    Ui().Reset();
  }
  static tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }
  qint64 Category(const QString &aTitle) {
    TDM_Tolvane_Recipe_Rec r;
    r.recipe_title = aTitle;
    r.recipe_type = rtCategory;
    EXPECT_TRUE(rec.InsertCategory(r));
    return r.recipe_id;
  }
  qint64 Store(const QString &aTitle, int aType = rtRecipe) {
    TTolvaneRecipe r;
    r.SetRecipeType(aType);
    r.SetCategoryID(int(category));
    r.SetTitle(aTitle);
    r.SetTolv_ID("A-12");
    r.SetYield(100);
    r.SetCalories(250);
    EXPECT_TRUE(rec.SaveRecipe(r, category));
    return r.RecipeID();
  }
  void OpenTab(qint64 aID, int aKind) {
    ASSERT_GE(tabs->NewTab(nullptr, aKind, aID, category, QString(), true), 0);
  }
  QString Out(const QString &aName) const { return Path("out/" + aName); }
  QString LastDir() { return sys.fetchSetting(sysdata::kSystem, sysdata::kExportLastDir); }
  // The picker is shown with its caption and text; it takes aCategory.
  void ScriptPicker(qint64 aCategory, int aResult = 1) {
    Ui().dialogScripts.push_back([aCategory, aResult](QDialog *d) {
      auto *picker = qobject_cast<TfrmCategoryList *>(d);
      EXPECT_NE(picker, nullptr);
      if (!picker)
        return 0;
      EXPECT_EQ(picker->windowTitle(), "Select a Category");
      EXPECT_EQ(picker->lblInfo->text(), " Select a category to place the imported data");
      if (aResult == 1) {
        EXPECT_TRUE(picker->FocusID(aCategory));
        picker->Done();
      }
      return aResult;
    });
  }
  QString WriteFile(const QString &aName, const QByteArray &aBytes) {
    QFile f(Out(aName));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
    return f.fileName();
  }

  std::unique_ptr<TfrmTabs> tabs;
  tolvtest::TMessageRecorder receiver;
  QStringList opened;
  qint64 category = 0;
  TExchangeCommandRunner runner{TDataModules{nullptr, &sys, &rec}};
};

} // namespace

TEST_F(Commands, ExportToXmlWritesTheTabsItemOpensItAndRemembersTheFolder) {
  OpenTab(Store("Beef Stew"), TAB_RECIPE_ID);
  Ui().fileNames.push_back(Out("stew")); // no extension: ".xml" is added
  runner.ExportToXML(tabs.get());
  const QString file = Out("stew.xml");
  ASSERT_EQ(opened, QStringList{file});
  TXmlElement xml;
  QString error;
  ASSERT_TRUE(ParseExchangeFile(file, xml, error)) << error.toStdString();
  EXPECT_EQ(xml.Name, "recipe");
  EXPECT_EQ(xml.Child("title")->Text, "Beef Stew");
  EXPECT_EQ(LastDir(), Path("out") + "/");
  EXPECT_TRUE(tabs->TabRecipe(0)->ShowFormatted);
  EXPECT_TRUE(Ui().errors.isEmpty());
}

// The save dialog asked about the name as typed; a file under the name with
// the added extension is not replaced unasked.
TEST_F(Commands, AnAddedExtensionReplacesAnExistingFileOnlyWhenTheUserSaysSo) {
  OpenTab(Store("Beef Stew"), TAB_RECIPE_ID);
  const QString file = WriteFile("stew.xml", "kept");
  Ui().fileNames.push_back(Out("stew"));
  Ui().answers.push_back(TModalResult::No);
  runner.ExportToXML(tabs.get());
  ASSERT_EQ(Ui().questions.size(), 1);
  EXPECT_TRUE(Ui().questions.first().contains("stew.xml")) << Ui().questions.first().toStdString();
  EXPECT_EQ(tolvtest::FileBytes(file), "kept");
  EXPECT_TRUE(opened.isEmpty());

  Ui().fileNames.push_back(Out("stew"));
  Ui().answers.push_back(TModalResult::Yes);
  runner.ExportToXML(tabs.get());
  EXPECT_EQ(opened, QStringList{file});
  EXPECT_TRUE(tolvtest::FileBytes(file).startsWith("<?xml")) << tolvtest::FileBytes(file).left(40).toStdString();
  EXPECT_TRUE(Ui().errors.isEmpty());
}

TEST_F(Commands, CancelledOrFailedExportOpensNothing) {
  OpenTab(Store("Beef Stew"), TAB_RECIPE_ID);
  Ui().fileNames.push_back(QString()); // cancelled
  runner.ExportToXML(tabs.get());
  Ui().fileNames.push_back(Path("missing/folder/stew.xml"));
  runner.ExportToXML(tabs.get());
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(Ui().errors.size(), 1);
  EXPECT_FALSE(QFile::exists(Path("missing/folder/stew.xml")));
}

TEST_F(Commands, TextCardFromARecipeTabAndNotYetImplementedOnADocumentTab) {
  OpenTab(Store("Beef Stew"), TAB_RECIPE_ID);
  Ui().fileNames.push_back(Out("card.txt"));
  runner.ExportToText(tabs.get());
  ASSERT_EQ(opened, QStringList{Out("card.txt")});
  EXPECT_EQ(tolvtest::FileBytes(Out("card.txt")), RecipeTextCard(*tabs->TabRecipe(0)).toUtf8());

  OpenTab(Store("House rules", rtDocument), TAB_DOCUMENT_ID);
  runner.ExportToText(tabs.get());
  EXPECT_EQ(Ui().infos, QStringList{"Not yet implemented"});
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(Commands, HtmlExportWritesTheRenderedPage) {
  OpenTab(Store("Rules & <Order>", rtDocument), TAB_DOCUMENT_ID);
  Ui().fileNames.push_back(Out("rules"));
  runner.ExportToHTML(tabs.get());
  ASSERT_EQ(opened, QStringList{Out("rules.html")});
  EXPECT_FALSE(tolvtest::FileBytes(Out("rules.html")).isEmpty());
}

TEST_F(Commands, ImportAsksForFilesThenACategoryAndAlwaysRefreshes) {
  const QString file = WriteFile("soup.xml", "<recipe><title>Soup</title></recipe>");
  // Cancelled at the file dialog, then at the picker: nothing stored, the tree still refreshes.
  Ui().fileNames.push_back(QString());
  runner.ImportXML(nullptr, tabs.get());
  EXPECT_TRUE(receiver.Saw(UM_REFRESH));
  receiver.got.clear();
  Ui().fileNames.push_back(file);
  ScriptPicker(category, 0);
  runner.ImportXML(nullptr, tabs.get());
  EXPECT_TRUE(receiver.Saw(UM_REFRESH));
  EXPECT_EQ(rec.RecipeIDbyName("Soup"), 0);

  receiver.got.clear();
  Ui().fileNames.push_back(file);
  ScriptPicker(category);
  runner.ImportXML(nullptr, tabs.get());
  EXPECT_TRUE(receiver.Saw(UM_REFRESH));
  const qint64 id = rec.RecipeIDbyName("Soup");
  ASSERT_GT(id, 0);
  TTolvaneRecipe r;
  ASSERT_TRUE(rec.FetchRecipe(r, id));
  EXPECT_EQ(r.CategoryID(), category);
  EXPECT_EQ(LastDir(), Path("out") + "/");
  EXPECT_TRUE(Ui().errors.isEmpty());
  EXPECT_TRUE(Ui().infos.isEmpty());
}

TEST_F(Commands, ImportOfOneBadFileShowsWhy) {
  Ui().fileNames.push_back(WriteFile("bad.xml", "<recipe><title>Soup</title>"));
  ScriptPicker(category);
  runner.ImportXML(nullptr, tabs.get());
  ASSERT_EQ(Ui().errors.size(), 1);
  EXPECT_TRUE(Ui().errors.first().contains("line")) << Ui().errors.first().toStdString();
}

TEST_F(Commands, ImportOfSeveralFilesEndsWithASummary) {
  const QString a = WriteFile("a.xml", "<recipe><title>Soup</title></recipe>");
  const QString b = WriteFile("b.xml", "<cookbook/>");
  const QString c = WriteFile("c.xml", "<document><title>Rules</title><type>2</type></document>");
  Ui().fileNames.push_back(QStringList{a, b, c}.join('\n'));
  ScriptPicker(category);
  runner.ImportXML(nullptr, tabs.get());
  ASSERT_EQ(Ui().infos.size(), 1);
  const QString s = Ui().infos.first();
  EXPECT_TRUE(s.startsWith("2 of 3 files imported.")) << s.toStdString();
  EXPECT_TRUE(s.contains("b.xml: refused.")) << s.toStdString();
  EXPECT_GT(rec.RecipeIDbyName("Soup"), 0);
  EXPECT_GT(rec.RecipeIDbyName("Rules"), 0);
  EXPECT_TRUE(Ui().errors.isEmpty());
}

TEST_F(Commands, TreeExportOfOneItemAsksForAFileOfSeveralForAFolder) {
  const qint64 stew = Store("Beef Stew");
  Store("Rules", rtDocument);
  Ui().fileNames.push_back(Out("one.xml"));
  runner.ExportNodesToXML(nullptr, {stew});
  EXPECT_EQ(opened, QStringList{Out("one.xml")});

  ASSERT_TRUE(QDir().mkpath(Path("batch")));
  Ui().fileNames.push_back(Path("batch"));
  runner.ExportNodesToXML(nullptr, {category});
  EXPECT_EQ(QDir(Path("batch")).entryList(QDir::Files, QDir::Name),
            (QStringList{"A-12-BeefStew.xml", "A-12-Rules.xml"}));
  ASSERT_EQ(Ui().infos.size(), 1);
  EXPECT_TRUE(Ui().infos.first().startsWith("2 file(s) written")) << Ui().infos.first().toStdString();
  EXPECT_EQ(LastDir(), Path("batch") + "/");
}

// The ribbon's "Export to XML" on a meal tab and on a meal-event tab: the
// meal the tab shows, with the title typed in it so far.
TEST_F(Commands, RibbonExportToXmlOfAMealTabWritesTheTabsMeal) {
  const TDataModules modules{nullptr, &sys, &rec};
  RegisterExchangeWindows(modules);
  RegisterMealWindows(modules);
  const qint64 soup = Store("Soup");
  const auto meal = [&](const QString &aTitle, int aType) {
    TTolvaneRecipeMenu m;
    m.Title = aTitle;
    m.Yield = 40;
    m.RecordType = aType;
    auto *member = new TTolvaneRecipe;
    member->SetRecipeID(soup);
    member->SetYield(40);
    m.Recipes().Add(member);
    EXPECT_TRUE(rec.SaveMeal(m));
    return m.MenuID;
  };
  struct TCase {
    const char *name;
    int kind;
    qint64 meal;
  };
  const QList<TCase> cases = {{"meal", TAB_MENU_ID, meal("Tuesday Lunch", rtMeal)},
                              {"event meal", TAB_MENUEVENT_ID, meal("Night Meal", rtEventMeal)}};
  {
    TfrmMainRibbon window(modules);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const TCase &c : cases) {
      SCOPED_TRACE(c.name);
      Ui().Reset();
      opened.clear();
      ASSERT_GE(window.Tabs()->NewTab(nullptr, c.kind, c.meal, 0, QString(), true), 0);
      QCoreApplication::sendPostedEvents();
      TTabPage *p = window.Tabs()->Page(window.Tabs()->ActiveIndex());
      auto *form = qobject_cast<TfrmMenu *>(p->Content()->Widget());
      ASSERT_NE(form, nullptr);
      const QString title = form->editTitle->text() + " (edited)";
      form->editTitle->setText(title);
      QCoreApplication::sendPostedEvents();
      ASSERT_TRUE(window.actionDataExportXML->isEnabled());
      const QString file = Out(QString(c.name) + ".xml");
      Ui().fileNames.push_back(file);
      window.actionDataExportXML->trigger();
      EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
      EXPECT_EQ(opened, QStringList{file});
      TXmlElement root;
      QString error;
      ASSERT_TRUE(ParseExchangeFile(file, root, error)) << error.toStdString();
      TTolvaneRecipeMenu back;
      QStringList warnings;
      ASSERT_TRUE(ReadMealElement(back, root, error, warnings)) << error.toStdString();
      EXPECT_EQ(back.Title, title);
      ASSERT_EQ(back.Recipes().Count(), 1);
      EXPECT_EQ(back.Recipes()[0]->Title(), "Soup");
      p->Content()->MarkNeedsSave(false);
    }
    window.Tabs()->CloseAllTabs(true);
  }
  for (int kind : {TAB_MENU_ID, TAB_MENUEVENT_ID, TAB_CALENDAR_ID})
    RegisterTabKind(kind, {});
  RegisterExchangeCommands({});
}

TEST_F(Commands, RegisteredCommandsAreWiredToTheRibbonAndTheTree) {
  RegisterExchangeWindows(TDataModules{nullptr, &sys, &rec});
  TfrmMainRibbon window(TDataModules{nullptr, &sys, &rec});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window.actionDataImportXML->isEnabled());
  Ui().fileNames.push_back(QString()); // the import's file dialog, cancelled
  window.actionDataImportXML->trigger();
  EXPECT_TRUE(Ui().fileNames.empty());
  // A document tab: the Export menu opens, its entries that do not apply say why.
  for (int m : {UM_ENABLE_EXPORT, UM_ENABLE_EXPORT_HTML, UM_ENABLE_EXPORT_XML, UM_DISABLE_EXPORT_TEXT})
    PostVLKMessage(&window, m);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window.btnExport->isEnabled());
  EXPECT_FALSE(window.actionDataExportText->isEnabled());
  EXPECT_EQ(TCommandTips::ToolTip(window.actionDataExportText), "Export to Text\nOnly a recipe can be exported as a text card.");
  for (int m : {UM_DISABLE_EXPORT_HTML, UM_DISABLE_EXPORT_XML})
    PostVLKMessage(&window, m);
  QCoreApplication::sendPostedEvents();
  for (QAction *a : window.btnExport->menu()->actions())
    EXPECT_TRUE(TCommandTips::ToolTip(a).contains('\n')) << a->text().toStdString();
  TfrmRecipeList *tree = window.Tree();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->actionExportXML, nullptr);
  tree->SelectIDs({TRecipeTreeModel::kTrashID});
  tree->UpdateMenuState();
  EXPECT_FALSE(tree->actionExportXML->isEnabled());
  window.close();
  RegisterExchangeCommands({});
}
