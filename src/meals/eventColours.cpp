/*
 * Holds the fixed list of event label colours and converts between a stored label number and a
 * colour. It also computes the contrast ratio between two colours from their sRGB relative
 * luminance, and picks black or white text by that ratio. The day view's surfaces come from
 * blending the palette's Base towards its Highlight or Text, so they follow any skin's palette.
 */
#include "meals/eventColours.h"

#include <cmath>

namespace {

QColor Mix(const QColor &aFrom, const QColor &aTo, double aShare) {
  // Rounded linear blend of each channel: from 0 to 255 with share 0.12 gives lround(30.6) = 31.
  // Alpha is not blended; the result is opaque.
  const auto mix = [aShare](int a, int b) { return int(std::lround(a + (b - a) * aShare)); };
  return QColor(mix(aFrom.red(), aTo.red()), mix(aFrom.green(), aTo.green()), mix(aFrom.blue(), aTo.blue()));
}

double Luminance(const QColor &aColour) {
  const auto channel = [](int aValue) {
    const double c = aValue / 255.0;
    // Turns the sRGB channel value into linear light before weighting.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(aColour.red()) + 0.7152 * channel(aColour.green()) + 0.0722 * channel(aColour.blue());
}

} // namespace

const QList<TEventLabel> &EventLabels() {
  static const QList<TEventLabel> labels{
      {QStringLiteral("None"), QColor()},
      {QStringLiteral("Red"), QColor(0xd9, 0x53, 0x4f)},
      {QStringLiteral("Orange"), QColor(0xf0, 0xa0, 0x4b)},
      {QStringLiteral("Yellow"), QColor(0xf5, 0xd6, 0x4e)},
      {QStringLiteral("Green"), QColor(0x5c, 0xb8, 0x5c)},
      {QStringLiteral("Blue"), QColor(0x4a, 0x90, 0xd9)},
      {QStringLiteral("Purple"), QColor(0x9b, 0x6b, 0xc9)},
      {QStringLiteral("Grey"), QColor(0x9e, 0x9e, 0x9e)},
  };
  return labels;
}

// Values 1 to 7 (below the list's 8 entries) read as the old list index, e.g. 5 gives Blue. Zero,
// negatives and anything above 24 bits give an invalid colour, meaning no label.
QColor LabelColourOf(qint64 aStored) {
  if (aStored <= 0 || aStored > 0xffffff)
    return {};
  if (aStored < EventLabels().size())
    return EventLabels().at(int(aStored)).Colour;
  // The stored value carries no alpha, so full opacity is added back.
  return QColor::fromRgb(QRgb(aStored) | 0xff000000u);
}

// Pure black 0x000000 is stored as 8, which reads back as the colour 0x000008.
qint64 StoredLabelOf(const QColor &aColour) {
  if (!aColour.isValid())
    return 0;
  const qint64 rgb = aColour.rgb() & 0xffffff;
  // The few near-black values below would read as an old list index.
  return rgb < EventLabels().size() ? EventLabels().size() : rgb;
}

double ContrastRatio(const QColor &aA, const QColor &aB) {
  const double a = Luminance(aA) + 0.05;
  const double b = Luminance(aB) + 0.05;
  // Always the lighter over the darker, so the result is at least 1: white on black gives 1.05 /
  // 0.05 = 21.
  return a > b ? a / b : b / a;
}

QColor ReadableTextOn(const QColor &aFill) {
  // On a tie black is chosen.
  return ContrastRatio(aFill, Qt::black) >= ContrastRatio(aFill, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

TDayViewColours DayViewColours(const QPalette &aPalette) {
  const QColor base = aPalette.color(QPalette::Base);
  const QColor text = aPalette.color(QPalette::Text);
  const QColor highlight = aPalette.color(QPalette::Highlight);
  TDayViewColours c;
  c.Night = base;
  // The shares set how far each surface leans from Base: working hours 12% towards Highlight,
  // event fill 35%, so events stand out from the working-hours cells.
  c.WorkingHours = Mix(base, highlight, 0.12);
  // Lines drawn from the text colour show on any ground (a skin's Mid and
  // Midlight may equal its Base).
  c.HourLine = Mix(base, text, 0.45);
  c.HalfHourLine = Mix(base, text, 0.22);
  c.Ruler = aPalette.color(QPalette::Window);
  c.RulerText = aPalette.color(QPalette::WindowText);
  c.EventFill = Mix(base, highlight, 0.35);
  c.Selection = highlight;
  return c;
}
