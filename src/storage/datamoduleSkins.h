#pragma once
// The skins store: the program's looks in skins.db (table skins), each a
// skin resource (".skinres", see data/skins/README.md) with its icons. The
// store reads and writes the bytes; the shell turns them into a look.
#include "storage/datamoduleUniSQLiteBase.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

namespace vlk {

// One skin offered by the store, in the selector's order.
struct TVLK_Skin_Rec {
  qint64 index = 0; // skins_id
  QString name;
  QString caption;
  QByteArray iconSmall; // PNG bytes; empty when the skin has none
};

// A skin resource read from its bytes: the header's values as written (the
// colours are checked by whoever applies them) and the style sheet.
struct TSkinResource {
  QString Caption;
  QString LayoutControlColor;
  QVector<QPair<QString, QString>> Palette; // role (optionally "Group.Role") and colour, in file order
  QString StyleSheet;
};
// Empty with aError set when the bytes are no skin resource.
std::optional<TSkinResource> ParseSkinResource(const QByteArray &aData, QString *aError = nullptr);

class TdmSkins : public TdmUniSQLiteBase {
  Q_OBJECT
public:
  // Hands a skin's bytes to the look of the program; true when it took them.
  using TSkinLoader = std::function<bool(const QString &aName, const QByteArray &aData)>;

  explicit TdmSkins(QObject *aParent = nullptr);

  bool CreateTableSkins();
  // Fills Skins with the visible skins in id order; the number of small icons.
  int LoadSkinIcons();
  // The visible skin of that name handed to the loader; false for a missing
  // or hidden skin, which changes nothing.
  bool LoadSkin(const QString &aSkinName);
  // The id of the visible skin of that name; 0 when none.
  qint64 FetchSkinID(const QString &aSkinName);
  // The bytes of the visible skin of that name, straight from the file
  // (never through a file of ours); empty when none.
  QByteArray FetchSkin(const QString &aSkinName);
  // Appends a skin from its files; the icons only when named. The caption is
  // the resource's own when it has one, else the name.
  bool SaveSkin(const QString &aSkinName, const QString &aSkinFile, const QString &aSmallIcon,
                const QString &aLargeIcon);
  // The table built anew from the "*.skinres" files of a folder (resources
  // too), each with NAME_icon_16x16.png and NAME_icon_48x48.png when present;
  // false, keeping the table as it was, when the folder has none or on an error.
  bool LoadSkinsTable(const QString &aSkinsDir);

  // Builds a skins file whole from a folder of skin resources: under a
  // temporary name, named aFile only when complete. false when it could not
  // (aError says why); an existing aFile is never touched.
  static bool BuildSkinsFile(const QString &aFile, const QString &aKey, const QString &aSkinsDir,
                             QString *aError = nullptr);

  void SetSkinLoader(TSkinLoader aLoader) { fSkinLoader = std::move(aLoader); }

  QVector<TVLK_Skin_Rec> Skins;

protected:
  bool AfterConnect() override;

private:
  TSkinLoader fSkinLoader;
};

} // namespace vlk
