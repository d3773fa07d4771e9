/*
 * Chooses, empties and deletes the program's temp folder, and installs the built-in templates. A
 * marker file written into each folder made here is what later lets IsOwnTempFolder,
 * PrepareTempFolder and RemoveTempFolder accept a folder as one they may empty or delete.
 */
#include "shell/unitFileIOUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

const char *const kMarker = ".tolv_temp_owner";

bool WriteMarker(const QString &aFolder) {
  QFile f(QDir(aFolder).filePath(QString::fromLatin1(kMarker)));
  // Succeeds only when the file opened and all five bytes were written.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("tolv\n") == 5;
}

bool NameIsOurs(const QString &aName) {
  // "tolv_temp" and "tolv_temp-x1" match; "tolv_temporary" does not.
  return aName == QLatin1String("tolv_temp") || aName.startsWith(QLatin1String("tolv_temp-"));
}

bool ParentIsAllowed(const QFileInfo &aFolder, const QString &aDataDir) {
  // Canonical paths resolve links, so a parent reached through a symbolic link still compares
  // equal; the emptiness checks keep two unresolvable paths, both empty, from matching.
  const QString parent = QFileInfo(aFolder.absolutePath()).canonicalFilePath();
  const QString sysTemp = QFileInfo(QDir::tempPath()).canonicalFilePath();
  const QString data = QFileInfo(aDataDir).canonicalFilePath();
  return (!sysTemp.isEmpty() && parent == sysTemp) || (!data.isEmpty() && parent == data);
}

// Empties a folder we own, keeping the marker.
bool EmptyFolder(const QString &aFolder) {
  QDir d(aFolder);
  bool ok = true;
  const auto entries = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo &e : entries) {
    if (e.fileName() == QLatin1String(kMarker))
      continue;
    // Symbolic links to folders are removed as links and never followed; ok is and-ed after each
    // attempt, so one failure does not stop the rest.
    if (e.isDir() && !e.isSymLink())
      ok = QDir(e.absoluteFilePath()).removeRecursively() && ok;
    else
      ok = QFile::remove(e.absoluteFilePath()) && ok;
  }
  return ok;
}

QString WithSeparator(const QString &aPath) {
  return aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

} // namespace

// The default adds "/": " /tmp/work " gives "/tmp/work/"; text already ending in "/" or "\" is
// only trimmed, and empty text stays empty.
QString AddTrailingSeparator(const QString &aText, bool aUseSlash) {
  QString t = aText.trimmed();
  if (t.isEmpty())
    return t;
  if (!t.endsWith(QLatin1Char('\\')) && !t.endsWith(QLatin1Char('/')))
    t += aUseSlash ? QLatin1Char('/') : QLatin1Char('\\');
  return t;
}

bool IsOwnTempFolder(const QString &aFolder) {
  const QFileInfo fi(aFolder);
  // A folder owned by another user id is refused even when it carries the marker.
  if (!fi.isDir() || fi.isSymLink() || fi.ownerId() != ::getuid())
    return false;
  return QFileInfo(QDir(aFolder).filePath(QString::fromLatin1(kMarker))).isFile();
}

QString PrepareTempFolder(const QString &aConfigured, const QString &aDataDir) {
  QString configured = aConfigured.trimmed();
  // Trailing separators are dropped so fileName sees the last folder name; a lone "/" is kept.
  while (configured.size() > 1 && (configured.endsWith('/') || configured.endsWith('\\')))
    configured.chop(1);
  if (!configured.isEmpty()) {
    const QFileInfo fi(configured);
    if (fi.isAbsolute() && NameIsOurs(fi.fileName()) && ParentIsAllowed(fi, aDataDir)) {
      if (!fi.exists()) {
        // mkdir, not mkpath, so the allowed parent must already exist. Owner-only permissions are
        // set before the marker, and any failed step falls through to a fresh folder.
        if (QDir().mkdir(configured) &&
            QFile::setPermissions(configured, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner) &&
            WriteMarker(configured))
          return WithSeparator(configured);
      } else if (IsOwnTempFolder(configured)) {
        if (EmptyFolder(configured))
          return WithSeparator(configured);
      }
    }
  }
  // Not ours (or unusable): a fresh private folder, mode 700.
  QTemporaryDir fresh(QDir(QDir::tempPath()).filePath(QStringLiteral("tolv_temp-XXXXXX")));
  if (!fresh.isValid())
    return {};
  // Kept after the QTemporaryDir object goes out of scope; the program removes it itself later.
  fresh.setAutoRemove(false);
  if (!WriteMarker(fresh.path())) {
    // Turns auto-removal back on, so the folder without a marker is deleted when the object is
    // destroyed.
    fresh.setAutoRemove(true);
    return {};
  }
  return WithSeparator(fresh.path());
}

bool RemoveTempFolder(const QString &aFolder) {
  if (aFolder.trimmed().isEmpty() || !IsOwnTempFolder(aFolder))
    return false;
  return QDir(aFolder).removeRecursively();
}

// The resources live in this static library: make sure they are linked in
// and registered, whoever links us.
static void InitShellResources() { Q_INIT_RESOURCE(resources); }

QStringList InstallTemplates(const QString &aFolder) {
  InitShellResources();
  QStringList failed;
  const QDir target(aFolder);
  for (const char *name : {"Recipe_Template_0.html", "Document_Template_0.html",
                           "MealInfo_Template_0.html", "MealIngr_Template_0.html"}) {
    const QString file = target.filePath(QString::fromLatin1(name));
    // Existing files are skipped, so user edits survive. New files get owner read-write and read
    // for everyone else; failures are listed as full paths.
    if (QFileInfo::exists(file))
      continue;
    if (!QFile::copy(QStringLiteral(":/templates/") + QString::fromLatin1(name), file) ||
        !QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther))
      failed << file;
  }
  return failed;
}
