/*
 * Builds the prep sheet as one HTML string. A shared head carries the styles. Each printed page
 * then gets a hidden row fixing the column widths, the header rows filled from the meal, exactly
 * PrepSheetRowsPerPage item rows padded with empty ones, and the signature row with an optional
 * footer. TLines collects the lines, each ended by a newline. The _l literal appends fixed markup
 * as Latin-1 views. The person column comes from the caller's aStaffName callback, so this code
 * never touches the staff list.
 */
#include "meals/mealPrinting.h"

#include "model/classRecipe.h"
#include "model/recipeHtml.h"

#include <QStringList>

using namespace vlk;

namespace {

// Lines as the page has them, each ended by a line break.
class TLines {
public:
  // Reserving up front avoids repeated growth of the string; the caller sizes it from the page
  // count.
  explicit TLines(qsizetype aReserve) { fText.reserve(aReserve); }
  TLines &operator<<(QLatin1StringView aLine) {
    fText += aLine;
    fText += QLatin1Char('\n');
    return *this;
  }
  TLines &operator<<(const QString &aLine) {
    fText += aLine;
    fText += QLatin1Char('\n');
    return *this;
  }
  // Moves the text out and leaves the builder empty, so it is called once, at the end.
  QString Take() { return std::move(fText); }

private:
  QString fText;
};

// Turns a string literal into a Latin-1 view of its exact length, so fixed markup is appended
// without building a QString first; text passed through it must be Latin-1.
constexpr QLatin1StringView operator""_l(const char *aText, std::size_t aSize) {
  return QLatin1StringView(aText, qsizetype(aSize));
}

void Head(TLines &o, const QString &aTitle) {
  // The title is escaped because it comes from the meal; the later rows rely on the class names
  // styled here.
  o << "<html>"_l << "<head>"_l << "<title>"_l << HtmlEscape(aTitle + QStringLiteral(" Prep Sheet")) << "</title>"_l
    << "<style type=\"text/css\">"_l
    << " body { margin: 0px; }"_l
    << " table.main, table.footer { table-layout: fixed; width: 500pt;  margin-left:auto; margin-right:auto; }"_l
    << " table.main { border: 2px; border-color: black; border-style: solid; border-collapse: collapse; }"_l
    << " .font0, .footerVersion { font:6pt Arial, sans-serif; }"_l
    << " .font1, .pageTolvSubTitle, .cellInner, .columnHeader, .mealHeader, .mealValue, .mealSpacer { font:7pt Arial, sans-serif; }"_l
    << " .font2, .cellinnerData, .footerOld { font:8pt Arial, sans-serif; }"_l
    << " .font3, .pageTitle { font:10pt Arial, sans-serif; }"_l
    << " .font4, .footerForm { font:10pt Arial, sans-serif; font-weight: bold; }"_l
    << " .pageTitle { font-weight: bold; padding-bottom: 5px; text-transform: uppercase; }"_l
    << " .pageTolvSubTitle { padding-bottom: 5px; }"_l
    << " .cellInner, .columnHeader { border-color: black; border-style: solid; border-width: 1px; padding-left: 2px; vertical-align: top; text-transform: uppercase; }"_l
    << " .cellInner { height: 30px; word-wrap: break-word; vertical-align: middle; }"_l
    << " .columnHeader { height: 50px; }"_l
    << " .mealHeader, .mealValue, .mealSpacer { font-weight: bold; text-align: center; width: 13px; }"_l
    << " .mealSpacer { width: 7px; }"_l
    << " .mealValue { border: 1px solid black; }"_l
    << " .footerOld { text-align: center; text-transform: uppercase; }"_l
    << " .footerVersion { text-align: right; text-transform: uppercase; }"_l
    << " </style>"_l << " </head>"_l << " <body oncontextmenu=\"return false\">"_l << " <CENTER>"_l;
}

void FormatRow(TLines &o) {
  // Opens the main table with an empty first row that fixes twelve column widths. Every later
  // row's colspans add up to these twelve, for example 7+5 and 1+6+3+2.
  o << " <table class=\"main\" cellpadding=\"0\" cellspacing=\"0\">"_l << " <!-- Start Format Row -->"_l << " <tr>"_l
    << " <td width=\"113\"></td>"_l << " <td width=\"49\"></td>"_l << " <td width=\"66\"></td>"_l
    << " <td width=\"65\"></td>"_l << " <td width=\"29\"></td>"_l << " <td width=\"28\"></td>"_l
    << " <td width=\"29\"></td>"_l << " <td width=\"29\"></td>"_l << " <td width=\"58\"></td>"_l
    << " <td width=\"59\"></td>"_l << " <td></td>"_l << " <td></td>"_l << " </tr>"_l << " <!-- End Format Row -->"_l;
}

void HeaderRows(TLines &o, const TTolvaneRecipeMenu &aMeal, bool aTolvSpecs) {
  o << " <tr>"_l
    << " <td colspan=\"12\" align=\"center\" valign=\"middle\" style=\"border-bottom-color: black; border-bottom-style: solid; border-bottom-width: thin;\">"_l
    << " <div class=\"pageTitle\">Production Schedule</div>"_l;
  // Without Tolv specs a blank subtitle keeps the header at the same height.
  if (aTolvSpecs)
    o << " <div class=\"pageTolvSubTitle\">For use of this form, see DA PAM 30-22; the proponent agency is DCS, G4.</div>"_l;
  else
    o << " <div class=\"pageTolvSubTitle\">&nbsp;</div>"_l;
  o << " </td>"_l << " </tr>"_l;

  o << " <tr>"_l << " <td colspan=\"7\" class=\"columnHeader\">"_l << "1. Unit<BR><BR>"_l
    << QStringLiteral("&nbsp;&nbsp;") + HtmlEscape(aMeal.ServingUnitName) << " </td>"_l
    << " <td colspan=\"5\" class=\"columnHeader\">"_l << "2. Serving Period<BR><BR>"_l
    << QStringLiteral("<CENTER>") + HtmlEscape(aMeal.ServingPeriod) + QStringLiteral("</CENTER>") << " </td>"_l
    << " </tr>"_l;

  o << " <tr>"_l << " <td class=\"columnHeader\">3. Date <I>(yyyymmdd)</I><BR><BR>"_l;
  // A missing or invalid date leaves the cell blank; otherwise it shows eight digits in yyyyMMdd
  // order.
  if (aMeal.PrepareForDate.isValid() && aMeal.PrepareForDate.date().isValid())
    o << QStringLiteral("<CENTER>") + aMeal.PrepareForDate.date().toString(QStringLiteral("yyyyMMdd")) +
             QStringLiteral("</CENTER>");
  else
    o << "&nbsp;"_l;
  o << " </td>"_l << " <td colspan=\"6\" class=\"columnHeader\">4. Meal<BR>"_l << " <table border=\"0\">"_l << " <tr>"_l;
  // The eight labels here and the eight flags below pair up by position. Both loops put a filler
  // cell before each entry so every box sits under its label.
  static const QLatin1StringView headers[] = {"&nbsp;B"_l, "&nbsp;L"_l, "&nbsp;D"_l, "BR"_l,
                                              "S"_l,       "SO"_l,      "&nbsp;N"_l, "B/L"_l};
  for (const QLatin1StringView h : headers)
    o << " <td class=\"mealSpacer\"></td>"_l
      << QStringLiteral(" <td class=\"mealHeader\">") + h + QStringLiteral("</td>");
  o << " </tr>"_l << " <tr>"_l;
  const std::pair<bool, QLatin1StringView> flags[] = {
      {aMeal.MealTypeBreakfast, "chkB"_l},  {aMeal.MealTypeLunch, "chkL"_l},
      {aMeal.MealTypeDinner, "chkD"_l},     {aMeal.MealTypeBrunch, "chkBR"_l},
      {aMeal.MealTypeSupper, "chkS"_l},     {aMeal.MealTypeShortOrder, "chkSO"_l},
      {aMeal.MealTypeNight, "chkN"_l},      {aMeal.MealTypeBoxLunch, "chkBL"_l}};
  // Each box gets a fixed id and shows X when that meal type is set on the meal.
  for (const auto &[set, id] : flags)
    o << " <td></td>"_l
      << QStringLiteral(" <td class=\"mealValue\" id=\"") + id +
             (set ? QStringLiteral("\">X</td>") : QStringLiteral("\">&nbsp;</td>"));
  o << " <td></td>"_l << " </tr>"_l << " </table>"_l << " </td>"_l
    << QStringLiteral(" <td colspan=\"3\" class=\"columnHeader\">5. Projected Headcount<BR><BR><CENTER>") +
           QString::number(aMeal.Yield) + QStringLiteral("</CENTER></td>")
    << " <td colspan=\"2\" class=\"columnHeader\">6. Actual Headcount</td>"_l << " </tr>"_l;

  // Each header cell closes the CENTER it opens.
  o << " <tr>"_l << " <td class=\"columnHeader\">7.<BR><CENTER>Person Assigned</CENTER></td>"_l
    << " <td class=\"columnHeader\">8.<BR><CENTER>Recipe<BR>Number</CENTER></td>"_l
    << " <td colspan=\"2\" class=\"columnHeader\">9.<BR><CENTER>Recipe Name</CENTER></td>"_l
    << " <td colspan=\"2\" class=\"columnHeader\">10.<BR><CENTER>Prep Time</CENTER></td>"_l
    << " <td colspan=\"2\" class=\"columnHeader\">11.<BR><CENTER>Portions<BR>to<BR>Prepare</CENTER></td>"_l
    << " <td class=\"columnHeader\">12.<BR><CENTER>Actual<BR>Portions<BR>Prepared</CENTER></td>"_l
    << " <td class=\"columnHeader\">13.<BR><CENTER>Leftover/<BR>Discard</CENTER></td>"_l
    << " <td colspan=\"2\" class=\"columnHeader\">14.<BR><CENTER>Special<BR>Instructions</CENTER></td>"_l
    << " </tr>"_l;
}

// "hhnn" of the prep time; no time reads as midnight.
QString PrepTimeHhnn(const QDateTime &aTime) {
  // An unset time prints "0000", and 7:05 prints "0705".
  const QTime t = aTime.isValid() ? aTime.time() : QTime(0, 0);
  return t.toString(QStringLiteral("HHmm"));
}

void ItemRow(TLines &o, const TTolvaneRecipe &r, bool aShowRank,
             const std::function<QString(qint64, bool)> &aStaffName) {
  // The person cell stays empty when nobody is assigned or no callback was given. aShowRank is
  // only passed on to the callback.
  const QString staff = (r.StaffID > 0 && aStaffName) ? aStaffName(r.StaffID, aShowRank) : QString();
  o << " <tr>"_l << QStringLiteral(" <td class=\"cellInner\">") + HtmlEscape(staff) + QStringLiteral("</td>")
    << QStringLiteral(" <td class=\"cellInner\">") + HtmlEscape(r.Tolv_ID()) + QStringLiteral("</td>")
    << QStringLiteral(" <td colspan=\"2\" class=\"cellInner\">") +
           HtmlEscape(LeftCharacters(r.Title(), PrepSheetTitleLength)) + QStringLiteral("</td>")
    << QStringLiteral(" <td colspan=\"2\" class=\"cellInner\" align=\"center\">") + PrepTimeHhnn(r.PrepTime()) +
           QStringLiteral("</td>")
    << QStringLiteral(" <td colspan=\"2\" class=\"cellInner\" align=\"center\">") + FloatToStr(r.Yield()) +
           (r.NotScaled ? QStringLiteral(" ") + TTolvaneRecipe::NotScaledMark() : QString()) + QStringLiteral("</td>")
    << " <td class=\"cellInner\"></td>"_l << " <td class=\"cellInner\"></td>"_l
    << QStringLiteral(" <td colspan=\"2\" class=\"cellInner\">") + HtmlEscape(r.SpecialInstr().trimmed()) +
           QStringLiteral("</td>")
    << " </tr>"_l;
}

void EmptyRow(TLines &o) {
  // Uses the same cells and spans as ItemRow, so padding rows keep the grid intact.
  o << " <tr>"_l << " <td class=\"cellInner\"></td>"_l << " <td class=\"cellInner\"></td>"_l
    << " <td colspan=\"2\" class=\"cellInner\"></td>"_l << " <td colspan=\"2\" class=\"cellInner\"></td>"_l
    << " <td colspan=\"2\" class=\"cellInner\"></td>"_l << " <td class=\"cellInner\"></td>"_l
    << " <td class=\"cellInner\"></td>"_l << " <td colspan=\"2\" class=\"cellInner\"></td>"_l << " </tr>"_l;
}

void SignatureAndFooter(TLines &o, bool aTolvSpecs) {
  o << " <tr>"_l;
  // Both variants span all twelve columns: 3+2+5+2 with Tolv specs, 5+7 without.
  if (aTolvSpecs)
    o << " <td colspan=\"3\" class=\"columnHeader\">15a. FOS/Manager Signature</td>"_l
      << " <td colspan=\"2\" class=\"columnHeader\">15b. Rank</td>"_l
      << " <td colspan=\"5\" class=\"columnHeader\">16a. Shift Leader Signature</td>"_l
      << " <td colspan=\"2\" class=\"columnHeader\">16b. Rank</td>"_l;
  else
    o << " <td colspan=\"5\" class=\"columnHeader\">15a. FOS/Manager Signature</td>"_l
      << " <td colspan=\"7\" class=\"columnHeader\">16a. Shift Leader Signature</td>"_l;
  o << " </tr>"_l << " </table>"_l;
  // The footer is a separate table after the main one and appears only with Tolv specs.
  if (aTolvSpecs)
    o << " <table class=\"footer\">"_l << " <tr>"_l
      << " <td width=\"228\" valign=\"top\" class=\"footerForm\">DA FORM 3034, MAR 2006</td>"_l
      << " <td width=\"297\" valign=\"top\" class=\"footerOld\">DA FORM 3034, JUL 2002, IS OBSOLETE.</td>"_l
      << " <td valign=\"top\" class=\"footerVersion\">apd v1.00es</td>"_l << " </tr>"_l << " </table>"_l;
}

} // namespace

