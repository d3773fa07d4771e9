/*
 * Keeps skins in an SQLite table and parses their text resources. ParseSkinResource reads the
 * [Skin] and [Palette] lines of a resource and takes everything after [StyleSheet] as written.
 * TdmSkins creates the table on connect, lists visible skins, looks one up by trimmed name and
 * hands its bytes to the loader set by SetSkinLoader. It also rebuilds the table from a folder of
 * .skinres files, and BuildSkinsFile runs that rebuild on a fresh file, renamed into place only
 * when the build and the close both succeeded.
 */
#include "storage/datamoduleSkins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vlk {

namespace {

const QString kTable = QStringLiteral("skins");

// The columns of a visible skin looked up by name.
const QString kVisibleByName =
    QStringLiteral("SELECT [skins_id], [skins_name], [skins_data] FROM [skins] WHERE [skins_name] = ? AND "
                   "[skins_visible] = 1 ORDER BY [skins_id] LIMIT 1");

bool ReadWhole(const QString &aFile, QByteArray &aData, QString &aError) {
  QFile f(aFile);
  if (!f.open(QIODevice::ReadOnly)) {
    aError = QStringLiteral("The skin file %1 could not be read: %2")
                 .arg(TdmUniSQLiteBase::FileAndFolder(aFile), f.errorString());
    return false;
  }
  aData = f.readAll();
  return true;
}

} // namespace

std::optional<TSkinResource> ParseSkinResource(const QByteArray &aData, QString *aError) {
  // Every parse error goes through here: it sets the message with the 1-based line number and
  // yields no resource.
  const auto fail = [aError](int aLine, const QString &aWhy) -> std::optional<TSkinResource> {
    if (aError)
      *aError = QStringLiteral("Line %1 of the skin: %2").arg(aLine).arg(aWhy);
    return std::nullopt;
  };
  const QString text = QString::fromUtf8(aData);
  TSkinResource r;
  QString section;
  qsizetype pos = 0;
  int line = 0;
  while (pos < text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
    if (end < 0)
      end = text.size();
    // Each line is trimmed, which drops indentation and a CRLF file's carriage return; text after
    // the last newline counts as a final line.
    const QString raw = text.mid(pos, end - pos).trimmed();
    pos = end + 1;
    ++line;
    // Empty lines and lines starting with ';' or '#' are skipped but still counted, so later error
    // line numbers stay right.
    if (raw.isEmpty() || raw.startsWith(QLatin1Char(';')) || raw.startsWith(QLatin1Char('#')))
      continue;
    if (raw.startsWith(QLatin1Char('[')) && raw.endsWith(QLatin1Char(']'))) {
      section = raw.mid(1, raw.size() - 2).trimmed();
      // From [StyleSheet] on nothing is parsed: the untrimmed rest after its header line becomes
      // the style sheet, e.g. "[StyleSheet]\nQWidget{}" gives "QWidget{}". A header on the last
      // line gives an empty one.
      if (section == QLatin1String("StyleSheet")) {
        // The rest of the file, as written.
        r.StyleSheet = pos < text.size() ? text.mid(pos) : QString();
        break;
      }
      if (section != QLatin1String("Skin") && section != QLatin1String("Palette"))
        return fail(line, QStringLiteral("unknown section [%1]").arg(section));
      continue;
    }
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    // eq <= 0 rejects a line with no '=' or with nothing before it; a setting before the first
    // section is rejected too.
    if (eq <= 0 || section.isEmpty())
      return fail(line, QStringLiteral("expected [Skin], [Palette], [StyleSheet] or a Name=Value line"));
    const QString key = raw.left(eq).trimmed(), value = raw.mid(eq + 1).trimmed();
    // Palette pairs are kept in file order, duplicates included. In [Skin] only Caption and
    // LayoutControlColor are known, and a repeated one keeps its last value.
    if (section == QLatin1String("Palette")) {
      r.Palette.append({key, value});
    } else if (key == QLatin1String("Caption")) {
      r.Caption = value;
    } else if (key == QLatin1String("LayoutControlColor")) {
      r.LayoutControlColor = value;
    } else {
      return fail(line, QStringLiteral("unknown setting %1").arg(key));
    }
  }
  return r;
}

