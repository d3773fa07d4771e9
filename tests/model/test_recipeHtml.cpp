/*
 * Tests the HTML side of recipes and meals: ingredient table rows, the filling of %VK_
 * placeholders in a page template, template loading with encoding detection, saving pages as
 * UTF-8, the charset fix-up, and the meal info and ingredient pages. The fixtures build a
 * TTolvaneRecipe or TTolvaneRecipeMenu in memory, give it template lines directly or load them
 * from the shipped templates or a temporary folder, and compare the generated text exactly. Errors
 * are watched through the scripted UI singleton, which is reset before each test so a test can
 * count the errors raised.
 */
#include "model/classRecipe.h"
#include "model/recipeHtml.h"
#include "scriptedUi.h"
#include "testFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace vlk;

namespace {

using tolvtest::FileBytes;
using tolvtest::WriteFileBytes;

// Builds one ingredient line from its parts for the tables below; each caller passes the pointer
// to a TIngrList.
TIngredient *Line(const QString &aName, double aWt, double aMsr, const QString &aType,
                  const QString &aIssue = QString(), bool aLiquid = false) {
  auto *i = new TIngredient;
  i->SetIngr_Name(aName);
  i->Ingr_WT = aWt;
  i->Ingr_Msr = aMsr;
  i->Ingr_MsrType = aType;
  i->Ingr_Issue = aIssue;
  i->Ingr_IsLiquid = aLiquid;
  return i;
}

// Number texts follow the user's locale; pin it so expected texts are fixed.
class RecipeHtml : public ::testing::Test {
protected:
  // Saves the default locale, switches to the C locale so numbers use a full stop, and clears
  // errors recorded by earlier tests. The test stops if the temporary folder could not be made.
  void SetUp() override {
    fOldLocale = QLocale();
    QLocale::setDefault(QLocale::c());
    tolvtest::TScriptedUi::Instance().Reset();
    ASSERT_TRUE(fDir.isValid());
  }
  void TearDown() override { QLocale::setDefault(fOldLocale); }
  // Files written here go away with the QTemporaryDir when each test ends.
  QString Path(const QString &aName) const { return fDir.filePath(aName); }

