// Saves, deletes and the close-time VACUUM under power cuts and I/O errors,
// through the fault-injecting VFS. Every trial starts from a copy of one
// small kitchen; the whole file must afterwards be either exactly as before
// the operation or exactly as after a clean run of it.
//
// TOLV_DURABILITY_SEEDS sets the seeds per operation and mode (50 by
// default); the CTest entry labelled "long" runs 1,000 and is skipped unless
// TOLV_LONG_TESTS is set.
#include "storage/datamoduleSystem.h"
#include "faultVfs.h"
#include "test_treeFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

using namespace vlk;
using storagetest::ScriptUi;
using tolvtest::TFaultVfs;

namespace {

struct TKitchen {
  QString File;
  qint64 Category = 0;
  qint64 Sample = 0;  // a recipe with lines
  qint64 Meal = 0;    // a meal of four recipes
  qint64 Subtree = 0; // a category holding sub-categories, recipes and a document
  QList<qint64> Ingredients;
  QStringList Dump; // the whole file
};

// Every row of every table, and the integrity check, read through a raw
// connection (which rolls a hot journal back first, as the program would).
QStringList DumpFile(const QString &aFile, QString *aIntegrity = nullptr) {
  QStringList out;
  storagetest::TRawDb raw(aFile, storagetest::kTestKey);
  int rc = SQLITE_OK;
  const QStringList check = raw.Rows(QStringLiteral("PRAGMA integrity_check"), &rc);
  if (aIntegrity)
    *aIntegrity = rc == SQLITE_OK ? check.join(';') : QStringLiteral("error %1").arg(rc);
  const QStringList tables =
      raw.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), &rc);
  if (rc != SQLITE_OK)
    return {QStringLiteral("unreadable: %1").arg(rc)};
  for (const QString &t : tables) {
    const QStringList rows = raw.Rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY ROWID").arg(t), &rc);
    if (rc != SQLITE_OK)
      return {QStringLiteral("unreadable %1: %2").arg(t).arg(rc)};
    for (const QString &r : rows)
      out << t + QLatin1Char('|') + r;
  }
  return out;
}

void OpenModule(TdmTolvRec &aDb, const QString &aFile) {
  aDb.SetDatabaseFile(aFile);
  aDb.SetPassword(storagetest::kTestKey);
  aDb.SetEnableForeignKeys(true);
  ASSERT_EQ(aDb.OpenDatabase(), 0) << ScriptUi().errors.join('\n').toStdString();
}

void AddLine(TTolvaneRecipe &aRecipe, qint64 aIngr, double aWt) {
  auto *l = new TIngredient;
  l->SetIngr_ID(int(aIngr));
  l->Ingr_WT = aWt;
  l->Ingr_Msr = aWt / 8;
  l->Ingr_MsrType = QStringLiteral("MSR");
  aRecipe.Ingredients().Add(l);
}

qint64 SaveNode(TdmTolvRec &aDb, const TKitchen &aK, const QString &aTitle, qint64 aParent, int aType, int aLines,
                int aMethodLines = 3) {
  TTolvaneRecipe r;
  r.SetTitle(aTitle);
  r.SetCategoryID(int(aParent));
  r.SetRecipeType(aType);
  r.SetYield(100);
  QStringList method;
  for (int i = 0; i < aMethodLines; ++i)
    method << QStringLiteral("Step %1 of %2: stir well and keep at temperature.").arg(i + 1).arg(aTitle);
  r.SetMethod(method);
  for (int i = 0; i < aLines; ++i)
    AddLine(r, aK.Ingredients[(i * 7 + aTitle.size()) % aK.Ingredients.size()], i + 0.5);
  EXPECT_TRUE(aDb.SaveRecipe(r)) << aTitle.toStdString();
  return r.RecipeID();
}

