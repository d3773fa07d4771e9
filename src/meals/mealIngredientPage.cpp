/*
 * Builds the HTML page listing a meal's consolidated ingredients. The meal fills the list already
 * sorted, and each entry becomes a table row of name, weight and measure under a three-word
 * small-caps header. Spacer cells sit between the columns. Numbers follow the user's format
 * settings, and weight and volume use the meal's metric choice.
 */
#include "meals/mealIngredientPage.h"

#include "model/classRecipe.h"
#include "model/classRecipeUtils.h"
#include "model/recipeHtml.h"
#include "model/unitUtilities.h"

using namespace vlk;

namespace {

// The word is added unescaped; every call passes a fixed literal.
void AppendHeaderCell(QString &aOut, QLatin1StringView aWord) {
  aOut += QLatin1String("<td valign=\"top\"><span style=\"font-variant: small-caps; letter-spacing: 4\">"
                        "<font face=\"'Trebuchet MS',Times,serif\" size=\"2\" color=\"#800080\"><B>");
  aOut += aWord;
  aOut += QLatin1String("</B></font></span></td>");
}

} // namespace

QString BuildMealIngredientPage(const TTolvaneRecipeMenu &aMeal, const QString &aTitle, TIngrSortBy aSortBy,
                                bool aDescending) {
  TIngrRecArray list;
  // The order of the rows is whatever FetchIngrList gives for aSortBy and aDescending.
  aMeal.FetchIngrList(list, aSortBy, aDescending);
  const TFormatSettings format = TFormatSettings::User();

  QString html;
  // A size guess of about 160 characters per row, to avoid regrowing the string.
  html.reserve(1024 + list.size() * 160);
  html += QLatin1String("<HTML><BODY>");
  html += HtmlEscape(aTitle);
  html += QLatin1String("<BR>Ingredients List<BR><BR><hr>"
                        "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr height=\"25\">");
  AppendHeaderCell(html, QLatin1StringView("Ingredient"));
  html += QLatin1String("<td>&nbsp;</td>");
  AppendHeaderCell(html, QLatin1StringView("Weight"));
  html += QLatin1String("<td>&nbsp;</td>");
  AppendHeaderCell(html, QLatin1StringView("Measure"));
  html += QLatin1String("</tr>");
  for (const TIngrRec &r : std::as_const(list)) {
    html += QLatin1String("<tr><td>");
    html += HtmlEscape(r.IngrName);
    if (!r.NotScaledIn.isEmpty()) {
      // Amounts of a member the meal could not scale: said on the line itself.
      html += QLatin1String(" <I>(");
      html += TTolvaneRecipe::NotScaledMark();
      html += QLatin1String(": ");
      html += HtmlEscape(r.NotScaledIn);
      html += QLatin1String(")</I>");
    }
    html += QLatin1String("</td><td>&nbsp;</td><td>");
    html += HtmlEscape(FormatWeight(aMeal.UseMetric, false, false, r.IngrWt, format));
    html += QLatin1String("</td><td>&nbsp;</td><td>");
    // A measure of zero or less leaves a non-breaking space, so the cell is never empty. The type
    // "MSR" means a volume formatted as metric or not. Any other type is printed as the number
    // followed by the escaped type text.
    if (r.IngrMsr > 0) {
      if (r.IngrMsrType == QLatin1String("MSR")) {
        html += HtmlEscape(FormatVolume(aMeal.UseMetric, false, false, r.IngrMsr, format));
      } else {
        AppendFloat(html, r.IngrMsr, format);
        html += QLatin1Char(' ');
        html += HtmlEscape(r.IngrMsrType);
      }
    } else {
      html += QLatin1String("&nbsp;");
    }
    html += QLatin1String("</td></tr>");
  }
  html += QLatin1String("</table></BODY></HTML>");
  return html;
}