TdmSkins::TdmSkins(QObject *aParent) : TdmUniSQLiteBase(aParent) {
  SetAutoOpenTables(false);
  SetAutoVacuum(false);
  SetLayoutTables({kTable});
}

bool TdmSkins::AfterConnect() {
  bool ok = true;
  // An existing table is used as it is; ok turns false only when the existence check itself
  // failed, and that fails the connect.
  if (TableExists(kTable, &ok))
    return true;
  if (!ok)
    return false;
  // A read-only file without the table cannot be given one, so the connect fails with a message.
  if (ReadOnly()) {
    ErrorMsg(QStringLiteral("The skins file %1 holds no skins and cannot be written to.")
                 .arg(FileAndFolder(DatabaseFile())));
    return false;
  }
  return CreateTableSkins();
}

bool TdmSkins::CreateTableSkins() {
  // Drop and create run in one transaction, so a failure rolls back to the table as it was.
  TSqlTransaction t(*this);
  if (!t.Active())
    return false;
  const bool ok =
      ExecQuery(QStringLiteral("DROP TABLE IF EXISTS [skins];")) &&
      ExecQuery(QStringLiteral("CREATE TABLE [skins] (\r"
                               "[skins_id] INTEGER PRIMARY KEY AUTOINCREMENT\r"
                               ", [skins_visible] INTEGER DEFAULT 1\r"
                               ", [skins_name] VARCHAR(254) DEFAULT ('')\r"
                               ", [skins_caption] VARCHAR(254) DEFAULT ('')\r"
                               ", [skins_data] BLOB\r"
                               ", [skins_icon_sm] BLOB\r"
                               ", [skins_icon_lg] BLOB\r"
                               ");"));
  if (!ok) {
    t.Rollback();
    return false;
  }
  return t.Commit();
}

int TdmSkins::LoadSkinIcons() {
  // The list is cleared first and again on a query failure, so a caller never sees a partial list;
  // the count covers only skins with a small icon.
  Skins.clear();
  int icons = 0;
  TSqlQuery q(*this, QStringLiteral("SELECT [skins_id], [skins_name], [skins_caption], [skins_icon_sm] FROM [skins] "
                                    "WHERE [skins_visible] = 1 ORDER BY [skins_id]"));
  while (q.Next()) {
    TVLK_Skin_Rec r{q.Int(0), q.Text(1), q.Text(2), q.Blob(3)};
    icons += r.iconSmall.isEmpty() ? 0 : 1;
    Skins.append(std::move(r));
  }
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    Skins.clear();
    return 0;
  }
  return icons;
}

bool TdmSkins::LoadSkin(const QString &aSkinName) {
  const QByteArray data = FetchSkin(aSkinName);
  // Missing bytes (a missing, hidden or empty skin, or a failed query) or an unset loader give
  // false without calling anything.
  if (data.isEmpty() || !fSkinLoader)
    return false;
  return fSkinLoader(aSkinName.trimmed(), data);
}

qint64 TdmSkins::FetchSkinID(const QString &aSkinName) {
  if (aSkinName.trimmed().isEmpty())
    return 0;
  // With ORDER BY id and LIMIT 1, the lowest id wins when several visible skins share the name.
  TSqlQuery q(*this, kVisibleByName, {aSkinName.trimmed()});
  if (q.Next())
    return q.Int(0);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return 0;
}

QByteArray TdmSkins::FetchSkin(const QString &aSkinName) {
  if (aSkinName.trimmed().isEmpty())
    return {};
  TSqlQuery q(*this, kVisibleByName, {aSkinName.trimmed()});
  if (q.Next())
    return q.Blob(2);
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  return {};
}

