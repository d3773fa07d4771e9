/*
 * Drives the recipe ingredient editor dialog through a fake catalogue and the ScriptUi recorder,
 * checking what the dialog shows and what it returns. Each test loads a line through BeginEdit,
 * the setters and EndEdit, changes fields as a user would, then clicks Save and reads the line
 * back through the getters. ScriptUi records questions and errors and hands out prepared answers.
 * The fixture resets it around every test and fails any test that leaves an answer unused.
 * Table-driven cases cover the exclusion between the volume and other-unit groups, fractional
 * ounces and teaspoons, catalogue lookups and Enter navigation.
 */
#include "editing/editingControls.h"
#include "recipeEditingTestUtil.h"
#include "editing/unitFormRecipeIngrEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

using namespace recipeedit;

namespace {

class IngrEditorTest : public ::testing::Test {
protected:
  void SetUp() override { ScriptUi().Reset(); }
  void TearDown() override {
    // Every scripted answer must have been used by a question; a leftover one means the dialog
    // asked less than the test expected.
    EXPECT_TRUE(ScriptUi().answers.empty());
    ScriptUi().Reset();
  }
  // Loads a line the way the recipe editor does.
  void Load(int aID, const QString &aMsrType, double aMsr, double aWt, const QString &aIssue = {}) {
    // The setters run between BeginEdit and EndEdit, so the fields are filled once from the
    // complete line; fMsrType is assigned before the amount is set.
    ed.BeginEdit();
    ed.SetIngrID(aID);
    ed.SetIngrIssue(aIssue);
    ed.fMsrType = aMsrType;
    ed.SetIngrMsr(aMsr);
    ed.SetIngrWt(aWt);
    ed.EndEdit();
  }
  bool Save() {
    // The result is reset first so that an Accepted left by an earlier Save in the same test
    // cannot pass for this one; the click accepts only when validation succeeds.
    ed.setResult(0);
    ed.btnSave->click();
    return ed.result() == QDialog::Accepted;
  }

