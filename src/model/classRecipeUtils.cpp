#include "model/classRecipeUtils.h"
#include "model/unitStrUtils.h"

#include <cmath>

namespace vlk {

int FractionHundredths(const QString &aText) {
  const QString t = aText.trimmed();
  for (const auto &e : FRACTION_TABLE)
    if (t == QLatin1String(e.Text))
      return e.Hundredths;
  return 0;
}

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
  if (!(h >= -1000.0 && h <= 1000.0))
    return -1;
  return int(h);
}

QString FractionOf(double aRemainder) { return FractionText(FractionHundredthsOf(aRemainder)); }

namespace {

double SnapToGrid(double aValue, double aStepsPerUnit) {
  const double steps = aValue * aStepsPerUnit;
  if (!std::isfinite(steps))
    return aValue;
  const double whole = std::round(steps);
  if (whole != 0.0 && std::fabs(steps - whole) <= GRID_SNAP_TOLERANCE * std::fabs(steps))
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
  if (aAmount > 0.0)
    aWhole = MetricFloor(aAmount);
  aThousandths = MetricFloor((aAmount - aWhole) * 1000.0);
  if (aAmount > 0.0 && aThousandths < 0.0)
    aThousandths = 0.0;
  if (aThousandths >= 1000.0) {
    aWhole += 1.0;
    aThousandths -= 1000.0;
  }
}

// The non-empty parts joined by single blanks (parts never carry outer blanks).
QString JoinCompact(std::initializer_list<const QString *> aParts) {
  QString s;
  s.reserve(48);
  for (const QString *p : aParts)
    if (!p->isEmpty()) {
      if (!s.isEmpty())
        s += QLatin1Char(' ');
      s += *p;
    }
  return s;
}

} // namespace

QString FormatVolume(bool aMetric, bool aLiquid, bool aFormatted, double aGallons,
                     const TFormatSettings &aFormat) {
  if (!(aGallons > 0.0) || !std::isfinite(aGallons))
    return QString();

  if (aMetric) {
    const double l = aGallons * (aLiquid ? LITRES_PER_FLUID_GALLON : LITRES_PER_DRY_GALLON);
    double L = 0.0, mL = 0.0;
    MetricParts(l, L, mL);
    const QString lPart = L > 0.0 ? FloatToStr(L, aFormat) + TXT_LITRE : QString();
    const QString mlPart = mL > 0.0 ? FloatToStr(mL, aFormat) + TXT_ML : QString();
    if (aFormatted)
      return PadLeft(lPart, 7) + PadLeft(mlPart, 7);
    QString s = lPart;
    if (mL > 0.0)
      s += QLatin1Char(' ') + mlPart;
    return s.trimmed();
  }

  double x = SnapGallons(aGallons);
  const double gal = std::trunc(x);
  x = (x - gal) * 4.0;
  const double qt = std::trunc(x);
  x = (x - qt) * 2.0;
  const double pt = std::trunc(x);
  x = (x - pt) * 2.0;
  const double cup = std::trunc(x);
  x = (x - cup) * 16.0;
  const double tbsp = std::trunc(x);
  x = (x - tbsp) * 3.0;
  double tsp = std::trunc(x);
  double r = x - tsp;
  if (r > TSP_ROUND_UP_REMAINDER) {
    tsp += 1.0;
    r = 0.0;
  }

  const auto part = [&](double v, const QString &unit) {
    return v > 0.0 ? FloatToStr(v, aFormat) + unit : QString();
  };
  const QString galPart = part(gal, TXT_GAL);
  const QString qtPart = part(qt, TXT_QTS);
  const QString ptPart = part(pt, TXT_PTS);
  const QString cupPart = part(cup, TXT_CUP);
  const QString tbspPart = part(tbsp, TXT_TBSP);
  const QString tspPart = part(tsp, QString());
  const QString fracPart = r > 0.0 ? FractionOf(r) : QString();
  // The unit word follows a number or a fraction only: a remainder too small
  // for a fraction must not leave "1 Cup tsp".
  const bool hasTsp = !tspPart.isEmpty() || !fracPart.isEmpty();

  if (aFormatted)
    return PadLeft(galPart, 8) + PadLeft(qtPart, 6) + PadLeft(ptPart, 6) + PadLeft(cupPart, 6) +
           PadLeft(tbspPart, 8) + PadLeft(tspPart, 2) + PadLeft(fracPart, 6) +
           (hasTsp ? TXT_TSP : Spaces(4));

  QString s = JoinCompact({&galPart, &qtPart, &ptPart, &cupPart, &tbspPart, &tspPart, &fracPart});
  if (hasTsp)
    s += TXT_TSP;
  return s;
}

QString FormatVolume(bool aMetric, bool aLiquid, bool aFormatted, double aGallons) {
  return FormatVolume(aMetric, aLiquid, aFormatted, aGallons, TFormatSettings::User());
}

