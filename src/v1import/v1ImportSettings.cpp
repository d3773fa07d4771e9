/*
 * Turns the program's arguments and configuration into the conversion's inputs. ParseV1CommandLine
 * reads the switches and the destination name. V1Folders reads the version-1 folders from the
 * configuration INI and derives the version-2 folder, and StoreV1DataDir writes a chosen data
 * folder back. V1Destination joins the folder and the name into the file the session opens.
 */
#include "v1import/v1ImportSettings.h"

#include "storage/appConfig.h"

#include <QDir>
#include <QSettings>

namespace vlk {

TV1CommandLine ParseV1CommandLine(const QStringList &aArguments) {
  TV1CommandLine c;
  // Joined and stripped of quotes, /f="my file.db" becomes /f=my file.db, and since the name ends
  // at the first blank it is just "my".
  QString line = aArguments.join(QLatin1Char(' '));
  line.remove(QLatin1Char('"'));
  // /AUTOCLOSE is found anywhere in the joined line, ignoring case, while the -- switches must be
  // whole arguments matched exactly.
  c.AutoClose = line.contains(QLatin1String("/AUTOCLOSE"), Qt::CaseInsensitive);
  c.Headless = aArguments.contains(QLatin1String("--headless"));
  c.KeepPartial = aArguments.contains(QLatin1String("--keep-partial"));
  c.Help = aArguments.contains(QLatin1String("--help")) || aArguments.contains(QLatin1String("-h"));
  // The first "/f" or "/F" anywhere in the line counts; f + 3 skips it and the next character, so
  // "/f=menu.db" gives "menu.db".
  const int f = line.indexOf(QLatin1String("/f"), 0, Qt::CaseInsensitive);
  if (f >= 0) {
    QString name = line.mid(f + 3);
    const int blank = name.indexOf(QLatin1Char(' '));
    if (blank >= 0)
      name.truncate(blank);
    name = name.trimmed();
    // A refused name leaves DestFile empty and sets Error, which Prepare reports before touching
    // any folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.contains(QLatin1Char(':')))
      c.Error = QStringLiteral("\"%1\" is not a file name of the data folder; /f= takes a name without a folder.")
                    .arg(name);
    else
      c.DestFile = name;
  }
  return c;
}

TV1Folders V1Folders() {
  TV1Folders f;
  const auto ini = ConfigSettings();
  f.DataDir = ini->value(QStringLiteral("Directories/Data")).toString().trimmed();
  f.NetDir = ini->value(QStringLiteral("Directories/Net")).toString().trimmed();
  // Both entries are trimmed, so a value of only blanks counts as unset and the network folder
  // falls back to the data folder.
  if (f.NetDir.isEmpty())
    f.NetDir = f.DataDir;
  f.V2DataDir = ProgramDataDir() + QStringLiteral("Data/");
  return f;
}

bool StoreV1DataDir(const QString &aDir) {
  const auto ini = ConfigSettings();
  ini->setValue(QStringLiteral("Directories/Data"), aDir);
  // sync writes now, so status() reports a failed write to the caller rather than being lost at
  // destruction.
  ini->sync();
  return ini->status() == QSettings::NoError;
}

QString V1ImportUsage() {
  return QStringLiteral(
      "Usage: tolv_v1_import [/f=NAME] [/AUTOCLOSE] [--headless] [--keep-partial]\n"
      "\n"
      "Converts the recipes of version 1 (the tables Recipes.DB, Category.DB and\n"
      "Ingredients.DB with their .MB memo files) into a new version-2 recipe database.\n"
      "The new database is written beside the destination and put in its place only\n"
      "when complete; the previous destination is kept as a timestamped backup\n"
      "(dbv2_backup_YYYYMMDD_HHNNSS.db in its folder) and stays in place when the\n"
      "conversion fails or is cancelled.\n"
      "\n"
      "Options:\n"
      "  /f=NAME         write the file NAME of the version-2 data folder instead of\n"
      "                  tolv_rec_data.db (a name only, no folder)\n"
      "  /AUTOCLOSE      end the program when the conversion ends\n"
      "  --headless      no window: convert at once, progress and outcome on stderr\n"
      "                  (also without a display or on a screenless Qt platform)\n"
      "  --keep-partial  when some recipes fail, keep the converted ones instead of\n"
      "                  leaving the previous destination in place (the window asks)\n"
      "  -h, --help      print this help and end\n"
      "\n"
      "Folders: the version-1 tables are read from the folder of the configuration\n"
      "INI's Directories/Data (the window offers to choose it when it is not set);\n"
      "Directories/Net names the version-1 network folder (the data folder when\n"
      "unset). The version-2 data folder is the program's data folder + Data/.\n"
      "\n"
      "Exit status: 0 converted completely (or nothing to convert), 1 cancelled,\n"
      "2 failed (also when recipes failed and the converted ones were kept).\n");
}

QString V1Destination(const TV1Folders &aFolders, const QString &aDestFile) {
  // No separator is added, because V2DataDir ends in "Data/" and the name is appended straight
  // after it.
  return aFolders.V2DataDir + (aDestFile.isEmpty() ? QStringLiteral("tolv_rec_data.db") : aDestFile);
}

} // namespace vlk
