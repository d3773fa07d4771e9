/*
 * Draws contrasting outlines over the platform's check boxes, radio buttons, line edits, push
 * buttons, combo boxes and spin boxes while a skin is active. A colour is picked by stepping from
 * one colour toward another in 0.05 steps until the contrast ratio against the window reaches 3.3,
 * just above the 3:1 aim. Focused controls start from the highlight; the others start 0.3 of the
 * way from the window colour to its text.
 */
#include "widgets/skinStyle.h"

#include "widgets/skinController.h"

#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace vlk {

namespace {

double Luminance(const QColor &c) {
  // This is the sRGB transfer: a channel at or below 0.03928 is linear, and a higher one is raised
  // to the power 2.4.
  const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}

QColor Mix(const QColor &a, const QColor &b, double t) {
  // Each channel is interpolated linearly; alpha is not mixed, so the result is opaque.
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The first shade from aFrom towards aTo (from aStart of the way) that
// stands out from aBackground by a margin over 3:1.
QColor Reaching(const QColor &aFrom, const QColor &aTo, const QColor &aBackground, double aStart) {
  // From 0.3 the loop tries 0.3, 0.35 and so on up to about 0.95. When none reaches 3.3, aTo
  // itself is returned, whatever its contrast.
  for (double t = aStart; t < 1.0; t += 0.05) {
    const QColor c = Mix(aFrom, aTo, t);
    if (ContrastRatio(c, aBackground) >= 3.3)
      return c;
  }
  return aTo;
}

// Only under a skin: without one the platform draws as it always does.
bool Outlined() { return TSkinController::Instance().Active(); }

void Outline(QPainter *aPainter, const QStyleOption *aOption, bool aRound) {
  // The focus keeps its highlight, made as readable as the plain outline.
  const QPalette &p = aOption->palette;
  // For focus the search starts at the highlight itself (t = 0), so it moves toward the text only
  // as far as the contrast needs.
  const QColor pen = aOption->state & QStyle::State_HasFocus
                         ? Reaching(p.color(QPalette::Highlight), p.color(QPalette::WindowText), p.color(QPalette::Window), 0.0)
                         : ControlOutline(p);
  aPainter->save();
  aPainter->setBrush(Qt::NoBrush);
  if (aRound) {
    aPainter->setRenderHint(QPainter::Antialiasing, true);
    aPainter->setPen(QPen(pen, 1.2));
    // The ellipse is inset by half the 1.2 pen, so the antialiased circle stays inside the
    // option's rect.
    aPainter->drawEllipse(QRectF(aOption->rect).adjusted(0.6, 0.6, -0.6, -0.6));
  } else {
    aPainter->setRenderHint(QPainter::Antialiasing, false);
    aPainter->setPen(QPen(pen, 1));
    // The -1 on the right and bottom keeps the unantialiased 1-pixel outline inside rect, which
    // drawRect would otherwise pass by a pixel.
    aPainter->drawRect(aOption->rect.adjusted(0, 0, -1, -1));
  }
  aPainter->restore();
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b) {
  const double x = Luminance(a), y = Luminance(b);
  // The ratio runs from 1 (equal luminance) to 21 (black against white), and the order of a and b
  // does not matter.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor ControlOutline(const QPalette &aPalette) {
  // As close to the window as reads.
  const QColor window = aPalette.color(QPalette::Window);
  // For black text on a white window, the steps from 0.3 give contrasts of about 2.1, 2.4 and 2.9,
  // then about 3.35 at t = 0.45, a grey near 140 of 255.
  return Reaching(window, aPalette.color(QPalette::WindowText), window, 0.3);
}

TSkinStyle::TSkinStyle(const QString &aBaseKey) : QProxyStyle(aBaseKey) {}

void TSkinStyle::drawPrimitive(PrimitiveElement aElement, const QStyleOption *aOption, QPainter *aPainter,
                               const QWidget *aWidget) const {
  // The base style draws in every case; outlines go on top only under a skin.
  QProxyStyle::drawPrimitive(aElement, aOption, aPainter, aWidget);
  if (!Outlined())
    return;
  switch (aElement) {
  case PE_IndicatorCheckBox:
  case PE_FrameLineEdit:
  case PE_PanelButtonCommand:
    Outline(aPainter, aOption, false);
    break;
  case PE_IndicatorRadioButton:
    Outline(aPainter, aOption, true);
    break;
  default:
    break;
  }
}

void TSkinStyle::drawComplexControl(ComplexControl aControl, const QStyleOptionComplex *aOption, QPainter *aPainter,
                                    const QWidget *aWidget) const {
  QProxyStyle::drawComplexControl(aControl, aOption, aPainter, aWidget);
  if (!Outlined())
    return;
  if (aControl == CC_ComboBox) {
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(aOption);
    // Frameless combo boxes and spin boxes get no outline.
    if (combo && combo->frame)
      Outline(aPainter, aOption, false);
  } else if (aControl == CC_SpinBox) {
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(aOption);
    if (spin && spin->frame)
      Outline(aPainter, aOption, false);
  }
}

} // namespace vlk
