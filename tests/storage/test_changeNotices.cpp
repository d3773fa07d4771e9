// What the recipe module announces: each change once, only after the
// outermost commit, never after a rollback or a refused write.
#include "test_treeFixture.h"

#include "storage/messageCollector.h"
#include "storage/tableViewerStore.h"

#include <functional>

using namespace vlk;

namespace {

// IDs joined by commas in list order, so {5, 7} gives "5,7".
QString Ids(const QList<qint64> &aIDs) {
  QStringList s;
  for (qint64 id : aIDs)
    s << QString::number(id);
  return s.join(',');
}

// Each move is written as "ID(Kind)>NewParent": ID 5 of kind 1 moved under 9 gives "5(1)>9".
QString Moves(const QList<TNodeMove> &aNodes) {
  QStringList s;
  for (const TNodeMove &m : aNodes)
    s << QStringLiteral("%1(%2)>%3").arg(m.ID).arg(m.Kind).arg(m.NewParent);
  return s.join(',');
}

// Every notice in order as text; each also notes whether the module was
// still inside a transaction when it came (it never may be).
class TNoticeLog {
public:
  // fContext is the receiver of every connection, so the connections end when the log is
  // destroyed, and a destroyed log is never called by db.
  explicit TNoticeLog(TdmTolvRec &aDb) : fDb(aDb) {
    QObject::connect(&aDb, &TdmTolvRec::nodesCreated, &fContext, [this](auto &v) { Add("created:" + Ids(v)); });
    QObject::connect(&aDb, &TdmTolvRec::nodesRenamed, &fContext, [this](const QList<TNodeRename> &v) {
      for (const TNodeRename &r : v)
        Add(QStringLiteral("renamed:%1(%2) %3 %4 %5").arg(r.ID).arg(r.Kind).arg(r.TolvID, r.Title).arg(r.TolvIDSet));
    });
    QObject::connect(&aDb, &TdmTolvRec::nodesMoved, &fContext, [this](auto &v) { Add("moved:" + Moves(v)); });
    QObject::connect(&aDb, &TdmTolvRec::nodesTrashed, &fContext, [this](auto &v) { Add("trashed:" + Moves(v)); });
    QObject::connect(&aDb, &TdmTolvRec::nodesRestored, &fContext, [this](auto &v) { Add("restored:" + Moves(v)); });
    QObject::connect(&aDb, &TdmTolvRec::nodesDeleted, &fContext, [this](auto &v) { Add("deleted:" + Ids(v)); });
    QObject::connect(&aDb, &TdmTolvRec::recipesSaved, &fContext, [this](auto &v) { Add("saved:" + Ids(v)); });
    QObject::connect(&aDb, &TdmTolvRec::mealsSaved, &fContext, [this](auto &v) { Add("meals:" + Ids(v)); });
    QObject::connect(&aDb, &TdmTolvRec::tasksChanged, &fContext, [this] { Add("tasks"); });
    QObject::connect(&aDb, &TdmTolvRec::catalogueChanged, &fContext, [this] { Add("catalogue"); });
    QObject::connect(&aDb, &TdmTolvRec::staffChanged, &fContext, [this] { Add("staff"); });
    QObject::connect(&aDb, &TdmTolvRec::treeChanged, &fContext, [this] { Add("tree"); });
  }
  // Returns everything logged so far and starts a new empty log, so each Take shows only the
  // notices since the previous one.
  QStringList Take() { return std::exchange(fLog, {}); }

private:
  // InTransaction is read when the signal arrives; the suffix makes any notice sent inside a
  // transaction fail the comparison with the expected list.
  void Add(const QString &aText) { fLog << (fDb.InTransaction() ? aText + " IN TRANSACTION" : aText); }
  TdmTolvRec &fDb;
  QObject fContext;
  QStringList fLog;
};

class Notices : public treetest::RecDb {
protected:
  void SetUp() override {
    RecDb::SetUp();
    cat = Cat("Soups", 1);
    sub = Cat("Cold", cat);
    deep = Node("Gazpacho", sub);
    stew = Node("Stew", cat);
    other = Cat("Other", 1);
    // The log is made after the tree is built, so the notices of the setup writes are not
    // recorded.
    log = std::make_unique<TNoticeLog>(db);
  }
  qint64 cat = 0, sub = 0, deep = 0, stew = 0, other = 0;
  std::unique_ptr<TNoticeLog> log;
};

TEST_F(Notices, EachWriteAnnouncesWhatItChangedAfterItsCommit) {
  const auto n = [](qint64 aID) { return QString::number(aID); };
  struct TCase {
    const char *Name;
    std::function<bool()> Write;
    std::function<QStringList()> Expected;
  };
  TTableViewerStore viewer(db);
  TStaffViewerRow cook;
  cook.staff_last = "O'Brien";
  // The cases run in order on shared state: "restore" brings stew back under other, where "move"
  // put it, and "delete a subtree" then removes other together with sub, deep and stew. Expected
  // lists are lambdas, so an ID such as the new category's is read after its write.
  const TCase cases[] = {
      {"rename", [&] { return db.RenameNode(stew, "Beef stew", "B-1", true); },
       [&] { return QStringList{"renamed:" + n(stew) + "(1) B-1 Beef stew 1", "tree"}; }},
      {"move", [&] { return db.MoveNodes({stew, sub}, other); },
       [&] { return QStringList{"moved:" + n(stew) + "(1)>" + n(other) + "," + n(sub) + "(0)>" + n(other), "tree"}; }},
      {"move where it already is", [&] { return db.MoveNodes({stew}, other); }, [] { return QStringList{}; }},
      {"trash", [&] { return db.RemoveNodes({}, {stew}, false); },
       [&] { return QStringList{"trashed:" + n(stew) + "(1)>2", "tree"}; }},
      {"restore", [&] { return db.RestoreNodes({stew}); },
       [&] { return QStringList{"restored:" + n(stew) + "(1)>" + n(other), "tree"}; }},
      // The whole subtree, children before their parents.
      {"delete a subtree", [&] { return db.RemoveNodes({other}, {}, false); },
       [&] { return QStringList{"deleted:" + n(deep) + "," + n(sub) + "," + n(stew) + "," + n(other), "tree"}; }},
      {"new category", [&] { return db.AddCategory(cat, "Pies") > 0; },
       [&] { return QStringList{"created:" + n(db.CategoryIDByName("Pies", cat)), "tree"}; }},
      {"task", [&] {
         TDM_Tolvane_Task_Rec t;
         t.task_caption = "Lunch";
         return db.NewTask(t, false);
       },
       [] { return QStringList{"tasks"}; }},
      {"catalogue", [&] { return Ingr("Saffron") > 0; }, [] { return QStringList{"catalogue"}; }},
      {"new staff member", [&] { return viewer.SaveStaffRow(cook); }, [] { return QStringList{"staff"}; }},
      {"staff member changed", [&] {
         cook.staff_title = "Chef";
         return viewer.SaveStaffRow(cook);
       },
       [] { return QStringList{"staff"}; }},
      {"staff member deleted", [&] { return viewer.DeleteStaffRow(cook.staff_id); }, [] { return QStringList{"staff"}; }},
      {"staff member gone meanwhile", [&] { return !viewer.SaveStaffRow(cook); }, [] { return QStringList{}; }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Write()) << Errors().join('\n').toStdString();
    EXPECT_EQ(log->Take(), c.Expected());
  }
  // A saved recipe is announced; the tree's shape did not change.
  const qint64 pie = Node("Pie", cat);
  // Drops the notices of the Node call, so only the save is checked.
  log->Take();
  TTolvaneRecipe r;
  ASSERT_TRUE(db.FetchRecipe(r, pie));
  r.SetYield(12);
  ASSERT_TRUE(db.SaveRecipe(r));
  EXPECT_EQ(log->Take(), QStringList{"saved:" + n(pie)});
}

TEST_F(Notices, NothingIsAnnouncedBeforeTheOutermostCommit) {
  TSqlTransaction outer(db);
  ASSERT_TRUE(db.MoveNodes({stew}, other));
  ASSERT_TRUE(db.RenameNode(deep, "Cold soup", {}, false));
  // Both writes succeeded inside the outer transaction, yet nothing may be sent before the outer
  // commit.
  EXPECT_TRUE(log->Take().isEmpty());
  ASSERT_TRUE(outer.Commit());
  EXPECT_EQ(log->Take(), (QStringList{QStringLiteral("renamed:%1(1)  Cold soup 0").arg(deep),
                                      QStringLiteral("moved:%1(1)>%2").arg(stew).arg(other), "tree"}));
}

TEST_F(Notices, RollbacksAndRefusedWritesAnnounceNothing) {
  const QStringList before = Dump();
  {
    TSqlTransaction outer(db);
    ASSERT_TRUE(db.RemoveNodes({cat}, {other}, false));
    // The removal succeeded inside the transaction; the rollback must drop its notices along with
    // its changes.
    outer.Rollback();
  }
  {
    // An inner failure dooms the outer transaction: its commit rolls back.
    TSqlTransaction outer(db);
    ASSERT_TRUE(db.MoveNodes({stew}, other));
    EXPECT_FALSE(db.MoveNodes({1}, other)); // the top category cannot move
    EXPECT_FALSE(outer.Commit());
  }
  // Not one of a list when another fails: all or nothing.
  EXPECT_FALSE(db.RemoveNodes({deep}, {2}, false));
  EXPECT_FALSE(db.RenameNode(2, "Bin", {}, false));
  EXPECT_TRUE(log->Take().isEmpty());
  // The dump proves that every refused or rolled-back write left the data as it was.
  EXPECT_EQ(Dump(), before);
  // What was dropped never comes with a later commit.
  ASSERT_TRUE(db.MoveNodes({stew}, other));
  // Only this move is reported; nothing held from the dropped writes comes along with this commit.
  EXPECT_EQ(log->Take(), (QStringList{QStringLiteral("moved:%1(1)>%2").arg(stew).arg(other), "tree"}));
}

// A bulk caller gets the failure's text; nothing is handed to the sink that
// would show it.
TEST_F(Notices, AFailureDuringABulkCallGoesToItsCollectorOnly) {
  // While the collector exists, errors from db go to its Errors list; the test then checks that
  // the scripted UI's error list stays empty.
  TMessageCollector collected(db);
  EXPECT_FALSE(db.RemoveNodes({stew}, {1}, false));
  EXPECT_EQ(collected.Errors, QStringList{"\"Tolvane\" is a system category and cannot be moved."});
  EXPECT_EQ(db.LastError(), collected.Errors.first());
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

} // namespace
