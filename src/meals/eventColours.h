#pragma once
// The colours of calendar events and of the day view: the label colours the
// event editor offers, how a stored label reads back, and the day view's
// surfaces taken from the look's palette so that every skin stays readable.
#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

struct TEventLabel {
  QString Name;
  QColor Colour; // invalid for "None"
};

// The labels of the event editor, "None" first.
const QList<TEventLabel> &EventLabels();

// task_label_color holds the label as 0xRRGGBB, 0 for none. Rows written
// before held the editor's list index (1 to 7): those read as that label.
QColor LabelColourOf(qint64 aStored);
qint64 StoredLabelOf(const QColor &aColour);

// The contrast ratio of two colours (1 to 21), as the accessibility
// guidelines reckon it.
double ContrastRatio(const QColor &aA, const QColor &aB);
// Black or white, whichever reads better on aFill.
QColor ReadableTextOn(const QColor &aFill);

struct TDayViewColours {
  QColor Night;        // the cells outside working hours
  QColor WorkingHours; // 08:00 to 18:00
  QColor HourLine;
  QColor HalfHourLine;
  QColor Ruler;        // the time ruler's ground
  QColor RulerText;
  QColor EventFill;    // an event without a label
  QColor Selection;
};
TDayViewColours DayViewColours(const QPalette &aPalette);
