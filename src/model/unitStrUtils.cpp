/*
 * Text helpers for fixed-width padding, splitting at an exact delimiter, SQL quote doubling, and
 * surrogate and output-character filtering. IsoTextToDateTime checks the whole text against one
 * regular expression, then validates the date and time and passes them to PlainDateTime, so the
 * result carries no daylight-saving shift. Text it cannot read raises EConvertError.
 */
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <QLocale>
#include <QRegularExpression>

namespace vlk {

QString PadLeft(const QString &aText, int aWidth, QChar aFill) {
  // A text wider than its column widens it: cutting would drop leading digits.
  if (aText.size() >= aWidth)
    return aText;
  // Example: PadLeft("7", 3, '0') gives "007".
  return QString(aWidth - int(aText.size()), aFill) + aText;
}

QString PadRight(const QString &aText, int aWidth, QChar aFill) {
  if (aText.size() >= aWidth)
    return aText;
  return aText + QString(aWidth - int(aText.size()), aFill);
}

QString Spaces(int aCount) { return aCount > 0 ? QString(aCount, QLatin1Char(' ')) : QString(); }

QStringList SplitText(const QString &aDelimiter, const QString &aText, int aMaxCount) {
  QStringList out;
  if (aText.trimmed().isEmpty() || aMaxCount < 0)
    return out;
  if (aDelimiter.isEmpty()) {  // nothing to split at; scanning for "" would never advance
    out.append(aText);
    return out;
  }
  qsizetype from = 0;
  for (;;) {
    // The limit drops the rest of the text: with aMaxCount 2, "a,b,c" split at "," gives "a" and
    // "b", and "c" is never appended.
    if (aMaxCount > 0 && out.size() >= aMaxCount)
      break;
    const qsizetype at = aText.indexOf(aDelimiter, from, Qt::CaseSensitive);
    if (at < 0) {
      out.append(aText.mid(from));
      break;
    }
    // Adjacent delimiters give empty pieces, so "a,,b" gives "a", "" and "b".
    out.append(aText.mid(from, at - from));
    from = at + aDelimiter.size();
  }
  return out;
}

QString SqlQuote(const QString &aText) {
  QString s = aText;
  // Example: it's becomes it''s; no enclosing quotes are added.
  return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

namespace {

// Takes the first character of the locale's short time format that is neither a letter nor a
// space, such as '.' in "HH.mm", and falls back to ':' when there is none.
QChar UserTimeSeparator() {
  const QString fmt = QLocale().timeFormat(QLocale::ShortFormat);
  for (QChar c : fmt)
    if (!c.isLetter() && !c.isSpace())
      return c;
  return QLatin1Char(':');
}

[[noreturn]] void NotADateTime(const QString &aText) {
  throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(aText));
}

} // namespace

QDateTime IsoTextToDateTime(const QString &aText) {
  // Because the expression is static, it is built on the first call, so it keeps the separator of
  // the locale at that moment. ':' is accepted either way.
  static const QRegularExpression re(
      QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})"
                     "(?:\\s+(\\d{1,2})(?:[:]|%1)(\\d{1,2})(?:(?:[:]|%1)(\\d{1,2})(?:\\.(\\d{1,3}))?)?"
                     "\\s*(am|pm|a|p)?)?$")
          .arg(QRegularExpression::escape(QString(UserTimeSeparator()))),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(aText.trimmed());
  if (!m.hasMatch())
    NotADateTime(aText);
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid())
    NotADateTime(aText);
  QTime time(0, 0);
  if (m.hasCaptured(4)) {
    int h = m.captured(4).toInt();
    const QString ampm = m.captured(8).toLower();
    if (!ampm.isEmpty()) {
      if (h < 1 || h > 12)
        NotADateTime(aText);
      // 12 am maps to hour 0 and 12 pm to hour 12, since 12 % 12 = 0. For example, 3 pm gives 3 +
      // 12 = 15.
      h = (h % 12) + (ampm.startsWith(QLatin1Char('p')) ? 12 : 0);
    }
    QString ms = m.captured(7);
    // The digits are a fraction of a second, so ".5" is padded to "500" and reads as 500 ms, not
    // 5.
    while (!ms.isEmpty() && ms.size() < 3)
      ms += QLatin1Char('0');
    time = QTime(h, m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
    if (!time.isValid())
      NotADateTime(aText);
  }
  return PlainDateTime(date, time);
}

QDateTime PlainDateTime(const QDate &aDate, const QTime &aTime) {
  if (!aDate.isValid() || !aTime.isValid())
    return QDateTime();
  return QDateTime(aDate, aTime, Qt::UTC);
}

QDateTime ToPlainDateTime(const QDateTime &aValue) {
  return aValue.isValid() ? PlainDateTime(aValue.date(), aValue.time()) : QDateTime();
}

// The minutes are widened to 64 bits before multiplying, so a large count cannot overflow int.
QDateTime AddMinutes(int aMinutes, const QDateTime &aTime) { return aTime.addSecs(qint64(aMinutes) * 60); }

bool HasUnpairedSurrogate(const QString &aText) {
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar c = aText.at(i);
    // A high surrogate followed by a low one is a valid pair, so both are skipped. A lone low
    // surrogate, or a high one at the end, counts as unpaired.
    if (c.isHighSurrogate() && i + 1 < aText.size() && aText.at(i + 1).isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      return true;
  }
  return false;
}

QString UnpairedSurrogateMessage(const QString &aField) {
  return QStringLiteral("The %1 holds characters that cannot be stored (a broken UTF-16 surrogate, which does not "
                        "come from typing; it may have been pasted). Please retype the text.")
      .arg(aField);
}

QString WithoutUnwritableChars(const QString &aText) {
  QString s;
  s.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar c = aText.at(i);
    const char16_t u = c.unicode();
    if (c.isHighSurrogate() && i + 1 < aText.size() && aText.at(i + 1).isLowSurrogate()) {
      s += c;
      s += aText.at(++i);
    } else if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u < 0xFFFE)) {
      s += c;
    }
  }
  return s;
}

} // namespace vlk
