#pragma once
// Tooltips of disabled commands: a disabled ribbon button or menu entry says
// why it cannot be used, below its usual tooltip.
#include <QObject>

class QAction;
class QWidget;

class TCommandTips : public QObject {
  Q_OBJECT
public:
  explicit TCommandTips(QObject *aParent = nullptr) : QObject(aParent) {}

  // The reason shown while the command (an action, or a menu button without
  // one) is disabled.
  static void SetWhyDisabled(QObject *aCommand, const QString &aWhy);
  static QString WhyDisabled(const QObject *aCommand);
  // The tooltip shown now: the command's own, then the reason when disabled.
  static QString ToolTip(const QAction *aAction);
  static QString ToolTip(const QWidget *aButton);

  // Shows these tooltips for every tool button and menu below aRoot.
  void Watch(QWidget *aRoot);

protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
};
