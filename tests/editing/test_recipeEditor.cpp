/*
 * Tests for the recipe editor form working alone, with no workspace tab. The fixture loads a
 * five-line recipe into a new editor and gives it host hooks that record Save and UpdateRecObj
 * calls and copy the fields back into the fixture's recipe. A recorder collects the window
 * messages the editor posts. Dialogs and questions are answered by scripts queued on ScriptUi()
 * before the action that opens them, and TearDown checks that every queued script and answer was
 * used. The last test checks that pane order, size and splitter position are written to a settings
 * database and read back.
 */
#include "model/classRecipe.h"
#include "storage/datamoduleSystem.h"
#include "editing/editingControls.h"
#include "recipeEditingTestUtil.h"
#include "editing/unitDlgModifyPortion.h"
#include "editing/unitFormRecipeEditor.h"
#include "editing/unitFormRecipeIngrEditor.h"
#include "model/unitVLKMessages.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QRadioButton>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

using namespace recipeedit;

namespace {

// Tag given to every editor built here; each message the editor posts and each host call is
// expected to carry this value.
constexpr qint64 kTag = 900000007;

// Collects the editor's messages as (message, wParam) pairs so tests can check what was reported
// and with which tag.
class Recorder : public QObject {
public:
  QList<QPair<int, qintptr>> got;
  bool event(QEvent *e) override {
    // Only TVLKMessageEvent events are recorded and consumed; all other events go on to QObject's
    // normal handling.
    if (auto *m = dynamic_cast<vlk::TVLKMessageEvent *>(e)) {
      got << qMakePair(m->msg(), m->wParam);
      return true;
    }
    return QObject::event(e);
  }
  QList<QPair<int, qintptr>> Take() {
    // The editor posts its messages, so pending posted events are delivered first; otherwise a
    // message from the step just taken would not be in the list yet.
    QCoreApplication::sendPostedEvents();
    auto r = got;
    got.clear();
    return r;
  }
};

// Appends one ingredient line; its position is the count before adding plus one, so lines are
// numbered 1, 2, 3… in the order they are added.
void AddLine(vlk::TTolvaneRecipe &aRecipe, int aID, const QString &aName, double aWt, double aMsr,
             const QString &aType, const QString &aIssue = {}, const QString &aProcess = {}) {
  auto *line = new vlk::TIngredient;
  line->SetIngr_ID(aID);
  line->SetIngr_Name(aName);
  line->Ingr_WT = aWt;
  line->Ingr_Msr = aMsr;
  line->Ingr_MsrType = aType;
  line->Ingr_Issue = aIssue;
  line->Ingr_Process = aProcess;
  line->SetIngr_Position(aRecipe.Ingredients().Count() + 1);
  aRecipe.Ingredients().Add(line);
}

class RecipeEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Clears leftover scripted answers, dialogs and captured infos and errors, so nothing from an
    // earlier test can answer this test's questions.
    ScriptUi().Reset();
    item.SetTolv_ID("T1");
    item.SetTitle("Soup");
    item.SetCategoryID(4);
    item.SetCategoryName("Soups");
    item.SetYield(100);
    item.SetPortionAmt(0.5);
    item.SetPortionType("WT");
    item.SetCalories(245.9);
    item.SetCalcium(12.25);
    item.SetSodium(3);
    item.SetMethod({"Boil.", "Serve."});
    item.SetNotes({"Hot"});
    // The lines cover the edge cases: Flour appears twice with id 11, told apart only by its
    // issue; Salt is counted in "each"; two lines have id 0; and several lines have a zero weight
    // or measure.
    AddLine(item, 11, "Flour", 2.3, 1.3, "MSR", "sifted", "kneaded");
    AddLine(item, 12, "Salt", 0, 3, "each");
    AddLine(item, 11, "Flour", 1, 0, "MSR", "dusting");
    AddLine(item, 0, "Mystery", 0, 0, "each");
    AddLine(item, 0, "Oddity", 0.5, 0, "MSR");
    // The recipe is marked clean before loading, so the editor starts with nothing to save.
    item.SetNeedToSave(false);
    ed = MakeEditor();
    ed->LoadData(nullptr, item);
    // Throws away the messages posted during loading, so each test sees only what it causes
    // itself.
    receiver.Take();
  }
  void TearDown() override {
    // ed may already be null if a test let the editor delete itself; deleting a null pointer does
    // nothing.
    delete ed.data();
    // A scripted answer or dialog still queued here means the editor asked fewer questions, or
    // opened fewer dialogs, than the test expected.
    EXPECT_TRUE(ScriptUi().answers.empty());
    EXPECT_TRUE(ScriptUi().dialogScripts.empty());
    ScriptUi().Reset();
  }
  TfrmRecipeEditor *MakeEditor(vlk::TdmSystem *aSettings = nullptr) {
    auto *e = new TfrmRecipeEditor(&catalogue, aSettings);
    e->SetTag(kTag);
    e->addMessageReciever(&receiver);
    // The tab's side: Save fetches, stores and marks the editor saved;
    // UpdateRecObj fetches.
    e->HostCalls.Save = [this, e](TfrmTabs *, qint64 aTag) {
      // Each hook records its call together with the tag it received, so tests can check both
      // which host call happened and for which editor.
      calls << QStringLiteral("Save %1").arg(aTag);
      e->FetchData(item);
      item.SetNeedToSave(false);
      // Both the fixture's recipe and the editor are marked clean, as a real tab would do after
      // storing.
      e->SetNeedToSave(false);
    };
    e->HostCalls.UpdateRecObj = [this, e](TfrmTabs *, qint64 aTag) {
      calls << QStringLiteral("UpdateRecObj %1").arg(aTag);
      // Only copies the fields; the item keeps its NeedToSave flag, which the closing test relies
      // on.
      e->FetchData(item);
    };
    return e;
  }
  int Rows() const { return ed->memtblIngr->rowCount(); }
  QString Cell(int aRow, int aCol) const { return ed->memtblIngr->index(aRow, aCol).data().toString(); }
  // Each entry is "name/issue", so the two Flour lines can be told apart after a delete.
  QStringList Names() const {
    QStringList out;
    for (int r = 0; r < Rows(); ++r)
      out << Cell(r, TfrmRecipeEditor::colIngrName) + "/" + Cell(r, TfrmRecipeEditor::colIngrIssue);
    return out;
  }
  // aRows must not be empty. The first row becomes the current index without being selected
  // (NoUpdate); then every listed row is selected in full.
  void Select(std::initializer_list<int> aRows) {
    auto *sel = ed->gridIngr->selectionModel();
    sel->clearSelection();
    sel->setCurrentIndex(ed->memtblIngr->index(*aRows.begin(), TfrmRecipeEditor::colIngrName),
                         QItemSelectionModel::NoUpdate);
    for (int r : aRows)
      sel->select(ed->memtblIngr->index(r, TfrmRecipeEditor::colIngrName),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  TFakeCatalogue catalogue;
  vlk::TTolvaneRecipe item;
  Recorder receiver;
  QStringList calls;
  // A QPointer becomes null once the editor is deleted, which lets the closing tests check that a
  // deferred delete took place.
  QPointer<TfrmRecipeEditor> ed;
};

TEST_F(RecipeEditorTest, LoadShowsTheRecipe) {
  EXPECT_EQ(ed->editTolvID->text(), "T1");
  EXPECT_EQ(ed->editTitle->text(), "Soup");
  EXPECT_EQ(ed->CategoryID(), 4);
  EXPECT_EQ(ed->CategoryName(), "Soups");
  // The portion is 0.5 of type WT and is shown as 0.5 lb = 8 oz.
  EXPECT_EQ(ed->editPortion->text(), "8 oz");
  EXPECT_EQ(ed->editCalories->text(), "245.9");
  EXPECT_EQ(ed->editCalcium->text(), "12.25");
  EXPECT_EQ(ed->memoMethod->toPlainText(), "Boil.\nServe.");
  EXPECT_EQ(ed->windowTitle(), "T1 - Soup");
  EXPECT_FALSE(ed->NeedToSave());
  ASSERT_EQ(Rows(), 5);
  EXPECT_EQ(Cell(0, TfrmRecipeEditor::colIngrName), "Flour");
  // Weights are in pounds: 2.3 lb = 2 lb + 0.3 × 16 = 4.8 oz, and 4.8 oz rounds to the nearest
  // sixteenth, 4 13/16 oz.
  EXPECT_EQ(Cell(0, TfrmRecipeEditor::colIngrWtDisplay), "2 lb 4 13/16 oz");
  // Measures are in gallons: 1.3 gal = 1 gal + 1 qt (0.25) + 0.05 gal; 0.05 gal = 12.8 Tbsp, and
  // the remaining 0.8 Tbsp = 2.4 tsp, shown as 2 3/8 tsp.
  EXPECT_EQ(Cell(0, TfrmRecipeEditor::colIngrMsrDisplay), "1 Gal 1 Qts 12 Tbsp 2 3/8 tsp");
  EXPECT_EQ(Cell(1, TfrmRecipeEditor::colIngrMsrDisplay), "3 each");
  // The Mystery line has a measure of 0, so its measure cell is empty rather than "0 each".
  EXPECT_EQ(Cell(3, TfrmRecipeEditor::colIngrMsrDisplay), "");
  EXPECT_EQ(ed->memtblIngr->headerData(TfrmRecipeEditor::colIngrName, Qt::Horizontal).toString(), " Ingredient");
  // These hidden columns hold the raw values and row keys behind the display text; FetchData reads
  // them.
  for (int c : {TfrmRecipeEditor::colIngrID, TfrmRecipeEditor::colIngrWt, TfrmRecipeEditor::colIngrMsr,
                TfrmRecipeEditor::colIngrMsrType, TfrmRecipeEditor::colRowKey})
    EXPECT_TRUE(ed->gridIngr->isColumnHidden(c));
  // Save and Reload stay disabled until something changes.
  EXPECT_FALSE(ed->actionSave->isEnabled());
  EXPECT_FALSE(ed->actionReload->isEnabled());
  EXPECT_TRUE(ed->actionDeleteIngredient->isEnabled());
}

TEST_F(RecipeEditorTest, ChangeTrackingCaptionAndMessages) {
  ed->editTitle->setText("Broth");
  EXPECT_TRUE(ed->NeedToSave());
  // The caption names the recipe as loaded.
  EXPECT_EQ(ed->windowTitle(), "T1 - Soup*");
  EXPECT_TRUE(ed->actionSave->isEnabled());
  ed->editTolvID->setText("T2");
  // Two edits produce a single message, so the editor reports only the change from clean to dirty,
  // not every edit.
  const auto got = receiver.Take();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].first, vlk::WM_RECIPE_NEED_TO_SAVE);
  EXPECT_EQ(got[0].second, kTag);

  // Saving goes through the host's Save hook. That hook fetches the fields into the fixture's
  // recipe and then marks the editor clean, which posts WM_RECIPE_SAVED.
  ed->actionSave->trigger();
  EXPECT_EQ(calls, QStringList{QString("Save %1").arg(kTag)});
  EXPECT_FALSE(ed->NeedToSave());
  EXPECT_EQ(item.Title(), "Broth");
  EXPECT_EQ(item.Tolv_ID(), "T2");
  const auto saved = receiver.Take();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].first, vlk::WM_RECIPE_SAVED);
}

