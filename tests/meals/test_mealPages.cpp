// The consolidated ingredient page (markup, escaping, the three sorts) and
// grid rows dragged back onto the recipe tree.
#include "mealTestFixture.h"

#include "meals/mealIngredientPage.h"
#include "meals/mealPrinting.h"
#include "meals/mealPrintRun.h"
#include "meals/unitDlgMealPrint.h"
#include "storage/datamoduleSystem.h"
#include "model/classRecipeUtils.h"
#include "shell/recipeTreeView.h"
#include "shell/tabsChangeListener.h"
#include "shell/unitHtmlView.h"
#include "shell/unitRecipeList.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <functional>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace vlk;
using namespace mealtest;

namespace {

// A meal of one member per line: (name, lb, amount, measure type).
struct TPageLine {
  const char *Name;
  double Wt;
  double Msr;
  const char *Type;
};

// Each page line becomes a recipe of its own with a yield of 100 and exactly one ingredient, so
// the page has to gather ingredients across recipes. The recipe id and the ingredient id share one
// counter that starts at 1, so three lines give ids 1, 2 and 3 to both.
void FillMeal(TTolvaneRecipeMenu &aMeal, const QList<TPageLine> &aLines) {
  qint64 id = 0;
  for (const TPageLine &l : aLines) {
    auto *r = new TTolvaneRecipe;
    r->SetRecipeID(++id);
    r->SetYield(100);
    auto *line = new TIngredient;
    line->SetIngr_ID(id);
    // The name is read as UTF-8 so that test names with markup or non-ASCII text reach the page
    // unchanged; the measure type below is read as Latin-1.
    line->SetIngr_Name(QString::fromUtf8(l.Name));
    line->Ingr_WT = l.Wt;
    line->Ingr_Msr = l.Msr;
    line->Ingr_MsrType = QString::fromLatin1(l.Type);
    r->Ingredients().Add(line);
    aMeal.Recipes().Add(r);
  }
}

// The ingredient names in the order the page lists them.
QStringList NamesInPage(const QString &aHtml) {
  QStringList names;
  const QString open = QStringLiteral("<tr><td>");
  // The next search starts at at + 1, one character past the last match, so each row is found once
  // and the loop ends when indexOf returns -1.
  for (qsizetype at = aHtml.indexOf(open); at >= 0; at = aHtml.indexOf(open, at + 1)) {
    const qsizetype start = at + open.size();
    // The length is the distance from the cell's start to the next "</td>", so only the first cell
    // (the name) is taken and the weight and measure cells are skipped.
    names << aHtml.mid(start, aHtml.indexOf(QStringLiteral("</td>"), start) - start);
  }
  return names;
}

} // namespace

// Sorting by weight, descending, gives Milk (2), Salt (0.5), Eggs (0). Salt has no measure and
// gets "&nbsp;". Eggs, of type EA, shows its count followed by " EA" in place of a formatted
// volume. Its weight of 0 is still formatted.
TEST(MealIngredientPage, MarkupOfTheListAsTheEditorShowsIt) {
  TTolvaneRecipeMenu meal;
  FillMeal(meal, {{"Milk", 2, 0.25, "MSR"}, {"Eggs", 0, 12, "EA"}, {"Salt", 0.5, 0, "MSR"}});
  // One header cell template is used for all three column titles, and each title is put in through
  // arg().
  const QString header = QStringLiteral(
      "<td valign=\"top\"><span style=\"font-variant: small-caps; letter-spacing: 4\"><font face=\"'Trebuchet "
      "MS',Times,serif\" size=\"2\" color=\"#800080\"><B>%1</B></font></span></td>");
  const auto row = [](const QString &aName, const QString &aWeight, const QString &aMeasure) {
    return "<tr><td>" + aName + "</td><td>&nbsp;</td><td>" + aWeight + "</td><td>&nbsp;</td><td>" + aMeasure +
           "</td></tr>";
  };
  // The page holds the title, the fixed "Ingredients List" line, a rule, then one table: a header
  // row, then a row per ingredient. Spacer cells sit between the columns.
  const QString expected =
      "<HTML><BODY>Lunch<BR>Ingredients List<BR><BR><hr>"
      "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr height=\"25\">" +
      header.arg("Ingredient") + "<td>&nbsp;</td>" + header.arg("Weight") + "<td>&nbsp;</td>" + header.arg("Measure") +
      "</tr>" + row("Milk", FormatWeight(false, false, false, 2), FormatVolume(false, false, false, 0.25)) +
      row("Salt", FormatWeight(false, false, false, 0.5), "&nbsp;") +
      row("Eggs", FormatWeight(false, false, false, 0), FloatToStr(12) + " EA") + "</table></BODY></HTML>";
  // The page is compared as one whole string, so any change to spacing, attribute order or tag
  // case makes this test fail.
  EXPECT_EQ(BuildMealIngredientPage(meal, "Lunch", INGR_SORT_WT, true), expected);
  // Metric follows the meal.
  meal.UseMetric = true;
  EXPECT_TRUE(BuildMealIngredientPage(meal, "Lunch", INGR_SORT_WT, true)
                  .contains(FormatVolume(true, false, false, 0.25).toHtmlEscaped()));
}

