// The tree's writing commands: delete, empty trash, restore, copy/cut/paste,
// drag and drop, duplicate, rename and new categories.
#include "test_recipeTreeFixture.h"

#include "shell/unitDlgTitleEdit.h"
#include "shell/unitFormCategoryList.h"

#include <QPushButton>
#include <QCheckBox>
#include <QDropEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <functional>

using namespace treeui;
using vlk::TModalResult;

namespace {

// A question is built as kAsk, one "\n - ..." line per kind of action, an optional meal note, then
// kSure. The tests compare whole strings, so any change of wording shows up.
const QString kAsk = QStringLiteral("You have requested to: \n");
const QString kSure = QStringLiteral("\n\nAre you sure you wish to do this?");
// The restore-all question, asked by the ribbon path and whenever the trash node alone is
// selected.
const QString kRestoreAll = QStringLiteral(
    "This will restore all the deleted items (if possible) to their original locations.  Do you wish to continue?");
// The plain question for restoring the selected deleted items, asked by the menu path.
const QString kRestoreSel = QStringLiteral(
    "This will restore the selected deleted items (if possible) to their original locations.  Do you wish to continue?");

} // namespace

// --------------------------------------------------------------------------
// Delete and empty trash

TEST_F(TreeTest, DeletingACategoryWithOneOfItsRecipesMovesOnlyTheCategory) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 rec = Rec("Stew", cat);
  const qint64 keep = Rec("Keep", kTop);
  Start();
  Select({cat, rec});
  Ui().answers = {TModalResult::Yes};
  // The recipe lies inside the selected category, so only the category is moved. The recipe stays
  // under it and reaches the trash with it, as MasterNodeID shows.
  form->DeleteSelected(false);
  EXPECT_EQ(Ui().questions, QStringList{kAsk + "\n - move selected items to the trash bin" + kSure});
  // Where reads as parent/origin in these expectations. The category now sits under 2 and
  // remembers 1, the id these tests also use for kTop. The recipe keeps parent cat and no origin.
  EXPECT_EQ(Where(cat), "2/1");
  EXPECT_EQ(Where(rec), QString("%1/0").arg(cat));
  // The focus goes to a neighbour that stays.
  EXPECT_EQ(form->FocusedID(), keep);
  EXPECT_EQ(form->MasterNodeID(rec), kTrash);
}

TEST_F(TreeTest, ShiftDeleteOnARecipeDeletesItForGood) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 rec = Rec("Stew", cat);
  Start();
  form->show();
  Select({rec});
  Ui().answers = {TModalResult::Yes};
  // Shift+Delete on the tree widget asks the same question as DeleteSelected(true): a permanent
  // delete.
  QTest::keyClick(form->tlRecipes, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Ui().questions, QStringList{kAsk + "\n - permanently delete selected items" + kSure});
  EXPECT_EQ(Where(rec), "<none>");
  EXPECT_EQ(form->FocusedID(), cat);
}

TEST_F(TreeTest, DeletingInsideTheTrashIsPermanentAndNoWritesOnNo) {
  const qint64 cat = Cat("Old", kTrash);
  const qint64 inner = Rec("Inner", cat);
  const qint64 loose = Rec("Loose", kTrash);
  Start();
  Select({cat, loose});
  Ui().answers = {TModalResult::No};
  // With a No answer the row count must stay as it was.
  const int before = Count();
  form->DeleteSelected(false);
  EXPECT_EQ(Count(), before);
  // With Yes, deleting items already in the trash is permanent, and the category takes its recipe
  // Inner with it.
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  EXPECT_EQ(Ui().questions.last(), kAsk + "\n - permanently delete selected items from the Trash Can" + kSure);
  for (qint64 id : {cat, inner, loose})
    EXPECT_EQ(Where(id), "<none>") << id;
  // Mixed selection names both parts.
  const qint64 t = Rec("T", kTrash);
  const qint64 o = Rec("O", kTop);
  form->RefreshData();
  Select({t, o});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  EXPECT_EQ(Ui().questions.last(), kAsk + "\n - permanently delete selected items from the Trash Can" +
                                       "\n - move selected items to the trash bin" + kSure);
  EXPECT_EQ(Where(t), "<none>");
  EXPECT_EQ(Where(o), "2/1");
}

