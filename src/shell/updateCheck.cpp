/*
 * Checks a configured update server for a newer program version and, when one is found, lets the
 * user pick a download and opens it in the browser. UpdateCheck reads the server and item code
 * from the configuration and fetches the version address. It stores the check date in the system
 * database, compares the answer's first line with fOwnVersion, and then shows TdlgWhichFlavor. The
 * browser opener, the download options and the own version are members, so they can be replaced
 * before UpdateCheck runs.
 */
#include "shell/updateCheck.h"

#include "shell/unitCustomDialogs.h"
#include "shell/unitDlgWhichFlavor.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "widgets/waitCursor.h"
#include "model/uiService.h"

#include <QDate>
#include <QDesktopServices>
#include <QUrlQuery>

#ifndef TOLV_VERSION
// Used only when the build defines no TOLV_VERSION; the constructor turns it into fOwnVersion.
#define TOLV_VERSION "2.0.0.0"
#endif

namespace {

// Drops the server path's trailing slashes before appending aPath, so a server path "/base//"
// gives "/base/php/download.php" with no doubled slash. The query built from aQuery replaces any
// query the server text carried.
QUrl OnServer(const QString &aServer, const QString &aPath, const QList<std::pair<QString, QString>> &aQuery) {
  QUrl url(aServer.trimmed());
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/')))
    path.chop(1);
  url.setPath(path + aPath);
  QUrlQuery q;
  q.setQueryItems(aQuery);
  url.setQuery(q);
  return url;
}

} // namespace

TUpdateCheck::TUpdateCheck(QWidget *aWindow, vlk::TdmSystem *aSystem, QObject *aParent)
    : QObject(aParent), fWindow(aWindow), fSystem(aSystem),
      fOpenUrl([](const QUrl &aUrl) { return QDesktopServices::openUrl(aUrl); }),
      fOwnVersion(QStringLiteral(TOLV_VERSION)) {}

QUrl TUpdateCheck::VersionUrl(const QString &aServer, const QString &aItem) {
  return OnServer(aServer, QStringLiteral("/php/current_version.php"), {{QStringLiteral("item"), aItem}});
}

QUrl TUpdateCheck::DownloadUrl(const QString &aServer, const QString &aItem, bool aPartial) {
  QList<std::pair<QString, QString>> query{{QStringLiteral("item"), aItem}};
  if (aPartial)
    query.append({QStringLiteral("nodata"), QStringLiteral("1")});
  return OnServer(aServer, QStringLiteral("/php/download.php"), query);
}

bool TUpdateCheck::UpdateCheck(bool aAuto) {
  const QString server = vlk::UpdateServer(), item = vlk::UpdateItemCode();
  if (server.isEmpty() || item.isEmpty()) {
    if (!aAuto)
      ShowInfoMessage(tr("No update server is configured."), true);
    return false;
  }
  QByteArray body;
  QString error;
  bool ok = false;
  {
    vlk::TWaitCursor wait;
    // The wait cursor lives only for the download, so it is gone before any message box appears.
    ok = DownloadToFile(VersionUrl(server, item), body, error, fOptions);
  }
  // Stored also after a failure, so the automatic check waits its days.
  if (fSystem && fSystem->Connected() && !fSystem->ReadOnly()) {
    fSystem->fetchSetting(vlk::sysdata::kSystem, vlk::sysdata::kUpdateLastCheck); // the row exists from here on
    fSystem->UpdateSysDataDate(vlk::sysdata::kSystem, vlk::sysdata::kUpdateLastCheck, QDate::currentDate());
  }
  if (!ok) {
    if (!aAuto)
      ShowErrorMessage(tr("The check for updates failed.\n\n%1").arg(error), true);
    return false;
  }
  // Only the first line of the answer is read. When the body has no newline, indexOf gives -1 and
  // left(-1) returns the whole body.
  const QString line = QString::fromUtf8(body.left(body.indexOf('\n'))).trimmed();
  if (!IsVersionText(line)) {
    if (!aAuto)
      ShowErrorMessage(tr("The update server did not answer with a version number; no newer version is known."), true);
    return false;
  }
  // A false result from CompareVersions is treated as "nothing newer", and the function returns
  // false.
  if (!CompareVersions(line, fOwnVersion)) {
    if (!aAuto)
      ShowInfoMessage(tr("You are already running the current version!"), false);
    return false;
  }
  TdlgWhichFlavor dlg(fWindow);
  const int choice = vlk::Ui().ExecDialog(&dlg);
  // FullResult opens the full download, and Accepted opens the one with "nodata=1". Any other
  // result opens nothing, but the function still returns true, because a newer version exists.
  if (choice == TdlgWhichFlavor::FullResult || choice == QDialog::Accepted)
    if (!fOpenUrl(DownloadUrl(server, item, choice == QDialog::Accepted)))
      ShowErrorMessage(tr("The download page could not be opened in your web browser."), true);
  return true;
}
