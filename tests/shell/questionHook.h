#pragma once
// A UI service that runs a step while a question or a print dialog is open
// (as its event loop would), then answers from the scripted UI.
#include "scriptedUi.h"

#include <functional>

class TQuestionHook final : public vlk::TUiService {
public:
  std::function<void()> whileAsking; // runs once, at the next question or print dialog

  TQuestionHook() { vlk::SetUiService(this); }
  ~TQuestionHook() override { vlk::SetUiService(&S()); }

  vlk::TModalResult AskYesNo(const QString &aText, bool aCentred, vlk::TModalResult aDefault) override {
    RunHook();
    return S().AskYesNo(aText, aCentred, aDefault);
  }
  vlk::TModalResult AskYesNoCancel(const QString &aText, bool aCentred) override {
    RunHook();
    return S().AskYesNoCancel(aText, aCentred);
  }
  void ShowErrorMessage(const QString &aText, bool aCentred) override { S().ShowErrorMessage(aText, aCentred); }
  void ShowInfoMessage(const QString &aText, bool aCentred) override { S().ShowInfoMessage(aText, aCentred); }
  QString GetOpenFileName(QWidget *aParent, const QString &aCaption, const QString &aDir,
                          const QString &aFilter) override {
    return S().GetOpenFileName(aParent, aCaption, aDir, aFilter);
  }
  QString GetSaveFileName(QWidget *aParent, const QString &aCaption, const QString &aDir,
                          const QString &aFilter) override {
    return S().GetSaveFileName(aParent, aCaption, aDir, aFilter);
  }
  QString GetExistingDirectory(QWidget *aParent, const QString &aCaption, const QString &aDir) override {
    return S().GetExistingDirectory(aParent, aCaption, aDir);
  }
  bool ExecPrintDialog(QPrinter *aPrinter, QWidget *aParent) override {
    RunHook();
    return S().ExecPrintDialog(aPrinter, aParent);
  }
  int ExecDialog(QDialog *aDialog) override { return S().ExecDialog(aDialog); }

private:
  static tolvtest::TScriptedUi &S() { return tolvtest::TScriptedUi::Instance(); }
  void RunHook() {
    if (auto hook = std::exchange(whileAsking, nullptr))
      hook();
  }
};
