// Tree nodes, trash, moves, freed ids and the tree's display texts.
#include "test_treeFixture.h"

#include <algorithm>
#include <functional>

using namespace vlk;
using namespace treetest;

namespace {

// Helpers from RecDb such as Cat, Node, Parent, Freed, Dump, N and S build and read the tree.
// Parent texts are compared as "parent/restore_to", for example "2/61" for a node in the trash
// that came from 61.
class Tree : public RecDb {};

// Rows with fixed ids, written around the module so a test can name them.
void InsertRaw(TdmTolvRec &aDb, qint64 aID, qint64 aParent, int aType, const QString &aTitle) {
  // Fixed ids let a test name rows before any exist. An ASSERT failure returns only from this
  // helper.
  ASSERT_TRUE(aDb.ExecQuery(QStringLiteral("INSERT INTO recipe (recipe_id, recipe_parent_id, recipe_type, "
                                           "recipe_title) VALUES (?, ?, ?, ?)"),
                            {aID, aParent, aType, aTitle}));
}

} // namespace

TEST_F(Tree, FreedIdIsReusedByRecipesButNeverByCategories) {
  // The highest id in use becomes 60, so ids issued afresh start at 61.
  InsertRaw(db, 57, 1, rtRecipe, "Stew");
  InsertRaw(db, 60, 1, rtRecipe, "Soup");
  ASSERT_TRUE(db.DeleteRecipe(57));
  // Deleting a recipe records its id as freed.
  EXPECT_EQ(Freed(), QList<qint64>{57});

  // A category takes a new id and leaves 57 recorded, also through SaveRecipe.
  EXPECT_EQ(Cat("Sauces", 1), 61);
  // A category made through Node with rtCategory also takes a fresh id (62), and 57 stays
  // recorded.
  EXPECT_EQ(Node("Dips", 1, rtCategory), 62);
  EXPECT_EQ(Freed(), QList<qint64>{57});

  const qint64 id = Node("New Stew", 1);
  // The first new recipe takes the freed 57, which empties the list; the next recipe gets a fresh
  // 63.
  EXPECT_EQ(id, 57);
  EXPECT_TRUE(Freed().isEmpty());
  EXPECT_EQ(Node("Another", 1), 63);
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(Tree, NextAvailableIDSkipsIdsInUseOrNamedByAMeal) {
  InsertRaw(db, 40, 1, rtRecipe, "Kept");
  db.AddAvailableID(0, 40); // recorded by mistake: still in use
  db.AddAvailableID(0, 41); // a deleted recipe that an old meal still names
  db.AddAvailableID(0, 42); // an event meal a calendar event still names
  db.AddAvailableID(0, 43); // the meal an event was made from
  db.AddAvailableID(0, 45);
  // Meal member row 4 still names recipe 41, which makes 41 ineligible.
  ASSERT_TRUE(db.ExecQuery("INSERT INTO meal (meal_id, recipe_id, recipe_yield) VALUES (4, 41, 10)"));
  // One task names 42 through task_taskmealid, the other names 43 through task_taskmeallink.
  ASSERT_TRUE(db.ExecQuery("INSERT INTO tasks (task_caption, task_taskmealid, task_taskmeallink) VALUES "
                           "('a', 42, 0), ('b', 0, 43)"));
  // 40 is in use and 41 to 43 are still named, so the first eligible recorded id is 45. 44 was
  // never recorded.
  EXPECT_EQ(db.NextAvailableID(0), 45);
  EXPECT_EQ(Node("Fresh", 1), 45);
  // No recorded id is eligible any more, so 0 comes back.
  EXPECT_EQ(db.NextAvailableID(0), 0);
}

TEST_F(Tree, FreedIdsAboveTheCountersAreDroppedAtClose) {
  for (int id = 6; id <= 10; ++id)
    InsertRaw(db, id, 1, rtRecipe, QStringLiteral("R%1").arg(id));
  for (qint64 id : {7, 9, 10})
    ASSERT_TRUE(db.DeleteRecipe(id));
  db.SetResetSeqOnClose(true);
  ASSERT_TRUE(db.CloseDatabase());
  Open();
  // With 8 the highest id in use, 9 and 10 lie above the counter reset at close and are dropped;
  // only 7 is kept.
  EXPECT_EQ(Freed(), QList<qint64>{7});
  EXPECT_EQ(Node("Next", 1), 7);
  // After 7 is reused, the counter continues from 8 and issues 9.
  EXPECT_EQ(Node("After", 1), 9); // the counter was reset to 8
}

// The counter reset at close must not hand a new recipe the id of a deleted
// one that a meal or a calendar event still names.
TEST_F(Tree, CounterResetAtCloseNeverReissuesAnIdStillNamed) {
  for (int id = 6; id <= 9; ++id)
    InsertRaw(db, id, 1, rtRecipe, QStringLiteral("R%1").arg(id));
  // A calendar task names recipe 8 through task_taskmealid.
  ASSERT_TRUE(db.ExecQuery("INSERT INTO tasks (task_caption, task_taskmealid) VALUES ('a', 8)"));
  for (qint64 id : {8, 9})
    ASSERT_TRUE(db.DeleteRecipe(id));
  // A member of a recipe deleted for good, as older versions left them.
  ASSERT_TRUE(db.ExecQuery("INSERT INTO meal (meal_id, recipe_id, recipe_yield) VALUES (6, 9, 10)"));
  // Ids 6 and 7 remain in use. 8 is named by the task and 9 by the meal row written above, so the
  // counter must not fall below 9.
  db.SetResetSeqOnClose(true);
  ASSERT_TRUE(db.CloseDatabase());
  Open();
  // A reset to 7 would issue 8, an id the task still names; 10 shows the counter kept 9.
  EXPECT_EQ(Node("Next", 1), 10);
}

TEST_F(Tree, TrashAndRestoreFollowRestoreTo) {
  const qint64 c12 = Cat("Twelve", 1);
  const qint64 r = Node("Pie", c12);
  // A trashed node's parent becomes 2 and its former parent is kept in restore_to.
  ASSERT_TRUE(db.MoveToTrash(r));
  EXPECT_EQ(Parent(r), QStringLiteral("2/%1").arg(c12));
  // Trashing again keeps where it came from.
  ASSERT_TRUE(db.MoveToTrash(r));
  // The second move does not overwrite restore_to with 2.
  EXPECT_EQ(Parent(r), QStringLiteral("2/%1").arg(c12));
  ASSERT_TRUE(db.RestoreRecipe(r, c12));
  // After the restore the parent is c12 again and restore_to is cleared to 0.
  EXPECT_EQ(Parent(r), QStringLiteral("%1/0").arg(c12));

  // The former parent was deleted meanwhile: the node stays in the trash.
  ASSERT_TRUE(db.MoveToTrash(r));
  ASSERT_TRUE(db.MoveToTrash(c12));
  ASSERT_TRUE(db.MoveRecipe(r, 2)); // r directly in the trash
  // restore_to is set by hand, because a move straight to 2 from inside the trash would leave the
  // trash as its origin.
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET restore_to = ? WHERE recipe_id = ?", {c12, r}));
  ASSERT_TRUE(db.DeleteRecipe(c12));
  const QStringList before = Dump();
  // c12 is gone, so the restore is refused and leaves the tree as it was.
  EXPECT_FALSE(db.RestoreRecipe(r, c12));
  EXPECT_EQ(Dump(), before);
  // Its id taken by a recipe meanwhile: still not a place to restore to.
  InsertRaw(db, c12, 1, rtRecipe, "Impostor");
  EXPECT_FALSE(db.RestoreRecipe(r, c12));
  EXPECT_EQ(Parent(r), QStringLiteral("2/%1").arg(c12));
}

TEST_F(Tree, ABaseLevelCategoryComesBackToTheRoot) {
  const qint64 base = Cat("Base", 0);
  const qint64 inner = Node("Inner", base);
  ASSERT_TRUE(db.MoveToTrash(base));
  // A base-level category keeps 0 as its restore_to, which RestoreTrash reads as the root.
  EXPECT_EQ(Parent(base), "2/0");
  QList<qint64> notRestored;
  EXPECT_TRUE(db.RestoreTrash(&notRestored));
  EXPECT_TRUE(notRestored.isEmpty());
  EXPECT_EQ(Parent(base), "0/0");
  // The child travelled with its category and is not trashed by itself.
  EXPECT_EQ(Parent(inner), QStringLiteral("%1/0").arg(base));
}

TEST_F(Tree, RestoreTrashReportsWhatCouldNotBeRestored) {
  const qint64 gone = Cat("Gone", 1);
  const qint64 a = Node("A", gone);
  const qint64 b = Node("B", 1);
  ASSERT_TRUE(db.MoveToTrash(a));
  ASSERT_TRUE(db.MoveToTrash(b));
  ASSERT_TRUE(db.DeleteRecipe(gone));
  QList<qint64> notRestored;
  // False because one node stayed behind. The nodes that can be restored still are: b returns to 1
  // and a keeps its trash position.
  EXPECT_FALSE(db.RestoreTrash(&notRestored));
  EXPECT_EQ(notRestored, QList<qint64>{a});
  EXPECT_EQ(Parent(b), "1/0");
  EXPECT_EQ(Parent(a), QStringLiteral("2/%1").arg(gone));
}

TEST_F(Tree, MoveRecipeToTheTrashAndElsewhere) {
  const qint64 c = Cat("C", 1);
  const qint64 d = Cat("D", 1);
  const qint64 r = Node("R", c);
  // A move to 2 acts as a trash: restore_to records c.
  ASSERT_TRUE(db.MoveRecipe(r, 2));
  EXPECT_EQ(Parent(r), QStringLiteral("2/%1").arg(c));
  ASSERT_TRUE(db.MoveRecipe(r, d));
  // A move out to an ordinary category clears restore_to.
  EXPECT_EQ(Parent(r), QStringLiteral("%1/0").arg(d));
  ASSERT_TRUE(db.MoveRecipe(c, 0)); // to the root
  EXPECT_EQ(Parent(c), "0/0");
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Tree, RefusedMovesChangeNothingAndAreReported) {
  const qint64 top = Cat("Top", 1);
  const qint64 sub = Cat("Sub", top);
  const qint64 subsub = Cat("SubSub", sub);
  const qint64 recipe = Node("Stew", top);
  const qint64 doc = Node("Notes", top, rtDocument);
  const qint64 meal = Node("Lunch", db.MenusID(), rtMeal);
  const struct {
    const char *what;
    qint64 id, target;
  } cases[] = {
      {"under itself", top, top},
      {"under its child", top, sub},
      {"under a grandchild", top, subsub},
      {"a system category", 4, top},
      {"the trash into the trash", 2, 2},
      {"to a missing parent", sub, 999},
      {"under a recipe", sub, recipe},
      {"under a document", recipe, doc},
      {"under a meal", recipe, meal},
      {"under the event meals root", recipe, db.MenuEventsID()},
  };
  // Every case below must leave this dump unchanged.
  const QStringList before = Dump();
  for (const auto &c : cases) {
    // Errors are cleared for each case, so each refusal must report exactly one error.
    storagetest::Ui().errors.clear();
    EXPECT_FALSE(db.MoveRecipe(c.id, c.target)) << c.what;
    EXPECT_EQ(Errors().size(), 1) << c.what;
  }
  // System category 4 cannot be trashed either.
  EXPECT_FALSE(db.MoveToTrash(4));
  EXPECT_EQ(Dump(), before);
}

TEST_F(Tree, RefusedMoveInsideAnOuterTransactionDoesNotDoomIt) {
  const qint64 top = Cat("Top", 1);
  const qint64 r = Node("R", 1);
  {
    TSqlTransaction t(db);
    // The refusal inside the open transaction must not mark it as failed, or the following move
    // and the commit would be lost.
    EXPECT_FALSE(db.MoveRecipe(top, top));
    EXPECT_TRUE(db.MoveRecipe(r, top));
    EXPECT_TRUE(t.Commit());
  }
  EXPECT_EQ(Parent(r), QStringLiteral("%1/0").arg(top));
}

TEST_F(Tree, EmptyingTheTrashDeletesWholeSubtreesAndRecordsEveryId) {
  // The sink collects the module's messages so the trash notifications can be counted.
  TMsgSink sink;
  db.addMessageReciever(&sink);
  const qint64 c = Cat("Old", 1);
  const qint64 sub = Cat("Older", c);
  const qint64 r1 = Node("R1", c, rtRecipe, 3);
  const qint64 d1 = Node("D1", sub, rtDocument);
  const qint64 r2 = Node("R2", 1, rtRecipe, 2);
  // A meal inside category c whose member is r2, so emptying the trash also has to remove meal
  // rows.
  TTolvaneRecipeMenu meal;
  meal.Title = "Lunch";
  meal.CategoryID = int(c);
  auto *m = new TTolvaneRecipe;
  m->SetRecipeID(int(r2));
  m->SetYield(10);
  meal.Recipes().Add(m);
  ASSERT_TRUE(db.SaveMeal(meal));
  ASSERT_TRUE(db.MoveToTrash(c));
  ASSERT_TRUE(db.MoveToTrash(r2));
  // Each move into the trash posts one UM_TRASH_FULL.
  EXPECT_EQ(sink.Take(), (QList<int>{UM_TRASH_FULL, UM_TRASH_FULL}));

  QList<qint64> deleted;
  ASSERT_TRUE(db.EmptyTheTrash(&deleted));
  // Emptying posts a single UM_TRASH_EMPTY.
  EXPECT_EQ(sink.Take(), QList<int>{UM_TRASH_EMPTY});
  // Both lists are sorted so that only the set of ids is compared, not the order of deletion.
  std::sort(deleted.begin(), deleted.end());
  QList<qint64> expected{c, sub, r1, d1, r2, meal.MenuID};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(deleted, expected);
  // Every deleted id is recorded as freed, categories included, even though categories never take
  // a freed id.
  EXPECT_EQ(Freed(), expected);
  // Rows with ids 1 to 5 stay; they are the rows left after the refused deletes of ids 1 to 5
  // below.
  EXPECT_EQ(N("SELECT count(*) FROM recipe WHERE recipe_id > 5"), 0);
  EXPECT_EQ(N("SELECT count(*) FROM rec_ingr"), 0);
  EXPECT_EQ(N("SELECT count(*) FROM meal"), 0);
  EXPECT_FALSE(db.HasContent(2));
}

TEST_F(Tree, ChildrenAreDeletedBeforeTheirParents) {
  const qint64 c = Cat("C", 1);
  const qint64 s = Cat("S", c);
  const qint64 r = Node("R", s);
  QList<qint64> deleted;
  ASSERT_TRUE(db.DeleteRecipe(c, &deleted));
  // Three nodes: r, s and c, each listed once.
  ASSERT_EQ(deleted.size(), 3);
  EXPECT_LT(deleted.indexOf(r), deleted.indexOf(s));
  EXPECT_LT(deleted.indexOf(s), deleted.indexOf(c));
}

TEST_F(Tree, AFailingChildRollsTheWholeDeleteBack) {
  const qint64 c = Cat("C", 1);
  // A sibling that can be deleted, so its delete must also be undone.
  Node("First", c, rtRecipe, 2);
  const qint64 stuck = Node("Stuck", c, rtRecipe, 2);
  ASSERT_TRUE(db.ExecQuery(QStringLiteral("CREATE TRIGGER no_del BEFORE DELETE ON recipe WHEN old.recipe_id = %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'locked'); END")
                               .arg(stuck)));
  const QStringList before = Dump();
  QList<qint64> deleted;
  // The out list stays empty on failure, so callers never see ids whose delete was rolled back.
  EXPECT_FALSE(db.DeleteRecipe(c, &deleted));
  EXPECT_TRUE(deleted.isEmpty());
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(Errors().size(), 1);
  // The trigger's message reaches the UI as the single error.
  EXPECT_TRUE(Errors().first().contains("locked"));

  // Inside the trash the whole empty is undone.
  ASSERT_TRUE(db.MoveToTrash(c));
  const QStringList inTrash = Dump();
  // The same failure inside the trash rolls back the whole empty.
  EXPECT_FALSE(db.EmptyTheTrash(&deleted));
  EXPECT_TRUE(deleted.isEmpty());
  EXPECT_EQ(Dump(), inTrash);
}

TEST_F(Tree, SystemCategoriesAreNeverDeleted) {
  // Ids 1 to 5 are refused one by one; the count below shows all five still exist.
  for (qint64 id : {1, 2, 3, 4, 5})
    EXPECT_FALSE(db.DeleteRecipe(id)) << id;
  EXPECT_EQ(N("SELECT count(*) FROM recipe"), 5);
}

TEST_F(Tree, CyclesAlreadyInTheFileEndEveryWalk) {
  // 20 and 21 are each other's parent, so no walk upward from them reaches the root.
  InsertRaw(db, 20, 21, rtCategory, "Ping");
  InsertRaw(db, 21, 20, rtCategory, "Pong");
  InsertRaw(db, 22, 21, rtRecipe, "Ball");
  // Each category in the cycle counts the one recipe, 22, and the walk still ends.
  EXPECT_EQ(db.CategoryChildrenCount(20), 1);
  EXPECT_EQ(db.CategoryChildrenCount(21), 1);
  const QVector<TRecipeTreeNode> nodes = db.FetchTreeNodes();
  EXPECT_EQ(nodes.size(), 7); // four system categories and the three rows
  // The upward walk from 22 ends in the cycle and still gives a positive id.
  EXPECT_GT(db.MasterNodeID(22), 0);
  EXPECT_FALSE(db.MoveRecipe(22, 22));
  QList<qint64> deleted;
  // Deleting 20 removes the whole cycle, with each id listed once.
  ASSERT_TRUE(db.DeleteRecipe(20, &deleted));
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (QList<qint64>{20, 21, 22}));
}

