// The choice of documents, the print run with its progress and cancel, the
// prep sheet printed and previewed, and the PDF of a chosen set.
#include "mealPrintTestUtil.h"
#include "meals/mealPrintRun.h"
#include "meals/mealPrinting.h"
#include "meals/unitDlgMealPrint.h"
#include "meals/unitDlgPrintStatus.h"
#include "pdfPrinter.h"
#include "qstringPrint.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "shell/skinLook.h"
#include "shell/unitHtmlView.h"
#include "widgets/skinController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#ifdef TOLV_HAVE_QTPDF
#include <QPdfDocument>
#endif

using namespace vlk;
using namespace mealtest;

namespace {

// Shortcut to the scripted UI singleton. It holds the queued answers, dialog scripts and file
// names, and records the questions, infos and errors.
tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }

// Returns an empty array when the file cannot be opened, so a missing PDF shows up as a page-count
// or prefix failure.
QByteArray FileBytes(const QString &aFile) {
  QFile f(aFile);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "id:state" of every node in tree order; C checked, U unchecked, P indeterminate.
QString States(const TdlgMealPrint &aDialog) {
  QStringList out;
  const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *aNode) {
    const Qt::CheckState s = aNode->checkState(TdlgMealPrint::tlPrintColPrint);
    out << aNode->text(TdlgMealPrint::tlPrintColumnID) + QLatin1Char(':') +
               QLatin1Char(s == Qt::Checked ? 'C' : s == Qt::Unchecked ? 'U' : 'P');
    for (int i = 0; i < aNode->childCount(); ++i)
      walk(aNode->child(i));
  };
  for (int i = 0; i < aDialog.tlPrint->topLevelItemCount(); ++i)
    walk(aDialog.tlPrint->topLevelItem(i));
  return out.join(QLatin1Char(' '));
}

// At first the fixed documents 0, 1 and 3 are ticked and the recipe group 2 is not. Unticking one
// child leaves the group partial. Unticking the last one leaves it unchecked. Ticking the group
// ticks every child. SelectedReports lists ids in tree order and includes 2 only when the group is
// fully ticked.
TEST(MealPrintDialog, CheckMarksFollowTheFamilyRules) {
  TdlgMealPrint d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Meal Printing"));
  d.AddReport(QStringLiteral("11"), QStringLiteral("A"));
  d.AddReport(QStringLiteral("12"), QStringLiteral("B"));
  d.AddReport(QStringLiteral("13"), QStringLiteral("C"));
  EXPECT_EQ(States(d), QStringLiteral("0:C 1:C 3:C 2:U 11:U 12:U 13:U"));
  const struct {
    const char *id;
    bool check;
    const char *states;
    TReportsToPrint selected;
  } steps[] = {
      {"2", true, "0:C 1:C 3:C 2:C 11:C 12:C 13:C", {0, 1, 3, 2, 11, 12, 13}},
      {"12", false, "0:C 1:C 3:C 2:P 11:C 12:U 13:C", {0, 1, 3, 11, 13}},
      {"12", true, "0:C 1:C 3:C 2:C 11:C 12:C 13:C", {0, 1, 3, 2, 11, 12, 13}},
      {"11", false, "0:C 1:C 3:C 2:P 11:U 12:C 13:C", {0, 1, 3, 12, 13}},
      {"12", false, "0:C 1:C 3:C 2:P 11:U 12:U 13:C", {0, 1, 3, 13}},
      {"13", false, "0:C 1:C 3:C 2:U 11:U 12:U 13:U", {0, 1, 3}},
      {"13", true, "0:C 1:C 3:C 2:P 11:U 12:U 13:C", {0, 1, 3, 13}},
      {"2", false, "0:C 1:C 3:C 2:U 11:U 12:U 13:U", {0, 1, 3}},
      {"0", false, "0:U 1:C 3:C 2:U 11:U 12:U 13:U", {1, 3}},
      {"1", false, "0:U 1:U 3:C 2:U 11:U 12:U 13:U", {3}},
      {"3", false, "0:U 1:U 3:U 2:U 11:U 12:U 13:U", {}},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(std::string(s.id) + (s.check ? " on" : " off"));
    d.SetChecked(d.NodeByID(QString::fromLatin1(s.id)), s.check);
    EXPECT_EQ(States(d), QString::fromLatin1(s.states));
    // The list starts holding 99. Checking it afterwards shows that SelectedReports replaces the
    // contents rather than appending, and that its return value is the count.
    TReportsToPrint selected{99};
    EXPECT_EQ(d.SelectedReports(selected), int(s.selected.size()));
    EXPECT_EQ(selected, s.selected);
  }
  // A click on the box and Space on the current node go by the same rules.
  QTreeWidgetItem *b = d.NodeByID(QStringLiteral("12"));
  // Changing the box directly, with every node unticked, must still update the parent: ticking
  // only 12 leaves group 2 partial.
  b->setCheckState(TdlgMealPrint::tlPrintColPrint, Qt::Checked);
  EXPECT_EQ(States(d), QStringLiteral("0:U 1:U 3:U 2:P 11:U 12:C 13:U"));
  // Space on the partial group ticks it and, through it, all three children.
  d.tlPrint->setCurrentItem(d.NodeByID(QStringLiteral("2")));
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(d.tlPrint, &space);
  EXPECT_EQ(States(d), QStringLiteral("0:U 1:U 3:U 2:C 11:C 12:C 13:C"));

  // The id column is hidden and the group opened only once the dialog is shown, so these are
  // checked after show().
  d.show();
  EXPECT_TRUE(d.tlPrint->isColumnHidden(TdlgMealPrint::tlPrintColumnID));
  EXPECT_TRUE(d.NodeByID(QStringLiteral("2"))->isExpanded());
  d.hide();
}