  TFakeCatalogue catalogue;
  // The editor is given a pointer to the catalogue; catalogue is declared first, so it is built
  // before the editor and destroyed after it.
  TfrmRecipeIngrEditor ed{&catalogue};
};

// The volume and other-unit groups exclude each other as the user types.
TEST_F(IngrEditorTest, ExclusionTable) {
  // Each case pairs what is typed with whether the volume group and the other group should stay
  // enabled afterwards.
  struct Case {
    const char *what;
    std::function<void(TfrmRecipeIngrEditor &)> type;
    bool volumeOn, otherOn;
  };
  // The other quantity blocks the volume group only when it rounds to a nonzero whole: 0.4 rounds
  // to 0, 0.5 rounds to the even 0, and 0.6 rounds to 1. A description blocks it unless it is "0".
  const Case cases[] = {
      {"nothing", [](TfrmRecipeIngrEditor &) {}, true, true},
      {"qt 2", [](TfrmRecipeIngrEditor &e) { e.editQt->setValue(2); }, true, false},
      {"qt 2 then 0", [](TfrmRecipeIngrEditor &e) { e.editQt->setValue(2); e.editQt->setValue(0); }, true, true},
      {"tsp 1/2", [](TfrmRecipeIngrEditor &e) { e.editTsp->setEditText("1/2"); }, true, false},
      {"other 0.4", [](TfrmRecipeIngrEditor &e) { e.editOther->setValue(0.4); }, true, true},
      {"other 0.5 (half to even)", [](TfrmRecipeIngrEditor &e) { e.editOther->setValue(0.5); }, true, true},
      {"other 0.6", [](TfrmRecipeIngrEditor &e) { e.editOther->setValue(0.6); }, false, true},
      {"desc 0", [](TfrmRecipeIngrEditor &e) { e.editDesc->setText("0"); }, true, true},
      {"desc each", [](TfrmRecipeIngrEditor &e) { e.editDesc->setText("each"); }, false, true},
      {"desc each then cleared", [](TfrmRecipeIngrEditor &e) { e.editDesc->setText("each"); e.editDesc->clear(); },
       true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh empty line, so typing from the previous case cannot carry
    // over.
    Load(0, "", 0, 0);
    c.type(ed);
    for (QWidget *w : std::initializer_list<QWidget *>{ed.editGal, ed.editQt, ed.editPt, ed.editCup, ed.editTbsp,
                                                       ed.editTsp})
      EXPECT_EQ(w->isEnabled(), c.volumeOn) << w->objectName().toStdString();
    EXPECT_EQ(ed.editOther->isEnabled(), c.otherOn);
    EXPECT_EQ(ed.editDesc->isEnabled(), c.otherOn);
    // A disabled group is also emptied: the other quantity reads 0 and the description is blank,
    // and a disabled teaspoon box reads "0".
    if (!c.otherOn) {
      EXPECT_EQ(ed.editOther->value(), 0.0);
      EXPECT_EQ(ed.editDesc->text(), "");
    }
    if (!c.volumeOn) {
      EXPECT_EQ(ed.editTsp->currentText(), "0");
    }
  }
}

TEST_F(IngrEditorTest, LoadingShowsTheFieldsAndUntouchedSaveReturnsTheLineAsGiven) {
  struct Case {
    const char *type;
    double msr, wt;
    int gal, qt, tbsp;
    const char *tsp, *oz, *desc;
    double other;
    bool volumeOn;
    const char *typeBack;
  };
  // In the first case 1.3 splits into 1 gallon, 1 quart (0.25) and 12 tablespoons (12 × 0.00390625
  // = 0.046875). That leaves 0.003125, about 2.4 teaspoons, shown as 2 3/8. The weight's 0.3 lb is
  // 4.8 oz, shown as 4 13/16. An untouched Save still returns 1.3 and 2.3 exactly.
  const Case cases[] = {
      {"MSR", 1.3, 2.3, 1, 1, 12, "2 3/8", "4 13/16", "", 0, true, "MSR"},
      {"MSR", 0.1, 0, 0, 0, 9, "1 13/16", "0", "", 0, true, "MSR"},
      {"each", 3, 0.5, 0, 0, 0, "0", "8", "each", 3, false, "each"},
      {"each", 0, 0, 0, 0, 0, "0", "0", "", 0, true, "each"},
      {"MSR", 0, 0, 0, 0, 0, "0", "0", "", 0, true, "MSR"},
      // An amount without a unit shows nothing, yet is not lost by opening the line.
      {"", 5, 0, 0, 0, 0, "0", "0", "", 0, true, ""},
      {"", 0, 0, 0, 0, 0, "0", "0", "", 0, true, "MSR"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.msr));
    // The issue and id are loaded in every case to check that Save passes them through unchanged;
    // id 12 names Salt in the fake catalogue.
    Load(12, c.type, c.msr, c.wt, "diced");
    EXPECT_EQ(ed.editGal->value(), c.gal);
    EXPECT_EQ(ed.editQt->value(), c.qt);
    EXPECT_EQ(ed.editTbsp->value(), c.tbsp);
    EXPECT_EQ(ed.editTsp->currentText(), c.tsp);
    EXPECT_EQ(ed.editOz->currentText(), c.oz);
    EXPECT_EQ(ed.editDesc->text(), c.desc);
    EXPECT_EQ(ed.editOther->value(), c.other);
    EXPECT_EQ(ed.editGal->isEnabled(), c.volumeOn);
    EXPECT_EQ(ed.IngrName(), "Salt");
    ASSERT_TRUE(Save());
    EXPECT_EQ(ed.IngrMsr(), c.msr);
    EXPECT_EQ(ed.IngrWt(), c.wt);
    EXPECT_EQ(ed.MsrType(), c.typeBack);
    EXPECT_EQ(ed.IngrID(), 12);
    EXPECT_EQ(ed.IngrIssue(), "diced");
  }
}

TEST_F(IngrEditorTest, TypedAmountsAreReadFromTheFields) {
  Load(11, "MSR", 0, 0);
  ed.editLb->setValue(1);
  ed.editOz->setEditText("3 1/2");
  ed.editGal->setValue(1);
  ed.editQt->setValue(1);
  ed.editTbsp->setValue(12);
  ed.editTsp->setEditText("2 3/8");
  ASSERT_TRUE(Save());
  // 1 lb plus 3.5 oz at 0.0625 each gives 1 + 0.21875.
  EXPECT_DOUBLE_EQ(ed.IngrWt(), 1.21875);
  // 1.2999739575...: the teaspoon factor is the decimal constant.
  EXPECT_DOUBLE_EQ(ed.IngrMsr(), 1.0 + 0.25 + 12 * 0.00390625 + 2 * 0.001302083 + 0.38 * 0.001302083);
  EXPECT_NEAR(ed.IngrMsr(), 1.2999739575, 1e-10);
  EXPECT_EQ(ed.MsrType(), "MSR");

  // Changing the unit keeps the exact other quantity.
  Load(11, "each", 2.125, 0);
  // Only the unit changes; the loaded 2.125 is saved as it stands, not rounded to a whole.
  ed.editDesc->setText("slice");
  ASSERT_TRUE(Save());
  EXPECT_EQ(ed.IngrMsr(), 2.125);
  EXPECT_EQ(ed.MsrType(), "slice");
}

TEST_F(IngrEditorTest, OtherQuantityWithoutUnitIsRefusedUntilDescIsGiven) {
  // 0.4 is refused as well, even though it rounds to 0 and leaves the volume group enabled.
  for (double qty : {3.0, 0.4}) {
    SCOPED_TRACE(qty);
    ScriptUi().Reset();
    Load(11, "MSR", 0, 0);
    ed.editOther->setValue(qty);
    // The refused Save leaves the dialog unaccepted and reports exactly one error, which names the
    // description.
    EXPECT_FALSE(Save());
    ASSERT_EQ(ScriptUi().errors.size(), 1);
    EXPECT_TRUE(ScriptUi().errors[0].contains("Desc"));
    ed.editDesc->setText("each");
    EXPECT_TRUE(Save());
    EXPECT_EQ(ed.IngrMsr(), qty);
    EXPECT_EQ(ed.MsrType(), "each");
  }
}

TEST_F(IngrEditorTest, UnreadableOunceOrTeaspoonTextKeepsTheDialogOpen) {
  Load(11, "MSR", 0.5, 1.5);
  // The leading "x" makes the text unreadable; the error keeps the dialog open, and the corrected
  // text then saves.
  ed.editTsp->setEditText("x 1/2");
  EXPECT_FALSE(Save());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].startsWith("The teaspoons cannot be read"));
  ed.editTsp->setEditText("1 1/2");
  EXPECT_TRUE(Save());

  ScriptUi().Reset();
  Load(11, "MSR", 0.5, 1.5);
  ed.editOz->setEditText("abc");
  EXPECT_FALSE(Save());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].startsWith("The ounces cannot be read"));
  ed.editOz->setEditText("4");
  EXPECT_TRUE(Save());
  // Replacing the ounces of the loaded 1.5 lb with 4 gives 1 + 4 × 0.0625 = 1.25.
  EXPECT_DOUBLE_EQ(ed.IngrWt(), 1.25);
}

