#include "v1import/v1ImportSettings.h"

#include "storage/appConfig.h"

#include <QDir>

namespace vlk {

TV1CommandLine ParseV1CommandLine(const QStringList &aArguments) {
  TV1CommandLine c;
  QString line = aArguments.join(QLatin1Char(' '));
  line.remove(QLatin1Char('"'));
  c.AutoClose = line.contains(QLatin1String("/AUTOCLOSE"), Qt::CaseInsensitive);
  c.Headless = aArguments.contains(QLatin1String("--headless"));
  c.KeepPartial = aArguments.contains(QLatin1String("--keep-partial"));
  c.Help = aArguments.contains(QLatin1String("--help")) || aArguments.contains(QLatin1String("-h"));
  const int f = line.indexOf(QLatin1String("/f"), 0, Qt::CaseInsensitive);
  if (f >= 0) {
    QString name = line.mid(f + 3);
    const int blank = name.indexOf(QLatin1Char(' '));
    if (blank >= 0)
      name.truncate(blank);
    name = name.trimmed();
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
  if (f.NetDir.isEmpty())
    f.NetDir = f.DataDir;
  const QString priv = QDir(QDir::tempPath()).filePath(QStringLiteral("~vlk_import"));
  if (QDir().mkpath(priv))
    f.PrivDir = priv;
  f.V2DataDir = ProgramDataDir() + QStringLiteral("Data/");
  return f;
}

QString V1Destination(const TV1Folders &aFolders, const QString &aDestFile) {
  return aFolders.V2DataDir + (aDestFile.isEmpty() ? QStringLiteral("tolv_rec_data.db") : aDestFile);
}

} // namespace vlk
