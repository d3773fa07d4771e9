#pragma once
// Files in tests: whole reads and writes, and the shipped page templates.
#include <QByteArray>
#include <QString>

namespace tolvtest {

// The page templates of the source tree, with a trailing "/".
QString ShippedTemplatesDir();
// A file's bytes; empty when it cannot be read.
QByteArray FileBytes(const QString &aFile);
// Writes the file whole; a fatal test failure when it cannot.
void WriteFileBytes(const QString &aFile, const QByteArray &aBytes);

} // namespace tolvtest