// The bar takes whole numbers while ProgressPosition keeps the double: 2.5 shows as 2. When the
// maximum is below the minimum, as with min 1 and max 0, the bar collapses to the single value 1
// and shows it.
TEST(PrintStatus, BarFollowsTheValuesAndCancelOnlyAsks) {
  TdlgPrintStatus d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Printing..."));
  const struct {
    double min, max, position;
    int barMin, barMax, barValue;
  } cases[] = {{0, 5, 2, 0, 5, 2}, {0, 3, 2.5, 0, 3, 2}, {0, 3, 3.5, 0, 3, 3}, {1, 0, 0, 1, 1, 1}};
  for (const auto &c : cases) {
    d.SetProgressMin(c.min);
    d.SetProgressMax(c.max);
    d.SetProgressPosition(c.position);
    EXPECT_EQ(d.ProgressPosition(), c.position);
    EXPECT_EQ(d.pbProgress->minimum(), c.barMin) << c.position;
    EXPECT_EQ(d.pbProgress->maximum(), c.barMax) << c.position;
    EXPECT_EQ(d.pbProgress->value(), c.barValue) << c.position;
  }
  d.SetProgressInfo(QStringLiteral("Processing Lunch Info Page"));
  EXPECT_EQ(d.lblInfo->text(), QStringLiteral("Processing Lunch Info Page"));
  // Cancel, Esc and the close box only ask the run to stop; the window stays.
  d.show();
  // Each way of asking starts with WantToCancel cleared. A set flag then comes from that one
  // action, and the window must still be visible after it.
  for (const std::function<void()> &ask : std::initializer_list<std::function<void()>>{
           [&] { d.btnCancel->click(); },
           [&] {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
           },
           [&] { d.close(); }}) {
    d.WantToCancel = false;
    ask();
    EXPECT_TRUE(d.WantToCancel);
    EXPECT_TRUE(d.isVisible());
  }
  d.hide();
}

// The windows come back also when the work throws.
TEST(PrintStatus, OtherWindowsComeBackAfterTheRun) {
  QWidget main;
  QWidget disabledBefore;
  disabledBefore.setEnabled(false);
  main.show();
  disabledBefore.show();
  bool ran = false;
  EXPECT_THROW(RunWithPrintStatus(&main,
                                  [&](TdlgPrintStatus &aStatus) {
                                    ran = true;
                                    EXPECT_FALSE(main.isEnabled());
                                    EXPECT_TRUE(aStatus.isVisible() && aStatus.isEnabled());
                                    throw std::runtime_error("printer gone");
                                  }),
               std::runtime_error);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(main.isEnabled());
  EXPECT_FALSE(disabledBefore.isEnabled());  // stays as it was
}

