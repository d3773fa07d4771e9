/*
 * Checks that TTolvRecCatalogue's category list, read from a new password-protected SQLite file in
 * a temporary folder, leaves out category 2 and every category nested below it.
 */
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "editing/editingCatalogue.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vlk;

namespace {

// Returns the id the insert wrote back into the record; a failed insert marks the test failed but
// lets it continue.
qint64 AddCategory(TdmTolvRec &aDb, const QString &aTitle, qint64 aParent) {
  TDM_Tolvane_Recipe_Rec r;
  r.recipe_title = aTitle;
  r.recipe_parent_id = aParent;
  r.recipe_type = 0;
  EXPECT_TRUE(aDb.InsertCategory(r));
  return r.recipe_id;
}

// The editors' category selectors never offer the trash or what is inside it.
TEST(EditingCatalogue, CategoriesLeaveOutTheTrashAndItsContent) {
  QTemporaryDir dir;
  TdmTolvRec db;
  db.SetDatabaseFile(dir.filePath("r.db"));
  db.SetPassword("k");
  ASSERT_EQ(db.OpenDatabase(), 0);
  const qint64 soups = AddCategory(db, "Soups", 1);
  const qint64 old = AddCategory(db, "Old", 2);
  // Older sits two levels below 2, so the exclusion must follow the whole parent chain, not only
  // direct children.
  const qint64 older = AddCategory(db, "Older", old);
  QList<qint64> ids;
  for (const TCategoryEntry &c : TTolvRecCatalogue(&db).Categories())
    ids << c.ID;
  EXPECT_TRUE(ids.contains(soups));
  EXPECT_TRUE(ids.contains(1));
  EXPECT_TRUE(ids.contains(3));
  for (qint64 gone : {qint64(2), old, older})
    EXPECT_FALSE(ids.contains(gone)) << gone;
}

} // namespace
