#pragma once
#include <QObject>
#include <QString>

class QDialog;
class QPushButton;

// Keys every dialog of the program shares, handled once for the whole
// application: Ctrl+Enter presses the dialog's accepting button from any
// field, whatever Enter itself does there (in data-entry dialogs it moves
// between fields). The accepting button's tooltip names the key.
class TDialogKeys final : public QObject {
  Q_OBJECT
public:
  // Installs the handler on the application; later calls do nothing.
  static void Install();
  // The button that accepts aDialog: the accept (or yes) button of a button
  // box, else our OK/Save/Done button by name, else the default button.
  // Message boxes have none: their questions are answered one by one.
  static QPushButton *AcceptButton(QDialog *aDialog);
  // The key's text as the tooltips show it.
  static QString AcceptKeyText();

protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  using QObject::QObject;
};
