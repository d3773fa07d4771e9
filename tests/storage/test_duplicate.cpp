// Copies of whole subtrees (DuplicateTree, the tree's copy, paste and Ctrl-drop)
// against the copy the single-item operations make: the same rows, lines,
// meal members, ids and change notices, and the copy field by field like its
// source.
#include "test_treeFixture.h"
#include "model/unitStrUtils.h"

#include <QFile>
#include <QSet>

using namespace vlk;
using namespace treetest;

namespace {

// What a committed write announced.
struct TNotices {
  QList<qint64> Created, RecipesSaved, MealsSaved;
  bool operator==(const TNotices &) const = default;
};

QString Text(const QDateTime &aValue) {
  return aValue.isValid() ? aValue.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("-");
}

// The fields a user sees of a recipe, document or category, line by line;
// its id, place and title left out.
QStringList Fields(const TTolvaneRecipe &r) {
  QStringList out{r.Tolv_ID(),
                  r.Desc(),
                  QString::number(r.RecipeType()),
                  QString::number(r.Yield()),
                  QString::number(r.PortionAmt()),
                  QString::number(r.PortionIsLiquid()),
                  r.PortionType(),
                  QStringList{QString::number(r.Calories()), QString::number(r.Calcium()),
                              QString::number(r.Carbs()), QString::number(r.Cholesterol()),
                              QString::number(r.Fat()), QString::number(r.Protein()), QString::number(r.Sodium())}
                      .join(','),
                  r.Method().join('|'),
                  r.Notes().join('|'),
                  Text(r.PrepareForDate()),
                  Text(r.PrepTime()),
                  r.MealType(),
                  r.ServingPeriod(),
                  r.UnitOverride()};
  // Lines in their order (a copy numbers them from 1 without gaps).
  for (const TIngredient *l : r.Ingredients())
    out << QStringLiteral("line: %1 %2 %3 %4 %5 %6 %7")
               .arg(l->Ingr_ID())
               .arg(l->Ingr_Name())
               .arg(l->Ingr_WT)
               .arg(l->Ingr_Msr)
               .arg(l->Ingr_MsrType, l->Ingr_Issue, l->Ingr_Process);
  return out;
}

// The same for a meal and its members.
QStringList Fields(const TTolvaneRecipeMenu &m) {
  QStringList out{QString::number(m.RecordType), QString::number(m.Yield), m.Notes.join('|'),
                  Text(m.PrepareForDate),        m.MealTypeToStr(),        m.ServingPeriod,
                  m.ServingUnitName};
  for (const TTolvaneRecipe *r : m.Recipes())
    out << QStringLiteral("member %1 for %2 by %3 at %4: %5")
               .arg(r->RecipeID())
               .arg(r->Yield())
               .arg(r->StaffID)
               .arg(Text(r->PrepTime()), r->SpecialInstr());
  return out;
}

class Duplicate : public RecDb {
protected:
  // The copy made item by item with the single-item operations, each node
  // loaded into its object and saved anew: parents first, children by id,
  // read before the copy exists.
  qint64 CopyItemByItem(qint64 aID, qint64 aParent, const QString &aTitle, QSet<qint64> &aSeen) {
    aSeen.insert(aID);
    const int type = N(QStringLiteral("SELECT recipe_type FROM recipe WHERE recipe_id = %1").arg(aID));
    QList<qint64> kids;
    {
      TSqlQuery q(db, QStringLiteral("SELECT recipe_id FROM recipe WHERE recipe_parent_id = ? ORDER BY recipe_id"),
                  {aID});
      while (q.Next())
        kids << q.Int(0);
    }
    const qint64 copy = (type == rtMeal || type == rtEventMeal)
                            ? db.DuplicateMeal(aID, aParent, aTitle, type == rtEventMeal)
                            : db.DuplicateRecipe(aID, aParent, aTitle);
    if (copy <= 0)
      return 0;
    aSeen.insert(copy);
    for (qint64 kid : std::as_const(kids))
      if (!aSeen.contains(kid) && CopyItemByItem(kid, copy, {}, aSeen) <= 0)
        return 0;
    return copy;
  }