TEST_F(Tree, CountsAndDisplayTexts) {
  const qint64 soups = Cat("Soups", 1);
  Node("Minestrone", soups);
  vlk::TTolvaneRecipe r;
  r.SetTitle("Chowder");
  // With a tolv id set, the display becomes "A-12 - Chowder".
  r.SetTolv_ID("A-12");
  r.SetCategoryID(int(soups));
  ASSERT_TRUE(db.SaveRecipe(r));
  const qint64 sub = Cat("Notes", soups);
  Node("How to", sub, rtDocument);
  const qint64 empty = Cat("Empty", 1);
  // An event meal below is neither shown nor counted.
  TTolvaneRecipeMenu ev;
  ev.Title = "Event";
  ev.RecordType = rtEventMeal;
  ASSERT_TRUE(db.SaveMeal(ev));
  // The event meal is moved under Soups directly, so the test can check that it is left out of
  // counts and the tree.
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_parent_id = ? WHERE recipe_id = ?", {soups, ev.MenuID}));

  // The expected counts match the nodes other than categories anywhere below: Minestrone, Chowder
  // and How to make 3, and the event meal is not counted.
  EXPECT_EQ(db.CategoryChildrenCount(soups), 3);
  EXPECT_EQ(db.CategoryChildrenCount(empty), 0);
  // A category with content shows its count in brackets; Empty shows its title alone.
  EXPECT_EQ(db.RecipeDisplay(soups), "Soups [3]");

  QHash<qint64, QString> display;
  for (const TRecipeTreeNode &n : db.FetchTreeNodes()) {
    // No loaded node has a type above 3, so the event meal never reaches the tree.
    EXPECT_LE(n.recipe_type, 3);
    display.insert(n.recipe_id, n.recipe_display);
  }
  EXPECT_EQ(display.value(soups), "Soups [3]");
  EXPECT_EQ(display.value(sub), "Notes [1]");
  EXPECT_EQ(display.value(empty), "Empty");
  EXPECT_EQ(display.value(r.RecipeID()), "A-12 - Chowder");
  EXPECT_EQ(display.value(1), "Tolvane [3]");
  // Id 5 is not among the loaded nodes.
  EXPECT_FALSE(display.contains(5));
  EXPECT_FALSE(display.contains(ev.MenuID));
}

