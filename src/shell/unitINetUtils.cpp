/*
 * Compares dot-separated version texts by their numbers and performs one size-capped GET that
 * waits in a local event loop. VersionParts turns a text into numbers for CompareVersions, which
 * pads the shorter list with zeros before comparing. DownloadToFile appends the reply to the body
 * as it arrives and aborts once MaxBytes is reached or its own timer runs out. It then maps the
 * outcome to a plain-language error and leaves the body empty on any failure.
 */
#include "shell/unitINetUtils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QVector>

namespace {

// The parts of a version text; empty when it is not one.
QVector<qulonglong> VersionParts(const QString &aText) {
  QVector<qulonglong> parts;
  // IsVersionText allows only digit groups and single dots, so an empty result means "not a
  // version" to CompareVersions.
  if (!IsVersionText(aText))
    return parts;
  for (const QString &p : aText.trimmed().split(QLatin1Char('.'))) {
    bool ok = false;
    // The pattern caps each group at nine digits, so the conversion cannot overflow; the ok check
    // still rejects any part that fails.
    parts << p.toULongLong(&ok);
    if (!ok)
      return {};
  }
  return parts;
}

} // namespace

bool IsVersionText(const QString &aText) {
  // Each group holds 1 to 9 digits, so "1..2", ".1" and "1." fail. Whitespace around the text is
  // ignored.
  static const QRegularExpression rx(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
  return rx.match(aText.trimmed()).hasMatch();
}

bool CompareVersions(const QString &aServer, const QString &aOwn) {
  QVector<qulonglong> server = VersionParts(aServer), own = VersionParts(aOwn);
  if (server.isEmpty() || own.isEmpty())
    return false;
  const qsizetype n = qMax(server.size(), own.size());
  server.resize(n);
  own.resize(n);
  return server > own;
}

bool DownloadToFile(const QUrl &aUrl, QByteArray &aBody, QString &aError, const TDownloadOptions &aOptions) {
  aBody.clear();
  aError.clear();
  const QString scheme = aUrl.scheme().toLower();
  // Only https, or http when AllowPlainHttp is set, with a host is taken. Anything else fails
  // before any network object is made.
  if (!aUrl.isValid() || aUrl.host().isEmpty() ||
      !(scheme == QLatin1String("https") || (aOptions.AllowPlainHttp && scheme == QLatin1String("http")))) {
    aError = QStringLiteral("The address \"%1\" is not a secure web address (https://).").arg(aUrl.toDisplayString());
    return false;
  }
  QNetworkAccessManager net;
  QNetworkRequest request(aUrl);
  request.setHeader(QNetworkRequest::UserAgentHeader, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  // Redirects are followed, but never from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(aOptions.TimeoutMs);
  QNetworkReply *reply = net.get(request);
  QEventLoop wait;
  bool timedOut = false, tooLong = false;
  QTimer timer;
  timer.setSingleShot(true);
  // An abort by the timer sets timedOut, so the cancel error it causes is reported as a timeout.
  QObject::connect(&timer, &QTimer::timeout, &wait, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &wait, [&] {
    // Reading only the remaining budget keeps the body within MaxBytes: with 1024 allowed and 1000
    // read, the next read takes at most 24.
    aBody += reply->read(aOptions.MaxBytes - aBody.size());
    if (aBody.size() >= aOptions.MaxBytes) {
      tooLong = true; // enough read: the rest is not wanted
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
  timer.start(aOptions.TimeoutMs);
  // The event loop is entered only while the reply is unfinished, so a reply that has already
  // finished does not leave it waiting for the timer.
  if (!reply->isFinished())
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();
  // Data that arrived after the last readyRead is collected too, still within the cap.
  if (!tooLong && reply->bytesAvailable() > 0)
    aBody += reply->read(aOptions.MaxBytes - aBody.size());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool ok = true;
  if (timedOut || reply->error() == QNetworkReply::TimeoutError ||
      (reply->error() == QNetworkReply::OperationCanceledError && !tooLong)) {
    aError = QStringLiteral("The update server did not answer within %1 seconds.").arg(aOptions.TimeoutMs / 1000.0);
    ok = false;
  } else if (reply->error() != QNetworkReply::NoError && !tooLong) {
    // A status of 400 or more means the server answered with an HTTP error; otherwise the
    // transport failed and Qt's text is given.
    aError = status >= 400 ? QStringLiteral("The update server answered with error %1.").arg(status)
                           : QStringLiteral("The update server could not be reached: %1").arg(reply->errorString());
    ok = false;
  }
  reply->deleteLater();
  if (!ok)
    aBody.clear();
  return ok;
}
