/*
 * Turns a skin resource into a TSkinLook: it parses the resource, then checks its
 * LayoutControlColor, then its palette, and stops at the first failure with its reason.
 * ApplySkinData hands a good look to the skin controller. TakeLayoutControlColor paints widgets
 * with the controller's current colour.
 */
#include "shell/skinLook.h"

#include "storage/datamoduleSkins.h"
#include "widgets/skinController.h"

#include <QWidget>

namespace {

// QColor::fromString accepts the usual notations, such as "#rrggbb" or a colour name; any other
// text gives an invalid colour and false.
bool ParseColor(const QString &aText, QColor &aColor) {
  aColor = QColor::fromString(aText);
  return aColor.isValid();
}

} // namespace

std::optional<TSkinLook> SkinLookFromData(const QByteArray &aData, QString *aError) {
  // Every failure goes through this lambda, so aError is written only on failure and may be null.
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
  std::optional<QPalette> palette = vlk::SkinPalette(res->Palette, &why);
  if (!palette)
    return fail(why);
  look.Palette = *palette;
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
      // Without auto-fill a plain widget paints no background, so the Window colour would not
      // show.
      w->setAutoFillBackground(true);
    } else {
      // Unset: the widget follows the application's palette again.
      w->setPalette(QPalette());
      w->setAutoFillBackground(false);
    }
  }
}