// Built once per process: categories, forty recipes, a subtree, a meal,
// freed ids in the middle of the range and free pages for VACUUM to drop.
const TKitchen &Kitchen() {
  static std::unique_ptr<QTemporaryDir> dir;
  static TKitchen k;
  if (dir)
    return k;
  dir = std::make_unique<QTemporaryDir>();
  k.File = dir->filePath(QStringLiteral("kitchen.db"));
  TdmTolvRec db;
  OpenModule(db, k.File);
  auto trans = std::make_unique<TSqlTransaction>(db); // one commit for the whole kitchen
  for (int i = 0; i < 30; ++i) {
    TDM_Tolvane_Ingr_Rec r;
    r.ingr_name = QStringLiteral("Ingredient %1").arg(i);
    EXPECT_TRUE(db.InsertIngredientData(r));
    k.Ingredients << r.ingr_id;
  }
  TDM_Tolvane_Recipe_Rec cat;
  cat.recipe_title = QStringLiteral("Soups");
  cat.recipe_type = rtCategory;
  EXPECT_TRUE(db.InsertCategory(cat));
  k.Category = cat.recipe_id;
  // Large fillers first, deleted at the end: freed ids below the top and
  // free pages.
  QList<qint64> fillers;
  for (int i = 0; i < 12; ++i)
    fillers << SaveNode(db, k, QStringLiteral("Filler %1").arg(i), k.Category, rtRecipe, 20, 60);
  QList<qint64> recipes;
  for (int i = 0; i < 40; ++i)
    recipes << SaveNode(db, k, QStringLiteral("Recipe %1").arg(i), k.Category, rtRecipe, 6 + i % 10);
  k.Sample = recipes[7];
  cat.recipe_title = QStringLiteral("Old Menu");
  cat.recipe_parent_id = k.Category;
  EXPECT_TRUE(db.InsertCategory(cat));
  k.Subtree = cat.recipe_id;
  for (int s = 0; s < 2; ++s) {
    TDM_Tolvane_Recipe_Rec sub;
    sub.recipe_title = QStringLiteral("Course %1").arg(s);
    sub.recipe_type = rtCategory;
    sub.recipe_parent_id = k.Subtree;
    EXPECT_TRUE(db.InsertCategory(sub));
    for (int i = 0; i < 3; ++i)
      SaveNode(db, k, QStringLiteral("Course %1 dish %2").arg(s).arg(i), sub.recipe_id, rtRecipe, 8);
  }
  SaveNode(db, k, QStringLiteral("Old menu notes"), k.Subtree, rtDocument, 0, 30);
  TTolvaneRecipeMenu meal;
  meal.Title = QStringLiteral("Tuesday Lunch");
  meal.Yield = 150;
  for (int i = 0; i < 4; ++i) {
    auto *m = new TTolvaneRecipe;
    m->SetRecipeID(int(recipes[10 + i]));
    m->SetYield(50 + i * 10);
    meal.Recipes().Add(m);
  }
  EXPECT_TRUE(db.SaveMeal(meal));
  k.Meal = meal.MenuID;
  SaveNode(db, k, QStringLiteral("Last recipe"), k.Category, rtRecipe, 5);
  for (qint64 id : std::as_const(fillers))
    EXPECT_TRUE(db.DeleteRecipe(id));
  EXPECT_TRUE(trans->Commit());
  trans.reset();
  // Counters as the close-time reset leaves them, so the reset in the VACUUM
  // trials changes nothing.
  db.SetResetSeqOnClose(true);
  db.CloseDatabase();
  k.Dump = DumpFile(k.File);
  return k;
}

// The objects one trial works on (kept for the retry).
struct TTrial {
  TTolvaneRecipe Recipe;
  TTolvaneRecipeMenu Meal;
};

struct TOperation {
  const char *Name;
  void (*Prepare)(TdmTolvRec &, const TKitchen &, TTrial &);
  bool (*Run)(TdmTolvRec &, const TKitchen &, TTrial &);
  bool AtClose = false; // the operation is the module's close
};

