/*
 * Builds a fixed-width plain-text card from a recipe and writes it to disk. A header block comes
 * first, then one padded line per ingredient, optional method and notes sections, and a three-line
 * nutrient block. The ingredient column widths depend on the recipe's UseMetric.
 */
#include "exchange/textCard.h"

#include "model/classRecipeUtils.h"
#include "exchange/exchangeFormat.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

namespace vlk {

namespace {

// Right-aligned in at least aWidth: unlike PadLeft, a longer text stays whole.
QString Column(const QString &aText, int aWidth) {
  return aText.size() >= aWidth ? aText : PadLeft(aText, aWidth);
}

// Each cell is the caption padded to 16, the trimmed value right-aligned in at least 5, and the
// unit padded to 4.
QString Nutrient(const QString &aCaption, double aValue, const QString &aUnit) {
  return PadRight(aCaption, 16) + Column(FloatToStr(aValue).trimmed(), 5) + PadRight(aUnit, 4);
}

QString MeasureText(const TTolvaneRecipe &r, const TIngredient &l) {
  // Only the "MSR" type is formatted as a volume, using the recipe's metric and formatted flags
  // and the line's liquid flag. Any other type prints the number and the type name, and a zero or
  // negative amount prints nothing.
  if (l.Ingr_MsrType == QLatin1String("MSR"))
    return FormatVolume(r.UseMetric, l.Ingr_IsLiquid, r.ShowFormatted, l.Ingr_Msr);
  if (l.Ingr_Msr > 0)
    return FloatToStr(l.Ingr_Msr) + QLatin1Char(' ') + l.Ingr_MsrType;
  return {};
}

} // namespace

QString RecipeTextCard(const TTolvaneRecipe &r) {
  // w sets the header gap before "Measure"; v sets the weight column of each ingredient line,
  // which is followed by one space.
  const int w = r.UseMetric ? 19 : 22;
  const int v = r.UseMetric ? 17 : 21;
  QStringList out;
  out << PadLeft(QStringLiteral("Title: "), 10) + r.Title().trimmed()
      << PadLeft(QStringLiteral("Category: "), 10) + r.CategoryName().trimmed()
      << PadLeft(QStringLiteral("Tolv_ID: "), 10) + r.Tolv_ID().trimmed()
      << PadLeft(QStringLiteral("Yield: "), 10) + FloatToStr(r.Yield()).trimmed()
      << PadLeft(QStringLiteral("Portion: "), 10) + r.PortionText().trimmed() << QString()
      << Spaces(3) + PadRight(QStringLiteral("Ingredients"), 60) + PadRight(QStringLiteral("Weight"), w) +
             QStringLiteral("Measure")
      << Spaces(3) + PadRight(QStringLiteral("-----------"), 60) + PadRight(QStringLiteral("------"), w) +
             QStringLiteral("-------");
  for (const TIngredient *l : r.Ingredients())
    out << Spaces(3) + PadRight(l->Ingr_Name(), 60) +
               PadRight(FormatWeight(r.UseMetric, false, r.ShowFormatted, l->Ingr_WT), v) + Spaces(1) +
               MeasureText(r, *l);
  // The method and notes sections appear only when they have content, each with a blank line, a
  // caption and an underline.
  if (!r.Method().isEmpty())
    out << QString() << QStringLiteral("Method:") << QStringLiteral("-------") << r.Method();
  if (!r.Notes().isEmpty())
    out << QString() << QStringLiteral("Notes:") << QStringLiteral("------") << r.Notes();
  out << QString();
  out << Nutrient(QStringLiteral("Calories:"), r.Calories(), QStringLiteral(" cal")) + Spaces(2) +
             Nutrient(QStringLiteral("Fat:"), r.Fat(), QStringLiteral(" g")) + Spaces(2);
  out << Nutrient(QStringLiteral("Calcium:"), r.Calcium(), QStringLiteral(" mg")) + Spaces(2) +
             Nutrient(QStringLiteral("Carbs:"), r.Carbs(), QStringLiteral(" g")) + Spaces(2) +
             Nutrient(QStringLiteral("Cholesterol:"), r.Cholesterol(), QStringLiteral(" mg"));
  // The 27 leading spaces push Protein and Sodium to the right of the row above.
  out << Spaces(27) + Nutrient(QStringLiteral("Protein:"), r.Protein(), QStringLiteral(" g")) + Spaces(2) +
             Nutrient(QStringLiteral("Sodium:"), r.Sodium(), QStringLiteral(" mg"));
  // The card is joined with CR LF and ends with one, and unwritable characters are then removed
  // from the whole text.
  return WithoutUnwritableChars(out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool WriteTextCardFile(const TTolvaneRecipe &aRecipe, const QString &aFileName, QString &aError) {
  if (aFileName.trimmed().isEmpty())
    return false;
  // The trimmed name is the one written to.
  return WriteFileSafely(aFileName.trimmed(), RecipeTextCard(aRecipe).toUtf8(), aError);
}

} // namespace vlk
