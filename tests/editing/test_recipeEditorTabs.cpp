// The recipe editor and the adjust dialog as the workspace tabs use them.
#include "editing/editingControls.h"
#include "editing/editingRegistry.h"
#include "recipeEditingTestUtil.h"
#include "editing/unitDlgAdjustRecipe.h"
#include "editing/unitFormRecipeEditor.h"
#include "editing/unitFormRecipeIngrEditor.h"
#include "scratchKitchen.h"
#include "shell/unitFormTabs.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <memory>

using namespace recipeedit;

namespace {

class EditorTabsTest : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    // Opens the scratch databases that provide sys and rec.
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    ScriptUi().Reset();
    // The editing windows are registered before the tabs are built, so tabs->Edit() can open an
    // editor.
    RegisterEditingWindows(TDataModules{nullptr, &sys, &rec});
    tabs = std::make_unique<TfrmTabs>(TDataModules{nullptr, &sys, &rec});
  }
  void TearDown() override {
    // The tabs are destroyed before the kitchen's databases close, since they hold pointers to sys
    // and rec.
    tabs.reset();
    CloseKitchen();
    EXPECT_TRUE(ScriptUi().answers.empty());
    EXPECT_TRUE(ScriptUi().dialogScripts.empty());
    ScriptUi().Reset();
  }
  // A stored recipe of yield 100, portion 0.5 lb, one line of 10 lb and 2 gal.
  qint64 StoreRecipe() {
    // The ingredient is inserted first, so the line can use the id the database assigned to it.
    vlk::TDM_Tolvane_Ingr_Rec ingr;
    ingr.ingr_name = "Flour";
    EXPECT_TRUE(rec.InsertIngredientData(ingr));
    vlk::TTolvaneRecipe r;
    r.SetRecipeType(1);
    r.SetCategoryID(1);
    r.SetTitle("Soup");
    r.SetTolv_ID("T1");
    r.SetYield(100);
    r.SetPortionAmt(0.5);
    r.SetPortionType("WT");
    r.SetCalories(245.9);
    auto *line = new vlk::TIngredient;
    line->SetIngr_ID(ingr.ingr_id);
    line->SetIngr_Name("Flour");
    line->Ingr_WT = 10;
    line->Ingr_Msr = 2;
    line->Ingr_MsrType = "MSR";
    line->SetIngr_Position(1);
    r.Ingredients().Add(line);
    // Marked dirty so that SaveRecipe stores it; RecipeID() is read after the save, which gives
    // the new id.
    r.SetNeedToSave(true);
    EXPECT_TRUE(rec.SaveRecipe(r, 1));
    return r.RecipeID();
  }
  TfrmRecipeEditor *OpenEditor(qint64 aTag) {
    // Opens the editor for the current tab; the editor is then found by its tag, TAG_RECIPE plus
    // the recipe id.
    tabs->Edit();
    auto *e = dynamic_cast<TfrmRecipeEditor *>(tabs->EditorByTag(aTag));
    EXPECT_NE(e, nullptr);
    return e;
  }
  void Pump() {
    // The editor and the tabs talk through posted events. A second pass delivers what the handlers
    // of the first pass posted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
  }

  std::unique_ptr<TfrmTabs> tabs;
};

TEST_F(EditorTabsTest, ClosingTheEditorWithEditsKeepsThemInTheTab) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  ASSERT_GE(i, 0);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->editTitle->text(), "Soup");
  EXPECT_EQ(e->CategoryID(), 1);
  e->editTitle->setText("Broth");
  Pump();
  // The tab's caption follows the editor's change message, and the star marks unsaved edits.
  EXPECT_EQ(tabs->TabCaption(i), "T1 - Soup*");
  e->close();
  Pump();
  // On close, the editor's fields are handed to the tab's recipe, which stays dirty, and the
  // caption now names the new title.
  EXPECT_EQ(tabs->TabRecipe(i)->Title(), "Broth");
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(tabs->TabCaption(i), "T1 - Broth*");
  EXPECT_TRUE(ScriptUi().questions.isEmpty());

  // The tab asks when it is closed.
  ScriptUi().answers = {vlk::TModalResult::No};
  EXPECT_TRUE(tabs->CloseTab(TAG_RECIPE + id, true));
  EXPECT_EQ(ScriptUi().questions, QStringList{"T1 - Broth has changed.  Would you like to save it?"});
}