// A recipe with lines and yield 0 is saved, with a warning that it cannot be
// scaled; without lines, or with a yield, nothing is said.
TEST_F(RecipeEditorTest, SavingLinesWithYieldZeroWarnsAndSaves) {
  ed->editYield->setValue(0);
  ed->actionSave->trigger();
  EXPECT_EQ(calls, QStringList{QString("Save %1").arg(kTag)});
  EXPECT_EQ(item.Yield(), 0);
  ASSERT_EQ(ScriptUi().infos.size(), 1);
  EXPECT_TRUE(ScriptUi().infos[0].contains("yield of 0")) << ScriptUi().infos[0].toStdString();

  // Reset clears the info captured from the first save, so the next check sees only what this save
  // shows.
  ScriptUi().Reset();
  ed->editYield->setValue(40);
  ed->actionSave->trigger();
  EXPECT_TRUE(ScriptUi().infos.isEmpty());

  ScriptUi().Reset();
  vlk::TTolvaneRecipe empty;
  empty.SetTitle("Notes only");
  // A recipe with no lines is loaded; saving it with yield 0 shows no warning.
  ed->LoadData(nullptr, empty);
  ed->editTitle->setText("Notes");
  ed->actionSave->trigger();
  EXPECT_TRUE(ScriptUi().infos.isEmpty());
}

