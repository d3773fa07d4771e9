// The tree's item model and the tree form's reading side: order, display,
// categories-only mode, search, refresh, keys and the context menu state.
#include "test_recipeTreeFixture.h"
#include "shell/unitFormTabs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

using namespace treeui;
using vlk::TRecipeTreeNode;

namespace {

TRecipeTreeNode N(qint64 aID, qint64 aParent, int aKind, const QString &aTitle, int aCanDelete = 1) {
  TRecipeTreeNode n;
  n.recipe_id = aID;
  n.recipe_parent_id = aParent;
  n.recipe_type = aKind;
  n.recipe_title = aTitle;
  n.can_delete = aCanDelete;
  n.can_move = aCanDelete;
  return n;
}

// Collects the model tester's complaints.
QStringList gTesterFailures;
void RecordTesterFailures(QtMsgType, const QMessageLogContext &, const QString &aMsg) {
  if (aMsg.contains(QLatin1String("FAIL")))
    gTesterFailures << aMsg;
}

QStringList ChildTitles(const TRecipeTreeModel &m, const QModelIndex &aParent) {
  QStringList out;
  for (int r = 0; r < m.rowCount(aParent); ++r)
    out << m.index(r, 0, aParent).data(TRecipeTreeModel::TitleRole).toString();
  return out;
}

const QVector<TRecipeTreeNode> kSample = {
    N(1, 0, 0, "Tolvane", 0),       N(2, 0, 0, "Trash Can", 0),  N(10, 1, 0, "b sauces"),
    N(11, 1, 0, "A soups"),         N(12, 1, 1, "zeta stew"),    N(13, 1, 2, "Alpha notes"),
    N(14, 1, 3, "Lunch"),           N(16, 1, 1, "Apple pie"),    N(15, 99, 1, "Orphan"),
    N(20, 21, 0, "Loop a"),         N(21, 20, 0, "Loop b"),      N(30, 2, 0, "Old stuff"),
    N(31, 30, 0, "Older stuff"),    N(32, 31, 1, "Buried recipe"),
};

} // namespace

