/*
 * Exception types and number text conversions, with the decimal separator taken from
 * TFormatSettings: the user's locale for display, or '.' for stored text. AppendFloat formats
 * through std::to_chars in ASCII, and the FloatToStr variants wrap it. StrToFloat checks the text
 * character by character and copies it into ASCII for std::from_chars, so the C locale plays no
 * part. The rest are clamping and half-even rounding helpers.
 */
#include "model/unitUtilities.h"

#include <QLocale>

#include <algorithm>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace vlk {

EListError::EListError(int aIndex, int aLast)
    : std::out_of_range(QStringLiteral("Index (%1) outside range 0..%2").arg(aIndex).arg(aLast).toStdString()) {}

TFormatSettings TFormatSettings::User() {
  TFormatSettings f;
  const QString dp = QLocale().decimalPoint();
  // A locale whose decimal point is longer than one character keeps '.'.
  if (dp.size() == 1)
    f.DecimalSeparator = dp.at(0);
  return f;
}

TFormatSettings TFormatSettings::Stored() { return TFormatSettings(); }

void AppendFloat(QString &aOut, double aValue, const TFormatSettings &aFormat) {
  if (std::isnan(aValue)) {
    aOut += QLatin1StringView("NAN");
    return;
  }
  if (std::isinf(aValue)) {
    aOut += aValue > 0 ? QLatin1StringView("INF") : QLatin1StringView("-INF");
    return;
  }
  char out[64];
  // Whole numbers of up to 15 digits print as they are (the common case of
  // every kitchen and metric part); -0 prints as 0.
  if (std::fabs(aValue) < 1e15 && aValue == std::trunc(aValue)) {
    const auto res = std::to_chars(out, out + sizeof(out), static_cast<long long>(aValue));
    aOut += QLatin1StringView(out, res.ptr);
    return;
  }

  // 15 significant digits: d.dddddddddddddde[+-]x
  char sci[64];
  // Precision 14 gives one digit before the point and 14 after, 15 significant digits in all. The
  // last byte is kept free for the terminator.
  const auto res = std::to_chars(sci, sci + sizeof(sci) - 1, aValue, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  const char *p = sci;
  const bool neg = *p == '-';
  if (neg)
    ++p;
  char digits[24];
  int nDigits = 0;
  // The digits are gathered without the point: "1.50000000000000e-06" gives digits
  // "150000000000000" and exp -6, and trimming trailing zeros leaves "15".
  for (; *p && *p != 'e'; ++p)
    if (*p != '.')
      digits[nDigits++] = *p;
  const int exp = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (nDigits > 1 && digits[nDigits - 1] == '0')
    --nDigits;

  // Built in ASCII with '.' standing for the separator, which is put in last
  // (it may lie outside Latin-1).
  char *o = out;
  qsizetype sepAt = -1;
  const auto putSep = [&] {
    sepAt = o - out;
    *o++ = '.';
  };
  if (neg)
    *o++ = '-';
  // Digits "15" with exp -6 print as "1.5E-6", while 0.00001 has exp -5 and stays in plain
  // notation.
  if (exp >= 15 || exp < -5) {
    *o++ = digits[0];
    if (nDigits > 1) {
      putSep();
      o = std::copy(digits + 1, digits + nDigits, o);
    }
    *o++ = 'E';
    o = std::to_chars(o, out + sizeof(out), exp).ptr;
  } else if (exp >= 0) {
    const int intDigits = exp + 1;
    if (nDigits <= intDigits) {
      o = std::copy(digits, digits + nDigits, o);
      // The zero padding covers a fraction lost to rounding: 100000000000000.4 becomes "1" with
      // exp 14, which prints as "100000000000000".
      o = std::fill_n(o, intDigits - nDigits, '0');
    } else {
      o = std::copy(digits, digits + intDigits, o);
      putSep();
      o = std::copy(digits + intDigits, digits + nDigits, o);
    }
  } else {
    *o++ = '0';
    putSep();
    // For example, 0.00123 has exp -3, which gives "0.", then two zeros, then "123".
    o = std::fill_n(o, -exp - 1, '0');
    o = std::copy(digits, digits + nDigits, o);
  }
  const qsizetype at = aOut.size();
  aOut += QLatin1StringView(out, o);
  if (sepAt >= 0 && aFormat.DecimalSeparator != QLatin1Char('.'))
    aOut[at + sepAt] = aFormat.DecimalSeparator;
}

QString FloatToStr(double aValue, const TFormatSettings &aFormat) {
  QString s;
  AppendFloat(s, aValue, aFormat);
  return s;
}

QString FloatToStr(double aValue) { return FloatToStr(aValue, TFormatSettings::User()); }
QString FloatToStoredStr(double aValue) { return FloatToStr(aValue, TFormatSettings::Stored()); }

namespace {

[[noreturn]] void NotAFloat(const QString &aText) {
  throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(aText));
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

double StrToFloat(const QString &aText, const TFormatSettings &aFormat) {
  const QString s = aText.trimmed();
  std::string ascii;
  ascii.reserve(std::size_t(s.size()));
  int i = 0;
  const int n = int(s.size());
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
    if (s[i] == QLatin1Char('-'))
      ascii.push_back('-');
    ++i;
  }
  int mantissaDigits = 0;
  for (; i < n && IsDigit(s[i]); ++i, ++mantissaDigits)
    ascii.push_back(char(s[i].unicode()));
  // Only the given separator is read: with ',' set, "1.5" stops at '.' and is refused by the end
  // check.
  if (i < n && s[i] == aFormat.DecimalSeparator) {
    ascii.push_back('.');
    for (++i; i < n && IsDigit(s[i]); ++i, ++mantissaDigits)
      ascii.push_back(char(s[i].unicode()));
  }
  // One digit on either side of the separator is enough, so "5." and ".5" pass, while a lone sign
  // or separator does not.
  if (mantissaDigits == 0)
    NotAFloat(aText);
  if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    ascii.push_back('e');
    ++i;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
      ascii.push_back(char(s[i++].unicode()));
    int expDigits = 0;
    for (; i < n && IsDigit(s[i]); ++i, ++expDigits)
      ascii.push_back(char(s[i].unicode()));
    if (expDigits == 0)
      NotAFloat(aText);
  }
  if (i != n)
    NotAFloat(aText);
  double v = 0.0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // Overflow such as 1e999 reports result_out_of_range and is refused.
  if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(v))
    NotAFloat(aText);
  return v;
}

