// The skins the program ships: each reads, and its text is readable.
#include "shell/skinLook.h"
#include "widgets/skinController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// WCAG contrast ratio of two colours.
double Contrast(const QColor &a, const QColor &b) {
  // Relative luminance: each channel from 0 to 1 is made linear (at or below 0.03928 it is divided
  // by 12.92, above it ((v+0.055)/1.055)^2.4), then weighted 0.2126, 0.7152 and 0.0722, so white
  // gives 1.0 and black 0.0.
  const auto lum = [](const QColor &c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  // Lighter over darker, so the order of the arguments does not matter and the result runs from 1
  // (same colour) to 21; white on black gives (1+0.05)/(0+0.05) = 21.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Raw bytes of a shipped skin resource, or an empty array when the resource cannot be opened.
QByteArray Shipped(const QString &aName) {
  QFile f(QStringLiteral(":/skins/") + aName + QStringLiteral(".skinres"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every shipped skin reads, and its text is readable on its surfaces.
TEST(ShippedSkins, ReadAndReadable) {
  // Sorted by name so the list compares in a fixed order; adding, removing or renaming a skin
  // resource makes this assertion fail until the list is updated.
  const QStringList names = QDir(":/skins").entryList({"*.skinres"}, QDir::Files, QDir::Name);
  ASSERT_EQ(names, QStringList({"Blue.skinres", "Dark.skinres", "HighContrast.skinres", "Terracotta.skinres"}));
  for (QString name : names) {
    // Drops the 8 characters of ".skinres", so "Dark.skinres" becomes "Dark", the name used for
    // the icons and the resource.
    name.chop(8);
    SCOPED_TRACE(name.toStdString());
    for (const char *icon : {"_icon_16x16.png", "_icon_48x48.png"})
      EXPECT_FALSE(QPixmap(":/skins/" + name + icon).isNull()) << icon;
    QString why;
    // On failure why holds the reason, which the assertion prints.
    const auto look = SkinLookFromData(Shipped(name), &why);
    ASSERT_TRUE(look) << why.toStdString();
    const QPalette &p = look->Palette;
    // The high-contrast skin is held to 7:1, the others to 4.5:1, the usual WCAG thresholds for
    // normal text.
    const double minimum = name == "HighContrast" ? 7.0 : 4.5;
    // Each pair is a text role and the background role it is drawn on.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Text, QPalette::Base},          {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},  {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase}};
    for (const auto &[fg, bg] : pairs)
      EXPECT_GE(Contrast(p.color(fg), p.color(bg)), minimum) << fg << " on " << bg;
    // The layout colour is a background too, so window text has to read on it.
    EXPECT_GE(Contrast(p.color(QPalette::WindowText), look->LayoutControlColor), minimum);
  }
  // A broken resource changes nothing.
  const QPalette before = QApplication::palette();
  QString why;
  // A value that is not a colour must be refused, with the reason naming the key "Window".
  EXPECT_FALSE(ApplySkinData("Broken", "[Skin]\nLayoutControlColor=#fff\n[Palette]\nWindow=nocolour\n", &why));
  EXPECT_TRUE(why.contains("Window")) << why.toStdString();
  // An unknown palette role must be refused as well.
  EXPECT_FALSE(ApplySkinData("Broken", "[Skin]\nLayoutControlColor=#fff\n[Palette]\nWindowShade=#000\n", &why));
  // Neither refusal may leave a skin active or alter the application palette captured above.
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  EXPECT_EQ(QApplication::palette(), before);
}

// The strongest contrast against aBackground among the pixels of aImage from
// aFrom walking aStep for aCount pixels: where a control's outline is.
double EdgeContrast(const QImage &aImage, QPoint aFrom, QPoint aStep, int aCount, const QColor &aBackground) {
  // Starts at 1.0, the lowest ratio there is, so points outside the image add nothing and a walk
  // entirely outside returns 1.0.
  double best = 1.0;
  for (int i = 0; i < aCount; ++i, aFrom += aStep)
    if (aImage.rect().contains(aFrom))
      best = std::max(best, Contrast(aImage.pixelColor(aFrom), aBackground));
  return best;
}

// In every skin the common controls stand out from the window they sit on:
// drawn offscreen, the pixels of each control's edge (the indicator's, for a
// check box or radio button) reach 3:1 against the window beside it, and a
// checked box differs from an unchecked one as much.
TEST(ShippedSkins, ControlsStandOutFromTheirWindow) {
  const QStringList names = QDir(":/skins").entryList({"*.skinres"}, QDir::Files, QDir::Name);
  for (QString name : names) {
    name.chop(8);
    SCOPED_TRACE(name.toStdString());
    // Each skin is applied to the whole application before its window is built; the last one stays
    // until the Clear at the end.
    ASSERT_TRUE(ApplySkinData(name, Shipped(name)));
    QWidget window;
    // The layout belongs to the window and rows reparent their widgets to it, so every control is
    // freed when window leaves scope at the end of the iteration.
    auto *form = new QFormLayout(&window);
    auto *check = new QCheckBox(QStringLiteral("Check"));
    auto *checked = new QCheckBox(QStringLiteral("Checked"));
    checked->setChecked(true);
    auto *radio = new QRadioButton(QStringLiteral("Radio"));
    auto *edit = new QLineEdit;
    auto *combo = new QComboBox;
    combo->addItem(QStringLiteral("Gallon"));
    auto *spin = new QSpinBox;
    auto *button = new QPushButton(QStringLiteral("Button"));
    form->addRow(check);
    form->addRow(checked);
    form->addRow(radio);
    form->addRow(QStringLiteral("Edit"), edit);
    form->addRow(QStringLiteral("Combo"), combo);
    form->addRow(QStringLiteral("Spin"), spin);
    form->addRow(button);
    window.resize(320, 300);
    window.show();
    // Lets showing and layout finish so the grab sees the controls in place.
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    // The style gives the indicator rectangle in the button's own coordinates; it is moved into
    // window coordinates so it can index the grabbed image.
    const auto indicator = [](QAbstractButton *aButton, bool aRadio) {
      QStyleOptionButton opt;
      opt.initFrom(aButton);
      const QRect r = aButton->style()->subElementRect(aRadio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                                       &opt, aButton);
      return r.translated(aButton->mapTo(aButton->window(), QPoint()));
    };
    struct Control {
      const char *what;
      QRect rect;
    } controls[] = {{"check box", indicator(check, false)}, {"radio button", indicator(radio, true)},
                    {"line edit", QRect(edit->mapTo(&window, QPoint()), edit->size())},
                    {"combo box", QRect(combo->mapTo(&window, QPoint()), combo->size())},
                    {"spin box", QRect(spin->mapTo(&window, QPoint()), spin->size())},
                    {"push button", QRect(button->mapTo(&window, QPoint()), button->size())}};
    for (const Control &c : controls) {
      SCOPED_TRACE(c.what);
      // Middle of the left edge and middle of the top edge of the control.
      const QPoint left(c.rect.left(), c.rect.center().y()), top(c.rect.center().x(), c.rect.top());
      // The window colour is sampled 2 pixels left of the control rather than taken from the
      // palette, and the next check confirms the sample is near the palette's window colour.
      const QColor beside = image.pixelColor(left - QPoint(2, 0));
      EXPECT_LT(Contrast(beside, background), 1.2) << "the sample beside the control is the window";
      // Three pixels from the edge inward are tried, so a frame a pixel or two inside the
      // rectangle still counts.
      EXPECT_GE(EdgeContrast(image, left, {1, 0}, 3, beside), 3.0) << "left edge";
      EXPECT_GE(EdgeContrast(image, top, {0, 1}, 3, beside), 3.0) << "top edge";
    }
    // The mark of a checked box against the unchecked box's fill.
    const QRect box = indicator(check, false), boxChecked = indicator(checked, false);
    // Centre of the unchecked indicator, taken as its fill; the 5 by 5 pixels round the checked
    // centre are searched for a mark that differs from it.
    const QColor fill = image.pixelColor(box.center());
    double mark = 1.0;
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        mark = std::max(mark, Contrast(image.pixelColor(boxChecked.center() + QPoint(dx, dy)), fill));
    EXPECT_GE(mark, 3.0) << "checked against unchecked";
  }
  // Leaves no skin active for later tests.
  vlk::TSkinController::Instance().Clear();
}

} // namespace
