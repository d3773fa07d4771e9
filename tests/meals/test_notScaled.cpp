// A member whose recipe has no yield keeps its stored amounts in the meal;
// every view of the meal says so, so nobody orders them for the meal's
// portions.
#include "mealTestFixture.h"

#include "meals/mealIngredientPage.h"
#include "meals/mealPrintRun.h"
#include "model/classRecipeUtils.h"
#include "model/recipeHtml.h"

using namespace vlk;
using namespace mealtest;

namespace {

using NotScaled = MealEditorTest;

// The prep sheet's row of a recipe title.
QString PrepRow(const QString &aSheet, const QString &aTitle) {
  const qsizetype at = aSheet.indexOf(aTitle);
  if (at < 0)
    return {};
  const qsizetype start = aSheet.lastIndexOf(QStringLiteral("<tr>"), at);
  return aSheet.mid(start, aSheet.indexOf(QStringLiteral("</tr>"), at) - start);
}

TEST_F(NotScaled, AMemberWithoutAYieldIsMarkedWhereverTheMealShows) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 50, {{"Beans", 10, 1}});
  const qint64 pasta = Recipe(QStringLiteral("Fresh Pasta"), 0, {{"Flour", 4, 0}, {"Beans", 2, 0}});
  const qint64 dough = Recipe(QStringLiteral("Dough"), 0, {{"Flour", 3, 0}});
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{stew, 100}, {pasta, 100}}));
  ASSERT_NE(form, nullptr);
  // One dropped on the open meal is marked as well.
  ASSERT_TRUE(DropOnGrid(*form, {dough}));
  ASSERT_EQ(RowIDs(*form), (QList<qint64>{stew, pasta, dough}));
  const TMealRecipesModel &grid = *form->RecipesModel();
  const QString mark = TTolvaneRecipe::NotScaledMark();

  // The grid: the portions say it, the tooltip says why; the value stays editable.
  const struct {
    int Row;
    bool Marked;
  } rows[] = {{0, false}, {1, true}, {2, true}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.Row);
    const QModelIndex yield = grid.index(r.Row, TMealRecipesModel::colYield);
    EXPECT_EQ(yield.data(Qt::DisplayRole).toString(), r.Marked ? QStringLiteral("100 ") + mark : QStringLiteral("100"));
    EXPECT_EQ(yield.data(Qt::EditRole).toInt(), 100);
    const QString tip = grid.index(r.Row, TMealRecipesModel::colTitle).data(Qt::ToolTipRole).toString();
    EXPECT_EQ(tip.contains(QStringLiteral("Set the recipe's yield before scaling it.")), r.Marked) << tip.toStdString();
  }

  // The ingredient list: the stew's beans are summed for 100 portions alone;
  // the unscaled members' lines stand apart, each naming its member.
  const QString page = form->IngredientPage();
  const QString kg20 = FormatWeight(false, false, false, 20);
  EXPECT_TRUE(page.contains(QStringLiteral("<tr><td>Beans</td><td>&nbsp;</td><td>") + kg20)) << page.toStdString();
  for (const char *line : {"Beans <I>(not scaled: Fresh Pasta)</I>", "Flour <I>(not scaled: Fresh Pasta)</I>",
                           "Flour <I>(not scaled: Dough)</I>"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(line))) << line;

  // The prep sheet: the unscaled rows carry the words, the stew's does not.
  const QString sheet = BuildPrepSheet(form->Meal(), false, false, {});
  EXPECT_FALSE(PrepRow(sheet, QStringLiteral("Stew")).contains(mark));
  EXPECT_TRUE(PrepRow(sheet, QStringLiteral("Fresh Pasta")).contains(QStringLiteral("100 ") + mark));
  EXPECT_TRUE(PrepRow(sheet, QStringLiteral("Dough")).contains(QStringLiteral("100 ") + mark));

  // The print run: the member's own page and the information page.
  TMealPrintJob job = form->PrintJob();
  TMealPrintRun run(job);
  TMealDocument doc;
  ASSERT_TRUE(run.BuildDocument(pasta, doc));
  EXPECT_TRUE(doc.Html.contains(QStringLiteral("<b>") + mark + QStringLiteral("</b>"))) << doc.Html.toStdString();
  ASSERT_TRUE(run.BuildDocument(stew, doc));
  EXPECT_FALSE(doc.Html.contains(mark));
  form->Meal().SetInfoTemplate({VK_ROW_START + QStringLiteral("[") + VK_RECIPE_NAME + QStringLiteral("]") +
                                VK_ROW_STOP + VK_MENURECIPELIST});
  EXPECT_TRUE(form->Meal().generateInfoPage().contains(
      QStringLiteral("[Stew][Fresh Pasta (not scaled)][Dough (not scaled)]")));

  // Saved and opened again: the store finds the same members unscaled.
  ASSERT_TRUE(form->SaveMenu());
  TTolvaneRecipeMenu back;
  ASSERT_TRUE(rec.FetchMeal(back, form->MenuID()));
  ASSERT_EQ(back.Recipes().Count(), 3);
  EXPECT_FALSE(back.Recipes()[0]->NotScaled);
  EXPECT_TRUE(back.Recipes()[1]->NotScaled);
  EXPECT_TRUE(back.Recipes()[2]->NotScaled);
}

} // namespace
