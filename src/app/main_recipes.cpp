#include "appConfig.h"
#include "datamoduleSystem.h"
#include "datamoduleTolvRecipesSQLite.h"
#include "datamoduleUniSQLiteBase.h"
#include "editingRegistry.h"
#include "unitCustomDialogs.h"
#include "unitFormMainRibbon.h"
#include "unitWinUtilities.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Velk"));
  QApplication::setApplicationName(QStringLiteral("Tolvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));

  // A second start hands over to the running one before any database is touched.
  TSingleInstance instance(vlk::ProgramDataDir());
  if (instance.HandOver(QApplication::arguments()))
    return 0;
  instance.Listen();

  TWidgetUiService ui;
  vlk::SetUiService(&ui);

  vlk::TdmUniSQLiteBase dmSkins;
  vlk::TdmSystem dmSystem;
  vlk::TdmTolvRec dmTolvRec;
  RegisterEditingWindows({&dmSkins, &dmSystem, &dmTolvRec});
  int rc = 0;
  {
    TfrmMainRibbon frmMain({&dmSkins, &dmSystem, &dmTolvRec});
    instance.SetWindow(&frmMain);
    TSignalWatcher sigWatch;
    QObject::connect(&sigWatch, &TSignalWatcher::TerminationRequested, &frmMain,
                     [&frmMain](int) { frmMain.close(); });
    frmMain.show();
    rc = QApplication::exec();
  }
  vlk::SetUiService(nullptr);
  return rc;
}
