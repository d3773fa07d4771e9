// Keys and look shared by the editing windows: Ctrl+Enter in every dialog,
// the recipe editor's command keys, the desktop's font and layouts that fit it.
#include "editing/editingControls.h"
#include "recipeEditingTestUtil.h"
#include "shell/unitDialogKeys.h"
#include "editing/unitDlgAdjustRecipe.h"
#include "editing/unitDlgModifyPortion.h"
#include "shell/unitDlgTitleEdit.h"
#include "editing/unitFormRecipeEditor.h"
#include "editing/unitFormRecipeIngrEditor.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using namespace recipeedit;

namespace {

void Activate(QWidget *aWindow, QWidget *aFocus) {
  aWindow->show();
  aWindow->activateWindow();
  QApplication::setActiveWindow(aWindow);
  EXPECT_TRUE(QTest::qWaitForWindowActive(aWindow));
  aFocus->setFocus();
  QCoreApplication::processEvents();
}

// Ctrl+Enter accepts each dialog from a field where Enter means "next field"
// (or nothing), and the accepting button's tooltip says so.
TEST(DialogKeys, CtrlEnterAcceptsEveryDialogFromAnyField) {
  TDialogKeys::Install();
  TFakeCatalogue catalogue;
  struct Case {
    const char *name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char *field;
  };
  const Case cases[] = {
      {"rename", [] { return std::make_unique<TdlgTitleEdit>(); }, "editTolvID"},
      {"ingredient line",
       [&catalogue] {
         auto d = std::make_unique<TfrmRecipeIngrEditor>(&catalogue);
         d->BeginEdit();
         d->SetIngrID(11);
         d->EndEdit();
         return std::unique_ptr<QDialog>(std::move(d));
       },
       "editLb"},
      {"portion",
       [] {
         auto d = std::make_unique<TdlgModifyPortion>();
         d->SetPortion(0.5);
         d->SetPortionType("WT");
         return std::unique_ptr<QDialog>(std::move(d));
       },
       "editPounds"},
      {"adjust",
       [] {
         auto d = std::make_unique<TdlgAdjustRecipe>();
         d->SetYield(100);
         return std::unique_ptr<QDialog>(std::move(d));
       },
       "editYield"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> d = c.make();
    auto *field = d->findChild<QWidget *>(c.field);
    ASSERT_NE(field, nullptr);
    Activate(d.get(), field);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : field;
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    QPushButton *accept = TDialogKeys::AcceptButton(d.get());
    ASSERT_NE(accept, nullptr);
    EXPECT_TRUE(accept->toolTip().endsWith("(Ctrl+Enter)")) << accept->toolTip().toStdString();
  }
}

class EditorKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    ScriptUi().Reset();
    vlk::TTolvaneRecipe item;
    item.SetTitle("Soup");
    for (int id : {11, 12}) {
      auto *line = new vlk::TIngredient;
      line->SetIngr_ID(id);
      line->SetIngr_Name(id == 11 ? "Flour" : "Salt");
      line->Ingr_WT = 1;
      item.Ingredients().Add(line);
    }
    item.SetNeedToSave(false);
    ed = std::make_unique<TfrmRecipeEditor>(&catalogue, nullptr);
    ed->setAttribute(Qt::WA_DeleteOnClose, false);
    ed->HostCalls.Save = [this](TfrmTabs *, qint64) {
      calls << "Save";
      ed->SetNeedToSave(false);
    };
    ed->LoadData(nullptr, item);
  }
  void TearDown() override {
    ed.reset();
    EXPECT_TRUE(ScriptUi().answers.empty());
    EXPECT_TRUE(ScriptUi().dialogScripts.empty());
    ScriptUi().Reset();
  }
  TFakeCatalogue catalogue;
  std::unique_ptr<TfrmRecipeEditor> ed;
  QStringList calls;
};

