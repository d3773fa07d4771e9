#include "scriptedUi.h"
#include "widgets/guardedApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  // Tests never need a display and must not wait on one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  ::testing::InitGoogleTest(&argc, argv);
  // The program's own application object: an exception escaping an event
  // handler is shown as an error, which the fixtures then see.
  TGuardedApplication app(argc, argv);
  app.setOrganizationName("VelkTest");
  app.setApplicationName("TolvaneTest");
  tolvtest::TScriptedUi ui;
  vlk::SetUiService(&ui);
  const int rc = RUN_ALL_TESTS();
  vlk::SetUiService(nullptr);
  return rc;
}
