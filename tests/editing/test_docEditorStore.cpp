/*
 * Checks that the document editor restores and saves its window layout, and keeps its category,
 * through the kitchen's settings and recipe store. Each test builds a TfrmDocEditor over
 * TDataModules that point at the fixture's sys and rec. A fake tab's item is filled by
 * MakeDocument and attached, and the test then checks the editor's fields or the values it stored.
 * Stored reads one value from the kfrmDocEditor section. TearDown fails the test if the scripted
 * UI collected any error message.
 */
#include "docEditorTestUtil.h"

#include "scratchKitchen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QSplitter>
#include <gtest/gtest.h>

using namespace vlk;
using namespace doctest;

namespace {

// The editor over real settings and recipe files.
class DocEditorStoreTest : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  // The scripted UI is a process-wide singleton, so it is reset before every test.
  // ASSERT_NO_FATAL_FAILURE ends SetUp early if OpenKitchen failed an assertion.
  void SetUp() override {
    ui().Reset();
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    // Every editor built later takes its store from these pointers, so they must be set before any
    // TfrmDocEditor is constructed.
    modules.dmSystem = &sys;
    modules.dmTolvRec = &rec;
  }
  void TearDown() override {
    EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
    CloseKitchen();
  }
  static tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }
  QString Stored(const QString &aName) {
    return sys.fetchSysDataValue(sysdata::kfrmDocEditor, aName, QStringLiteral("<none>"), false);
  }

  TDataModules modules;
};

TEST_F(DocEditorStoreTest, LayoutIsRestoredAndSaved) {
  {
    // The braces make the editor's destructor run before the checks below, which read what that
    // destructor left in the store.
    TfrmDocEditor ed(modules); // first run: the defaults are stored
    EXPECT_TRUE(ed.IsPreviewLeft());
  }
  // With nothing stored beforehand, the editor put the preview on the left, a 33 splitter position
  // and not maximised.
  EXPECT_EQ(Stored(sysdata::kIsLeft), QStringLiteral("1"));
  EXPECT_EQ(Stored(sysdata::kSplitterBasePosition), QStringLiteral("33"));
  EXPECT_EQ(Stored(sysdata::kMaxed), QStringLiteral("0"));

  // These overwrite the stored layout, so the next editor has to read them back rather than fall
  // back to its defaults.
  sys.UpdateSysDataValue(sysdata::kfrmDocEditor, sysdata::kIsLeft, QStringLiteral("0"));
  sys.UpdateSysDataValue(sysdata::kfrmDocEditor, sysdata::kSplitterBasePosition, QStringLiteral("40"));
  sys.UpdateSysDataValue(sysdata::kfrmDocEditor, sysdata::kWidth, QStringLiteral("900"));
  sys.UpdateSysDataValue(sysdata::kfrmDocEditor, sysdata::kHeight, QStringLiteral("600"));
  {
    TfrmDocEditor ed(modules);
    TFakeTab tab;
    // An attached document is needed before show(); here it has an empty id and a single empty
    // paragraph as its page.
    MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p/>")});
    tab.Attach(ed);
    ed.show();
    EXPECT_EQ(ed.width(), 900);
    EXPECT_EQ(ed.height(), 600);
    EXPECT_FALSE(ed.IsPreviewLeft());
    EXPECT_EQ(ed.splitterBase->widget(0), ed.pnlRight) << "the edit pane comes first";
    const QList<int> sizes = ed.splitterBase->sizes();
    // The splitter position is kept as the first pane's percentage of both panes, so sizes of 400
    // and 600 give 40. The 1.5 tolerance absorbs pixel rounding.
    EXPECT_NEAR(100.0 * sizes[0] / (sizes[0] + sizes[1]), 40.0, 1.5);
    EXPECT_FALSE(ed.NeedToSave()) << "showing the editor changes nothing";

    // The swap puts the preview first again. The destructor at the closing brace then stores
    // kIsLeft as "1" and the 950×650 size.
    ed.actionSwapPanes->trigger();
    EXPECT_TRUE(ed.IsPreviewLeft());
    EXPECT_EQ(ed.splitterBase->widget(0), ed.pnlLeft);
    ed.resize(950, 650);
  }
  EXPECT_EQ(Stored(sysdata::kIsLeft), QStringLiteral("1"));
  EXPECT_EQ(Stored(sysdata::kWidth), QStringLiteral("950"));
  EXPECT_EQ(Stored(sysdata::kHeight), QStringLiteral("650"));
}

