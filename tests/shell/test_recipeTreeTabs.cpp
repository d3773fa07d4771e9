// The tree with the workspace tabs: viewing opens tabs, and deleting for good
// closes the tabs of everything deleted, however deep in the subtree.
#include "test_recipeTreeFixture.h"

#include "scratchKitchen.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"

using namespace treeui;
using vlk::TModalResult;

namespace {

// The tree's database is its own; the kitchen gives the tabs their settings
// and data folder.
class TreeTabsTest : public TreeTest, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    tabs = std::make_unique<TfrmTabs>(TDataModules{nullptr, &sys, &db});
  }
  void TearDown() override {
    form.reset();
    tabs.reset();
    CloseKitchen();
    TreeTest::TearDown();
  }
  void StartWithTabs() {
    Start();
    form->SetTabsForm(tabs.get());
  }
  bool HasTab(qint64 aBase, qint64 aID) const { return tabs->TabIDByTag(aBase + aID) >= 0; }
  // Opens the items' tabs through the tree's View.
  void Open(const QList<qint64> &aIDs) {
    Select(aIDs);
    form->View();
  }

  std::unique_ptr<TfrmTabs> tabs;
};

} // namespace

TEST_F(TreeTabsTest, ViewOpensEachItemOnceAndCategoriesOpenNoTab) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 r = Rec("Stew", cat);
  const qint64 d = Add(vlk::rtDocument, "Notes", cat);
  StartWithTabs();
  Open({r, d, cat});
  EXPECT_EQ(tabs->TabCount(), 2);
  EXPECT_TRUE(HasTab(TAG_RECIPE, r));
  EXPECT_TRUE(HasTab(TAG_DOCUMENT, d));
  Open({r});
  EXPECT_EQ(tabs->TabCount(), 2);
}

TEST_F(TreeTabsTest, PermanentDeletesCloseTheTabsOfTheWholeSubtree) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 sub = Cat("Cold", cat);
  const qint64 deep = Rec("Gazpacho", sub);
  const qint64 r = Rec("Stew", cat);
  const qint64 other = Rec("Other", kTop);
  StartWithTabs();
  Open({deep, r, other});
  ASSERT_EQ(tabs->TabCount(), 3);

  // To the trash: the tabs stay open.
  Select({cat});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  EXPECT_EQ(tabs->TabCount(), 3);

  // Deleting the category inside the trash closes the tabs of all it held.
  Select({cat});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  EXPECT_FALSE(HasTab(TAG_RECIPE, deep));
  EXPECT_FALSE(HasTab(TAG_RECIPE, r));
  EXPECT_TRUE(HasTab(TAG_RECIPE, other));

  // Emptying the trash does the same for what it held.
  const qint64 binned = Cat("Binned", kTop);
  const qint64 inBin = Rec("In bin", binned);
  form->RefreshData();
  Open({inBin});
  ASSERT_TRUE(db.MoveToTrash(binned));
  form->RefreshData();
  Ui().answers = {TModalResult::Yes};
  form->EmptyTrash(false);
  EXPECT_FALSE(HasTab(TAG_RECIPE, inBin));
  EXPECT_TRUE(HasTab(TAG_RECIPE, other));
  EXPECT_EQ(tabs->TabCount(), 1);
}

TEST_F(TreeTabsTest, NewItemsGoToTheChosenCategory) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 r = Rec("Stew", cat);
  StartWithTabs();
  Select({r});
  form->NewRecipe();
  ASSERT_EQ(tabs->TabCount(), 1);
  EXPECT_EQ(tabs->TabRecipe(0)->CategoryID(), cat);
  Select({cat});
  form->NewDocument();
  ASSERT_EQ(tabs->TabCount(), 2);
  EXPECT_EQ(tabs->TabRecipe(1)->CategoryID(), cat);
  EXPECT_EQ(tabs->TabRecipe(1)->RecipeType(), vlk::rtDocument);
}