  // Runs a copy in one committed transaction from the same starting file
  // each time; what it left in the file and what it announced.
  struct TRun {
    qint64 ID = 0;
    QStringList Rows;
    TNotices Notices;
  };
  TRun Run(const std::function<qint64()> &aCopy) {
    const QString file = Path(QStringLiteral("rec.db")), start = Path(QStringLiteral("start.db"));
    db.CloseDatabase();
    if (!QFile::exists(start)) {
      EXPECT_TRUE(QFile::copy(file, start));
    }
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(start, file));
    Open();
    TRun run;
    const auto keep = [](QList<qint64> &aTo) { return [&aTo](const QList<qint64> &aIDs) { aTo << aIDs; }; };
    const QList<QMetaObject::Connection> links{
        QObject::connect(&db, &TdmTolvRec::nodesCreated, keep(run.Notices.Created)),
        QObject::connect(&db, &TdmTolvRec::recipesSaved, keep(run.Notices.RecipesSaved)),
        QObject::connect(&db, &TdmTolvRec::mealsSaved, keep(run.Notices.MealsSaved))};
    {
      TSqlTransaction trans(db);
      run.ID = aCopy();
      EXPECT_TRUE(trans.Commit());
    }
    for (const auto &l : links)
      QObject::disconnect(l);
    run.Rows = Dump();
    return run;
  }

  // A menu four categories deep with recipes, lines, a document, a meal and
  // an event meal filed inside, values this program writes and some that
  // older data holds; freed ids waiting to be reused.
  void BuildMenu() {
    ASSERT_TRUE(db.ExecQuery("INSERT INTO staff (staff_id, staff_last) VALUES (1, 'Adams'), (3, 'Cole')"));
    const qint64 salt = Ingr("Salt"), gone = Ingr("Gone soon"), cabbage = Ingr("Cabbage");
    menu = Cat("Menu", 1);
    sides = Cat("Sides", menu);
    deep = Cat("Deep", Cat("Cold", sides));

    TTolvaneRecipe stew;
    stew.SetTitle("Stew");
    stew.SetTolv_ID("S-1");
    stew.SetDesc("Chef's own");
    stew.SetCategoryID(menu);
    stew.SetYield(100);
    stew.SetPortionAmt(0.75);
    stew.SetPortionIsLiquid(true);
    stew.SetPortionType("MSR");
    stew.SetCalories(320.5);
    stew.SetSodium(12);
    stew.SetMethod({"Brown the meat.", "", "Simmer 2 h; it's done."});
    stew.SetNotes({"Freezes well"});
    stew.SetPrepareForDate(PlainDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    stew.SetPrepTime(PlainDateTime(QDate(1899, 12, 30), QTime(1, 30)));
    stew.SetMealType("NYNNNNNN");
    stew.SetServingPeriod("1130-1300");
    stew.SetUnitOverride("bowl");
    for (const qint64 i : {salt, gone, cabbage, salt}) {
      AddLine(stew, i, 1.5, 0.25);
      TIngredient *l = stew.Ingredients()[stew.Ingredients().Count() - 1];
      l->Ingr_MsrType = "MSR";
      l->Ingr_Issue = "2 lb AP";
      l->Ingr_Process = "diced";
    }
    ASSERT_TRUE(db.SaveRecipe(stew)) << Errors().join('\n').toStdString();
    const qint64 slaw = Node("Slaw", deep, rtRecipe, 3);
    const qint64 doc = Node("Prep rules", deep, rtDocument);
    ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_method = ? WHERE recipe_id = ?",
                             {"<html>\r\n<body>Cold &amp; clean</body>\r\n</html>\r\n", doc}));
    const qint64 bread = Node("Bread", 1, rtRecipe, 1);
    dropped = Node("Dropped", 1, rtRecipe, 1);

