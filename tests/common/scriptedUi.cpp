/*
 * Answers the program's UI calls from per-kind queues: each question, file chooser, print dialog
 * or dialog takes the front entry of its queue. An empty queue records a non-fatal test failure
 * and returns a fallback (No or Cancel, an empty name, false, 0) instead of blocking. Questions
 * and file choosers are also logged in order so tests can check what was asked. The live instance
 * is reachable through Instance.
 */
#include "scriptedUi.h"

namespace tolvtest {

namespace {
// Set by the constructor and cleared by the destructor; Instance dereferences it without a check,
// so it may only be called while a TScriptedUi exists.
TScriptedUi *gInstance = nullptr;
}

TScriptedUi &TScriptedUi::Instance() { return *gInstance; }

TScriptedUi::TScriptedUi() { gInstance = this; }

TScriptedUi::~TScriptedUi() { gInstance = nullptr; }

// Empties both the scripts and the logs; leftover scripted answers are dropped without any
// failure.
void TScriptedUi::Reset() {
  answers.clear();
  fileNames.clear();
  printAnswers.clear();
  dialogScripts.clear();
  questions.clear();
  fileDialogs.clear();
  questionDefaults.clear();
  errors.clear();
  infos.clear();
}

vlk::TModalResult TScriptedUi::NextAnswer(const QString &aText, vlk::TModalResult aFallback) {
  // Logged before the script is consulted, so an unscripted question still appears in questions.
  questions << aText;
  if (answers.empty()) {
    ADD_FAILURE() << "unscripted question: " << aText.toStdString();
    return aFallback;
  }
  const auto a = answers.front();
  answers.pop_front();
  return a;
}

vlk::TModalResult TScriptedUi::AskYesNo(const QString &aText, bool, vlk::TModalResult aDefault) {
  // The caller's default is only recorded; the answer comes from the script, or No when none is
  // scripted.
  questionDefaults << aDefault;
  return NextAnswer(aText, vlk::TModalResult::No);
}

vlk::TModalResult TScriptedUi::AskYesNoCancel(const QString &aText, bool) {
  questionDefaults << vlk::TModalResult::Cancel;
  return NextAnswer(aText, vlk::TModalResult::Cancel);
}

void TScriptedUi::ShowErrorMessage(const QString &aText, bool) { errors << vlk::ErrorText(aText); }

void TScriptedUi::ShowInfoMessage(const QString &aText, bool) { infos << vlk::InfoText(aText); }

QString TScriptedUi::NextFile(const QString &aCaption, const QString &aDir) {
  // For example, caption "Open" on folder "/tmp" is logged as "Open|/tmp"; choosers that pass no
  // folder log "Open|".
  fileDialogs << aCaption + QLatin1Char('|') + aDir;
  if (fileNames.empty()) {
    ADD_FAILURE() << "unscripted file chooser: " << aCaption.toStdString();
    return {};
  }
  const QString f = fileNames.front();
  fileNames.pop_front();
  return f;
}

QString TScriptedUi::GetOpenFileName(QWidget *, const QString &aCaption, const QString &aDir,
                                     const QString &) {
  return NextFile(aCaption, aDir);
}

QStringList TScriptedUi::GetOpenFileNames(QWidget *, const QString &aCaption, const QString &,
                                          const QString &) {
  const QString f = NextFile(aCaption);
  // A scripted "a\nb" yields two names; an empty entry yields an empty list rather than one empty
  // name.
  return f.isEmpty() ? QStringList() : f.split(QLatin1Char('\n'));
}

QString TScriptedUi::GetSaveFileName(QWidget *, const QString &aCaption, const QString &aDir,
                                     const QString &) {
  return NextFile(aCaption, aDir);
}

QString TScriptedUi::GetExistingDirectory(QWidget *, const QString &aCaption, const QString &) {
  return NextFile(aCaption);
}

bool TScriptedUi::ExecPrintDialog(QPrinter *, QWidget *) {
  if (printAnswers.empty()) {
    ADD_FAILURE() << "unscripted print dialog";
    return false;
  }
  const bool b = printAnswers.front();
  printAnswers.pop_front();
  return b;
}

int TScriptedUi::ExecDialog(QDialog *aDialog) {
  if (dialogScripts.empty()) {
    ADD_FAILURE() << "unscripted dialog";
    return 0;
  }
  // Popped before it runs, so a script that opens a further dialog gets the next entry.
  auto f = std::move(dialogScripts.front());
  dialogScripts.pop_front();
  return f(aDialog);
}

} // namespace tolvtest
