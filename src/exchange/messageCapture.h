#pragma once
// Collects the messages lower layers would show while a bulk run is under
// way, so the caller reports them once, together, instead of one dialog per
// failing row. Questions are refused (No / Cancel) and recorded.
#include "model/uiService.h"

#include <QStringList>

namespace vlk {

class TMessageCapture final : public TUiService {
public:
  // Installs itself for its lifetime; the previous service comes back after.
  TMessageCapture();
  ~TMessageCapture() override;
  TMessageCapture(const TMessageCapture &) = delete;
  TMessageCapture &operator=(const TMessageCapture &) = delete;

  QStringList Errors;
  QStringList Infos;

  TModalResult AskYesNo(const QString &aText, bool, TModalResult) override;
  TModalResult AskYesNoCancel(const QString &aText, bool) override;
  void ShowErrorMessage(const QString &aText, bool) override { Errors << ErrorText(aText); }
  void ShowInfoMessage(const QString &aText, bool) override { Infos << InfoText(aText); }
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetExistingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
  bool ExecPrintDialog(QPrinter *, QWidget *) override { return false; }
  int ExecDialog(QDialog *) override { return 0; }

private:
  TUiService *fPrevious;
};

} // namespace vlk
