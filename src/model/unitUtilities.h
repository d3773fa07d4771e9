#pragma once
// Error types of the model and the number texts every layer shares.

#include <QChar>
#include <QString>
#include <QTime>

#include <stdexcept>

namespace vlk {

// A text that cannot be read as the number, date or quantity asked for.
class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const QString &aMessage) : std::runtime_error(aMessage.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// A recipe operation that cannot be carried out (e.g. scaling by a portion of 0).
class ERecipeError : public std::runtime_error {
public:
  explicit ERecipeError(const QString &aMessage) : std::runtime_error(aMessage.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// An index outside an owning list: "Index (%d) outside range 0..%d".
class EListError : public std::out_of_range {
public:
  EListError(int aIndex, int aLast);
  explicit EListError(const QString &aMessage) : std::out_of_range(aMessage.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// Number format: the decimal separator used for display texts (the user's)
// or for stored and exchanged texts (".").
struct TFormatSettings {
  QChar DecimalSeparator = QLatin1Char('.');
  static TFormatSettings User();    // QLocale() at the time of the call
  static TFormatSettings Stored();  // "."
};

// General format with 15 significant digits: shortest text, no trailing
// zeros, a separator only when needed, scientific notation below 0.00001 or
// with more than 15 integer digits ("1.5E-6", "1E20"), no grouping.
QString FloatToStr(double aValue, const TFormatSettings &aFormat);
// FloatToStr appended to aOut: pages that write many numbers build them in
// one buffer.
void AppendFloat(QString &aOut, double aValue, const TFormatSettings &aFormat);
QString FloatToStr(double aValue);               // the user's separator
QString FloatToStoredStr(double aValue);         // "."

// Reads a decimal number: optional blanks, sign, digits with the given
// separator, optional exponent. Raises EConvertError on anything else and on
// values that are not finite.
double StrToFloat(const QString &aText, const TFormatSettings &aFormat);
double StrToFloat(const QString &aText);         // the user's separator

// Reads an optionally signed decimal integer (blanks around allowed); raises
// EConvertError otherwise, also when it does not fit in 32 bits.
int StrToInt(const QString &aText);

// Largest whole number not above v; 0 for negative values and NaN.
double Floor0(double aValue);
// A double that is whole as an int, saturated at the int range (NaN gives 0).
int SaturatedInt(double aValue);

// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double aValue);

// A meal's serving period as stored: "HHNN-HHNN" (0630-0800).
QString ServingPeriodText(const QTime &aStart, const QTime &aFinish);

} // namespace vlk