TEST(RecipeTreeModel, SiblingsByKindThenTextAndEveryNodeReachable) {
  gTesterFailures.clear();
  const auto old = qInstallMessageHandler(RecordTesterFailures);
  {
    TRecipeTreeModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);
    m.SetNodes(kSample);
    // Categories first, then recipes, documents, meals; text ignoring case.
    const QModelIndex top = m.IndexOfID(1);
    EXPECT_EQ(ChildTitles(m, top),
              (QStringList{"A soups", "b sauces", "Apple pie", "zeta stew", "Alpha notes", "Lunch"}));
    // Unknown parents land at the top; a parent cycle is cut rather than lost.
    int reachable = 0;
    for (int n = m.NextPreOrder(-1); n >= 0; n = m.NextPreOrder(n))
      ++reachable;
    EXPECT_EQ(reachable, kSample.size());
    EXPECT_FALSE(m.parent(m.IndexOfID(15)).isValid());
    EXPECT_EQ(m.MasterNodeID(m.NodeOfID(32)), 2);
    EXPECT_TRUE(m.InTrash(m.NodeOfID(32)));
    EXPECT_FALSE(m.InTrash(m.NodeOfID(12)));
    EXPECT_TRUE(m.IsAncestor(m.NodeOfID(30), m.NodeOfID(32)));
    EXPECT_FALSE(m.IsAncestor(m.NodeOfID(32), m.NodeOfID(30)));
    EXPECT_EQ(m.SubtreeIDs(m.NodeOfID(30)), (QList<qint64>{30, 31, 32}));
    // Drags only from deletable nodes, drops only on categories.
    EXPECT_FALSE(m.flags(m.IndexOfID(2)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(m.flags(m.IndexOfID(12)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(m.flags(m.IndexOfID(10)) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(m.flags(m.IndexOfID(14)) & Qt::ItemIsDropEnabled);
    // A drag carries record ids.
    std::unique_ptr<QMimeData> mime(m.mimeData({m.IndexOfID(12), m.IndexOfID(10)}));
    EXPECT_EQ(TRecipeTreeModel::IDsFromMime(mime.get()), (QList<qint64>{12, 10}));
    m.SetNodes({});
    m.SetNodes(kSample);
  }
  qInstallMessageHandler(old);
  EXPECT_TRUE(gTesterFailures.isEmpty()) << gTesterFailures.join('\n').toStdString();
}

TEST(RecipeTreeModel, CategoryPickerLeavesOutTheTrashAndEverythingInIt) {
  TRecipeTreeModel m(TRecipeTreeModel::tmCategories);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  m.SetNodes(kSample);
  for (qint64 gone : {2, 30, 31, 32, 12, 13, 14, 15})
    EXPECT_LT(m.NodeOfID(gone), 0) << gone;
  for (qint64 kept : {1, 10, 11, 20, 21})
    EXPECT_GE(m.NodeOfID(kept), 0) << kept;
  EXPECT_FALSE(m.flags(m.IndexOfID(10)) & Qt::ItemIsDragEnabled);
}

// Siblings are ordered by the text they show, which differs from the title:
// tolv ids come first, counts follow category titles; case is ignored.
TEST(RecipeTreeModel, SiblingsFollowTheirDisplayTextsWhicheverRowIsAskedForFirst) {
  QVector<TRecipeTreeNode> nodes{N(1, 0, 0, "Top", 0)};
  const auto add = [&](qint64 aID, qint64 aParent, int aKind, const QString &aTitle, const QString &aTolv = {},
                       int aCount = 0) {
    TRecipeTreeNode n = N(aID, aParent, aKind, aTitle);
    n.recipe_tolv_id = aTolv;
    n.content_count = aCount;
    nodes << n;
  };
  const struct {
    QString Title, Tolv;
    int Kind, Count;
  } rows[] = {
      {"Soup", {}, 0, 3},       // "Soup [3]" after "Soup 2" (' [' > ' 2')
      {"Soup 2", {}, 0, 0},     {"soup", {}, 0, 0},        {"Apple", {}, 1, 0},
      {"B", "A-1", 1, 0},       // "A-1 - B" before "Apple" ('-' < 'p')
      {"Zeta", "a", 1, 0},      // "a - Zeta" before "A-1 - B" (' ' < '-')
      {"x", "A", 1, 0},         // "A - x": equal to "a - X" ignoring case, id decides
      {"X", "a", 1, 0},         {"🐟 fish", {}, 1, 0}, {"🐟", "🐟", 1, 0},
      {"notes", {}, 2, 0},      {"Menu", "M-1", 3, 0},
  };
  qint64 id = 10;
  for (const auto &r : rows)
    add(id++, 1, r.Kind, r.Title, r.Tolv, r.Count);
  // A second level under "Soup", shuffled ids.
  for (int i = 0; i < 40; ++i)
    add(100 + (i * 17) % 40, 10, 1 + i % 2, QStringLiteral("item %1").arg((i * 7) % 13), i % 3 ? QString() : "T");

  for (const bool deepFirst : {false, true}) {
    TRecipeTreeModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetNodes(nodes);
    if (deepFirst) { // a row asked for before its siblings were ever listed
      EXPECT_EQ(m.IndexOfID(139).data(TRecipeTreeModel::IdRole).toLongLong(), 139);
    }
    for (const qint64 parent : {qint64(1), qint64(10)}) {
      const QModelIndex p = m.IndexOfID(parent);
      ASSERT_GT(m.rowCount(p), 1);
      for (int r = 0; r < m.rowCount(p); ++r) {
        const QModelIndex ix = m.index(r, 0, p);
        EXPECT_EQ(m.IndexOfID(m.IDOf(ix)), ix) << r;
        if (r == 0)
          continue;
        const QModelIndex prev = m.index(r - 1, 0, p);
        const int kinds = prev.data(TRecipeTreeModel::TypeRole).toInt() - ix.data(TRecipeTreeModel::TypeRole).toInt();
        const int texts = QString::compare(prev.data().toString(), ix.data().toString(), Qt::CaseInsensitive);
        EXPECT_TRUE(kinds < 0 || (kinds == 0 && (texts < 0 || (texts == 0 && m.IDOf(prev) < m.IDOf(ix)))))
            << prev.data().toString().toStdString() << " before " << ix.data().toString().toStdString();
      }
    }
    EXPECT_EQ(ChildTitles(m, m.IndexOfID(1)).mid(0, 7),
              (QStringList{"soup", "Soup 2", "Soup", "x", "X", "Zeta", "B"}));
    EXPECT_EQ(m.IndexOfID(10).data().toString(), "Soup [3]");
    EXPECT_EQ(m.IndexOfID(14).data().toString(), "A-1 - B");
  }
}

TEST_F(TreeTest, ATooltipShowsTheDescriptionAsStoredWhenHovered) {
  const qint64 soup = Rec("Soup", kTop);
  const qint64 plain = Rec("Plain", kTop);
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_desc = 'Thick and hot' WHERE recipe_id = ?", {soup}));
  Start();
  form->show();
  // The tip the view shows over the row; empty when it shows none.
  const auto hover = [this](qint64 aID) {
    const QModelIndex ix = form->Model->IndexOfID(aID);
    form->tlRecipes->scrollTo(ix);
    const QPoint at = form->tlRecipes->visualRect(ix).center();
    QHelpEvent help(QEvent::ToolTip, at, form->tlRecipes->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form->tlRecipes->viewport(), &help);
    return help.isAccepted() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(hover(soup), "Thick and hot");
  EXPECT_EQ(hover(plain), "");
  // Changed behind the tree's back: the next hover shows it, and so does a reload.
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_desc = 'Now cold' WHERE recipe_id = ?", {soup}));
  EXPECT_EQ(hover(soup), "Now cold");
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_desc = 'Plain no more' WHERE recipe_id = ?", {plain}));
  form->RefreshData();
  EXPECT_EQ(hover(plain), "Plain no more");
  EXPECT_EQ(form->Model->IndexOfID(soup).data(TRecipeTreeModel::DescRole).toString(), "Now cold");
  // A read that fails gives no tip and no message: hovering must never raise a dialog.
  // A temporary table of the same name hides the real one from unqualified reads.
  ASSERT_TRUE(db.ExecQuery("CREATE TEMP TABLE recipe (recipe_id INTEGER)"));
  EXPECT_EQ(hover(soup), "");
  EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
  QToolTip::hideText();
}

TEST_F(TreeTest, DisplayTextsCountsAndTheFormsModelPassTheTester) {
  const qint64 soups = Cat("Soups", kTop);
  const qint64 cold = Cat("Cold", soups);
  Rec("Gazpacho", cold, "S-12");
  Rec("Minestrone", soups);
  Add(vlk::rtDocument, "Stock notes", soups);
  Start();
  QAbstractItemModelTester tester(form->Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(form->Model->IndexOfID(soups).data().toString(), "Soups [3]");
  EXPECT_EQ(form->Model->IndexOfID(cold).data().toString(), "Cold [1]");
  EXPECT_EQ(form->Model->IndexOfID(cold + 1).data().toString(), "S-12 - Gazpacho");
  EXPECT_EQ(form->Model->IndexOfID(cold + 2).data().toString(), "Minestrone");
  // The collection is open and the top node ("Meals" sorts first) focused after creation.
  EXPECT_TRUE(form->IsExpanded(kTop));
  EXPECT_EQ(form->FocusedID(), db.MenusID());
  form->show();
  EXPECT_TRUE(sink.Take().contains(vlk::UM_DISABLE_PASTE));
  form->RefreshData();
}

TEST_F(TreeTest, RefreshKeepsExpansionSelectionAndFocusByRecordId) {
  const qint64 a = Cat("A", kTop);
  const qint64 b = Cat("B", a);
  const qint64 r = Rec("Deep", b);
  const qint64 other = Rec("Other", kTop);
  Start();
  form->SetExpanded(a, true);
  form->SetExpanded(b, true);
  Select({r, other});
  // New rows sort in ahead of the kept ones, so positions change.
  Cat("AA first", kTop);
  Cat("0 first", a);
  form->RefreshData();
  EXPECT_TRUE(form->IsExpanded(a));
  EXPECT_TRUE(form->IsExpanded(b));
  EXPECT_EQ(form->FocusedID(), r);
  EXPECT_EQ(form->SelectedIDs().size(), 2);
  EXPECT_TRUE(form->SelectedIDs().contains(other));
  // A UM_REFRESH does the same.
  Rec("Later", b);
  QCoreApplication::postEvent(form.get(), new vlk::TVLKMessageEvent(vlk::UM_REFRESH, 0, 0));
  QCoreApplication::postEvent(form.get(), new vlk::TVLKMessageEvent(vlk::UM_REFRESH, 0, 0));
  int reloads = 0;
  QObject::connect(form->Model, &QAbstractItemModel::modelReset, form.get(), [&] { ++reloads; });
  for (int i = 0; i < 3; ++i)
    QCoreApplication::sendPostedEvents();
  EXPECT_EQ(reloads, 1); // two requests together reload once
  EXPECT_GE(form->Model->NodeOfID(r + 4), 0);
  EXPECT_EQ(form->FocusedID(), r);
}

TEST_F(TreeTest, TypingSearchesTitlesAndExpandsToTheMatch) {
  const qint64 a = Cat("Breads", kTop);
  const qint64 b = Cat("Rolls", a);
  const qint64 target = Rec("Parker House Rolls", b, "B-7");
  Rec("Pancakes", kTop);
  Start();
  ASSERT_FALSE(form->IsExpanded(b));
  // A busy machine must not split the typed word into two searches.
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(60000);
  form->tlRecipes->ResetSearch();
  QTest::keyClicks(form->tlRecipes, "parker");
  EXPECT_EQ(form->FocusedID(), target);
  EXPECT_TRUE(form->IsExpanded(a));
  EXPECT_TRUE(form->IsExpanded(b));
  // A new search looks past the current node, ignoring case.
  form->tlRecipes->ResetSearch();
  QTest::keyClicks(form->tlRecipes, "PAN");
  EXPECT_EQ(form->FocusedID(), target + 1);
  // The title is searched, not the display text with the catalogue number.
  form->tlRecipes->ResetSearch();
  QTest::keyClicks(form->tlRecipes, "b-7");
  EXPECT_NE(form->FocusedID(), target);
  QApplication::setKeyboardInputInterval(interval);
}

TEST_F(TreeTest, KeysOpenCloseAndWalkTheTree) {
  const qint64 a = Cat("A", kTop);
  const qint64 child = Rec("Child", a);
  Start();
  form->show();
  Select({a});
  QTest::keyClick(form->tlRecipes, Qt::Key_Right);
  EXPECT_TRUE(form->IsExpanded(a));
  QTest::keyClick(form->tlRecipes, Qt::Key_Right);
  EXPECT_EQ(form->FocusedID(), child);
  QTest::keyClick(form->tlRecipes, Qt::Key_Right); // a recipe: nothing
  EXPECT_EQ(form->FocusedID(), child);
  QTest::keyClick(form->tlRecipes, Qt::Key_Left);
  EXPECT_EQ(form->FocusedID(), a);
  QTest::keyClick(form->tlRecipes, Qt::Key_Left);
  EXPECT_FALSE(form->IsExpanded(a));
  QTest::keyClick(form->tlRecipes, Qt::Key_Return);
  EXPECT_TRUE(form->IsExpanded(a));
  // Enter on an open category does not close it.
  QTest::keyClick(form->tlRecipes, Qt::Key_Return);
  EXPECT_TRUE(form->IsExpanded(a));
  // View toggles a category and steps into it.
  form->SetExpanded(a, false);
  Select({a});
  form->View(false);
  EXPECT_TRUE(form->IsExpanded(a));
  EXPECT_EQ(form->FocusedID(), child);
}

TEST_F(TreeTest, ContextMenuStateFollowsTheSelection) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 rec = Rec("Stew", cat);
  const qint64 meal = Add(vlk::rtMeal, "Lunch", db.MenusID());
  const qint64 trashed = Rec("Old", kTrash);
  Start();
  struct Case {
    const char *name;
    QList<qint64> sel;
    bool view, nw, edit, del, restore, mealPlace;
    const char *delText;
    bool rename, cut, copy, duplicate;
  };
  // System categories offer nothing their flags forbid; nothing is copied
  // into the trash.
  const Case cases[] = {
      {"category", {cat}, false, true, false, true, false, false, "Delete", true, true, true, true},
      {"recipe", {rec}, true, true, true, true, false, false, "Delete", true, true, true, true},
      {"meal", {meal}, true, true, true, true, false, true, "Delete", true, true, true, true},
      {"meals root", {db.MenusID()}, false, true, false, false, false, true, "Delete", false, false, false, false},
      {"collection", {kTop}, false, true, false, false, false, false, "Delete", false, false, false, false},
      {"unassigned", {kUnassigned}, false, true, false, false, false, false, "Delete", false, false, false, false},
      {"trash with content", {kTrash}, false, false, false, true, true, false, "Empty Trash", false, false, false,
       false},
      {"in trash", {trashed}, true, false, true, true, true, false, "Delete", true, true, true, false},
      {"two", {cat, rec}, true, false, false, true, false, false, "Delete", true, true, true, true},
  };
  for (const Case &c : cases) {
    Select(c.sel);
    form->UpdateMenuState();
    EXPECT_EQ(form->actionView->isEnabled(), c.view) << c.name;
    EXPECT_EQ(form->actionNew->isEnabled(), c.nw) << c.name;
    EXPECT_EQ(form->actionEdit->isEnabled(), c.edit) << c.name;
    EXPECT_EQ(form->actionDelete->isEnabled(), c.del) << c.name;
    EXPECT_EQ(form->actionDelete->text(), c.delText) << c.name;
    EXPECT_EQ(form->actionRestore->isEnabled(), c.restore) << c.name;
    // New Meal and New Search wait for the tabs that show them.
    EXPECT_EQ(form->actionNewMeal->isEnabled(), c.mealPlace && TfrmTabs::Supports(TAB_MENU_ID)) << c.name;
    EXPECT_EQ(form->actionNewSearch->isEnabled(), TfrmTabs::Supports(TAB_SEARCH_ID)) << c.name;
    EXPECT_EQ(form->actionNewRecipe->isEnabled(), !c.mealPlace) << c.name;
    EXPECT_EQ(form->actionRename->isEnabled(), c.rename) << c.name;
    EXPECT_EQ(form->actionCut->isEnabled(), c.cut) << c.name;
    EXPECT_EQ(form->actionCopy->isEnabled(), c.copy) << c.name;
    EXPECT_EQ(form->actionDuplicate->isEnabled(), c.duplicate) << c.name;
    EXPECT_FALSE(form->actionPaste->isEnabled()) << c.name;
  }
  // An empty trash cannot be emptied; marks enable Paste.
  Select({rec});
  form->SetSelected(paCopy);
  EXPECT_EQ(sink.Take(), QList<int>{vlk::UM_ENABLE_PASTE});
  ASSERT_TRUE(db.DeleteRecipe(trashed));
  form->RefreshData();
  Select({kTrash});
  form->UpdateMenuState();
  EXPECT_EQ(form->actionDelete->text(), "Empty Trash");
  EXPECT_FALSE(form->actionDelete->isEnabled());
  EXPECT_FALSE(form->actionRestore->isEnabled());
  EXPECT_TRUE(form->actionPaste->isEnabled());
  // The menu order.
  QStringList captions;
  for (QAction *a : form->pmRecipes->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions, (QStringList{"View", "-", "New", "Edit", "Rename...", "-", "Cut", "Copy", "Paste", "Duplicate",
                                   "-", "Empty Trash", "Restore"}));
}
