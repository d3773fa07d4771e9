#pragma once
// The settings store: every option and window layout as a text value in
// table sysdata of appsys.db, addressed by a form (section) and a name.
#include "storage/datamoduleUniSQLiteBase.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace vlk {

// One row of sysdata in memory.
struct TDMSSystem_SysData_Rec {
  qint64 ID = 0;
  QString Form;
  QString Name;
  QString Value;
  QString Default;
  void Clear() { ID = 0; Form.clear(); Name.clear(); Value.clear(); Default.clear(); }
};

// Section and setting names.
namespace sysdata {
inline const QString kSystem = QStringLiteral("System");
inline const QString kfrmMain = QStringLiteral("frmMain");
inline const QString kfrmOptions = QStringLiteral("frmOptions");
inline const QString kfrmRecipeEditor = QStringLiteral("frmRecipeEditor");
inline const QString kfrmDocEditor = QStringLiteral("frmDocEditor");
inline const QString kfrmSearch = QStringLiteral("frmSearch");
inline const QString kfrmMenu = QStringLiteral("frmMenu");

inline const QString kOverrideMetric = QStringLiteral("Override.Metric");
inline const QString kTempDir = QStringLiteral("system.temp_dir");
inline const QString kSkin = QStringLiteral("Skin");
inline const QString kRecipeTemplate = QStringLiteral("recipe.template");
inline const QString kDocumentTemplate = QStringLiteral("document.template");
inline const QString kMealInfoTemplate = QStringLiteral("mealinfo.template");
inline const QString kMealIngrTemplate = QStringLiteral("mealingr.template");
inline const QString kDataCleanOnExit = QStringLiteral("Data.CleanOnExit");
// When the vacuum on exit runs (free pages in percent of the file, days
// since the last one) and the date of each file's last vacuum.
inline const QString kDataCleanFreePercent = QStringLiteral("Data.CleanOnExit.FreePercent");
inline const QString kDataCleanDays = QStringLiteral("Data.CleanOnExit.Days");
inline const QString kDataLastCleanSystem = QStringLiteral("Data.LastClean.System");
inline const QString kDataLastCleanRecipes = QStringLiteral("Data.LastClean.Recipes");
inline const QString kDataLastCleanSkins = QStringLiteral("Data.LastClean.Skins");
inline const QString kUpdateAutoCheck = QStringLiteral("Update.AutoCheck");
inline const QString kUpdateDays = QStringLiteral("Update.Days");
inline const QString kUpdateLastCheck = QStringLiteral("Update.LastCheck");
inline const QString kBackupLocation = QStringLiteral("Backup.Location");
inline const QString kDefaultUnitName = QStringLiteral("Default.UnitName");
inline const QString kOverrideYieldEnabled = QStringLiteral("Override.Yield.Enabled");
inline const QString kOverrideYield = QStringLiteral("Override.Yield");
inline const QString kExportLastDir = QStringLiteral("export.last_dir");

inline const QString kLeft = QStringLiteral("Left");
inline const QString kTop = QStringLiteral("Top");
inline const QString kHeight = QStringLiteral("Height");
inline const QString kWidth = QStringLiteral("Width");
inline const QString kMaxed = QStringLiteral("Maxed");
inline const QString kSplitterMainPosition = QStringLiteral("SplitterMain.Position");
inline const QString kSplitterBasePosition = QStringLiteral("SplitterBase.Position");
inline const QString kLogo = QStringLiteral("Logo");
inline const QString kIsLeft = QStringLiteral("IsLeft");
inline const QString kShowRank = QStringLiteral("ShowRank");
inline const QString kPrintTolvSpecs = QStringLiteral("PrintTolvSpecs");
} // namespace sysdata

// One entry of the table of defaults.
struct TSysDataDefault {
  QString Form;
  QString Name;
  QString Default;
};

// The table of defaults: every reader passes the default from here. Window
// bounds and splitter positions are not in it (their default is the
// window's current value, passed by the window).
QVector<TSysDataDefault> SysDataDefaults();
// The default of a setting of the table; empty for one not in it.
QString SysDataDefault(const QString &aForm, const QString &aName);

// The program options of the options dialog (all in form "System").
struct TAppOptions {
  bool AutoUpdateCheck = false;   // Update.AutoCheck
  int AutoUpdateDays = 0;         // Update.Days
  bool AutoVacuum = false;        // Data.CleanOnExit
  QString BackupLocation;         // Backup.Location
  QString DefaultUnitName;        // Default.UnitName
  bool UseMetric = false;         // Override.Metric
  int YieldOverride = 100;        // Override.Yield
  bool YieldOverrideEnabled = false; // Override.Yield.Enabled
  void Clear() { *this = TAppOptions(); }
  void Assign(const TAppOptions &aOther) { *this = aOther; }
  bool operator==(const TAppOptions &) const = default;
};

// A stored option that could not be read and was replaced by its default.
struct TOptionReset {
  QString Name;   // the setting, e.g. "Update.Days"
  QString Stored; // what the row held
  QString Default;
};

class TdmSystem : public TdmUniSQLiteBase {
  Q_OBJECT
public:
  explicit TdmSystem(QObject *aParent = nullptr);

  bool CreateTableSysData();

  // Read with a default; a missing row is inserted with it (when aAdd).
  QString fetchSysDataValue(const QString &aForm, const QString &aName, const QString &aDefault,
                            bool aAdd = true);
  QString fetchSysDataValue(qint64 aID, const QString &aDefault);
  // Read with the default of the table of defaults.
  QString fetchSetting(const QString &aForm, const QString &aName);
  // An integer setting; a stored text that is not an integer gives aDefault.
  int fetchSysDataInt(const QString &aForm, const QString &aName, int aDefault);
  // A setting of the table of defaults read as an integer.
  int fetchSettingInt(const QString &aForm, const QString &aName);
  // A date setting: stored as "yyyy-MM-dd", an older short-date text is read
  // too. Invalid date when empty or unreadable.
  QDate fetchSysDataDate(const QString &aForm, const QString &aName);
  bool UpdateSysDataDate(const QString &aForm, const QString &aName, const QDate &aDate);

  TDMSSystem_SysData_Rec FetchSysData(qint64 aID);
  TDMSSystem_SysData_Rec FetchSysData(const QString &aForm, const QString &aName);
  bool InsertSysData(const TDMSSystem_SysData_Rec &aRec);
  bool UpdateSysData(const TDMSSystem_SysData_Rec &aRec);
  // Updates an existing row only; a pair with no row changes nothing.
  bool UpdateSysDataValue(const QString &aForm, const QString &aName, const QString &aValue,
                          bool aUpdateDefault = false);
  bool UpdateSysDataValue(qint64 aID, const QString &aValue);
  bool DeleteSysData(qint64 aRecID);
  bool DeleteSysData(const QString &aForm, const QString &aName);

  // The options, each row inserted with its default when missing. A stored
  // integer option that is not a whole number of at least 1 gives its
  // default and is named in aResets (when given).
  TAppOptions ReadOptions(QVector<TOptionReset> *aResets = nullptr);
  // Writes every option (existing rows only) in one transaction.
  bool WriteOptions(const TAppOptions &aOptions);

protected:
  bool AfterConnect() override;
};

} // namespace vlk
