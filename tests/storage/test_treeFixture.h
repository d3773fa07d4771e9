/*
 * Each test's database is opened by SetUp through Open, which points db at rec.db in the test
 * folder, sets the test key and turns on foreign keys. Cat and Ingr insert single rows and return
 * the id the insert writes back into the record. Node instead builds a whole recipe object and
 * saves it through SaveRecipe. S, N, Parent and Freed read state back with plain SQL, and Dump
 * turns every table into text so two dumps can be compared.
 */
#pragma once
// Fixture of the tree, recipe and meal tests: a fresh, keyed recipe database
// in a temporary folder, plus small builders and a whole-file dump.
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/messageBus.h"
#include "messageRecorder.h"
#include "storageTestUtil.h"
#include "model/unitVLKMessages.h"

#include <QCoreApplication>
#include <QTimeZone>

namespace treetest {

using TMsgSink = tolvtest::TMessageRecorder;

class RecDb : public storagetest::TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    Open();
  }
  void Open() {
    db.SetDatabaseFile(Path(QStringLiteral("rec.db")));
    db.SetPassword(storagetest::kTestKey);
    db.SetEnableForeignKeys(true);
    // An ASSERT inside a void helper returns only from Open, so gtest marks the test failed and
    // SetUp goes on; the collected errors are printed with the failure.
    ASSERT_EQ(db.OpenDatabase(), 0) << Errors().join('\n').toStdString();
  }

  qint64 Cat(const QString &aTitle, qint64 aParent) {
    vlk::TDM_Tolvane_Recipe_Rec r;
    r.recipe_title = aTitle;
    r.recipe_parent_id = aParent;
    r.recipe_type = vlk::rtCategory;
    EXPECT_TRUE(db.InsertCategory(r)) << aTitle.toStdString();
    // The id is read back from r after the insert, so InsertCategory has to fill recipe_id in; a
    // failed insert only marks the test failed and still returns whatever r holds.
    return r.recipe_id;
  }
  qint64 Ingr(const QString &aName) {
    vlk::TDM_Tolvane_Ingr_Rec r;
    r.ingr_name = aName;
    EXPECT_TRUE(db.InsertIngredientData(r)) << aName.toStdString();
    return r.ingr_id;
  }
  // Appends a line to a recipe object.
  static void AddLine(vlk::TTolvaneRecipe &aRecipe, qint64 aIngrID, double aWt, double aMsr,
                      const QString &aName = {}) {
    auto *l = new vlk::TIngredient;
    l->SetIngr_ID(aIngrID);
    l->SetIngr_Name(aName);
    l->Ingr_WT = aWt;
    l->Ingr_Msr = aMsr;
    aRecipe.Ingredients().Add(l);
  }
  // Saves a new node of kind aType (recipe, document, category) through SaveRecipe.
  qint64 Node(const QString &aTitle, qint64 aParent, int aType = vlk::rtRecipe, int aLines = 0) {
    vlk::TTolvaneRecipe r;
    r.SetTitle(aTitle);
    r.SetCategoryID(int(aParent));
    r.SetRecipeType(aType);
    r.SetYield(100);
    for (int i = 0; i < aLines; ++i) {
      const QString n = QStringLiteral("ingr %1").arg(i);
      // Ingredients are shared by name across calls: "ingr 0" is looked up first and inserted only
      // when IngredientIDByName gives 0, so a later Node with lines reuses the same ids.
      qint64 id = db.IngredientIDByName(n);
      if (id == 0)
        id = Ingr(n);
      // Line i gets weight i + 1 and measure (i + 1) * 0.25, so the third line (i = 2) has weight
      // 3 and measure 0.75.
      AddLine(r, id, i + 1, (i + 1) * 0.25);
    }
    EXPECT_TRUE(db.SaveRecipe(r)) << aTitle.toStdString() << Errors().join('\n').toStdString();
    return r.RecipeID();
  }

  QString S(const QString &aSql) {
    const auto v = db.FetchScalar(aSql);
    return v ? v->toString() : QStringLiteral("<none>");
  }
  int N(const QString &aSql) { return S(aSql).toInt(); }
  QString Parent(qint64 aID) {
    // Gives text such as "12/0"; SQLite's || yields NULL when either column is NULL.
    return S(QStringLiteral("SELECT recipe_parent_id || '/' || restore_to FROM recipe WHERE recipe_id = %1").arg(aID));
  }
  QList<qint64> Freed() {
    QList<qint64> ids;
    // A database without the available_ids table gives an empty list instead of a query error.
    if (!db.TableExists(QStringLiteral("available_ids")))
      return ids;
    vlk::TSqlQuery q(db, QStringLiteral("SELECT recipe_id FROM available_ids WHERE id_type = 0 ORDER BY recipe_id"));
    while (q.Next())
      ids << q.Int(0);
    return ids;
  }
  // Every row of every table, for "nothing changed" checks.
  QStringList Dump() {
    QStringList out;
    QStringList tables;
    {
      // The names are gathered in their own scope so this query is finished before any table is
      // read.
      vlk::TSqlQuery q(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
      while (q.Next())
        tables << q.Text(0);
    }
    for (const QString &t : tables) {
      // Ordering by ROWID keeps the row order the same between two dumps, and the quotes admit any
      // table name; each row becomes its table name and values joined by '|', with NULL written as
      // NULL, e.g. "t|1|NULL".
      vlk::TSqlQuery q(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY ROWID").arg(t));
      while (q.Next()) {
        QStringList cols{t};
        for (int i = 0; i < q.ColumnCount(); ++i)
          cols << (q.IsNull(i) ? QStringLiteral("NULL") : q.Value(i).toString());
        out << cols.join('|');
      }
    }
    return out;
  }

  vlk::TdmTolvRec db;
};

} // namespace treetest