// The delete questions name the meals that use what goes; the purge takes
// those members out of the meals with the recipes, and nothing else.
TEST_F(TreeTest, DeleteQuestionsNameTheMealsUsingTheRecipesAndThePurgeTakesThemOut) {
  const qint64 meals = Cat("Meals", 1);
  const qint64 soup = Rec("Soup", 1), bread = Rec("Bread", 1), kept = Rec("Kept", 1);
  const qint64 tue = Add(vlk::rtMeal, "Tuesday Lunch", meals), fri = Add(vlk::rtMeal, "Friday Supper", meals);
  const qint64 night = Add(vlk::rtEventMeal, "Night Meal", meals);
  // An ASSERT inside a lambda only returns from the lambda, so a failed insert marks the test
  // failed but lets it run on.
  const auto member = [&](qint64 aMeal, qint64 aRecipe) {
    ASSERT_TRUE(db.ExecQuery("INSERT INTO meal (meal_id, recipe_id) VALUES (?, ?)", {aMeal, aRecipe}));
  };
  // Soup is in all three meals, kept only in Tuesday Lunch and bread only in Friday Supper. The
  // expected meal lists are in alphabetical order.
  for (qint64 m : {tue, fri, night})
    member(m, soup);
  member(tue, kept);
  member(fri, bread);
  // soupNote serves both the trash question and the empty-trash question. gone and stay tell
  // whether the memberships go now or wait for the purge.
  const QString soupNote = "used in 3 meals: Friday Supper, Night Meal, Tuesday Lunch.  ";
  const QString gone = "They will be taken out of those meals.";
  const QString stay = "They stay in those meals until the Trash Can is emptied.";
  Start();
  // Each case selects, asks and is answered No, so nothing is written and every case runs against
  // the same data.
  struct TCase {
    const char *name;
    std::function<void()> ask; // selects and asks; answered No
    QString question;
  };
  // A move to the trash uses stay. A permanent delete of soup and bread uses gone and counts
  // distinct meals, giving 3. A meal deleted along with the recipe is left out, giving 2. A
  // category holding only meals adds no note.
  const QList<TCase> cases = {
      {"to the trash", [&] { Select({soup}); form->DeleteSelected(false); },
       kAsk + "\n - move selected items to the trash bin\n\nThe items moved to the trash bin are " + soupNote + stay + kSure},
      {"for good", [&] { Select({soup, bread}); form->DeleteSelected(true); },
       kAsk + "\n - permanently delete selected items\n\nThe selected items are used in 3 meals: Friday Supper, "
              "Night Meal, Tuesday Lunch.  " + gone + kSure},
      {"a meal going with its recipe is not named", [&] { Select({tue, soup}); form->DeleteSelected(true); },
       kAsk + "\n - permanently delete selected items\n\nThe selected items are used in 2 meals: Friday Supper, "
              "Night Meal.  " + gone + kSure},
      {"meals themselves use nothing that goes", [&] { Select({meals}); form->DeleteSelected(false); },
       kAsk + "\n - move selected items to the trash bin" + kSure},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    Ui().answers = {TModalResult::No};
    c.ask();
    EXPECT_EQ(Ui().questions.last(), c.question);
  }

  // Soup really goes to the trash this time. Its memberships stay until EmptyTrash, whose question
  // names the same three meals with gone.
  Select({soup});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  form->RefreshData();
  Ui().answers = {TModalResult::Yes};
  form->EmptyTrash(false);
  EXPECT_EQ(Ui().questions.last(), kAsk + "\n - Empty the Trash Can\n\nThe items in the Trash Can are " + soupNote +
                                       gone + kSure);
  EXPECT_EQ(Where(soup), "<none>");
  // After the purge, only memberships of the recipes that stayed remain, in meal id order: tue
  // with kept and fri with bread. Night Meal held only soup and has none left.
  EXPECT_EQ(S("SELECT group_concat(meal_id || ':' || recipe_id, ' ') FROM (SELECT * FROM meal ORDER BY meal_id)"),
            QString("%1:%2 %3:%4").arg(tue).arg(kept).arg(fri).arg(bread));
}

TEST_F(TreeTest, DeletingTheTrashEmptiesItAfterOneQuestion) {
  const qint64 cat = Cat("Old", kTrash);
  const qint64 inner = Rec("Inner", cat);
  const qint64 loose = Rec("Loose", kTrash);
  Start();
  // Selecting the trash node itself turns the delete into emptying the trash, asked once. loose,
  // though also selected, adds no second line.
  Select({kTrash, loose});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(false);
  EXPECT_EQ(Ui().questions, QStringList{kAsk + "\n - Empty the Trash Can" + kSure});
  for (qint64 id : {cat, inner, loose})
    EXPECT_EQ(Where(id), "<none>") << id;
  // The trash node itself survives, still at 0/0.
  EXPECT_EQ(Where(kTrash), "0/0");
  // The ribbon's Empty Trash asks its own question; an empty trash asks nothing.
  Rec("Again", kTrash);
  form->RefreshData();
  Ui().answers = {TModalResult::Yes};
  form->EmptyTrash(false);
  EXPECT_EQ(Ui().questions.last(), kAsk + "\n - Empty the Trash Can" + kSure);
  EXPECT_TRUE(Children(kTrash).isEmpty());
  // A second EmptyTrash on an empty trash asks nothing, so the question count stays at two.
  form->EmptyTrash(false);
  EXPECT_EQ(Ui().questions.size(), 2);
}