bool TdmSkins::SaveSkin(const QString &aSkinName, const QString &aSkinFile, const QString &aSmallIcon,
                        const QString &aLargeIcon) {
  const QString name = aSkinName.trimmed();
  if (name.isEmpty() || aSkinFile.trimmed().isEmpty())
    return false;
  QByteArray data, small, large;
  QString error;
  // The skin file is read first, then each icon only when it is named; the first file that fails
  // supplies the message, and nothing is inserted.
  if (!ReadWhole(aSkinFile, data, error) || (!aSmallIcon.isEmpty() && !ReadWhole(aSmallIcon, small, error)) ||
      (!aLargeIcon.isEmpty() && !ReadWhole(aLargeIcon, large, error))) {
    ErrorMsg(error);
    return false;
  }
  QString caption = name;
  // Bytes that do not parse are still stored; only the caption falls back to the name.
  if (const auto res = ParseSkinResource(data); res && !res->Caption.isEmpty())
    caption = res->Caption;
  // Empty icon bytes become NULL rather than an empty blob. skins_visible keeps its default of 1,
  // so a saved skin is listed at once.
  const auto blob = [](const QByteArray &aBytes) { return aBytes.isEmpty() ? QVariant() : QVariant(aBytes); };
  return ExecQuery(QStringLiteral("INSERT INTO [skins] ([skins_name], [skins_caption], [skins_data], [skins_icon_sm], "
                                  "[skins_icon_lg]) VALUES (?, ?, ?, ?, ?)"),
                   {name, caption, data, blob(small), blob(large)});
}

bool TdmSkins::LoadSkinsTable(const QString &aSkinsDir) {
  const QDir dir(aSkinsDir);
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.skinres")}, QDir::Files, QDir::Name);
  if (files.isEmpty())
    return false; // nothing to replace the skins with: they stay
  // The old table goes only with a new one whole.
  TSqlTransaction t(*this);
  if (!t.Active() || !CreateTableSkins())
    return false;
  for (const QFileInfo &fi : files) {
    const QString name = fi.completeBaseName();
    // Icons are found by base name: Blue.skinres looks for Blue_icon_16x16.png and
    // Blue_icon_48x48.png, and a missing one is stored as NULL.
    QString small = dir.filePath(name + QStringLiteral("_icon_16x16.png"));
    QString large = dir.filePath(name + QStringLiteral("_icon_48x48.png"));
    if (!QFileInfo::exists(small))
      small.clear();
    if (!QFileInfo::exists(large))
      large.clear();
    if (!SaveSkin(name, fi.filePath(), small, large)) {
      t.Rollback();
      return false;
    }
  }
  return t.Commit();
}

bool TdmSkins::BuildSkinsFile(const QString &aFile, const QString &aKey, const QString &aSkinsDir, QString *aError) {
  // Leftovers of an earlier failed build, journals included, are removed first so the build starts
  // from nothing.
  const QString building = aFile + QStringLiteral(".building");
  QStringList errors;
  const auto removeBuilding = [&building] {
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
      QFile::remove(building + suffix);
  };
  removeBuilding();
  bool ok = false;
  {
    // The module has its own scope, so it is destroyed with its file closed before the rename; its
    // error messages are collected through the sink.
    TdmSkins db;
    db.SetMessageSink([&errors](TMessageKind aKind, const QString &aText) {
      if (aKind == TMessageKind::Error)
        errors << aText;
    });
    db.SetDatabaseFile(building);
    db.SetPassword(aKey);
    ok = db.OpenDatabase() == errNone && db.LoadSkinsTable(aSkinsDir);
    // Closing runs even after a failed build, and a failed close fails the build.
    ok = db.CloseDatabase() && ok;
  }
  // QFile::rename does not overwrite, so an existing aFile makes this fail and the file is left
  // untouched.
  if (ok && !QFile::rename(building, aFile)) {
    errors << QStringLiteral("The skins file %1 could not be put in place.").arg(FileAndFolder(aFile));
    ok = false;
  }
  // With no collected error, as when LoadSkinsTable finds an empty folder and returns false
  // silently, the message says no skins were found.
  if (!ok) {
    removeBuilding();
    if (aError)
      *aError = errors.isEmpty() ? QStringLiteral("No skins were found in \"%1\".").arg(QDir::toNativeSeparators(aSkinsDir))
                                 : errors.join(QLatin1Char('\n'));
  }
  return ok;
}

} // namespace vlk