    TTolvaneRecipeMenu lunch;
    lunch.Title = "Lunch";
    lunch.CategoryID = sides;
    lunch.Yield = 150;
    lunch.MealTypeLunch = true;
    lunch.Notes = {"Line one", "It's line two"};
    lunch.PrepareForDate = PlainDateTime(QDate(2024, 5, 6), QTime(11, 0));
    lunch.ServingPeriod = "1130-1300";
    lunch.ServingUnitName = "Mess Hall";
    for (const auto &[id, yield, staff] : {std::tuple{stew.RecipeID(), 37.5, 3}, {bread, 36.5, 0}, {dropped, 20.0, 1}}) {
      auto *m = new TTolvaneRecipe;
      m->SetRecipeID(id);
      m->SetYield(yield);
      m->StaffID = staff;
      m->SetSpecialInstr(staff ? "hot" : "");
      m->SetPrepTime(staff == 3 ? PlainDateTime(QDate(2024, 5, 6), QTime(9, 15)) : QDateTime());
      lunch.Recipes().Add(m);
    }
    ASSERT_TRUE(db.SaveMeal(lunch)) << Errors().join('\n').toStdString();
    ASSERT_TRUE(db.RenameNode(lunch.MenuID, "Lunch", "M-7", true));
    TTolvaneRecipeMenu picnic;
    picnic.Title = "Picnic";
    picnic.RecordType = rtEventMeal;
    picnic.Yield = 40;
    ASSERT_TRUE(db.SaveMeal(picnic));
    // Filed inside the menu by older data.
    ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_parent_id = ? WHERE recipe_id = ?", {sides, picnic.MenuID}));

    // Older data: empty fields, other line breaks, a date as a day count,
    // short meal types, fractional yields, a member whose recipe is gone,
    // lines whose catalogue entry is gone (positions 1, 3, 4 left).
    ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_desc = NULL, recipe_yield = NULL, recipe_portion = 'old', "
                             "recipe_method = 'Shred.\nToss.\rChill', recipe_notes = NULL, can_delete = 0, "
                             "restore_to = 7 WHERE recipe_id = ?",
                             {slaw}));
    ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_mealtype = ' yny', recipe_yield = 150.5 WHERE recipe_id = ?",
                             {lunch.MenuID}));
    ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_prepare_for_date = 45000.5 WHERE recipe_id = ?", {doc}));
    ASSERT_TRUE(db.ExecQuery("UPDATE meal SET meal_special_instr = NULL WHERE recipe_id = ?", {bread}));
    ASSERT_TRUE(db.DeleteRecipe(dropped));
    // An older version left the member of the recipe deleted for good.
    ASSERT_TRUE(db.ExecQuery("INSERT INTO meal (meal_id, recipe_id, recipe_yield, meal_staff_assigned, "
                             "meal_special_instr) VALUES (?, ?, 20, 1, 'hot')",
                             {lunch.MenuID, dropped}));
    // Written without the foreign keys: the second line names no catalogue entry.
    const qint64 dressing = Node("Dressing", deep, rtRecipe, 3);
    db.SetEnableForeignKeys(false);
    ASSERT_TRUE(db.ExecQuery("UPDATE rec_ingr SET ingr_id = 999 WHERE recipe_id = ? AND rec_ingr_position = 2",
                             {dressing}));
    db.SetEnableForeignKeys(true);
    ASSERT_TRUE(db.ExecQuery("DELETE FROM ingredients WHERE ingr_id = ?", {gone}));
    // Freed ids for the copies to take.
    const qint64 spare1 = Node("Spare 1", 1), spare2 = Node("Spare 2", 1);
    ASSERT_TRUE(db.DeleteRecipe(spare2));
    ASSERT_TRUE(db.DeleteRecipe(spare1));
    meal = lunch.MenuID;
    event = picnic.MenuID;
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  }

  qint64 menu = 0, sides = 0, deep = 0, meal = 0, event = 0, dropped = 0;
};

} // namespace