// A number field holding a text that is no number refuses the save.
TEST_F(RecipeEditorTest, SaveRefusesANumberFieldThatHoldsNoNumber) {
  // The window is shown and active, so the typed keys pass through the spin box's own input
  // checking instead of setValue.
  ed->show();
  QApplication::setActiveWindow(ed);
  ed->editYield->setFocus();
  ed->editYield->selectAll();
  QTest::keyClicks(ed->editYield, "1e3");
  ed->editTitle->setText("Broth");
  ed->actionSave->trigger();
  // No host call at all: the refused save never reaches Save, and the fixture's recipe keeps its
  // yield of 100.
  EXPECT_TRUE(calls.isEmpty());
  ASSERT_EQ(ScriptUi().errors.size(), 1);
  EXPECT_TRUE(ScriptUi().errors[0].contains("1e3"));
  EXPECT_EQ(item.Yield(), 100);
}

TEST_F(RecipeEditorTest, NutritionIsKeptExactlyAndNegativeBecomesZero) {
  ed->editTitle->setText("Broth");
  vlk::TTolvaneRecipe out;
  ed->FetchData(out);
  // Values are compared exactly, so FetchData returns the loaded doubles rather than values parsed
  // back from display text.
  EXPECT_EQ(out.Calories(), 245.9);
  EXPECT_EQ(out.Calcium(), 12.25);
  EXPECT_EQ(out.Sodium(), 3);

  // Reload clears the edit above, so the next change is tested from a clean state.
  ed->actionReloadExecute();
  ASSERT_FALSE(ed->NeedToSave());
  // A negative value is clamped to 0, and the clamp still counts as a change.
  ed->editFat->setValue(-5);
  EXPECT_EQ(ed->editFat->value(), 0);
  EXPECT_TRUE(ed->NeedToSave());
  ed->editCalories->setValue(250.5);
  ed->FetchData(out);
  EXPECT_EQ(out.Calories(), 250.5);
}

