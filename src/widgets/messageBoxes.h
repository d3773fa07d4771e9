#pragma once
// The message boxes behind the UI service, shared by the main program and the
// converter.
#include "model/uiService.h"

#include <QMessageBox>

namespace vlk {

// The UI service's answer for the button pressed; anything else is Cancel.
TModalResult ModalResultOf(QMessageBox::StandardButton aButton);

// Runs a modal box titled with the program's name. Escape answers Cancel, or
// No where there is no Cancel. Centred: in the middle of the primary screen
// rather than where the platform puts it.
QMessageBox::StandardButton RunMessageBox(QWidget *aParent, const QString &aText, QMessageBox::Icon aKind,
                                          QMessageBox::StandardButtons aButtons,
                                          QMessageBox::StandardButton aDefault, bool aCentred);

} // namespace vlk
