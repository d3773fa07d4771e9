// PDF books from the command line: page counts, the contents' numbers and the
// outline as a PDF reader finds them.
#include "cliTestKitchen.h"

#include "cookbook/cookbook.h"
#include "cookbook/cookbookCommand.h"
#include "cookbook/pdfOutline.h"
#include "scriptedUi.h"
#include "shell/exchangeHooks.h"
#include "pdfPrinter.h"
#include "qstringPrint.h"
#include "testFiles.h"

#include <QDir>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// Adds a category of thirty recipes to the shared kitchen for the tests that need a larger book.
class Cookbook : public CliKitchen {
protected:
  // Kitchen/Thirty: 30 recipes, one of them long enough for several pages.
  void MakeThirty() {
    thirty = Category("Thirty", kitchen);
    // Width 2 padded with zeros turns 7 into "07", so "Dish 07" can be found by name and the
    // titles sort in number order.
    for (int i = 0; i < 30; ++i)
      titles << QStringLiteral("Dish %1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString &t : titles)
      Recipe(t, thirty, {});
  }
  qint64 thirty = 0;
  QStringList titles;
};

// Thirty recipes, plus a title page and one page of contents, make 32 pages.
TEST_F(Cookbook, ThirtyRecipesWithContentsMakeThirtyTwoPagesAndAnOutlineNamingThem) {
  MakeThirty();
  // One recipe far longer than a page still takes one page.
  vlk::TTolvaneRecipe longOne;
  ASSERT_TRUE(k.rec.FetchRecipe(longOne, k.rec.RecipeIDbyName("Dish 07")));
  QStringList method;
  for (int i = 0; i < 300; ++i)
    method << QStringLiteral("Step %1: stir.").arg(i);
  longOne.SetMethod(method);
  longOne.SetNeedToSave(true);
  ASSERT_TRUE(k.rec.SaveRecipe(longOne));

  QTemporaryDir out;
  const QString file = out.filePath("book.pdf");
  const TToolRun run = Tolv({"pdf", "Kitchen/Thirty", "--toc", "-o", file});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
  const QByteArray pdf = tolvtest::FileBytes(file);
  // Two counts found in different ways: the page objects in the file and the page count a reader
  // reports. Both must be 32.
  EXPECT_EQ(vlk::PdfPageObjects(pdf).size(), 32);
  EXPECT_EQ(tolvtest::PdfPageCount(pdf), 32);
  const QList<vlk::TPdfOutlineEntry> outline = vlk::ReadPdfOutline(pdf);
  ASSERT_EQ(outline.size(), 30);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(outline[i].Title, titles[i]);
    EXPECT_EQ(outline[i].Page, i + 2) << "title page, one page of contents, then one page each";
  }
  // Only the book is left in the folder; no temporary file remains.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.pdf"});
}

// Without --toc there is no contents page, so a title page and the four items make five pages.
TEST_F(Cookbook, ABookWithoutContentsAndItsItemsExportedOneFileEach) {
  QTemporaryDir out;
  // Recipes and the document of two categories, in tree order: Breads, then Soups.
  const TToolRun run = Tolv({"pdf", "Kitchen", "-o", out.filePath("k.pdf"), "--title", "House Book"});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
  const QByteArray pdf = tolvtest::FileBytes(out.filePath("k.pdf"));
  EXPECT_EQ(tolvtest::PdfPageCount(pdf), 5);
  QStringList named;
  for (const vlk::TPdfOutlineEntry &e : vlk::ReadPdfOutline(pdf))
    named << QStringLiteral("%1@%2").arg(e.Title).arg(e.Page);
  // Pages count from 0, with the title page at 0, so the items are on pages 1 to 4. The same
  // counting gives i + 2 in the test above.
  EXPECT_EQ(named, (QStringList{"B-7 - Rye Bread@1", "A-12 - Beef Stew@2", "Onion Soup@3", "Serving Rules@4"}));

  const TToolRun each = Tolv({"export", "Kitchen/Soups", "--pdf", "-o", out.filePath("each")});
  ASSERT_EQ(each.Code, 0) << each.Err.toStdString();
  const QStringList files = QDir(out.filePath("each")).entryList(QDir::Files);
  // export --pdf writes one single-page file per item, named the same way the other exchange
  // formats name them.
  EXPECT_EQ(files, (QStringList{"A-12-BeefStew.pdf", "OnionSoup.pdf", "ServingRules.pdf"}));
  for (const QString &f : files)
    EXPECT_EQ(tolvtest::PdfPageCount(tolvtest::FileBytes(out.filePath("each/" + f))), 1) << f.toStdString();
}

// A missing path among those named is a usage mistake that exits 1, and the file it would have
// replaced keeps its old bytes. A successful run then replaces that file without leaving temporary
// files.
TEST_F(Cookbook, AFailedBookLeavesTheFileItWouldReplace) {
  QTemporaryDir out;
  const QString file = out.filePath("book.pdf");
  tolvtest::WriteFileBytes(file, "old book");
  const TToolRun none = Tolv({"pdf", "Kitchen/Soups/Beef Stew", "Kitchen/Nowhere", "-o", file});
  EXPECT_EQ(none.Code, 1);
  EXPECT_EQ(tolvtest::FileBytes(file), "old book");
  const TToolRun run = Tolv({"pdf", "Kitchen/Soups/Beef Stew", "-o", file});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
  EXPECT_TRUE(tolvtest::FileBytes(file).startsWith("%PDF"));
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.pdf"});
}