double StrToFloat(const QString &aText) { return StrToFloat(aText, TFormatSettings::User()); }

int StrToInt(const QString &aText) {
  const QString s = aText.trimmed();
  const QByteArray ascii = s.toLatin1();
  const char *b = ascii.constData();
  const char *e = b + ascii.size();
  // std::from_chars rejects a leading '+', so it is skipped, except in "+-5", which must stay
  // invalid.
  if (b != e && *b == '+' && (e - b) > 1 && b[1] != '-')
    ++b;
  int v = 0;
  bool allAscii = true;
  for (QChar c : s)
    allAscii = allAscii && c.unicode() < 128;
  const auto res = std::from_chars(b, e, v);
  if (!allAscii || b == e || res.ec != std::errc() || res.ptr != e)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(aText));
  return v;
}

double Floor0(double aValue) {
  if (std::isnan(aValue) || aValue < 0.0)
    return 0.0;
  return std::floor(aValue);
}

int SaturatedInt(double aValue) {
  if (std::isnan(aValue))
    return 0;
  // double(INT_MAX) is exact. Values inside the range truncate toward zero, so -2.7 gives -2.
  if (aValue >= double(INT_MAX))
    return INT_MAX;
  if (aValue <= double(INT_MIN))
    return INT_MIN;
  return int(aValue);
}

QString ServingPeriodText(const QTime &aStart, const QTime &aFinish) {
  return aStart.toString(QStringLiteral("HHmm")) + QLatin1Char('-') + aFinish.toString(QStringLiteral("HHmm"));
}

double RoundHalfEven(double aValue) {
  if (!std::isfinite(aValue))
    return aValue;
  const double r = std::round(aValue);  // halves away from zero
  // Exact halves go to the even integer: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 4, and -2.5
  // gives -2.
  if (std::fabs(aValue - std::trunc(aValue)) == 0.5)
    return 2.0 * std::round(aValue / 2.0);
  return r;
}

} // namespace vlk
