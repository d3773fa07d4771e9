/*
 * Holds the process-wide UI service. Ui() returns the installed service, or else a console
 * fallback that answers every question at once and prints messages to stderr, with a default text
 * for a blank message.
 */
#include "model/uiService.h"

#include <cstdio>

namespace vlk {

namespace {

class TConsoleUiService final : public TUiService {
public:
  // The fallback returns the caller's default immediately, AskYesNoCancel always answers Cancel,
  // and the file choosers return empty text, which callers read as cancelled.
  TModalResult AskYesNo(const QString &, bool, TModalResult aDefault) override { return aDefault; }
  TModalResult AskYesNoCancel(const QString &, bool) override { return TModalResult::Cancel; }
  void ShowErrorMessage(const QString &aText, bool) override {
    std::fprintf(stderr, "Error: %s\n", qPrintable(ErrorText(aText)));
  }
  void ShowInfoMessage(const QString &aText, bool) override {
    std::fprintf(stderr, "%s\n", qPrintable(InfoText(aText)));
  }
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
    return {};
  }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
    return {};
  }
  QString GetExistingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
  bool ExecPrintDialog(QPrinter *, QWidget *) override { return false; }
  int ExecDialog(QDialog *) override { return 0; }
};

TConsoleUiService gConsole;
TUiService *gService = nullptr;

} // namespace

// The pointer is checked on every call, so installing or clearing a service takes effect from the
// next call on.
TUiService &Ui() { return gService ? *gService : gConsole; }

void SetUiService(TUiService *aService) { gService = aService; }

QString ErrorText(const QString &aText) {
  return aText.trimmed().isEmpty() ? QStringLiteral("Fatal Error") : aText;
}

QString InfoText(const QString &aText) {
  return aText.trimmed().isEmpty() ? QStringLiteral("Information") : aText;
}

} // namespace vlk