TEST_F(IngrEditorTest, TeaspoonFractionOutsideTheListIsRefused) {
  // Such a fraction would count as no teaspoons at all.
  for (const char *tsp : {"1/5", "2 2/4", "1 1/2 x"}) {
    SCOPED_TRACE(tsp);
    ScriptUi().Reset();
    Load(11, "MSR", 0, 0);
    ed.editTsp->setEditText(tsp);
    EXPECT_FALSE(Save());
    ASSERT_EQ(ScriptUi().errors.size(), 1);
    EXPECT_TRUE(ScriptUi().errors[0].startsWith("The teaspoons cannot be read"));
  }
  // "2 1/3" is in the list, and its fraction counts as 0.33 of a teaspoon, just as 3/8 counted as
  // 0.38 above.
  ed.editTsp->setEditText("2 1/3");
  EXPECT_TRUE(Save());
  EXPECT_DOUBLE_EQ(ed.IngrMsr(), 2 * 0.001302083 + 0.33 * 0.001302083);

  // The same for ounces.
  for (const char *oz : {"1/5", "3 2/4", "3-1/5 oz"}) {
    SCOPED_TRACE(oz);
    ScriptUi().Reset();
    Load(11, "MSR", 0, 0);
    ed.editOz->setEditText(oz);
    EXPECT_FALSE(Save());
    ASSERT_EQ(ScriptUi().errors.size(), 1);
    EXPECT_TRUE(ScriptUi().errors[0].startsWith("The ounces cannot be read"));
  }
  // The dash form with a trailing "oz" is accepted for a listed fraction, giving 3.5 oz; the same
  // form with 1/5 was refused.
  ed.editOz->setEditText("3-1/2 oz");
  EXPECT_TRUE(Save());
  EXPECT_DOUBLE_EQ(ed.IngrWt(), 3.5 * 0.0625);
}

