/*
 * Builds a palette from a skin's entries and applies a skin to the whole application through a
 * single controller. SkinPalette seeds a palette from the Window and Button colours, then sets
 * each named role and stops at the first bad entry. Apply records the name and layout colour,
 * installs the outlining proxy style once a skin is first active, sets the palette and style
 * sheet, and emits skinChanged for windows that paint themselves.
 */
#include "widgets/skinController.h"

#include "widgets/skinStyle.h"

#include <QApplication>
#include <QMetaEnum>
#include <QPointer>
#include <QStyle>

namespace vlk {

std::optional<QPalette> SkinPalette(const QVector<QPair<QString, QString>> &aEntries, QString *aError) {
  const auto fail = [aError](const QString &aWhy) -> std::optional<QPalette> {
    if (aError)
      *aError = aWhy;
    return std::nullopt;
  };
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
  const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
  // Window and Button first: the shades the skin does not name follow them.
  QColor window, button;
  for (const auto &[role, value] : aEntries) {
    if (role == QLatin1String("Window"))
      window = QColor::fromString(value);
    else if (role == QLatin1String("Button"))
      button = QColor::fromString(value);
  }
  QPalette palette;
  // Without a Window entry the palette starts from a default QPalette; Button alone seeds nothing.
  if (window.isValid())
    palette = QPalette(button.isValid() ? button : window, window);
  for (const auto &[key, value] : aEntries) {
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    const QString groupName = dot < 0 ? QString() : key.left(dot);
    const QString roleName = dot < 0 ? key : key.mid(dot + 1);
    bool ok = false;
    const int role = roles.keyToValue(roleName.toLatin1().constData(), &ok);
    // NColorRoles is the enum's count, not a role, and is refused like an unknown name.
    if (!ok || role == QPalette::NColorRoles)
      return fail(QStringLiteral("The skin names an unknown palette role \"%1\".").arg(key));
    // An entry without a group sets all groups, while "Disabled.Text" sets only the disabled text.
    int group = QPalette::All;
    if (!groupName.isEmpty()) {
      group = groups.keyToValue(groupName.toLatin1().constData(), &ok);
      // Current names no fixed group and is refused.
      if (!ok || group == QPalette::NColorGroups || group == QPalette::Current)
        return fail(QStringLiteral("The skin names an unknown colour group \"%1\".").arg(key));
    }
    const QColor c = QColor::fromString(value);
    if (!c.isValid())
      return fail(QStringLiteral("The skin's colour for %1 (\"%2\") is not a colour.").arg(key, value));
    palette.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), c);
  }
  return palette;
}

TSkinController &TSkinController::Instance() {
  static TSkinController controller;
  return controller;
}

void TSkinController::Apply(const QString &aName, const QString &aStyleSheet, const QPalette &aPalette,
                            const QColor &aLayoutControlColor) {
  fName = aName;
  fLayoutControlColor = aName.isEmpty() ? QColor() : aLayoutControlColor;
  if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
    // Once, over the platform's style: it outlines the controls only while a
    // skin is active.
    static QPointer<QStyle> skinStyle;
    // Once made, the proxy stays for later skins and after Clear; it outlines only while Active.
    // If the style is deleted, the QPointer becomes null and the next skin makes it again.
    if (!skinStyle && !aName.isEmpty()) {
      const QString base = QApplication::style()->name();
      // An empty base name falls back to Fusion.
      skinStyle = new TSkinStyle(base.isEmpty() ? QStringLiteral("fusion") : base);
      QApplication::setStyle(skinStyle);
    }
    // With no skin, the palette is the current style's standard one, not the palette passed in.
    app->setPalette(aName.isEmpty() ? app->style()->standardPalette() : aPalette);
    app->setStyleSheet(aStyleSheet);
  }
  emit skinChanged();
}

} // namespace vlk
