#include "model/unitUtilities.h"

#include <QLocale>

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
  if (dp.size() == 1)
    f.DecimalSeparator = dp.at(0);
  return f;
}

TFormatSettings TFormatSettings::Stored() { return TFormatSettings(); }

QString FloatToStr(double aValue, const TFormatSettings &aFormat) {
  if (std::isnan(aValue))
    return QStringLiteral("NAN");
  if (std::isinf(aValue))
    return aValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (aValue == 0.0)
    return QStringLiteral("0");
  // Whole numbers of up to 15 digits print as they are (the common case of
  // every kitchen and metric part).
  if (std::fabs(aValue) < 1e15 && aValue == std::trunc(aValue))
    return QString::number(qint64(aValue));

  // 15 significant digits: d.dddddddddddddde[+-]x
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof(buf) - 1, aValue, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  const char *p = buf;
  const bool neg = *p == '-';
  if (neg)
    ++p;
  std::string digits;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.')
      digits.push_back(*p);
  const int exp = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  const QChar sep = aFormat.DecimalSeparator;
  QString out;
  if (neg)
    out += QLatin1Char('-');
  if (exp >= 15 || exp < -5) {
    out += QLatin1Char(digits[0]);
    if (digits.size() > 1) {
      out += sep;
      out += QString::fromLatin1(digits.c_str() + 1);
    }
    out += QLatin1Char('E');
    out += QString::number(exp);
  } else if (exp >= 0) {
    const std::size_t intDigits = std::size_t(exp) + 1;
    if (digits.size() <= intDigits) {
      out += QString::fromLatin1(digits.c_str());
      out += QString(int(intDigits - digits.size()), QLatin1Char('0'));
    } else {
      out += QString::fromLatin1(digits.c_str(), int(intDigits));
      out += sep;
      out += QString::fromLatin1(digits.c_str() + intDigits);
    }
  } else {
    out += QLatin1Char('0');
    out += sep;
    out += QString(-exp - 1, QLatin1Char('0'));
    out += QString::fromLatin1(digits.c_str());
  }
  return out;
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
  if (i < n && s[i] == aFormat.DecimalSeparator) {
    ascii.push_back('.');
    for (++i; i < n && IsDigit(s[i]); ++i, ++mantissaDigits)
      ascii.push_back(char(s[i].unicode()));
  }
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
  if (aValue >= double(INT_MAX))
    return INT_MAX;
  if (aValue <= double(INT_MIN))
    return INT_MIN;
  return int(aValue);
}

double RoundHalfEven(double aValue) {
  if (!std::isfinite(aValue))
    return aValue;
  const double r = std::round(aValue);  // halves away from zero
  if (std::fabs(aValue - std::trunc(aValue)) == 0.5)
    return 2.0 * std::round(aValue / 2.0);
  return r;
}

} // namespace vlk