class MealPrint : public ::testing::Test {
protected:
  // The scripted UI is reset first, so answers or scripts queued by an earlier test cannot be used
  // here.
  void SetUp() override {
    ui().Reset();
    ASSERT_NO_FATAL_FAILURE(kitchen.OpenKitchen());
    ASSERT_NO_FATAL_FAILURE(kitchen.InstallTemplates());
    meal.Title = QStringLiteral("Lunch");
    meal.Yield = 100;
    // The editor stands in as the parent window. The focused field lets the tests check that focus
    // comes back after a run, and that the editor is disabled while documents print.
    auto *layout = new QVBoxLayout(&editor);
    field = new QLineEdit(&editor);
    layout->addWidget(field);
    editor.show();
    QApplication::setActiveWindow(&editor);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    job.Parent = &editor;
    job.Modules.dmSystem = &kitchen.sys;
    job.Modules.dmTolvRec = &kitchen.rec;
    job.Meal = &meal;
    // TempDir ends in '/', matching what the editor's PrintJob gives.
    job.TempDir = kitchen.Path(QStringLiteral("tolv_temp/"));
    // A fixed ingredient page replaces the editor's, so the second document can be recognised by
    // its text.
    job.IngredientListPage = [] { return QStringLiteral("<html><body><p>ingredient list</p></body></html>"); };
  }
  // Every queued answer, dialog script and file name must have been used up, and no error
  // reported. A script left over means a dialog the test expected never appeared.
  void TearDown() override {
    EXPECT_TRUE(ui().answers.empty());
    EXPECT_TRUE(ui().dialogScripts.empty());
    EXPECT_TRUE(ui().fileNames.empty());
    EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
    // No run leaves a status window or disabled windows behind.
    for (QWidget *w : QApplication::topLevelWidgets())
      EXPECT_FALSE(qobject_cast<TdlgPrintStatus *>(w) && w->isVisible());
    EXPECT_TRUE(editor.isEnabled());
  }

  // Adds members and the grid rows the editor would pass.
  void AddRecipe(qint64 aID, const QString &aTitle, const QString &aTolvID = {}) {
    meal.Recipes().Add(Member(aID, aTitle, 50, aTolvID));
    job.Rows << TMealPrintRow{aID, aTolvID, aTitle};
  }
  QStringList TempFiles() const {
    // Hidden files are listed too, so no hidden leftover of the run can escape the empty-folder
    // checks.
    return QDir(job.TempDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // Returns the first visible status window, or null when no run is showing one.
  static TdlgPrintStatus *StatusDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<TdlgPrintStatus *>(w); d && d->isVisible())
        return d;
    return nullptr;
  }
  // The dialog answered with the documents as they stand after aChoose.
  void ScriptChoice(std::function<void(TdlgMealPrint &)> aChoose = {}, bool aPdf = false) {
    ui().dialogScripts.push_back([aChoose, aPdf](QDialog *aDialog) {
      auto *d = qobject_cast<TdlgMealPrint *>(aDialog);
      if (!d)
        return 0;
      if (aChoose)
        aChoose(*d);
      (aPdf ? d->btnPdf : d->btnPrint)->click();
      return d->result();
    });
  }
  // A document printer that records the run and checks each page file.
  TDocumentPrinter Recorder(std::function<bool(int)> aAfter = {}) {
    return [this, aAfter](const TPrintDocument &aDoc) {
      printed << aDoc.Name;
      const QFileInfo file(aDoc.File);
      EXPECT_TRUE(file.isFile()) << aDoc.File.toStdString();
      // The canonical paths are compared, so a name with "../" that reached a folder outside
      // TempDir would fail here.
      EXPECT_EQ(file.canonicalPath(), QFileInfo(job.TempDir).canonicalFilePath()) << aDoc.File.toStdString();
      EXPECT_FALSE(files.contains(aDoc.File));
      files << aDoc.File;
      pages << QString::fromUtf8(FileBytes(aDoc.File));
      EXPECT_FALSE(editor.isEnabled());
      TdlgPrintStatus *status = StatusDialog();
      EXPECT_TRUE(status && status->isEnabled());
      if (status) {
        EXPECT_EQ(status->ProgressInfo(), QStringLiteral("Processing ") + aDoc.Name);
      }
      return aAfter ? aAfter(int(printed.size())) : true;
    };
  }