QString FormatWeight(bool aMetric, bool aLiquid, bool aFormatted, double aPounds,
                     const TFormatSettings &aFormat) {
  if (aPounds == 0.0 || !std::isfinite(aPounds))
    return QString();

  if (!aMetric || aLiquid) {
    const double pounds = SnapPounds(aPounds);
    double lb = std::trunc(pounds);
    const double y = (pounds - lb) * OUNCES_PER_POUND;
    double oz = std::trunc(y);
    double r = y - oz;
    // A remainder that rounds to a whole ounce is that ounce, not an empty
    // fraction (4.996 oz is 5 oz, not 4 oz).
    if (r > 0.0 && FractionHundredthsOf(r) >= 100) {
      oz += 1.0;
      r = 0.0;
      if (oz >= OUNCES_PER_POUND) {
        lb += 1.0;
        oz -= OUNCES_PER_POUND;
      }
    }
    const QString lbPart = lb > 0.0 ? FloatToStr(lb, aFormat) + TXT_LB : QString();
    const QString ozPart = oz > 0.0 ? FloatToStr(oz, aFormat) : QString();
    const QString fracPart = r > 0.0 ? FractionOf(r) : QString();
    // " oz" without a number would make the text unreadable ("1 lb oz").
    const bool hasOz = !ozPart.isEmpty() || !fracPart.isEmpty();
    if (aMetric) {
      // The weight passes through its ounce text as fluid ounces.
      QString w = (lbPart + QLatin1Char(' ') + ozPart + QLatin1Char(' ') + fracPart).trimmed();
      if (hasOz)
        w += TXT_OZ;
      return LiquidWeightToMetricVolume(w, true, aFormat);
    }
    QString s;
    if (aFormatted)
      s = PadLeft(lbPart, 7) + PadLeft(ozPart, 3) + PadLeft(fracPart, 6);
    else
      s = (lbPart + QLatin1Char(' ') + ozPart + QLatin1Char(' ') + fracPart).trimmed();
    if (hasOz)
      s += TXT_OZ;
    else if (aFormatted)
      s += Spaces(3);
    return s;
  }

  const double kg = aPounds * KG_PER_POUND;
  double K = 0.0, g = 0.0;
  MetricParts(kg, K, g);
  const QString kgPart = K > 0.0 ? FloatToStr(K, aFormat) + TXT_KG : QString();
  const QString gPart = g > 0.0 ? FloatToStr(g, aFormat) + TXT_GRAM : QString();
  if (aFormatted)
    return PadLeft(kgPart, 7) + PadLeft(gPart, 7);
  return (kgPart + QLatin1Char(' ') + gPart).trimmed();
}

QString FormatWeight(bool aMetric, bool aLiquid, bool aFormatted, double aPounds) {
  return FormatWeight(aMetric, aLiquid, aFormatted, aPounds, TFormatSettings::User());
}

QString LiquidWeightToMetricVolume(const QString &aWeightText, bool aLiquid,
                                   const TFormatSettings &aFormat) {
  if (aWeightText.trimmed().isEmpty())
    return QString();
  return FormatVolume(true, aLiquid, false,
                      ParseWeight(aWeightText, aFormat) * OUNCES_PER_POUND * GALLONS_PER_FLUID_OUNCE, aFormat);
}

QString LiquidWeightToMetricVolume(const QString &aWeightText, bool aLiquid) {
  return LiquidWeightToMetricVolume(aWeightText, aLiquid, TFormatSettings::User());
}

QString FormatQuantity(const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount,
                       const TFormatSettings &aFormat) {
  const QString trimmed = aMsrType.trimmed();
  if (trimmed.isEmpty())
    return QString();
  if (aMsrType == MSR_TYPE_VOLUME)
    return FormatVolume(aMetric, aLiquid, false, aAmount, aFormat);
  if (trimmed == MSR_TYPE_WEIGHT)
    return FormatWeight(aMetric, aLiquid, false, aAmount, aFormat);
  return FloatToStr(aAmount, aFormat) + QLatin1Char(' ') + aMsrType;
}

QString FormatQuantity(const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount) {
  return FormatQuantity(aMsrType, aMetric, aLiquid, aAmount, TFormatSettings::User());
}

namespace {

// A number with an optional fraction: "2", "2.5", "1 1/2", "1-1/2", "3/4".
double ReadWeightNumber(const QString &aText, const TFormatSettings &aFormat) {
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
  const qsizetype a = s.indexOf(QLatin1String("lb"));
  if (a >= 0) {
    const QString lbText = s.left(a).trimmed();
    qsizetype unitLen = 2;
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

  const double result = pounds + ounces * POUNDS_PER_OUNCE;
  if (!std::isfinite(result))
    throw EConvertError(QStringLiteral("'%1' is not a valid weight").arg(aText));
  return result;
}

double ParseWeight(const QString &aText) { return ParseWeight(aText, TFormatSettings::User()); }

} // namespace vlk