TEST_F(TreeTest, SystemCategoriesAreSkippedByDelete) {
  Start();
  // kTop and kUnassigned are skipped even with a Yes answer and a permanent delete, so the row
  // count does not change.
  Select({kTop, kUnassigned});
  Ui().answers = {TModalResult::Yes};
  const int before = Count();
  form->DeleteSelected(true);
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(Where(kTop), "0/0");
}

// --------------------------------------------------------------------------
// Restore

TEST_F(TreeTest, RibbonRestoreWithOneRecipeAsksYesNoCancel) {
  const qint64 a = Cat("A", kTop);
  const qint64 b = Cat("B", kTop);
  const qint64 r1 = Rec("One", a);
  const qint64 r2 = Rec("Two", b);
  Start();
  // Each recipe is trashed from its own category, so a and b become their origins.
  for (qint64 id : {r1, r2}) {
    Select({id});
    Ui().answers = {TModalResult::Yes};
    form->DeleteSelected(false);
  }
  ASSERT_EQ(Where(r1), QString("2/%1").arg(a));
  Ui().questions.clear();

  // Cancel: nothing.
  Select({r1});
  // Restore(true) with a recipe selected asks the Yes/No/Cancel restore-all question, and Cancel
  // leaves r1 in the trash.
  Ui().answers = {TModalResult::Cancel};
  form->Restore(true);
  EXPECT_EQ(Ui().questions.last(), kRestoreAll);
  EXPECT_EQ(Where(r1), QString("2/%1").arg(a));
  // No: only the selected one, without a second question.
  Select({r1});
  // No restores only the selection, so r2 stays in the trash.
  Ui().answers = {TModalResult::No};
  form->Restore(true);
  EXPECT_EQ(Where(r1), QString("%1/0").arg(a));
  EXPECT_EQ(Where(r2), QString("2/%1").arg(b));
  // Yes: the whole trash.
  ASSERT_TRUE(db.MoveToTrash(r1));
  form->RefreshData();
  Select({r1});
  Ui().answers = {TModalResult::Yes};
  // Yes restores the whole trash, r2 included.
  form->Restore(true);
  EXPECT_EQ(Where(r1), QString("%1/0").arg(a));
  EXPECT_EQ(Where(r2), QString("%1/0").arg(b));
  // One question per Restore call, three in all, which shows the No path asked nothing more.
  EXPECT_EQ(Ui().questions.size(), 3);
}

TEST_F(TreeTest, MenuRestoreAsksPlainlyAndLeavesOrphansInTheTrash) {
  const qint64 a = Cat("A", kTop);
  const qint64 gone = Cat("Gone", kTop);
  const qint64 r1 = Rec("One", a);
  const qint64 r2 = Rec("Two", gone);
  ASSERT_TRUE(db.MoveToTrash(r1));
  ASSERT_TRUE(db.MoveToTrash(r2));
  // Deleting r2's origin category leaves r2 with nowhere to return to.
  ASSERT_TRUE(db.DeleteRecipe(gone));
  Start();
  Select({r1, r2});
  Ui().answers = {TModalResult::Yes};
  form->Restore(false);
  EXPECT_EQ(Ui().questions, QStringList{kRestoreSel});
  EXPECT_EQ(Where(r1), QString("%1/0").arg(a));
  // r2 stays in the trash, still naming its removed origin, while r1 goes back to a after the
  // single plain question.
  EXPECT_EQ(Where(r2), QString("2/%1").arg(gone));
  // The trash alone restores all (plain question also from the ribbon).
  ASSERT_TRUE(db.MoveToTrash(r1));
  form->RefreshData();
  // With only the trash node selected, even Restore(true) asks the plain restore-all question
  // without a Cancel choice and restores everything.
  Select({kTrash});
  Ui().answers = {TModalResult::Yes};
  form->Restore(true);
  EXPECT_EQ(Ui().questions.last(), kRestoreAll);
  EXPECT_EQ(Where(r1), QString("%1/0").arg(a));
}

// --------------------------------------------------------------------------
// Copy, cut, paste