TEST_F(Duplicate, ASubtreeCopyIsTheCopyItemByItem) {
  BuildMenu();
  const struct {
    const char *name;
    qint64 source, target;
    QString title;
  } cases[] = {
      {"the menu beside itself", menu, 1, "Copy of Menu"},
      {"the menu into its own deepest category", menu, deep, {}},
      {"a meal to the top", meal, 0, {}},
      {"an event meal", event, sides, "Copy of Picnic"},
      {"a category", sides, menu, "  "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QList<qint64> created;
    const TRun got = Run([&] { return db.DuplicateTree(c.source, c.target, c.title, &created); });
    ASSERT_GT(got.ID, 0) << Errors().join('\n').toStdString();
    QSet<qint64> seen;
    const TRun want = Run([&] { return CopyItemByItem(c.source, c.target, c.title, seen); });
    EXPECT_EQ(got.ID, want.ID);
    EXPECT_EQ(got.Rows, want.Rows);
    EXPECT_EQ(got.Notices, want.Notices);
    EXPECT_EQ(created, want.Notices.Created);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  }
}

TEST_F(Duplicate, EveryCopiedItemReadsLikeItsSource) {
  BuildMenu();
  QList<qint64> created;
  const qint64 top = db.DuplicateTree(menu, 1, "Copy of Menu", &created);
  ASSERT_GT(top, 0) << Errors().join('\n').toStdString();
  // The copies were made parents first in the order of their sources.
  QList<qint64> sources;
  {
    QSet<qint64> seen;
    std::function<void(qint64)> walk = [&](qint64 aID) {
      sources << aID;
      seen.insert(aID);
      TSqlQuery q(db, "SELECT recipe_id FROM recipe WHERE recipe_parent_id = ? ORDER BY recipe_id", {aID});
      QList<qint64> kids;
      while (q.Next())
        kids << q.Int(0);
      for (qint64 k : std::as_const(kids))
        if (!seen.contains(k) && !created.contains(k))
          walk(k);
    };
    walk(menu);
  }
  ASSERT_EQ(created.size(), sources.size());
  EXPECT_EQ(created.size(), 10);
  for (int i = 0; i < sources.size(); ++i) {
    const int type = N(QStringLiteral("SELECT recipe_type FROM recipe WHERE recipe_id = %1").arg(sources[i]));
    SCOPED_TRACE(QStringLiteral("item %1 of type %2").arg(sources[i]).arg(type).toStdString());
    if (type == rtMeal || type == rtEventMeal) {
      TTolvaneRecipeMenu a, b;
      ASSERT_TRUE(db.FetchMeal(a, sources[i]));
      ASSERT_TRUE(db.FetchMeal(b, created[i]));
      // A member whose recipe is gone (read as recipe 0) stays behind.
      QStringList source = Fields(a);
      source.removeIf([](const QString &f) { return f.startsWith("member 0 "); });
      EXPECT_EQ(Fields(b), source);
      EXPECT_EQ(b.Title, a.Title);
      // Meals are filed by kind; their catalogue number stays with the source.
      EXPECT_EQ(S(QStringLiteral("SELECT recipe_tolv_id FROM recipe WHERE recipe_id = %1").arg(created[i])), "");
    } else {
      TTolvaneRecipe a, b;
      ASSERT_TRUE(db.FetchRecipe(a, sources[i]));
      ASSERT_TRUE(db.FetchRecipe(b, created[i]));
      EXPECT_EQ(Fields(b), Fields(a));
      EXPECT_EQ(b.Title(), i == 0 ? QStringLiteral("Copy of Menu") : a.Title());
    }
    const qint64 parent =
        N(QStringLiteral("SELECT recipe_parent_id FROM recipe WHERE recipe_id = %1").arg(created[i]));
    if (type == rtEventMeal) {
      EXPECT_EQ(parent, db.MenuEventsID());
    } else if (i > 0) {
      EXPECT_EQ(sources.indexOf(N(QStringLiteral("SELECT recipe_parent_id FROM recipe WHERE recipe_id = %1")
                                      .arg(sources[i]))),
                created.indexOf(parent));
    }
    EXPECT_EQ(S(QStringLiteral("SELECT can_delete || can_move || restore_to FROM recipe WHERE recipe_id = %1")
                    .arg(created[i])),
              "110");
  }
  // The freed ids went to copies; the one the meal still names stays free.
  EXPECT_EQ(Freed(), QList<qint64>{dropped});
}

TEST_F(Duplicate, AnItemThatCannotBeFiledStopsTheWholeCopy) {
  BuildMenu();
  // A recipe holding a node: the copy of the node would lie under no category.
  const qint64 stew = db.RecipeIDbyName("Stew");
  const qint64 inner = Node("Inner", 1);
  ASSERT_TRUE(db.ExecQuery("UPDATE recipe SET recipe_parent_id = ? WHERE recipe_id = ?", {stew, inner}));
  const QStringList before = Dump();
  QList<qint64> created;
  EXPECT_EQ(db.DuplicateTree(menu, 1, "Copy of Menu", &created), 0);
  EXPECT_TRUE(created.isEmpty());
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_EQ(Errors().first(), "\"Inner\" was not saved: its category no longer exists. Choose another category and "
                              "save again.");
}
