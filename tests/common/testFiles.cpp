/*
 * Whole-file helpers: reading yields an empty array when the file won't open, and writing reports
 * a fatal test failure on an open failure or a short write.
 */
#include "testFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tolvtest {

QString ShippedTemplatesDir() { return QStringLiteral(TOLV_SOURCE_DIR "/data/templates/"); }

QByteArray FileBytes(const QString &aFile) {
  QFile f(aFile);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFileBytes(const QString &aFile, const QByteArray &aBytes) {
  QFile f(aFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << aFile.toStdString();
  ASSERT_EQ(f.write(aBytes), aBytes.size()) << aFile.toStdString();
}

} // namespace tolvtest