// The category combo box must offer categories nested under others, and choosing one must reach
// both the preview and the item.
TEST_F(DocEditorStoreTest, CategorySelectorListsTheCategoryTree) {
  TDM_Tolvane_Recipe_Rec soups;
  soups.Clear();
  soups.recipe_title = QStringLiteral("Soups");
  soups.recipe_parent_id = 3;
  soups.recipe_type = 0;
  // InsertCategory fills soups.recipe_id, which the checks below compare against.
  ASSERT_TRUE(rec.InsertCategory(soups));

  TFakeTab tab;
  MakeDocument(tab.item, QStringLiteral("D-1"), QStringLiteral("Stock"),
               {QStringLiteral("<p>%VK_CATEGORY%</p>")});
  tab.item.SetCategoryID(3);
  tab.item.SetCategoryName(QStringLiteral("Unassigned"));
  TfrmDocEditor ed(modules);
  tab.Attach(ed);
  EXPECT_EQ(ed.CategoryID(), 3);
  EXPECT_EQ(ed.CategoryName(), QStringLiteral("Unassigned"));
  // Attaching a tab loads its item without marking the editor unsaved.
  EXPECT_FALSE(ed.NeedToSave());

  // A nested category, as the user would pick it.
  ed.SetCategoryID(soups.recipe_id);
  EXPECT_EQ(ed.CategoryName(), QStringLiteral("Soups"));
  EXPECT_EQ(ed.cbCategory->currentText(), QStringLiteral("Soups"));
  EXPECT_TRUE(ed.NeedToSave());
  // FlushPreview renders at once instead of waiting for typing to pause, so %VK_CATEGORY% is
  // already replaced by the new category name.
  ed.FlushPreview(); // the page follows once the edits pause
  EXPECT_EQ(ed.LastPreviewHtml(), QStringLiteral("<p>Soups</p>"));

  // FetchData copies the editor's state back into the tab's item.
  ed.FetchData(tab.item);
  EXPECT_EQ(tab.item.CategoryID(), soups.recipe_id);
  EXPECT_EQ(tab.item.CategoryName(), QStringLiteral("Soups"));
}

// Same set-up as above, but the nested category is chosen by clicking it in the open popup list.
TEST_F(DocEditorStoreTest, NestedCategoryPickedInTheList) {
  TDM_Tolvane_Recipe_Rec soups;
  soups.Clear();
  soups.recipe_title = QStringLiteral("Soups");
  soups.recipe_parent_id = 3;
  soups.recipe_type = 0;
  ASSERT_TRUE(rec.InsertCategory(soups));
  TFakeTab tab;
  MakeDocument(tab.item, QStringLiteral("D-1"), QStringLiteral("Stock"), {QStringLiteral("<p>x</p>")});
  tab.item.SetCategoryID(3);
  tab.item.SetCategoryName(QStringLiteral("Unassigned"));
  TfrmDocEditor ed(modules);
  tab.Attach(ed);
  ed.show();
  ed.cbCategory->showPopup();
  QAbstractItemView *view = ed.cbCategory->view();
  ASSERT_TRUE(view->isVisible());
  // MatchRecursive is needed because Soups is a child of category 3, not a top-level row. Exactly
  // one hit is expected.
  const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                     QStringLiteral("Soups"), 1, Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  // Scrolling first makes visualRect describe a visible row, so the click lands on it.
  view->scrollTo(found.first());
  view->setCurrentIndex(found.first());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found.first()).center());
  // Processing events lets the click's selection reach the editor before its fields are read.
  QApplication::processEvents();
  EXPECT_EQ(ed.CategoryID(), soups.recipe_id);
  EXPECT_EQ(ed.CategoryName(), QStringLiteral("Soups"));
  EXPECT_TRUE(ed.NeedToSave());
  ed.hide();
}

} // namespace
