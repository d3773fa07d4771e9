/*
 * Drives the recipe-adjust dialog end to end. AdjustPortionText is first checked on its own
 * against a table. Each AdjustTest then queues scripts for TdlgAdjustRecipe, and nested ones for
 * TdlgModifyPortion, through ScriptDialog before calling RunAdjustRecipe. Afterwards it checks the
 * recipe's yield, portion, ingredient amounts and unsaved flag. A nested script is queued inside
 * the outer handler before the button that opens the inner dialog is clicked. Errors the code
 * reports are collected in ScriptUi().errors, so tests assert on their exact text.
 */
#include "model/classRecipe.h"
#include "editing/editingControls.h"
#include "recipeEditingTestUtil.h"
#include "editing/unitDlgAdjustRecipe.h"
#include "editing/unitDlgModifyPortion.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QRadioButton>

using namespace recipeedit;

namespace {

// The expected strings show WT amounts read as pounds and MSR amounts as gallons. Each amount is
// split into whole larger units, with the rest shown as a sixteenths fraction of the smallest
// unit. For example, WT 2.3 is 2 lb plus 0.3 × 16 = 4.8 oz, written 4 13/16 oz. MSR 1.3 is 1 Gal
// plus 1.2 Qts; the 0.2 Qts left is 12.8 Tbsp, and 0.8 Tbsp is 2.4 Tsp, written 2 3/8 Tsp. MSR
// text starts with a space and WT text does not; a zero amount gives an empty string.
TEST(AdjustTexts, DialogPortionTexts) {
  struct Case {
    const char *type;
    double amount;
    const char *text;
  };
  // A padded " WT " still reads as weight. An unknown type such as slice prints the amount
  // followed by the type word, and a blank type prints nothing. The scaled rows multiply by 9/100
  // and then 100/9, or add tiny offsets, so the amount lands just off a whole unit. Each must
  // round to that unit with no stray fraction; for example, 4.996/16 lb is 4.996 oz and must read
  // 5 oz.
  const Case cases[] = {
      {"MSR", 1.3, " 1 Gal 1 Qts 12 Tbsp 2 3/8 Tsp"},
      {"MSR", 0.25, " 1 Qts"},
      {"MSR", 0.0625 + 2 * 0.00390625, " 1 Cup 2 Tbsp"},
      {"MSR", 0, ""},
      {"WT", 2.3, "2 lb 4 13/16 oz"},
      {"WT", 0.5, "8 oz"},
      {"WT", 3, "3 lb"},
      {"WT", 0, ""},
      {" WT ", 0.5, "8 oz"},
      // Scaled amounts: noise beside a whole ounce or teaspoon, no unit word alone.
      {"WT", 1.0 * (9.0 / 100.0) * (100.0 / 9.0), "1 lb"},
      {"WT", 1.0 + 1e-9, "1 lb"},
      {"WT", 1.0 - 1e-12, "1 lb"},
      {"WT", 3.0 / 16.0 + 1e-8, "3 oz"},
      {"WT", 4.996 / 16.0, "5 oz"},
      {"MSR", 1.0 / 16.0 * (9.0 / 100.0) * (100.0 / 9.0), " 1 Cup"},
      {"MSR", 11.0 / 256.0 + 1e-7, " 11 Tbsp"},
      {"slice", 2, "2 slice"},
      {"", 2, ""},
      {"  ", 2, ""},
  };
  // The streamed type and amount name the failing row, since the table rows carry no other label.
  for (const Case &c : cases)
    EXPECT_EQ(AdjustPortionText(c.type, c.amount), c.text) << c.type << " " << c.amount;
}

// Every test starts from the same recipe: yield 100, a 0.5 lb (8 oz) weight portion, and two lines
// of 10 WT/2 Msr and 3 WT/0.5 Msr. A scale factor f therefore turns the first line into 10f WT and
// 2f Msr.
class AdjustTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ScriptUi is shared by all tests, so it is reset before any dialog script is queued.
    ScriptUi().Reset();
    recipe.SetYield(100);
    recipe.SetPortionAmt(0.5);
    recipe.SetPortionType("WT");
    for (auto [wt, msr] : {std::pair{10.0, 2.0}, std::pair{3.0, 0.5}}) {
      auto *line = new vlk::TIngredient;
      line->Ingr_WT = wt;
      line->Ingr_Msr = msr;
      recipe.Ingredients().Add(line);
    }
    // Cleared after every setter above, so the flag starts false and any later true comes from the
    // adjustment.
    recipe.SetNeedToSave(false);
  }
  void TearDown() override {
    // A script still queued here means its dialog never opened, which fails the test; Reset then
    // clears the shared state.
    EXPECT_TRUE(ScriptUi().dialogScripts.empty());
    ScriptUi().Reset();
  }
  vlk::TTolvaneRecipe recipe;
};

