/*
 * Stores the program's settings as text rows of the sysdata table, keyed by form and name, each
 * with a value and a default. SysDataDefaults lists the shipped defaults. Readers such as
 * fetchSetting fall back from the stored value to the row's default and then to the listed one,
 * writing the listed one back when a row has neither. Writers refuse in a read-only run and trim
 * form and name. ReadOptions and WriteOptions map a group of system settings to and from
 * TAppOptions, with the writes in one transaction.
 */
#include "storage/datamoduleSystem.h"

#include "storage/appConfig.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

namespace vlk {

namespace {

// Adds a trailing '/' unless the path is empty or already ends in either separator, e.g.
// "/home/k/Documents" becomes "/home/k/Documents/".
QString Folder(QString aPath) {
  if (!aPath.isEmpty() && !aPath.endsWith(QLatin1Char('/')) && !aPath.endsWith(QLatin1Char('\\')))
    aPath += QLatin1Char('/');
  return aPath;
}

QString DocumentsFolder() {
  return Folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Falls back to the user's documents folder when the platform has no public share location.
QString SharedDocumentsFolder() {
  const QString shared = QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation);
  return shared.isEmpty() ? DocumentsFolder() : Folder(shared);
}

// Picks the lowest id when several rows share a form and name.
const QString kSelectByFormName = QStringLiteral(
    "SELECT [sysdata_id], [sysdata_form], [sysdata_name], [sysdata_value], [sysdata_default] FROM [sysdata] "
    "WHERE [sysdata_form] = ? and [sysdata_name] = ? ORDER BY [sysdata_id] LIMIT 1");

// Every text column is trimmed, so stored spaces never reach a caller.
TDMSSystem_SysData_Rec RecFromQuery(const TSqlQuery &q) {
  TDMSSystem_SysData_Rec r;
  r.ID = q.Int(0);
  r.Form = q.Text(1).trimmed();
  r.Name = q.Text(2).trimmed();
  r.Value = q.Text(3).trimmed();
  r.Default = q.Text(4).trimmed();
  return r;
}

} // namespace

// Built anew on each call, because the paths depend on ProgramDataDir and on the temporary folder
// at that moment.
QVector<TSysDataDefault> SysDataDefaults() {
  using namespace sysdata;
  const QString pdd = ProgramDataDir();
  const QString templates = pdd + QStringLiteral("Templates/");
  return {
      {kSystem, kOverrideMetric, QStringLiteral("0")},
      {kSystem, kTempDir, Folder(QDir::tempPath()) + QStringLiteral("tolv_temp/")},
      {kSystem, kSkin, QStringLiteral("Blue")},
      {kSystem, kRecipeTemplate, templates + QStringLiteral("Recipe_Template_0.html")},
      {kSystem, kDocumentTemplate, templates + QStringLiteral("Document_Template_0.html")},
      {kSystem, kMealInfoTemplate, templates + QStringLiteral("MealInfo_Template_0.html")},
      {kSystem, kMealIngrTemplate, templates + QStringLiteral("MealIngr_Template_0.html")},
      {kSystem, kDataCleanOnExit, QStringLiteral("1")},
      {kSystem, kDataCleanFreePercent, QStringLiteral("10")},
      {kSystem, kDataCleanDays, QStringLiteral("30")},
      {kSystem, kDataLastCleanSystem, QString()},
      {kSystem, kDataLastCleanRecipes, QString()},
      {kSystem, kDataLastCleanSkins, QString()},
      {kSystem, kUpdateAutoCheck, QStringLiteral("1")},
      {kSystem, kUpdateDays, QStringLiteral("7")},
      {kSystem, kUpdateLastCheck, QString()},
      {kSystem, kBackupLocation, DocumentsFolder()},
      {kSystem, kDefaultUnitName, QString()},
      {kSystem, kOverrideYieldEnabled, QStringLiteral("0")},
      {kSystem, kOverrideYield, QStringLiteral("100")},
      {kSystem, kExportLastDir, SharedDocumentsFolder()},
      {kfrmMain, kMaxed, QStringLiteral("0")},
      {kfrmMain, kLogo, QString()},
      {kfrmOptions, kMaxed, QStringLiteral("0")},
      {kfrmRecipeEditor, kMaxed, QStringLiteral("0")},
      {kfrmRecipeEditor, kIsLeft, QStringLiteral("1")},
      {kfrmDocEditor, kMaxed, QStringLiteral("0")},
      {kfrmDocEditor, kIsLeft, QStringLiteral("1")},
      {kfrmMenu, kShowRank, QStringLiteral("0")},
      {kfrmMenu, kPrintTolvSpecs, QStringLiteral("0")},
  };
}

// A linear search of that list. An unlisted form and name give an empty string, the same as a
// listed empty default such as the last-clean dates.
QString SysDataDefault(const QString &aForm, const QString &aName) {
  for (const TSysDataDefault &d : SysDataDefaults())
    if (d.Form == aForm && d.Name == aName)
      return d.Default;
  return {};
}

TdmSystem::TdmSystem(QObject *aParent) : TdmUniSQLiteBase(aParent) {
  SetAutoVacuum(true);
  SetLayoutTables({QStringLiteral("sysdata")});
}

bool TdmSystem::AfterConnect() {
  if (TableExists(QStringLiteral("sysdata")))
    return true;
  if (ReadOnly()) {
    ErrorMsg(QStringLiteral("The settings file %1 holds no settings and cannot be written to.")
                 .arg(FileAndFolder(DatabaseFile())));
    return false;
  }
  TSqlTransaction t(*this);
  if (!t.Active())
    return false;
  if (!CreateTableSysData()) {
    t.Rollback();
    return false;
  }
  return t.Commit();
}

bool TdmSystem::CreateTableSysData() {
  return DropTable(QStringLiteral("sysdata")) &&
         ExecQuery(QStringLiteral(
             "CREATE TABLE [sysdata] ([sysdata_id] INTEGER PRIMARY KEY AUTOINCREMENT, [sysdata_form]  "
             "VARCHAR(254) DEFAULT (''), [sysdata_name]  VARCHAR(254) DEFAULT (''), [sysdata_value]  "
             "VARCHAR(254) DEFAULT (''), [sysdata_default]  VARCHAR(254) DEFAULT (''));")) &&
         ExecQuery(QStringLiteral(
             "CREATE INDEX [idxSysDataFormName] ON [sysdata] ( [sysdata_form], [sysdata_name]);"));
}

QString TdmSystem::fetchSysDataValue(const QString &aForm, const QString &aName, const QString &aDefault,
                                     bool aAdd) {
  const QString form = aForm.trimmed(), name = aName.trimmed();
  if (form.isEmpty() || name.isEmpty())
    return {};
  std::optional<TDMSSystem_SysData_Rec> found;
  {
    TSqlQuery q(*this, kSelectByFormName, {form, name});
    if (q.Next())
      found = RecFromQuery(q);
    if (q.Failed()) {
      // The caller still gets the default so start-up can go on.
      ErrorMsg(q.ErrorText());
      return aDefault;
    }
  }
  // The row's value wins, then its stored default. With both empty, aDefault is written into both
  // columns and returned. For example, a Value of "" with a Default of "7" gives "7" with no
  // write.
  if (found) {
    if (!found->Value.isEmpty())
      return found->Value;
    if (!found->Default.isEmpty())
      return found->Default;
    UpdateSysDataValue(form, name, aDefault, true);
    return aDefault;
  }
  // With no row the result is empty unless aAdd is set; then a row holding aDefault as both value
  // and default is inserted, which a read-only run skips.
  if (!aAdd)
    return {};
  TDMSSystem_SysData_Rec r;
  r.Form = form;
  r.Name = name;
  r.Value = aDefault;
  r.Default = aDefault;
  InsertSysData(r); // a failure is reported there; the reader still gets its default
  return aDefault;
}

QString TdmSystem::fetchSysDataValue(qint64 aID, const QString &aDefault) {
  Q_UNUSED(aDefault)
  if (aID <= 0)
    return {};
  TSqlQuery q(*this, QStringLiteral("SELECT [sysdata_value], [sysdata_default] FROM [sysdata] WHERE [sysdata_id] = ?"),
              {aID});
  if (q.Next()) {
    const QString v = q.Text(0).trimmed();
    // An empty value falls back to the row's default column; aDefault takes no part.
    return v.isEmpty() ? q.Text(1).trimmed() : v;
  }
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return {};
}

QString TdmSystem::fetchSetting(const QString &aForm, const QString &aName) {
  // The shipped default from SysDataDefaults is the fallback, so callers need not repeat it.
  return fetchSysDataValue(aForm, aName, SysDataDefault(aForm, aName));
}

int TdmSystem::fetchSysDataInt(const QString &aForm, const QString &aName, int aDefault) {
  bool ok = false;
  // Text that is not a whole number, e.g. "7 days", gives aDefault rather than 0.
  const int v = fetchSysDataValue(aForm, aName, QString::number(aDefault)).trimmed().toInt(&ok);
  return ok ? v : aDefault;
}

int TdmSystem::fetchSettingInt(const QString &aForm, const QString &aName) {
  // An unlisted setting has an empty listed default, which converts to 0.
  return fetchSysDataInt(aForm, aName, SysDataDefault(aForm, aName).toInt());
}

QDate TdmSystem::fetchSysDataDate(const QString &aForm, const QString &aName) {
  const QString t = fetchSetting(aForm, aName).trimmed();
  if (t.isEmpty())
    return {};
  // ISO text (yyyy-MM-dd), as UpdateSysDataDate writes it, is tried first.
  QDate d = QDate::fromString(t, Qt::ISODate);
  // Older rows hold the user's short date format.
  for (const QLocale &loc : {QLocale(), QLocale::system()}) {
    if (d.isValid())
      break;
    d = loc.toDate(t, QLocale::ShortFormat);
    // A two-digit year is read as 19yy, and one below 1950 is moved a century on: 01/02/23 read as
    // 1923 becomes 2023, while 75 stays 1975.
    if (d.isValid() && d.year() < 1950)
      d = d.addYears(100); // two-digit years
  }
  return d;
}

bool TdmSystem::UpdateSysDataDate(const QString &aForm, const QString &aName, const QDate &aDate) {
  // An invalid date is stored as an empty string, which fetchSysDataDate reads back as an invalid
  // date.
  return UpdateSysDataValue(aForm, aName, aDate.isValid() ? aDate.toString(Qt::ISODate) : QString());
}

// Gives a default-built record for a non-positive id, a miss or a failed query; a failed query is
// also reported.
TDMSSystem_SysData_Rec TdmSystem::FetchSysData(qint64 aID) {
  if (aID <= 0)
    return {};
  TSqlQuery q(*this,
              QStringLiteral("SELECT [sysdata_id], [sysdata_form], [sysdata_name], [sysdata_value], "
                             "[sysdata_default] FROM [sysdata] WHERE [sysdata_id] = ?"),
              {aID});
  if (q.Next())
    return RecFromQuery(q);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return {};
}

TDMSSystem_SysData_Rec TdmSystem::FetchSysData(const QString &aForm, const QString &aName) {
  if (aForm.trimmed().isEmpty() || aName.trimmed().isEmpty())
    return {};
  TSqlQuery q(*this, kSelectByFormName, {aForm.trimmed(), aName.trimmed()});
  if (q.Next())
    return RecFromQuery(q);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return {};
}

bool TdmSystem::InsertSysData(const TDMSSystem_SysData_Rec &aRec) {
  if (ReadOnly()) // settings of a read-only run are not kept
    return false;
  // Every field is trimmed on the way in.
  return ExecQuery(QStringLiteral("INSERT INTO [sysdata] ( [sysdata_form], [sysdata_name], [sysdata_value], "
                                  "[sysdata_default]) VALUES (?, ?, ?, ?)"),
                   {aRec.Form.trimmed(), aRec.Name.trimmed(), aRec.Value.trimmed(), aRec.Default.trimmed()});
}

bool TdmSystem::UpdateSysData(const TDMSSystem_SysData_Rec &aRec) {
  if (ReadOnly()) // settings of a read-only run are not kept
    return false;
  // Rows are updated by id only, so a record that was never read from the table has no id and is
  // refused.
  if (aRec.ID <= 0)
    return false;
  return ExecQuery(QStringLiteral("UPDATE [sysdata] SET [sysdata_form] = ?, [sysdata_name] = ?, "
                                  "[sysdata_value] = ?, [sysdata_default] = ? WHERE [sysdata_id] = ?"),
                   {aRec.Form.trimmed(), aRec.Name.trimmed(), aRec.Value.trimmed(), aRec.Default.trimmed(),
                    aRec.ID});
}

bool TdmSystem::UpdateSysDataValue(const QString &aForm, const QString &aName, const QString &aValue,
                                   bool aUpdateDefault) {
  // Form and name are trimmed, but the value is stored as given. Every row with that form and name
  // is updated, and aUpdateDefault writes the value into the default column too.
  const QString form = aForm.trimmed(), name = aName.trimmed();
  if (ReadOnly())
    return false;
  if (form.isEmpty() || name.isEmpty())
    return false;
  if (aUpdateDefault)
    return ExecQuery(QStringLiteral("UPDATE [sysdata] SET [sysdata_value] = ?, [sysdata_default] = ? "
                                    "WHERE [sysdata_form] = ? and [sysdata_name] = ?"),
                     {aValue, aValue, form, name});
  return ExecQuery(
      QStringLiteral("UPDATE [sysdata] SET [sysdata_value] = ? WHERE [sysdata_form] = ? and [sysdata_name] = ?"),
      {aValue, form, name});
}

bool TdmSystem::UpdateSysDataValue(qint64 aID, const QString &aValue) {
  if (ReadOnly()) // settings of a read-only run are not kept
    return false;
  if (aID <= 0)
    return false;
  return ExecQuery(QStringLiteral("UPDATE [sysdata] SET [sysdata_value] = ? WHERE [sysdata_id] = ?"), {aValue, aID});
}

bool TdmSystem::DeleteSysData(qint64 aRecID) {
  if (ReadOnly()) // settings of a read-only run are not kept
    return false;
  if (aRecID <= 0)
    return false;
  return DeleteRecord(QStringLiteral("sysdata"), QStringLiteral("sysdata_id"), aRecID);
}

bool TdmSystem::DeleteSysData(const QString &aForm, const QString &aName) {
  if (ReadOnly())
    return false;
  if (aForm.trimmed().isEmpty() || aName.trimmed().isEmpty())
    return false;
  // Matches rows on the trimmed form and name.
  return DeleteRecord(QStringLiteral("sysdata"), {QStringLiteral("sysdata_form"), QStringLiteral("sysdata_name")},
                      {aForm.trimmed(), aName.trimmed()});
}

TAppOptions TdmSystem::ReadOptions(QVector<TOptionReset> *aResets) {
  using namespace sysdata;
  // Only the exact text "1" counts as on; anything else, blank included, is off.
  const auto flag = [this](const QString &aName) { return fetchSetting(kSystem, aName) == QLatin1String("1"); };
  // A number below 1, or text that is not a number, is replaced by the listed default. When
  // aResets is given, the replacement is recorded with the stored text, e.g. an override yield of
  // "0" gives 100 and the reset {name, "0", "100"}.
  const auto whole = [this, aResets](const QString &aName) {
    const QString def = SysDataDefault(kSystem, aName);
    const QString stored = fetchSetting(kSystem, aName).trimmed();
    bool ok = false;
    const int v = stored.toInt(&ok);
    if (ok && v >= 1)
      return v;
    if (aResets)
      aResets->append({aName, stored, def});
    return def.toInt();
  };
  TAppOptions o;
  o.AutoVacuum = flag(kDataCleanOnExit);
  o.BackupLocation = fetchSetting(kSystem, kBackupLocation);
  o.DefaultUnitName = fetchSetting(kSystem, kDefaultUnitName);
  o.YieldOverrideEnabled = flag(kOverrideYieldEnabled);
  o.YieldOverride = whole(kOverrideYield);
  o.UseMetric = flag(kOverrideMetric);
  o.AutoUpdateCheck = flag(kUpdateAutoCheck);
  o.AutoUpdateDays = whole(kUpdateDays);
  return o;
}

bool TdmSystem::WriteOptions(const TAppOptions &aOptions) {
  using namespace sysdata;
  const auto b = [](bool aValue) { return aValue ? QStringLiteral("1") : QStringLiteral("0"); };
  // Booleans are stored as "1" and "0", the same text the flag reader above takes as on and off.
  const std::pair<QString, QString> values[] = {
      {kBackupLocation, aOptions.BackupLocation},
      {kDataCleanOnExit, b(aOptions.AutoVacuum)},
      {kOverrideYield, QString::number(aOptions.YieldOverride)},
      {kOverrideYieldEnabled, b(aOptions.YieldOverrideEnabled)},
      {kOverrideMetric, b(aOptions.UseMetric)},
      {kUpdateAutoCheck, b(aOptions.AutoUpdateCheck)},
      {kUpdateDays, QString::number(aOptions.AutoUpdateDays)},
      {kDefaultUnitName, aOptions.DefaultUnitName},
  };
  // All values are written in one transaction, so any failure, a read-only run included, rolls
  // back the values written before it.
  TSqlTransaction t(*this);
  if (!t.Active())
    return false;
  for (const auto &[name, value] : values)
    if (!UpdateSysDataValue(kSystem, name, value)) {
      t.Rollback();
      return false;
    }
  return t.Commit();
}

} // namespace vlk
