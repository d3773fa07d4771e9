#pragma once
#include "model/uiService.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace tolvtest {

// A UI service that answers from a script and records what was asked.
// Unscripted questions fail the running test and answer Cancel/No, so a test
// can never wait on a dialog.
class TScriptedUi final : public vlk::TUiService {
public:
  static TScriptedUi &Instance();

  TScriptedUi();
  ~TScriptedUi() override;

  std::deque<vlk::TModalResult> answers;  // for AskYesNo / AskYesNoCancel
  std::deque<QString> fileNames;          // for file and folder choosers ("\n" between several files)
  std::deque<bool> printAnswers;          // for print dialogs
  std::deque<std::function<int(QDialog *)>> dialogScripts; // for ExecDialog

  QStringList questions;
  QStringList fileDialogs; // caption + "|" + the folder (or proposed file) each file chooser opened on
  QList<vlk::TModalResult> questionDefaults; // the Enter answer of each question, in order
  QStringList errors;
  QStringList infos;

  void Reset();

  vlk::TModalResult AskYesNo(const QString &aText, bool aCentred,
                             vlk::TModalResult aDefault = vlk::TModalResult::No) override;
  vlk::TModalResult AskYesNoCancel(const QString &aText, bool aCentred) override;
  void ShowErrorMessage(const QString &aText, bool aCentred) override;
  void ShowInfoMessage(const QString &aText, bool aCentred) override;
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override;
  QStringList GetOpenFileNames(QWidget *, const QString &, const QString &, const QString &) override;
  QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override;
  QString GetExistingDirectory(QWidget *, const QString &, const QString &) override;
  bool ExecPrintDialog(QPrinter *, QWidget *) override;
  int ExecDialog(QDialog *aDialog) override;

private:
  vlk::TModalResult NextAnswer(const QString &aText, vlk::TModalResult aFallback);
  QString NextFile(const QString &aCaption, const QString &aDir = {});
};





} // namespace tolvtest