TEST_F(RecipeEditorTest, FetchRebuildsTheLinesInGridOrder) {
  ed->memoNotes->setPlainText("Cold");
  vlk::TTolvaneRecipe out;
  ed->FetchData(out);
  ASSERT_EQ(out.Ingredients().Count(), 5);
  // Positions are renumbered 1..n in the order of the grid rows, whatever they were on load.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(out.Ingredients()[i]->Ingr_Position(), i + 1);
  const vlk::TIngredient *first = out.Ingredients()[0];
  EXPECT_EQ(first->Ingr_ID(), 11);
  EXPECT_EQ(first->Ingr_Msr, 1.3);
  EXPECT_EQ(first->Ingr_WT, 2.3);
  EXPECT_EQ(first->Ingr_Issue, "sifted");
  EXPECT_EQ(first->Ingr_Process, "kneaded");
  EXPECT_EQ(out.Ingredients()[3]->Ingr_Name(), "Mystery");
  EXPECT_EQ(out.Notes(), QStringList{"Cold"});
  EXPECT_EQ(out.Method(), (QStringList{"Boil.", "Serve."}));
  EXPECT_EQ(out.CategoryName(), "Soups");
  // FetchData marks the recipe it fills as needing a save.
  EXPECT_TRUE(out.NeedToSave());

  // Nothing changed: nothing fetched.
  ed->actionReloadExecute();
  vlk::TTolvaneRecipe untouched;
  // Once reloaded, the editor is clean and FetchData leaves its target as it was: no lines and an
  // empty title.
  ed->FetchData(untouched);
  EXPECT_EQ(untouched.Ingredients().Count(), 0);
  EXPECT_EQ(untouched.Title(), "");
}

