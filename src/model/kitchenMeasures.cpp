#include "model/kitchenMeasures.h"
#include "model/classRecipeConst.h"
#include "model/classRecipeUtils.h"

namespace vlk {

namespace {

// The gallon ladder down to tablespoons; Rest is what is left in tablespoons.
struct TLadder {
  double Gal = 0, Qt = 0, Pt = 0, Cup = 0, Tbsp = 0, Rest = 0;
};

TLadder Ladder(double aGallons) {
  const double x = SnapGallons(aGallons);
  TLadder l;
  l.Gal = Floor0(x);
  double a = (x - l.Gal) * 4.0;
  l.Qt = Floor0(a);
  a = (a - l.Qt) * 2.0;
  l.Pt = Floor0(a);
  a = (a - l.Pt) * 2.0;
  l.Cup = Floor0(a);
  a = (a - l.Cup) * 16.0;
  l.Tbsp = Floor0(a);
  l.Rest = a - l.Tbsp;
  return l;
}

// "2 3/8" of an amount of small units; "0" when there is none. A remainder
// that rounds to a whole unit is carried into the whole number.
QString WholeAndFractionText(double a) {
  double whole = Floor0(a);
  double rest = a - whole;
  if (rest < 0.0)
    rest = 0.0;
  if (rest > 0.0 && FractionHundredthsOf(rest) >= 100) {
    whole += 1.0;
    rest = 0.0;
  }
  QString s = whole > 0.0 ? FloatToStoredStr(whole) : QString();
  if (rest > 0.0) {
    const QString frac = FractionOf(rest);
    if (!frac.isEmpty())
      s = (s + QLatin1Char(' ') + frac).trimmed();
  }
  return s.isEmpty() ? QStringLiteral("0") : s;
}

QStringList BuildOunceTexts() {
  static const char *const kSteps[] = {"",     "1/16", "1/8",  "3/16",  "1/4", "5/16",  "1/3", "3/8",  "7/16",
                                       "1/2",  "9/16", "5/8",  "2/3",   "11/16", "3/4", "13/16", "7/8", "15/16"};
  QStringList out;
  for (int w = 0; w <= 15; ++w)
    for (const char *step : kSteps) {
      const QString frac = QString::fromLatin1(step);
      if (frac.isEmpty())
        out << QString::number(w);
      else if (w == 0)
        out << frac;
      else
        out << QString::number(w) + QLatin1Char(' ') + frac;
    }
  return out;
}

// The fraction of a "w f" text (or "w-f" for ounces) must be a listed one.
void CheckFraction(const QString &aNumber, bool aDashToo) {
  const QString n = aNumber.trimmed();
  if (!n.contains(QLatin1Char('/')))
    return;
  qsizetype sep = n.indexOf(QLatin1Char(' '));
  if (sep < 0 && aDashToo)
    sep = n.indexOf(QLatin1Char('-'));
  const QString fraction = (sep >= 0 ? n.mid(sep + 1) : n).trimmed();
  if (FractionHundredths(fraction) <= 0)
    throw EConvertError(QStringLiteral("'%1' is not a valid fraction").arg(fraction));
}

} // namespace

TGallonFields SplitGallons(double aGallons) {
  const TLadder l = Ladder(aGallons);
  return {SaturatedInt(l.Gal), SaturatedInt(l.Qt), SaturatedInt(l.Pt), SaturatedInt(l.Cup), SaturatedInt(l.Tbsp)};
}

QString TeaspoonText(double aGallons) { return WholeAndFractionText(Ladder(aGallons).Rest * 3.0); }

double GallonsFromFields(int aGal, int aQt, int aPt, int aCup, int aTbsp, const QString &aTspText) {
  const QString t = aTspText.trimmed();
  int whole = 0;
  int hundredths = 0;
  // An emptied teaspoon field means no teaspoons rather than a lost line.
  if (!t.isEmpty()) {
    const bool hasSlash = t.contains(QLatin1Char('/'));
    const qsizetype sp = t.indexOf(QLatin1Char(' '));
    if (hasSlash && sp >= 0) {
      whole = StrToInt(t.left(sp));
      hundredths = FractionHundredths(t.mid(sp + 1));
    } else if (hasSlash) {
      hundredths = FractionHundredths(t);
    } else {
      whole = StrToInt(t);
    }
  }
  double g = double(aGal);
  g += aQt * GALLONS_PER_QUART;
  g += aPt * GALLONS_PER_PINT;
  g += aCup * GALLONS_PER_CUP;
  g += aTbsp * GALLONS_PER_TBSP;
  g += whole * GALLONS_PER_TSP_FIELD;
  g += hundredths / 100.0 * GALLONS_PER_TSP_FIELD;
  return g;
}

int WholePounds(double aPounds) { return SaturatedInt(Floor0(SnapPounds(aPounds))); }

QString OunceText(double aPounds) {
  const double p = SnapPounds(aPounds);
  return WholeAndFractionText((p - Floor0(p)) * OUNCES_PER_POUND);
}

double PoundsFromFields(int aLb, const QString &aOzText) {
  QString t = aOzText.trimmed().toLower();
  double pounds = 0.0;
  // An emptied ounce field means no ounces rather than a lost line.
  if (!t.isEmpty()) {
    if (!t.contains(QLatin1Char('o')))
      t += QStringLiteral(" oz");
    pounds = ParseWeight(t);
  }
  return pounds + (aLb > 0 ? aLb : 0);
}

const QStringList &OunceTexts() {
  static const QStringList texts = BuildOunceTexts();
  return texts;
}

const QStringList &TeaspoonTexts() {
  static const QStringList texts = OunceTexts().mid(0, 54);
  return texts;
}

double ReadPoundFields(int aLb, const QString &aOzText) {
  const QString t = aOzText.trimmed().toLower();
  // A text naming pounds as well is left to the weight parser.
  if (!t.contains(QLatin1String("lb"))) {
    const qsizetype oz = t.indexOf(QLatin1String("oz"));
    CheckFraction(oz >= 0 ? t.left(oz) : t, true);
  }
  return PoundsFromFields(aLb, aOzText);
}

double ReadGallonFields(int aGal, int aQt, int aPt, int aCup, int aTbsp, const QString &aTspText) {
  CheckFraction(aTspText, false);
  return GallonsFromFields(aGal, aQt, aPt, aCup, aTbsp, aTspText);
}

} // namespace vlk
