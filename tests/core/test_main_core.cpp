// The core without a window system: a QCoreApplication only, and the scripted
// UI service, which fails a test on any question nothing scripted.
#include "scriptedUi.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  app.setOrganizationName(QStringLiteral("VelkTest"));
  app.setApplicationName(QStringLiteral("TolvaneCoreTest"));
  tolvtest::TScriptedUi ui;
  vlk::SetUiService(&ui);
  const int rc = RUN_ALL_TESTS();
  vlk::SetUiService(nullptr);
  return rc;
}
