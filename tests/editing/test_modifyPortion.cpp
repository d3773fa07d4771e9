/*
 * Checks TdlgModifyPortion, which edits a portion as a weight in pounds and ounces, as a measure
 * in gallons down to teaspoons, or as a quantity of another unit with its own description. Each
 * test prepares the dialog, possibly types into fields, clicks OK, and reads Portion and
 * PortionType. The preparation sets, in order, the liquid flag, the amount, the type, and whether
 * the kind may change. An amount that cannot be read is reported through the scripted UI's error
 * list; the dialog is not accepted and keeps its previous values. The fixture resets the scripted
 * UI around each test.
 */
#include "editing/editingControls.h"
#include "recipeEditingTestUtil.h"
#include "editing/unitDlgModifyPortion.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace recipeedit;

namespace {

class PortionTest : public ::testing::Test {
protected:
  void SetUp() override { ScriptUi().Reset(); }
  void TearDown() override { ScriptUi().Reset(); }
  // Opens the way the recipe editor does.
  void Open(double aPortion, const QString &aType, bool aLiquid = false, bool aAllow = true) {
    dlg.SetIsLiquid(aLiquid);
    dlg.SetPortion(aPortion);
    dlg.SetPortionType(aType);
    dlg.SetAllowChangeType(aAllow);
  }
  bool OK() {
    // Clearing the result first means a refused OK reads as not accepted, instead of showing an
    // Accepted left over from an earlier click.
    dlg.setResult(0);
    dlg.btnOK->click();
    return dlg.result() == QDialog::Accepted;
  }
  // 0 is weight, 1 is measure and 2 is other.
  int Kind() const { return dlg.rbWeight->isChecked() ? 0 : dlg.rbMeasure->isChecked() ? 1 : 2; }

  TdlgModifyPortion dlg;
};

// A freshly built dialog starts on measure, with its weight panel hidden and zeros in both
// fraction boxes.
TEST_F(PortionTest, CreationShowsMeasure) {
  EXPECT_EQ(Kind(), 1);
  EXPECT_FALSE(dlg.pnlWT->isVisibleTo(&dlg));
  EXPECT_TRUE(dlg.pnlMsr->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.cbOz->currentText(), "0");
  EXPECT_EQ(dlg.cbTsp->currentText(), "0");
  EXPECT_EQ(dlg.windowTitle(), "Modify Portion Size");
}

// Openings and what OK without changes gives back.
TEST_F(PortionTest, OpeningsTable) {
  struct Case {
    double portion;
    const char *type;
    int kind;
    int lb;
    const char *oz;
    int gal, qt, tbsp;
    const char *tsp;
    double other;
    const char *desc;
  };
  // Worked cases: 2.3 WT is 2 lb plus 0.3 × 16 = 4.8 oz, shown as the nearest sixteenth, 4 13/16.
  // Measures are in gallons, so 0.25 is 1 qt, and 1.3 is 1 gal, 1 qt, 12 tbsp and 2 3/8 tsp. A
  // slice count of 2.126 shows as 2.13.
  const Case cases[] = {
      {0.5, "WT", 0, 0, "8", 0, 0, 0, "0", 0, ""},
      {2.3, "WT", 0, 2, "4 13/16", 0, 0, 0, "0", 0, ""},
      {0.25, "MSR", 1, 0, "0", 0, 1, 0, "0", 0, ""},
      {1.3, "MSR", 1, 0, "0", 1, 1, 12, "2 3/8", 0, ""},
      {2, "slice", 2, 0, "0", 0, 0, 0, "0", 2, "slice"},
      {2.126, "slice", 2, 0, "0", 0, 0, 0, "0", 2.13, "slice"},
      // No type: the amount sits in the hidden other fields, measure shows.
      {5, "", 1, 0, "0", 0, 0, 0, "0", 5, ""},
      {0, "MSR", 1, 0, "0", 0, 0, 0, "0", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.portion));
    TdlgModifyPortion d;
    d.SetIsLiquid(true);
    d.SetPortion(c.portion);
    d.SetPortionType(c.type);
    d.SetAllowChangeType(true);
    EXPECT_EQ(d.rbWeight->isChecked(), c.kind == 0);
    EXPECT_EQ(d.rbMeasure->isChecked(), c.kind == 1);
    EXPECT_EQ(d.rbOther->isChecked(), c.kind == 2);
    EXPECT_EQ(d.editPounds->value(), c.lb);
    EXPECT_EQ(d.cbOz->currentText(), c.oz);
    EXPECT_EQ(d.editGal->value(), c.gal);
    EXPECT_EQ(d.editQt->value(), c.qt);
    EXPECT_EQ(d.editTbsp->value(), c.tbsp);
    EXPECT_EQ(d.cbTsp->currentText(), c.tsp);
    EXPECT_DOUBLE_EQ(d.editOtherQty->value(), c.other);
    EXPECT_EQ(d.editOtherDesc->text(), c.desc);
    d.setResult(0);
    d.btnOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // Untouched amounts come back exactly (no drift through the fields).
    EXPECT_EQ(d.Portion(), c.portion);
    EXPECT_EQ(d.PortionType(), c.type);
    EXPECT_TRUE(d.IsLiquid());
  }
}