// Halving the yield from 100 to 50 gives a factor of 0.5. Line one goes from 10 to 5 WT and from 2
// to 1 Msr, and line two from 3 to 1.5 WT, while the per-portion amount stays 0.5 lb. The portion
// field shows 8 oz and is disabled, so it can only change through the Modify Portion dialog.
TEST_F(AdjustTest, YieldOfFiftyHalvesTheLines) {
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    EXPECT_EQ(d.lblTitle->text(), "T1 - Soup");
    EXPECT_EQ(d.editYield->value(), 100);
    EXPECT_EQ(d.editPortion->text(), "8 oz");
    EXPECT_FALSE(d.editPortion->isEnabled());
    d.editYield->setValue(50);
    d.btnOK->click();
  });
  // RunAdjustRecipe returns true after OK, and false after Cancel or when the recipe has no
  // positive yield.
  ASSERT_TRUE(RunAdjustRecipe(nullptr, "T1 - Soup", recipe));
  EXPECT_EQ(recipe.Yield(), 50);
  EXPECT_EQ(recipe.PortionAmt(), 0.5);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 5);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_Msr, 1);
  EXPECT_EQ(recipe.Ingredients()[1]->Ingr_WT, 1.5);
  // Shown at once; saved only when the user saves.
  EXPECT_TRUE(recipe.NeedToSave());
}

// Choosing 4 oz against the old 8 oz portion gives a factor of 4/8 = 0.5 at an unchanged yield of
// 100. The first line's 10 WT becomes 5, and the stored portion amount becomes 0.25 lb.
TEST_F(AdjustTest, NewPortionScalesByPortionAndYield) {
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    // Queued inside the outer script so it is waiting when btnModPortion opens the portion dialog
    // below.
    ScriptDialog<TdlgModifyPortion>([](TdlgModifyPortion &p) {
      // The kind is fixed when the tabs open the dialog.
      EXPECT_FALSE(p.rbMeasure->isEnabled());
      // The weight option matches the recipe's WT portion type.
      EXPECT_TRUE(p.rbWeight->isChecked());
      p.cbOz->setEditText("4");
      p.btnOK->click();
    });
    d.btnModPortion->click();
    EXPECT_EQ(d.editPortion->text(), "4 oz");
    d.btnOK->click();
  });
  ASSERT_TRUE(RunAdjustRecipe(nullptr, "Soup", recipe));
  EXPECT_EQ(recipe.Yield(), 100);
  EXPECT_EQ(recipe.PortionAmt(), 0.25);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 5);
}

// With no portion amount or type, the portion field is empty and only the yield ratio applies:
// 200/100 = 2 turns 10 WT into 20.
TEST_F(AdjustTest, NoPortionAdjustsTheYieldOnly) {
  recipe.SetPortionAmt(0);
  recipe.SetPortionType("");
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    EXPECT_EQ(d.editPortion->text(), "");
    d.editYield->setValue(200);
    d.btnOK->click();
  });
  ASSERT_TRUE(RunAdjustRecipe(nullptr, "Soup", recipe));
  EXPECT_EQ(recipe.Yield(), 200);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 20);
}

TEST_F(AdjustTest, ZeroYieldIsRefusedAndNegativeTypingBecomesZero) {
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    d.editYield->setValue(-5);
    EXPECT_EQ(d.editYield->value(), 0);
    d.btnOK->click();
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(d.isVisible());
    d.editYield->setValue(25);
    d.btnOK->click();
  });
  ASSERT_TRUE(RunAdjustRecipe(nullptr, "Soup", recipe));
  EXPECT_EQ(ScriptUi().errors, QStringList{"Please enter a yield greater than 0."});
  EXPECT_EQ(recipe.Yield(), 25);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 2.5);
}