TEST_F(TreeTest, CopyPasteNamesTheCopyOnlyInTheSameCategory) {
  const qint64 a = Cat("A", kTop);
  const qint64 b = Cat("B", kTop);
  const qint64 stew = Rec("Stew", a);
  const qint64 sub = Cat("Sub", a);
  Rec("Inner", sub);
  Start();
  Select({stew});
  form->Copy();
  Select({a});
  // Pasting into the category the copy came from names it "Copy of Stew". The sink receives enable
  // then disable paste, so the Paste used up the Copy's marks.
  form->Paste();
  EXPECT_EQ(Children(a), (QStringList{"Copy of Stew", "Stew", "Sub"}));
  EXPECT_EQ(sink.Take(), (QList<int>{vlk::UM_ENABLE_PASTE, vlk::UM_DISABLE_PASTE}));
  // Marks survive a rebuilt tree (they are record ids); a category comes with its subtree.
  Select({sub, stew});
  // SetSelected marks the selection for copying. The marks are record ids, so they survive
  // RefreshData rebuilding the model.
  form->SetSelected(paCopy);
  form->RefreshData();
  Select({b});
  // b is a different category, so the titles stay as they are. The copied Sub brings a copy of
  // Inner beneath it.
  form->PasteSelected();
  EXPECT_EQ(Children(b), (QStringList{"Stew", "Sub"}));
  const QString newSub = S("SELECT recipe_id FROM recipe WHERE recipe_parent_id = ? AND recipe_title = 'Sub'", {b});
  EXPECT_EQ(Children(newSub.toLongLong()), QStringList{"Inner"});
  // The marks are used up.
  EXPECT_TRUE(form->SelList->IsEmpty());
  // A second paste with no marks left adds nothing.
  form->PasteSelected();
  EXPECT_EQ(Children(b).size(), 2);
  // The same through the messages.
  sink.Take();
  // post queues a message event on the form and delivers it at once, so the commands below run
  // through the form's message handling.
  const auto post = [&](int aMsg) {
    QCoreApplication::postEvent(form.get(), new vlk::TVLKMessageEvent(aMsg, 0, 0));
    QCoreApplication::sendPostedEvents(form.get());
  };
  Select({stew});
  // The later message replaces the action on the same selection. Each one sends UM_ENABLE_PASTE,
  // so two enables come before the paste's disable.
  post(vlk::UM_RECIPE_CUT);
  EXPECT_EQ(form->SelList->Action, paCut);
  post(vlk::UM_RECIPE_COPY);
  EXPECT_EQ(form->SelList->Action, paCopy);
  Select({b});
  post(vlk::UM_RECIPE_PASTE);
  // The message paste copies stew into b beside the earlier copy of Stew, so b now holds two rows
  // titled Stew.
  EXPECT_EQ(Children(b), (QStringList{"Stew", "Stew", "Sub"}));
  EXPECT_EQ(sink.Take(), (QList<int>{vlk::UM_ENABLE_PASTE, vlk::UM_ENABLE_PASTE, vlk::UM_DISABLE_PASTE}));
}

TEST_F(TreeTest, CutAndPasteTwoLevelsUpMovesTheRecipe) {
  const qint64 a = Cat("A", kTop);
  const qint64 b = Cat("B", a);
  const qint64 c = Cat("C", b);
  const qint64 r = Rec("Deep", c);
  Start();
  Select({r});
  form->Cut();
  Select({a});
  // Pasting the cut recipe into a, two levels above its category c, moves it. The model's parent
  // index follows the move, and ManualPaste is false afterwards.
  form->Paste();
  EXPECT_EQ(Where(r), QString("%1/0").arg(a));
  EXPECT_FALSE(form->ManualPaste);
  EXPECT_EQ(form->Model->IndexOfID(r).parent(), form->Model->IndexOfID(a));
}

TEST_F(TreeTest, PasteNeverWorksOnDeletedOrRefusedTargets) {
  const qint64 a = Cat("A", kTop);
  const qint64 r = Rec("R", a);
  const qint64 gone = Rec("Gone", a);
  const qint64 meal = Add(vlk::rtMeal, "Lunch", db.MenusID());
  Start();
  Select({r, gone});
  form->Cut();
  // gone is deleted after being cut, and RefreshData drops it from the tree while the cut still
  // lists it.
  ASSERT_TRUE(db.DeleteRecipe(gone));
  form->RefreshData();
  // Onto a meal or a recipe: nothing, the marks are dropped.
  Select({meal});
  form->Paste();
  EXPECT_EQ(Where(r), QString("%1/0").arg(a));
  EXPECT_TRUE(form->SelList->IsEmpty());
  // Onto a category: the discarded node is simply gone from the marks.
  Select({r, gone});
  // The marks are set again by hand, gone included. A paste into a category then skips the missing
  // id and moves r under kUnassigned, shown as 3.
  form->SelList->Action = paCut;
  form->SelList->List = {r, gone};
  Select({kUnassigned});
  form->Paste();
  EXPECT_EQ(Where(r), "3/0");
  EXPECT_EQ(Where(gone), "<none>");
}

