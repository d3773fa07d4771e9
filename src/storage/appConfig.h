#pragma once
#include <QSettings>
#include <QString>
#include <memory>

namespace vlk {

// The program's configuration file (INI). $TOLVANE_CONFIG names the file when
// set; otherwise the user's INI for organisation "Velk", application "Tolvane".
std::unique_ptr<QSettings> ConfigSettings();

// Keys of the encrypted database files. Never log or show them.
QString DatabaseKey(); // appsys.db and tolv_rec_data.db
QString SkinsKey();    // skins.db

// The update server ("Update/Server", e.g. https://updates.example.org) and
// the product's item code ("Update/ItemCode"); empty when not configured.
QString UpdateServer();
QString UpdateItemCode();

// Data folder of the program with a trailing "/": $TOLVANE_DATA_DIR when set,
// otherwise the XDG data home + "VLK/Tolvane2/".
QString ProgramDataDir();

// Name of the local server the running main program listens on for the data
// folder aDataDir (its lock file is this name + ".lock" in the temp folder).
// The command-line tool asks it before writing.
QString SingleInstanceName(const QString &aDataDir);

} // namespace vlk
