/*
 * Builds and tears down the scratch kitchen. OpenKitchen makes Data/ and Templates/ under the
 * temporary folder and points the data-folder and configuration variables there. It then opens the
 * settings database before the recipe database, both with one shared key. CloseKitchen closes them
 * in the reverse order and restores the environment.
 */
#include "scratchKitchen.h"

#include "model/classRecipe.h"
#include "testFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tolvtest {

namespace {

// The same key opens both databases of the kitchen.
const QString kKey = QStringLiteral("k");

} // namespace

// Runs CloseKitchen so the environment is put back even when a test ended without calling it.
TScratchKitchen::~TScratchKitchen() { CloseKitchen(); }

void TScratchKitchen::OpenKitchen() {
  // An ASSERT here only returns from this function, which is why callers wrap OpenKitchen in
  // ASSERT_NO_FATAL_FAILURE to stop the test.
  ASSERT_TRUE(fRoot.isValid());
  const QDir root(fRoot.path());
  ASSERT_TRUE(root.mkpath(QStringLiteral("Data")));
  ASSERT_TRUE(root.mkpath(QStringLiteral("Templates")));
  fEnv.Set("TOLVANE_DATA_DIR", fRoot.path() + QLatin1Char('/'));
  fEnv.Set("TOLVANE_CONFIG", Path(QStringLiteral("tolvane.ini")));
  sys.SetDatabaseFile(Path(QStringLiteral("Data/appsys.db")));
  sys.SetPassword(kKey);
  ASSERT_EQ(sys.OpenDatabase(), 0);
  rec.SetDatabaseFile(Path(QStringLiteral("Data/tolv_rec_data.db")));
  rec.SetPassword(kKey);
  // Foreign keys are switched on for the recipe database only.
  rec.SetEnableForeignKeys(true);
  ASSERT_EQ(rec.OpenDatabase(), 0);
}

void TScratchKitchen::CloseKitchen() {
  rec.CloseDatabase();
  sys.CloseDatabase();
  fEnv.Restore();
}

void TScratchKitchen::InstallTemplates() {
  const QDir shipped(ShippedTemplatesDir());
  const QStringList files = shipped.entryList({QStringLiteral("*.html")}, QDir::Files);
  // Stops with the searched folder printed when the source tree has no .html templates, since
  // nothing would be copied.
  ASSERT_FALSE(files.isEmpty()) << shipped.path().toStdString();
  for (const QString &f : files)
    ASSERT_TRUE(QFile::copy(shipped.filePath(f), Path(QStringLiteral("Templates/") + f))) << f.toStdString();
}

qint64 TScratchKitchen::StoreRecipe(const QString &aTitle, const QString &aTolvID, double aYield,
                                    qint64 aCategory) {
  vlk::TTolvaneRecipe r;
  r.SetRecipeType(vlk::rtRecipe);
  r.SetCategoryID(int(aCategory));
  r.SetTitle(aTitle);
  r.SetTolv_ID(aTolvID);
  r.SetYield(aYield);
  r.SetNeedToSave(true);
  // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(rec.SaveRecipe(r, aCategory)) << aTitle.toStdString();
  return r.RecipeID();
}

} // namespace tolvtest