TEST_F(Tree, TitlesAreStoredAndFoundAsTyped) {
  // Quotes, LIKE wildcards and SQL text must all be stored and found exactly as typed.
  const QStringList titles{"Grandma's Stew", "100% \"Best\" Chili", "x'); DROP TABLE recipe; --", "_%"};
  for (const QString &t : titles) {
    const qint64 id = Node(t, 1);
    EXPECT_EQ(db.RecipeIDbyName(t), id) << t.toStdString();
    EXPECT_EQ(S(QStringLiteral("SELECT recipe_title FROM recipe WHERE recipe_id = %1").arg(id)), t);
  }
  // Lookup by recipe title is exact: case matters and "%" matches nothing.
  EXPECT_EQ(db.RecipeIDbyName("grandma's stew"), 0); // exact match
  EXPECT_EQ(db.RecipeIDbyName("%"), 0);
  const qint64 c = Cat("Chef's Corner", 1);
  // Lookup by category name ignores case.
  EXPECT_EQ(db.CategoryIDByName("CHEF'S CORNER", 1), c);
  EXPECT_EQ(db.CategoryNameByID(c, c), "Chef's Corner");
  EXPECT_EQ(db.CategoryNameByID(0, c), "");
}

TEST_F(Tree, UniqueRecipeName) {
  Node("Stew", 1);
  Node("Stew 1", 1);
  Node("Bob's", 1);
  const struct {
    const char *in, *out;
  } cases[] = {{"Stew", "Stew 2"}, {"Soup", "Soup"}, {"Bob's", "Bob's 1"}, {"Stew 1", "Stew 1 1"}};
  for (const auto &c : cases)
    EXPECT_EQ(db.UniqueRecipeName(c.in), c.out) << c.in;
}

