/*
 * Hosts the meal editor tests. The fixture is itself a scratch kitchen: SetUp opens it, registers
 * the item tab kinds and meal windows against its modules, and shows a tabs form in which meal
 * tabs are opened. Helpers store recipes, documents and meals directly through the recipe module,
 * then open them with NewTab and Deliver, which flushes posted events before Editor() looks for
 * the editor. The drag helpers encode tree ids under the tree's mime type and send enter, move and
 * drop in that order. TearDown requires that every scripted answer was used and no error was
 * reported, then destroys the tabs, unregisters the two meal tab kinds and closes the kitchen.
 */
#pragma once
// A kitchen with the meal tab kinds registered and a tabs form hosting them.
#include "meals/mealRecipesModel.h"
#include "meals/mealsRegistry.h"
#include "meals/unitFormMenu.h"
#include "model/classRecipe.h"
#include "scratchKitchen.h"
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "shell/itemTabContent.h"
#include "shell/recipeTreeModel.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTableView>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QMimeData>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <memory>

namespace mealtest {

// One ingredient line of a test recipe: name, pounds, amount and its measure type.
struct TLine {
  QString Name;
  // Wt is in pounds and Msr is an amount in the unit that MsrType names; Recipe copies all three
  // straight onto the ingredient line.
  double Wt = 0;
  double Msr = 0;
  QString MsrType = QStringLiteral("MSR");
};

class MealEditorTest : public ::testing::Test, protected tolvtest::TScratchKitchen {
protected:
  void SetUp() override {
    ui().Reset();
    ASSERT_NO_FATAL_FAILURE(OpenKitchen());
    modules = TDataModules{nullptr, &sys, &rec};
    RegisterItemTabKinds();
    RegisterMealWindows(modules);
    tabs = std::make_unique<TfrmTabs>(modules);
    tabs->resize(1000, 700);
    tabs->show();
  }
  void TearDown() override {
    // Every scripted answer queued by a test must have been used; a leftover means the prompt it
    // was meant for never appeared.
    EXPECT_TRUE(ui().answers.empty());
    EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
    tabs.reset();
    // Only the two meal kinds are reset to an empty registration, so the next SetUp registers
    // fresh ones against its own modules.
    for (int kind : {TAB_MENU_ID, TAB_MENUEVENT_ID})
      RegisterTabKind(kind, {});
    CloseKitchen();
  }
  static tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }
  static void Deliver() { QCoreApplication::sendPostedEvents(); }

  // The meal editor of the active tab.
  TfrmMenu *Editor() const {
    TTabPage *p = tabs->Page(tabs->ActiveIndex());
    // Null when there is no active page, when the page holds no content, or when its widget is not
    // a meal editor.
    return p && p->Content() ? qobject_cast<TfrmMenu *>(p->Content()->Widget()) : nullptr;
  }
  TfrmMenu *Open(qint64 aMealID, int aKind = TAB_MENU_ID, qint64 aEventID = 0) {
    // A new meal (id 0 or less) is opened in the menus category; an existing meal passes category
    // 0.
    const qint64 category = aMealID > 0 ? 0 : rec.MenusID();
    // A negative index means the tab could not be opened, and the caller then gets null.
    if (tabs->NewTab(nullptr, aKind, aMealID, category, QString(), true, aEventID) < 0)
      return nullptr;
    // Posted events are flushed so that the new tab's queued work is done before the editor is
    // read back.
    Deliver();
    return Editor();
  }