TEST_F(EditorTabsTest, SaveFromTheEditorStoresTheRecipeWithExactNutrition) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  e->editTitle->setText("Broth");
  // The editor's Save stores through the tab, so both the editor and the tab end up clean.
  e->actionSave->trigger();
  Pump();
  EXPECT_FALSE(e->NeedToSave());
  EXPECT_FALSE(tabs->TabNeedsToSave(i));
  vlk::TTolvaneRecipe stored;
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Title(), "Broth");
  // Calories come back from the database exactly as 245.9.
  EXPECT_EQ(stored.Calories(), 245.9);
  ASSERT_EQ(stored.Ingredients().Count(), 1);
  EXPECT_EQ(stored.Ingredients()[0]->Ingr_WT, 10);
}

// Scaling that ends at the stored yield and portion leaves nothing to save,
// and the quantities are the stored ones again, not 100 -> 9 -> 100 noise.
TEST_F(EditorTabsTest, AdjustingBackToTheStoredYieldAndPortionLeavesNothingToSave) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  // Each call queues a script for the adjust dialog, runs the tabs' adjust, then pumps the posted
  // events.
  const auto adjust = [&](double aYield, double aPortion) {
    ScriptDialog<TdlgAdjustRecipe>([aYield, aPortion](TdlgAdjustRecipe &d) {
      d.show();
      d.editYield->setValue(aYield);
      d.SetPortionAmt(aPortion);
      d.btnOK->click();
    });
    tabs->AdjustRecipe();
    Pump();
  };
  vlk::TTolvaneRecipe *item = tabs->TabRecipe(i);
  adjust(100, 0.5); // OK without a change
  EXPECT_FALSE(tabs->TabNeedsToSave(i));

  // Scaling the yield from 100 to 9 multiplies each quantity by 0.09: the weight goes from 10 lb
  // to 0.9 lb.
  adjust(9, 0.5);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  adjust(100, 0.75);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  adjust(100, 0.5); // back where it is stored
  EXPECT_FALSE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(tabs->TabCaption(i), "T1 - Soup");
  EXPECT_EQ(item->Yield(), 100);
  EXPECT_EQ(item->PortionAmt(), 0.5);
  EXPECT_EQ(item->Ingredients()[0]->Ingr_WT, 10);
  EXPECT_EQ(item->Ingredients()[0]->Ingr_Msr, 2);

  // A yield typed in the editor does not scale: the scaled quantities stay.
  adjust(9, 0.5);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  e->editYield->setValue(100);
  Pump();
  adjust(100, 0.5);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  EXPECT_NEAR(item->Ingredients()[0]->Ingr_WT, 0.9, 1e-9);

  // Another change made meanwhile still needs saving.
  adjust(1000, 0.5);
  e->editTitle->setText("Broth");
  Pump();
  adjust(100, 0.5);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(item->Title(), "Broth");
  EXPECT_EQ(item->Yield(), 100);
  EXPECT_NEAR(item->Ingredients()[0]->Ingr_WT, 0.9, 1e-9);
}

// Saving from the ribbon while the editor's yield holds no number stores
// nothing (not the value before the typing) and keeps the tab changed.
TEST_F(EditorTabsTest, SaveIsRefusedWhileAnEditorFieldHoldsNoNumber) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  e->editTitle->setText("Broth");
  e->editYield->selectAll();
  // "250,5" is refused as a number: the ribbon's Save shows an error naming it and stores nothing,
  // so the stored title is still Soup.
  QTest::keyClicks(e->editYield, "250,5");
  Pump();
  tabs->Save(TAG_RECIPE + id);
  Pump();
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].contains("250,5"));
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  vlk::TTolvaneRecipe stored;
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Title(), "Soup");

  ScriptUi().Reset();
  e->editYield->selectAll();
  // "250.5" is accepted, and the same Save now stores both the title and the yield.
  QTest::keyClicks(e->editYield, "250.5");
  tabs->Save(TAG_RECIPE + id);
  Pump();
  EXPECT_TRUE(ScriptUi().errors.isEmpty());
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Title(), "Broth");
  EXPECT_EQ(stored.Yield(), 250.5);
}

