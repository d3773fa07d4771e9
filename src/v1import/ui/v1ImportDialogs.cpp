#include "v1import/ui/v1ImportDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

QMessageBox::StandardButton Show(const QString &aText, QMessageBox::Icon aKind, QMessageBox::StandardButtons aButtons,
                                 QMessageBox::StandardButton aDefault, bool aCentred) {
  QMessageBox box(aKind, QApplication::applicationName(), aText, aButtons, QApplication::activeWindow());
  box.setDefaultButton(aDefault);
  if (aButtons.testFlag(QMessageBox::Cancel))
    box.setEscapeButton(QMessageBox::Cancel);
  else if (aButtons.testFlag(QMessageBox::No))
    box.setEscapeButton(QMessageBox::No);
  if (aCentred) {
    box.adjustSize();
    if (const QScreen *s = QGuiApplication::primaryScreen())
      box.move(s->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

vlk::TModalResult ToResult(QMessageBox::StandardButton aButton) {
  switch (aButton) {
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

} // namespace

vlk::TModalResult TV1ImportDialogs::AskYesNo(const QString &aText, bool aCentred, vlk::TModalResult aDefault) {
  const auto def = aDefault == vlk::TModalResult::Yes ? QMessageBox::Yes : QMessageBox::No;
  return ToResult(Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, def, aCentred));
}

vlk::TModalResult TV1ImportDialogs::AskYesNoCancel(const QString &aText, bool aCentred) {
  return ToResult(Show(aText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Cancel, aCentred));
}

void TV1ImportDialogs::ShowErrorMessage(const QString &aText, bool aCentred) {
  Show(vlk::ErrorText(aText), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, aCentred);
}

void TV1ImportDialogs::ShowInfoMessage(const QString &aText, bool aCentred) {
  Show(vlk::InfoText(aText), QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, aCentred);
}

int TV1ImportDialogs::ExecDialog(QDialog *aDialog) { return aDialog ? aDialog->exec() : 0; }