// Moves into the trash are deletes with a way back; copies there are refused
// by every path (paste, Ctrl-drop, Duplicate inside the trash).
TEST_F(TreeTest, NoCopyEverLandsInTheTrash) {
  const qint64 a = Cat("A", kTop);
  const qint64 r = Rec("Stew", a);
  const qint64 binned = Cat("Binned", kTrash);
  const qint64 old = Rec("Old", binned);
  Start();
  const int count = Count();
  Select({r});
  form->Copy();
  // Both the trash and a category inside it refuse a copy with one info message each, and the
  // marks are kept.
  for (qint64 target : {kTrash, binned}) {
    Select({target});
    form->Paste();
    EXPECT_EQ(Ui().infos, QStringList{"Copies cannot be placed in the Trash Can."}) << target;
    Ui().infos.clear();
    EXPECT_FALSE(form->SelList->IsEmpty()) << "the marks stay for a paste elsewhere";
  }
  // CanDrop with true refuses both trash targets.
  EXPECT_FALSE(form->CanDrop(kTrash, {r}, true));
  EXPECT_FALSE(form->CanDrop(binned, {r}, true));
  // old lies inside the trash, so Duplicate is disabled, and calling it anyway adds no row.
  Select({old});
  form->UpdateMenuState();
  EXPECT_FALSE(form->actionDuplicate->isEnabled());
  form->Duplicate();
  EXPECT_EQ(Count(), count);
  // A cut pasted into the trash moves there and can be restored.
  Select({r});
  // A cut is a move, which the trash accepts: r lands there with a as its origin.
  form->Cut();
  Select({kTrash});
  form->Paste();
  EXPECT_EQ(Where(r), QString("2/%1").arg(a));
}

// The system categories cannot be renamed, cut, copied or duplicated, from
// the menu or by the commands' keys.
TEST_F(TreeTest, SystemCategoriesOfferNothingTheyForbid) {
  const qint64 r = Rec("Stew", kTop);
  Start();
  const int count = Count();
  // The menus category is handled as a system category alongside the other three.
  for (qint64 id : {kTop, kTrash, kUnassigned, db.MenusID()}) {
    Select({id});
    form->UpdateMenuState();
    EXPECT_FALSE(form->actionRename->isEnabled()) << id;
    EXPECT_FALSE(form->actionCut->isEnabled()) << id;
    EXPECT_FALSE(form->actionCopy->isEnabled()) << id;
    EXPECT_FALSE(form->actionDuplicate->isEnabled()) << id;
    form->Rename(); // an unscripted dialog would fail the test
    form->Cut();
    form->Copy();
    form->Duplicate();
    // None of the calls marked anything or added rows. The sink check below also shows no paste
    // message was sent.
    EXPECT_TRUE(form->SelList->IsEmpty()) << id;
    EXPECT_EQ(Count(), count) << id;
  }
  EXPECT_TRUE(sink.Take().isEmpty()) << "nothing was marked";
  // With an ordinary node in the selection, the system one still blocks.
  Select({r, kUnassigned});
  form->UpdateMenuState();
  EXPECT_FALSE(form->actionCut->isEnabled());
  EXPECT_EQ(Title(kUnassigned), "Unassigned");
}

TEST_F(TreeTest, DuplicateCopiesBesideTheOriginal) {
  const qint64 a = Cat("A", kTop);
  const qint64 r = Rec("Stew", a);
  Start();
  Select({r, a});
  // Each selected node is duplicated beside its own original: the recipe inside a and the category
  // a inside kTop.
  form->Duplicate();
  EXPECT_EQ(Children(a), (QStringList{"Copy of Stew", "Stew"}));
  EXPECT_TRUE(Children(kTop).contains("Copy of A"));
}

// --------------------------------------------------------------------------
// Drag and drop

class TreeDropTest : public TreeTest {
protected:
  // Builds A > B > C with a recipe and a document in A and a meal under the menus category. It
  // then shows the form and expands the path, so every drop target has a visible row for
  // visualRect.
  void SetUp() override {
    TreeTest::SetUp();
    a = Cat("A", kTop);
    b = Cat("B", a);
    c = Cat("C", b);
    r = Rec("Stew", a);
    doc = Add(vlk::rtDocument, "Notes", a);
    meal = Add(vlk::rtMeal, "Lunch", db.MenusID());
    Start();
    form->show();
    for (qint64 id : {kTop, a, b, c})
      form->SetExpanded(id, true);
    form->SetExpanded(db.MenusID(), true);
  }
  // Sends the drag and the drop of nodes onto target as the tree would see them.
  bool Drop(const QList<qint64> &aNodes, qint64 aTarget, bool aCtrl = false) {
    QModelIndexList dragged;
    for (qint64 id : aNodes)
      dragged << form->Model->IndexOfID(id);
    // mimeData is the model's own drag payload. The events do not take ownership of it, so the
    // unique_ptr frees it.
    std::unique_ptr<QMimeData> mime(form->Model->mimeData(dragged));
    const QModelIndex target = form->Model->IndexOfID(aTarget);
    // scrollTo makes the target row visible, so the centre of visualRect falls on that row inside
    // the viewport.
    form->tlRecipes->scrollTo(target);
    const QPointF pos = form->tlRecipes->visualRect(target).center();
    const Qt::KeyboardModifiers mods = aCtrl ? Qt::ControlModifier : Qt::NoModifier;
    // The move event goes first so the view decides acceptance as during a real drag. The drop
    // must agree with it, as checked below.
    QDragMoveEvent move(pos.toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, mods);
    form->tlRecipes->dragMoveEvent(&move);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, mods);
    form->tlRecipes->dropEvent(&drop);
    EXPECT_EQ(move.isAccepted(), drop.isAccepted());
    return drop.isAccepted();
  }
  qint64 a = 0, b = 0, c = 0, r = 0, doc = 0, meal = 0;
};