TEST_F(EditorTabsTest, AdjustHalvesTheLinesAndSavesOnlyOnSave) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    EXPECT_EQ(d.Title(), "T1 - Soup");
    EXPECT_FALSE(d.AllowPortionTypeChange());
    // Yield 100 to 50 halves every quantity: 10 lb to 5 lb and 2 gal to 1 gal.
    d.editYield->setValue(50);
    d.btnOK->click();
  });
  tabs->AdjustRecipe();
  Pump();
  vlk::TTolvaneRecipe *item = tabs->TabRecipe(i);
  EXPECT_EQ(item->Yield(), 50);
  EXPECT_EQ(item->Ingredients()[0]->Ingr_WT, 5);
  EXPECT_EQ(item->Ingredients()[0]->Ingr_Msr, 1);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  vlk::TTolvaneRecipe stored;
  // Adjusting changes only the tab's copy; the database keeps yield 100 until the tab is saved.
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Yield(), 100);
  tabs->Save(TAG_RECIPE + id);
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  EXPECT_EQ(stored.Yield(), 50);
  EXPECT_EQ(stored.Ingredients()[0]->Ingr_WT, 5);
}

TEST_F(EditorTabsTest, CatalogueOfTheRecipeDatabase) {
  TTolvRecCatalogue catalogue(&rec);
  EXPECT_GT(catalogue.InsertIngredient("Salt"), 0);
  // Insert returns the new id. A name of only spaces is refused and returns 0.
  const qint64 flour = catalogue.InsertIngredient("Flour");
  EXPECT_GT(flour, 0);
  EXPECT_EQ(catalogue.InsertIngredient("  "), 0);
  const QVector<TCatalogueIngredient> list = catalogue.Ingredients();
  // The list is sorted by name: Flour comes before Salt although Salt was inserted first.
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].Name, "Flour");
  EXPECT_EQ(list[0].ID, flour);
  EXPECT_EQ(list[1].Name, "Salt");
  bool unassigned = false;
  for (const TCategoryEntry &c : catalogue.Categories())
    unassigned |= c.ID == 3 && c.Title == "Unassigned";
  EXPECT_TRUE(unassigned);
  EXPECT_TRUE(ScriptUi().errors.isEmpty());
}

TEST_F(EditorTabsTest, NewIngredientAddedInTheLineEditorIsSaved) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    d.editIngredient->setEditText("Saffron");
    d.editOz->setEditText("1/2");
    d.btnSave->click();
  });
  // Yes adds Saffron to the database; No then ends the "add another" loop.
  ScriptUi().answers = {vlk::TModalResult::Yes, vlk::TModalResult::No};
  e->actionAddIngredientExecute();
  EXPECT_EQ(ScriptUi().questions.value(0), "Saffron is not in the database.  Would you like to add it?");
  const qint64 saffron = rec.IngredientIDByName("Saffron");
  EXPECT_GT(saffron, 0);
  e->actionSave->trigger();
  Pump();
  EXPECT_FALSE(tabs->TabNeedsToSave(i));
  vlk::TTolvaneRecipe stored;
  ASSERT_TRUE(rec.FetchRecipe(stored, id));
  ASSERT_EQ(stored.Ingredients().Count(), 2);
  EXPECT_EQ(stored.Ingredients()[1]->Ingr_ID(), saffron);
  EXPECT_EQ(stored.Ingredients()[1]->Ingr_Name(), "Saffron");
  // 1/2 oz is stored as pounds: 0.5 × 1/16 lb.
  EXPECT_EQ(stored.Ingredients()[1]->Ingr_WT, 0.5 * 0.0625);
}

