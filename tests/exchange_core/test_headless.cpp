// The exchange core as the command line will use it: no QApplication, no
// widgets linked, no UI service installed. An import and a batch export of a
// small kitchen must work and report through their results alone.
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "exchange/exportRun.h"
#include "exchange/importRun.h"
#include "scratchKitchen.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vlk;

TEST(HeadlessExchange, ImportThenExportWithoutAWindowSystem) {
  tolvtest::TScratchKitchen kitchen;
  ASSERT_NO_FATAL_FAILURE(kitchen.OpenKitchen());
  TdmTolvRec &db = kitchen.rec;
  TDM_Tolvane_Recipe_Rec cat;
  cat.recipe_title = "Received";
  cat.recipe_type = rtCategory;
  ASSERT_TRUE(db.InsertCategory(cat));

  TXmlImporter importer(db);
  const TImportResult ok = importer.ImportBytes(
      "<meal><title>Lunch</title><recipe_list><recipe><title>Soup</title><ingredient_list>"
      "<ingredient_item><ingr_name>Salt</ingr_name><ingr_wt>0.5</ingr_wt></ingredient_item>"
      "</ingredient_list></recipe></recipe_list></meal>",
      cat.recipe_id);
  ASSERT_TRUE(ok.Imported) << ok.Error.toStdString();
  const TImportResult bad = importer.ImportBytes("<recipe><title>", cat.recipe_id);
  EXPECT_FALSE(bad.Imported);
  EXPECT_FALSE(bad.Error.isEmpty());

  QTemporaryDir out;
  const TExportSummary s = ExportItemsToFolder(db, CollectExportItems(db.FetchTreeNodes(), {cat.recipe_id}), out.path());
  EXPECT_EQ(s.Written, 2) << s.Failures.join('\n').toStdString();
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), (QStringList{"Lunch.xml", "Soup.xml"}));
}

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
