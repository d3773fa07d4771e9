#pragma once
// The main window's data commands: backup, restore, clean and the hand-over
// to the version-1 converter. They close the database files, work on the
// files themselves and open them again; every copy is checked before it is
// trusted, and a failure leaves the data as it was.
#include "shell/unitDataModules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;
class TfrmTabs;
class TfrmRecipeList;

// What the commands need of the main window.
struct TDataCommandsHost {
  QWidget *Window = nullptr;
  TDataModules Modules;
  std::function<TfrmTabs *()> Tabs;
  std::function<TfrmRecipeList *()> Tree;
  std::function<void()> LoadSettings; // the restored settings take effect
  std::function<void(bool)> ImportRunning; // told when the converter starts and ends
};

class TMainDataCommands : public QObject {
  Q_OBJECT
public:
  explicit TMainDataCommands(TDataCommandsHost aHost, QObject *aParent = nullptr);

  // Both files copied to the chosen folder and verified; true only then.
  // Silent: no "Backup Complete" (errors are always shown).
  bool BackupData(bool aSilent);
  // True when both files were replaced and the program runs on them.
  bool RestoreFromBackup();
  // Compacts the recipe database with progress and Cancel.
  bool Clean();
  // Runs the converter of version-1 data into "db_tmp.db" and puts its
  // result in place of the recipe database; true when it was.
  bool ImportV1Data();
  bool ImportRunning() const { return fImportRunning; }

  // The time backups are stamped with (tests fix it).
  void SetClock(std::function<QDateTime()> aClock) { fClock = std::move(aClock); }
  // The converter and its arguments; by default tolv_v1_import beside the
  // program with "/f=db_tmp.db /AUTOCLOSE".
  void SetImporter(const QString &aProgram, const QStringList &aArguments);
  static QString DefaultImporter();

private:
  QString DataFolder() const;
  QString DatabaseKey() const;
  void RefreshTree();
  QString BackupFolder() const;
  bool CloseDataWindows();

  TDataCommandsHost fHost;
  std::function<QDateTime()> fClock;
  QString fImporter;
  QStringList fImporterArgs;
  bool fImportRunning = false;
};
