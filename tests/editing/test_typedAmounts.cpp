// What the user types into the amount and number fields is what is stored:
// the drop-downs only suggest, the number fields read the whole text in the
// user's locale or refuse it.
#include "model/classRecipe.h"
#include "editing/editingControls.h"
#include "recipeEditingTestUtil.h"
#include "editing/unitDlgAdjustRecipe.h"
#include "editing/unitDlgModifyPortion.h"
#include "editing/unitFormRecipeIngrEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTest>

#include <optional>

using namespace recipeedit;

namespace {

constexpr double kTsp = 0.001302083; // the teaspoon field's factor

// Shows the dialog and types into the field as a user does (field focused,
// its text selected, keys sent), then moves the focus on with Tab.
void Type(QDialog &aDialog, QWidget *aField, const QString &aText) {
  aDialog.show();
  QApplication::setActiveWindow(&aDialog);
  aField->setFocus(Qt::TabFocusReason);
  QLineEdit *edit = aField->findChild<QLineEdit *>();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, aText);
  QTest::keyClick(edit, Qt::Key_Tab);
}

bool Accepted(QDialog &aDialog, QPushButton *aOK) {
  aDialog.setResult(0);
  aOK->click();
  return aDialog.result() == QDialog::Accepted;
}

// The line editor with an empty line loaded.
struct LineEditor {
  TFakeCatalogue catalogue;
  TfrmRecipeIngrEditor ed{&catalogue};
  LineEditor() {
    ed.BeginEdit();
    ed.SetIngrID(11);
    ed.fMsrType = QStringLiteral("MSR");
    ed.SetIngrMsr(0);
    ed.SetIngrWt(0);
    ed.EndEdit();
  }
};

// The portion dialog opened on a kind: 0 weight, 1 measure, 2 other.
struct PortionDialog {
  TdlgModifyPortion dlg;
  explicit PortionDialog(int aKind) {
    const char *type[] = {"WT", "MSR", "each"};
    dlg.SetPortion(0.0);
    dlg.SetPortionType(QString::fromLatin1(type[aKind]));
    dlg.SetAllowChangeType(true);
  }
};

class TypedAmounts : public ::testing::Test {
protected:
  void SetUp() override { ScriptUi().Reset(); }
  void TearDown() override {
    EXPECT_TRUE(ScriptUi().dialogScripts.empty());
    ScriptUi().Reset();
    QLocale::setDefault(fLocale);
  }
  QLocale fLocale;
};

