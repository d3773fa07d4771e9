#pragma once
// A kitchen of its own for a test: a temporary data folder (Data/ and
// Templates/) that the program's data folder and configuration point at,
// with the settings and recipe databases open in it. Links no widgets.
#include "storage/datamoduleSystem.h"
#include "scopedEnv.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QString>
#include <QTemporaryDir>

namespace tolvtest {

class TScratchKitchen {
public:
  TScratchKitchen() = default;
  ~TScratchKitchen();
  Q_DISABLE_COPY_MOVE(TScratchKitchen)

  // Makes the folders, points $TOLVANE_DATA_DIR and $TOLVANE_CONFIG into the
  // kitchen and opens both databases; a fatal test failure when any of it
  // fails (call it under ASSERT_NO_FATAL_FAILURE).
  void OpenKitchen();
  // Closes the databases and puts the environment back; also at destruction.
  void CloseKitchen();

  // A path inside the kitchen's folder ("Data/appsys.db", "out/a.xml").
  QString Path(const QString &aName) const { return fRoot.filePath(aName); }
  // Copies the page templates the program ships into Templates/.
  void InstallTemplates();
  // A stored recipe with a title, an optional Tolv ID and a yield, no lines;
  // returns its id (0 after a failure, which fails the test).
  qint64 StoreRecipe(const QString &aTitle, const QString &aTolvID = {}, double aYield = 100,
                     qint64 aCategory = 1);

  vlk::TdmSystem sys;
  vlk::TdmTolvRec rec;

private:
  QTemporaryDir fRoot;
  TScopedEnv fEnv;
};

} // namespace tolvtest
