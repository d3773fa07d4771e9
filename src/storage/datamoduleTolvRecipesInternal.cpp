// Helpers shared by the stores of the recipe database module: stored dates
// and texts, and the one place that maps recipe and ingredient-line columns
// to object fields.
#include "storage/datamoduleTolvRecipesInternal.h"

#include "storage/datamoduleTolvRecipesConst.h"
#include "model/recipeHtml.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

namespace vlk {

using namespace tolvrec;

namespace tolvrecimpl {

// Changes only a to z, matching SQLite's UPPER. For example, "crème" becomes "CRèME", so
// FoldAscii(x) = UPPER(column) compares both sides alike.
QString FoldAscii(const QString &aText) {
  QString s = aText;
  for (QChar &c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      c = QChar(c.unicode() - 'a' + 'A');
  return s;
}

namespace {
// Built once on first use and shared by every IsSetDate call.
const QDateTime &ZeroDate() {
  static const QDateTime zero = PlainDateTime(QDate(1899, 12, 30), QTime(0, 0));
  return zero;
}

// Rejects 0, negatives and NaN, because !(x > 0) is true for NaN. Example: 1.5 gives ms 129600000,
// which is one whole day past the base, to 31 December 1899, with a remainder of 43200000 ms,
// which is 12:00.
bool FromDayCount(double aDays, QDate &aDate, QTime &aTime) {
  if (!(aDays > 0) || aDays > 2958465.0) // beyond 9999-12-31
    return false;
  // Adding 0.5 rounds to the nearest millisecond, so a fraction such as 0.25 day does not fall one
  // millisecond short of 06:00.
  const qint64 ms = qint64(aDays * 86400000.0 + 0.5);
  aDate = QDate(1899, 12, 30).addDays(ms / 86400000);
  aTime = QTime(0, 0).addMSecs(int(ms % 86400000));
  return true;
}
} // namespace

// Date and time as stored, without any zone: a stored universal time must
// not pass through local time (a daylight-saving gap would move it).
bool StoredDateParts(const TSqlQuery &aQuery, int aCol, QDate &aDate, QTime &aTime) {
  // Only integer, real and text column values are read; NULL or any other type falls to default
  // and gives no date.
  const QVariant v = aQuery.Value(aCol);
  bool ok = false;
  switch (v.typeId()) {
  case QMetaType::LongLong:
  case QMetaType::Double:
    ok = FromDayCount(v.toDouble(), aDate, aTime);
    break;
  case QMetaType::QString: {
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
      break;
    aDate = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    // The time is read only when the text is exactly 19 characters with a space at index 10. A
    // bare 10-character date leaves the time invalid and falls through to the ISO reader.
    aTime = t.size() == 19 && t.at(10) == QLatin1Char(' ') ? QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"))
                                                           : QTime();
    ok = aDate.isValid() && aTime.isValid();
    if (!ok) {
      try {
        // IsoTextToDateTime signals unreadable text by throwing EConvertError. The catch then
        // tries the text as a plain day count such as "1.5".
        const QDateTime d = IsoTextToDateTime(t);
        aDate = d.date();
        aTime = d.time();
        ok = d.isValid();
      } catch (const EConvertError &) {
        bool isNumber = false;
        const double days = t.toDouble(&isNumber);
        ok = isNumber && FromDayCount(days, aDate, aTime);
      }
    }
    break;
  }
  default:
    break;
  }
  // 30 December 1899 00:00 (and anything before) is "no date".
  return ok && (aDate > QDate(1899, 12, 30) || (aDate == QDate(1899, 12, 30) && aTime > QTime(0, 0)));
}

// Builds the result with PlainDateTime from the zone-free parts, so a value read here and passed
// back through DateParam keeps its fields.
QDateTime StoredDateTime(const TSqlQuery &aQuery, int aCol) {
  QDate d;
  QTime t;
  return StoredDateParts(aQuery, aCol, d, t) ? PlainDateTime(d, t) : QDateTime();
}

// Stored dates carry no zone: compared and written by their fields.
bool IsSetDate(const QDateTime &aValue) { return aValue.isValid() && ToPlainDateTime(aValue) > ZeroDate(); }

// The column receives text in kStoredDateTimeFormat, or the integer 0. StoredDateParts reads both
// forms.
QVariant DateParam(const QDateTime &aValue) {
  return IsSetDate(aValue) ? QVariant(ToPlainDateTime(aValue).toString(kStoredDateTimeFormat)) : QVariant(qint64(0));
}

// An empty list gives an empty text. ["a","b"] gives "a\r\nb\r\n", with a line break after the
// last line too.
QString LinesToText(const QStringList &aLines) {
  QString s;
  for (const QString &l : aLines)
    s += l + QStringLiteral("\r\n");
  return s;
}

// ReadRecipeRow reads by position, so the order here is a contract. Column 24 is the parent's
// title from the LEFT JOIN, and it is NULL when the parent row is missing.
const QString kRecipeRowSelect = QStringLiteral(
    "SELECT r.[recipe_id], r.[recipe_parent_id], r.[recipe_tolv_id], r.[recipe_type], r.[recipe_title], "
    "r.[recipe_desc], r.[recipe_yield], r.[recipe_portion_amt], r.[recipe_portion_isliquid], r.[recipe_portion_type], "
    "r.[recipe_calories], r.[recipe_calcium], r.[recipe_carbs], r.[recipe_cholesterol], r.[recipe_fat], "
    "r.[recipe_protein], r.[recipe_sodium], r.[recipe_method], r.[recipe_notes], r.[recipe_prepare_for_date], "
    "r.[recipe_preptime], r.[recipe_mealtype], r.[recipe_serving_period], r.[recipe_unit_override], "
    "p.[recipe_title] FROM [recipe] r LEFT JOIN [recipe] p ON p.[recipe_id] = r.[recipe_parent_id]");

const QString kIngredientRowSelect = QStringLiteral(
    "SELECT DISTINCT [rec_ingr].[recipe_id], [rec_ingr].[ingr_id], [rec_ingr].[rec_ingr_position], "
    "[rec_ingr].[rec_ingr_wt], [rec_ingr].[rec_ingr_msr], [rec_ingr].[rec_ingr_msr_type], [rec_ingr].[rec_ingr_issue], "
    "[rec_ingr].[rec_ingr_process], [ingredients].[ingr_name], [ingredients].[ingr_desc], [ingredients].[ingr_notes], "
    "[ingredients].[ingr_isliquid] FROM [rec_ingr] INNER JOIN [ingredients] ON [rec_ingr].[ingr_id] = "
    "[ingredients].[ingr_id]");

// Columns are taken from a kRecipeRowSelect row by index. Adding or moving a column in that SELECT
// means renumbering the indexes here.
void ReadRecipeRow(TTolvaneRecipe &aRecipe, const TSqlQuery &q) {
  aRecipe.SetRecipeID(int(q.Int(0)));
  aRecipe.SetCategoryID(int(q.Int(1)));
  aRecipe.SetTolv_ID(q.Text(2));
  aRecipe.SetCategoryName(q.Text(24)); // the parent's title; empty when it is missing
  aRecipe.SetRecipeType(int(q.Int(3)));
  aRecipe.SetTitle(q.Text(4));
  aRecipe.SetDesc(q.Text(5));
  aRecipe.SetYield(q.Double(6));
  aRecipe.SetPortionAmt(q.Double(7));
  // Only the stored value 1 counts as liquid; any other number reads as false.
  aRecipe.SetPortionIsLiquid(q.Int(8) == 1);
  aRecipe.SetPortionType(q.Text(9));
  aRecipe.SetCalories(q.Double(10));
  aRecipe.SetCalcium(q.Double(11));
  aRecipe.SetCarbs(q.Double(12));
  aRecipe.SetCholesterol(q.Double(13));
  aRecipe.SetFat(q.Double(14));
  aRecipe.SetProtein(q.Double(15));
  aRecipe.SetSodium(q.Double(16));
  aRecipe.SetMethod(TextToLines(q.Text(17)));
  aRecipe.SetNotes(TextToLines(q.Text(18)));
  aRecipe.SetPrepareForDate(StoredDateTime(q, 19));
  aRecipe.SetPrepTime(StoredDateTime(q, 20));
  aRecipe.SetMealType(q.Text(21));
  aRecipe.SetServingPeriod(q.Text(22));
  aRecipe.SetUnitOverride(q.Text(23));
}

// The unique_ptr owns the ingredient until Add receives the released pointer.
void ReadIngredientRow(TTolvaneRecipe &aRecipe, const TSqlQuery &q) {
  auto ingr = std::make_unique<TIngredient>();
  ingr->SetIngr_ID(int(q.Int(1)));
  ingr->SetIngr_Position(int(q.Int(2)));
  ingr->Ingr_WT = q.Double(3);
  ingr->Ingr_Msr = q.Double(4);
  ingr->Ingr_MsrType = q.Text(5);
  ingr->Ingr_Issue = q.Text(6);
  ingr->Ingr_Process = q.Text(7);
  ingr->SetIngr_Name(q.Text(8));
  ingr->SetIngr_Desc(q.Text(9));
  ingr->SetIngr_Notes(TextToLines(q.Text(10)));
  // Compares the value read as text, so only a stored 1 makes the ingredient liquid.
  ingr->Ingr_IsLiquid = q.Text(11) == QStringLiteral("1");
  // The object has just been filled from the file, so it starts unmodified.
  ingr->SetNeedToSave(false);
  aRecipe.Ingredients().Add(ingr.release());
}

} // namespace tolvrecimpl

} // namespace vlk
