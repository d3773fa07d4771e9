#pragma once
#include <QString>
#include <QStringList>

// Adds "\" (or "/" when asked) to a trimmed, non-empty folder text that has no separator.
QString AddTrailingSeparator(const QString &aText, bool aUseSlash = true);

// The temp folder the program may use and later delete. The configured folder
// is taken only when it is ours: named tolv_temp (or tolv_temp-*), inside the
// system temp folder or the data folder, owned by this user, and either new or
// carrying our marker file. Otherwise a fresh private folder is made. The
// result is emptied, exists, and ends with a separator; empty on failure.
QString PrepareTempFolder(const QString &aConfigured, const QString &aDataDir);

// Deletes a temp folder with its content, but only one that carries our marker.
bool RemoveTempFolder(const QString &aFolder);

// Whether a folder carries the marker written by PrepareTempFolder.
bool IsOwnTempFolder(const QString &aFolder);

// Installs the built-in template files into aFolder, each only when missing.
// Returns the names of the files it could not write.
QStringList InstallTemplates(const QString &aFolder);
