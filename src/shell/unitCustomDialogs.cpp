#include "shell/unitCustomDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QScreen>

namespace {

vlk::TModalResult ToResult(QMessageBox::StandardButton b) {
  switch (b) {
  case QMessageBox::Yes:
    return vlk::TModalResult::Yes;
  case QMessageBox::No:
    return vlk::TModalResult::No;
  case QMessageBox::Ok:
    return vlk::TModalResult::Ok;
  default:
    return vlk::TModalResult::Cancel;
  }
}

// Without the centred flag the platform box is used: first button is the default.
QMessageBox::StandardButton Show(const QString &aText, QMessageBox::Icon aKind,
                                 QMessageBox::StandardButtons aButtons,
                                 QMessageBox::StandardButton aCentredDefault,
                                 QMessageBox::StandardButton aFirst, bool aCentred) {
  if (aCentred)
    return ShowMessageDialog(aText, aKind, aButtons, aCentredDefault);
  QMessageBox box(aKind, QApplication::applicationName(), aText, aButtons,
                  QApplication::activeWindow());
  box.setDefaultButton(aFirst);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton ShowMessageDialog(const QString &aText, QMessageBox::Icon aKind,
                                              QMessageBox::StandardButtons aButtons,
                                              QMessageBox::StandardButton aDefault) {
  QMessageBox box(aKind, QApplication::applicationName(), aText, aButtons);
  box.setDefaultButton(aDefault);
  if (aButtons.testFlag(QMessageBox::Cancel))
    box.setEscapeButton(QMessageBox::Cancel);
  box.adjustSize();
  if (const QScreen *s = QGuiApplication::primaryScreen()) {
    const QRect r = s->availableGeometry();
    box.move(r.center() - QPoint(box.width() / 2, box.height() / 2));
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

vlk::TModalResult TWidgetUiService::AskYesNo(const QString &aText, bool aCentred, vlk::TModalResult aDefault) {
  const QMessageBox::StandardButton def = aDefault == vlk::TModalResult::Yes ? QMessageBox::Yes : QMessageBox::No;
  return ToResult(Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, def,
                       aCentred ? def : QMessageBox::Yes, aCentred));
}

vlk::TModalResult TWidgetUiService::AskYesNoCancel(const QString &aText, bool aCentred) {
  return ToResult(Show(aText, QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Cancel, QMessageBox::Yes, aCentred));
}

void TWidgetUiService::ShowErrorMessage(const QString &aText, bool aCentred) {
  Show(vlk::ErrorText(aText), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
       QMessageBox::Ok, aCentred);
}

void TWidgetUiService::ShowInfoMessage(const QString &aText, bool aCentred) {
  Show(vlk::InfoText(aText), QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
       QMessageBox::Ok, aCentred);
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
  return dlg.exec() == QDialog::Accepted;
}

int TWidgetUiService::ExecDialog(QDialog *aDialog) { return aDialog ? aDialog->exec() : 0; }