// The title, the name and the measure type all carry markup. None of it may reach the page as
// tags.
TEST(MealIngredientPage, ValuesAreEscaped) {
  TTolvaneRecipeMenu meal;
  FillMeal(meal, {{"Salt & <i>pepper</i>", 1, 2, "<b>jar"}});
  const QString html = BuildMealIngredientPage(meal, "<b>&", INGR_SORT_NAME, false);
  // The title is escaped as well as the cells, so a title of "<b>&" prints as text.
  EXPECT_TRUE(html.startsWith("<HTML><BODY>&lt;b&gt;&amp;<BR>"));
  EXPECT_TRUE(html.contains("<td>Salt &amp; &lt;i&gt;pepper&lt;/i&gt;</td>"));
  // The measure type follows a space inside the measure cell, the same way " EA" follows the count
  // in the markup test.
  EXPECT_TRUE(html.contains(" &lt;b&gt;jar</td>"));
  // Checking for the raw tags anywhere, not only in one cell, shows that no value slipped through
  // unescaped.
  EXPECT_FALSE(html.contains("<i>"));
  EXPECT_FALSE(html.contains("<b>"));
}

// Values are Beans (weight 3, measure 0.5), Apples (1, 2) and Carrots (2, 0.1). Ascending by
// weight gives Apples, Carrots, Beans. Ascending by measure gives Carrots (0.1), Beans (0.5),
// Apples (2). Descending reverses each order.
TEST(MealIngredientPage, SortsThreeWaysEitherDirection) {
  TTolvaneRecipeMenu meal;
  // Name, weight and measure each give a different order.
  FillMeal(meal, {{"Beans", 3, 0.5, "MSR"}, {"Apples", 1, 2, "MSR"}, {"Carrots", 2, 0.1, "MSR"}});
  struct TCase {
    TIngrSortBy Sort;
    bool Descending;
    QStringList Names;
  };
  const TCase cases[] = {
      {INGR_SORT_NAME, false, {"Apples", "Beans", "Carrots"}}, {INGR_SORT_NAME, true, {"Carrots", "Beans", "Apples"}},
      {INGR_SORT_WT, false, {"Apples", "Carrots", "Beans"}},   {INGR_SORT_WT, true, {"Beans", "Carrots", "Apples"}},
      {INGR_SORT_MSR, false, {"Carrots", "Beans", "Apples"}},  {INGR_SORT_MSR, true, {"Apples", "Beans", "Carrots"}},
  };
  for (const TCase &c : cases) {
    // A failure is labelled with the sort's number and, when set, " descending", so the case that
    // failed can be named.
    SCOPED_TRACE(testing::Message() << int(c.Sort) << (c.Descending ? " descending" : ""));
    EXPECT_EQ(NamesInPage(BuildMealIngredientPage(meal, "M", c.Sort, c.Descending)), c.Names);
  }
}