// 1 lb 3 1/2 oz is 1 + 3.5 / 16 = 1.21875 lb. 1 qt is 0.25 gal and 1 cup is 0.0625 gal.
TEST_F(PortionTest, ResultsOfTypedAmounts) {
  struct Case {
    const char *what;
    std::function<void(TdlgModifyPortion &)> type;
    double portion;
    const char *portionType;
  };
  const Case cases[] = {
      {"weight 1 lb 3 1/2 oz",
       [](TdlgModifyPortion &d) {
         d.rbWeight->click();
         d.editPounds->setValue(1);
         d.cbOz->setEditText("3 1/2");
       },
       1.21875, "WT"},
      {"measure 1 qt", [](TdlgModifyPortion &d) { d.editQt->setValue(1); }, 0.25, "MSR"},
      {"measure 1 cup 1 tsp",
       [](TdlgModifyPortion &d) {
         d.editCup->setValue(1);
         d.cbTsp->setCurrentText("1");
       },
       0.0625 + 0.001302083, "MSR"},
      {"other 3 each",
       [](TdlgModifyPortion &d) {
         d.rbOther->click();
         d.editOtherQty->setValue(3);
         d.editOtherDesc->setText("each");
       },
       3, "each"},
      {"other emptied", [](TdlgModifyPortion &d) { d.rbOther->click(); }, 0, ""},
      {"kind switched away and back keeps typed values",
       [](TdlgModifyPortion &d) {
         // The 2 qt remain after the switch to weight and back, giving 0.5 gal, and the 4 lb typed
         // meanwhile are ignored.
         d.editQt->setValue(2);
         d.rbWeight->click();
         d.editPounds->setValue(4);
         d.rbMeasure->click();
       },
       0.5, "MSR"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TdlgModifyPortion d;
    // Every case starts from measure with empty amounts.
    d.SetPortionType("MSR");
    c.type(d);
    d.setResult(0);
    d.btnOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(d.Portion(), c.portion);
    EXPECT_EQ(d.PortionType(), c.portionType);
  }
}

// Here only the weight panel is typed in before going back to measure.
TEST_F(PortionTest, TypingInAnotherPanelLeavesTheShownAmountExact) {
  // 1.3 gal read back through its fields would give 1.2999739575.
  Open(1.3, "MSR");
  dlg.rbWeight->click();
  dlg.editPounds->setValue(1);
  dlg.rbMeasure->click();
  ASSERT_TRUE(OK());
  EXPECT_EQ(dlg.Portion(), 1.3);
  EXPECT_EQ(dlg.PortionType(), "MSR");
}

TEST_F(PortionTest, FixedKindStillLetsTheUnitChange) {
  // With the kind fixed the radio buttons are disabled, but the unit description can still be
  // edited.
  Open(2, "slice", false, false);
  for (QRadioButton *rb : {dlg.rbWeight, dlg.rbMeasure, dlg.rbOther})
    EXPECT_FALSE(rb->isEnabled());
  EXPECT_EQ(dlg.gbType->toolTip(), "To change the type please use the recipe editor.");
  dlg.editOtherDesc->setText("piece");
  ASSERT_TRUE(OK());
  EXPECT_EQ(dlg.Portion(), 2);
  EXPECT_EQ(dlg.PortionType(), "piece");
  dlg.SetAllowChangeType(true);
  EXPECT_TRUE(dlg.rbWeight->isEnabled());
  EXPECT_EQ(dlg.gbType->toolTip(), "");
}

// "x" cannot be read as teaspoons, so OK reports one error and the old amount and type stay. Once
// the field is corrected to "0", OK accepts.
TEST_F(PortionTest, ConversionErrorKeepsDialogOpenAndValues) {
  Open(0.25, "MSR");
  dlg.cbTsp->setEditText("x");
  EXPECT_FALSE(OK());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].startsWith("The portion amount cannot be read"));
  EXPECT_EQ(dlg.Portion(), 0.25);
  EXPECT_EQ(dlg.PortionType(), "MSR");
  dlg.cbTsp->setEditText("0");
  EXPECT_TRUE(OK());
  EXPECT_EQ(dlg.Portion(), 0.25);
}

// Fractions outside the dropdown's list are refused, both in teaspoons and in ounces.
TEST_F(PortionTest, TeaspoonFractionOutsideTheListIsRefused) {
  Open(0.25, "MSR");
  dlg.cbTsp->setEditText("1 1/5");
  EXPECT_FALSE(OK());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].startsWith("The portion amount cannot be read"));
  EXPECT_EQ(dlg.Portion(), 0.25);

  // Clears the first error so the ounce case is counted on its own.
  ScriptUi().Reset();
  dlg.rbWeight->click();
  dlg.cbOz->setEditText("1/5");
  EXPECT_FALSE(OK());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_EQ(dlg.Portion(), 0.25);
}

// A quantity typed without a unit is refused, and the error names the description field. After a
// unit is added, both are accepted.
TEST_F(PortionTest, OtherQuantityNeedsItsUnit) {
  Open(0.5, "WT");
  dlg.rbOther->click();
  dlg.editOtherQty->setValue(4);
  EXPECT_FALSE(OK());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].contains("Desc"));
  EXPECT_EQ(dlg.Portion(), 0.5);
  dlg.editOtherDesc->setText("slice");
  EXPECT_TRUE(OK());
  EXPECT_EQ(dlg.Portion(), 4);
  EXPECT_EQ(dlg.PortionType(), "slice");
}

// The spin edits turn negative input into zero.
TEST_F(PortionTest, NegativeSpinValuesBecomeZero) {
  Open(0.25, "MSR");
  for (TIntEdit *e : {dlg.editPounds, dlg.editGal, dlg.editQt, dlg.editPt, dlg.editCup, dlg.editTbsp}) {
    e->setValue(-4);
    EXPECT_EQ(e->value(), 0) << e->objectName().toStdString();
  }
}

} // namespace