// Which key does what where: the line commands only in the grid, so Ins
// and Del keep their text meaning in the fields; the others from anywhere.
TEST_F(EditorKeysTest, CommandKeysAndWhereTheyAct) {
  struct Case {
    const char *focus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char *effect;
  };
  const Case cases[] = {
      {"gridIngr", Qt::Key_Insert, Qt::NoModifier, "add dialog"},
      {"gridIngr", Qt::Key_Delete, Qt::NoModifier, "delete question"},
      {"gridIngr", Qt::Key_E, Qt::ControlModifier, "edit dialog"},
      {"editTitle", Qt::Key_E, Qt::ControlModifier, "nothing"}, // end of line in a text field
      {"memoMethod", Qt::Key_Delete, Qt::NoModifier, "nothing"},
      {"editTitle", Qt::Key_Insert, Qt::NoModifier, "nothing"},
      {"memoNotes", Qt::Key_F5, Qt::NoModifier, "reload"},
      {"editTitle", Qt::Key_S, Qt::ControlModifier, "save"},
  };
  Activate(ed.get(), ed->gridIngr);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.focus) + " " + c.effect);
    ScriptUi().Reset();
    calls.clear();
    ed->editTitle->setText("Broth"); // unsaved, so Save and Reload apply
    ed->gridIngr->setCurrentIndex(ed->memtblIngr->index(0, TfrmRecipeEditor::colIngrName));
    const QString effect = c.effect;
    if (effect == "add dialog" || effect == "edit dialog")
      ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &) {});
    if (effect == "delete question")
      ScriptUi().answers = {vlk::TModalResult::No};
    auto *w = ed->findChild<QWidget *>(c.focus);
    ASSERT_NE(w, nullptr);
    w->setFocus();
    QTest::keyClick(w, c.key, c.mods);
    EXPECT_TRUE(ScriptUi().dialogScripts.empty());
    EXPECT_TRUE(ScriptUi().answers.empty());
    EXPECT_EQ(calls.contains("Save"), effect == "save");
    EXPECT_EQ(ed->editTitle->text() == "Soup", effect == "reload");
    EXPECT_EQ(ed->memtblIngr->rowCount(), 2);
  }
  // The tooltips name the keys.
  EXPECT_EQ(ed->actionAddIngredient->toolTip(), "Add Ingredient (Ins)");
  EXPECT_EQ(ed->actionDeleteIngredient->toolTip(), "Delete Ingredient (Del)");
  EXPECT_EQ(ed->actionEditIngredient->toolTip(), "Edit Ingredient (Ctrl+E or double-click)");
  EXPECT_EQ(ed->actionSave->toolTip(), "Save (Ctrl+S)");
  EXPECT_EQ(ed->actionReload->toolTip(), "Reload (F5)");
}

// A new line asks two questions; both go on at Enter (Yes), and refusing to
// add a name says at once, in the line editor, that the recipe cannot be
// saved with that line.
TEST_F(EditorKeysTest, NewLineQuestionsDefaultToYesAndARefusedNameWarnsAtOnce) {
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    EXPECT_TRUE(d.lblNameWarning->isHidden());
    d.editIngredient->setEditText("Saffron");
    d.editIngredientCloseUp();
    EXPECT_FALSE(d.lblNameWarning->isHidden());
    EXPECT_TRUE(d.lblNameWarning->text().contains("cannot be saved")) << d.lblNameWarning->text().toStdString();
    // A known name takes the warning away.
    d.editIngredient->setEditText("Salt");
    EXPECT_TRUE(d.lblNameWarning->isHidden());
    d.editIngredient->setEditText("Saffron");
    d.editIngredientCloseUp();
    d.btnSave->click();
  });
  // Add Saffron? No (twice, once per typing), then add another? No.
  ScriptUi().answers = {vlk::TModalResult::No, vlk::TModalResult::No, vlk::TModalResult::No};
  ed->actionAddIngredientExecute();
  ASSERT_EQ(ScriptUi().questions.size(), 3);
  EXPECT_EQ(ScriptUi().questions.last(), "Would you like to add another ingredient?");
  EXPECT_EQ(ScriptUi().questionDefaults,
            (QList<vlk::TModalResult>{vlk::TModalResult::Yes, vlk::TModalResult::Yes, vlk::TModalResult::Yes}));
}

// Forms and dialogs use the desktop's font, and the dialogs' layouts give
// every field the room it needs at a large one.
TEST(Look, DesktopFontAndFieldsNeverSqueezed) {
  const QFont old = QApplication::font();
  QFont big = old;
  big.setPointSize(16);
  QApplication::setFont(big);
  {
    TFakeCatalogue catalogue;
    TfrmRecipeEditor ed(&catalogue, nullptr);
    EXPECT_EQ(ed.font().pointSize(), 16);
    EXPECT_EQ(ed.font().family(), big.family());
    // The nutrition label is spelled right where the user reads it.
    QStringList labels;
    for (QLabel *l : ed.findChildren<QGroupBox *>("gbNutrition").value(0)->findChildren<QLabel *>())
      labels << l->text().trimmed();
    EXPECT_TRUE(labels.contains("Cholesterol:")) << labels.join('|').toStdString();

    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(kind);
      TdlgModifyPortion d;
      d.SetPortionType(kind == 0 ? "WT" : kind == 1 ? "MSR" : "slice");
      d.SetAllowChangeType(true);
      d.show();
      QCoreApplication::processEvents();
      for (QWidget *w : d.findChildren<QWidget *>()) {
        const bool field = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                           qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w);
        if (!field || !w->isVisible())
          continue;
        const QSize need = w->minimumSizeHint();
        EXPECT_GE(w->width(), need.width()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), need.height()) << w->objectName().toStdString();
      }
    }
    TdlgTitleEdit rename;
    rename.show();
    QCoreApplication::processEvents();
    EXPECT_GE(rename.editTitle->height(), rename.editTitle->minimumSizeHint().height());
    EXPECT_GE(rename.btnOK->height(), rename.btnOK->minimumSizeHint().height());
  }
  QApplication::setFont(old);
}

} // namespace