  tolvtest::TScratchKitchen kitchen;
  TTolvaneRecipeMenu meal;
  QWidget editor;
  QLineEdit *field = nullptr;
  TMealPrintJob job;
  QStringList printed;
  QStringList files;
  QStringList pages;
};

// With the default ticks, the info page, the ingredient list and the prep sheet print in that
// order. After the run the temp folder is empty and focus returns to the field.
TEST_F(MealPrint, FixedDocumentsPrintInTheirOrder) {
  ScriptChoice();
  job.PrintDocument = Recorder();
  PrintMeal(job);
  EXPECT_EQ(printed, (QStringList{QStringLiteral("Lunch Info Page"), QStringLiteral("Lunch Ingredients List"),
                                  QStringLiteral("Lunch Prep Sheet")}));
  ASSERT_EQ(pages.size(), 3);
  EXPECT_TRUE(pages[1].contains(QStringLiteral("ingredient list")));
  EXPECT_TRUE(pages[2].contains(QStringLiteral("Production Schedule")));
  EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
  EXPECT_TRUE(editor.isEnabled());
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(MealPrint, NothingChosenOrCancelledPrintsNothing) {
  job.PrintDocument = Recorder();
  // The first run is rejected at the dialog. The second unticks all three fixed documents, leaving
  // nothing chosen. Neither run may print.
  ui().dialogScripts.push_back([](QDialog *) { return int(QDialog::Rejected); });
  PrintMeal(job);
  ScriptChoice([](TdlgMealPrint &d) {
    for (const char *id : {"0", "1", "3"})
      d.SetChecked(d.NodeByID(QString::fromLatin1(id)), false);
  });
  PrintMeal(job);
  EXPECT_TRUE(printed.isEmpty());
}

// The tolv id " L-1 " is trimmed and shown before the title. A row without one shows the title
// alone. Row 99 has no member in the meal and is skipped. Unticking 1 drops the ingredient list.
TEST_F(MealPrint, RecipesFollowInGridOrderAndAGoneOneIsSkipped) {
  AddRecipe(11, QStringLiteral("Soup"), QStringLiteral(" L-1 "));
  AddRecipe(12, QStringLiteral("Soup"));
  AddRecipe(13, QStringLiteral("../../<x>/y"));
  job.Rows << TMealPrintRow{99, {}, QStringLiteral("Gone")};  // removed from the meal meanwhile
  ScriptChoice([](TdlgMealPrint &d) {
    EXPECT_EQ(d.NodeByID(QStringLiteral("11"))->text(TdlgMealPrint::tlPrintColDocument), QStringLiteral("L-1 - Soup"));
    EXPECT_EQ(d.NodeByID(QStringLiteral("12"))->text(TdlgMealPrint::tlPrintColDocument), QStringLiteral("Soup"));
    d.SetChecked(d.NodeByID(QStringLiteral("2")), true);
    d.SetChecked(d.NodeByID(QStringLiteral("1")), false);
  });
  job.PrintDocument = Recorder();
  PrintMeal(job);
  EXPECT_EQ(printed, (QStringList{QStringLiteral("Lunch Info Page"), QStringLiteral("Lunch Prep Sheet"),
                                  QStringLiteral("Soup"), QStringLiteral("Soup"), QStringLiteral("../../<x>/y")}));
  ASSERT_EQ(pages.size(), 5);
  // Member pages are the recipe template filled in, under the meal's name.
  EXPECT_TRUE(pages[2].contains(QStringLiteral("Meal: Lunch")));
  // A title that looks like a path is escaped on its page. It must not name a file outside the
  // temp folder: no "y" is left in the kitchen folder.
  EXPECT_TRUE(pages[4].contains(QStringLiteral("../../&lt;x&gt;/y")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Soup")));
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(kitchen.Path(QStringLiteral("y"))));
}

// Cancel is pressed after the first document. Yes stops the run at 1 document and reports that the
// rest were cancelled. No carries on to all 3 with no report. Both ask the same question once.
TEST_F(MealPrint, CancelAsksAndStopsOrGoesOn) {
  const struct {
    TModalResult answer;
    int printed;
  } cases[] = {{TModalResult::Yes, 1}, {TModalResult::No, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.answer));
    ui().Reset();
    printed.clear();
    files.clear();
    ScriptChoice();
    ui().answers.push_back(c.answer);
    job.PrintDocument = Recorder([](int aCount) {
      if (aCount == 1)
        StatusDialog()->btnCancel->click();
      return true;
    });
    PrintMeal(job);
    EXPECT_EQ(printed.size(), c.printed);
    EXPECT_EQ(ui().questions, QStringList{QStringLiteral("Are you sure you wish to cancel printing?")});
    EXPECT_EQ(ui().infos, c.answer == TModalResult::Yes
                              ? QStringList{QStringLiteral("The remaining print jobs have been cancelled.")}
                              : QStringList());
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(editor.isEnabled());
  }
}

TEST_F(MealPrint, AFailedDocumentEndsTheRunWithNothingLeft) {
  ScriptChoice();
  // The second document reports failure, so the run stops there with 2 printed, removes its files
  // and tells nothing about cancelling.
  job.PrintDocument = Recorder([](int aCount) { return aCount < 2; });
  PrintMeal(job);
  EXPECT_EQ(printed.size(), 2);
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_TRUE(ui().infos.isEmpty());
}

// The prep sheet as the printer gets it: 21 recipes fill one page, the 22nd starts another.
TEST_F(MealPrint, PrepSheetPrintsOnePagePer21Recipes) {
  // The prep sheet goes straight to a PDF, and the PDF's page count is the check.
  for (const int recipes : {21, 22}) {
    SCOPED_TRACE(recipes);
    meal.Recipes().Clear();
    AddMembers(meal, recipes);
    const QString pdf = kitchen.Path(QStringLiteral("prep%1.pdf").arg(recipes));
    job.PrinterSetup = tolvtest::PrintToPdf(pdf);
    PrintPrepSheet(job, false);
    EXPECT_EQ(tolvtest::PdfPageCount(FileBytes(pdf)), recipes == 21 ? 1 : 2);
    EXPECT_TRUE(TempFiles().isEmpty());
  }
}

TEST_F(MealPrint, PrepSheetPreviewShowsThePagesAndSavesAPdf) {
  AddMembers(meal, 22);
  const QString pdf = kitchen.Path(QStringLiteral("preview"));
  int shown = -1;
  ui().fileNames.push_back(pdf);
  // The preview dialog is driven through its widgets: the preview is updated so its page count is
  // real, then the save action writes the PDF to the queued file name.
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    auto *preview = aDialog->findChild<QPrintPreviewWidget *>();
    auto *save = aDialog->findChild<QAction *>(QStringLiteral("actionSavePdf"));
    if (!preview || !save)
      return 0;
    preview->updatePreview();
    shown = preview->pageCount();
    save->trigger();
    return 0;
  });
  PrintPrepSheet(job, true);
  EXPECT_EQ(shown, 2);
  // The ".pdf" suffix is added to the name given by the file dialog.
  EXPECT_EQ(tolvtest::PdfPageCount(FileBytes(pdf + QStringLiteral(".pdf"))), 2);
}