QString LeftCharacters(const QString &aText, int aCount) {
  // Each counted character advances two units over a valid surrogate pair and one otherwise. A
  // lone high surrogate counts as one character, and aCount of 0 or less gives an empty string.
  // For example, "a", an emoji and "b" with aCount 2 ends at unit 3, keeping the emoji whole.
  qsizetype end = 0;
  for (int n = 0; n < aCount && end < aText.size(); ++n)
    end += (aText.at(end).isHighSurrogate() && end + 1 < aText.size() && aText.at(end + 1).isLowSurrogate()) ? 2 : 1;
  return aText.left(end);
}

QString BuildPrepSheet(const TTolvaneRecipeMenu &aMeal, bool aTolvSpecs, bool aShowRank,
                       const std::function<QString(qint64, bool)> &aStaffName) {
  const TTolvaneRecipeList &items = aMeal.Recipes();
  // Rounds up to whole pages with at least one: 0 items give 1 page, 21 give 1, and 22 give 2.
  const int pages = std::max(1, (items.Count() + PrepSheetRowsPerPage - 1) / PrepSheetRowsPerPage);
  TLines o(4096 + qsizetype(pages) * 9000);
  Head(o, aMeal.Title);
  for (int page = 0; page < pages; ++page) {
    // Each page repeats the widths, headers and signature so it stands on its own when printed.
    FormatRow(o);
    HeaderRows(o, aMeal, aTolvSpecs);
    // Page p holds items p*21 through p*21+20, and slots past the end become empty rows so every
    // page has the same height. With 25 items, the second page has 4 items and 17 empty rows.
    for (int i = page * PrepSheetRowsPerPage; i < (page + 1) * PrepSheetRowsPerPage; ++i) {
      if (i < items.Count())
        ItemRow(o, *items[i], aShowRank, aStaffName);
      else
        EmptyRow(o);
    }
    SignatureAndFooter(o, aTolvSpecs);
    // A paragraph never starts a printed page; this does.
    if (page + 1 < pages)
      o << "<div style=\"break-after: page\"></div>"_l;
  }
  // Closes the CENTER and body that Head opened.
  o << " </CENTER>"_l << "</body>"_l << "</html>"_l;
  return o.Take();
}