TEST_F(TreeDropTest, RefusedDropsWriteNothing) {
  struct Case {
    const char *name;
    QList<qint64> nodes;
    qint64 target;
    bool ctrl;
  };
  // Each refused case must leave the first node's place and the row count unchanged, so a refused
  // drop writes nothing.
  const Case cases[] = {
      {"onto a meal", {r}, meal, false},
      {"onto a recipe", {doc}, r, false},
      {"onto a document", {r}, doc, false},
      {"under its own descendant", {a}, c, false},
      {"copy under its own descendant", {a}, c, true},
      {"onto itself", {b}, b, false},
      {"a system category", {kUnassigned}, a, false},
      {"a copy of a system category", {kUnassigned}, a, true},
      {"a copy into the trash", {r}, kTrash, true},
  };
  for (const Case &cs : cases) {
    const QString before = Where(cs.nodes.first());
    const int count = Count();
    EXPECT_FALSE(Drop(cs.nodes, cs.target, cs.ctrl)) << cs.name;
    EXPECT_EQ(Where(cs.nodes.first()), before) << cs.name;
    EXPECT_EQ(Count(), count) << cs.name;
  }
}

TEST_F(TreeDropTest, PlainDropMovesCtrlDropCopies) {
  // A category dragged with one of its recipes moves alone, content and all.
  EXPECT_TRUE(Drop({b, c}, kUnassigned));
  EXPECT_EQ(Where(b), "3/0");
  EXPECT_EQ(Where(c), QString("%1/0").arg(b));
  // Into the trash by dragging records where it came from.
  EXPECT_TRUE(Drop({r}, kTrash));
  EXPECT_EQ(Where(r), QString("2/%1").arg(a));
  // Ctrl copies; in the same category the copy is named as such.
  EXPECT_TRUE(Drop({doc}, a, true));
  EXPECT_EQ(Children(a), (QStringList{"Copy of Notes", "Notes"}));
  EXPECT_TRUE(Drop({doc}, kUnassigned, true));
  EXPECT_TRUE(Children(kUnassigned).contains("Notes"));
  EXPECT_EQ(Where(doc), QString("%1/0").arg(a));
}

// --------------------------------------------------------------------------
// Rename and new categories

TEST_F(TreeTest, RenameHidesTheTolvIdForCategories) {
  const qint64 cat = Cat("Soups", kTop);
  const qint64 rec = Rec("Stew", cat, "S-1");
  Start();
  Select({cat});
  // The dialog fits its fields on any font; the Tolv ID row makes it taller.
  int heightWithoutID = 0;
  // Scripts are pushed in the order dialogs will open. The returned value acts as the dialog's
  // result: 1 for OK and 0 for Cancel, which writes nothing.
  Ui().dialogScripts.push_back([&heightWithoutID](QDialog *d) {
    auto *dlg = qobject_cast<TdlgTitleEdit *>(d);
    EXPECT_TRUE(dlg);
    if (!dlg)
      return 0;
    EXPECT_EQ(dlg->windowTitle(), "Rename");
    // For a category, ShowTolvID is false and the ID field is hidden. The height is kept for
    // comparison with the recipe's dialog.
    EXPECT_FALSE(dlg->ShowTolvID());
    EXPECT_TRUE(dlg->editTolvID->isHidden());
    heightWithoutID = dlg->height();
    EXPECT_GE(heightWithoutID, dlg->layout()->totalMinimumSize().height());
    EXPECT_EQ(dlg->Title(), "Soups");
    dlg->SetTitle("Soups and Stews");
    return 1;
  });
  form->Rename();
  EXPECT_EQ(Title(cat), "Soups and Stews");

  Select({rec});
  Ui().dialogScripts.push_back([&heightWithoutID](QDialog *d) {
    auto *dlg = qobject_cast<TdlgTitleEdit *>(d);
    // The recipe's dialog shows the Tolv ID row, so it must be taller than the category's yet
    // still fit its layout.
    EXPECT_GT(dlg->height(), heightWithoutID);
    EXPECT_GE(dlg->height(), dlg->layout()->totalMinimumSize().height());
    EXPECT_FALSE(dlg->editTolvID->isHidden());
    EXPECT_EQ(dlg->TolvID(), "S-1");
    dlg->SetTolvID("S-2");
    dlg->SetTitle("Beef Stew");
    return 1;
  });
  form->Rename();
  // The tree shows a recipe as "ID - title", so the new ID and title appear together.
  EXPECT_EQ(form->Model->IndexOfID(rec).data().toString(), "S-2 - Beef Stew");
  // Cancel writes nothing.
  Ui().dialogScripts.push_back([](QDialog *d) {
    qobject_cast<TdlgTitleEdit *>(d)->SetTitle("Nope");
    return 0;
  });
  form->Rename();
  EXPECT_EQ(Title(rec), "Beef Stew");
}