TEST_F(Tree, DuplicateTreeCopiesASubtreeOnce) {
  const qint64 c = Cat("Menu", 1);
  const qint64 sub = Cat("Sides", c);
  const qint64 r = Node("Rice", sub, rtRecipe, 3);
  TTolvaneRecipeMenu meal;
  meal.Title = "Dinner";
  meal.CategoryID = int(c);
  auto *m = new TTolvaneRecipe;
  m->SetRecipeID(int(r));
  m->SetYield(30);
  meal.Recipes().Add(m);
  ASSERT_TRUE(db.SaveMeal(meal));

  // A copy placed inside its own source is not copied again.
  QList<qint64> created;
  // The copy goes inside its own source, but only the source as it was before the copy is copied.
  const qint64 copy = db.DuplicateTree(c, c, "Copy of Menu", &created);
  ASSERT_GT(copy, 0);
  // Four new nodes: the copied category, Sides, Rice and the meal.
  EXPECT_EQ(created.size(), 4);
  EXPECT_EQ(db.CategoryChildrenCount(copy), 2);
  // Counted as nodes other than categories anywhere below: the copy holds Rice and the meal, so 2,
  // and c now holds both originals and both copies, so 4.
  EXPECT_EQ(db.CategoryChildrenCount(c), 4);
  const qint64 mealCopy = N(QStringLiteral("SELECT recipe_id FROM recipe WHERE recipe_parent_id = %1 AND "
                                           "recipe_type = 3").arg(copy));
  // The copied meal's member still names the original Rice, with yield 30 read back as 30.0.
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_id || '/' || recipe_yield FROM meal WHERE meal_id = %1").arg(mealCopy)),
            QStringLiteral("%1/30.0").arg(r));
  // The lines of Rice and of its copy, counted together.
  EXPECT_EQ(N(QStringLiteral("SELECT count(*) FROM rec_ingr WHERE recipe_id IN (SELECT recipe_id FROM recipe "
                             "WHERE recipe_title = 'Rice')")),
            6);
}

