#pragma once
// "Check for Updates": asks the configured update server for the current
// version and offers the download when it is newer.
#include "shell/unitINetUtils.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
namespace vlk {
class TdmSystem;
}

class TUpdateCheck : public QObject {
  Q_OBJECT
public:
  TUpdateCheck(QWidget *aWindow, vlk::TdmSystem *aSystem, QObject *aParent = nullptr);

  // True when a newer version was found. An automatic check (aAuto) says
  // nothing unless there is a newer version.
  bool UpdateCheck(bool aAuto);

  // Tests: a local server over plain http, short timeouts, no browser.
  void SetDownloadOptions(const TDownloadOptions &aOptions) { fOptions = aOptions; }
  void SetUrlOpener(std::function<bool(const QUrl &)> aOpener) { fOpenUrl = std::move(aOpener); }
  void SetOwnVersion(const QString &aVersion) { fOwnVersion = aVersion; }

  // The server's addresses for the item code.
  static QUrl VersionUrl(const QString &aServer, const QString &aItem);
  static QUrl DownloadUrl(const QString &aServer, const QString &aItem, bool aPartial);

private:
  QPointer<QWidget> fWindow;
  QPointer<vlk::TdmSystem> fSystem;
  TDownloadOptions fOptions;
  std::function<bool(const QUrl &)> fOpenUrl;
  QString fOwnVersion;
};