// Moving an item in the tree (drop, cut and paste, to the trash, restore)
// while its tab is open: saving the tab later keeps it where the tree put it.
TEST_F(TreeTabsTest, SavingAnOpenTabKeepsTheItemWhereTheTreeMovedIt) {
  const qint64 soups = Cat("Soups", kTop);
  const qint64 stews = Cat("Stews", kTop);
  const qint64 r = Rec("Goulash", soups);
  StartWithTabs();
  Open({r});
  const auto saveChanged = [&](const QString &aTitle) {
    vlk::TTolvaneRecipe *item = tabs->TabRecipe(tabs->TabIDByTag(TAG_RECIPE + r));
    ASSERT_NE(item, nullptr);
    item->SetTitle(aTitle);
    tabs->Save(TAG_RECIPE + r);
  };

  ASSERT_TRUE(form->tlRecipesMoveTo(stews, {r}, false));
  saveChanged("Goulash 2");
  EXPECT_EQ(Where(r), QString("%1/0").arg(stews));
  EXPECT_EQ(tabs->TabRecipe(0)->CategoryName(), "Stews");

  Select({r});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  saveChanged("Goulash 3");
  EXPECT_EQ(Where(r), QString("%1/%2").arg(kTrash).arg(stews));

  Select({r});
  Ui().answers = {TModalResult::Yes};
  form->Restore(false);
  saveChanged("Goulash 4");
  EXPECT_EQ(Where(r), QString("%1/0").arg(stews));
  EXPECT_EQ(Title(r), "Goulash 4");
}

// The ribbon's New commands reach the tree whatever is selected; a new item
// never goes into the trash (its context menu offers no New there).
TEST_F(TreeTabsTest, NewItemsNeverGoIntoTheTrash) {
  const qint64 binned = Cat("Binned", kTop);
  const qint64 r = Rec("Old stew", binned);
  ASSERT_TRUE(db.MoveToTrash(binned));
  StartWithTabs();
  for (qint64 selected : {kTrash, binned, r}) {
    Select({selected});
    form->NewRecipe();
    form->NewDocument();
  }
  ASSERT_EQ(tabs->TabCount(), 6);
  for (int i = 0; i < tabs->TabCount(); ++i)
    EXPECT_EQ(tabs->TabRecipe(i)->CategoryID(), kUnassigned) << i;
}

// Writes made without the tree (another window, an import) reach the open
// tabs, the tree and any other listener through the module's notices, and
// only once committed.
TEST_F(TreeTabsTest, ChangesReachTabsAndListenersOnlyAfterCommit) {
  const qint64 soups = Cat("Soups", kTop), other = Cat("Other", kTop);
  const qint64 deep = Rec("Gazpacho", Cat("Cold", soups));
  const qint64 stew = Rec("Stew", soups), pie = Rec("Pie", other);
  StartWithTabs();
  Open({deep, stew, pie});
  ASSERT_EQ(tabs->TabCount(), 3);
  QStringList heard;
  QObject listener;
  QObject::connect(&db, &vlk::TdmTolvRec::nodesDeleted, &listener,
                   [&](const QList<qint64> &aIDs) { heard << QString("deleted %1").arg(aIDs.size()); });
  const auto tabOf = [&](qint64 aID) { return tabs->TabRecipe(tabs->TabIDByTag(TAG_RECIPE + aID)); };
  const auto write = [&](bool aCommit) {
    vlk::TSqlTransaction trans(db);
    ASSERT_TRUE(db.RenameNode(pie, "Apple pie", "P-1", true));
    ASSERT_TRUE(db.MoveNodes({stew}, other));
    ASSERT_TRUE(db.RemoveNodes({soups}, {}, false));
    // Nothing seen while the transaction runs.
    EXPECT_EQ(tabs->TabCount(), 3);
    EXPECT_EQ(tabOf(pie)->Title(), "Pie");
    EXPECT_TRUE(heard.isEmpty());
    if (aCommit)
      ASSERT_TRUE(trans.Commit());
    else
      trans.Rollback();
  };

  write(false);
  EXPECT_EQ(tabs->TabCount(), 3);
  EXPECT_EQ(tabOf(pie)->Title(), "Pie");
  EXPECT_EQ(tabOf(stew)->CategoryID(), soups);
  EXPECT_TRUE(heard.isEmpty());
  EXPECT_GE(form->Model->NodeOfID(deep), 0);

  write(true);
  EXPECT_EQ(heard, QStringList{"deleted 3"}); // the category, its sub-category and the recipe in it
  EXPECT_EQ(tabs->TabIDByTag(TAG_RECIPE + deep), -1);
  ASSERT_EQ(tabs->TabCount(), 2);
  EXPECT_EQ(tabOf(pie)->Title(), "Apple pie");
  EXPECT_EQ(tabOf(pie)->Tolv_ID(), "P-1");
  EXPECT_FALSE(tabOf(pie)->NeedToSave());
  EXPECT_EQ(tabOf(stew)->CategoryID(), other);
  EXPECT_EQ(tabOf(stew)->CategoryName(), "Other");
  // The tree reloaded by itself.
  EXPECT_EQ(form->Model->NodeOfID(soups), -1);
  EXPECT_EQ(form->Model->Node(form->Model->NodeOfID(pie)).recipe_title, "Apple pie");
}
