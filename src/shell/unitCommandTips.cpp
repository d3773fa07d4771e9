/*
 * Stores a disabled command's reason as a dynamic property on the action or widget. An event
 * filter adds that reason under the normal tooltip while the command is disabled. Watch installs
 * the filter on tool buttons and their menus, and the filter builds the text with ToolTip and
 * shows it itself.
 */
#include "shell/unitCommandTips.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>

namespace {
constexpr char kWhyProperty[] = "tolvWhyDisabled";

// With the tip "Print", the command disabled and the reason "No recipe open", the result is
// "Print\nNo recipe open". An enabled command or an empty reason leaves the tip as it is.
QString WithReason(const QString &aTip, bool aEnabled, const QString &aWhy) {
  if (aEnabled || aWhy.isEmpty())
    return aTip;
  return aTip.isEmpty() ? aWhy : aTip + QLatin1Char('\n') + aWhy;
}
} // namespace

void TCommandTips::SetWhyDisabled(QObject *aCommand, const QString &aWhy) {
  if (aCommand)
    aCommand->setProperty(kWhyProperty, aWhy);
}

QString TCommandTips::WhyDisabled(const QObject *aCommand) {
  return aCommand ? aCommand->property(kWhyProperty).toString() : QString();
}

QString TCommandTips::ToolTip(const QAction *aAction) {
  if (!aAction)
    return {};
  return WithReason(aAction->toolTip(), aAction->isEnabled(), WhyDisabled(aAction));
}

QString TCommandTips::ToolTip(const QWidget *aButton) {
  // A tool button with a default action takes the action's tooltip, enabled state and reason, not
  // its own.
  if (const auto *b = qobject_cast<const QToolButton *>(aButton); b && b->defaultAction())
    return ToolTip(b->defaultAction());
  if (!aButton)
    return {};
  QString tip = aButton->toolTip();
  // When no tooltip is set, a tool button's text serves as the tooltip.
  if (tip.isEmpty())
    if (const auto *b = qobject_cast<const QToolButton *>(aButton))
      tip = b->text();
  return WithReason(tip, aButton->isEnabled(), WhyDisabled(aButton));
}

void TCommandTips::Watch(QWidget *aRoot) {
  if (!aRoot)
    return;
  for (QToolButton *b : aRoot->findChildren<QToolButton *>()) {
    b->installEventFilter(this);
    if (QMenu *m = b->menu()) {
      m->setToolTipsVisible(true);
      m->installEventFilter(this);
    }
  }
}

bool TCommandTips::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aEvent->type() != QEvent::ToolTip)
    return QObject::eventFilter(aWatched, aEvent);
  const auto *help = static_cast<QHelpEvent *>(aEvent);
  QString tip;
  if (auto *menu = qobject_cast<QMenu *>(aWatched)) {
    const QAction *a = menu->actionAt(help->pos());
    if (!a || a->isEnabled() || WhyDisabled(a).isEmpty())
      return QObject::eventFilter(aWatched, aEvent); // the menu's own tooltip
    tip = ToolTip(a);
  } else if (auto *w = qobject_cast<QWidget *>(aWatched)) {
    tip = ToolTip(w);
  } else {
    return QObject::eventFilter(aWatched, aEvent);
  }
  // An empty text hides any tooltip already shown; returning true keeps the watched object from
  // showing its own.
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), tip, qobject_cast<QWidget *>(aWatched));
  return true;
}
