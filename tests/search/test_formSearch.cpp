// The search tab driven as a user: words typed, the search button pressed,
// the tree read back, hits opened, the Enter moves and the stored splitter.
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "searchFixture.h"
#include "search/searchRegistry.h"
#include "search/unitFormSearch.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "storage/datamoduleSystem.h"
#include "widgets/skinController.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QAbstractItemModelTester>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace searchtest;

namespace {

// Recipe and document tabs that only note what they were asked to open.
class TOpenedContent final : public TTabContent {
public:
  // Each opened item is logged as "recipe:<id>" for TAB_RECIPE_ID and as "document:<id>" for any
  // other kind, so tests can compare what was opened as plain strings such as "recipe:700". The
  // widget is parented to the request's page.
  TOpenedContent(const TTabRequest &aRequest, QStringList &aLog) : fWidget(new QWidget(aRequest.Page)) {
    aLog << QStringLiteral("%1:%2").arg(aRequest.Kind == TAB_RECIPE_ID ? "recipe" : "document").arg(aRequest.ID);
  }
  QWidget *Widget() const override { return fWidget; }
  QString Caption() const override { return QStringLiteral("item"); }

private:
  QWidget *fWidget;
};

// Builds on the base category tree by registering two logging tab kinds and the search windows,
// then a tabs form, then five nodes that the searches below are expected to find.
class FormSearchTest : public TSearchKitchenTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TSearchKitchenTest::SetUp());
    tolvtest::TScriptedUi::Instance().Reset();
    // The first module slot stays null; the search and tabs forms get only the system and recipe
    // databases.
    const TDataModules modules{nullptr, &k.sys, &k.rec};
    for (int kind : {int(TAB_RECIPE_ID), int(TAB_DOCUMENT_ID)}) {
      TTabKind item;
      // The factory captures this fixture, so every tab opened through the tabs form appends to
      // opened; TearDown unregisters the kinds before the fixture goes away.
      item.Make = [this](const TTabRequest &r) { return std::make_unique<TOpenedContent>(r, opened); };
      item.TagBase = kind == TAB_RECIPE_ID ? TAG_RECIPE : TAG_DOCUMENT;
      item.NewTagOffset = kind == TAB_RECIPE_ID ? NEW_TAG_RECIPE : NEW_TAG_DOCUMENT;
      RegisterTabKind(kind, std::move(item));
    }
    // This registers TAB_SEARCH_ID, which TearDown clears along with the two logging kinds so
    // later tests start unregistered.
    RegisterSearchWindows(modules);
    tabs = std::make_unique<TfrmTabs>(modules);
    // 700 carries a tolv id, 701 matches only through its method text, 703 is a document (kind 2)
    // under Papers, and 704 points at a parent that does not exist, so it ends up at the top
    // level.
    Node(700, kCatMains, 1, QStringLiteral("Chicken rice bowl"), {}, QStringLiteral("B-2"));
    Node(701, kCatMains, 1, QStringLiteral("Arroz con pollo"), QStringLiteral("Chicken and rice, baked."));
    Node(702, kCatSoups, 1, QStringLiteral("Rice soup with chicken"));
    Node(703, kCatDocs, 2, QStringLiteral("Chicken rice costing"));
    Node(704, 9999, 1, QStringLiteral("Stray chicken rice"));
  }
  // The form is destroyed first because it holds a raw pointer to the tabs form in Tabs. The kinds
  // are then unregistered, and the recorded infos and errors are reset so they cannot leak into
  // the next test.
  void TearDown() override {
    form.reset();
    tabs.reset();
    for (int kind : {int(TAB_RECIPE_ID), int(TAB_DOCUMENT_ID), int(TAB_SEARCH_ID)})
      RegisterTabKind(kind, {});
    tolvtest::TScriptedUi::Instance().Reset();
  }

  // The form is built lazily, so a test can change the database first (drop a table, add rows) and
  // can rebuild it after form.reset() to read stored settings back. The fixed 500x600 size gives
  // the splitter a known starting geometry.
  TfrmSearch &Form() {
    if (!form) {
      form = std::make_unique<TfrmSearch>(TDataModules{nullptr, &k.sys, &k.rec});
      form->Tabs = tabs.get();
      form->resize(500, 600);
      form->show();
    }
    return *form;
  }
  // The field is cleared and then typed into key by key, so its own key handling runs. Only the
  // button click starts the search, because Enter in these fields moves focus instead.
  void Search(QLineEdit *aField, const QString &aText) {
    aField->clear();
    QTest::keyClicks(aField, aText);
    QTest::mouseClick(Form().btnSearch, Qt::LeftButton);
  }
  // The tree as "name" lines, children indented.
  static QStringList Outline(const QTreeView *aTree) {
    QStringList lines;
    const QAbstractItemModel *m = aTree->model();
    // A std::function is needed here because the lambda calls itself.
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &aParent, int aDepth) {
      for (int i = 0; i < m->rowCount(aParent); ++i) {
        const QModelIndex item = m->index(i, 0, aParent);
        lines << QString(aDepth * 2, QLatin1Char(' ')) + item.data().toString();
        walk(item, aDepth + 1);
      }
    };
    walk({}, 0);
    return lines;
  }
  QModelIndex Find(const QString &aText) {
    const QAbstractItemModel *m = Form().tlSearch->model();
    // The match starts at the first top-level row and uses MatchRecursive, so it searches the
    // whole tree. value(0) gives an invalid index when nothing matches, which Select then asserts
    // against.
    return m->match(m->index(0, 0), Qt::DisplayRole, aText, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
  }
  void Select(const QModelIndex &aIndex) {
    ASSERT_TRUE(aIndex.isValid());
    // Select combined with Rows adds to the existing selection, so repeated calls build up a
    // multi-row selection.
    Form().tlSearch->selectionModel()->select(aIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  int TopCount() { return Form().tlSearch->model()->rowCount(); }
  QString Text(int aRow, int aColumn) { return Form().tlSearch->model()->index(aRow, aColumn).data().toString(); }

  QStringList opened;
  std::unique_ptr<TfrmTabs> tabs;
  std::unique_ptr<TfrmSearch> form;
};

TEST_F(FormSearchTest, HitsStandUnderTheirCategoriesSortedByKindThenName) {
  TfrmSearch &f = Form();
  // The tester checks the model's consistency through every reset that a search makes, and reports
  // problems as warnings instead of failures.
  QAbstractItemModelTester tester(f.tlSearch->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  EXPECT_EQ(f.chkRecipes->isChecked(), true);
  EXPECT_EQ(f.chkDocuments->isChecked(), false);
  EXPECT_TRUE(f.editNoWords->isHidden());
  EXPECT_EQ(f.editAllWords->toolTip(), "Words separated by spaces");
  EXPECT_EQ(f.editExactPhrase->toolTip(), "Single word or phrase");
  EXPECT_FALSE(f.btnView->isEnabled());

  // The click lands at x=4, over the indicator, so it toggles the box the way a user's click
  // would.
  QTest::mouseClick(f.chkDocuments, Qt::LeftButton, {}, QPoint(4, f.chkDocuments->height() / 2));
  ASSERT_TRUE(f.chkDocuments->isChecked());
  // The trailing space must not add an empty word.
  Search(f.editAllWords, QStringLiteral("rice chicken "));
  // At each level categories come before hits, then names sort alphabetically: Papers before
  // Soups, and Mains before "Rice soup with chicken". 704's parent is missing, so it sits beside
  // the top category.
  EXPECT_EQ(Outline(f.tlSearch), (QStringList{
                                     "Chicken Rice Book",
                                     "  Papers",
                                     "    Chicken rice costing",
                                     "  Soups",
                                     "    Mains",
                                     "      Arroz con pollo",
                                     "      B-2 - Chicken rice bowl",
                                     "    Rice soup with chicken",
                                     "Stray chicken rice",
                                 }));
  // Only the five hits are counted, not the four categories that hold them.
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 5");
  EXPECT_TRUE(f.btnView->isEnabled());
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().infos.isEmpty());
  EXPECT_EQ(f.tlSearch->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(f.tlSearch->editTriggers(), QAbstractItemView::NoEditTriggers);

  // Type-ahead jumps to a name.
  f.tlSearch->setFocus();
  // The tree's type-ahead matches a prefix of the displayed names.
  QTest::keyClicks(f.tlSearch, QStringLiteral("Rice s"));
  EXPECT_EQ(f.tlSearch->currentIndex().data().toString(), "Rice soup with chicken");
}

TEST_F(FormSearchTest, NothingFoundTellsSoAndEmptyFieldsJustClear) {
  TfrmSearch &f = Form();
  auto &ui = tolvtest::TScriptedUi::Instance();
  // A search with no hit shows exactly one info message and a count of zero.
  Search(f.editAnyWords, QStringLiteral("zucchini"));
  EXPECT_EQ(ui.infos, QStringList{"No records found."});
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 0");

  Search(f.editAnyWords, QStringLiteral("soup"));
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 1");
  ui.infos.clear();
  // A field holding only spaces clears the tree and count without any message.
  Search(f.editAnyWords, QStringLiteral("   "));
  EXPECT_EQ(TopCount(), 0);
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 0");
  EXPECT_TRUE(ui.infos.isEmpty());

  Search(f.editAnyWords, QStringLiteral("soup"));
  f.editExactPhrase->setText(QStringLiteral("x"));
  // Clear empties every field and the tree, and disables View again.
  QTest::mouseClick(f.btnClear, Qt::LeftButton);
  EXPECT_TRUE(f.editAnyWords->text().isEmpty());
  EXPECT_TRUE(f.editExactPhrase->text().isEmpty());
  EXPECT_EQ(TopCount(), 0);
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 0");
  EXPECT_FALSE(f.btnView->isEnabled());
}

TEST_F(FormSearchTest, AFailingSearchIsReportedAndShowsWhatWasFound) {
  // Foreign keys are switched off so rec_ingr can be dropped; the ingredient look-up then fails
  // while the title and method scans still run.
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("PRAGMA foreign_keys = OFF")));
  ASSERT_TRUE(k.rec.ExecQuery(QStringLiteral("DROP TABLE rec_ingr")));
  TfrmSearch &f = Form();
  auto &ui = tolvtest::TScriptedUi::Instance();
  Search(f.editAnyWords, QStringLiteral("bowl"));
  // There is exactly one error dialog and no "No records found" info. The title hit found before
  // the failure stays visible and counted, and the button is usable again.
  ASSERT_EQ(ui.errors.size(), 1);
  EXPECT_TRUE(ui.infos.isEmpty());
  EXPECT_TRUE(Find(QStringLiteral("B-2 - Chicken rice bowl")).isValid());
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 1");
  EXPECT_TRUE(f.btnSearch->isEnabled());
}

TEST_F(FormSearchTest, ViewAndDoubleClickOpenTheSelectedRecipesAndDocuments) {
  TfrmSearch &f = Form();
  f.chkDocuments->setChecked(true);
  Search(f.editAllWords, QStringLiteral("chicken rice"));
  f.tlSearch->clearSelection();
  // The selection mixes a document, a category and a recipe. The log shows the document first, in
  // tree order (Papers sorts above Soups), and nothing for the category.
  Select(Find(QStringLiteral("Chicken rice costing")));
  Select(Find(QStringLiteral("Soups"))); // categories are skipped
  Select(Find(QStringLiteral("B-2 - Chicken rice bowl")));
  QTest::mouseClick(f.btnView, Qt::LeftButton);
  EXPECT_EQ(opened, (QStringList{"document:703", "recipe:700"}));

  opened.clear();
  const QModelIndex stray = Find(QStringLiteral("Stray chicken rice"));
  f.tlSearch->clearSelection();
  f.tlSearch->scrollTo(stray);
  const QPoint at = f.tlSearch->visualRect(stray).center();
  ASSERT_EQ(f.tlSearch->indexAt(at), stray);
  int dbl = 0;
  QObject::connect(f.tlSearch, &QTreeView::doubleClicked, [&] { ++dbl; });
  // A double click as the window system delivers it: press, release, press, double click, release.
  QTest::mouseClick(f.tlSearch->viewport(), Qt::LeftButton, {}, at);
  QTest::mousePress(f.tlSearch->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(f.tlSearch->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(f.tlSearch->viewport(), Qt::LeftButton, {}, at);
  // A single doubleClicked signal opens the hit once. TabCount is 3: two tabs from View plus this
  // one.
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(opened, (QStringList{"recipe:704"}));
  EXPECT_EQ(tabs->TabCount(), 3);

  // Enter in the tree opens the selection too.
  opened.clear();
  f.tlSearch->clearSelection();
  Select(Find(QStringLiteral("Rice soup with chicken")));
  f.tlSearch->setFocus();
  // Return pressed in the tree opens the selected hit.
  QTest::keyClick(f.tlSearch, Qt::Key_Return);
  EXPECT_EQ(opened, (QStringList{"recipe:702"}));

  f.Tabs = nullptr; // without a host View does nothing
  opened.clear();
  QTest::mouseClick(f.btnView, Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FormSearchTest, EnterMovesForwardAndShiftEnterBack) {
  TfrmSearch &f = Form();
  // The window is made active because focusWidget only reports focus inside the active window.
  QApplication::setActiveWindow(&f);
  // Enter moves to the next field, and from the last field to the Search button without searching.
  // Shift+Enter moves back, and from the first field to the Clear button.
  const struct {
    QWidget *from;
    Qt::KeyboardModifiers mods;
    QWidget *to;
  } cases[] = {
      {f.editAllWords, Qt::NoModifier, f.editExactPhrase},   {f.editExactPhrase, Qt::NoModifier, f.editAnyWords},
      {f.editAnyWords, Qt::NoModifier, f.btnSearch},         {f.editAnyWords, Qt::ShiftModifier, f.editExactPhrase},
      {f.editExactPhrase, Qt::ShiftModifier, f.editAllWords}, {f.editAllWords, Qt::ShiftModifier, f.btnClear},
  };
  for (const auto &c : cases) {
    c.from->setFocus();
    QTest::keyClick(c.from, Qt::Key_Return, c.mods);
    EXPECT_EQ(QApplication::focusWidget(), c.to) << c.from->objectName().toStdString();
  }
  EXPECT_TRUE(f.editAllWords->text().isEmpty());
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().infos.isEmpty()) << "Enter starts no search";
}

TEST_F(FormSearchTest, TheSplitterPositionIsKeptUnderFrmSearch) {
  Form().SplitterBase->setSizes({210, 300});
  // The size is read back rather than assumed to be 210, because the splitter may adjust requested
  // sizes.
  const int kept = Form().SplitterBase->sizes().at(0);
  // A taller tab gives the room to the hits.
  Form().resize(500, 900);
  QApplication::processEvents();
  EXPECT_EQ(Form().SplitterBase->sizes().at(0), kept);
  Form().resize(500, 600);
  QApplication::processEvents();
  // Destroying the form stores the first pane's size in the system database under "frmSearch"; the
  // -1 default makes a missing key fail the comparison.
  form.reset();
  EXPECT_EQ(k.sys.fetchSysDataInt(QStringLiteral("frmSearch"), QStringLiteral("SplitterBase.Position"), -1), kept);
  // Form() builds a fresh form here, which must restore the stored position.
  EXPECT_EQ(Form().SplitterBase->sizes().at(0), kept);
}

TEST_F(FormSearchTest, SearchTabsAreNumberedAndOpenFromTheTabsForm) {
  ASSERT_TRUE(TfrmTabs::Supports(TAB_SEARCH_ID));
  // Both tabs are requested with the same caption, and the tabs form numbers them "Search 1" and
  // "Search 2" itself.
  const int first = tabs->NewTab(nullptr, TAB_SEARCH_ID, 0, 0, QStringLiteral("New Recipe"), true);
  const int second = tabs->NewTab(nullptr, TAB_SEARCH_ID, 0, 0, QStringLiteral("New Recipe"), true);
  ASSERT_GE(first, 0);
  EXPECT_EQ(tabs->TabCaption(first), "Search 1");
  EXPECT_EQ(tabs->TabCaption(second), "Search 2");
  EXPECT_EQ(TfrmTabs::TabDocType(tabs->Page(second)->Tag), TAG_SEARCH);
  EXPECT_TRUE(tabs->CloseTab(tabs->Page(first)->Tag, true));
  EXPECT_EQ(tabs->TabCount(), 1);
}

TEST_F(FormSearchTest, TheFormAndItsSplitterFollowTheSkin) {
  auto &skins = vlk::TSkinController::Instance();
  // The platform colour is captured before the skin is applied, so Clear can be checked against
  // it.
  const QColor platform = Form().palette().color(QPalette::Window);
  const QColor skin(0x20, 0x40, 0x60);
  // Applying the skin must recolour both the form and its splitter, and Clear must restore both.
  skins.Apply(QStringLiteral("Test"), {}, QApplication::palette(), skin);
  EXPECT_EQ(Form().palette().color(QPalette::Window), skin);
  EXPECT_EQ(Form().SplitterBase->palette().color(QPalette::Window), skin);
  skins.Clear();
  EXPECT_EQ(Form().palette().color(QPalette::Window), platform);
  EXPECT_EQ(Form().SplitterBase->palette().color(QPalette::Window), platform);
}

TEST_F(FormSearchTest, RankedHitsAreAFlatListInOrderWithTheirCategoryPath) {
  TfrmSearch &f = Form();
  EXPECT_FALSE(f.chkRanked->isChecked());
  // Ranked mode gives a flat two-column list: each hit's name, then its category path joined by "
  // > ". A node whose parent is missing gets an empty path.
  f.chkRanked->setChecked(true);
  Search(f.editAllWords, QStringLiteral("rice chicken"));
  QStringList rows;
  for (int i = 0; i < TopCount(); ++i) {
    EXPECT_EQ(f.tlSearch->model()->rowCount(f.tlSearch->model()->index(i, 0)), 0);
    rows << Text(i, 0) + QStringLiteral(" | ") + Text(i, 1);
  }
  // Rows follow the ranking, not the name order. Arroz con pollo, matched only in its method,
  // comes last, and the document is absent because only recipes are checked.
  EXPECT_EQ(rows, (QStringList{
                      "B-2 - Chicken rice bowl | Chicken Rice Book > Soups > Mains",
                      "Rice soup with chicken | Chicken Rice Book > Soups",
                      "Stray chicken rice | ",
                      "Arroz con pollo | Chicken Rice Book > Soups > Mains",
                  }));
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 4");
  // Row 2 is the stray recipe, so View opens recipe:704.
  Select(f.tlSearch->model()->index(2, 0));
  QTest::mouseClick(f.btnView, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{"recipe:704"});

  // Switching ranking off brings back the one-column category tree.
  f.chkRanked->setChecked(false);
  Search(f.editAllWords, QStringLiteral("rice chicken"));
  EXPECT_EQ(f.tlSearch->model()->columnCount(), 1);
  EXPECT_EQ(Text(0, 0), "Chicken Rice Book");
}

TEST_F(FormSearchTest, BuildingTheRankedIndexShowsProgressAndCanBeCancelled) {
  {
    // The 2500 rows go in under one transaction, so building the ranked index takes long enough to
    // show progress.
    vlk::TSqlTransaction trans(k.rec);
    for (int i = 0; i < 2500; ++i)
      Node(20000 + i, kCatSoups, 1, QStringLiteral("Stock %1").arg(i));
    ASSERT_TRUE(trans.Commit());
  }
  TfrmSearch &f = Form();
  f.chkRanked->setChecked(true);
  f.editAllWords->setText(QStringLiteral("stock 2499"));
  bool shown = false;
  // The zero-delay timer fires only once events are processed, which happens while the progress
  // dialog is up inside btnSearchClick. The timer then records whether the dialog was visible and
  // cancels it.
  QTimer::singleShot(0, &f, [&] {
    auto *progress = f.findChild<QProgressDialog *>();
    ASSERT_NE(progress, nullptr);
    shown = progress->isVisible();
    progress->cancel();
  });
  f.btnSearchClick();
  EXPECT_TRUE(shown);
  // A cancelled build shows a count of zero, no messages, and leaves no progress dialog behind.
  EXPECT_EQ(f.lblTotalRecords->text(), " Records found: 0");
  auto &ui = tolvtest::TScriptedUi::Instance();
  EXPECT_TRUE(ui.errors.isEmpty());
  EXPECT_TRUE(ui.infos.isEmpty());
  EXPECT_EQ(f.findChild<QProgressDialog *>(), nullptr);

  // Without a cancel the build completes. Because the titles run from "Stock 0" to "Stock 2499",
  // the word "2499" occurs only in the last one.
  Search(f.editAllWords, QStringLiteral("stock 2499")); // goes on where it stopped
  ASSERT_EQ(TopCount(), 1);
  EXPECT_EQ(Text(0, 0), "Stock 2499");
}

} // namespace
