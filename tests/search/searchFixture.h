#pragma once
// A scratch kitchen with a small category tree, and nodes and ingredient
// lines written straight into the recipe database.
#include "scratchKitchen.h"

#include <gtest/gtest.h>

namespace searchtest {

// Ids far above the nodes a new file starts with.
enum : qint64 { kCatTop = 500, kCatSoups, kCatMains, kCatDocs };

class TSearchKitchenTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(k.OpenKitchen());
    Node(kCatTop, 0, 0, QStringLiteral("Chicken Rice Book"));
    Node(kCatSoups, kCatTop, 0, QStringLiteral("Soups"));
    Node(kCatMains, kCatSoups, 0, QStringLiteral("Mains"));
    Node(kCatDocs, kCatTop, 0, QStringLiteral("Papers"));
  }

  void Node(qint64 aId, qint64 aParent, int aKind, const QString &aTitle, const QString &aMethod = {},
            const QString &aTolv = {}) {
    ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("INSERT INTO recipe (recipe_id, recipe_parent_id, recipe_type, "
                                               "recipe_title, recipe_method, recipe_tolv_id) VALUES (?,?,?,?,?,?)"),
                                {aId, aParent, aKind, aTitle, aMethod, aTolv}))
        << k.rec.LastError().toStdString();
  }
  void Ingredient(qint64 aRecipe, const QString &aName) {
    ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("INSERT OR IGNORE INTO ingredients (ingr_name) VALUES (?)"), {aName}));
    ASSERT_TRUE(k.rec.ExecQuery(
        QStringLiteral("INSERT INTO rec_ingr (recipe_id, ingr_id, rec_ingr_position) SELECT ?, ingr_id, "
                       "(SELECT COUNT(*) FROM rec_ingr WHERE recipe_id = ?) FROM ingredients WHERE ingr_name = ?"),
        {aRecipe, aRecipe, aName}));
  }

  tolvtest::TScratchKitchen k;
};

} // namespace searchtest