  // A recipe for aYield with one line per (ingredient, lb, gal) given.
  qint64 Recipe(const QString &aTitle, double aYield, const QList<TLine> &aLines = {{"Flour", 10, 1}},
                int aType = vlk::rtRecipe) {
    vlk::TTolvaneRecipe r;
    r.SetTitle(aTitle);
    // The Tolv id is "T-" plus the first three letters of the title, so "Soup" gets "T-Sou", and
    // two titles with the same first three letters share an id.
    r.SetTolv_ID(QStringLiteral("T-") + aTitle.left(3));
    r.SetCategoryID(1);
    r.SetRecipeType(aType);
    r.SetYield(aYield);
    for (const TLine &l : aLines) {
      // Ingredients are looked up by name and inserted only when the lookup returns 0, so a name
      // used in several recipes reuses one row.
      qint64 id = rec.IngredientIDByName(l.Name);
      if (id == 0) {
        vlk::TDM_Tolvane_Ingr_Rec ingr;
        ingr.ingr_name = l.Name;
        EXPECT_TRUE(rec.InsertIngredientData(ingr));
        id = ingr.ingr_id;
      }
      // The line is created on the heap and passed to the recipe's ingredient list through Add.
      auto *line = new vlk::TIngredient;
      line->SetIngr_ID(id);
      line->SetIngr_Name(l.Name);
      line->Ingr_WT = l.Wt;
      line->Ingr_Msr = l.Msr;
      line->Ingr_MsrType = l.MsrType;
      r.Ingredients().Add(line);
    }
    EXPECT_TRUE(rec.SaveRecipe(r)) << aTitle.toStdString();
    return r.RecipeID();
  }
  // A document is stored as a recipe of type rtDocument, with yield 0 and no lines.
  qint64 Document(const QString &aTitle) { return Recipe(aTitle, 0, {}, vlk::rtDocument); }

  // A stored meal of the given members (id, yield in the meal).
  qint64 Meal(const QString &aTitle, int aYield, const QList<std::pair<qint64, double>> &aMembers,
              const QString &aPeriod = {}, int aType = vlk::rtMeal) {
    vlk::TTolvaneRecipeMenu m;
    m.Title = aTitle;
    m.Yield = aYield;
    m.ServingPeriod = aPeriod;
    m.RecordType = aType;
    for (const auto &[id, yield] : aMembers) {
      auto *r = new vlk::TTolvaneRecipe;
      r->SetRecipeID(id);
      r->SetYield(yield);
      m.Recipes().Add(r);
    }
    // SaveMeal fills m.MenuID, which becomes the id of the new meal.
    EXPECT_TRUE(rec.SaveMeal(m));
    return m.MenuID;
  }

  // Tree nodes as the recipe tree drags them.
  static std::unique_ptr<QMimeData> TreeMime(const QList<qint64> &aIDs) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The ids are streamed as a QList<qint64>; this is the payload the grid reads under
    // TRecipeTreeModel::kMimeType.
    out << aIDs;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(TRecipeTreeModel::kMimeType, bytes);
    return mime;
  }
  // Drops tree nodes on the grid as a drag from the tree ends; true when the grid took them.
  static bool DropOnGrid(TfrmMenu &aForm, const QList<qint64> &aIDs) {
    const auto mime = TreeMime(aIDs);
    QWidget *target = aForm.grdRecipes->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // A rejected move means the grid will not take this data, so no drop event is sent.
    if (!move.isAccepted())
      return false;
    // Enter, move and drop all reach the centre of the viewport with the same mime data, in the
    // order a real drag delivers them.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
  static QList<int> RowYields(const TfrmMenu &aForm) {
    QList<int> out;
    for (const TMealRow &r : aForm.RecipesModel()->Rows())
      out << r.recipe_yield;
    return out;
  }
  static QList<qint64> RowIDs(const TfrmMenu &aForm) {
    QList<qint64> out;
    for (const TMealRow &r : aForm.RecipesModel()->Rows())
      out << r.recipe_id;
    return out;
  }
  static QList<qint64> MemberIDs(TfrmMenu &aForm) {
    QList<qint64> out;
    for (const vlk::TTolvaneRecipe *r : aForm.Meal().Recipes())
      out << r->RecipeID();
    return out;
  }

  // The text a web page shows, as the browser reads it out.
  static QString PageText(QWebEnginePage *aPage) {
    // The text is kept in a shared pointer and the loop is watched through a QPointer, so a
    // callback that arrives after this function has returned still writes to live storage and
    // skips the quit.
    auto text = std::make_shared<QString>();
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    aPage->toPlainText([text, waiting](const QString &aText) {
      *text = aText;
      if (waiting)
        waiting->quit();
    });
    // A 15-second timer ends the wait if the page never answers, and the result is then empty.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    return *text;
  }

  TDataModules modules;
  std::unique_ptr<TfrmTabs> tabs;
};

} // namespace mealtest
