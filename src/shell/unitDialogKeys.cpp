/*
 * Gives every dialog an application-wide Ctrl+Enter that clicks its accepting button, and adds the
 * key to that button's tooltip. Install puts one filter object, owned by the application, on all
 * events. eventFilter calls AcceptButton on each Ctrl+Enter press and on each dialog show, so
 * dialogs need no code of their own.
 */
#include "shell/unitDialogKeys.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// The keypad flag is masked off so Ctrl with the keypad's Enter counts too; any further modifier,
// such as Shift, makes it no match.
bool IsCtrlEnter(const QKeyEvent *aKey) {
  const Qt::KeyboardModifiers mods = aKey->modifiers() & ~Qt::KeypadModifier;
  return (aKey->key() == Qt::Key_Return || aKey->key() == Qt::Key_Enter) && mods == Qt::ControlModifier;
}

} // namespace

void TDialogKeys::Install() {
  // The guarded pointer lets a second call see that the handler is already in place.
  static QPointer<TDialogKeys> installed;
  if (installed || !qApp)
    return;
  installed = new TDialogKeys(qApp);
  qApp->installEventFilter(installed);
}

QString TDialogKeys::AcceptKeyText() { return tr("Ctrl+Enter"); }

QPushButton *TDialogKeys::AcceptButton(QDialog *aDialog) {
  if (!aDialog || qobject_cast<QMessageBox *>(aDialog))
    return nullptr;
  for (QDialogButtonBox *box : aDialog->findChildren<QDialogButtonBox *>())
    for (QAbstractButton *b : box->buttons()) {
      const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
      if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)
        if (auto *p = qobject_cast<QPushButton *>(b))
          return p;
    }
  // Names are tried in the listed order, so a dialog holding both btnOK and btnSave gets btnOK.
  const QList<QPushButton *> buttons = aDialog->findChildren<QPushButton *>();
  for (const char *name : {"btnOK", "btnSave", "btnDone"})
    for (QPushButton *b : buttons)
      if (b->objectName() == QLatin1String(name))
        return b;
  for (QPushButton *b : buttons)
    if (b->isDefault())
      return b;
  return nullptr;
}

bool TDialogKeys::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aEvent->type() == QEvent::KeyPress && aWatched->isWidgetType() &&
      IsCtrlEnter(static_cast<QKeyEvent *>(aEvent))) {
    auto *dialog = qobject_cast<QDialog *>(static_cast<QWidget *>(aWatched)->window());
    QPushButton *accept = AcceptButton(dialog);
    // A disabled or hidden button is not clicked, and the press goes on to its receiver as usual.
    if (accept && accept->isEnabled() && !accept->isHidden()) {
      accept->click();
      return true;
    }
  } else if (aEvent->type() == QEvent::Show && aWatched->isWidgetType()) {
    if (QPushButton *accept = AcceptButton(qobject_cast<QDialog *>(aWatched))) {
      const QString hint = QStringLiteral(" (") + AcceptKeyText() + QLatin1Char(')');
      // The suffix check keeps repeated shows from stacking the hint: a " OK" button without a
      // tooltip gets "OK (Ctrl+Enter)" once.
      if (!accept->toolTip().endsWith(hint)) {
        const QString base = accept->toolTip().isEmpty() ? accept->text().remove(QLatin1Char('&')).trimmed()
                                                         : accept->toolTip();
        accept->setToolTip(base + hint);
      }
    }
  }
  return QObject::eventFilter(aWatched, aEvent);
}
