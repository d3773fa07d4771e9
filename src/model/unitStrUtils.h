#pragma once
// Text helpers shared by the data layer, search and exchange formats.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vlk {

// The text right-aligned in a field of aWidth; a longer text is unchanged.
QString PadLeft(const QString &aText, int aWidth, QChar aFill = QLatin1Char(' '));
// The text padded on the right up to aWidth; a longer text is unchanged.
QString PadRight(const QString &aText, int aWidth, QChar aFill = QLatin1Char(' '));
// aCount blanks; empty for aCount <= 0.
QString Spaces(int aCount);
// Pieces between exact delimiters; empty for a blank text or a negative
// maximum; 0 means no limit. An empty delimiter gives the text as one piece.
QStringList SplitText(const QString &aDelimiter, const QString &aText, int aMaxCount = 0);
// Every "'" doubled.
QString SqlQuote(const QString &aText);
// A date and time that carry no zone (prepare-for dates, prep times): held
// as UTC so that no daylight-saving rule can move or drop them (local
// midnight does not exist on some days). A null date or time gives null.
QDateTime PlainDateTime(const QDate &aDate, const QTime &aTime);
// The wall-clock fields of aValue as a plain date and time.
QDateTime ToPlainDateTime(const QDateTime &aValue);

// True when the text holds a UTF-16 surrogate without its partner. Such text
// does not come from a keyboard, and stored as UTF-8 it would silently become
// U+FFFD, so two different titles could become one.
bool HasUnpairedSurrogate(const QString &aText);
// The message refusing such text in the field named aField.
QString UnpairedSurrogateMessage(const QString &aField);

// aText without what no output file can carry (XML 1.0 refuses it; C
// strings end at a NUL): control characters other than tab, line feed and
// carriage return, unpaired surrogates, U+FFFE and U+FFFF. Every output that
// shows stored texts (pages, text card, XML, iCalendar, the command line)
// drops them alike.
QString WithoutUnwritableChars(const QString &aText);
// "yyyy-mm-dd" optionally followed by a time ("hh:nn", "hh:nn:ss", ".zzz",
// AM/PM); a plain date and time. Raises EConvertError on anything else.
QDateTime IsoTextToDateTime(const QString &aText);
// aTime plus aMinutes.
QDateTime AddMinutes(int aMinutes, const QDateTime &aTime);

} // namespace vlk
