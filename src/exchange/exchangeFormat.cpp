/*
 * Converts values to and from the text of exchange files and prepares exported files. It covers
 * decimals, zone-free date-times with a zero date meaning "no date", CR LF line lists and integer
 * flags. It also cleans file names for other systems and writes files that replace a target only
 * once complete. The date functions share kDateTimeFormat and ZeroDate, so writing and
 * IsSetExchangeTime agree on what counts as no date.
 */
#include "exchange/exchangeFormat.h"

#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vlk {

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QDateTime ZeroDate() { return PlainDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// File systems take 255 bytes; leave room for an extension and a " (2)".
constexpr int kMaxNameBytes = 200;

// Files travel to other kitchens: also the characters other desktops refuse.
bool BadFileNameChar(QChar c) {
  static const QString reserved = QStringLiteral("/\\<>:\"|?*");
  return reserved.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
}

} // namespace

QString ExchangeDecimal(double aValue) { return FloatToStoredStr(aValue); }

double ReadExchangeDecimal(const QString &aText) {
  try {
    return StrToFloat(aText, TFormatSettings::Stored());
  } catch (const EConvertError &) {
    const TFormatSettings user = TFormatSettings::User();
    // When the user's separator is also "." a second attempt would read the same way, so the first
    // error goes on; otherwise a failing user reading raises its own EConvertError.
    if (user.DecimalSeparator == QLatin1Char('.'))
      throw;
    return StrToFloat(aText, user);
  }
}

// An invalid time is written as the zero date, "1899-12-30 00:00:00", which ReadExchangeDateTime
// turns back into a null time.
QString ExchangeDateTime(const QDateTime &aValue) {
  // Times carry no zone: the wall-clock fields are written as they are.
  return (aValue.isValid() ? ToPlainDateTime(aValue) : ZeroDate()).toString(kDateTimeFormat);
}

QDateTime ReadExchangeDateTime(const QString &aText) {
  const QDateTime t = IsoTextToDateTime(aText);
  return IsSetExchangeTime(t) ? t : QDateTime();
}

bool IsSetExchangeTime(const QDateTime &aValue) { return aValue.isValid() && ToPlainDateTime(aValue) > ZeroDate(); }

QString ExchangeLines(const QStringList &aLines) {
  QString s;
  // Each line gets its CR LF, the last one included: {"a","b"} gives "a\r\nb\r\n", and an empty
  // list gives an empty string.
  for (const QString &line : aLines)
    s += line + QStringLiteral("\r\n");
  return s;
}

bool ReadExchangeFlag(const QString &aText) {
  try {
    return StrToInt(aText) == 1;
  } catch (const EConvertError &) {
    // Text that is no integer reads as false instead of raising.
    return false;
  }
}

QString ProposedFileName(const QString &aTolvID, const QString &aTitle, const QString &aFallback) {
  const QString id = aTolvID.trimmed();
  // Example: id " 12 " and title "Apple Pie: Tart" give "12-ApplePieTart"; blanks are dropped
  // after the id and title are joined.
  QString raw = (id.isEmpty() ? QString() : id + QLatin1Char('-')) + aTitle;
  QString name;
  name.reserve(raw.size());
  for (const QChar c : std::as_const(raw))
    if (!c.isSpace() && !BadFileNameChar(c))
      name += c;
  qsizetype lead = 0;
  while (lead < name.size() && (name.at(lead) == QLatin1Char('.') || name.at(lead) == QLatin1Char('-')))
    ++lead;
  name.remove(0, lead);
  // Cuts one UTF-16 unit at a time until the UTF-8 form fits. If that leaves a high surrogate at
  // the end, it goes too, so no half of a surrogate pair remains.
  while (name.toUtf8().size() > kMaxNameBytes) {
    name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate())
      name.chop(1);
  }
  return name.isEmpty() ? aFallback : name;
}

bool WriteFileSafely(const QString &aFileName, const QByteArray &aBytes, QString &aError, TWriteMode aMode) {
  if (aMode == TWriteMode::NewFileInBatch) {
    const QFileInfo target(aFileName);
    // The temporary file sits in the target's own folder, named with a leading ".", so the rename
    // below only moves it within one file system.
    QTemporaryFile f(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // A temporary file is private; an exported file is read by others.
    if (!f.open() || f.write(aBytes) != aBytes.size() || !f.flush() ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                          QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
      aError = f.errorString();
      return false;
    }
    // rename() replaces in one step; QFile::rename would refuse an existing target.
    if (::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
      aError = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
    // The data now lives under the target name, so the temporary file's destructor must not try to
    // remove it.
    f.setAutoRemove(false); // renamed away
    return true;
  }
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly)) {
    aError = f.errorString();
    return false;
  }
  if (f.write(aBytes) != aBytes.size()) {
    aError = f.errorString();
    // cancelWriting discards the partial data and leaves any existing target as it was.
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    aError = f.errorString();
    return false;
  }
  return true;
}

} // namespace vlk