// Renaming is one short entry: Enter presses OK from either field.
TEST(TitleEditDialog, EnterPressesOKFromEitherField) {
  // Each field gets a fresh dialog, and Return must accept and close it without changing the
  // title.
  for (const char *field : {"editTolvID", "editTitle"}) {
    TdlgTitleEdit dlg;
    dlg.SetTitle("Soup");
    auto *edit = dlg.findChild<QLineEdit *>(field);
    dlg.show();
    // The dialog is made the active window so setFocus takes effect and the key click reaches the
    // field.
    QApplication::setActiveWindow(&dlg);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << field;
    EXPECT_FALSE(dlg.isVisible()) << field;
    EXPECT_EQ(dlg.Title(), "Soup");
  }
}

// F2 renames the focused node from the tree.
TEST_F(TreeTest, F2RenamesInTheTree) {
  const qint64 rec = Rec("Stew", Cat("Soups", kTop), "S-1");
  Start();
  Select({rec});
  Ui().dialogScripts.push_back([](QDialog *d) {
    auto *dlg = qobject_cast<TdlgTitleEdit *>(d);
    EXPECT_TRUE(dlg);
    if (!dlg)
      return 0;
    dlg->SetTitle("Beef Stew");
    return 1;
  });
  // F2 on the tree opens the title dialog, which the pushed script answers.
  QTest::keyClick(form->tlRecipes, Qt::Key_F2);
  EXPECT_EQ(Title(rec), "Beef Stew");
}

TEST(TitleEditDialog, OkRefusesATitleThatCannotBeStored) {
  auto &ui = tolvtest::TScriptedUi::Instance();
  // The scripted UI is a single shared instance, so it is reset before and after to keep errors
  // from reaching other tests.
  ui.Reset();
  TdlgTitleEdit dlg;
  dlg.show();
  // 0xDBFF is a high surrogate with no low one after it, so the title is not valid UTF-16. OK must
  // show one error naming the title and keep the dialog open.
  dlg.SetTitle(QStringLiteral("Soup ") + QChar(0xDBFF));
  dlg.btnOK->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(ui.errors.size(), 1);
  EXPECT_TRUE(ui.errors.first().contains("title"));
  dlg.SetTitle(QStringLiteral("Soup"));
  dlg.btnOK->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ui.Reset();
}

TEST_F(TreeTest, NewCategoryAtBaseLevelOrBelowTheFocusedOne) {
  const qint64 soups = Cat("Soups", kTop);
  // A category in the trash holding a recipe, to show the picker leaves both out.
  Rec("Old", Cat("Binned", kTrash), "");
  Start();
  Select({soups});
  Ui().dialogScripts.push_back([&](QDialog *d) {
    auto *p = qobject_cast<TfrmCategoryList *>(d);
    EXPECT_TRUE(p);
    if (!p)
      return 0;
    EXPECT_EQ(p->windowTitle(), "New Category");
    // The picker opens on the focused category, soups.
    EXPECT_EQ(p->ActiveCatID(), soups);
    EXPECT_EQ(p->FocusedID(), soups);
    // Neither the trash nor what it holds is offered.
    EXPECT_LT(p->Model->NodeOfID(kTrash), 0);
    EXPECT_EQ(p->Model->NodeCount(), 4); // Tolvane, Unassigned, Meals, Soups
    // The name has spaces around it, and the child of soups ends up titled "Cold", so the name is
    // trimmed.
    p->editCategory->setText("  Cold  ");
    // The first call leaves a pending row. The second, with an empty name and base level checked,
    // posts that row and makes a root titled "New Category".
    p->MakeNewCategory();
    EXPECT_TRUE(p->HasPendingRow());
    p->editCategory->clear();
    p->cbBaseLevel->setChecked(true);
    p->MakeNewCategory(); // posts the pending row first, then a root
    EXPECT_FALSE(p->HasPendingRow());
    p->cbBaseLevel->setChecked(false);
    // Done closes with the focus on soups, which the form then keeps as its focused node.
    p->FocusID(soups);
    p->Done();
    return 1;
  });
  form->NewCategory();
  EXPECT_EQ(Children(soups), QStringList{"Cold"});
  // The root made is a plain category (type 0) that can be deleted and moved.
  EXPECT_EQ(S("SELECT COUNT(*) FROM recipe WHERE recipe_parent_id = 0 AND recipe_title = 'New Category' AND "
              "recipe_type = 0 AND can_delete = 1 AND can_move = 1"),
            "1");
  EXPECT_EQ(form->FocusedID(), soups);

  // A row made below the focused category and then cancelled is discarded.
  Ui().dialogScripts.push_back([&](QDialog *d) {
    auto *p = qobject_cast<TfrmCategoryList *>(d);
    p->editCategory->setText("Discarded");
    p->MakeNewCategory();
    // Returning 0 cancels, and the pending Discarded row must not reach the database.
    return 0;
  });
  form->NewCategory();
  EXPECT_EQ(S("SELECT COUNT(*) FROM recipe WHERE recipe_title = 'Discarded'"), "0");
}

