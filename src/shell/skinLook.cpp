#include "shell/skinLook.h"

#include "storage/datamoduleSkins.h"
#include "widgets/skinController.h"

#include <QMetaEnum>
#include <QWidget>

namespace {

bool ParseColor(const QString &aText, QColor &aColor) {
  aColor = QColor::fromString(aText);
  return aColor.isValid();
}

} // namespace

std::optional<TSkinLook> SkinLookFromData(const QByteArray &aData, QString *aError) {
  const auto fail = [aError](const QString &aWhy) -> std::optional<TSkinLook> {
    if (aError)
      *aError = aWhy;
    return std::nullopt;
  };
  QString why;
  const std::optional<vlk::TSkinResource> res = vlk::ParseSkinResource(aData, &why);
  if (!res)
    return fail(why);
  TSkinLook look;
  if (!ParseColor(res->LayoutControlColor, look.LayoutControlColor))
    return fail(QStringLiteral("The skin has no valid LayoutControlColor (\"%1\").").arg(res->LayoutControlColor));
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
  const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
  // Window and Button first: the shades the skin does not name follow them.
  QColor window, button;
  for (const auto &[role, value] : res->Palette) {
    if (role == QLatin1String("Window"))
      ParseColor(value, window);
    else if (role == QLatin1String("Button"))
      ParseColor(value, button);
  }
  if (window.isValid())
    look.Palette = QPalette(button.isValid() ? button : window, window);
  for (const auto &[key, value] : res->Palette) {
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    const QString groupName = dot < 0 ? QString() : key.left(dot);
    const QString roleName = dot < 0 ? key : key.mid(dot + 1);
    bool ok = false;
    const int role = roles.keyToValue(roleName.toLatin1().constData(), &ok);
    if (!ok || role == QPalette::NColorRoles)
      return fail(QStringLiteral("The skin names an unknown palette role \"%1\".").arg(key));
    int group = QPalette::All;
    if (!groupName.isEmpty()) {
      group = groups.keyToValue(groupName.toLatin1().constData(), &ok);
      if (!ok || group == QPalette::NColorGroups || group == QPalette::Current)
        return fail(QStringLiteral("The skin names an unknown colour group \"%1\".").arg(key));
    }
    QColor c;
    if (!ParseColor(value, c))
      return fail(QStringLiteral("The skin's colour for %1 (\"%2\") is not a colour.").arg(key, value));
    look.Palette.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), c);
  }
  look.StyleSheet = res->StyleSheet;
  return look;
}

bool ApplySkinData(const QString &aName, const QByteArray &aData, QString *aError) {
  const std::optional<TSkinLook> look = SkinLookFromData(aData, aError);
  if (!look)
    return false;
  vlk::TSkinController::Instance().Apply(aName, look->StyleSheet, look->Palette, look->LayoutControlColor);
  return true;
}

void TakeLayoutControlColor(const QList<QWidget *> &aWidgets) {
  const QColor c = vlk::TSkinController::Instance().LayoutControlColor();
  for (QWidget *w : aWidgets) {
    if (!w)
      continue;
    if (c.isValid()) {
      QPalette p = w->palette();
      p.setColor(QPalette::Window, c);
      w->setPalette(p);
      w->setAutoFillBackground(true);
    } else {
      // Unset: the widget follows the application's palette again.
      w->setPalette(QPalette());
      w->setAutoFillBackground(false);
    }
  }
}