// Nine items printed four at a time are joined into one file: the title page plus nine pages makes
// ten.
TEST_F(Cookbook, ABookPrintedInPartsIsJoinedWithEveryPageInPlace) {
  QList<vlk::TCookbookPage> pages;
  for (int i = 0; i < 9; ++i)
    pages << vlk::TCookbookPage{QStringLiteral("Page %1").arg(i), QStringLiteral("<p>Body %1</p>").arg(i)};
  vlk::TCookbookOptions book;
  book.Title = "Parts";
  book.PagesPerPrint = 4; // title and three items, four items, two items
  QTemporaryDir out;
  QString error;
  ASSERT_TRUE(vlk::WriteCookbookPages(pages, book, out.filePath("parts.pdf"), error)) << error.toStdString();
  const QByteArray pdf = tolvtest::FileBytes(out.filePath("parts.pdf"));
  EXPECT_EQ(tolvtest::PdfPageCount(pdf), 10);
  const QList<int> objects = vlk::PdfPageObjects(pdf);
  EXPECT_EQ(objects.size(), 10);
  // If a page were joined twice, its object number would repeat and the set would hold fewer than
  // ten.
  EXPECT_EQ(QSet<int>(objects.cbegin(), objects.cend()).size(), 10) << "a page joined twice";
  const QList<vlk::TPdfOutlineEntry> outline = vlk::ReadPdfOutline(pdf);
  ASSERT_EQ(outline.size(), 9);
  EXPECT_EQ(outline[8].Title, "Page 8");
  // The ninth item is on page 9, because the title page is page 0.
  EXPECT_EQ(outline[8].Page, 9);
}

// Builds a PDF by hand: four objects, the byte offset of each, and a cross-reference table
// pointing at them.
TEST(PdfOutline, AnOutlineAddedTwiceReadsAsTheLastAndRefusesPagesTheFileLacks) {
  // The smallest file of the kind the web engine writes: a classic
  // cross-reference table, two pages under one page tree node.
  QByteArray pdf = "%PDF-1.4\n";
  QList<qint64> at;
  const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                  "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"};
  for (int i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is written, so it points at the object's "N 0 obj"
    // line.
    at << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qint64 xref = pdf.size();
  // "0 5" opens five entries starting at object 0, the free entry that heads the table.
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (const qint64 o : at)
    pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  // /Size 5 matches the five entries, and startxref gives the byte offset where "xref" begins.
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

  // The page objects come in the order of /Kids.
  EXPECT_EQ(vlk::PdfPageObjects(pdf), (QList<int>{3, 4}));
  QString error;
  // The titles contain non-ASCII characters and parentheses, which a PDF string must encode or
  // escape.
  ASSERT_TRUE(vlk::AppendPdfOutline(pdf, {{"Soup ✓ «1»", 0}, {"(Bread)", 1}}, error)) << error.toStdString();
  // A second outline replaces the first when read back, and the pages stay untouched.
  ASSERT_TRUE(vlk::AppendPdfOutline(pdf, {{"Only", 1}}, error)) << error.toStdString();
  const QList<vlk::TPdfOutlineEntry> read = vlk::ReadPdfOutline(pdf);
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read[0].Title, "Only");
  EXPECT_EQ(read[0].Page, 1);
  EXPECT_EQ(vlk::PdfPageObjects(pdf), (QList<int>{3, 4}));
  const QByteArray before = pdf;
  // The file has only pages 0 and 1, so page 2 is refused and the file stays byte for byte the
  // same.
  EXPECT_FALSE(vlk::AppendPdfOutline(pdf, {{"Third", 2}}, error));
  EXPECT_EQ(pdf, before);
  // A file whose cross-reference is a stream object is refused, with a message that names streams.
  QByteArray streamed = "%PDF-1.5\n1 0 obj\n<< /Type /XRef >>\nendobj\nstartxref\n9\n%%EOF\n";
  EXPECT_FALSE(vlk::AppendPdfOutline(streamed, {{"A", 0}}, error));
  EXPECT_TRUE(error.contains("stream")) << error.toStdString();
}