TEST_F(IngrEditorTest, PickingFromTheListAfterTypingAsksNothing) {
  // "Sxx" matches no catalogue name, so closing the list on it would ask about adding it; picking
  // row 1, Salt, must ask nothing.
  Load(0, "", 0, 0);
  ed.show();
  ed.editIngredient->setFocus();
  QTest::keyClicks(ed.editIngredient->lineEdit(), "Sxx");
  ed.editIngredient->showPopup();
  QAbstractItemView *view = ed.editIngredient->view();
  ASSERT_TRUE(view->isVisible());
  const QModelIndex salt = view->model()->index(1, 0);
  view->setCurrentIndex(salt);
  // A real click on the row's centre goes through the popup's own handling, which setting the
  // current index alone does not.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(salt).center());
  QApplication::processEvents();
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
  EXPECT_EQ(ed.IngrName(), "Salt");
  EXPECT_EQ(ed.IngrID(), 12);

  // Closing the list over a new name still asks, once.
  ed.editIngredient->setEditText("Saffron");
  ed.editIngredient->showPopup();
  ed.editIngredient->hidePopup();
  // The answer is scripted after hidePopup and before processEvents, so the question comes from a
  // queued event and not from inside hidePopup.
  ScriptUi().answers = {vlk::TModalResult::No};
  QApplication::processEvents();
  EXPECT_EQ(ScriptUi().questions, QStringList{"Saffron is not in the database.  Would you like to add it?"});
  EXPECT_EQ(ed.IngrID(), 0);
  ed.hide();
}

TEST_F(IngrEditorTest, NegativeValuesBecomeZero) {
  // The spin boxes clamp at zero, so an other quantity of -2 becomes 0 and leaves the volume group
  // enabled.
  Load(11, "MSR", 0, 0);
  ed.editLb->setValue(-3);
  ed.editGal->setValue(-1);
  ed.editTbsp->setValue(-2);
  EXPECT_EQ(ed.editLb->value(), 0);
  EXPECT_EQ(ed.editGal->value(), 0);
  EXPECT_EQ(ed.editTbsp->value(), 0);
  Load(11, "MSR", 0, 0);
  ed.editOther->setValue(-2);
  EXPECT_EQ(ed.editOther->value(), 0.0);
  EXPECT_TRUE(ed.editGal->isEnabled());
}

TEST_F(IngrEditorTest, NameNotInCatalogueIsOfferedForAdding) {
  const QString question = "Saffron is not in the database.  Would you like to add it?";
  // No: the typed name stays with id 0.
  Load(0, "", 0, 0);
  // The trailing space is left out of the question but kept in the saved name.
  ed.editIngredient->setEditText("Saffron ");
  ScriptUi().answers = {vlk::TModalResult::No};
  ed.editIngredientCloseUp();
  EXPECT_EQ(ScriptUi().questions, QStringList{question});
  EXPECT_EQ(ed.IngrID(), 0);
  ASSERT_TRUE(Save()); // asked once already
  EXPECT_EQ(ed.IngrName(), "Saffron ");
  EXPECT_TRUE(catalogue.inserted.isEmpty());

  // Yes, asked by Save when the list was never closed: added and selected.
  ScriptUi().Reset();
  Load(0, "", 0, 0);
  ed.editIngredient->setEditText("Saffron");
  ScriptUi().answers = {vlk::TModalResult::Yes};
  // With no earlier close-up, Save asks the question itself; the fake catalogue gives the inserted
  // name id 77.
  ASSERT_TRUE(Save());
  EXPECT_EQ(ScriptUi().questions, QStringList{question});
  EXPECT_EQ(catalogue.inserted, QStringList{"Saffron"});
  EXPECT_EQ(ed.IngrID(), 77);
  EXPECT_EQ(ed.IngrName(), "Saffron");

  // Known names (any case) ask nothing.
  ScriptUi().Reset();
  Load(0, "", 0, 0);
  // Lowercase "flour" matches the catalogue entry with id 11.
  ed.editIngredient->setEditText("flour");
  ed.editIngredientCloseUp();
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
  EXPECT_EQ(ed.IngrID(), 11);
}

