#include "shell/mainDataCommands.h"

#include "shell/dataViewerHook.h"
#include "shell/unitCustomDialogs.h"
#include "shell/unitFormTabs.h"
#include "shell/unitRecipeList.h"
#include "storage/appConfig.h"
#include "storage/backupFiles.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "storage/messageCollector.h"
#include "widgets/waitCursor.h"
#include "model/uiService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QWidget>
#include <thread>

namespace {

const QString kRecipeBase = QStringLiteral("tolv_rec_data");
const QString kSystemBase = QStringLiteral("appsys");
const QString kImportFile = QStringLiteral("db_tmp.db");
const QString kAnyFile = QStringLiteral("Any File (*)");

QString WithSlash(QString aFolder) {
  aFolder = aFolder.trimmed();
  if (!aFolder.isEmpty() && !aFolder.endsWith(QLatin1Char('/')) && !aFolder.endsWith(QLatin1Char('\\')))
    aFolder += QLatin1Char('/');
  return aFolder;
}

// Runs aWork (file work only: no module, no widget) on a worker thread while
// this thread keeps the windows painted; they take no input meanwhile. A
// copy and check of a large kitchen takes seconds.
template <class TResult> TResult OffTheWindowThread(const std::function<TResult()> &aWork) {
  TResult result{};
  QEventLoop loop;
  std::thread worker([&] {
    result = aWork();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

// Closes aDb, runs aWork on its file and opens it again; the Restoring flag
// is set for exactly that span, so no close-time work runs on this close.
// aReopened is false (the message shown by the module) when the file did
// not open again.
template <class TResult>
TResult WithFileClosed(vlk::TdmUniSQLiteBase &aDb, const std::function<TResult()> &aWork, bool &aReopened) {
  aDb.SetRestoring(true);
  aDb.TakeSnapShot();
  aDb.CloseDatabase();
  TResult result{};
  if (aDb.Connected())
    result.Error = QStringLiteral("The database %1 could not be closed.").arg(vlk::TdmUniSQLiteBase::FileAndFolder(aDb.DatabaseFile()));
  else
    result = OffTheWindowThread(aWork);
  const int err = aDb.OpenDatabase();
  aReopened = err == 0;
  if (aReopened)
    aDb.ReloadTables();
  else
    aDb.ShowError(err);
  aDb.SetRestoring(false);
  return result;
}

// aDb's file copied to aTarget and checked, with the file closed meanwhile.
vlk::TFileVerdict CopyClosed(vlk::TdmUniSQLiteBase &aDb, const QString &aTarget, const QString &aKey, bool &aReopened) {
  return WithFileClosed<vlk::TFileVerdict>(
      aDb, [&] { return vlk::VerifiedCopy(aDb.DatabaseFile(), aTarget, aKey); }, aReopened);
}

// aDb's file replaced by the checked aFrom, with the file closed meanwhile.
vlk::TReplaceResult ReplaceClosed(vlk::TdmUniSQLiteBase &aDb, const QString &aFrom, const QStringList &aTables,
                                  const QString &aKey, bool &aReopened) {
  return WithFileClosed<vlk::TReplaceResult>(
      aDb, [&] { return vlk::ReplaceWithVerified(aFrom, aDb.DatabaseFile(), aKey, aTables); }, aReopened);
}

} // namespace

TMainDataCommands::TMainDataCommands(TDataCommandsHost aHost, QObject *aParent)
    : QObject(aParent), fHost(std::move(aHost)), fClock([] { return QDateTime::currentDateTime(); }),
      fImporter(DefaultImporter()), fImporterArgs{QStringLiteral("/f=") + kImportFile, QStringLiteral("/AUTOCLOSE")} {}

QString TMainDataCommands::DefaultImporter() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/tolv_v1_import");
}

void TMainDataCommands::SetImporter(const QString &aProgram, const QStringList &aArguments) {
  fImporter = aProgram;
  fImporterArgs = aArguments;
}

QString TMainDataCommands::DataFolder() const { return vlk::ProgramDataDir() + QStringLiteral("Data/"); }

QString TMainDataCommands::DatabaseKey() const { return vlk::DatabaseKey(); }

QString TMainDataCommands::BackupFolder() const {
  return WithSlash(fHost.Modules.dmSystem->fetchSetting(vlk::sysdata::kSystem, vlk::sysdata::kBackupLocation));
}

void TMainDataCommands::RefreshTree() {
  if (fHost.Tree)
    if (TfrmRecipeList *t = fHost.Tree())
      t->RefreshData();
}

// Every window holding what it read from the recipe file is closed before
// that file is replaced: a tab or a grid row saved afterwards would write an
// object of the old file into the new one, over whatever now has its id.
// Unsaved ones are asked about first; a Cancel (or a save that failed)
// keeps them open and ends the command.
bool TMainDataCommands::CloseDataWindows() {
  if (fHost.Tabs)
    if (TfrmTabs *tabs = fHost.Tabs(); tabs && !tabs->CloseAllTabs(false))
      return false;
  return CloseDataViewer();
}

bool TMainDataCommands::BackupData(bool aSilent) {
  vlk::TdmSystem *sys = fHost.Modules.dmSystem;
  vlk::TdmTolvRec *rec = fHost.Modules.dmTolvRec;
  if (!sys || !rec || !sys->Connected() || !rec->Connected())
    return false;
  const QString stamp = vlk::BackupStamp(fClock());
  const QString chosen =
      vlk::Ui().GetSaveFileName(fHost.Window, tr("Backup Data File Location"),
                                BackupFolder() + vlk::BackupFileName(kRecipeBase, stamp), kAnyFile);
  if (chosen.isEmpty())
    return false;
  const QFileInfo target(chosen);
  if (!target.absoluteDir().exists()) {
    ShowErrorMessage(tr("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(target.absolutePath())), true);
    return false;
  }
  // A copy renamed over a file in use would destroy it.
  const vlk::TdmUniSQLiteBase *const inUse[] = {rec, sys};
  for (const vlk::TdmUniSQLiteBase *db : inUse)
    if (target.exists() && target.canonicalFilePath() == QFileInfo(db->DatabaseFile()).canonicalFilePath()) {
      ShowErrorMessage(tr("The file \"%1\" is a database in use. Please choose another name for the backup.")
                           .arg(QDir::toNativeSeparators(target.absoluteFilePath())),
                       true);
      return false;
    }
  const QString folder = WithSlash(target.absolutePath());
  if (!sys->ReadOnly())
    sys->UpdateSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kBackupLocation, folder, false);
  // A name given by hand keeps its stamp for the settings copy, so the two
  // still pair at a restore.
  static const QRegularExpression chosenStamp(QStringLiteral("_BU_(\\d{8}_\\d{6})\\.db$"),
                                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = chosenStamp.match(target.fileName());
  const QString systemTarget = folder + vlk::BackupFileName(kSystemBase, m.hasMatch() ? m.captured(1) : stamp);
  if (QFileInfo(systemTarget).absoluteFilePath() == target.absoluteFilePath()) {
    ShowErrorMessage(tr("The name \"%1\" is kept for the copy of the settings. Please choose another name for the "
                        "recipe data.")
                         .arg(target.fileName()),
                     true);
    return false;
  }
  if (QFileInfo::exists(systemTarget) &&
      AskYesNo(tr("The file \"%1\" already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(systemTarget)),
               true) != vlk::TModalResult::Yes)
    return false;

  QString error;
  {
    vlk::TWaitCursor wait;
    bool reopened = true;
    vlk::TFileVerdict copied = CopyClosed(*rec, target.absoluteFilePath(), DatabaseKey(), reopened);
    if (!copied.Ok) {
      error = tr("The recipe data could not be backed up.\n\n%1").arg(copied.Error);
    } else {
      copied = CopyClosed(*sys, systemTarget, DatabaseKey(), reopened);
      if (!copied.Ok)
        error = tr("The settings could not be backed up.\n\n%1\n\nThe recipe data was backed up to \"%2\" and "
                   "checked, but without its settings.")
                    .arg(copied.Error, QDir::toNativeSeparators(target.absoluteFilePath()));
    }
    RefreshTree();
  }
  if (!error.isEmpty()) {
    ShowErrorMessage(error, true);
    return false;
  }
  if (!aSilent)
    ShowInfoMessage(tr("Backup Complete"), true);
  return true;
}

bool TMainDataCommands::RestoreFromBackup() {
  vlk::TdmSystem *sys = fHost.Modules.dmSystem;
  vlk::TdmTolvRec *rec = fHost.Modules.dmTolvRec;
  if (!sys || !rec)
    return false;
  if (AskYesNoCancel(tr("You will lose any changes that have occurred since this backup was created.  Do you wish to "
                        "continue?"),
                     true) != vlk::TModalResult::Yes)
    return false;
  const QString file = vlk::Ui().GetOpenFileName(fHost.Window, tr("Restore Data File"), BackupFolder(), kAnyFile);
  if (file.isEmpty())
    return false;

  // Both files are checked before anything is closed: a bad one changes nothing.
  const QString key = DatabaseKey();
  const auto refuse = [](const QString &aWhy) {
    ShowErrorMessage(aWhy + tr("\n\nNothing was restored; your data is as it was."), true);
    return false;
  };
  // A whole-file check of a large kitchen takes seconds.
  const auto verify = [](const QString &aFile, const QString &aKey, const QStringList &aTables, const QString &aLive) {
    vlk::TWaitCursor wait;
    return OffTheWindowThread<vlk::TFileVerdict>(
        [&] { return vlk::VerifyDatabaseFile(aFile, aKey, aTables, aLive); });
  };
  if (const vlk::TFileVerdict v = verify(file, key, vlk::RecipeFileTables(), rec->DatabaseFile()); !v.Ok)
    return refuse(v.Error);
  QString systemFile = vlk::PairedSystemBackup(file);
  // Our own settings file (a backup chosen in the data folder) is not a copy.
  if (!systemFile.isEmpty() &&
      QFileInfo(systemFile).canonicalFilePath() == QFileInfo(sys->DatabaseFile()).canonicalFilePath())
    systemFile.clear();
  if (!systemFile.isEmpty())
    if (const vlk::TFileVerdict v = verify(systemFile, key, vlk::SystemFileTables(), sys->DatabaseFile()); !v.Ok)
      return refuse(tr("The settings saved with this backup cannot be used.\n\n%1").arg(v.Error));

  if (!CloseDataWindows())
    return false;

  QString error;
  {
    vlk::TWaitCursor wait;
    bool reopened = true;
    const vlk::TReplaceResult recipes = ReplaceClosed(*rec, file, vlk::RecipeFileTables(), key, reopened);
    // Puts the recipe file as it was back (after a later failure).
    const auto recipesBack = [&] {
      if (recipes.SafetyCopy.isEmpty())
        return;
      bool again = true;
      const vlk::TReplaceResult back = ReplaceClosed(*rec, recipes.SafetyCopy, vlk::RecipeFileTables(), key, again);
      if (back.Ok)
        QFile::remove(back.SafetyCopy); // the restored file, not wanted
      else
        error += tr("\n\nThe recipe data could not be put back: %1").arg(back.Error);
    };
    if (!recipes.Ok) {
      error = tr("The recipe data could not be restored.\n\n%1").arg(recipes.Error);
    } else if (!reopened) {
      error = tr("The restored recipe data could not be opened.");
      recipesBack();
    } else if (!systemFile.isEmpty()) {
      const vlk::TReplaceResult settings = ReplaceClosed(*sys, systemFile, vlk::SystemFileTables(), key, reopened);
      if (!settings.Ok || !reopened) {
        error = settings.Ok ? tr("The restored settings could not be opened.")
                            : tr("The settings could not be restored.\n\n%1").arg(settings.Error);
        recipesBack();
      }
    }
    RefreshTree();
    if (fHost.LoadSettings && sys->Connected())
      fHost.LoadSettings();
  }
  if (!error.isEmpty()) {
    ShowErrorMessage(error, true);
    return false;
  }
  ShowInfoMessage(tr("Restore Complete"), true);
  return true;
}

bool TMainDataCommands::Clean() {
  vlk::TdmTolvRec *rec = fHost.Modules.dmTolvRec;
  if (!rec || !rec->Connected())
    return false;
  // What the work reports waits until its progress window is gone: a
  // message shown meanwhile would sit behind it.
  QStringList errors, infos;
  bool ok = false;
  bool vacuumed = false;
  {
    vlk::TMessageCollector collect(*rec);
    QProgressDialog progress(tr("Compacting the recipe database..."), tr("Cancel"), 0, 100, fHost.Window);
    progress.setWindowTitle(tr("Clean"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setValue(0);
    // The ranked search's index (when there is one) is rebuilt first, so the
    // compact copy holds it without gaps.
    progress.setLabelText(tr("Rebuilding the search index..."));
    const bool indexed = rec->RebuildSearchIndex([&progress](int aDone, int aTotal) {
      progress.setValue(aTotal > 0 ? qBound(0, int(qint64(aDone) * 99 / aTotal), 99) : 0);
      QCoreApplication::processEvents();
      return !progress.wasCanceled();
    });
    if (indexed && !progress.wasCanceled()) {
      progress.setLabelText(tr("Compacting the recipe database..."));
      progress.setValue(0);
      // The vacuum marks its own span (Restoring) and reports what it freed.
      vacuumed = true;
      ok = rec->Vacuum(false, [&progress](int aPercent) {
        progress.setValue(qBound(0, aPercent, 99));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      });
    }
    progress.reset();
    errors = collect.Errors;
    infos = collect.Infos;
  }
  if (vacuumed)
    RefreshTree();
  // The result comes up over the main window, which has the focus again.
  if (fHost.Window && (!errors.isEmpty() || !infos.isEmpty())) {
    fHost.Window->raise();
    fHost.Window->activateWindow();
  }
  for (const QString &e : std::as_const(errors))
    rec->ErrorMsg(e);
  for (const QString &i : std::as_const(infos))
    rec->InfoMsg(i);
  return ok;
}

bool TMainDataCommands::ImportV1Data() {
  vlk::TdmTolvRec *rec = fHost.Modules.dmTolvRec;
  if (!rec || fImportRunning)
    return false;
  const vlk::TModalResult backup = AskYesNoCancel(
      tr("The conversion replaces the current recipe database with the version 1 data; the current database is "
         "first kept as a backup in its folder. Cancel changes nothing.\n\n"
         "Would you like to backup your current database?"),
      true);
  if (backup == vlk::TModalResult::Cancel)
    return false;
  // Before the backup, so that what the user chose to save is in it.
  if (!CloseDataWindows())
    return false;
  if (backup == vlk::TModalResult::Yes && !BackupData(true))
    return false; // told why; nothing converted without the backup asked for
  if (!QFileInfo(fImporter).isExecutable()) {
    ShowErrorMessage(tr("The converter \"%1\" was not found.").arg(QDir::toNativeSeparators(fImporter)), true);
    return false;
  }
  const QString result = DataFolder() + kImportFile;
  for (const char *suffix : {"", "-journal"})
    QFile::remove(result + QLatin1String(suffix)); // a stale result is never taken for a new one
  if (QFileInfo::exists(result)) {
    ShowErrorMessage(tr("The old file %1 could not be removed.").arg(vlk::TdmUniSQLiteBase::FileAndFolder(result)), true);
    return false;
  }

  // The window stays responsive (it repaints) but takes no commands while
  // the converter runs: the recipe database is closed meanwhile.
  if (fHost.Window)
    fHost.Window->setEnabled(false);
  rec->SetRestoring(true);
  rec->TakeSnapShot();
  rec->CloseDatabase();
  QString error;
  bool converted = false;
  if (!rec->Connected()) {
    QProcess importer;
    importer.setProgram(fImporter);
    importer.setArguments(fImporterArgs);
    importer.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop wait;
    connect(&importer, &QProcess::finished, &wait, &QEventLoop::quit);
    connect(&importer, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError aError) {
      if (aError == QProcess::FailedToStart)
        wait.quit();
    });
    fImportRunning = true;
    if (fHost.ImportRunning)
      fHost.ImportRunning(true);
    importer.start();
    if (importer.state() != QProcess::NotRunning || importer.error() != QProcess::FailedToStart)
      wait.exec();
    fImportRunning = false;
    if (fHost.ImportRunning)
      fHost.ImportRunning(false);

    if (importer.error() == QProcess::FailedToStart)
      error = tr("The converter \"%1\" could not be started: %2")
                  .arg(QDir::toNativeSeparators(fImporter), importer.errorString());
    else if (importer.exitStatus() != QProcess::NormalExit)
      error = tr("The converter stopped unexpectedly.");
    else if (importer.exitCode() == 1)
      error = tr("The conversion was cancelled.");
    // Status 2 with a result: the user chose to keep the recipes converted
    // although some failed (the converter writes none otherwise).
    else if (importer.exitCode() != 0 && !(importer.exitCode() == 2 && QFileInfo::exists(result)))
      error = tr("The conversion failed (the converter ended with status %1).").arg(importer.exitCode());
    else if (!QFileInfo::exists(result))
      error = tr("The converter ended without writing %1.").arg(vlk::TdmUniSQLiteBase::FileAndFolder(result));
    else if (const vlk::TReplaceResult r = OffTheWindowThread<vlk::TReplaceResult>(
                 [&, live = rec->DatabaseFile(), key = DatabaseKey()] {
                   return vlk::ReplaceWithVerified(result, live, key, vlk::RecipeFileTables());
                 });
             !r.Ok)
      error = tr("The converted data cannot be used.\n\n%1").arg(r.Error);
    else
      converted = true;
    for (const char *suffix : {"", "-journal"})
      QFile::remove(result + QLatin1String(suffix));
  }
  const int err = rec->OpenDatabase();
  if (err == 0)
    rec->ReloadTables();
  else
    rec->ShowError(err);
  rec->SetRestoring(false);
  if (fHost.Window)
    fHost.Window->setEnabled(true);
  RefreshTree();
  if (!error.isEmpty()) {
    ShowErrorMessage(error + tr("\n\nYour recipe database was left as it was."), true);
    return false;
  }
  return converted && err == 0;
}
