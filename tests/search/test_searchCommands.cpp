// With the search kind registered, the ribbon's "Search" and the tree's
// "New Search" open numbered search tabs in the running main window.
#include "scopedEnv.h"
#include "scriptedUi.h"
#include "search/searchRegistry.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "shell/unitRecipeList.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(SearchCommands, RibbonAndTreeOpenNumberedSearchTabs) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  tolvtest::TScopedEnv env;
  env.PointProgramInto(root.path());
  tolvtest::TScriptedUi::Instance().Reset();
  RegisterSearchWindows({});
  {
    vlk::TdmSkins skins;
    vlk::TdmSystem sys;
    vlk::TdmTolvRec rec;
    // The window is declared after the three modules it points to, so it is destroyed first, while
    // they still exist.
    TfrmMainRibbon window(TDataModules{&skins, &sys, &rec});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Delivers queued events before the enabled state of the two actions is checked.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(window.actionFileNewSearch->isEnabled());
    ASSERT_TRUE(window.Tree()->actionNewSearch->isEnabled());
    // Each trigger opens one tab, numbered in order, so the tabs read "Search 1" and "Search 2".
    // The newest tab is active, which gives index 1.
    window.actionFileNewSearch->trigger();
    window.Tree()->actionNewSearch->trigger();
    TfrmTabs *tabs = window.Tabs();
    ASSERT_EQ(tabs->TabCount(), 2);
    EXPECT_EQ(tabs->TabCaption(0).toStdString(), "Search 1");
    EXPECT_EQ(tabs->TabCaption(1).toStdString(), "Search 2");
    EXPECT_EQ(tabs->ActiveIndex(), 1);
  }
  RegisterTabKind(TAB_SEARCH_ID, {});
  env.Restore();
}

} // namespace
