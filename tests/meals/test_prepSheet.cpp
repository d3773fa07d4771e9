// The prep sheet's markup: pages of 21 rows, the form with and without the
// Tolv Specs, the values placed in it.
#include "mealPrintTestUtil.h"
#include "meals/mealPrinting.h"
#include "qstringPrint.h"

#include <gtest/gtest.h>

using namespace vlk;
using namespace mealtest;

namespace {

// Forwards to BuildPrepSheet with defaults of no Tolv Specs, no rank and an empty staff callback,
// so most tests pass only the meal.
QString Sheet(const TTolvaneRecipeMenu &aMeal, bool aSpecs = false, bool aRank = false,
              const std::function<QString(qint64, bool)> &aStaff = {}) {
  return BuildPrepSheet(aMeal, aSpecs, aRank, aStaff);
}

// Narrows the qsizetype count to int so it compares directly with the int counts in the
// expectations.
int Count(const QString &aHtml, const QString &aPart) { return int(aHtml.count(aPart)); }

// Start of a filler row with all three leading cells empty. A filled row never matches, because
// its title cell holds the recipe's title, so counting this gives the number of padding rows.
const QString EMPTY_ROW_START = QStringLiteral(
    " <tr>\n <td class=\"cellInner\"></td>\n <td class=\"cellInner\"></td>\n <td colspan=\"2\" class=\"cellInner\"></td>\n");
// Each page opens with this marker once, so its count is the page count.
const QString PAGE_START = QStringLiteral(" <!-- Start Format Row -->");
const QString PAGE_BREAK = QStringLiteral("break-after: page");

// With 21 rows per page, 0 and 21 recipes give one page, 22 and 42 give two, and 43 gives three.
// An empty meal still prints one page of blank rows.
TEST(PrepSheet, PagesOf21RowsWithABreakBetweenAndBalancedMarkup) {
  const struct {
    int recipes;
    int pages;
  } cases[] = {{0, 1}, {1, 1}, {21, 1}, {22, 2}, {42, 2}, {43, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.recipes);
    TTolvaneRecipeMenu meal;
    AddMembers(meal, c.recipes);
    const QString html = Sheet(meal);
    EXPECT_EQ(Count(html, PAGE_START), c.pages);
    EXPECT_EQ(Count(html, PAGE_BREAK), c.pages - 1);
    EXPECT_FALSE(html.contains(QStringLiteral("<p/>")));
    // Every page is filled out to PrepSheetRowsPerPage rows. For 22 recipes that is 2 * 21 - 22 =
    // 20 filler rows.
    EXPECT_EQ(Count(html, EMPTY_ROW_START), c.pages * PrepSheetRowsPerPage - c.recipes);
    for (int i = 0; i < c.recipes; ++i)
      EXPECT_EQ(Count(html, QStringLiteral(">Recipe %1</td>").arg(1001 + i)), 1);
    // No break after the last page: nothing but the closing tags follows it.
    if (c.pages > 1) {
      // The last break must come before the last page's start; a break after it would push an
      // empty sheet out of the printer.
      EXPECT_LT(html.lastIndexOf(PAGE_BREAK), html.lastIndexOf(PAGE_START));
    }
    // UnbalancedTags returns an empty string when every opened tag is closed.
    EXPECT_EQ(UnbalancedTags(html), QString());
  }
  // The 22nd recipe opens the second page.
  TTolvaneRecipeMenu meal;
  AddMembers(meal, 22);
  const QString html = Sheet(meal);
  // The break falls between Recipe 1021, the 21st member and last row of page one, and Recipe
  // 1022.
  EXPECT_LT(html.indexOf(PAGE_BREAK), html.indexOf(QStringLiteral(">Recipe 1022</td>")));
  EXPECT_GT(html.indexOf(PAGE_BREAK), html.indexOf(QStringLiteral(">Recipe 1021</td>")));
}

TEST(PrepSheet, TolvSpecsDecideSubtitleSignaturesAndFooter) {
  TTolvaneRecipeMenu meal;
  // Twenty-two members give two pages, so every per-page part of the form is expected twice.
  AddMembers(meal, 22);
  const struct {
    bool specs;
    const char *subtitle;
    int signatureCells;
    bool footer;
  } cases[] = {
      {false, " <div class=\"pageTolvSubTitle\">&nbsp;</div>", 2, false},
      {true, " <div class=\"pageTolvSubTitle\">For use of this form, see DA PAM 30-22; the proponent agency is DCS, G4.</div>", 4, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.specs);
    const QString html = Sheet(meal, c.specs);
    // The trailing newline makes the match cover the whole subtitle line, not just a prefix of it.
    EXPECT_EQ(Count(html, QString::fromUtf8(c.subtitle) + QLatin1Char('\n')), 2);  // on both pages
    // Signature and rank header cells are counted together. Without specs there are 2 per page and
    // with specs 4, doubled for two pages.
    EXPECT_EQ(Count(html, QStringLiteral("Signature</td>")) + Count(html, QStringLiteral("Rank</td>")),
              2 * c.signatureCells);
    EXPECT_EQ(Count(html, QStringLiteral(" <table class=\"footer\">")), c.footer ? 2 : 0);
    EXPECT_EQ(html.contains(QStringLiteral("DA FORM 3034, MAR 2006")), c.footer);
    EXPECT_EQ(UnbalancedTags(html), QString());
  }
  // Without specs the signature row holds only the 15a and 16a headers and then closes the table.
  EXPECT_TRUE(Sheet(meal, false).contains(
      QStringLiteral(" <tr>\n <td colspan=\"5\" class=\"columnHeader\">15a. FOS/Manager Signature</td>\n"
                     " <td colspan=\"7\" class=\"columnHeader\">16a. Shift Leader Signature</td>\n </tr>\n </table>\n")));
}

TEST(PrepSheet, HeadAndMealHeaderAsTheFormHasThem) {
  TTolvaneRecipeMenu meal;
  meal.Title = QStringLiteral("Lunch");
  meal.Yield = 150;
  meal.ServingPeriod = QStringLiteral("1130-1300");
  meal.ServingUnitName = QStringLiteral("A Company");
  // The prepare date prints as eight yyyymmdd digits, centred under the date heading.
  meal.PrepareForDate = QDateTime(QDate(2026, 3, 7), QTime(0, 0));
  meal.MealTypeLunch = true;
  meal.MealTypeBoxLunch = true;
  const QString html = Sheet(meal);
  EXPECT_TRUE(html.startsWith(QStringLiteral(
      "<html>\n<head>\n<title>\nLunch Prep Sheet\n</title>\n<style type=\"text/css\">\n body { margin: 0px; }\n")));
  EXPECT_TRUE(html.contains(QStringLiteral(" </style>\n </head>\n <body oncontextmenu=\"return false\">\n <CENTER>\n")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</body>\n</html>\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("1. Unit<BR><BR>\n&nbsp;&nbsp;A Company\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("2. Serving Period<BR><BR>\n<CENTER>1130-1300</CENTER>\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("(yyyymmdd)</I><BR><BR>\n<CENTER>20260307</CENTER>\n </td>\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("5. Projected Headcount<BR><BR><CENTER>150</CENTER></td>\n")));
  // Each meal-type box prints X when its flag is set and &nbsp; when not. Breakfast is unset here,
  // while lunch and box lunch are set.
  EXPECT_TRUE(html.contains(QStringLiteral(
      " <td></td>\n <td class=\"mealValue\" id=\"chkB\">&nbsp;</td>\n <td></td>\n <td class=\"mealValue\" id=\"chkL\">X</td>\n")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      " <td class=\"mealValue\" id=\"chkBL\">X</td>\n <td></td>\n </tr>\n </table>\n </td>\n")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      " <td class=\"mealSpacer\"></td>\n <td class=\"mealHeader\">B/L</td>\n </tr>\n")));
  // No date: a blank cell.
  meal.PrepareForDate = QDateTime();
  // An invalid date-time leaves the date cell as a single &nbsp;.
  EXPECT_TRUE(Sheet(meal).contains(QStringLiteral("(yyyymmdd)</I><BR><BR>\n&nbsp;\n </td>\n")));
}

TEST(PrepSheet, ItemRowValues) {
  TTolvaneRecipeMenu meal;
  auto *r = Member(7, QStringLiteral("Beef Stew"), 37.5, QStringLiteral("L-012"));
  // Only the time part of the prep time is printed, as four digits with no separator, so 1:30
  // becomes 0130.
  r->SetPrepTime(QDateTime(QDate(1899, 12, 30), QTime(1, 30)));
  r->SetSpecialInstr(QStringLiteral("  Hold hot  "));
  r->StaffID = 4;
  meal.Recipes().Add(r);
  // Rice gets no StaffID, so it is the unassigned member and must not reach the staff callback.
  auto *unassigned = Member(8, QStringLiteral("Rice"));
  meal.Recipes().Add(unassigned);
  QList<std::pair<qint64, bool>> asked;
  // Records each request, so the test can prove which members asked for a name and with which rank
  // flag.
  const auto staff = [&](qint64 aID, bool aRank) {
    asked << std::make_pair(aID, aRank);
    return QStringLiteral("Smith, Cook");
  };
  // Rank is on here, so the callback should be asked with true.
  const QString html = Sheet(meal, false, true, staff);
  // The special instructions print trimmed, and the two cells between yield and instructions stay
  // empty.
  EXPECT_TRUE(html.contains(QStringLiteral(
      " <tr>\n <td class=\"cellInner\">Smith, Cook</td>\n <td class=\"cellInner\">L-012</td>\n"
      " <td colspan=\"2\" class=\"cellInner\">Beef Stew</td>\n"
      " <td colspan=\"2\" class=\"cellInner\" align=\"center\">0130</td>\n"
      " <td colspan=\"2\" class=\"cellInner\" align=\"center\">") + FloatToStr(37.5) + QStringLiteral("</td>\n"
      " <td class=\"cellInner\"></td>\n <td class=\"cellInner\"></td>\n"
      " <td colspan=\"2\" class=\"cellInner\">Hold hot</td>\n </tr>\n")));
  // Only an assigned member asks for a name, with the rank as chosen.
  EXPECT_EQ(asked, (QList<std::pair<qint64, bool>>{{4, true}}));
  // The unassigned row leaves its staff and Tolv ID cells empty, and its unset prep time prints as
  // 0000.
  EXPECT_TRUE(html.contains(QStringLiteral(" <td class=\"cellInner\"></td>\n <td class=\"cellInner\"></td>\n"
                                           " <td colspan=\"2\" class=\"cellInner\">Rice</td>\n"
                                           " <td colspan=\"2\" class=\"cellInner\" align=\"center\">0000</td>\n")));

  const struct {
    QTime time;
    const char *text;
  } times[] = {{QTime(1, 30), "0130"}, {QTime(0, 5), "0005"}, {QTime(23, 59), "2359"}, {QTime(12, 0), "1200"}};
  // Times are zero-padded 24-hour HHmm, so 0:05 prints 0005 and 23:59 prints 2359.
  for (const auto &t : times) {
    r->SetPrepTime(QDateTime(QDate(1899, 12, 30), t.time));
    EXPECT_TRUE(Sheet(meal).contains(QStringLiteral("align=\"center\">%1</td>").arg(QLatin1String(t.text)))) << t.text;
  }
}

// Covers all five HTML-special characters, so any unescaped spot would leave the raw string in the
// output.
TEST(PrepSheet, ValuesAreEscaped) {
  const QString evil = QStringLiteral("<b>\"A&B\"</b>");
  const QString escaped = QStringLiteral("&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;");
  TTolvaneRecipeMenu meal;
  meal.Title = evil;
  meal.ServingUnitName = evil;
  meal.ServingPeriod = evil;
  auto *r = Member(7, evil, 10, evil);
  r->SetSpecialInstr(evil);
  r->StaffID = 1;
  meal.Recipes().Add(r);
  // The callback returns the same string, so the staff name must be escaped by the sheet and not
  // by the caller.
  const QString html = Sheet(meal, true, true, [&](qint64, bool) { return evil; });
  EXPECT_FALSE(html.contains(evil));
  // Title, unit, period, staff, Tolv ID, recipe title, instructions.
  EXPECT_EQ(Count(html, escaped), 7);
  EXPECT_EQ(UnbalancedTags(html), QString());
}

TEST(PrepSheet, TitleCutTo44CharactersNeverSplitsOne) {
  // One code point stored as a surrogate pair. A cut by UTF-16 units at 44 could split it; a cut
  // by characters cannot.
  const QString clef = QString::fromUcs4(U"\U0001D11E");  // two UTF-16 units
  const QString a43 = QString(43, QLatin1Char('a'));
  const struct {
    QString title;
    QString printed;
  } cases[] = {
      {QString(50, QLatin1Char('x')), QString(44, QLatin1Char('x'))},
      {QString(44, QLatin1Char('x')), QString(44, QLatin1Char('x'))},
      {QStringLiteral("Short"), QStringLiteral("Short")},
      {a43 + clef + QStringLiteral("bcdef"), a43 + clef},          // the 44th character is the pair
      {a43 + QLatin1Char('b') + clef, a43 + QLatin1Char('b')},      // the 45th is left out whole
      {QString(50, QChar(0x00E9)), QString(44, QChar(0x00E9))},     // one unit, two UTF-8 bytes
      {clef.repeated(50), clef.repeated(44)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    // LeftCharacters counts code points, so 43 a's plus the clef make 44 characters even though
    // they take 45 UTF-16 units.
    EXPECT_EQ(LeftCharacters(c.title, PrepSheetTitleLength), c.printed);
    TTolvaneRecipeMenu meal;
    meal.Recipes().Add(Member(1, c.title));
    EXPECT_TRUE(Sheet(meal).contains(QStringLiteral(" <td colspan=\"2\" class=\"cellInner\">") + c.printed +
                                     QStringLiteral("</td>\n")));
  }
  // Escaping comes after the cut: an entity is never cut in half.
  TTolvaneRecipeMenu meal;
  // Cutting to 44 characters keeps 43 a's and the first &. Escaping afterwards turns that into
  // &amp;, never a broken entity.
  meal.Recipes().Add(Member(1, QString(43, QLatin1Char('a')) + QStringLiteral("&&&")));
  EXPECT_TRUE(Sheet(meal).contains(QStringLiteral(">") + a43 + QStringLiteral("&amp;</td>")));
}

} // namespace
