#include "storage/appConfig.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "cookbook/cookbookCommand.h"
#include "editing/editingRegistry.h"
#include "exchange/ui/exchangeCommands.h"
#include "meals/mealsRegistry.h"
#include "meals/reminderNotifier.h"
#include "search/searchRegistry.h"
#include "shell/unitCustomDialogs.h"
#include "shell/unitDialogKeys.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitRibbon.h"
#include "shell/unitWinUtilities.h"
#include "widgets/guardedApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>


int main(int argc, char **argv) {
  // An exception escaping any event handler is shown; the tabs stay open.
  TGuardedApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Velk"));
  QApplication::setApplicationName(QStringLiteral("Tolvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));
  QApplication::setWindowIcon(TImageList::AppIcon());

  // A second start hands over to the running one before any database is
  // touched, or waits while that one is closing.
  TSingleInstance instance(vlk::ProgramDataDir());
  // Files go over as absolute paths: the running instance has another folder.
  QStringList handed = QApplication::arguments();
  for (qsizetype i = 1; i < handed.size(); ++i)
    if (QFileInfo::exists(handed.at(i)))
      handed[i] = QFileInfo(handed.at(i)).absoluteFilePath();
  if (instance.HandOverOrWait(handed))
    return 0;
  instance.Listen();

  // Watching for SIGTERM/SIGINT starts before anything is opened: a signal
  // that arrives while the main window is still being built waits in the
  // watcher and closes the window once the message loop runs, instead of
  // killing the program with its databases open.
  QPointer<QWidget> mainWindow;
  bool stopRequested = false;
  TSignalWatcher sigWatch;
  QObject::connect(&sigWatch, &TSignalWatcher::TerminationRequested, &app, [&](int) {
    if (mainWindow)
      mainWindow->close();
    else
      stopRequested = true;
  });

  TWidgetUiService ui;
  vlk::SetUiService(&ui);
  TDialogKeys::Install();

  vlk::TdmSkins dmSkins;
  vlk::TdmSystem dmSystem;
  vlk::TdmTolvRec dmTolvRec;
  RegisterEditingWindows({&dmSkins, &dmSystem, &dmTolvRec});
  RegisterMealWindows({&dmSkins, &dmSystem, &dmTolvRec});
  RegisterSearchWindows({&dmSkins, &dmSystem, &dmTolvRec});
  RegisterExchangeWindows({&dmSkins, &dmSystem, &dmTolvRec});
  RegisterCookbookCommands({&dmSkins, &dmSystem, &dmTolvRec});
  int rc = 0;
  {
    TfrmMainRibbon frmMain({&dmSkins, &dmSystem, &dmTolvRec});
    instance.SetWindow(&frmMain);
    QObject::connect(&frmMain, &TfrmMainRibbon::Closing, &instance, &TSingleInstance::SetClosing);
    mainWindow = &frmMain;
    frmMain.show();
    if (stopRequested)
      QTimer::singleShot(0, &frmMain, &QWidget::close);
    const TDataModules modules{&dmSkins, &dmSystem, &dmTolvRec};
    StartReminders(modules, &frmMain); // the ones missed while closed at once
    QObject::connect(&instance, &TSingleInstance::CommandLineReceived, &frmMain,
                     [&frmMain, modules](const QStringList &aArgs) { OfferImportOfFiles(&frmMain, frmMain.Tabs(), modules, aArgs.mid(1)); });
    const QStringList args = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &frmMain, [&frmMain, modules, args] {
      OfferImportOfFiles(&frmMain, frmMain.Tabs(), modules, args);
    });
    rc = QApplication::exec();
  }
  vlk::SetUiService(nullptr);
  return rc;
}
