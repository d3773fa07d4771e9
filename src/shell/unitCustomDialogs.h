/*
 * Declares the widget-based UI service, plus free functions that forward to whichever service
 * vlk::Ui() returns, so windows call them without holding a service. The free functions default to
 * centred boxes and to No as the yes/no default.
 */
#pragma once
#include "model/uiService.h"

#include <QMessageBox>

// The widget implementation of the UI service: real modal dialogs.
class TWidgetUiService final : public vlk::TUiService {
public:
  // This default argument applies only to calls made through TWidgetUiService; calls through the
  // base type use the base declaration's default.
  vlk::TModalResult AskYesNo(const QString &aText, bool aCentred,
                             vlk::TModalResult aDefault = vlk::TModalResult::No) override;
  vlk::TModalResult AskYesNoCancel(const QString &aText, bool aCentred) override;
  void ShowErrorMessage(const QString &aText, bool aCentred) override;
  void ShowInfoMessage(const QString &aText, bool aCentred) override;
  QString GetOpenFileName(QWidget *aParent, const QString &aCaption, const QString &aDir,
                          const QString &aFilter) override;
  QStringList GetOpenFileNames(QWidget *aParent, const QString &aCaption, const QString &aDir,
                               const QString &aFilter) override;
  QString GetSaveFileName(QWidget *aParent, const QString &aCaption, const QString &aDir,
                          const QString &aFilter) override;
  QString GetExistingDirectory(QWidget *aParent, const QString &aCaption,
                               const QString &aDir) override;
  bool ExecPrintDialog(QPrinter *aPrinter, QWidget *aParent) override;
  int ExecDialog(QDialog *aDialog) override;
};

// Builds the dialog, centres it on the screen, runs it and returns the button pressed.
QMessageBox::StandardButton ShowMessageDialog(const QString &aText, QMessageBox::Icon aKind,
                                              QMessageBox::StandardButtons aButtons,
                                              QMessageBox::StandardButton aDefault);

// Convenience wrappers with the names the windows use.
inline vlk::TModalResult AskYesNo(const QString &aText, bool aCentred = true,
                                  vlk::TModalResult aDefault = vlk::TModalResult::No) {
  return vlk::Ui().AskYesNo(aText, aCentred, aDefault);
}
inline vlk::TModalResult AskYesNoCancel(const QString &aText, bool aCentred = true) {
  return vlk::Ui().AskYesNoCancel(aText, aCentred);
}
// aCentred defaults to true here, while the service's own message methods take it with no default.
inline void ShowErrorMessage(const QString &aText, bool aCentred = true) {
  vlk::Ui().ShowErrorMessage(aText, aCentred);
}
inline void ShowInfoMessage(const QString &aText, bool aCentred = true) {
  vlk::Ui().ShowInfoMessage(aText, aCentred);
}