TEST_F(RecipeEditorTest, AddLoopYesNoAndCancel) {
  // Queues one line-editor script per round. Each script checks that the dialog opened empty,
  // fills it in and clicks Save.
  auto fill = [](const char *aName, int aLb) {
    ScriptDialog<TfrmRecipeIngrEditor>([aName, aLb](TfrmRecipeIngrEditor &d) {
      // Every round starts empty, typing in the ingredient field.
      EXPECT_EQ(d.IngrName(), "");
      EXPECT_EQ(d.editLb->value(), 0);
      EXPECT_EQ(d.editIssue->text(), "");
      EXPECT_EQ(d.editQt->value(), 0);
      EXPECT_EQ(d.editTsp->currentText(), "0");
      QWidget *focus = d.focusWidget();
      EXPECT_TRUE(focus == d.editIngredient || (focus && d.editIngredient->isAncestorOf(focus)))
          << (focus ? focus->objectName().toStdString() : "none");
      d.editIngredient->setEditText(aName);
      d.editIssue->setText("chopped");
      d.editLb->setValue(aLb);
      d.editQt->setValue(1);
      // The last field typed in keeps the focus until the next round.
      d.editTsp->setFocus();
      d.btnSave->click();
    });
  };
  fill("Sugar", 2);
  fill("Salt", 1);
  // Yes after the first round opens the second dialog; No after the second ends the loop. The
  // result is two questions and two new lines.
  ScriptUi().answers = {vlk::TModalResult::Yes, vlk::TModalResult::No};
  ed->actionAddIngredientExecute();
  EXPECT_EQ(ScriptUi().questions,
            QStringList({"Would you like to add another ingredient?", "Would you like to add another ingredient?"}));
  ASSERT_EQ(Rows(), 7);
  EXPECT_EQ(Cell(5, TfrmRecipeEditor::colIngrName), "Sugar");
  // Sugar is not among the loaded lines; its id comes from the catalogue the editor looks names up
  // in.
  EXPECT_EQ(Cell(5, TfrmRecipeEditor::colIngrID), "13");
  EXPECT_EQ(Cell(5, TfrmRecipeEditor::colIngrWtDisplay), "2 lb");
  // 1 quart is 0.25 gal, which is shown as "1 Qts".
  EXPECT_EQ(Cell(5, TfrmRecipeEditor::colIngrMsrDisplay), "1 Qts");
  EXPECT_EQ(Cell(6, TfrmRecipeEditor::colIngrName), "Salt");
  EXPECT_TRUE(ed->NeedToSave());

  // Cancel in the line editor ends at once without asking.
  ScriptUi().Reset();
  ed->actionReloadExecute();
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    d.editIngredient->setEditText("Sugar");
    d.btnCancel->click();
  });
  ed->actionAddIngredientExecute();
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
  EXPECT_EQ(Rows(), 5);
  EXPECT_FALSE(ed->NeedToSave());
}

TEST_F(RecipeEditorTest, AddRefusedLineStaysInTheDialogUntilCorrected) {
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    d.editIngredient->setEditText("Sugar");
    d.editTsp->setEditText("one");
    d.btnSave->click();
    // A result of 0 means the dialog stayed open: the invalid tsp text "one" was refused and
    // reported as one error.
    EXPECT_EQ(d.result(), 0);
    d.editTsp->setEditText("1");
    d.btnSave->click();
  });
  // The single No answers the "add another" question after the corrected save.
  ScriptUi().answers = {vlk::TModalResult::No};
  ed->actionAddIngredientExecute();
  EXPECT_EQ(ScriptUi().errors.size(), 1);
  ASSERT_EQ(Rows(), 6);
  EXPECT_EQ(Cell(5, TfrmRecipeEditor::colIngrMsrDisplay), "1 tsp");
}

