#pragma once
// Value texts of the exchange files and the names proposed for exported
// files. Numbers are written with "." whatever the user's locale, so a file
// reads on any machine.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vlk {

// The general decimal format with ".".
QString ExchangeDecimal(double aValue);
// "." first, then the user's separator (files written by older versions
// carry the locale's). Raises EConvertError when neither reads.
double ReadExchangeDecimal(const QString &aText);

// "yyyy-MM-dd hh:mm:ss"; a null time writes the zero date.
QString ExchangeDateTime(const QDateTime &aValue);
// The zero date (and anything before it) reads as null: no date.
// Raises EConvertError for text that is no date.
QDateTime ReadExchangeDateTime(const QString &aText);
// A time worth writing: after 1899-12-30 00:00:00.
bool IsSetExchangeTime(const QDateTime &aValue);

// Multi-line texts: every line ended by CR LF.
QString ExchangeLines(const QStringList &aLines);

// "1" exactly for the integer 1.
bool ReadExchangeFlag(const QString &aText);

// The name proposed for an exported item, without extension: the trimmed
// catalogue number and "-" when there is one, then the title, every blank
// removed. Characters no file name holds ("/", NUL, control characters)
// or that other desktops refuse ("\", "<", ">", ":", '"', "|", "?", "*")
// are dropped, leading "." and "-" too, and the name is cut to a length
// every file system takes; nothing left gives aFallback.
QString ProposedFileName(const QString &aTolvID, const QString &aTitle,
                         const QString &aFallback = QStringLiteral("recipe"));

// Writes the bytes to a temporary file beside aFileName and renames it over
// the target when complete: a failure leaves no truncated file and keeps the
// one it would replace. Durable writes also wait until the data is on disk;
// a batch of new files skips that wait (nothing is replaced, and a write
// that fails still leaves no file). False with aError set.
enum class TWriteMode { Durable, NewFileInBatch };
bool WriteFileSafely(const QString &aFileName, const QByteArray &aBytes, QString &aError,
                     TWriteMode aMode = TWriteMode::Durable);

} // namespace vlk
