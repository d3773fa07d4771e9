/*
 * Turns stored quantities into display text and reads weight text back. Volumes arrive in gallons
 * and weights in pounds. Each amount is first snapped to the nearest whole teaspoon or ounce, then
 * split down the unit ladder. The leftover becomes a fraction text from FRACTION_TABLE. The parts
 * are then joined either compactly, through TCompactText or AppendPoundsOunces, or as fixed-width
 * columns through PadLeft. Metric amounts split into whole units and thousandths instead. A metric
 * liquid weight is written as pounds-and-ounces text, and that text is then parsed by ParseWeight
 * and shown as a volume.
 */
#include "model/classRecipeUtils.h"
#include "model/unitStrUtils.h"

#include <algorithm>
#include <cmath>

namespace vlk {

// Exact match on the trimmed text only; a text that is not in the table, such as "1/5", gives 0.
int FractionHundredths(const QString &aText) {
  const QString t = aText.trimmed();
  for (const auto &e : FRACTION_TABLE)
    if (t == QLatin1String(e.Text))
      return e.Hundredths;
  return 0;
}

// Zero, negatives and anything above 99 fall in no range and give an empty string.
QString FractionText(int aHundredths) {
  for (const auto &e : FRACTION_TABLE)
    if (aHundredths >= e.RangeLow && aHundredths <= e.RangeHigh)
      return QLatin1String(e.Text);
  return QString();
}

int FractionHundredthsOf(double aRemainder) {
  // Rounded to two decimals, then scaled and truncated, all in doubles as the
  // stored texts were always made (0.29 gives 28).
  const double h = std::trunc(RoundHalfEven(aRemainder / 0.01) * 0.01 * 100.0);
  // Values outside ±1000, and NaN, become -1 before the int cast; -1 matches no table range.
  if (!(h >= -1000.0 && h <= 1000.0))
    return -1;
  return int(h);
}

QString FractionOf(double aRemainder) { return FractionText(FractionHundredthsOf(aRemainder)); }

namespace {

// Example: 2 tsp entered through the field and tripled is 0.007812498 Gal, or 5.9999984 steps. The
// tolerance is 6e-6, so the result snaps to 6/768 Gal, which is exactly 2 Tbsp.
double SnapToGrid(double aValue, double aStepsPerUnit) {
  const double steps = aValue * aStepsPerUnit;
  if (!std::isfinite(steps))
    return aValue;
  const double whole = std::round(steps);
  const double tolerance = std::min(GRID_SNAP_TOLERANCE * std::fabs(steps), GRID_SNAP_MAX_STEP);
  // A whole of zero is excluded so that tiny nonzero amounts are not snapped to nothing.
  if (whole != 0.0 && std::fabs(steps - whole) <= tolerance)
    return whole / aStepsPerUnit;
  return aValue;
}

} // namespace

double SnapGallons(double aGallons) { return SnapToGrid(aGallons, TSP_PER_GALLON); }

double SnapPounds(double aPounds) { return SnapToGrid(aPounds, OUNCES_PER_POUND); }

namespace {

// Whole part of a metric amount, counting a value that is whole up to
// rounding error as whole (2.3 L must not show as 2 L 299 mL).
double MetricFloor(double aValue) { return std::floor(aValue + METRIC_WHOLE_TOLERANCE); }

// Splits a metric amount into whole units and thousandths, carrying 1000.
void MetricParts(double aAmount, double &aWhole, double &aThousandths) {
  aWhole = std::trunc(aAmount);
  // For positive amounts, the floor with tolerance can round 2.9999999999 up to 3. This leaves a
  // slightly negative remainder, which is clamped to zero below.
  if (aAmount > 0.0)
    aWhole = MetricFloor(aAmount);
  aThousandths = MetricFloor((aAmount - aWhole) * 1000.0);
  if (aAmount > 0.0 && aThousandths < 0.0)
    aThousandths = 0.0;
  // The tolerance can push the thousandths to 1000, which is carried into the whole part.
  if (aThousandths >= 1000.0) {
    aWhole += 1.0;
    aThousandths -= 1000.0;
  }
}

// The fraction text of a remainder as FractionOf gives it; null for none.
const char *FractionLatin1(double aRemainder) {
  // Same lookup as FractionText, but it returns a pointer into the static table, so the caller
  // gets null or a table text.
  const int h = FractionHundredthsOf(aRemainder);
  for (const auto &e : FRACTION_TABLE)
    if (h >= e.RangeLow && h <= e.RangeHigh)
      return e.Text;
  return nullptr;
}

// A kitchen volume split down the ladder; Frac is null when the remainder
// has no fraction text.
struct TVolumeSplit {
  double Gal = 0, Qt = 0, Pt = 0, Cup = 0, Tbsp = 0, Tsp = 0;
  const char *Frac = nullptr;
  // The unit word follows a number or a fraction only: a remainder too small
  // for a fraction must not leave "1 Cup tsp".
  bool HasTsp() const { return Tsp > 0.0 || Frac; }
};

// Each step takes the whole part, then scales the rest by the next ratio: 4 qt, 2 pt, 2 cup, 16
// Tbsp, 3 tsp. Example: 1.5 Gal gives Gal 1, Qt 2. 0.0078125 Gal gives Tbsp 2 and nothing else.
TVolumeSplit SplitVolume(double aGallons) {
  TVolumeSplit v;
  double x = SnapGallons(aGallons);
  v.Gal = std::trunc(x);
  x = (x - v.Gal) * 4.0;
  v.Qt = std::trunc(x);
  x = (x - v.Qt) * 2.0;
  v.Pt = std::trunc(x);
  x = (x - v.Pt) * 2.0;
  v.Cup = std::trunc(x);
  x = (x - v.Cup) * 16.0;
  v.Tbsp = std::trunc(x);
  x = (x - v.Tbsp) * 3.0;
  v.Tsp = std::trunc(x);
  double r = x - v.Tsp;
  // The round-up adds only to Tsp and does not carry into Tbsp.
  if (r > TSP_ROUND_UP_REMAINDER) {
    v.Tsp += 1.0;
    r = 0.0;
  }
  // A remainder under 0.03 maps to hundredths below 3, matches no fraction, and leaves Frac null.
  if (r > 0.0)
    v.Frac = FractionLatin1(r);
  return v;
}

// Pounds split into whole pounds, whole ounces and an ounce fraction.
struct TWeightSplit {
  double Lb = 0, Oz = 0;
  const char *Frac = nullptr;
  // " oz" without a number would make the text unreadable ("1 lb oz").
  bool HasOz() const { return Oz > 0.0 || Frac; }
};

// Ounces are the finest step, so the snap works on sixteenths of a pound.
TWeightSplit SplitWeight(double aPounds) {
  TWeightSplit w;
  const double pounds = SnapPounds(aPounds);
  w.Lb = std::trunc(pounds);
  const double y = (pounds - w.Lb) * OUNCES_PER_POUND;
  w.Oz = std::trunc(y);
  double r = y - w.Oz;
  // A remainder that rounds to a whole ounce is that ounce, not an empty
  // fraction (4.996 oz is 5 oz, not 4 oz).
  if (r > 0.0 && FractionHundredthsOf(r) >= 100) {
    w.Oz += 1.0;
    r = 0.0;
    // Example: 15.996 oz rounds to 16 oz and becomes one more pound with 0 oz.
    if (w.Oz >= OUNCES_PER_POUND) {
      w.Lb += 1.0;
      w.Oz -= OUNCES_PER_POUND;
    }
  }
  if (r > 0.0)
    w.Frac = FractionLatin1(r);
  return w;
}

// Appends compact parts, each after a single blank unless it is the first
// of the text begun at aStart.
class TCompactText {
public:
  // fStart records where this object's text begins, so a blank is never put in front of text that
  // was already in aOut.
  TCompactText(QString &aOut, const TFormatSettings &aFormat) : fOut(aOut), fFormat(aFormat), fStart(aOut.size()) {}
  // "<number><unit>" when the number is above 0.
  void Number(double aValue, const QString &aUnit) {
    // Written as a negated comparison so that NaN is skipped too.
    if (!(aValue > 0.0))
      return;
    Blank();
    AppendFloat(fOut, aValue, fFormat);
    fOut += aUnit;
  }
  void Fraction(const char *aText) {
    if (!aText)
      return;
    Blank();
    fOut += QLatin1StringView(aText);
  }

private:
  void Blank() {
    if (fOut.size() > fStart)
      fOut += QLatin1Char(' ');
  }
  QString &fOut;
  const TFormatSettings &fFormat;
  const qsizetype fStart;
};

// Pounds and ounces: "2 lb 4 13/16 oz"; an empty ounce number between pound
// and fraction leaves its two blanks ("2 lb  1/2 oz").
void AppendPoundsOunces(QString &aOut, const TWeightSplit &w, const TFormatSettings &aFormat) {
  // Example: Lb 0, Oz 4, no fraction builds " 4 ", which trims to "4" and then becomes "4 oz". All
  // zeros build two blanks and trim to nothing.
  const qsizetype start = aOut.size();
  if (w.Lb > 0.0) {
    AppendFloat(aOut, w.Lb, aFormat);
    aOut += TXT_LB;
  }
  aOut += QLatin1Char(' ');
  if (w.Oz > 0.0)
    AppendFloat(aOut, w.Oz, aFormat);
  aOut += QLatin1Char(' ');
  if (w.Frac)
    aOut += QLatin1StringView(w.Frac);
  // Trimmed at both ends only.
  qsizetype end = aOut.size();
  while (end > start && aOut.at(end - 1) == QLatin1Char(' '))
    --end;
  aOut.truncate(end);
  qsizetype lead = start;
  while (lead < end && aOut.at(lead) == QLatin1Char(' '))
    ++lead;
  // Only the leading blanks from start onward are removed; text already in aOut is kept.
  aOut.remove(start, lead - start);
  if (w.HasOz())
    aOut += TXT_OZ;
}

QString PartText(double aValue, const QString &aUnit, const TFormatSettings &aFormat) {
  if (!(aValue > 0.0))
    return QString();
  QString s;
  AppendFloat(s, aValue, aFormat);
  s += aUnit;
  return s;
}

QString FractionPart(const char *aText) { return aText ? QString(QLatin1StringView(aText)) : QString(); }

} // namespace

void AppendVolume(QString &aOut, bool aMetric, bool aLiquid, double aGallons, const TFormatSettings &aFormat) {
  // Zero, negative and non-finite volumes add nothing.
  if (!(aGallons > 0.0) || !std::isfinite(aGallons))
    return;
  TCompactText t(aOut, aFormat);
  if (aMetric) {
    // aLiquid picks fluid or dry litres. Example: 1 fluid Gal is 3.785411784 L, which splits into
    // L 3 and mL 785.
    const double l = aGallons * (aLiquid ? LITRES_PER_FLUID_GALLON : LITRES_PER_DRY_GALLON);
    double L = 0.0, mL = 0.0;
    MetricParts(l, L, mL);
    t.Number(L, TXT_LITRE);
    t.Number(mL, TXT_ML);
    return;
  }
  const TVolumeSplit v = SplitVolume(aGallons);
  t.Number(v.Gal, TXT_GAL);
  t.Number(v.Qt, TXT_QTS);
  t.Number(v.Pt, TXT_PTS);
  t.Number(v.Cup, TXT_CUP);
  t.Number(v.Tbsp, TXT_TBSP);
  // The teaspoon count has no unit of its own, so a fraction can follow it ("1 1/2 tsp"). HasTsp
  // then adds the single unit word.
  t.Number(v.Tsp, QString());
  t.Fraction(v.Frac);
  if (v.HasTsp())
    aOut += TXT_TSP;
}

QString FormatVolume(bool aMetric, bool aLiquid, bool aFormatted, double aGallons,
                     const TFormatSettings &aFormat) {
  QString s;
  if (!aFormatted) {
    AppendVolume(s, aMetric, aLiquid, aGallons, aFormat);
    return s;
  }
  // Same guard as AppendVolume, because the formatted path does not pass through it.
  if (!(aGallons > 0.0) || !std::isfinite(aGallons))
    return s;
  if (aMetric) {
    const double l = aGallons * (aLiquid ? LITRES_PER_FLUID_GALLON : LITRES_PER_DRY_GALLON);
    double L = 0.0, mL = 0.0;
    MetricParts(l, L, mL);
    return PadLeft(PartText(L, TXT_LITRE, aFormat), 7) + PadLeft(PartText(mL, TXT_ML, aFormat), 7);
  }
  const TVolumeSplit v = SplitVolume(aGallons);
  // Each part is padded to a fixed width. A row without teaspoons ends in Spaces(4) instead of "
  // tsp", so the tail keeps its width from row to row.
  return PadLeft(PartText(v.Gal, TXT_GAL, aFormat), 8) + PadLeft(PartText(v.Qt, TXT_QTS, aFormat), 6) +
         PadLeft(PartText(v.Pt, TXT_PTS, aFormat), 6) + PadLeft(PartText(v.Cup, TXT_CUP, aFormat), 6) +
         PadLeft(PartText(v.Tbsp, TXT_TBSP, aFormat), 8) + PadLeft(PartText(v.Tsp, QString(), aFormat), 2) +
         PadLeft(FractionPart(v.Frac), 6) + (v.HasTsp() ? TXT_TSP : Spaces(4));
}

QString FormatVolume(bool aMetric, bool aLiquid, bool aFormatted, double aGallons) {
  return FormatVolume(aMetric, aLiquid, aFormatted, aGallons, TFormatSettings::User());
}

void AppendWeight(QString &aOut, bool aMetric, bool aLiquid, double aPounds, const TFormatSettings &aFormat) {
  // Only zero is skipped here; negative pounds go on to the split.
  if (aPounds == 0.0 || !std::isfinite(aPounds))
    return;
  if (!aMetric) {
    AppendPoundsOunces(aOut, SplitWeight(aPounds), aFormat);
    return;
  }
  if (aLiquid) {
    // The weight passes through its ounce text as fluid ounces.
    QString w;
    AppendPoundsOunces(w, SplitWeight(aPounds), aFormat);
    aOut += LiquidWeightToMetricVolume(w, true, aFormat);
    return;
  }
  double K = 0.0, g = 0.0;
  MetricParts(aPounds * KG_PER_POUND, K, g);
  TCompactText t(aOut, aFormat);
  t.Number(K, TXT_KG);
  t.Number(g, TXT_GRAM);
}

QString FormatWeight(bool aMetric, bool aLiquid, bool aFormatted, double aPounds,
                     const TFormatSettings &aFormat) {
  QString s;
  // Metric liquid weight has no column layout and always comes back in compact form.
  if (!aFormatted || (aMetric && aLiquid)) {
    AppendWeight(s, aMetric, aLiquid, aPounds, aFormat);
    return s;
  }
  if (aPounds == 0.0 || !std::isfinite(aPounds))
    return s;
  if (!aMetric) {
    const TWeightSplit w = SplitWeight(aPounds);
    // Widths of 7, 3 and 6, plus " oz" or Spaces(3), give each row the same length.
    s = PadLeft(PartText(w.Lb, TXT_LB, aFormat), 7) + PadLeft(PartText(w.Oz, QString(), aFormat), 3) +
        PadLeft(FractionPart(w.Frac), 6);
    s += w.HasOz() ? TXT_OZ : Spaces(3);
    return s;
  }
  double K = 0.0, g = 0.0;
  MetricParts(aPounds * KG_PER_POUND, K, g);
  return PadLeft(PartText(K, TXT_KG, aFormat), 7) + PadLeft(PartText(g, TXT_GRAM, aFormat), 7);
}

QString FormatWeight(bool aMetric, bool aLiquid, bool aFormatted, double aPounds) {
  return FormatWeight(aMetric, aLiquid, aFormatted, aPounds, TFormatSettings::User());
}

QString LiquidWeightToMetricVolume(const QString &aWeightText, bool aLiquid,
                                   const TFormatSettings &aFormat) {
  // Blank text gives an empty result instead of parsing to zero and formatting that.
  if (aWeightText.trimmed().isEmpty())
    return QString();
  // Pounds become ounces (x16) and then fluid gallons (x1/128). The result is shown as metric;
  // aLiquid still picks fluid or dry litres.
  return FormatVolume(true, aLiquid, false,
                      ParseWeight(aWeightText, aFormat) * OUNCES_PER_POUND * GALLONS_PER_FLUID_OUNCE, aFormat);
}

QString LiquidWeightToMetricVolume(const QString &aWeightText, bool aLiquid) {
  return LiquidWeightToMetricVolume(aWeightText, aLiquid, TFormatSettings::User());
}

void AppendQuantity(QString &aOut, const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount,
                    const TFormatSettings &aFormat) {
  // The trimmed type is used for the empty test and the weight test. The volume test compares the
  // untrimmed text with "MSR".
  const QStringView trimmed = QStringView(aMsrType).trimmed();
  if (trimmed.isEmpty())
    return;
  if (aMsrType == MSR_TYPE_VOLUME) {
    AppendVolume(aOut, aMetric, aLiquid, aAmount, aFormat);
  } else if (trimmed == MSR_TYPE_WEIGHT) {
    AppendWeight(aOut, aMetric, aLiquid, aAmount, aFormat);
  } else {
    // Any other measure type is shown as the number, a blank and the type text as given (for
    // example "3 each").
    AppendFloat(aOut, aAmount, aFormat);
    aOut += QLatin1Char(' ');
    aOut += aMsrType;
  }
}

QString FormatQuantity(const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount,
                       const TFormatSettings &aFormat) {
  QString s;
  AppendQuantity(s, aMsrType, aMetric, aLiquid, aAmount, aFormat);
  return s;
}

QString FormatQuantity(const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount) {
  return FormatQuantity(aMsrType, aMetric, aLiquid, aAmount, TFormatSettings::User());
}

namespace {

// A number with an optional fraction: "2", "2.5", "1 1/2", "1-1/2", "3/4".
double ReadWeightNumber(const QString &aText, const TFormatSettings &aFormat) {
  // A space separates the whole part from the fraction before a hyphen does. Example: "1-1/2"
  // gives 1 + 50/100 = 1.5.
  qsizetype sep = aText.indexOf(QLatin1Char(' '));
  if (sep < 0)
    sep = aText.indexOf(QLatin1Char('-'));
  if (sep >= 0)
    return StrToFloat(aText.left(sep), aFormat) + FractionHundredths(aText.mid(sep + 1)) / 100.0;
  if (aText.contains(QLatin1Char('/')))
    return FractionHundredths(aText) / 100.0;
  return StrToFloat(aText, aFormat);
}

} // namespace

double ParseWeight(const QString &aText, const TFormatSettings &aFormat) {
  QString s = aText.trimmed().toLower();
  if (s.isEmpty())
    return 0.0;

  double pounds = 0.0;
  // Only the text before "lb" is read as pounds. With no "lb", the whole text is searched for
  // ounces, and text with neither unit gives 0.
  const qsizetype a = s.indexOf(QLatin1String("lb"));
  if (a >= 0) {
    const QString lbText = s.left(a).trimmed();
    qsizetype unitLen = 2;
    // Each longer spelling found anywhere in the text adds one character to skip. "lbs." contains
    // both "lbs" and "lbs.", so the skip is 4.
    if (s.contains(QLatin1String("lb.")))
      ++unitLen;
    if (s.contains(QLatin1String("lbs")))
      ++unitLen;
    if (s.contains(QLatin1String("lbs.")))
      ++unitLen;
    pounds = ReadWeightNumber(lbText, aFormat);
    s = s.mid(a + unitLen).trimmed();
  }

  double ounces = 0.0;
  const qsizetype b = s.indexOf(QLatin1String("oz"));
  if (b >= 0)
    ounces = ReadWeightNumber(s.left(b).trimmed(), aFormat);

  // Example: "2 lbs 4 oz" gives 2 + 4 x 0.0625 = 2.25 pounds.
  const double result = pounds + ounces * POUNDS_PER_OUNCE;
  // A non-finite sum throws EConvertError naming the original text, instead of returning the
  // value.
  if (!std::isfinite(result))
    throw EConvertError(QStringLiteral("'%1' is not a valid weight").arg(aText));
  return result;
}

double ParseWeight(const QString &aText) { return ParseWeight(aText, TFormatSettings::User()); }

} // namespace vlk
