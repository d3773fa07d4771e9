// The skins the program ships: each reads, and its text is readable.
#include "shell/skinLook.h"
#include "widgets/skinController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// WCAG contrast ratio of two colours.
double Contrast(const QColor &a, const QColor &b) {
  const auto lum = [](const QColor &c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QByteArray Shipped(const QString &aName) {
  QFile f(QStringLiteral(":/skins/") + aName + QStringLiteral(".skinres"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every shipped skin reads, and its text is readable on its surfaces.
TEST(ShippedSkins, ReadAndReadable) {
  const QStringList names = QDir(":/skins").entryList({"*.skinres"}, QDir::Files, QDir::Name);
  ASSERT_EQ(names, QStringList({"Blue.skinres", "Dark.skinres", "HighContrast.skinres", "Terracotta.skinres"}));
  for (QString name : names) {
    name.chop(8);
    SCOPED_TRACE(name.toStdString());
    for (const char *icon : {"_icon_16x16.png", "_icon_48x48.png"})
      EXPECT_FALSE(QPixmap(":/skins/" + name + icon).isNull()) << icon;
    QString why;
    const auto look = SkinLookFromData(Shipped(name), &why);
    ASSERT_TRUE(look) << why.toStdString();
    const QPalette &p = look->Palette;
    const double minimum = name == "HighContrast" ? 7.0 : 4.5;
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Text, QPalette::Base},          {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},  {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase}};
    for (const auto &[fg, bg] : pairs)
      EXPECT_GE(Contrast(p.color(fg), p.color(bg)), minimum) << fg << " on " << bg;
    EXPECT_GE(Contrast(p.color(QPalette::WindowText), look->LayoutControlColor), minimum);
  }
  // A broken resource changes nothing.
  const QPalette before = QApplication::palette();
  QString why;
  EXPECT_FALSE(ApplySkinData("Broken", "[Skin]\nLayoutControlColor=#fff\n[Palette]\nWindow=nocolour\n", &why));
  EXPECT_TRUE(why.contains("Window")) << why.toStdString();
  EXPECT_FALSE(ApplySkinData("Broken", "[Skin]\nLayoutControlColor=#fff\n[Palette]\nWindowShade=#000\n", &why));
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  EXPECT_EQ(QApplication::palette(), before);
}

} // namespace