// Enter in the name field makes the typed category (below the focused one)
// rather than cancelling; the hint names the button as it reads.
TEST_F(TreeTest, NewCategoryEnterMakesTheTypedOne) {
  const qint64 soups = Cat("Soups", kTop);
  Start();
  Select({soups});
  int result = -1;
  Ui().dialogScripts.push_back([&](QDialog *d) {
    auto *p = qobject_cast<TfrmCategoryList *>(d);
    if (!p)
      return 0;
    // The hint must quote the make-new button's text, trimmed, as it reads.
    const QString button = p->btnMakeNew->text().trimmed();
    EXPECT_TRUE(p->lblInfo->text().contains("\"" + button + "\"")) << p->lblInfo->text().toStdString();
    p->editCategory->setFocus();
    p->editCategory->setText("Stocks");
    // Return in the name field must accept the dialog and make Stocks under soups rather than
    // cancel.
    QTest::keyClick(p->editCategory, Qt::Key_Return);
    result = p->result();
    return p->result();
  });
  form->NewCategory();
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(Children(soups), QStringList{"Stocks"});
}

// --------------------------------------------------------------------------
// View and new items without a tabs form do nothing

TEST_F(TreeTest, CommandsNeedingTheTabsFormDoNothingWithoutIt) {
  const qint64 r = Rec("Stew", kTop);
  Start();
  Select({r});
  const int before = Count();
  // Without a tabs form none of these writes anything, so the row count stays the same.
  form->View();
  form->NewRecipe();
  form->NewDocument();
  form->NewMeal();
  form->NewSearch();
  EXPECT_EQ(Count(), before);
}

// --------------------------------------------------------------------------
// One transaction per command

TEST_F(TreeTest, AFailingStepUndoesTheWholeCommand) {
  const qint64 a = Cat("A", kTop);
  const qint64 first = Rec("First", a);
  const qint64 blocked = Rec("Blocked", a);
  // The trigger aborts only the delete of blocked. first is deleted earlier in the same command,
  // so its return shows the whole command is undone together.
  ASSERT_TRUE(db.ExecQuery(QStringLiteral("CREATE TRIGGER block_delete BEFORE DELETE ON recipe WHEN old.recipe_id = %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                               .arg(blocked)));
  Start();
  // a is expanded before the command, to check the tree keeps that state after the failure.
  form->SetExpanded(a, true);
  Select({first, blocked});
  Ui().answers = {TModalResult::Yes};
  form->DeleteSelected(true);
  // The error was shown, and the first delete went back with the second.
  EXPECT_FALSE(Ui().errors.isEmpty());
  Ui().errors.clear();
  EXPECT_EQ(Where(first), QString("%1/0").arg(a));
  EXPECT_EQ(Where(blocked), QString("%1/0").arg(a));
  // No transaction is left open after the failure.
  EXPECT_FALSE(db.InTransaction());
  // The tree still shows both, and stays open where it was.
  EXPECT_GE(form->Model->NodeOfID(first), 0);
  EXPECT_TRUE(form->IsExpanded(a));
}

TEST_F(TreeDropTest, RowsFromElsewhereGoToTheExternalHandler) {
  QList<bool> calls;
  // The handler records each call's drop flag and accepts only the meal-rows format.
  form->SetExternalDropHandler([&](const QMimeData *aData, bool aDrop) {
    calls << aDrop;
    return aData->hasFormat("application/x-meal-rows");
  });
  QMimeData rows;
  // The handler looks only at the format, never at these bytes.
  rows.setData("application/x-meal-rows", "950000000");
  const QPointF pos = form->tlRecipes->visualRect(form->Model->IndexOfID(r)).center();
  QDragMoveEvent move(pos.toPoint(), Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
  form->tlRecipes->dragMoveEvent(&move);
  QDropEvent drop(pos, Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
  form->tlRecipes->dropEvent(&drop);
  EXPECT_TRUE(drop.isAccepted());
  // The move event calls the handler with false and the drop with true.
  EXPECT_EQ(calls, (QList<bool>{false, true}));
  // The tree's own drags never reach it.
  calls.clear();
  // A drop made with the tree's own payload is handled by the tree and never calls the handler.
  EXPECT_TRUE(Drop({r}, kUnassigned));
  EXPECT_TRUE(calls.isEmpty());
}