TEST_F(EditorTabsTest, ReloadKeepsTheEditsTheTabAlreadyHolds) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *first = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(first, nullptr);
  first->editTitle->setText("Broth");
  first->close();
  Pump();
  ASSERT_TRUE(tabs->TabNeedsToSave(i));

  // A new editor shows the unsaved item; reloading it drops only its own
  // edits, the tab still holds "Broth" unsaved.
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->NeedToSave());
  e->memoNotes->setPlainText("stir");
  Pump();
  // Reload goes back to the tab's item, not to the database: only the notes edit is lost, and the
  // tab stays dirty.
  e->actionReload->trigger();
  Pump();
  EXPECT_FALSE(e->NeedToSave());
  EXPECT_EQ(e->editTitle->text(), "Broth");
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(tabs->TabCaption(i), "T1 - Broth*");
  ScriptUi().answers = {vlk::TModalResult::No};
  EXPECT_TRUE(tabs->CloseTab(TAG_RECIPE + id, true));
  EXPECT_EQ(ScriptUi().questions, QStringList{"T1 - Broth has changed.  Would you like to save it?"});
}

TEST_F(EditorTabsTest, ReloadAfterSavingTheHeldEditsLeavesTheTabSaved) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *first = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(first, nullptr);
  first->editTitle->setText("Broth");
  first->close();
  Pump();
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  // The tab stores the held edits, so a later reload returns to a saved state and leaves the tab
  // clean.
  tabs->Save(TAG_RECIPE + id); // the ribbon's Save
  Pump();
  ASSERT_FALSE(tabs->TabNeedsToSave(i));
  e->memoNotes->setPlainText("stir");
  Pump();
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  e->actionReload->trigger();
  Pump();
  EXPECT_FALSE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(tabs->TabCaption(i), "T1 - Broth");
}

TEST_F(EditorTabsTest, ReloadOfASavedItemLeavesTheTabSaved) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  e->editTitle->setText("Broth");
  Pump();
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
  // The tab was clean before the edit, so the reload undoes the only change and the tab is clean
  // again.
  e->actionReload->trigger();
  Pump();
  EXPECT_FALSE(tabs->TabNeedsToSave(i));
  EXPECT_EQ(tabs->TabCaption(i), "T1 - Soup");
}

TEST_F(EditorTabsTest, ReloadAfterAdjustKeepsTheScaledItemUnsaved) {
  const qint64 id = StoreRecipe();
  const int i = tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    d.editYield->setValue(50);
    d.btnOK->click();
  });
  tabs->AdjustRecipe();
  Pump();
  EXPECT_EQ(e->Yield(), 50);
  // Reload goes back to the tab's scaled item, so the yield stays 50 and the tab keeps its unsaved
  // scaling.
  e->actionReload->trigger();
  Pump();
  EXPECT_EQ(e->Yield(), 50);
  EXPECT_EQ(tabs->TabRecipe(i)->Yield(), 50);
  EXPECT_TRUE(tabs->TabNeedsToSave(i));
}

} // namespace

namespace {

// The editor's place and size are written when it closes, so the editor
// opened next (at once, while the closed one still exists) finds them; a
// place off every screen comes back on the screen.
TEST_F(EditorTabsTest, EditorWindowKeepsItsPlaceWhenReopened) {
  const qint64 id = StoreRecipe();
  ASSERT_GE(tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true), 0);
  TfrmRecipeEditor *e = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(e, nullptr);
  e->setGeometry(20, 30, 798, 500);
  QCoreApplication::processEvents();
  const QRect closedAt = e->geometry();
  // No deferred delete is delivered here, so the closed editor still exists when the next one
  // opens and reads the stored geometry.
  e->close();
  TfrmRecipeEditor *again = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->geometry(), closedAt);

  // A position far beyond any screen is stored on close. The next editor is moved back onto its
  // screen, with its size limited to the available area.
  again->move(9000, 7000);
  QCoreApplication::processEvents();
  again->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TfrmRecipeEditor *third = OpenEditor(TAG_RECIPE + id);
  ASSERT_NE(third, nullptr);
  const QRect area = third->screen()->availableGeometry();
  EXPECT_TRUE(area.intersects(third->geometry())) << third->x() << "," << third->y();
  EXPECT_EQ(third->size(), closedAt.size().boundedTo(area.size()));
}

} // namespace