TEST_F(RecipeEditorTest, EditWithoutChangesMarksNothing) {
  Select({0});
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    EXPECT_EQ(d.IngrName(), "Flour");
    EXPECT_EQ(d.editIssue->text(), "sifted");
    EXPECT_EQ(d.editGal->value(), 1);
    // 1.3 gal is shown split into units, down to 2 3/8 tsp.
    EXPECT_EQ(d.editTsp->currentText(), "2 3/8");
    d.btnSave->click();
  });
  ed->actionEditIngredientExecute();
  EXPECT_FALSE(ed->NeedToSave());
  // Saving an unchanged dialog keeps the raw 1.3; the rounded 2 3/8 tsp is not written back, and
  // the editor stays clean.
  EXPECT_EQ(ed->memtblIngr->index(0, TfrmRecipeEditor::colIngrMsr).data().toDouble(), 1.3);

  // A line whose name is not in the catalogue opens with its name.
  Select({3});
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    EXPECT_EQ(d.IngrName(), "Mystery");
    EXPECT_EQ(d.IngrID(), 0);
    d.btnSave->click();
  });
  ed->actionEditIngredientExecute();
  EXPECT_FALSE(ed->NeedToSave());

  Select({1});
  ScriptDialog<TfrmRecipeIngrEditor>([](TfrmRecipeIngrEditor &d) {
    // Salt's "each" type puts its count of 3 in the Other field. Changing the description to
    // "pinch" is a change and relabels the display.
    EXPECT_EQ(d.editOther->value(), 3);
    d.editDesc->setText("pinch");
    d.btnSave->click();
  });
  ed->actionEditIngredientExecute();
  EXPECT_TRUE(ed->NeedToSave());
  EXPECT_EQ(Cell(1, TfrmRecipeEditor::colIngrMsrDisplay), "3 pinch");
}

TEST_F(RecipeEditorTest, DeleteRemovesExactlyTheSelectedLines) {
  // Two lines of Flour and two lines not in the catalogue (both id 0).
  Select({2, 4});
  ScriptUi().answers = {vlk::TModalResult::Yes};
  ed->actionDeleteIngredientExecute();
  EXPECT_EQ(ScriptUi().questions,
            QStringList{"Are you sure you wish to delete the following ingredients?\n\nFlour\nOddity"});
  EXPECT_EQ(Names(), QStringList({"Flour/sifted", "Salt/", "Mystery/"}));
  EXPECT_TRUE(ed->NeedToSave());
  // The selection is cleared after the delete, so no row left behind stays selected.
  EXPECT_TRUE(ed->gridIngr->selectionModel()->selectedRows().isEmpty());

  // No keeps everything.
  ScriptUi().Reset();
  Select({0});
  ScriptUi().answers = {vlk::TModalResult::No};
  ed->actionDeleteIngredientExecute();
  EXPECT_EQ(Rows(), 3);
}

TEST_F(RecipeEditorTest, DeleteWithNoRowsAsksNothing) {
  vlk::TTolvaneRecipe empty;
  ed->LoadData(nullptr, empty);
  ed->actionDeleteIngredientExecute();
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
  // With no rows, Delete and Edit are disabled and the action asks no question.
  EXPECT_FALSE(ed->actionDeleteIngredient->isEnabled());
  EXPECT_FALSE(ed->actionEditIngredient->isEnabled());
}

TEST_F(RecipeEditorTest, ReloadReturnsToTheLastLoad) {
  ed->editTolvID->setText("T9");
  ed->editTitle->setText("Broth");
  EXPECT_EQ(ed->windowTitle(), "T1 - Soup*"); // the caption names the stored recipe
  // Reload returns to the recipe as last loaded: fields, all five rows, a clean state and the
  // caption without the star.
  ed->actionReload->trigger();
  EXPECT_EQ(ed->editTitle->text(), "Soup");
  EXPECT_EQ(ed->editTolvID->text(), "T1");
  EXPECT_EQ(Rows(), 5);
  EXPECT_FALSE(ed->NeedToSave());
  EXPECT_EQ(ed->windowTitle(), "T1 - Soup");
}

// After a save the stored recipe is what the fields held: the caption
// follows it ("New Recipe 1" became its title) and Reload goes back to it,
// never to the recipe as it was before the save.
TEST_F(RecipeEditorTest, SaveMakesTheSavedRecipeTheCaptionAndTheReloadPoint) {
  ed->editTitle->setText("Broth");
  Select({0});
  // Yes confirms the delete question, so the recipe is saved with four lines.
  ScriptUi().answers = {vlk::TModalResult::Yes};
  ed->actionDeleteIngredientExecute();
  ed->actionSave->trigger();
  EXPECT_EQ(ed->windowTitle(), "T1 - Broth");
  ed->editTolvID->setText("T9");
  ed->editTitle->setText("Stock");
  ed->actionReload->trigger();
  EXPECT_EQ(ed->editTitle->text(), "Broth");
  EXPECT_EQ(ed->editTolvID->text(), "T1");
  EXPECT_EQ(Rows(), 4);
  EXPECT_FALSE(ed->NeedToSave());
  EXPECT_EQ(ed->windowTitle(), "T1 - Broth");
}

