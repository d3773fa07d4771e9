// The core's tests run without widgets and without a window system: any
// question or message that reaches the UI service fails the test, since
// nothing below the window may ask or show anything.
#include "model/uiService.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Stands in for the UI service during the whole run. Each override records a gtest failure that
// names the kind of prompt and its text, then returns a neutral answer. The code under test
// therefore keeps running and can report any later prompts too.
class TNoDialogs final : public vlk::TUiService {
public:
  vlk::TModalResult AskYesNo(const QString &aText, bool, vlk::TModalResult) override { return Fail("question", aText); }
  vlk::TModalResult AskYesNoCancel(const QString &aText, bool) override { return Fail("question", aText); }
  void ShowErrorMessage(const QString &aText, bool) override { Fail("error message", aText); }
  void ShowInfoMessage(const QString &aText, bool) override { Fail("message", aText); }
  QString GetOpenFileName(QWidget *, const QString &aCaption, const QString &, const QString &) override {
    Fail("file chooser", aCaption);
    return {};
  }
  QString GetSaveFileName(QWidget *, const QString &aCaption, const QString &, const QString &) override {
    Fail("file chooser", aCaption);
    return {};
  }
  QString GetExistingDirectory(QWidget *, const QString &aCaption, const QString &) override {
    Fail("folder chooser", aCaption);
    return {};
  }
  bool ExecPrintDialog(QPrinter *, QWidget *) override {
    Fail("print dialog", {});
    return false;
  }
  int ExecDialog(QDialog *) override {
    Fail("dialog", {});
    return 0;
  }

private:
  // ADD_FAILURE marks the test as failed without stopping it. Returning Cancel lets the question
  // overrides pass the result straight back as their answer.
  static vlk::TModalResult Fail(const char *aWhat, const QString &aText) {
    ADD_FAILURE() << "the import core showed a " << aWhat << ": " << aText.toStdString();
    return vlk::TModalResult::Cancel;
  }
};

} // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  app.setOrganizationName(QStringLiteral("VelkTest"));
  app.setApplicationName(QStringLiteral("TolvaneV1Test"));
  TNoDialogs noDialogs;
  // The service is installed before any test runs and cleared while noDialogs is still alive, so
  // the global never points at a destroyed object.
  vlk::SetUiService(&noDialogs);
  const int rc = RUN_ALL_TESTS();
  vlk::SetUiService(nullptr);
  return rc;
}
