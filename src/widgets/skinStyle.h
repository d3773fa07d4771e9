#pragma once
// The style under a skin: the platform's own, with the outlines of check
// boxes, radio buttons, line edits, combo and spin boxes and push buttons
// drawn in a colour that stands out from the skin's window (the platform
// styles derive theirs from the window colour, which on a dark or strongly
// tinted window nearly vanishes).
#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace vlk {

// A shade between the window and its text reaching a 3:1 contrast against
// the window (WCAG's for the parts of a control).
QColor ControlOutline(const QPalette &aPalette);
// WCAG contrast ratio of two colours.
double ContrastRatio(const QColor &a, const QColor &b);

class TSkinStyle : public QProxyStyle {
  Q_OBJECT
public:
  explicit TSkinStyle(const QString &aBaseKey);
  void drawPrimitive(PrimitiveElement aElement, const QStyleOption *aOption, QPainter *aPainter,
                     const QWidget *aWidget = nullptr) const override;
  void drawComplexControl(ComplexControl aControl, const QStyleOptionComplex *aOption, QPainter *aPainter,
                          const QWidget *aWidget = nullptr) const override;
};

} // namespace vlk