// A whole number or a listed text typed into an ounce or teaspoon
// drop-down is taken as typed ("2" oz was saved as 2/3 oz, "1" as 1/16).
TEST_F(TypedAmounts, DropDownsTakeTheTypedText) {
  struct Case {
    const char *field;
    const char *typed;
    double expected;
  };
  const Case cases[] = {
      {"line oz", "2", 2 / 16.0},          {"line oz", "1", 1 / 16.0},        {"line oz", "12", 12 / 16.0},
      {"line oz", "1 1/2", 1.5 / 16.0},    {"line oz", "1/3", 0.33 / 16.0},   {"line tsp", "1", kTsp},
      {"line tsp", "2", 2 * kTsp},         {"line tsp", "2 1/2", 2.5 * kTsp}, {"portion oz", "2", 2 / 16.0},
      {"portion oz", "1", 1 / 16.0},       {"portion oz", "15", 15 / 16.0},   {"portion tsp", "1", kTsp},
      {"portion tsp", "2", 2 * kTsp},      {"adjust portion oz", "2", 2 / 16.0},
      {"adjust portion oz", "1", 1 / 16.0},
  };
  for (const Case &c : cases) {
    const QString field = QString::fromLatin1(c.field);
    const QString typed = QString::fromLatin1(c.typed);
    SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
    double got = -1;
    if (field.startsWith("line")) {
      LineEditor l;
      QComboBox *box = field.endsWith("oz") ? l.ed.editOz : l.ed.editTsp;
      Type(l.ed, box, typed);
      EXPECT_EQ(box->currentText(), typed);
      ASSERT_TRUE(Accepted(l.ed, l.ed.btnSave)) << ScriptUi().errors.join('\n').toStdString();
      got = field.endsWith("oz") ? l.ed.IngrWt() : l.ed.IngrMsr();
    } else if (field.startsWith("portion")) {
      PortionDialog p(field.endsWith("oz") ? 0 : 1);
      QComboBox *box = field.endsWith("oz") ? p.dlg.cbOz : p.dlg.cbTsp;
      Type(p.dlg, box, typed);
      EXPECT_EQ(box->currentText(), typed);
      ASSERT_TRUE(Accepted(p.dlg, p.dlg.btnOK));
      got = p.dlg.Portion();
    } else {
      vlk::TTolvaneRecipe r;
      r.SetYield(100);
      r.SetPortionType(QStringLiteral("WT"));
      r.SetPortionAmt(0.5);
      ScriptDialog<TdlgAdjustRecipe>([&](TdlgAdjustRecipe &d) {
        d.show();
        ScriptDialog<TdlgModifyPortion>([&](TdlgModifyPortion &p) {
          Type(p, p.cbOz, typed);
          p.btnOK->click();
        });
        d.btnModPortionClick();
        d.btnOK->click();
      });
      ASSERT_TRUE(RunAdjustRecipe(nullptr, QStringLiteral("Soup"), r));
      got = r.PortionAmt();
    }
    EXPECT_DOUBLE_EQ(got, c.expected);
  }
}

// Every number field reads the whole text in the user's locale, or refuses
// it with a message and keeps the dialog open ("250,5" became 2505 and
// "1e3" became 13).
TEST_F(TypedAmounts, NumberFieldsReadTheWholeTextOrRefuseIt) {
  struct Case {
    const char *field;
    const char *locale;
    const char *typed;
    std::optional<double> expected; // nullopt: refused
  };
  const Case cases[] = {
      {"adjust yield", "en_US", "250,5", std::nullopt},
      {"adjust yield", "en_US", "1e3", std::nullopt},
      {"adjust yield", "en_US", "25 0", std::nullopt},
      {"adjust yield", "en_US", "250.5", 250.5},
      {"adjust yield", "en_US", "12.", 12.0},
      {"adjust yield", "en_US", "-", std::nullopt},
      {"adjust yield", "de_DE", "250,5", 250.5},
      {"adjust yield", "de_DE", "1.000", std::nullopt},
      {"portion other", "en_US", "1,5", std::nullopt},
      {"portion other", "en_US", "1.5", 1.5},
      {"portion other", "de_DE", "1,5", 1.5},
      {"portion gal", "en_US", "2,5", std::nullopt},
      {"portion gal", "en_US", "2", 2.0},
      {"line other", "en_US", "1e3", std::nullopt},
      {"line other", "en_US", "2.25", 2.25},
      {"line lb", "en_US", "1,000", std::nullopt},
      {"line lb", "en_US", "1.5", std::nullopt},
      {"line lb", "en_US", "12", 12.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.locale + " '" + c.typed + "'");
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    ScriptUi().Reset();
    const QString field = QString::fromLatin1(c.field);
    const QString typed = QString::fromLatin1(c.typed);
    std::optional<double> got;
    QAbstractSpinBox *box = nullptr;
    QString shown;
    bool accepted = false;
    if (field == "adjust yield") {
      TdlgAdjustRecipe d;
      d.SetYield(100);
      d.ShowValues();
      box = d.editYield;
      Type(d, box, typed);
      accepted = Accepted(d, d.btnOK);
      shown = box->text();
      if (accepted)
        got = d.Yield();
    } else if (field.startsWith("portion")) {
      PortionDialog p(field == "portion gal" ? 1 : 2);
      if (field == "portion other")
        p.dlg.editOtherDesc->setText(QStringLiteral("each"));
      box = field == "portion gal" ? static_cast<QAbstractSpinBox *>(p.dlg.editGal) : p.dlg.editOtherQty;
      Type(p.dlg, box, typed);
      accepted = Accepted(p.dlg, p.dlg.btnOK);
      shown = box->text();
      if (accepted)
        got = p.dlg.Portion();
    } else {
      LineEditor l;
      box = field == "line lb" ? static_cast<QAbstractSpinBox *>(l.ed.editLb) : l.ed.editOther;
      if (field == "line other")
        l.ed.editDesc->setText(QStringLiteral("each"));
      Type(l.ed, box, typed);
      accepted = Accepted(l.ed, l.ed.btnSave);
      shown = box->text();
      if (accepted)
        got = field == "line lb" ? l.ed.IngrWt() : l.ed.IngrMsr();
    }
    EXPECT_EQ(accepted, c.expected.has_value());
    if (!c.expected) {
      EXPECT_EQ(shown, typed); // kept as typed, for the user to correct
    }
    if (c.expected) {
      ASSERT_TRUE(got.has_value());
      EXPECT_DOUBLE_EQ(*got, *c.expected);
      EXPECT_TRUE(ScriptUi().errors.isEmpty());
    } else {
      ASSERT_EQ(ScriptUi().errors.size(), 1);
      EXPECT_TRUE(ScriptUi().errors[0].contains(typed)) << ScriptUi().errors[0].toStdString();
    }
  }
}