// Carrots comes from a second recipe, so the sorted check also shows that the page joins the
// ingredients of every member.
TEST_F(MealEditorTest, IngredientPageShowsTheTitleLiterallyAndFollowsTheSort) {
  const qint64 a = Recipe(QStringLiteral("Stew"), 100, {{"Beans", 3, 0.5}, {"Apples", 1, 2}});
  const qint64 b = Recipe(QStringLiteral("Soup"), 100, {{"Carrots", 2, 0.1}});
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{a, 100}, {b, 100}}));
  ASSERT_NE(form, nullptr);
  // The title is changed in the field and not saved, and it holds markup. The page must show it
  // literally at its start.
  form->editTitle->setText(QStringLiteral("<b>&"));
  form->pcMenu->setCurrentWidget(form->tsIngrList);
  const QString shown = PageText(form->wbIngrList->page());
  // PageText gives the page as shown, so "<b>&" at its start means the title was displayed as text
  // and not read as markup.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>&\nIngredients List"))) << shown.toStdString();
  // Weight, descending at first; the radio buttons and "Descending" rebuild it.
  EXPECT_LT(shown.indexOf("Beans"), shown.indexOf("Apples"));
  // Switching to name order and turning Descending off rebuilds the page. The result is checked
  // through the page itself, not through a flag.
  form->rbSortName->setChecked(true);
  form->chkDescending->setChecked(false);
  const QString byName = PageText(form->wbIngrList->page());
  EXPECT_LT(byName.indexOf("Apples"), byName.indexOf("Beans"));
  EXPECT_LT(byName.indexOf("Beans"), byName.indexOf("Carrots"));
}

// Stew and Pie are dragged out of the three-row grid and only Rice must stay, both as a grid row
// and as a meal member.
TEST_F(MealEditorTest, GridRowsDroppedOnTheTreeLeaveTheMeal) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  const qint64 rice = Recipe(QStringLiteral("Rice"), 100);
  const qint64 pie = Recipe(QStringLiteral("Pie"), 100);
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{stew, 100}, {rice, 100}, {pie, 100}}));
  ASSERT_NE(form, nullptr);
  TfrmRecipeList tree(modules);
  tree.SetTabsForm(tabs.get());
  // As the main window wires them.
  tree.SetExternalDropHandler([this](const QMimeData *aData, bool aDrop) { return tabs->TakeTreeDrop(aData, aDrop); });
  tree.RefreshData();

  TMealRecipesModel *model = form->RecipesModel();
  // Rows 0 and 2 (Stew and Pie) are added to the selection one at a time with the Select flag, so
  // both stay selected.
  form->grdRecipes->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  form->grdRecipes->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The unique_ptr keeps the drag data alive for both events below, which only point at it.
  std::unique_ptr<QMimeData> rows(model->mimeData(form->grdRecipes->selectionModel()->selectedIndexes()));
  // The drag data carries a source tag. The tree's handler uses this tag to tell grid rows apart
  // from other data.
  EXPECT_EQ(TMealRecipesModel::WhereFrom(rows.get()), TAG_MENU);

  // The drop point is the middle of the tree's viewport. Where rows land on the tree does not
  // matter to the meal.
  const QPoint pos = tree.tlRecipes->viewport()->rect().center();
  QDragMoveEvent move(pos, Qt::CopyAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
  tree.tlRecipes->dragMoveEvent(&move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(model->rowCount(), 3) << "hovering removes nothing";
  // The same data object is dropped that was hovered, so the hover above must have left it
  // unchanged.
  QDropEvent drop(QPointF(pos), Qt::CopyAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
  tree.tlRecipes->dropEvent(&drop);
  EXPECT_TRUE(drop.isAccepted());
  // The grid and the meal's members must agree after the drop. The form must also count the
  // removal as a change to be saved.
  EXPECT_EQ(RowIDs(*form), QList<qint64>{rice});
  EXPECT_EQ(MemberIDs(*form), QList<qint64>{rice});
  EXPECT_TRUE(form->NeedToSave());

  // Other data is not the meal's to take.
  QMimeData text;
  // Plain text of a recipe's name is not grid data, so dropping it must leave the one remaining
  // row alone.
  text.setText(QStringLiteral("Rice"));
  QDropEvent other(QPointF(pos), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  tree.tlRecipes->dropEvent(&other);
  EXPECT_EQ(model->rowCount(), 1);
}

namespace {

// Prints what the meal print dialog ticks at first, as the window's Print
// does; the pages printed, in order (their names into aNames).
QStringList PrintChecked(TMealPrintJob aJob, QStringList *aNames = nullptr) {
  QStringList pages;
  aJob.PrintDocument = [&](const TPrintDocument &aDoc) {
    if (aNames)
      *aNames << aDoc.Name;
    QFile f(aDoc.File);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    pages << QString::fromUtf8(f.readAll());
    return true;
  };
  // The script answers only the meal print dialog, pressing Print with the default ticks. Any
  // other dialog gets 0 and is left to other scripts.
  tolvtest::TScriptedUi::Instance().dialogScripts.push_back([](QDialog *aDialog) {
    auto *d = qobject_cast<TdlgMealPrint *>(aDialog);
    if (!d)
      return 0;
    d->btnPrint->click();
    // The dialog's result after the click is returned as its modal answer, so PrintMeal sees the
    // same outcome a user's press would give.
    return d->result();
  });
  PrintMeal(aJob);
  return pages;
}

} // namespace

TEST_F(MealEditorTest, PrintRunsOnTheEditorsValues) {
  // The temp folder setting is read, then pointed at "print" under the test's path, so the print
  // files can be checked and seen removed.
  sys.fetchSetting(sysdata::kSystem, sysdata::kTempDir);
  ASSERT_TRUE(QDir().mkpath(Path("print")));
  ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kTempDir, Path("print")));
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100, {{"Beans & <Peas>", 3, 0.5}});
  TfrmMenu *form = Open(Meal(QStringLiteral("Lunch"), 100, {{stew, 100}}));
  ASSERT_NE(form, nullptr);
  form->editTitle->setText(QStringLiteral("Supper")); // not saved: printing takes the fields

  TMealPrintJob job = form->PrintJob();
  // The job's TempDir ends with a '/', so file names can be added to it directly.
  EXPECT_EQ(job.TempDir, Path("print") + '/');
  // The job refers to the form's own meal object, which is why the unsaved title from the field
  // reaches the pages.
  EXPECT_EQ(job.Meal, &form->Meal());
  ASSERT_EQ(job.Rows.size(), 1);
  EXPECT_EQ(job.Rows[0].RecipeID, stew);
  QStringList names;
  const QStringList pages = PrintChecked(job, &names);
  // Every document name starts with the field's "Supper", not the stored "Lunch". The three fixed
  // documents are the ones ticked by default.
  EXPECT_EQ(names, (QStringList{"Supper Info Page", "Supper Ingredients List", "Supper Prep Sheet"}));
  ASSERT_EQ(pages.size(), 3);
  // The second page is the ingredient list the editor builds, so it carries the field's title and
  // the escaped ingredient name.
  EXPECT_TRUE(pages[1].contains("Supper<BR>Ingredients List<BR><BR>")) << "the editor's ingredient page";
  EXPECT_TRUE(pages[1].contains("Beans &amp; &lt;Peas&gt;"));
  EXPECT_TRUE(QDir(Path("print")).isEmpty()) << "print files go once printed";
}

