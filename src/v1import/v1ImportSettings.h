#pragma once
// Where the conversion reads and writes, and what its command line asks.
#include <QString>
#include <QStringList>

namespace vlk {

struct TV1CommandLine {
  QString DestFile;   // "/f=NAME": a file of the version-2 data folder
  bool AutoClose = false; // "/AUTOCLOSE"
  bool Headless = false;  // "--headless"
  bool KeepPartial = false; // "--keep-partial": keep the converted recipes when some failed
  bool Help = false;      // "--help" or "-h"
  QString Error;      // set when the line asks for something refused
};

// The arguments (without the program) joined by blanks, every double quote
// removed; "/f" and the one character after it are skipped and the text up
// to the next blank is the file name. A name with a folder part or ".." is
// refused.
TV1CommandLine ParseV1CommandLine(const QStringList &aArguments);

struct TV1Folders {
  QString DataDir;    // version-1 tables (configuration "Directories/Data")
  QString NetDir;     // version-1 network folder ("Directories/Net"; the data folder when unset)
  QString PrivDir;    // private work folder; empty: the session makes a unique one of its own
  QString V2DataDir;  // ProgramDataDir() + "Data/"
};

// Reads the configuration.
TV1Folders V1Folders();

// Stores the version-1 data folder in the configuration ("Directories/Data").
bool StoreV1DataDir(const QString &aDir);

// What "tolv_v1_import --help" prints.
QString V1ImportUsage();

// The destination: the version-2 data folder + aDestFile, or + the recipe
// database's own name.
QString V1Destination(const TV1Folders &aFolders, const QString &aDestFile);

} // namespace vlk