TEST_F(Tree, NestedOperationsShareTheOutermostTransaction) {
  const qint64 r = Node("Base", 1, rtRecipe, 2);
  const QStringList before = Dump();
  {
    TSqlTransaction t(db);
    EXPECT_GT(db.DuplicateRecipe(r, 1, "Copy"), 0);
    EXPECT_TRUE(db.MoveToTrash(r));
    // Both operations joined the outer transaction instead of committing on their own, so the
    // rollback undoes both.
    t.Rollback();
  }
  EXPECT_EQ(Dump(), before);
}

// The columns every tree load reads, compared row by row.
static void ExpectSameTreeRow(const TRecipeTreeNode &a, const TRecipeTreeNode &b) {
  // Only the columns every load fills are compared; description and display are checked where the
  // load fills them.
  EXPECT_EQ(a.recipe_id, b.recipe_id);
  EXPECT_EQ(a.recipe_parent_id, b.recipe_parent_id) << b.recipe_id;
  EXPECT_EQ(a.recipe_title, b.recipe_title) << b.recipe_id;
  EXPECT_EQ(a.recipe_tolv_id, b.recipe_tolv_id) << b.recipe_id;
  EXPECT_EQ(a.content_count, b.content_count) << b.recipe_id;
}

TEST_F(Tree, ARefreshGivesWhatAFreshLoadGives) {
  const qint64 c = Cat("Soups", 1);
  const qint64 r = Node("Stew", c);
  const qint64 d = Node("Doc", 1, rtDocument);
  const qint64 gone = Node("Gone", c);
  const qint64 accents = Node(QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e"), c);
  // Its new UTF-8 bytes read as Latin-1 would spell the old title.
  const qint64 mojibake = Node(QStringLiteral("\u00c3\u00a9clair"), 1);
  QVector<TRecipeTreeNode> kept = db.FetchTreeNodes();
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_title = ? WHERE recipe_id = ?",
                           {QStringLiteral("\u00e9clair"), mojibake}));
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_title = 'Stew II' WHERE recipe_id = ?", {r}));
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_tolv_id = 'D-1', recipe_desc = 'new' WHERE recipe_id = ?", {d}));
  ASSERT_TRUE(db.MoveRecipe(d, c));
  // Gone's id is freed, and the next new recipe takes it.
  ASSERT_TRUE(db.DeleteRecipe(gone));
  Node("Fresh", c); // takes the freed id
  Node("Newest", 1);
  db.FetchTreeNodes(kept);                                    // from the passed result
  const QVector<TRecipeTreeNode> cached = db.FetchTreeNodes(); // from the previous call's
  QVector<TRecipeTreeNode> fresh;
  ASSERT_TRUE(db.FetchTreeNodes(fresh));                      // from nothing
  ASSERT_EQ(kept.size(), fresh.size());
  ASSERT_EQ(cached.size(), fresh.size());
  // Display texts rebuilt from the previous call's result must match a load from nothing.
  for (int i = 0; i < fresh.size(); ++i)
    EXPECT_EQ(cached[i].recipe_display, fresh[i].recipe_display) << fresh[i].recipe_id;
  for (int i = 0; i < fresh.size(); ++i) {
    const TRecipeTreeNode &a = kept[i], &b = fresh[i];
    ExpectSameTreeRow(a, b);
    EXPECT_EQ(a.recipe_desc, b.recipe_desc) << b.recipe_id;
    EXPECT_EQ(a.recipe_display, b.recipe_display) << b.recipe_id;
  }
  QHash<qint64, QString> display;
  for (const TRecipeTreeNode &n : kept)
    display.insert(n.recipe_id, n.recipe_display);
  // Stew II, Crème brûlée, Doc (moved in) and Fresh make 4; Gone is no longer there.
  EXPECT_EQ(display.value(c), "Soups [4]");
  EXPECT_EQ(display.value(accents), QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e"));
  EXPECT_EQ(display.value(mojibake), QStringLiteral("\u00e9clair"));
  EXPECT_EQ(display.value(d), "D-1 - Doc");
  // The reused id shows its new title, not the one kept from before.
  EXPECT_EQ(display.value(gone), "Fresh");
}