// The meal's information page is one page wherever it is made: printed from
// the editor it equals the page `tolv meal --all` builds from the stored
// meal (MealInfoPage, behind both), CATEGORY included, whether the meal was
// opened, typed in anew and saved, or moved while open.
TEST_F(MealEditorTest, TheInfoPageIsTheSameFromTheWindowAndTheCommandLine) {
  sys.fetchSetting(sysdata::kSystem, sysdata::kTempDir);
  ASSERT_TRUE(QDir().mkpath(Path("print")));
  ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kTempDir, Path("print")));
  ASSERT_NO_FATAL_FAILURE(InstallTemplates());
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100, {{"Beans", 3, 0.5}});
  const qint64 winter = rec.AddCategory(rec.MenusID(), QStringLiteral("Winter Menus"));
  ASSERT_GT(winter, 0);
  ConnectTabsToChanges(rec, *tabs); // as the main window does: a tab follows its node's moves
  // The info page the window prints.
  const auto windowPage = [&](TfrmMenu *aForm) {
    QStringList pages = PrintChecked(aForm->PrintJob());
    // The page file's base (where its links resolve) is no part of the page.
    static const QRegularExpression base(QStringLiteral("<base [^>]*>"));
    return pages.isEmpty() ? QString() : pages.first().remove(base).trimmed();
  };
  // The one the command line builds from the stored meal.
  const auto storedPage = [&](qint64 aMealID) {
    TTolvaneRecipeMenu meal;
    EXPECT_TRUE(rec.FetchMeal(meal, aMealID));
    return MealInfoPage(modules, meal).trimmed();
  };
  // Gives up to 80 characters from "Category" on. This only makes a failed category check
  // readable.
  const auto category = [](const QString &aPage) {
    const qsizetype at = aPage.indexOf(QStringLiteral("Category"));
    return at < 0 ? QString() : aPage.mid(at, 80);
  };
  struct Case {
    const char *what;
    std::function<TfrmMenu *()> open;
    const char *category;
  } cases[] = {
      {"opened from the tree", [&] { return Open(Meal(QStringLiteral("Lunch"), 100, {{stew, 100}})); }, "Meals"},
      {"typed in and saved",
       [&]() -> TfrmMenu * {
         // Id 0 opens an unsaved meal. It gets a title and is saved, so the stored copy exists for
         // the comparison.
         TfrmMenu *f = Open(0);
         if (!f)
           return nullptr;
         f->editTitle->setText(QStringLiteral("Supper"));
         EXPECT_TRUE(f->SaveMenu());
         return f;
       },
       "Meals"},
      {"moved while open",
       [&]() -> TfrmMenu * {
         const qint64 id = Meal(QStringLiteral("Stew Night"), 100, {{stew, 100}});
         TfrmMenu *f = Open(id);
         // The meal is moved into "Winter Menus" after it is opened. The window's page must then
         // name the new category, as the stored meal does.
         EXPECT_TRUE(rec.MoveNodes({id}, winter));
         Deliver();
         return f;
       },
       "Winter Menus"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TfrmMenu *form = c.open();
    ASSERT_NE(form, nullptr);
    const QString fromWindow = windowPage(form);
    EXPECT_TRUE(fromWindow.contains(QString::fromLatin1(c.category))) << category(fromWindow).toStdString();
    // MenuID() is read after any save, so the meal made in the window is fetched by the id it was
    // given.
    const QString stored = storedPage(form->MenuID());
    // Finds the first character where the two pages differ, so a failure shows 120 characters
    // around the difference instead of two whole pages.
    qsizetype at = 0;
    while (at < fromWindow.size() && at < stored.size() && fromWindow[at] == stored[at])
      ++at;
    EXPECT_EQ(fromWindow, stored) << "window: " << fromWindow.mid(at - 40, 120).toStdString()
                                  << "\ncommand line: " << stored.mid(at - 40, 120).toStdString();
  }
}