const TOperation kOperations[] = {
    {"SaveRecipe",
     [](TdmTolvRec &db, const TKitchen &k, TTrial &t) {
       ASSERT_TRUE(db.FetchRecipe(t.Recipe, k.Sample));
       t.Recipe.SetTitle(t.Recipe.Title() + QStringLiteral(" (revised)"));
       t.Recipe.SetYield(120);
       t.Recipe.Ingredients().Delete(0);
       for (int i = 0; i < t.Recipe.Ingredients().Count(); ++i)
         t.Recipe.Ingredients()[i]->Ingr_WT *= 2;
       AddLine(t.Recipe, k.Ingredients[3], 4);
       AddLine(t.Recipe, k.Ingredients[4], 5);
       t.Recipe.SetNeedToSave(true);
     },
     [](TdmTolvRec &db, const TKitchen &, TTrial &t) { return db.SaveRecipe(t.Recipe); }},
    {"NewRecipe",
     [](TdmTolvRec &, const TKitchen &k, TTrial &t) {
       t.Recipe.SetTitle(QStringLiteral("Fresh Stew"));
       t.Recipe.SetCategoryID(int(k.Category));
       t.Recipe.SetRecipeType(rtRecipe);
       t.Recipe.SetYield(80);
       t.Recipe.SetMethod({QStringLiteral("Simmer."), QStringLiteral("Serve hot.")});
       for (int i = 0; i < 8; ++i)
         AddLine(t.Recipe, k.Ingredients[i * 3], i + 1);
     },
     [](TdmTolvRec &db, const TKitchen &, TTrial &t) { return db.SaveRecipe(t.Recipe); }},
    {"SaveMeal",
     [](TdmTolvRec &db, const TKitchen &k, TTrial &t) {
       ASSERT_TRUE(db.FetchMeal(t.Meal, k.Meal));
       t.Meal.Title = QStringLiteral("Tuesday Lunch, late");
       t.Meal.Yield = 175;
       t.Meal.Recipes().Delete(1);
       auto *m = new TTolvaneRecipe;
       m->SetRecipeID(int(k.Sample));
       m->SetYield(75);
       m->SetSpecialInstr(QStringLiteral("Keep warm"));
       t.Meal.Recipes().Add(m);
       t.Meal.NeedToSave = true;
     },
     [](TdmTolvRec &db, const TKitchen &, TTrial &t) { return db.SaveMeal(t.Meal); }},
    {"DeleteSubtree", [](TdmTolvRec &, const TKitchen &, TTrial &) {},
     [](TdmTolvRec &db, const TKitchen &k, TTrial &) { return db.DeleteRecipe(k.Subtree); }},
    {"CloseVacuum",
     [](TdmTolvRec &db, const TKitchen &, TTrial &) {
       db.SetResetSeqOnClose(true);
       db.SetAutoVacuum(true);
     },
     [](TdmTolvRec &db, const TKitchen &, TTrial &) {
       const int before = int(ScriptUi().errors.size());
       return db.CloseDatabase() && ScriptUi().errors.size() == before;
     },
     true},
};

int Seeds() {
  const int n = qEnvironmentVariableIntValue("TOLV_DURABILITY_SEEDS");
  return n > 0 ? n : 50;
}

class Trials : public storagetest::TStorageTest, public ::testing::WithParamInterface<TOperation> {
protected:
  static void SetUpTestSuite() { TFaultVfs::Install().Reset(); }

  void SetUp() override {
    TStorageTest::SetUp();
    if (qEnvironmentVariableIsSet("TOLV_DURABILITY_SEEDS") && !qEnvironmentVariableIsSet("TOLV_LONG_TESTS"))
      GTEST_SKIP() << "long trials: set TOLV_LONG_TESTS to run them";
    Kitchen();
    ASSERT_FALSE(HasFatalFailure());
    Reference();
  }
  void TearDown() override {
    TFaultVfs::Install().Reset();
    TStorageTest::TearDown();
  }

  struct TReference {
    qint64 Calls = 0;
    QStringList Dump;
  };

  // A fresh copy of the kitchen in its own folder.
  QString Copy(int aTrial) {
    const QString folder = Path(QString::number(aTrial));
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/rec.db");
    EXPECT_TRUE(QFile::copy(Kitchen().File, file));
    return file;
  }

  // The clean run: the counted calls and the file it leaves.
  const TReference &Reference() {
    static std::map<std::string, TReference> refs;
    auto it = refs.find(GetParam().Name);
    if (it != refs.end())
      return it->second;
    const QString file = Copy(-1);
    TReference ref;
    {
      TdmTolvRec db;
      OpenModule(db, file);
      TTrial t;
      GetParam().Prepare(db, Kitchen(), t);
      TFaultVfs::Install().Reset();
      EXPECT_TRUE(GetParam().Run(db, Kitchen(), t)) << ScriptUi().errors.join('\n').toStdString();
      ref.Calls = TFaultVfs::Install().Calls();
    }
    ref.Dump = DumpFile(file);
    EXPECT_GT(ref.Calls, 0);
    if (GetParam().AtClose) {
      EXPECT_EQ(ref.Dump, Kitchen().Dump) << Diff(Kitchen().Dump, ref.Dump);
    } else {
      EXPECT_NE(ref.Dump, Kitchen().Dump) << "the operation changed nothing";
    }
    return refs.emplace(GetParam().Name, ref).first->second;
  }

  // The rows only one side has (a few), for failure messages.
  static std::string Diff(const QStringList &aA, const QStringList &aB) {
    QStringList out;
    for (const QString &r : aA)
      if (!aB.contains(r) && out.size() < 6)
        out << QStringLiteral("- ") + r.left(120);
    for (const QString &r : aB)
      if (!aA.contains(r) && out.size() < 12)
        out << QStringLiteral("+ ") + r.left(120);
    return out.join('\n').toStdString();
  }