TEST_F(IngrEditorTest, LineNotInCatalogueKeepsItsNameWhenEdited) {
  // Here the name is set directly with id 0; Save keeps it and asks nothing, unlike an unknown
  // name that is typed in.
  ed.BeginEdit();
  ed.SetIngrID(0);
  ed.SetIngrName("Grandma's spice");
  ed.fMsrType = "MSR";
  ed.SetIngrMsr(0);
  ed.SetIngrWt(0);
  ed.EndEdit();
  ASSERT_TRUE(Save());
  EXPECT_EQ(ed.IngrName(), "Grandma's spice");
  EXPECT_EQ(ed.IngrID(), 0);
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
}

TEST_F(IngrEditorTest, EnterOrder) {
  Load(11, "MSR", 0, 0);
  auto &e = ed;
  const std::pair<QWidget *, QWidget *> forward[] = {
      {e.editIngredient, e.editIssue}, {e.editIssue, e.editLb}, {e.editLb, e.editOz},    {e.editOz, e.editGal},
      {e.editGal, e.editQt},           {e.editQt, e.editPt},    {e.editPt, e.editCup},   {e.editCup, e.editTbsp},
      {e.editTbsp, e.editTsp},         {e.editTsp, e.editOther}, {e.editOther, e.editDesc}, {e.editDesc, e.editIngredient}};
  // NextField returns the field that Enter would move to; the forward order wraps from Desc back
  // to the ingredient.
  for (const auto &[from, to] : forward)
    EXPECT_EQ(e.NextField(from, false), to) << from->objectName().toStdString();
  const std::pair<QWidget *, QWidget *> backward[] = {
      {e.editIngredient, e.editDesc}, {e.editIssue, e.editIngredient}, {e.editLb, e.editIssue}, {e.editOz, e.editLb},
      {e.editGal, e.editOz},          {e.editTsp, e.editTbsp},         {e.editOther, e.editTsp}, {e.editDesc, e.editOther}};
  for (const auto &[from, to] : backward)
    EXPECT_EQ(e.NextField(from, true), to) << from->objectName().toStdString();

  // Volume in use: the other group is skipped.
  e.editGal->setValue(1);
  EXPECT_EQ(e.NextField(e.editTsp, false), e.editIngredient);
  EXPECT_EQ(e.NextField(e.editIngredient, true), e.editTsp);
  // Other in use: the volume group is skipped.
  e.editGal->setValue(0);
  // A description disables the volume group, so ounces lead straight to Other.
  e.editDesc->setText("each");
  EXPECT_EQ(e.NextField(e.editOz, false), e.editOther);
  EXPECT_EQ(e.NextField(e.editOther, true), e.editOz);
}

} // namespace

namespace {

// Enter and Shift+Enter as the user presses them in the focused field.
TEST(IngrEditorKeys, EnterMovesTheFocus) {
  // This test runs without the fixture because the dialog must be shown and active for real key
  // clicks to find a focus widget.
  ScriptUi().Reset();
  TFakeCatalogue catalogue;
  TfrmRecipeIngrEditor ed(&catalogue);
  ed.BeginEdit();
  ed.SetIngrID(11);
  ed.fMsrType = "MSR";
  ed.SetIngrMsr(0);
  ed.SetIngrWt(0);
  ed.EndEdit();
  ed.show();
  QApplication::setActiveWindow(&ed);
  // Sends Return to whatever holds focus at that moment, so each press starts from where the
  // previous press moved it.
  auto press = [](Qt::KeyboardModifiers aMods) {
    QWidget *w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Return, aMods);
  };
  ed.editIngredient->setFocus();
  press(Qt::NoModifier);
  EXPECT_EQ(QApplication::focusWidget(), ed.editIssue);
  press(Qt::NoModifier);
  // Focus can land on a child of a spin box or combo box, such as its line edit, hence the
  // ancestor check.
  EXPECT_TRUE(ed.editLb->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == ed.editLb);
  press(Qt::NoModifier);
  EXPECT_TRUE(ed.editOz->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == ed.editOz);
  press(Qt::ShiftModifier);
  EXPECT_TRUE(ed.editLb->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == ed.editLb);
  // Enter never closes the dialog.
  EXPECT_TRUE(ed.isVisible());
  // A result still at 0 shows that Enter accepted nothing.
  EXPECT_EQ(ed.result(), 0);
}

} // namespace