// A member whose recipe was deleted (an older file) has no id: the print
// dialog leaves it out and says so, so that no tick prints the information
// page a second time.
TEST_F(MealEditorTest, PrintDialogLeavesOutMembersWhoseRecipeWasDeleted) {
  const qint64 stew = Recipe(QStringLiteral("Stew"), 100);
  const qint64 gone = Recipe(QStringLiteral("Gone"), 100);
  const qint64 id = Meal(QStringLiteral("Lunch"), 100, {{stew, 100}, {gone, 100}});
  // The recipe row is deleted straight from the table. The meal still lists a member whose recipe
  // no longer exists.
  ASSERT_TRUE(rec.ExecQuery(QStringLiteral("DELETE FROM recipe WHERE recipe_id = ?"), {gone}));
  TfrmMenu *form = Open(id);
  ASSERT_NE(form, nullptr);
  QStringList names;
  TMealPrintJob job = form->PrintJob();
  job.PrintDocument = [&](const TPrintDocument &aDoc) {
    names << aDoc.Name;
    return true;
  };
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    auto *d = qobject_cast<TdlgMealPrint *>(aDialog);
    if (!d)
      return 0;
    // Node "2" is the group holding the recipes. Only Stew's id may be under it.
    QTreeWidgetItem *group = d->NodeByID(QStringLiteral("2"));
    EXPECT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(TdlgMealPrint::tlPrintColumnID), QString::number(stew));
    EXPECT_FALSE(d->lblLeftOut->isHidden());
    EXPECT_EQ(d->lblLeftOut->text(), QStringLiteral("1 recipe of this meal was deleted and is left out."));
    d->SetChecked(group, true); // every recipe offered, and only the pages asked for
    d->btnPrint->click();
    return d->result();
  });
  PrintMeal(job);
  // Stew follows the three fixed documents, and the information page comes just once.
  EXPECT_EQ(names, (QStringList{"Lunch Info Page", "Lunch Ingredients List", "Lunch Prep Sheet", "Stew"}));
}
