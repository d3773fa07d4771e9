// The model and storage as a caller without windows uses them (the command
// line, an import run): a recipe saved, fetched, rendered and deleted in a
// scratch kitchen, with nothing asked or shown on the way.
#include "model/classRecipe.h"
#include "qstringPrint.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"

#include <gtest/gtest.h>

using namespace vlk;

namespace {

// Inherits the kitchen as protected so tests use rec, Path and InstallTemplates directly; each
// test gets a fresh temporary folder and fresh databases.
class CoreKitchen : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    // The scripted UI outlives the tests, so its logs are cleared first; TearDown then fails the
    // test if anything was asked, or shown as an error or information.
    Ui().Reset();
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
  }
  void TearDown() override {
    CloseKitchen();
    EXPECT_TRUE(Ui().questions.isEmpty()) << Ui().questions.join('\n').toStdString();
    EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
    EXPECT_TRUE(Ui().infos.isEmpty()) << Ui().infos.join('\n').toStdString();
  }
  static tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }
};

TEST_F(CoreKitchen, RecipeIsSavedFetchedRenderedAndDeleted) {
  ASSERT_NO_FATAL_FAILURE(InstallTemplates());
  TDM_Tolvane_Ingr_Rec barley;
  barley.ingr_name = QStringLiteral("Pearl barley");
  // The recipe line below refers to barley.ingr_id after this insert, so the saved line points at
  // a stored ingredient while foreign keys are on.
  ASSERT_TRUE(rec.InsertIngredientData(barley));

  TTolvaneRecipe saved;
  saved.SetRecipeType(rtRecipe);
  saved.SetCategoryID(1);
  saved.SetTitle(QStringLiteral("Beef & Barley <Stew>"));
  saved.SetTolv_ID(QStringLiteral("S-7"));
  saved.SetYield(50);
  // The empty middle step checks that a blank method line comes back unchanged from FetchRecipe.
  saved.SetMethod({QStringLiteral("Brown the beef."), QString(), QStringLiteral("Simmer 2 h.")});
  auto *line = new TIngredient;
  line->SetIngr_ID(barley.ingr_id);
  line->SetIngr_Name(barley.ingr_name);
  line->Ingr_WT = 2.5;
  line->Ingr_MsrType = QStringLiteral("MSR");
  line->SetIngr_Position(1);
  saved.Ingredients().Add(line);
  saved.SetNeedToSave(true);
  ASSERT_TRUE(rec.SaveRecipe(saved, 1));
  const qint64 id = saved.RecipeID();
  ASSERT_GT(id, 0);

  TTolvaneRecipe fetched;
  ASSERT_TRUE(rec.FetchRecipe(fetched, id));
  EXPECT_EQ(fetched.Title(), saved.Title());
  EXPECT_EQ(fetched.Tolv_ID(), QStringLiteral("S-7"));
  EXPECT_DOUBLE_EQ(fetched.Yield(), 50);
  EXPECT_EQ(fetched.Method(), saved.Method());
  ASSERT_EQ(fetched.Ingredients().Count(), 1);
  EXPECT_EQ(fetched.Ingredients()[0]->Ingr_Name(), QStringLiteral("Pearl barley"));
  EXPECT_DOUBLE_EQ(fetched.Ingredients()[0]->Ingr_WT, 2.5);

  // Renders with a template copied in by InstallTemplates; the checks below require the title's &,
  // < and > to be escaped and no %VK_ placeholder to be left.
  ASSERT_TRUE(fetched.LoadTemplate(Path(QStringLiteral("Templates/Recipe_Template_0.html"))));
  const QString page = fetched.generateWebPage();
  EXPECT_TRUE(page.contains(QStringLiteral("Beef &amp; Barley &lt;Stew&gt;"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("<Stew>")));
  EXPECT_TRUE(page.contains(QStringLiteral("S-7")));
  EXPECT_TRUE(page.contains(QStringLiteral("<td>Pearl barley</TD>"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("Simmer 2 h.")));
  EXPECT_FALSE(page.contains(QStringLiteral("%VK_"))) << "every placeholder is filled";

  QList<qint64> deleted;
  // DeleteRecipe lists every recipe id it removed; deleting this single recipe must list exactly
  // its own id, after which the id no longer exists.
  ASSERT_TRUE(rec.DeleteRecipe(id, &deleted));
  EXPECT_EQ(deleted, QList<qint64>{id});
  EXPECT_FALSE(rec.RecipeIDExists(id));
}

} // namespace
