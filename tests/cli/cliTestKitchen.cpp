/*
 * Test helpers for the command-line tool. Tolv runs the built executable with extra environment
 * variables and collects its exit code and output. The CliKitchen fixture opens a scratch kitchen,
 * writes its database key into the kitchen's INI and builds a small tree of categories, recipes
 * and a document. The TOLVANE_DATA_DIR and TOLVANE_CONFIG variables from EnvOf point the tool at
 * that INI and its folder, and ChildCount checks the tree.
 */
#include "cliTestKitchen.h"

#include "exchangeTestUtil.h"
#include "model/classRecipeConst.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace clitest {

TToolRun Tolv(const QStringList &aArgs, const QProcessEnvironment &aEnv) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Entries of aEnv replace inherited variables of the same name.
  for (const QString &name : aEnv.keys())
    env.insert(name, aEnv.value(name));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TOLV_EXE), aArgs);
  TToolRun run;
  // The wait is two minutes at most. A hung tool is killed, and the run comes back with its
  // default fields and the failure recorded, without stopping the test.
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "tolv did not end: " << aArgs.join(' ').toStdString();
    return run;
  }
  // A crash or kill gives -1 instead of an exit code.
  run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = QString::fromUtf8(p.readAllStandardOutput());
  run.Err = QString::fromUtf8(p.readAllStandardError());
  return run;
}

QProcessEnvironment CliKitchen::EnvOf(const tolvtest::TScratchKitchen &aK) {
  QProcessEnvironment env;
  // The data directory is the folder that holds the INI, with a trailing slash.
  env.insert(QStringLiteral("TOLVANE_DATA_DIR"), QFileInfo(aK.Path(QStringLiteral("tolvane.ini"))).absolutePath() + QLatin1Char('/'));
  env.insert(QStringLiteral("TOLVANE_CONFIG"), aK.Path(QStringLiteral("tolvane.ini")));
  return env;
}

void CliKitchen::SetUp() {
  ASSERT_NO_FATAL_FAILURE(k.OpenKitchen());
  ASSERT_NO_FATAL_FAILURE(k.InstallTemplates());
  {
    // The scratch kitchen's key; the tool reads it from here only.
    QSettings ini(k.Path(QStringLiteral("tolvane.ini")), QSettings::IniFormat);
    // It is written in its own scope, so the QSettings object writes it out when the scope ends,
    // before the tool is ever run.
    ini.setValue(QStringLiteral("Database/Key"), QStringLiteral("k"));
  }
  // Kitchen sits at the root (parent 0) and holds Soups and Breads; Soups holds two recipes and a
  // document, Breads one recipe with tolv ID B-7.
  kitchen = Category(QStringLiteral("Kitchen"), 0);
  soups = Category(QStringLiteral("Soups"), kitchen);
  breads = Category(QStringLiteral("Breads"), kitchen);
  soupItems = {Recipe(QStringLiteral("Beef Stew"), soups), Recipe(QStringLiteral("Onion Soup"), soups, {}),
               Document(QStringLiteral("Serving Rules"), soups)};
  bread = Recipe(QStringLiteral("Rye Bread"), breads, QStringLiteral("B-7"));
}

qint64 CliKitchen::Category(const QString &aTitle, qint64 aParent) {
  const qint64 id = k.rec.AddCategory(aParent, aTitle);
  EXPECT_GT(id, 0) << aTitle.toStdString();
  return id;
}

qint64 CliKitchen::Recipe(const QString &aTitle, qint64 aCategory, const QString &aTolvID) {
  vlk::TTolvaneRecipe r;
  exchangetest::FillRecipe(r, aTitle);
  r.SetTolv_ID(aTolvID);
  r.SetCategoryID(aCategory);
  // Lines name catalogue ingredients.
  for (vlk::TIngredient *l : r.Ingredients()) {
    // An id of 0 means no catalogue ingredient of that name exists yet, so one is inserted and its
    // new id read back from the struct.
    qint64 id = k.rec.IngredientIDByName(l->Ingr_Name());
    if (id == 0) {
      vlk::TDM_Tolvane_Ingr_Rec ingr;
      ingr.ingr_name = l->Ingr_Name();
      EXPECT_TRUE(k.rec.InsertIngredientData(ingr));
      id = ingr.ingr_id;
    }
    l->SetIngr_ID(id);
  }
  r.SetNeedToSave(true);
  EXPECT_TRUE(k.rec.SaveRecipe(r, aCategory)) << aTitle.toStdString() << ": " << k.rec.LastError().toStdString();
  return r.RecipeID();
}

qint64 CliKitchen::Document(const QString &aTitle, qint64 aCategory) {
  vlk::TTolvaneRecipe d;
  d.SetRecipeType(vlk::rtDocument);
  d.SetTitle(aTitle);
  d.SetCategoryID(aCategory);
  // The method is stored as HTML paragraphs with the ampersand already escaped.
  d.SetMethod({QStringLiteral("<h1>Wash</h1>"), QStringLiteral("<p>hands &amp; knives</p>")});
  d.SetNeedToSave(true);
  EXPECT_TRUE(k.rec.SaveRecipe(d, aCategory)) << aTitle.toStdString();
  return d.RecipeID();
}

int CliKitchen::ChildCount(qint64 aParent) {
  const QVector<vlk::TRecipeTreeNode> nodes = k.rec.FetchTreeNodes();
  // Only nodes whose parent is aParent count, not deeper descendants.
  return int(std::count_if(nodes.cbegin(), nodes.cend(),
                           [&](const vlk::TRecipeTreeNode &n) { return n.recipe_parent_id == aParent; }));
}

} // namespace clitest
