/*
 * Implements the utility's message boxes and folder picker on top of the shared message-box
 * helper, with each box parented to whichever window is active. The Yes/No question maps its
 * default to a standard button, AskYesNoCancel defaults to Cancel, and the error and info boxes
 * pass their text through the matching formatter and offer a single OK.
 */
#include "v1import/ui/v1ImportDialogs.h"

#include "widgets/messageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace {

vlk::TModalResult Show(const QString &aText, QMessageBox::Icon aKind, QMessageBox::StandardButtons aButtons,
                       QMessageBox::StandardButton aDefault, bool aCentred) {
  return vlk::ModalResultOf(
      vlk::RunMessageBox(QApplication::activeWindow(), aText, aKind, aButtons, aDefault, aCentred));
}

} // namespace

vlk::TModalResult TV1ImportDialogs::AskYesNo(const QString &aText, bool aCentred, vlk::TModalResult aDefault) {
  // Any default other than Yes, Cancel included, becomes No.
  const auto def = aDefault == vlk::TModalResult::Yes ? QMessageBox::Yes : QMessageBox::No;
  return Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, def, aCentred);
}

vlk::TModalResult TV1ImportDialogs::AskYesNoCancel(const QString &aText, bool aCentred) {
  return Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
              QMessageBox::Cancel, aCentred);
}

void TV1ImportDialogs::ShowErrorMessage(const QString &aText, bool aCentred) {
  Show(vlk::ErrorText(aText), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, aCentred);
}

void TV1ImportDialogs::ShowInfoMessage(const QString &aText, bool aCentred) {
  Show(vlk::InfoText(aText), QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, aCentred);
}

QString TV1ImportDialogs::GetExistingDirectory(QWidget *aParent, const QString &aCaption, const QString &aDir) {
  return QFileDialog::getExistingDirectory(aParent, aCaption, aDir);
}

// A null dialog returns 0 without anything being shown.
int TV1ImportDialogs::ExecDialog(QDialog *aDialog) { return aDialog ? aDialog->exec() : 0; }
