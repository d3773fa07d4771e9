/*
 * Implements the UI service with real Qt dialogs. The message calls go through one helper, which
 * picks either a centred box or the platform box over the active window. The file, folder, print
 * and generic dialog calls pass straight to Qt.
 */
#include "shell/unitCustomDialogs.h"

#include "widgets/messageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>

namespace {

// Without the centred flag the platform box is used over the active window:
// first button is the default.
vlk::TModalResult Show(const QString &aText, QMessageBox::Icon aKind, QMessageBox::StandardButtons aButtons,
                       QMessageBox::StandardButton aCentredDefault, QMessageBox::StandardButton aFirst,
                       bool aCentred) {
  // Centred: the box gets no parent, and aCentredDefault is its default button.
  if (aCentred)
    return vlk::ModalResultOf(ShowMessageDialog(aText, aKind, aButtons, aCentredDefault));
  // Not centred: the box is parented to the active window, which may be null, uses aFirst as its
  // default and passes false where the centred path passes true.
  return vlk::ModalResultOf(vlk::RunMessageBox(QApplication::activeWindow(), aText, aKind, aButtons, aFirst, false));
}

} // namespace

QMessageBox::StandardButton ShowMessageDialog(const QString &aText, QMessageBox::Icon aKind,
                                              QMessageBox::StandardButtons aButtons,
                                              QMessageBox::StandardButton aDefault) {
  return vlk::RunMessageBox(nullptr, aText, aKind, aButtons, aDefault, true);
}

vlk::TModalResult TWidgetUiService::AskYesNo(const QString &aText, bool aCentred, vlk::TModalResult aDefault) {
  // Any default other than Yes, including Cancel, makes No the default of the centred box; the
  // platform box always defaults to Yes.
  const QMessageBox::StandardButton def = aDefault == vlk::TModalResult::Yes ? QMessageBox::Yes : QMessageBox::No;
  return Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, def, QMessageBox::Yes, aCentred);
}

vlk::TModalResult TWidgetUiService::AskYesNoCancel(const QString &aText, bool aCentred) {
  // Centred, Cancel is the default; not centred, Yes is.
  return Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
              QMessageBox::Cancel, QMessageBox::Yes, aCentred);
}

void TWidgetUiService::ShowErrorMessage(const QString &aText, bool aCentred) {
  // The text goes through vlk::ErrorText before it is shown, and the button pressed is dropped.
  Show(vlk::ErrorText(aText), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, aCentred);
}

void TWidgetUiService::ShowInfoMessage(const QString &aText, bool aCentred) {
  Show(vlk::InfoText(aText), QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, aCentred);
}

QString TWidgetUiService::GetOpenFileName(QWidget *aParent, const QString &aCaption,
                                          const QString &aDir, const QString &aFilter) {
  return QFileDialog::getOpenFileName(aParent, aCaption, aDir, aFilter);
}

QStringList TWidgetUiService::GetOpenFileNames(QWidget *aParent, const QString &aCaption,
                                               const QString &aDir, const QString &aFilter) {
  return QFileDialog::getOpenFileNames(aParent, aCaption, aDir, aFilter);
}

QString TWidgetUiService::GetSaveFileName(QWidget *aParent, const QString &aCaption,
                                          const QString &aDir, const QString &aFilter) {
  return QFileDialog::getSaveFileName(aParent, aCaption, aDir, aFilter);
}

QString TWidgetUiService::GetExistingDirectory(QWidget *aParent, const QString &aCaption,
                                               const QString &aDir) {
  return QFileDialog::getExistingDirectory(aParent, aCaption, aDir);
}

bool TWidgetUiService::ExecPrintDialog(QPrinter *aPrinter, QWidget *aParent) {
  QPrintDialog dlg(aPrinter, aParent);
  // True only when the user accepts, in which case aPrinter holds the settings chosen in the
  // dialog.
  return dlg.exec() == QDialog::Accepted;
}

// A null dialog gives 0, which equals QDialog::Rejected.
int TWidgetUiService::ExecDialog(QDialog *aDialog) { return aDialog ? aDialog->exec() : 0; }