// A meal with two members at 75 portions each. The prep sheet replaces an existing file, and --all
// prints the meal's pages and its recipes into one file.
TEST_F(Cookbook, AMealsPrepSheetAndAllItsDocuments) {
  vlk::TTolvaneRecipeMenu meal;
  meal.Title = "Sunday Lunch";
  meal.Yield = 150;
  for (const qint64 id : {soupItems[0], bread}) {
    auto *m = new vlk::TTolvaneRecipe;
    m->SetRecipeID(id);
    m->SetYield(75);
    meal.Recipes().Add(m);
  }
  // SaveMeal fills in MenuID, which the command line then uses to name the meal.
  ASSERT_TRUE(k.rec.SaveMeal(meal, k.rec.MenusID()));
  QTemporaryDir out;
  tolvtest::WriteFileBytes(out.filePath("prep.pdf"), "old sheet");
  const TToolRun prep = Tolv({"meal", QString::number(meal.MenuID), "--prep-sheet", "-o", out.filePath("prep.pdf")});
  ASSERT_EQ(prep.Code, 0) << prep.Err.toStdString();
  EXPECT_TRUE(tolvtest::FileBytes(out.filePath("prep.pdf")).startsWith("%PDF"));
  const int prepPages = tolvtest::PdfPageCount(tolvtest::FileBytes(out.filePath("prep.pdf")));
  EXPECT_GE(prepPages, 1);
  const TToolRun all = Tolv({"meal", QString::number(meal.MenuID), "--all", "-o", out.filePath("all.pdf")});
  ASSERT_EQ(all.Code, 0) << all.Err.toStdString();
  // Info page, ingredient list, prep sheet and the two recipes.
  EXPECT_GE(tolvtest::PdfPageCount(tolvtest::FileBytes(out.filePath("all.pdf"))), prepPages + 4);
  // Sorted names: only the two books are left, with no temporary files.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"all.pdf", "prep.pdf"}));
  const TToolRun notAMeal = Tolv({"meal", "Kitchen/Soups/Beef Stew", "--all", "-o", out.filePath("x.pdf")});
  // Naming a recipe where a meal is expected is a usage mistake that exits 1.
  EXPECT_EQ(notAMeal.Code, 1);
  EXPECT_TRUE(notAMeal.Err.contains("is a recipe, not a meal")) << notAMeal.Err.toStdString();
}

// A member with a yield of 0 has no portion count to scale from. The prep sheet is still written
// with exit 0, and a warning on standard error names that member alone.
TEST_F(Cookbook, AMealMemberThatCannotBeScaledIsNamedAsNotScaled) {
  // A recipe without a yield keeps its own amounts in the meal.
  const qint64 pasta = Recipe("Fresh Pasta", breads);
  vlk::TTolvaneRecipe r;
  ASSERT_TRUE(k.rec.FetchRecipe(r, pasta));
  r.SetYield(0);
  r.SetNeedToSave(true);
  ASSERT_TRUE(k.rec.SaveRecipe(r));
  vlk::TTolvaneRecipeMenu meal;
  meal.Title = "Night Meal";
  meal.Yield = 80;
  for (const qint64 id : {bread, pasta}) {
    auto *m = new vlk::TTolvaneRecipe;
    m->SetRecipeID(id);
    m->SetYield(80);
    meal.Recipes().Add(m);
  }
  ASSERT_TRUE(k.rec.SaveMeal(meal, k.rec.MenusID()));
  QTemporaryDir out;
  const TToolRun prep = Tolv({"meal", QString::number(meal.MenuID), "--prep-sheet", "-o", out.filePath("prep.pdf")});
  ASSERT_EQ(prep.Code, 0) << prep.Err.toStdString();
  EXPECT_TRUE(prep.Err.contains("\"Fresh Pasta\" is not scaled.")) << prep.Err.toStdString();
  // The bread does scale to 80, so exactly one member is named.
  EXPECT_EQ(prep.Err.count("not scaled"), 1) << "the scaled member is not named";
}

// Runs the tree's export command in this process; the scripted UI answers the file dialog with the
// names queued in fileNames.
TEST_F(Cookbook, TheTreeCommandAsksForTheFileAndWritesTheBookWithContents) {
  auto &ui = tolvtest::TScriptedUi::Instance();
  ui.Reset();
  // The command is bound to this test's settings and recipe modules; the first module is null.
  RegisterCookbookCommands(TDataModules{nullptr, &k.sys, &k.rec});
  // CookbookExport is empty until the command is registered; the assertion checks that
  // registration set it.
  ASSERT_TRUE(CookbookExport());
  QTemporaryDir out;
  // Cancelled in the file dialog: nothing written, nothing said.
  ui.fileNames.push_back(QString());
  // An empty name answers the dialog as a cancel.
  CookbookExport()(nullptr, {soups});
  EXPECT_TRUE(QDir(out.path()).isEmpty());
  const QString file = out.filePath("soups.pdf");
  ui.fileNames.push_back(file);
  CookbookExport()(nullptr, {soups});
  EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
  const QByteArray pdf = tolvtest::FileBytes(file);
  EXPECT_EQ(tolvtest::PdfPageCount(pdf), 5) << "title, contents, two recipes and a document";
  const QList<vlk::TPdfOutlineEntry> outline = vlk::ReadPdfOutline(pdf);
  ASSERT_EQ(outline.size(), 3);
  EXPECT_EQ(outline[2].Title, "Serving Rules");
  // Title page 0, contents 1, the two recipes on 2 and 3, and the document on 4.
  EXPECT_EQ(outline[2].Page, 4);
  // Clears the registration so no later test calls a command bound to this test's kitchen, which
  // is gone after the test.
  RegisterCookbookExport({});
}

} // namespace