// Enter still moves on from a drop-down whose suggestions are showing, and
// the typed text stays.
TEST_F(TypedAmounts, EnterAfterTypingMovesOnWithTheTypedText) {
  LineEditor l;
  l.ed.show();
  QApplication::setActiveWindow(&l.ed);
  l.ed.editOz->setFocus(Qt::TabFocusReason);
  l.ed.editOz->lineEdit()->selectAll();
  QTest::keyClicks(l.ed.editOz->lineEdit(), QStringLiteral("1"));
  QWidget *target = QApplication::focusWidget();
  if (QWidget *popup = QApplication::activePopupWidget())
    target = popup;
  QTest::keyClick(target, Qt::Key_Return);
  if (QApplication::focusWidget() == l.ed.editOz->lineEdit() || QApplication::focusWidget() == l.ed.editOz)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(l.ed.editOz->currentText(), QStringLiteral("1"));
  EXPECT_TRUE(QApplication::focusWidget() == l.ed.editGal ||
              QApplication::focusWidget() == l.ed.editGal->findChild<QLineEdit *>());
  ASSERT_TRUE(Accepted(l.ed, l.ed.btnSave));
  EXPECT_DOUBLE_EQ(l.ed.IngrWt(), 1 / 16.0);
}

TEST(FieldNumbers, ReadFieldNumberTable) {
  const QLocale en(QStringLiteral("en_US")), de(QStringLiteral("de_DE"));
  struct Case {
    const QLocale *locale;
    const char *text;
    bool whole;
    std::optional<double> value;
  };
  const Case cases[] = {
      {&en, "12", true, 12},      {&en, " 12 ", true, 12},    {&en, "-3", true, -3},
      {&en, "12.5", false, 12.5}, {&en, ".5", false, 0.5},    {&de, "12,5", false, 12.5},
      {&en, "12.5", true, {}},    {&en, "1,000", true, {}},   {&en, "250,5", false, {}},
      {&de, "1.000", false, {}},  {&en, "1e3", false, {}},    {&en, "1E3", false, {}},
      {&en, "", false, {}},       {&en, "-", false, {}},      {&en, "1.2.3", false, {}},
      {&en, "0x10", true, {}},    {&en, "12 5", true, {}},    {&en, "\u0661\u0662", true, {}},
  };
  for (const Case &c : cases) {
    const std::optional<double> v = ReadFieldNumber(QString::fromUtf8(c.text), *c.locale, c.whole);
    EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (v && c.value) {
      EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
    }
  }
}

} // namespace
