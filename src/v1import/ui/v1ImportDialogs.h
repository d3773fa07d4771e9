#pragma once
// The utility's own message boxes behind the UI service: it has no ribbon
// shell to borrow them from.
#include "model/uiService.h"

class TV1ImportDialogs final : public vlk::TUiService {
public:
  vlk::TModalResult AskYesNo(const QString &aText, bool aCentred, vlk::TModalResult aDefault) override;
  vlk::TModalResult AskYesNoCancel(const QString &aText, bool aCentred) override;
  void ShowErrorMessage(const QString &aText, bool aCentred) override;
  void ShowInfoMessage(const QString &aText, bool aCentred) override;
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetExistingDirectory(QWidget *aParent, const QString &aCaption, const QString &aDir) override;
  bool ExecPrintDialog(QPrinter *, QWidget *) override { return false; }
  int ExecDialog(QDialog *aDialog) override;
};
