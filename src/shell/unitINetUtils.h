#pragma once
// The one web request of the program (the update check) and the comparison
// of version texts.
#include <QByteArray>
#include <QString>
#include <QUrl>

// True when aServer names a newer version than aOwn ("2.0.0.16" against
// "2.0.0.15"). Never fails: versions of different lengths compare as if
// padded with zeros ("2.1" is newer than "2.0.0.15"); an empty text or one
// that is not dot-separated numbers is never newer.
bool CompareVersions(const QString &aServer, const QString &aOwn);
// Whether aText is a version: numbers joined by single dots.
bool IsVersionText(const QString &aText);

struct TDownloadOptions {
  int TimeoutMs = 10000;     // for the whole request
  qint64 MaxBytes = 1024;    // read no more of the answer
  bool AllowPlainHttp = false; // tests with a local server only; the program asks over HTTPS
};

// GETs aUrl into aBody (at most MaxBytes), waiting with the window
// responsive. False with aError in plain words on a refused address, a
// network error, an HTTP error status or the timeout.
bool DownloadToFile(const QUrl &aUrl, QByteArray &aBody, QString &aError, const TDownloadOptions &aOptions = {});