  QLocale fOldLocale;
  QTemporaryDir fDir;
};

// ---------------------------------------------------------------------------
TEST_F(RecipeHtml, IngredientRowHasTheExactEightCellMarkup) {
  TIngrList lines;
  // The name and the issue carry blanks that the row must trim.
  lines.Add(Line(QStringLiteral("  Flour  "), 2.5, 1.25, QStringLiteral("MSR"), QStringLiteral(" sifted ")));
  lines.Add(Line(QStringLiteral("Eggs"), 0, 12, QStringLiteral("each")));
  // Each line gives one row: name, weight, measure and issue cells with spacer cells between them.
  // The weight cell joins its parts with &nbsp; so it never wraps, while the measure cell keeps
  // plain spaces, and a zero weight leaves the weight cell empty. Worked: 2.5 lb reads 2 lb 8 oz
  // and 1.25 gallons reads 1 Gal 1 Qts.
  EXPECT_EQ(IngredientRowsHtml(lines, false),
            QStringLiteral("<tr valign=\"top\"><td>Flour</TD><td>&nbsp;</td>"
                           "<td>2&nbsp;lb&nbsp;8&nbsp;oz</td><td>&nbsp;</td>"
                           "<td>1 Gal 1 Qts</td><td>&nbsp;</td><td>sifted</td>"
                           "<tr valign=\"top\"><td>Eggs</TD><td>&nbsp;</td>"
                           "<td></td><td>&nbsp;</td>"
                           "<td>12 each</td><td>&nbsp;</td><td></td>"));
  // An empty list produces no markup at all.
  EXPECT_EQ(IngredientRowsHtml(TIngrList(), false), QString());
}

// The measure type and amount of one line, and the measure cell it must produce.
struct MeasureCase {
  const char *type;
  double msr;
  const char *cell;  // the fifth cell
};

// Each case checks only the tail of the row, from the empty weight cell to the empty issue cell. A
// count type with a zero or negative amount gives a blank cell, MSR at 0 gives an empty volume
// text, and the type is escaped as HTML.
TEST_F(RecipeHtml, MeasureCellByTypeAndAmount) {
  const std::vector<MeasureCase> cases = {
      {"each", 12, "<td>12 each</td>"},
      {"each", 0, "<td>&nbsp;</td>"},
      {"each", -2, "<td>&nbsp;</td>"},
      {"can #10", 1.5, "<td>1.5 can #10</td>"},
      {"MSR", 0.5, "<td>2 Qts</td>"},
      {"MSR", 0, "<td></td>"},            // an empty volume text, not a blank cell
      {"msr", 3, "<td>3 msr</td>"},       // only "MSR" exactly is a volume
      {"a<b", 2, "<td>2 a&lt;b</td>"},
  };
  for (const MeasureCase &c : cases) {
    TIngrList lines;
    lines.Add(Line(QStringLiteral("X"), 0, c.msr, QString::fromUtf8(c.type)));
    const QString row = IngredientRowsHtml(lines, false);
    const QString expected = QStringLiteral("<td></td><td>&nbsp;</td>") + QString::fromUtf8(c.cell) +
                             QStringLiteral("<td>&nbsp;</td><td></td>");
    EXPECT_TRUE(row.endsWith(expected)) << c.type << " " << c.msr << ": " << row.toStdString();
  }
}

// With metric on, the weight cell shows kilograms and grams even for a liquid line, while the
// volume cell uses the liquid gallon: 1 gallon gives 3 L 785 mL.
TEST_F(RecipeHtml, MetricRowUsesMetricTexts) {
  TIngrList lines;
  lines.Add(Line(QStringLiteral("Milk"), 2.5, 1, QStringLiteral("MSR"), QString(), true));
  const QString row = IngredientRowsHtml(lines, true);
  EXPECT_TRUE(row.contains(QStringLiteral("<td>1&nbsp;Kg&nbsp;133&nbsp;gr</td>"))) << row.toStdString();
  EXPECT_TRUE(row.contains(QStringLiteral("<td>3 L 785 mL</td>"))) << row.toStdString();
}

// ---------------------------------------------------------------------------
class RecipePage : public RecipeHtml {
protected:
  // A recipe with every field a placeholder reads, and one ingredient that weighs 20 lb and has no
  // measure.
  void SetUp() override {
    RecipeHtml::SetUp();
    r.SetTitle(QStringLiteral("Beef Stew"));
    r.SetYield(100);
    r.SetCategoryName(QStringLiteral("Entrees"));
    r.SetPortionType(QStringLiteral("each"));
    r.SetPortionAmt(1);
    r.SetTolv_ID(QStringLiteral("E-12"));
    r.SetMethod({QStringLiteral("Brown the beef."), QStringLiteral("Simmer 2 hours.")});
    r.SetNotes({QStringLiteral("Freezes well.")});
    r.SetCalcium(120);
    r.SetCalories(250.5);
    r.SetCarbs(30);
    r.SetCholesterol(45);
    r.SetFat(12.25);
    r.SetProtein(18);
    r.SetSodium(800);
    r.Ingredients().Add(Line(QStringLiteral("Beef"), 20, 0, QStringLiteral("each")));
  }
  TTolvaneRecipe r;
};

// Each placeholder appears twice in a two-line template, to show that every occurrence is
// replaced. The lower-case and unknown placeholders on the second line must stay as they are, and
// lines are joined with a newline. Each method and notes line is followed by two BR tags.
TEST_F(RecipePage, EveryPlaceholderIsReplacedEverywhere) {
  struct Case {
    const char *placeholder;
    QString value;
  };
  const std::vector<Case> cases = {
      {"%VK_TITLE%", QStringLiteral("Beef Stew")},
      {"%VK_YIELD%", QStringLiteral("100")},
      {"%VK_CATEGORY%", QStringLiteral("Entrees")},
      {"%VK_PORTION%", r.PortionText()},
      {"%VK_TOLV_ID%", QStringLiteral("E-12")},
      {"%VK_PREPTIME%", QStringLiteral("00:00")},
      {"%VK_INGREDIENTS%", IngredientRowsHtml(r.Ingredients(), false)},
      {"%VK_METHOD%", QStringLiteral("Brown the beef.<BR><BR>Simmer 2 hours.<BR><BR>")},
      {"%VK_NOTES%", QStringLiteral("Freezes well.<BR><BR>")},
      {"%VK_CALCIUM%", QStringLiteral("120 mg")},
      {"%VK_CALORIES%", QStringLiteral("250.5 cal")},
      {"%VK_CARBS%", QStringLiteral("30 g")},
      {"%VK_CHOLESTEROL%", QStringLiteral("45 mg")},
      {"%VK_FAT%", QStringLiteral("12.25 g")},
      {"%VK_PROTEIN%", QStringLiteral("18 g")},
      {"%VK_SODIUM%", QStringLiteral("800 mg")},
  };
  ASSERT_FALSE(r.PortionText().isEmpty());
  for (const Case &c : cases) {
    const QString p = QString::fromUtf8(c.placeholder);
    r.SetTemplate({QStringLiteral("<p>") + p + QStringLiteral("|") + p + QStringLiteral("</p>"),
                   QStringLiteral("%vk_title% %VK_UNKNOWN%")});
    EXPECT_EQ(r.generateWebPage(),
              QStringLiteral("<p>") + c.value + QStringLiteral("|") + c.value +
                  QStringLiteral("</p>\n%vk_title% %VK_UNKNOWN%"))
        << c.placeholder;
  }
}

// With no prep time set the field reads 00:00; a set time of one hour and five minutes reads
// 01:05, hours and minutes.
TEST_F(RecipePage, PrepTimeIsHoursAndMinutes) {
  r.SetTemplate({QStringLiteral("%VK_PREPTIME%")});
  EXPECT_EQ(r.generateWebPage(), QStringLiteral("00:00"));
  r.SetPrepTime(QDateTime(QDate(1899, 12, 30), QTime(1, 5)));
  EXPECT_EQ(r.generateWebPage(), QStringLiteral("01:05"));
}

// Placeholders are replaced one kind at a time over the whole text, title before yield and
// category. So text brought in by the title is scanned for the yield, but text brought in by the
// category is never scanned for the title again.
TEST_F(RecipePage, ReplacementsRunInOrderOnTheGrowingText) {
  r.SetTemplate({QStringLiteral("<h1>%VK_TITLE%</h1><p>%VK_CATEGORY%</p>")});
  r.SetTitle(QStringLiteral("Soup for %VK_YIELD%"));   // a later placeholder is filled
  r.SetCategoryName(QStringLiteral("%VK_TITLE% box"));  // an earlier one is not
  EXPECT_EQ(r.generateWebPage(), QStringLiteral("<h1>Soup for 100</h1><p>%VK_TITLE% box</p>"));
}

// Every text value is escaped on its way into the page: ampersand, angle brackets and double quote
// alike. The markup the renderer writes itself stays as it is.
TEST_F(RecipePage, TextValuesCannotInjectMarkup) {
  r.SetTemplate({QStringLiteral("%VK_TITLE%|%VK_CATEGORY%|%VK_TOLV_ID%|%VK_INGREDIENTS%|%VK_METHOD%|%VK_NOTES%|%VK_PORTION%")});
  r.SetPortionType(QStringLiteral("<cup>"));
  r.SetPortionAmt(2);
  r.SetTitle(QStringLiteral("Mac & Cheese <script>x()</script>"));
  r.SetCategoryName(QStringLiteral("A&B"));
  r.SetTolv_ID(QStringLiteral("<1>"));
  r.SetMethod({QStringLiteral("Heat to < 70\"")});
  r.SetNotes({QStringLiteral("<img src=x>")});
  r.Ingredients().Clear();
  r.Ingredients().Add(Line(QStringLiteral("<b>Salt</b>"), 0, 0, QStringLiteral("each"), QStringLiteral("R&D")));
  const QString page = r.generateWebPage();
  EXPECT_EQ(page, QStringLiteral("Mac &amp; Cheese &lt;script&gt;x()&lt;/script&gt;|A&amp;B|&lt;1&gt;|"
                                 "<tr valign=\"top\"><td>&lt;b&gt;Salt&lt;/b&gt;</TD><td>&nbsp;</td><td></td>"
                                 "<td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>R&amp;D</td>|"
                                 "Heat to &lt; 70&quot;<BR><BR>|&lt;img src=x&gt;<BR><BR>|2 &lt;cup&gt;"));
}

// Recipe type 2 is a document: the template set above is ignored, and its method lines, joined by
// newlines, are the page, with placeholders filled and values escaped. The base TRecipe version
// returns the same lines untouched. Types 0, 3 and 4 produce no page, and type 1 needs a template.
TEST_F(RecipePage, PageByKind) {
  r.SetTemplate({QStringLiteral("<h1>%VK_TITLE%</h1>"), QStringLiteral("%VK_INGREDIENTS%")});
  // A document is its own page: its HTML stays, the placeholders are filled.
  r.SetRecipeType(2);
  r.Ingredients().Clear();
  r.SetMethod({QStringLiteral("<html><body>"), QStringLiteral("<b>%VK_TITLE%</b>[%VK_INGREDIENTS%]"),
               QStringLiteral("</body></html>")});
  r.SetTitle(QStringLiteral("Rules & Tips"));
  EXPECT_EQ(r.generateWebPage(),
            QStringLiteral("<html><body>\n<b>Rules &amp; Tips</b>[]\n</body></html>"));
  EXPECT_EQ(static_cast<const TRecipe &>(r).TRecipe::generateWebPage(),
            QStringLiteral("<html><body>\n<b>%VK_TITLE%</b>[%VK_INGREDIENTS%]\n</body></html>"));
  for (const int kind : {0, 3, 4}) {
    r.SetRecipeType(kind);
    EXPECT_EQ(r.generateWebPage(), QString()) << kind;
  }
  r.SetRecipeType(1);
  r.SetTemplate({});
  EXPECT_EQ(r.generateWebPage(), QString());  // no template loaded
}

// Loads the shipped recipe template; every %VK_ placeholder must be gone and each recipe field
// must show up in the page.
TEST_F(RecipePage, RealTemplateShowsEverything) {
  ASSERT_TRUE(r.LoadTemplate(tolvtest::ShippedTemplatesDir() + QStringLiteral("Recipe_Template_0.html")));
  const QString page = r.generateWebPage();
  EXPECT_FALSE(page.contains(QStringLiteral("%VK_"))) << page.toStdString();
  for (const QString &s : {QStringLiteral("<h1>Beef Stew</h1>"), QStringLiteral("E-12"),
                           QStringLiteral("<td>Beef</TD>"), QStringLiteral("<td>20&nbsp;lb</td>"),
                           QStringLiteral("Simmer 2 hours.<BR><BR>"), QStringLiteral("250.5 cal"),
                           QStringLiteral("800 mg")})
    EXPECT_TRUE(page.contains(s)) << s.toStdString();
}

// The heading row of the ingredient table has exactly one cell per cell the
// renderer writes, so "Issue" stands over the issue texts.
TEST(RecipeTemplate, IngredientHeadingsMatchTheRowCells) {
  // Reads the shipped template directly, to compare the heading row of its ingredient table with a
  // rendered row.
  QFile f(tolvtest::ShippedTemplatesDir() + QStringLiteral("Recipe_Template_0.html"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(f.readAll());
  // Captures lazily, across line breaks, the first row of the ingredients table, so only the th
  // cells of that heading row are counted.
  const QRegularExpressionMatch head =
      QRegularExpression(QStringLiteral(R"(<table class="ingredients">\s*<tr>(.*?)</tr>)"),
                         QRegularExpression::DotMatchesEverythingOption)
          .match(page);
  ASSERT_TRUE(head.hasMatch());
  QStringList headings;
  for (const auto &m : QRegularExpression(QStringLiteral("<th>(.*?)</th>")).globalMatch(head.captured(1)))
    headings << m.captured(1);

  TIngrList lines;
  auto *line = new TIngredient;
  line->SetIngr_Name(QStringLiteral("Beef"));
  line->Ingr_WT = 2;
  line->Ingr_Msr = 0.5;
  line->Ingr_Issue = QStringLiteral("ISSUE-TEXT");
  lines.Add(line);
  QStringList cells;
  // Cell closings match in both letter cases because the name cell closes with an upper-case tag.
  for (const auto &m : QRegularExpression(QStringLiteral("<td>(.*?)</(?:td|TD)>")).globalMatch(IngredientRowsHtml(lines, false)))
    cells << m.captured(1);

  // Equal counts, plus matching positions for Issue, Weight and Ingredient, tie each heading to
  // its cell.
  ASSERT_EQ(headings.size(), cells.size()) << headings.join('|').toStdString();
  EXPECT_EQ(headings.indexOf(QStringLiteral("Issue")), cells.indexOf(QStringLiteral("ISSUE-TEXT")));
  EXPECT_EQ(headings.indexOf(QStringLiteral("Weight")), cells.indexOf(QStringLiteral("2&nbsp;lb")));
  EXPECT_EQ(headings.indexOf(QStringLiteral("Ingredient")), cells.indexOf(QStringLiteral("Beef")));
}

// ---------------------------------------------------------------------------
struct DecodeCase {
  const char *name;
  QByteArray bytes;
  QString text;
};

// The same text is encoded in several ways. DecodeHtmlBytes and LoadTemplate must both recover it,
// and the loaded lines must equal TextToLines of the text.
TEST_F(RecipeHtml, LoadTemplateDetectsTheEncoding) {
  const QString text = QStringLiteral("<p>Cr\u00E8me br\u00FBl\u00E9e \u20AC5</p>\r\n<p>\u2615</p>\n");
  const QString latin = QStringLiteral("<p>Cr\u00E8me br\u00FBl\u00E9e \u20AC5</p>\r\n");
  // Encodes with a byte-order mark in the given encoding; it serves UTF-16 and UTF-32 alike.
  auto utf16 = [](const QString &s, QStringConverter::Encoding e) {
    QStringEncoder enc(e, QStringConverter::Flag::WriteBom);
    return QByteArray(enc.encode(s));
  };
  const std::vector<DecodeCase> cases = {
      {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
      {"utf-8 without mark", text.toUtf8(), text},
      {"utf-16 LE", utf16(text, QStringConverter::Utf16LE), text},
      {"utf-16 BE", utf16(text, QStringConverter::Utf16BE), text},
      {"utf-32 LE", utf16(text, QStringConverter::Utf32LE), text},
      {"utf-32 BE", utf16(text, QStringConverter::Utf32BE), text},
      {"8-bit", QByteArray("<p>Cr\xE8me br\xFBl\xE9" "e \x80" "5</p>\r\n"), latin},
  };
  // One file path is reused and overwritten in each round.
  for (const DecodeCase &c : cases) {
    EXPECT_EQ(DecodeHtmlBytes(c.bytes), c.text) << c.name;
    const QString file = Path(QStringLiteral("t.html"));
    WriteFileBytes(file, c.bytes);
    TTolvaneRecipe r;
    EXPECT_TRUE(r.LoadTemplate(file)) << c.name;
    EXPECT_EQ(r.Template(), TextToLines(c.text)) << c.name;
  }
}

// CR LF, a lone CR and a lone LF each end a line. A final line end adds no empty entry, so a
// stored text ending in CR LF loads without a trailing blank line.
TEST_F(RecipeHtml, TemplateLinesAsAStringListReadsThem) {
  EXPECT_EQ(TextToLines(QStringLiteral("a\r\nb\rc\nd")),
            (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(TextToLines(QStringLiteral("a\n\nb\r\n")), (QStringList{"a", "", "b"}));
  EXPECT_EQ(TextToLines(QString()), QStringList());
  // Stored texts end every line with CR LF, empty lines included.
  EXPECT_EQ(TextToLines(QStringLiteral("\r\n\r\n")), (QStringList{"", ""}));
  EXPECT_EQ(TextToLines(QStringLiteral("\n")), QStringList{""});
  EXPECT_EQ(TextToLines(QStringLiteral("a\r")), QStringList{"a"});
}

// Checks how LoadTemplate treats names: blanks are trimmed, a blank name with none held fails, and
// no case here raises an error through the scripted UI.
TEST_F(RecipeHtml, LoadTemplateFileRules) {
  const QString a = Path(QStringLiteral("a.html"));
  const QString empty = Path(QStringLiteral("empty.html"));
  WriteFileBytes(a, "<p>%VK_TITLE%</p>\n");
  WriteFileBytes(empty, "");
  TTolvaneRecipe r;
  EXPECT_FALSE(r.LoadTemplate(QStringLiteral("   ")));  // nothing held yet
  EXPECT_TRUE(r.LoadTemplate(QStringLiteral("  ") + a + QStringLiteral(" ")));
  EXPECT_EQ(r.TemplateFileName(), a);
  EXPECT_EQ(r.Template(), QStringList{"<p>%VK_TITLE%</p>"});

  // A missing file takes the name but keeps the text held so far.
  const QString missing = Path(QStringLiteral("missing.html"));
  EXPECT_FALSE(r.LoadTemplate(missing));
  EXPECT_EQ(r.TemplateFileName(), missing);
  EXPECT_EQ(r.Template(), QStringList{"<p>%VK_TITLE%</p>"});

  // An empty argument reloads the name held.
  WriteFileBytes(missing, "<b>now here</b>");
  EXPECT_TRUE(r.LoadTemplate(QString()));
  EXPECT_EQ(r.Template(), QStringList{"<b>now here</b>"});

  // A folder path fails and leaves the held lines unchanged.
  EXPECT_FALSE(r.LoadTemplate(fDir.path()));  // a folder is no template file
  EXPECT_EQ(r.Template(), QStringList{"<b>now here</b>"});
  // An empty file returns false and also clears the held lines, unlike a missing file or a folder.
  EXPECT_FALSE(r.LoadTemplate(empty));
  EXPECT_TRUE(r.Template().isEmpty());
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

// A file that exists but cannot be read is reported once through the scripted UI, naming the path,
// and the template already held stays.
TEST_F(RecipeHtml, UnreadableTemplateIsReportedAndKeepsTheText) {
  QString f = Path(QStringLiteral("locked.html"));
  WriteFileBytes(f, "<p>new</p>");
  // Leaves only write permission, so opening the file for reading should fail.
  QFile::setPermissions(f, QFileDevice::WriteOwner);
  if (QFile probe(f); probe.open(QIODevice::ReadOnly)) {
    // Permissions do not stop this user; a file whose reading fails does.
    f = QStringLiteral("/proc/self/mem");
    // The fallback is used only where the system lists it as a regular file; otherwise the test is
    // skipped.
    if (!QFileInfo(f).isFile())
      GTEST_SKIP() << "no unreadable file here";
  }
  TTolvaneRecipe r;
  r.SetTemplate({QStringLiteral("<p>old</p>")});
  EXPECT_FALSE(r.LoadTemplate(f));
  EXPECT_EQ(r.Template(), QStringList{"<p>old</p>"});
  ASSERT_EQ(tolvtest::TScriptedUi::Instance().errors.size(), 1);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors[0].contains(f));
}

// ---------------------------------------------------------------------------
TEST_F(RecipeHtml, SaveAsHTMLWritesUtf8LinesWithADeclaration) {
  TTolvaneRecipe r;
  r.SetTitle(QStringLiteral("Cr\u00E8me \u2615 & Co"));
  r.SetTemplate({QStringLiteral("<html><head><title>%VK_TITLE%</title></head>"),
                 QStringLiteral("<body>%VK_TITLE%</body></html>")});
  const QString file = Path(QStringLiteral("out.html"));
  // A blank file name is refused before anything is written.
  EXPECT_FALSE(r.SaveAsHTML(QStringLiteral("  ")));
  ASSERT_TRUE(r.SaveAsHTML(file));
  const QByteArray bytes = FileBytes(file);
  // The page is written as UTF-8 with each line ended by CR LF, and a UTF-8 meta charset is
  // inserted right after the head tag.
  EXPECT_EQ(QString::fromUtf8(bytes),
            QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Cr\u00E8me \u2615 &amp; Co</title></head>\r\n"
                           "<body>Cr\u00E8me \u2615 &amp; Co</body></html>\r\n"));
  // Written pages load back as they were.
  TTolvaneRecipe back;
  ASSERT_TRUE(back.LoadTemplate(file));
  // Loading the file back gives lines without CR LF, so joining them with newlines must give the
  // generated page after the same charset insertion.
  EXPECT_EQ(back.Template().join('\n'), EnsureUtf8Charset(r.generateWebPage()));
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

TEST_F(RecipeHtml, SaveAsHTMLReportsAFileThatCannotBeWritten) {
  TTolvaneRecipe r;
  r.SetTemplate({QStringLiteral("<p>x</p>")});
  // The folders on this path do not exist, so opening the file for writing fails.
  const QString file = Path(QStringLiteral("no/such/folder/out.html"));
  EXPECT_FALSE(r.SaveAsHTML(file));
  ASSERT_EQ(tolvtest::TScriptedUi::Instance().errors.size(), 1);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors[0].startsWith(
      QStringLiteral("Cannot write the file \"") + file + QStringLiteral("\"")));
  // The failed save leaves no file behind.
  EXPECT_FALSE(QFile::exists(file));
}

// EnsureUtf8Charset rewrites a declared charset to utf-8 in either meta form and leaves a UTF-8
// declaration as written. Without a declaration it inserts one right after the head tag, or else
// after the html tag, or else after a doctype, or else at the very start.
TEST_F(RecipeHtml, CharsetDeclarationIsMadeUtf8) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"<html><head><meta charset=\"windows-1252\"><title>t</title></head></html>",
       "<html><head><meta charset=\"utf-8\"><title>t</title></head></html>"},
      {"<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></HEAD>",
       "<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></HEAD>"},
      {"<head><meta charset=UTF-8></head>", "<head><meta charset=UTF-8></head>"},
      {"<html lang=\"en\"><head id=\"h\"><title>t</title>", "<html lang=\"en\"><head id=\"h\"><meta charset=\"utf-8\"><title>t</title>"},
      {"<html><body>x</body></html>", "<html><meta charset=\"utf-8\"><body>x</body></html>"},
      {"<!DOCTYPE html>\n<p>x</p>", "<!DOCTYPE html><meta charset=\"utf-8\">\n<p>x</p>"},
      {"<p>x</p>", "<meta charset=\"utf-8\"><p>x</p>"},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(EnsureUtf8Charset(in), out) << in.toStdString();
}

// ---------------------------------------------------------------------------
class MealPages : public RecipeHtml {
protected:
  // A meal whose notes contain markup, with two recipes: one with a fractional yield and one whose
  // title needs escaping.
  void SetUp() override {
    RecipeHtml::SetUp();
    m.Title = QStringLiteral("Harvest & Feast");
    m.Yield = 250;
    m.CategoryName = QStringLiteral("Dinners");
    m.Notes = QStringList{QStringLiteral("Serve hot."), QStringLiteral("<Cold> desserts")};
    for (const auto &[title, yield] : {std::pair{QStringLiteral("Stew"), 250.0},
                                        std::pair{QStringLiteral("Pie <apple>"), 62.5}}) {
      auto *r = new TTolvaneRecipe;
      r->SetTitle(title);
      r->SetYield(yield);
      m.Recipes().Add(r);
    }
  }
  TTolvaneRecipeMenu m;
};

// The text between the row start and stop markers is a row template. It is copied once per recipe,
// in order, with the yield and escaped name filled in, and the copies replace %VK_MENURECIPELIST%.
// The marker text itself stays where it was, here inside an HTML comment, and the info page joins
// its lines with nothing between them.
TEST_F(MealPages, InfoPageFillsTheRowTemplatePerRecipe) {
  m.SetInfoTemplate({QStringLiteral("<h1>%VK_TITLE% (%VK_YIELD%)</h1><p>%VK_CATEGORY%</p>"),
                     QStringLiteral("<!-- %VK_MENURECIPELIST_ROW_START%<tr><td>%VK_RECIPE_YIELD%</td>"),
                     QStringLiteral("<td>%VK_RECIPE_NAME%</td></tr>%VK_MENURECIPELIST_ROW_STOP% -->"),
                     QStringLiteral("<table>%VK_MENURECIPELIST%</table>%VK_NOTES%")});
  EXPECT_EQ(m.generateInfoPage(),
            QStringLiteral("<h1>Harvest &amp; Feast (250)</h1><p>Dinners</p>"
                           "<!-- %VK_MENURECIPELIST_ROW_START%<tr><td>%VK_RECIPE_YIELD%</td>"
                           "<td>%VK_RECIPE_NAME%</td></tr>%VK_MENURECIPELIST_ROW_STOP% -->"
                           "<table><tr><td>250</td><td>Stew</td></tr>"
                           "<tr><td>62.5</td><td>Pie &lt;apple&gt;</td></tr></table>"
                           "Serve hot.<BR><BR>&lt;Cold&gt; desserts<BR><BR>"));
}

// With no markers, only one of them, the stop before the start, or nothing between them, the
// recipe list is replaced by nothing.
TEST_F(MealPages, InfoPageWithoutAUsableRowTemplateListsNothing) {
  const std::vector<QString> templates = {
      "<table>%VK_MENURECIPELIST%</table>",
      "%VK_MENURECIPELIST_ROW_START%<tr/>|<table>%VK_MENURECIPELIST%</table>",
      "<tr/>%VK_MENURECIPELIST_ROW_STOP%|<table>%VK_MENURECIPELIST%</table>",
      "%VK_MENURECIPELIST_ROW_STOP%<tr/>%VK_MENURECIPELIST_ROW_START%|<table>%VK_MENURECIPELIST%</table>",
      "%VK_MENURECIPELIST_ROW_START%%VK_MENURECIPELIST_ROW_STOP%|<table>%VK_MENURECIPELIST%</table>",
  };
  for (const QString &t : templates) {
    m.SetInfoTemplate({t});
    const QString page = m.generateInfoPage();
    EXPECT_TRUE(page.endsWith(QStringLiteral("<table></table>"))) << t.toStdString();
  }
}

// The info page drops the breaks between template lines, while the ingredient page keeps them.
TEST_F(MealPages, RealTemplatesAndTheIngredientPage) {
  ASSERT_TRUE(m.LoadInfoTemplate(tolvtest::ShippedTemplatesDir() + QStringLiteral("MealInfo_Template_0.html")));
  ASSERT_TRUE(m.LoadIngrTemplate(tolvtest::ShippedTemplatesDir() + QStringLiteral("MealIngr_Template_0.html")));
  // The file name is stored as it was given.
  EXPECT_EQ(m.InfoTemplateFileName, tolvtest::ShippedTemplatesDir() + QStringLiteral("MealInfo_Template_0.html"));
  const QString info = m.generateInfoPage();
  EXPECT_FALSE(info.contains(QLatin1Char('\n')));
  EXPECT_TRUE(info.contains(QStringLiteral("<td class=\"yield\">62.5</td><td>Pie &lt;apple&gt;</td>")));
  EXPECT_TRUE(info.contains(QStringLiteral("Serve hot.<BR><BR>")));
  const QString ingr = m.generateIngrPage();
  EXPECT_TRUE(ingr.contains(QStringLiteral("<h1>Harvest &amp; Feast")));
  EXPECT_TRUE(ingr.contains(QLatin1Char('\n')));
  EXPECT_FALSE(ingr.contains(QStringLiteral("%VK_")));

  // A missing file keeps what was loaded.
  EXPECT_FALSE(m.LoadIngrTemplate(Path(QStringLiteral("none.html"))));
  EXPECT_EQ(m.generateIngrPage(), ingr);
}

} // namespace
