/*
 * Maps Qt's message-box buttons to the UI service's answers and runs the boxes themselves, with
 * the application's name as title.
 */
#include "widgets/messageBoxes.h"

#include <QApplication>
#include <QScreen>

namespace vlk {

TModalResult ModalResultOf(QMessageBox::StandardButton aButton) {
  switch (aButton) {
  case QMessageBox::Yes:
    return TModalResult::Yes;
  case QMessageBox::No:
    return TModalResult::No;
  case QMessageBox::Ok:
    return TModalResult::Ok;
  default:
    // Any other button, Close or Abort among them, becomes Cancel.
    return TModalResult::Cancel;
  }
}

QMessageBox::StandardButton RunMessageBox(QWidget *aParent, const QString &aText, QMessageBox::Icon aKind,
                                          QMessageBox::StandardButtons aButtons,
                                          QMessageBox::StandardButton aDefault, bool aCentred) {
  QMessageBox box(aKind, QApplication::applicationName(), aText, aButtons, aParent);
  box.setDefaultButton(aDefault);
  if (aButtons.testFlag(QMessageBox::Cancel))
    box.setEscapeButton(QMessageBox::Cancel);
  else if (aButtons.testFlag(QMessageBox::No))
    box.setEscapeButton(QMessageBox::No);
  if (aCentred) {
    // adjustSize comes first so that width() and height() are the final size, and the box's centre
    // lands on the screen's centre.
    box.adjustSize();
    if (const QScreen *s = QGuiApplication::primaryScreen())
      box.move(s->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace vlk