  static QString Which(const QStringList &aDump, const TReference &aRef) {
    if (aDump == aRef.Dump) // first: the close-time VACUUM changes no row
      return QStringLiteral("new");
    if (aDump == Kitchen().Dump)
      return QStringLiteral("old");
    return QStringLiteral("mixed");
  }
};

// A power cut at a random call during the operation, or soon after it
// returned: the file is intact and either wholly old or wholly new, and a
// success the operation reported is never lost.
TEST_P(Trials, PowerCut) {
  const TReference &ref = Reference();
  TFaultVfs &vfs = TFaultVfs::Install();
  int lost = 0;
  for (int seed = 0; seed < Seeds(); ++seed) {
    SCOPED_TRACE(testing::Message() << GetParam().Name << " seed " << seed);
    std::mt19937_64 rng(std::uint64_t(seed) * 7919 + 17);
    // Half the trials cut after the operation has returned.
    const qint64 cutAt = seed % 2 == 0 ? 0 : 1 + qint64(rng() % std::uint64_t(ref.Calls));
    const QString file = Copy(seed);
    ScriptUi().Reset();
    bool ok = false, cutDuring = false;
    {
      TdmTolvRec db;
      OpenModule(db, file);
      TTrial t;
      GetParam().Prepare(db, Kitchen(), t);
      vfs.ArmPowerCut(std::uint64_t(seed) + 1, cutAt);
      ok = GetParam().Run(db, Kitchen(), t);
      cutDuring = vfs.PowerLost();
      db.CloseDatabase();
    }
    vfs.ApplyPowerCut();
    QString integrity;
    const QStringList dump = DumpFile(file, &integrity);
    const QString state = Which(dump, ref);
    EXPECT_EQ(integrity, "ok");
    EXPECT_NE(state, "mixed") << Diff(Kitchen().Dump, dump);
    if (ok && !cutDuring && state != "new") {
      ++lost;
      ADD_FAILURE() << "a reported success was lost (the file is " << state.toStdString() << ")";
    }
    if (HasFailure())
      break;
  }
  EXPECT_EQ(lost, 0);
}

// The Nth read, write, sync or truncate fails: the operation either reports
// failure and leaves the file exactly as it was (and a retry then stores it
// exactly once), or reports success and the change is whole; the messages
// say which.
TEST_P(Trials, IoError) {
  const TReference &ref = Reference();
  TFaultVfs &vfs = TFaultVfs::Install();
  for (int seed = 0; seed < Seeds(); ++seed) {
    std::mt19937_64 rng(std::uint64_t(seed) * 104729 + 3);
    // The first trials walk the first calls in order; then at random.
    const qint64 failAt = seed < ref.Calls && seed < 20 ? seed + 1 : 1 + qint64(rng() % std::uint64_t(ref.Calls));
    SCOPED_TRACE(testing::Message() << GetParam().Name << " seed " << seed << ", call " << failAt << " of "
                                    << ref.Calls << " fails");
    const QString file = Copy(seed);
    ScriptUi().Reset();
    TdmTolvRec db;
    OpenModule(db, file);
    TTrial t;
    GetParam().Prepare(db, Kitchen(), t);
    const qint64 oldMeal = t.Meal.MenuID;
    vfs.ArmIoError(failAt);
    const bool ok = GetParam().Run(db, Kitchen(), t);
    const bool fired = vfs.ErrorFired();
    vfs.ArmIoError(0); // no more errors
    const QStringList messages = ScriptUi().errors;
    const QString said = messages.join(QStringLiteral(" / "));
    QString integrity;
    QStringList dump = DumpFile(file, &integrity);
    EXPECT_EQ(integrity, "ok");
    if (!fired) {
      EXPECT_TRUE(ok);
    }
    if (ok) {
      EXPECT_EQ(Which(dump, ref), "new") << Diff(ref.Dump, dump);
      // A change that was stored is not reported as failed.
      for (const char *claim : {"not saved", "could not be deleted", "abandoned", "could not be stored"}) {
        EXPECT_FALSE(said.contains(QLatin1String(claim))) << said.toStdString();
      }
    } else {
      EXPECT_TRUE(dump == Kitchen().Dump) << Diff(Kitchen().Dump, dump);
      EXPECT_FALSE(messages.isEmpty());
      // A read error says nothing about the category.
      EXPECT_FALSE(said.contains(QLatin1String("no longer exists"))) << said.toStdString();
      // The objects are as before the save.
      if (t.Recipe.Title() == QLatin1String("Fresh Stew")) {
        EXPECT_EQ(t.Recipe.RecipeID(), 0);
        EXPECT_TRUE(t.Recipe.NeedToSave());
      }
      EXPECT_EQ(t.Meal.MenuID, oldMeal);
      // Saving again stores the change exactly once.
      ScriptUi().Reset();
      if (GetParam().AtClose) {
        OpenModule(db, file);
        GetParam().Prepare(db, Kitchen(), t);
      }
      EXPECT_TRUE(GetParam().Run(db, Kitchen(), t)) << ScriptUi().errors.join('\n').toStdString();
      db.CloseDatabase();
      dump = DumpFile(file, &integrity);
      EXPECT_EQ(integrity, "ok");
      EXPECT_EQ(Which(dump, ref), "new");
    }
    if (HasFailure()) {
      ADD_FAILURE() << "messages: " << said.toStdString();
      break;
    }
  }
}