// Every new recipe starts with yield 0: scaling it by the new yield itself
// turned 5 Gal of stock into 250 Gal.
TEST_F(AdjustTest, ARecipeWithoutAYieldIsNotScaled) {
  for (double yield : {0.0, -3.0}) {
    SCOPED_TRACE(yield);
    // Reset on every pass so the error list holds only this pass's message.
    ScriptUi().Reset();
    recipe.SetYield(yield);
    recipe.SetNeedToSave(false);
    EXPECT_FALSE(RunAdjustRecipe(nullptr, "Stock", recipe)); // no dialog is scripted: none may open
    EXPECT_EQ(ScriptUi().errors, QStringList{"Set the recipe's yield before scaling it."});
    EXPECT_EQ(recipe.Yield(), yield);
    EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 10);
    EXPECT_EQ(recipe.Ingredients()[0]->Ingr_Msr, 2);
    EXPECT_FALSE(recipe.NeedToSave());
  }
}

// Cancel discards the typed yield of 10: RunAdjustRecipe returns false, the yield stays 100 and
// the recipe is not marked changed.
TEST_F(AdjustTest, CancelChangesNothing) {
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    d.editYield->setValue(10);
    d.btnCancel->click();
  });
  EXPECT_FALSE(RunAdjustRecipe(nullptr, "Soup", recipe));
  EXPECT_EQ(recipe.Yield(), 100);
  EXPECT_FALSE(recipe.NeedToSave());
}

} // namespace

namespace {

// Return in the yield field moves focus onward instead of accepting, so the dialog stays open.
// Choosing 12 oz against the old 8 oz gives a factor of 1.5, so 10 WT becomes 15 and the portion
// becomes 0.75 lb. No second portion script is queued, so the double-click outside the field must
// open nothing.
TEST_F(AdjustTest, DoubleClickOnThePortionFieldAndEnterInTheYield) {
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    QApplication::setActiveWindow(&d);
    d.editYield->setFocus();
    QTest::keyClick(d.editYield, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), d.editYield);
    EXPECT_TRUE(d.isVisible());
    ScriptDialog<TdlgModifyPortion>([](TdlgModifyPortion &p) {
      p.cbOz->setEditText("12");
      p.btnOK->click();
    });
    // The field's geometry is relative to its parent, so its centre is a valid point in GroupBox1
    // and the double-click lands on the portion field.
    const QPoint inside = d.editPortion->geometry().center();
    QTest::mouseDClick(d.GroupBox1, Qt::LeftButton, {}, inside);
    EXPECT_EQ(d.editPortion->text(), "12 oz");
    // Outside the field nothing opens.
    QTest::mouseDClick(d.GroupBox1, Qt::LeftButton, {}, QPoint(2, 2));
    // Escape does not cancel.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.btnOK->click();
  });
  ASSERT_TRUE(RunAdjustRecipe(nullptr, "Soup", recipe));
  EXPECT_EQ(recipe.PortionAmt(), 0.75);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 15);
}

// The portion type stays WT but its amount is 0, so there is no old portion to scale from. Picking
// 4 oz still lets RunAdjustRecipe return true, yet exactly one error is reported and neither the
// yield nor the 10 WT line changes.
TEST_F(AdjustTest, NewPortionForARecipeWithoutPortionIsReported) {
  recipe.SetPortionAmt(0);
  recipe.SetNeedToSave(false);
  ScriptDialog<TdlgAdjustRecipe>([](TdlgAdjustRecipe &d) {
    d.show();
    ScriptDialog<TdlgModifyPortion>([](TdlgModifyPortion &p) {
      p.cbOz->setEditText("4");
      p.btnOK->click();
    });
    d.btnModPortion->click();
    d.btnOK->click();
  });
  ASSERT_TRUE(RunAdjustRecipe(nullptr, "Soup", recipe));
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_EQ(recipe.Yield(), 100);
  EXPECT_EQ(recipe.Ingredients()[0]->Ingr_WT, 10);
}

} // namespace