// The tree view's load: what a full load gives but descriptions and display
// texts, in its own order; its texts share one block yet stand alone.
TEST_F(Tree, ALeanLoadGivesTheFullLoadsRowsWithTextsThatStandAlone) {
  const qint64 c = Cat("Soups", 1);
  const qint64 r = Node("Stew", c);
  Node(QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e"), c);
  const qint64 d = Node("Doc", 1, rtDocument);
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_tolv_id = 'D-1', recipe_desc = 'about' WHERE recipe_id = ?", {d}));
  // The lean load returns rows in its own order, so they are sorted by id before comparing.
  const auto byID = [](QVector<TRecipeTreeNode> aNodes) {
    std::sort(aNodes.begin(), aNodes.end(), [](const auto &a, const auto &b) { return a.recipe_id < b.recipe_id; });
    return aNodes;
  };
  const auto same = [](const QVector<TRecipeTreeNode> &aLean, const QVector<TRecipeTreeNode> &aFull) {
    ASSERT_EQ(aLean.size(), aFull.size());
    for (int i = 0; i < aFull.size(); ++i) {
      const TRecipeTreeNode &a = aLean[i], &b = aFull[i];
      ExpectSameTreeRow(a, b);
      EXPECT_EQ(a.recipe_type, b.recipe_type) << b.recipe_id;
      EXPECT_EQ(std::tuple(a.can_delete, a.can_move, a.restore_to), std::tuple(b.can_delete, b.can_move, b.restore_to));
      // The lean load leaves descriptions and display texts empty.
      EXPECT_TRUE(a.recipe_desc.isEmpty() && a.recipe_display.isEmpty()) << b.recipe_id;
    }
  };
  QVector<TRecipeTreeNode> lean;
  ASSERT_TRUE(db.FetchTreeNodes(lean, TTreeLoad::Lean));
  QVector<TRecipeTreeNode> full;
  ASSERT_TRUE(db.FetchTreeNodes(full));
  same(byID(lean), full);
  // A description is still available one node at a time.
  EXPECT_EQ(db.RecipeDescription(d), "about");

  // Each text ends as a string of its own does; changing one leaves the others.
  for (const TRecipeTreeNode &n : lean)
    EXPECT_EQ(n.recipe_title.utf16()[n.recipe_title.size()], 0) << n.recipe_id;
  const QVector<TRecipeTreeNode> before = lean;
  for (TRecipeTreeNode &n : lean)
    n.recipe_title.append(QStringLiteral(" (changed)"));
  for (int i = 0; i < lean.size(); ++i) {
    EXPECT_EQ(lean[i].recipe_title, before[i].recipe_title + " (changed)");
    // Appending to each title changed only that copy; the saved copies are untouched.
    EXPECT_FALSE(before[i].recipe_title.endsWith(QStringLiteral(")")));
  }

  // A refresh from a lean result gives what a fresh one gives.
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_title = 'Stew II' WHERE recipe_id = ?", {r}));
  Node("Fresh", c);
  QVector<TRecipeTreeNode> kept = before;
  // A refresh from a lean result, with one title changed and one node added, is compared against a
  // new full load.
  ASSERT_TRUE(db.FetchTreeNodes(kept, TTreeLoad::Lean));
  ASSERT_TRUE(db.FetchTreeNodes(full));
  same(byID(kept), full);
}

TEST_F(Tree, WithoutForeignKeysADeleteStillTakesLinesAndMembersAlong) {
  const qint64 r = Node("Lined", 1, rtRecipe, 3);
  TTolvaneRecipeMenu meal;
  meal.Title = "M";
  auto *m = new TTolvaneRecipe;
  m->SetRecipeID(int(r));
  meal.Recipes().Add(m);
  ASSERT_TRUE(db.SaveMeal(meal));
  // With foreign keys off, no cascade helps, so the deletes must remove the lines and the meal
  // members themselves.
  db.SetEnableForeignKeys(false);
  ASSERT_TRUE(db.DeleteRecipe(meal.MenuID));
  ASSERT_TRUE(db.DeleteRecipe(r));
  EXPECT_EQ(N("SELECT count(*) FROM rec_ingr"), 0);
  EXPECT_EQ(N("SELECT count(*) FROM meal"), 0);
  // The freed id comes back without the old lines.
  const qint64 again = Node("Clean", 1);
  // The freed id may be either of the two just deleted.
  EXPECT_TRUE(again == r || again == meal.MenuID);
  TTolvaneRecipe back;
  ASSERT_TRUE(db.FetchRecipe(back, again));
  // The recipe reusing the id has none of the old lines.
  EXPECT_EQ(back.Ingredients().Count(), 0);
}

TEST_F(Tree, RenamingANodeDeletedMeanwhileFails) {
  const qint64 id = Node("Stew", 1);
  // The true argument also sets the tolv id, as the next check shows.
  ASSERT_TRUE(db.RenameNode(id, "Beef Stew", "B-1", true));
  EXPECT_EQ(S(QStringLiteral("SELECT recipe_tolv_id || ' ' || recipe_title FROM recipe WHERE recipe_id = %1").arg(id)),
            "B-1 Beef Stew");
  ASSERT_TRUE(db.DeleteRecipe(id));
  storagetest::Ui().Reset();
  for (bool setTolvID : {false, true})
    EXPECT_FALSE(db.RenameNode(id, "Ghost", "G", setTolvID));
  // Both forms of the rename fail on the deleted id, each with one error.
  EXPECT_EQ(Errors().size(), 2);
}

TEST_F(Tree, CopiesIntoTheTrashAreRefused) {
  const qint64 c = Cat("Soups", 1);
  const qint64 r = Node("Stew", c, rtRecipe, 2);
  const qint64 meal = Node("Lunch", db.MenusID(), rtMeal);
  const qint64 binned = Cat("Binned", 1);
  ASSERT_TRUE(db.MoveToTrash(binned));
  const QStringList before = Dump();
  const struct {
    const char *what;
    std::function<qint64()> copy;
  } cases[] = {
      {"a subtree into the trash", [&] { return db.DuplicateTree(c, 2, {}); }},
      {"a recipe into a category in the trash", [&] { return db.DuplicateTree(r, binned, {}); }},
      {"DuplicateRecipe into the trash", [&] { return db.DuplicateRecipe(r, 2, {}); }},
      {"DuplicateMeal into the trash", [&] { return db.DuplicateMeal(meal, 2, {}, false); }},
      {"a node in the trash beside itself", [&] { return db.DuplicateTree(binned, 2, "Copy of Binned"); }},
  };
  for (const auto &cs : cases) {
    storagetest::Ui().errors.clear();
    EXPECT_EQ(cs.copy(), 0) << cs.what;
    // Each refused copy returns 0 with exactly this one error.
    EXPECT_EQ(Errors(), QStringList{"Copies cannot be placed in the Trash Can."}) << cs.what;
  }
  EXPECT_EQ(Dump(), before);
  // Moves into the trash stay: they are deletes that can be restored.
  storagetest::Ui().errors.clear();
  EXPECT_TRUE(db.MoveRecipe(r, 2));
  // A move into the trash is allowed and records c in restore_to.
  EXPECT_EQ(Parent(r), QStringLiteral("2/%1").arg(c));
  // Copying out of the trash is fine.
  EXPECT_GT(db.DuplicateTree(binned, 1, {}), 0);
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Tree, SystemCategoriesAreNeitherRenamedNorCopied) {
  Node("Stew", 1);
  const QStringList before = Dump();
  for (qint64 id : {qint64(1), qint64(2), qint64(3), db.MenusID(), db.MenuEventsID()}) {
    storagetest::Ui().errors.clear();
    EXPECT_FALSE(db.RenameNode(id, "Mine", "M-1", false)) << id;
    EXPECT_FALSE(db.RenameNode(id, "Mine", "M-1", true)) << id;
    EXPECT_EQ(db.DuplicateTree(id, 1, "Copy"), 0) << id;
    // Three refused calls give three errors, one each.
    EXPECT_EQ(Errors().size(), 3) << id;
  }
  EXPECT_EQ(Dump(), before);
  // The module still finds its roots by title at the next open.
  const qint64 menus = db.MenusID();
  db.CloseDatabase();
  Open();
  // Renames were refused, so the menus root is found again with the same id after the reopen.
  EXPECT_EQ(db.MenusID(), menus);
}