// One PDF holds every chosen document, each on pages of its own, in the run's order.
TEST_F(MealPrint, PdfOfTheChosenSetHoldsThePagesOfAll) {
  // Ids 1001 and 1022 are the first and last of the 22 members added here, so one recipe from each
  // end of the meal is chosen.
  AddMembers(meal, 22);
  for (const TTolvaneRecipe *r : meal.Recipes())
    job.Rows << TMealPrintRow{r->RecipeID(), {}, r->Title()};
  const auto chooseTwoRecipes = [](TdlgMealPrint &d) {
    d.SetChecked(d.NodeByID(QStringLiteral("1001")), true);
    d.SetChecked(d.NodeByID(QStringLiteral("1022")), true);
  };
  // Each document alone first.
  int single = 0;
  int singlePages = 0;
  // Each call to PrinterSetup sends the next document to a new numbered PDF. Five documents, three
  // fixed and two recipes, give five files.
  job.PrinterSetup = [&](QPrinter &aPrinter) {
    tolvtest::PrintToPdf(kitchen.Path(QStringLiteral("single%1.pdf").arg(++single)))(aPrinter);
  };
  ScriptChoice(chooseTwoRecipes);
  PrintMeal(job);
  ASSERT_EQ(single, 5);
  for (int i = 1; i <= single; ++i) {
    const int n = tolvtest::PdfPageCount(FileBytes(kitchen.Path(QStringLiteral("single%1.pdf").arg(i))));
    EXPECT_GE(n, 1) << i;
    singlePages += n;
  }
  // At least 6 pages: one or more for each of the five documents, and two for the prep sheet of 22
  // recipes.
  EXPECT_GE(singlePages, 6);  // the prep sheet has two

  // With no printer setup, the PDF button writes one file named through the file dialog.
  job.PrinterSetup = {};
  const QString pdf = kitchen.Path(QStringLiteral("Lunch set"));
  ui().fileNames.push_back(pdf);
  ScriptChoice(chooseTwoRecipes, true);
  PrintMeal(job);
  const QByteArray bytes = FileBytes(pdf + QStringLiteral(".pdf"));
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_TRUE(bytes.contains("/Font"));
  // The set must have exactly as many pages as the documents printed one by one, so each document
  // starts on a page of its own.
  EXPECT_EQ(tolvtest::PdfPageCount(bytes), singlePages);
  EXPECT_TRUE(TempFiles().isEmpty());
  // No partly written "*.part" file may stay next to the PDF.
  EXPECT_EQ(QDir(kitchen.Path(QString())).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

TEST(MealPrintPdf, DocumentsKeepTheirOwnStyles) {
  const QList<TMealDocument> docs{
      {QStringLiteral("A"), QStringLiteral("<html><head><style>body { color: red; } .body { x: y; }</style></head>"
                                           "<body><p>a</p></body></html>")},
      {QStringLiteral("B"), QStringLiteral("<html><body><p>b</p></body></html>")}};
  // The title is escaped, and each document sits in its own open shadow root. The body selector of
  // a document's style becomes ":host", while the ".body" class selector is left alone.
  const QString html = TMealPrintRun::CombinedHtml(QStringLiteral("T & U"), docs);
  EXPECT_TRUE(html.contains(QStringLiteral("<title>T &amp; U</title>")));
  EXPECT_EQ(html.count(QStringLiteral("<template shadowrootmode=\"open\"")), 2);
  EXPECT_TRUE(html.contains(QStringLiteral(":host { color: red; } .body { x: y; }")));
  EXPECT_EQ(UnbalancedTags(html), QString());
}

#ifdef TOLV_HAVE_QTPDF
// WCAG contrast ratio of two colours.
double Contrast(const QColor &a, const QColor &b) {
  const auto lum = [](const QColor &c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Every page of a PDF as paper shows it: the colour most of the page has
// must be white and its darkest ink readable on it. Empty when so.
QString InkOnPaperFault(const QString &aPdf) {
  QPdfDocument doc;
  if (doc.load(aPdf) != QPdfDocument::Error::None)
    return QStringLiteral("cannot open ") + aPdf;
  if (doc.pageCount() < 1)
    return QStringLiteral("no pages in ") + aPdf;
  for (int page = 0; page < doc.pageCount(); ++page) {
    const QSizeF points = doc.pagePointSize(page);
    // Whatever the PDF leaves unpainted is the paper.
    const QImage rendered = doc.render(page, (points * 1.5).toSize());
    QImage image(rendered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, rendered);
    std::map<QRgb, qint64> counts;
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
      const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The key has its top byte forced to ff, so the same colour always counts under one key.
        ++counts[line[x] | 0xff000000u];
        if (qGray(line[x]) < qGray(darkest))
          darkest = line[x];
      }
    }
    const QRgb paper = std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                         return a.second < b.second;
                       })->first;
    const QString where = QStringLiteral("%1 page %2: ").arg(QFileInfo(aPdf).fileName()).arg(page + 1);
    // Besides the most common colour, the pixel near the top-left corner must be white, so a page
    // filled with a dark colour is caught even where it is not the majority.
    if (QColor(paper) != QColor(Qt::white) || QColor(image.pixel(2, 2)) != QColor(Qt::white))
      return where + QStringLiteral("paper is %1").arg(QColor(paper).name());
    // The darkest ink must reach a contrast of at least 4.5 against the paper.
    if (Contrast(QColor(darkest), QColor(paper)) < 4.5)
      return where + QStringLiteral("ink %1 on %2").arg(QColor(darkest).name(), QColor(paper).name());
  }
  return QString();
}