TEST_F(RecipeEditorTest, ModifyPortion) {
  ScriptDialog<TdlgModifyPortion>([](TdlgModifyPortion &d) {
    EXPECT_TRUE(d.rbWeight->isChecked());
    EXPECT_TRUE(d.rbMeasure->isEnabled());
    // A weight portion of 0.5 lb opens with 8 in the ounce box.
    EXPECT_EQ(d.cbOz->currentText(), "8");
    d.rbMeasure->click();
    d.editCup->setValue(1);
    d.chkLiquid->setChecked(true);
    d.btnOK->click();
  });
  ed->actionModifyPortion->trigger();
  // 1 cup = 1/16 gal = 0.0625, so measure portions are stored in gallons.
  EXPECT_EQ(ed->PortionAmt(), 0.0625);
  EXPECT_EQ(ed->PortionType(), "MSR");
  EXPECT_TRUE(ed->PortionIsLiquid());
  EXPECT_EQ(ed->editPortion->text(), "1 Cup");
  EXPECT_TRUE(ed->NeedToSave());
  // The lines are not rescaled.
  EXPECT_EQ(ed->memtblIngr->index(0, TfrmRecipeEditor::colIngrWt).data().toDouble(), 2.3);

  ed->actionReloadExecute();
  // OK on an unchanged portion dialog marks nothing.
  ScriptDialog<TdlgModifyPortion>([](TdlgModifyPortion &d) { d.btnOK->click(); });
  ed->actionModifyPortion->trigger();
  EXPECT_FALSE(ed->NeedToSave());
}

TEST_F(RecipeEditorTest, ClosingWithEditsMovesThemIntoTheTab) {
  ed->editTitle->setText("Broth");
  ed->close();
  // close() only schedules the deletion; delivering DeferredDelete deletes the editor and nulls
  // the QPointer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ed.isNull());
  // Closing with unsaved edits calls UpdateRecObj, not Save and not a question. The hook leaves
  // the item dirty, so the tab still has something to save.
  EXPECT_EQ(calls, QStringList{QString("UpdateRecObj %1").arg(kTag)});
  EXPECT_EQ(item.Title(), "Broth");
  EXPECT_TRUE(item.NeedToSave());
  EXPECT_TRUE(ScriptUi().questions.isEmpty());
}

TEST_F(RecipeEditorTest, ClosingWithoutEditsOrWithTheTabTellsNothing) {
  // The first editor is clean, so closing it makes no host call.
  ed->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ed = MakeEditor();
  ed->LoadData(nullptr, item);
  ed->editTitle->setText("Broth");
  // Once told its tab is closing, the editor hands nothing back on close, so the edit to "Broth"
  // is dropped.
  ed->TabClosing(true);
  ed->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(item.Title(), "Soup");
}

TEST_F(RecipeEditorTest, EnterCycle) {
  const QList<QWidget *> cycle = {ed->editTolvID,  ed->editTitle,   ed->cbCategory, ed->editYield,
                                  ed->editPortion, ed->editCalcium, ed->editCalories, ed->editCarbs,
                                  ed->editChloresterol, ed->editFat, ed->editProtein, ed->editSodium};
  for (int i = 0; i < cycle.size(); ++i) {
    // Enter moves forward and wraps: the last field, editSodium (i = 11), goes back to editTolvID.
    // Shift moves back, as the inverse of each forward step.
    EXPECT_EQ(ed->NextField(cycle[i], false), cycle[(i + 1) % cycle.size()]) << i;
    EXPECT_EQ(ed->NextField(cycle[(i + 1) % cycle.size()], true), cycle[i]) << i;
  }
}