// Every connection waits for its commit to reach the disk, folder included.
TEST(DurableConnections, RecipeAndSettingsFilesRunWithSynchronousExtra) {
  QTemporaryDir dir;
  ScriptUi().Reset();
  TdmTolvRec rec;
  OpenModule(rec, dir.filePath(QStringLiteral("rec.db")));
  TdmSystem sys;
  sys.SetDatabaseFile(dir.filePath(QStringLiteral("appsys.db")));
  sys.SetPassword(storagetest::kTestKey);
  ASSERT_EQ(sys.OpenDatabase(), 0);
  for (TdmUniSQLiteBase *db : {static_cast<TdmUniSQLiteBase *>(&rec), static_cast<TdmUniSQLiteBase *>(&sys)})
    EXPECT_EQ(db->FetchScalar(QStringLiteral("PRAGMA synchronous")).value_or(-1).toInt(), 3); // EXTRA
}

// SQLite rolls the whole transaction back on a read error; a statement run
// after that would commit on its own. The wrapper refuses it, the commit
// fails, and the user hears of it once.
TEST(TransactionLoss, NoStatementRunsOnceSQLiteHasEndedTheTransaction) {
  TFaultVfs &vfs = TFaultVfs::Install();
  vfs.Reset();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("rec.db"));
  ASSERT_TRUE(QFile::copy(Kitchen().File, file));
  ScriptUi().Reset();
  const storagetest::TShownInScriptedUi shown;
  TdmTolvRec db;
  OpenModule(db, file);
  {
    TSqlTransaction trans(db);
    ASSERT_TRUE(db.ExecQuery(QStringLiteral("UPDATE [ingredients] SET [ingr_desc] = 'x' WHERE [ingr_id] = 1")));
    vfs.ArmIoError(1); // the next read from the disk fails
    EXPECT_FALSE(db.FetchScalar(QStringLiteral("SELECT count(*) FROM [rec_ingr]")).has_value());
    vfs.Reset();
    EXPECT_TRUE(db.TransactionLost());
    EXPECT_FALSE(db.ExecQuery(QStringLiteral("INSERT INTO [staff] ([staff_last]) VALUES ('Ghost')")));
    {
      TSqlTransaction inner(db);
      EXPECT_FALSE(inner.Active());
    }
    EXPECT_FALSE(trans.Commit());
  }
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors.first().contains(QLatin1String("nothing of it was stored")));
  EXPECT_EQ(db.FetchScalar(QStringLiteral("SELECT count(*) FROM [staff]"))->toInt(), 0);
  EXPECT_EQ(db.FetchScalar(QStringLiteral("SELECT [ingr_desc] FROM [ingredients] WHERE [ingr_id] = 1"))->toString(),
            QString());
  // The next operation works as usual.
  ScriptUi().Reset();
  TSqlTransaction next(db);
  EXPECT_TRUE(db.ExecQuery(QStringLiteral("INSERT INTO [staff] ([staff_last]) VALUES ('Cook')")));
  EXPECT_TRUE(next.Commit());
  EXPECT_EQ(db.FetchScalar(QStringLiteral("SELECT count(*) FROM [staff]"))->toInt(), 1);
  EXPECT_TRUE(ScriptUi().errors.isEmpty()) << ScriptUi().errors.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Durability, Trials, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<TOperation> &aInfo) {
                           return std::string(aInfo.param.Name);
                         });

} // namespace