// Paper is white and the text dark whatever the skin on screen: a recipe
// printed to PDF from its view, the prep sheet, and the meal's PDF set.
TEST_F(MealPrint, PrintsAreBlackOnWhiteInEverySkin) {
  AddRecipe(1001, QStringLiteral("Beef Stock"));
  const QString recipeTemplate = kitchen.Path(QStringLiteral("Templates/Recipe_Template_0.html"));
  // Every packaged skin is used, in name order, and at least four must exist. An empty name is put
  // first to stand for no skin.
  QStringList skins = QDir(QStringLiteral(":/skins")).entryList({QStringLiteral("*.skinres")}, QDir::Files, QDir::Name);
  ASSERT_GE(skins.size(), 4);
  skins.prepend(QString());  // no skin
  for (QString skin : skins) {
    // chop(8) removes ".skinres", leaving the skin's name for loading it and labelling the files.
    skin.chop(8);
    SCOPED_TRACE(skin.isEmpty() ? std::string("no skin") : skin.toStdString());
    // The no-skin case clears the controller, so a skin loaded by an earlier round does not carry
    // over.
    if (skin.isEmpty()) {
      TSkinController::Instance().Clear();
    } else {
      QFile res(QStringLiteral(":/skins/") + skin + QStringLiteral(".skinres"));
      ASSERT_TRUE(res.open(QIODevice::ReadOnly));
      ASSERT_TRUE(ApplySkinData(skin, res.readAll()));
    }
    const QString tag = skin.isEmpty() ? QStringLiteral("none") : skin;

    // The recipe as its tab prints it, through the print dialog.
    {
      TTolvaneRecipe recipe;
      recipe.SetTitle(QStringLiteral("Beef Stock"));
      recipe.SetYield(100);
      recipe.SetMethod({QStringLiteral("Simmer the bones for six hours.")});
      ASSERT_TRUE(recipe.LoadTemplate(recipeTemplate));
      THtmlView view(&editor);
      view.resize(800, 600);
      ASSERT_TRUE(LoadHtmlIntoBrowser(&view, recipe.generateWebPage(), recipe.Title()));
      const QString pdf = kitchen.Path(QStringLiteral("recipe-%1.pdf").arg(tag));
      // True is queued as the print dialog's answer, so PrintBrowserWithDialog goes on to write
      // the PDF.
      ui().printAnswers.push_back(true);
      ASSERT_TRUE(PrintBrowserWithDialog(&view, tolvtest::PrintToPdf(pdf)));
      EXPECT_EQ(InkOnPaperFault(pdf).toStdString(), "");
    }

    const QString prep = kitchen.Path(QStringLiteral("prep-%1.pdf").arg(tag));
    job.PrinterSetup = tolvtest::PrintToPdf(prep);
    PrintPrepSheet(job, false);
    EXPECT_EQ(InkOnPaperFault(prep).toStdString(), "");

    // The printer setup is cleared, so the set goes to the file name queued next instead of the
    // prep sheet's PDF.
    job.PrinterSetup = {};
    const QString set = kitchen.Path(QStringLiteral("set-%1").arg(tag));
    ui().fileNames.push_back(set);
    ScriptChoice([](TdlgMealPrint &d) { d.SetChecked(d.NodeByID(QStringLiteral("1001")), true); }, true);
    PrintMeal(job);
    EXPECT_EQ(InkOnPaperFault(set + QStringLiteral(".pdf")).toStdString(), "");
  }
  // The skin is cleared at the end, so later tests run with no skin.
  TSkinController::Instance().Clear();
}
#endif

} // namespace