TEST_F(RecipeEditorTest, CategorySelectorShowsTheTree) {
  ASSERT_EQ(ed->cbCategory->count(), 3);
  EXPECT_EQ(ed->cbCategory->itemText(0), "Breads");
  // The leading spaces show Rolls as a child of Breads in the category tree.
  EXPECT_EQ(ed->cbCategory->itemText(1), "    Rolls");
  EXPECT_EQ(ed->cbCategory->itemText(2), "Soups");
  ed->cbCategory->setCurrentIndex(1);
  EXPECT_EQ(ed->CategoryID(), 5);
  EXPECT_EQ(ed->CategoryName(), "Rolls");
  EXPECT_TRUE(ed->NeedToSave());
}

TEST(RecipeEditorLayout, PaneOrderAndLayoutAreStored) {
  // A real settings database in a temporary directory, so the stored values can be read back after
  // the editor is gone.
  QTemporaryDir dir;
  vlk::TdmSystem sys;
  sys.SetDatabaseFile(dir.filePath("appsys.db"));
  sys.SetPassword("k");
  ASSERT_EQ(sys.OpenDatabase(), 0);
  TFakeCatalogue catalogue;
  // The key is read with a default of "0" before any editor exists; the block below expects the
  // editor to open as for a stored "0".
  sys.fetchSysDataValue("frmRecipeEditor", "IsLeft", "0");
  {
    TfrmRecipeEditor ed(&catalogue, &sys);
    ed.show();
    // Stored "0": the page pane opens on top.
    EXPECT_FALSE(ed.IsGeneralLeft());
    // Page pane on top means pnlRight sits in the splitter's first widget.
    EXPECT_TRUE(ed.splitterBase->widget(0)->isAncestorOf(ed.pnlRight));
    ed.actionSwapPanes->trigger();
    EXPECT_TRUE(ed.IsGeneralLeft());
    EXPECT_TRUE(ed.splitterBase->widget(0)->isAncestorOf(ed.pnlLeft));
    EXPECT_TRUE(ed.splitterBase->widget(1)->isAncestorOf(ed.pnlRight));
    // The block ends here and the editor is destroyed, which writes its layout to the database.
    ed.resize(1000, 720);
  }
  // The default "x" is returned only for a missing key, so each check proves the value was
  // written.
  EXPECT_EQ(sys.fetchSysDataValue("frmRecipeEditor", "IsLeft", "x"), "1");
  EXPECT_EQ(sys.fetchSysDataValue("frmRecipeEditor", "Maxed", "x"), "0");
  EXPECT_EQ(sys.fetchSysDataValue("frmRecipeEditor", "Width", "x"), "1000");
  EXPECT_EQ(sys.fetchSysDataValue("frmRecipeEditor", "Height", "x"), "720");
  EXPECT_NE(sys.fetchSysDataValue("frmRecipeEditor", "SplitterBase.Position", "x"), "x");
  {
    TfrmRecipeEditor ed(&catalogue, &sys);
    EXPECT_TRUE(ed.IsGeneralLeft());
    EXPECT_EQ(ed.width(), 1000);
    // However small it was saved, the reopened editor keeps a minimum width of at least 798.
    EXPECT_GE(ed.minimumWidth(), 798);
  }
  sys.CloseDatabase();
}

} // namespace

namespace {

TEST_F(RecipeEditorTest, KeysOfTheFields) {
  ed->show();
  QApplication::setActiveWindow(ed);
  ed->editTitle->setFocus();
  // Return moves the focus forward from the title to the category box, as in NextField's cycle.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), ed->cbCategory);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), ed->editTitle);
  // Return and Shift+Return only move the focus; the title text is not changed.
  EXPECT_EQ(ed->editTitle->text(), "Soup");
  // Space in the portion field opens the portion dialog.
  ScriptDialog<TdlgModifyPortion>([](TdlgModifyPortion &d) { d.btnCancel->click(); });
  ed->editPortion->setFocus();
  QTest::keyClick(ed->editPortion, Qt::Key_Space);
  EXPECT_EQ(ed->editPortion->text(), "8 oz");
  EXPECT_FALSE(ed->NeedToSave());
}

} // namespace
