/*
 * Reads the skin name from the system store and that skin's resource from the skins store, both in
 * the given data folder, then hands its style sheet, palette and layout colour to the shared skin
 * controller. Each store is opened, read and closed inside its own block before the next one is
 * touched. A missing file, failed open, empty name or unparsable resource returns false before
 * anything is applied.
 */
#include "v1import/ui/converterSkin.h"

#include "storage/appConfig.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "widgets/skinController.h"

#include <QDir>
#include <QFileInfo>

bool ApplyStoredSkin(const QString &aDataDir) {
  const QDir dir(aDataDir);
  const QString sysFile = dir.filePath(QStringLiteral("appsys.db"));
  const QString skinsFile = dir.filePath(QStringLiteral("skins.db"));
  // Opening creates a missing file: only existing ones are read.
  if (!QFileInfo::exists(sysFile) || !QFileInfo::exists(skinsFile))
    return false;
  QString name;
  {
    vlk::TdmSystem sys;
    sys.SetDatabaseFile(sysFile);
    sys.SetPassword(vlk::DatabaseKey());
    if (sys.OpenDatabase() != 0)
      return false;
    name = sys.FetchSysData(vlk::sysdata::kSystem, vlk::sysdata::kSkin).Value.trimmed();
    sys.CloseDatabase();
  }
  if (name.isEmpty())
    return false;
  QByteArray data;
  {
    vlk::TdmSkins skins;
    skins.SetDatabaseFile(skinsFile);
    skins.SetPassword(vlk::SkinsKey());
    if (skins.OpenDatabase() != 0)
      return false;
    data = skins.FetchSkin(name);
    skins.CloseDatabase();
  }
  const std::optional<vlk::TSkinResource> res = vlk::ParseSkinResource(data);
  if (!res)
    return false;
  // Both the palette and the layout colour must parse; a skin with only one of them usable is not
  // applied at all.
  const std::optional<QPalette> palette = vlk::SkinPalette(res->Palette);
  const QColor layout = QColor::fromString(res->LayoutControlColor);
  if (!palette || !layout.isValid())
    return false;
  vlk::TSkinController::Instance().Apply(name, res->StyleSheet, *palette, layout);
  return true;
}
