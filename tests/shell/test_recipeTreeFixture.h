/*
 * Gives each recipe tree test a new recipe database in a temporary directory, opened with a
 * password and foreign keys on, and a scripted UI that is reset before and after every test. Tests
 * insert rows with Add, Cat and Rec, then call Start to build the tree form over them; rows added
 * after Start appear only after the form refreshes. Where, Title, Children and Count read the
 * database directly so results can be checked apart from the form. TearDown fails the test if any
 * scripted answer or dialog script went unused or any error was reported.
 */
#pragma once
// Fixture of the recipe tree tests: a fresh recipe database, the tree form
// over it, a message sink as the form's receiver, and small builders.
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/messageBus.h"
#include "shell/recipeTreeModel.h"
#include "messageRecorder.h"
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "shell/unitRecipeList.h"
#include "model/unitVLKMessages.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace treeui {

inline const QString kKey = QStringLiteral("V2TolvKey!");
// Record ids that the tests use as parents for the collection, trash and unassigned nodes of a
// newly opened database.
constexpr qint64 kTop = 1, kTrash = 2, kUnassigned = 3;

using TMsgSink = tolvtest::TMessageRecorder;

inline tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }

class TreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Ui().Reset();
    db.SetDatabaseFile(dir.filePath(QStringLiteral("rec.db")));
    db.SetPassword(kKey);
    db.SetEnableForeignKeys(true);
    ASSERT_EQ(db.OpenDatabase(), 0) << Ui().errors.join('\n').toStdString();
  }
  void TearDown() override {
    // The form is destroyed first, so anything it reports or leaves unanswered while closing is
    // still caught by the checks below.
    form.reset();
    EXPECT_TRUE(Ui().answers.empty()) << "unused answers";
    EXPECT_TRUE(Ui().dialogScripts.empty()) << "unused dialog scripts";
    EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
    Ui().Reset();
  }

  // The form over the current rows.
  void Start() {
    form = std::make_unique<TfrmRecipeList>(TDataModules{nullptr, nullptr, &db});
    form->addMessageReciever(&sink);
    form->resize(400, 800);
    // Drops the messages sent while the form was built, so a test sees only those its own actions
    // cause.
    sink.Take();
  }

  qint64 Add(int aKind, const QString &aTitle, qint64 aParent, const QString &aTolvID = {}) {
    EXPECT_TRUE(db.ExecQuery(QStringLiteral("INSERT INTO recipe (recipe_parent_id, recipe_type, recipe_title, "
                                            "recipe_tolv_id) VALUES (?, ?, ?, ?)"),
                             {aParent, aKind, aTitle, aTolvID}));
    return db.FetchLastID(QStringLiteral("recipe"), QStringLiteral("recipe_id"));
  }
  qint64 Cat(const QString &aTitle, qint64 aParent) { return Add(vlk::rtCategory, aTitle, aParent); }
  qint64 Rec(const QString &aTitle, qint64 aParent, const QString &aTolvID = {}) {
    return Add(vlk::rtRecipe, aTitle, aParent, aTolvID);
  }

  QString S(const QString &aSql, const QVariantList &aParams = {}) {
    const auto v = db.FetchScalar(aSql, aParams);
    return v ? v->toString() : QStringLiteral("<none>");
  }
  // "parent/restore_to" of a row, "<none>" when it is gone.
  QString Where(qint64 aID) {
    return S(QStringLiteral("SELECT recipe_parent_id || '/' || restore_to FROM recipe WHERE recipe_id = ?"), {aID});
  }
  QString Title(qint64 aID) { return S(QStringLiteral("SELECT recipe_title FROM recipe WHERE recipe_id = ?"), {aID}); }
  // Titles of the children of a node, sorted.
  QStringList Children(qint64 aParent) {
    QStringList out;
    vlk::TSqlQuery q(db, QStringLiteral("SELECT recipe_title FROM recipe WHERE recipe_parent_id = ? ORDER BY 1"),
                     {aParent});
    while (q.Next())
      out << q.Text(0);
    return out;
  }
  int Count() { return S(QStringLiteral("SELECT COUNT(*) FROM recipe")).toInt(); }

  // Selects the nodes (the first one focused), like a user's clicks.
  void Select(const QList<qint64> &aIDs) {
    ASSERT_FALSE(aIDs.isEmpty());
    // Focusing first makes the first id the current node before SelectIDs sets the selection; the
    // assert fails when the id is not in the loaded tree.
    ASSERT_TRUE(form->FocusID(aIDs.first()));
    form->SelectIDs(aIDs);
  }

  QTemporaryDir dir;
  vlk::TdmTolvRec db;
  TMsgSink sink;
  std::unique_ptr<TfrmRecipeList> form;
};

} // namespace treeui
