/*
 * Reads the program's settings and derived paths. Every accessor opens a fresh QSettings through
 * ConfigSettings, so nothing is cached, and a changed file or $TOLVANE_CONFIG is seen on the next
 * call. It also builds the data folder path and a name per user and per data folder for the
 * single-instance server.
 */
#include "storage/appConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace vlk {

namespace {
const char *const kDefaultDatabaseKey = "V2TolvKey!";
const char *const kDefaultSkinsKey = "SkinKey8";

// Appends "/" unless the path already ends in either separator; an empty path stays empty, so
// nothing is turned into "/".
QString WithTrailingSlash(QString aPath) {
  if (!aPath.isEmpty() && !aPath.endsWith('/') && !aPath.endsWith('\\'))
    aPath += '/';
  return aPath;
}
} // namespace

std::unique_ptr<QSettings> ConfigSettings() {
  const QString path = qEnvironmentVariable("TOLVANE_CONFIG");
  // A value of only whitespace counts as unset, and the user-scope file is used.
  if (!path.trimmed().isEmpty())
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Velk", "Tolvane");
}

QString DatabaseKey() {
  return ConfigSettings()->value("Database/Key", QString::fromLatin1(kDefaultDatabaseKey)).toString();
}

QString SkinsKey() {
  return ConfigSettings()->value("Database/SkinsKey", QString::fromLatin1(kDefaultSkinsKey)).toString();
}

QString UpdateServer() { return ConfigSettings()->value("Update/Server").toString().trimmed(); }

QString UpdateItemCode() { return ConfigSettings()->value("Update/ItemCode").toString().trimmed(); }

QString ProgramDataDir() {
  const QString env = qEnvironmentVariable("TOLVANE_DATA_DIR");
  if (!env.trimmed().isEmpty())
    return WithTrailingSlash(QDir::fromNativeSeparators(env.trimmed()));
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Used when Qt reports no writable data location.
  if (base.isEmpty())
    base = QDir::homePath() + "/.local/share";
  return WithTrailingSlash(base) + "VLK/Tolvane2/";
}

QString SingleInstanceName(const QString &aDataDir) {
  // The name holds the user id and the first 16 hex digits of the folder text's SHA-1, so
  // different users or folders get different names. The text is hashed as given, so "/a/b/" and
  // "/a/b" give different names.
  const QByteArray h = QCryptographicHash::hash(aDataDir.toUtf8(), QCryptographicHash::Sha1).toHex();
  return QStringLiteral("tolvane-%1-%2").arg(::getuid()).arg(QString::fromLatin1(h.left(16)));
}

} // namespace vlk
