/*
 * A one-day calendar widget that draws event occurrences as boxes over a time ruler, with all
 * times shown in a given zone. SetDay and SetEvents supply the data. Relayout puts overlapping
 * events side by side in columns, and EventRect derives each box from that layout, the event's
 * minutes and any drag in progress. Mouse drags and Ctrl/Shift arrow keys move an event or its end
 * in snapped steps. Shifted computes the new times with wall-clock arithmetic, and the result is
 * emitted as eventChanged in UTC; fEvents changes only through SetEvents. Recipe-tree nodes
 * dropped on a slot are taken as copies and reported with the slot's time and the event under the
 * cursor.
 */
#include "meals/calendarDayView.h"

#include "meals/eventColours.h"
#include "shell/recipeTreeModel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Minutes in a wall day; YOfMinute of this value is the grid's height.
constexpr int kDayMinutes = 24 * 60;
// Pixels above a box's bottom edge where a press resizes instead of moving.
constexpr int kResizeGrip = 5;

// Clamps to the day: any time on an earlier date gives 0 and any later date gives kDayMinutes, so
// an event crossing midnight is drawn only up to the edge of the day. Seconds are truncated, so
// 09:45:30 gives 585.
int MinuteOfDay(const QDateTime &aLocal, const QDate &aDay) {
  if (aLocal.date() < aDay)
    return 0;
  if (aLocal.date() > aDay)
    return kDayMinutes;
  return aLocal.time().msecsSinceStartOfDay() / 60000;
}

// aLocal's wall clock aMinutes later, as a time of aZone: wall-clock
// arithmetic, so a move across a switch keeps the hour the user chose. A
// wall time the spring switch skips moves on by the gap (02:30 becomes
// 03:30), the repeated autumn hour is its first, as the calendar stores them.
QDateTime AddWallMinutes(const QDateTime &aLocal, int aMinutes, const QTimeZone &aZone) {
  // The local date and time are relabelled as UTC, so addSecs does plain clock arithmetic with no
  // zone gaps; WallClockToUtc then places the result back in aZone. For example, 23:30 plus 60
  // minutes gives 00:30 on the next date.
  const QDateTime naive = QDateTime(aLocal.date(), aLocal.time(), Qt::UTC).addSecs(qint64(aMinutes) * 60);
  return WallClockToUtc(naive.date(), naive.time(), aZone).toTimeZone(aZone);
}

} // namespace

// The minimum height fits the whole 24-hour grid. The view starts on today's date in the system
// zone.
TCalendarDayView::TCalendarDayView(QWidget *aParent) : QWidget(aParent) {
  setObjectName(QStringLiteral("dayView"));
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setMouseTracking(true);
  setMinimumHeight(YOfMinute(kDayMinutes) + 1);
  fDay = QDate::currentDate();
  fZone = QTimeZone::systemTimeZone();
}

QSize TCalendarDayView::sizeHint() const { return {480, YOfMinute(kDayMinutes) + 1}; }

// Layout depends on both the day and the zone, because minutes are computed in fZone.
void TCalendarDayView::SetDay(const QDate &aDay, const QTimeZone &aZone) {
  fDay = aDay;
  fZone = aZone;
  Relayout();
  update();
}

// UTC bounds of the wall day; a day containing a clock switch spans 23 or 25 hours.
QDateTime TCalendarDayView::DayStart() const { return WallClockToUtc(fDay, QTime(0, 0), fZone); }
QDateTime TCalendarDayView::DayEnd() const { return WallClockToUtc(fDay.addDays(1), QTime(0, 0), fZone); }

// The selection is carried over only when the old selection had a positive series ID. The new list
// must then hold an entry with the same series ID and occurrence index; otherwise nothing is
// selected. Any drag is cancelled, because its index may point to a different event now.
void TCalendarDayView::SetEvents(QList<TEventOccurrence> aEvents) {
  // An occurrence keeps its series and index when it gets a row of its own.
  const qint64 selectedSeries = fSelected >= 0 ? SeriesIDOf(fEvents[fSelected]) : 0;
  const int selectedOccurrence = fSelected >= 0 ? fEvents[fSelected].Index : -1;
  fEvents = std::move(aEvents);
  fSelected = -1;
  for (int i = 0; i < fEvents.size(); ++i)
    if (selectedSeries > 0 && SeriesIDOf(fEvents[i]) == selectedSeries && fEvents[i].Index == selectedOccurrence)
      fSelected = i;
  fDragIndex = -1;
  fDragMinutes = 0;
  Relayout();
  update();
}

// 0 when nothing is selected.
qint64 TCalendarDayView::SelectedTaskID() const { return fSelected >= 0 ? fEvents[fSelected].Task.task_id : 0; }

// Any index out of range deselects. selectionChanged is emitted only on an actual change.
void TCalendarDayView::SelectIndex(int aIndex) {
  const int next = aIndex >= 0 && aIndex < fEvents.size() ? aIndex : -1;
  if (next == fSelected)
    return;
  fSelected = next;
  update();
  emit selectionChanged();
}

// The width is kept at least 1 even when the widget is narrower than the ruler.
QRect TCalendarDayView::CellsRect() const {
  return QRect(kRulerWidth, 0, std::max(1, width() - kRulerWidth), YOfMinute(kDayMinutes));
}

int TCalendarDayView::YOfMinute(int aMinute) const { return aMinute * kSlotHeight / kSlotMinutes; }

// The inverse of YOfMinute, clamped so that positions above or below the grid map to 0 or
// kDayMinutes.
int TCalendarDayView::MinuteAt(int aY) const { return std::clamp(aY * kSlotMinutes / kSlotHeight, 0, kDayMinutes); }

// Rounds down to the start of the slot. The bottom edge is excluded, so the result is never the
// next day's midnight.
std::optional<QDateTime> TCalendarDayView::CellTimeAt(const QPoint &aPos) const {
  const QRect cells = CellsRect();
  if (!cells.contains(aPos) || aPos.y() >= YOfMinute(kDayMinutes))
    return std::nullopt;
  return WallTime(MinuteAt(aPos.y()) / kSlotMinutes * kSlotMinutes);
}

// fDay at 00:00, labelled UTC, is what AddWallMinutes expects as a wall clock; aMinutes then
// counts wall minutes from midnight.
QDateTime TCalendarDayView::WallTime(int aMinutes) const {
  return AddWallMinutes(QDateTime(fDay, QTime(0, 0), Qt::UTC), aMinutes, fZone);
}

// Every box spans at least kSnapMinutes, so a zero-length event still shows and can be grabbed.
std::pair<int, int> TCalendarDayView::EventMinutes(const TEventOccurrence &aEvent) const {
  const int start = MinuteOfDay(aEvent.Start.toTimeZone(fZone), fDay);
  int finish = MinuteOfDay(aEvent.Finish.toTimeZone(fZone), fDay);
  // An event in the hour the autumn switch repeats may end "before" it starts.
  if (finish < start + kSnapMinutes)
    finish = std::min(kDayMinutes, start + kSnapMinutes);
  return {start, finish};
}

// Sorts events by start, keeping list order for equal starts, then sweeps them in clusters. A
// cluster grows while the next event starts before the cluster's latest finish. Each event takes
// the first column whose last end is no later than its start, or opens a new column. Example: A
// 9:00–10:00, B 9:30–10:30, C 10:00–11:00. A goes to column 0. B goes to column 1, since column 0
// ends at 600 > 570. C goes to column 0, since 600 is not > 600. All three then share Columns = 2.
void TCalendarDayView::Relayout() {
  fLayout = QList<TLayout>(fEvents.size());
  QList<int> order(fEvents.size());
  for (int i = 0; i < order.size(); ++i)
    order[i] = i;
  QList<std::pair<int, int>> span(fEvents.size());
  for (int i = 0; i < fEvents.size(); ++i)
    span[i] = EventMinutes(fEvents[i]);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return span[a].first < span[b].first; });
  // Clusters of events that overlap one another share the width in columns.
  int clusterBegin = 0;
  while (clusterBegin < order.size()) {
    QList<int> columnEnds;
    int clusterEnd = clusterBegin;
    int clusterFinish = -1;
    while (clusterEnd < order.size() && (clusterEnd == clusterBegin || span[order[clusterEnd]].first < clusterFinish)) {
      const int e = order[clusterEnd];
      int col = 0;
      while (col < columnEnds.size() && columnEnds[col] > span[e].first)
        ++col;
      if (col == columnEnds.size())
        columnEnds.append(0);
      columnEnds[col] = span[e].second;
      fLayout[e].Column = col;
      clusterFinish = std::max(clusterFinish, span[e].second);
      ++clusterEnd;
    }
    for (int k = clusterBegin; k < clusterEnd; ++k)
      fLayout[order[k]].Columns = int(columnEnds.size());
    clusterBegin = clusterEnd;
  }
}

// While this event is dragged, a move shifts both ends, unclamped, so the box may run past the
// grid. A resize shifts only the finish, kept between start plus kSnapMinutes and midnight. The
// height is at least half a slot, and w - 2 leaves a gap between columns.
QRect TCalendarDayView::EventRect(int aIndex) const {
  if (aIndex < 0 || aIndex >= fEvents.size())
    return {};
  const QRect cells = CellsRect().adjusted(2, 0, -2, 0);
  const TLayout &l = fLayout[aIndex];
  const int w = std::max(1, cells.width() / l.Columns);
  auto [start, finish] = EventMinutes(fEvents[aIndex]);
  if (aIndex == fDragIndex) {
    if (fDragResize)
      finish = std::clamp(finish + fDragMinutes, start + kSnapMinutes, kDayMinutes);
    else {
      start += fDragMinutes;
      finish += fDragMinutes;
    }
  }
  const int top = YOfMinute(start);
  const int height = std::max(YOfMinute(finish) - top, kSlotHeight / 2);
  return QRect(cells.left() + l.Column * w, top, w - 2, height);
}

// paintEvent draws in index order, so the highest index is the one on top.
int TCalendarDayView::EventAt(const QPoint &aPos) const {
  // The last drawn lies on top.
  for (int i = int(fEvents.size()) - 1; i >= 0; --i)
    if (EventRect(i).contains(aPos))
      return i;
  return -1;
}

void TCalendarDayView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // Every colour from the look's palette, so that a skin change repaints
  // the day in that skin's colours.
  const TDayViewColours colours = DayViewColours(palette());
  p.fillRect(rect(), colours.Night);
  p.fillRect(QRect(0, 0, kRulerWidth, height()), colours.Ruler);
  const QRect cells = CellsRect();
  // Shades 08:00 to 18:00: the top is minute 480 and the height covers ten hours.
  p.fillRect(QRect(cells.left(), YOfMinute(8 * 60), cells.width(), YOfMinute(10 * 60)), colours.WorkingHours);
  // Hour lines cross the ruler; other slot lines start 12 pixels left of the ruler's edge. The
  // midnight line at the bottom gets no label.
  for (int m = 0; m <= kDayMinutes; m += kSlotMinutes) {
    const int y = YOfMinute(m);
    p.setPen(m % 60 == 0 ? colours.HourLine : colours.HalfHourLine);
    p.drawLine(m % 60 == 0 ? 0 : kRulerWidth - 12, y, width(), y);
    if (m == kDayMinutes)
      break;
    p.setPen(colours.RulerText);
    const QRect label(0, y + 1, kRulerWidth - 6, kSlotHeight - 2);
    p.drawText(label, Qt::AlignRight | Qt::AlignTop,
               m % 60 == 0 ? QTime(m / 60, 0).toString(QStringLiteral("HH:mm")) : QStringLiteral(":30"));
  }
  for (int i = 0; i < fEvents.size(); ++i) {
    const QRect r = EventRect(i);
    const TEventOccurrence &e = fEvents[i];
    const QColor label = LabelColourOf(e.Task.task_label_color);
    const QColor fill = label.isValid() ? label : colours.EventFill;
    p.setPen(QPen(i == fSelected ? colours.Selection : fill.darker(150), i == fSelected ? 3 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    p.setPen(ReadableTextOn(fill));
    // While dragged: the times it would get.
    const auto [start, finish] = Shifted(e, i == fDragIndex ? fDragMinutes : 0, !fDragResize);
    const QString times = start.toString(QStringLiteral("HH:mm")) + QStringLiteral("-") +
                          finish.toString(QStringLiteral("HH:mm"));
    int right = 4;
    if (e.Index >= 0) {
      // One of a series: the recurrence mark, struck through once changed on its own.
      const QRect mark(r.right() - 18, r.top() + 2, 14, 14);
      p.drawText(mark, Qt::AlignCenter, QStringLiteral("\u21BB"));
      if (e.Task.task_event_type == kEventTypeException)
        p.drawLine(mark.bottomLeft() + QPoint(2, -2), mark.topRight() + QPoint(-2, 2));
      right = 20;
    }
    p.drawText(r.adjusted(5, 2, -right, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               times + QLatin1Char(' ') + e.Task.task_caption);
  }
  // With nothing selected, a dotted frame shows that the view has keyboard focus.
  if (hasFocus() && fSelected < 0) {
    p.setPen(QPen(colours.Selection, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cells.adjusted(0, 0, -1, -1));
  }
}

// A left press selects the event under the cursor, or deselects on empty space, and arms a drag on
// it; fDragIndex is -1 when nothing was hit.
void TCalendarDayView::mousePressEvent(QMouseEvent *aEvent) {
  setFocus(Qt::MouseFocusReason);
  if (aEvent->button() != Qt::LeftButton)
    return;
  const QPoint pos = aEvent->position().toPoint();
  const int hit = EventAt(pos);
  SelectIndex(hit);
  fDragIndex = hit;
  // A resize when the press lands within kResizeGrip pixels of the box's bottom edge.
  fDragResize = hit >= 0 && pos.y() >= EventRect(hit).bottom() - kResizeGrip;
  fPressPos = pos;
  fDragMinutes = 0;
}

void TCalendarDayView::mouseMoveEvent(QMouseEvent *aEvent) {
  const QPoint pos = aEvent->position().toPoint();
  // Without a drag in progress, only the cursor changes, showing a vertical-size cursor over a
  // resize grip.
  if (fDragIndex < 0 || !(aEvent->buttons() & Qt::LeftButton)) {
    const int hit = EventAt(pos);
    setCursor(hit >= 0 && pos.y() >= EventRect(hit).bottom() - kResizeGrip ? Qt::SizeVerCursor : Qt::ArrowCursor);
    return;
  }
  // The pixel offset from the press becomes minutes, one kSlotHeight per kSlotMinutes, rounded to
  // the nearest multiple of kSnapMinutes. The view repaints only when that step changes.
  const double minutes = double(pos.y() - fPressPos.y()) * kSlotMinutes / kSlotHeight;
  const int snapped = int(std::lround(minutes / kSnapMinutes)) * kSnapMinutes;
  if (snapped != fDragMinutes) {
    fDragMinutes = snapped;
    update();
  }
}

void TCalendarDayView::mouseReleaseEvent(QMouseEvent *aEvent) {
  if (aEvent->button() != Qt::LeftButton || fDragIndex < 0)
    return;
  // The event stays where it was dropped while the form asks about it.
  if (fDragMinutes != 0)
    ShiftSelected(fDragMinutes, !fDragResize);
  fDragMinutes = 0;
  fDragIndex = -1;
  update();
}

void TCalendarDayView::mouseDoubleClickEvent(QMouseEvent *aEvent) {
  if (aEvent->button() != Qt::LeftButton)
    return;
  const int hit = EventAt(aEvent->position().toPoint());
  // Cancels the drag armed by the press that came before the double-click.
  fDragIndex = -1;
  if (hit >= 0) {
    SelectIndex(hit);
    emit editRequested(hit);
  }
}

// A move keeps the duration in real seconds between the original times. A resize that would end at
// or before the start is set to kSnapMinutes after it instead.
std::pair<QDateTime, QDateTime> TCalendarDayView::Shifted(const TEventOccurrence &aEvent, int aMinutes,
                                                          bool aMoveStart) const {
  const QDateTime start = aEvent.Start.toTimeZone(fZone);
  const QDateTime finish = aEvent.Finish.toTimeZone(fZone);
  if (aMinutes == 0)
    return {start, finish};
  if (aMoveStart) {
    const QDateTime newStart = AddWallMinutes(start, aMinutes, fZone);
    return {newStart, newStart.addSecs(start.secsTo(finish))};
  }
  QDateTime newFinish = AddWallMinutes(finish, aMinutes, fZone);
  if (newFinish <= start)
    newFinish = start.addSecs(kSnapMinutes * 60);
  return {start, newFinish};
}

// Only emits; fEvents is not changed here.
void TCalendarDayView::ShiftSelected(int aMinutes, bool aMoveStart) {
  if (fSelected < 0 || aMinutes == 0)
    return;
  const auto [start, finish] = Shifted(fEvents[fSelected], aMinutes, aMoveStart);
  emit eventChanged(fSelected, start.toUTC(), finish.toUTC());
}

bool TCalendarDayView::event(QEvent *aEvent) {
  if (aEvent->type() != QEvent::ToolTip)
    return QWidget::event(aEvent);
  // With no event under the cursor, the tip is hidden and the event is still consumed. Passing the
  // box rect keeps the tip up while the cursor stays inside it.
  auto *help = static_cast<QHelpEvent *>(aEvent);
  const int hit = EventAt(help->pos());
  if (hit < 0) {
    QToolTip::hideText();
    aEvent->ignore();
    return true;
  }
  const TEventOccurrence &e = fEvents[hit];
  QString text = QStringLiteral("%1\n%2-%3").arg(e.Task.task_caption,
                                                e.Start.toTimeZone(fZone).toString(QStringLiteral("HH:mm")),
                                                e.Finish.toTimeZone(fZone).toString(QStringLiteral("HH:mm")));
  if (!e.Task.task_location.isEmpty())
    text += QStringLiteral("\n") + e.Task.task_location;
  if (e.Task.task_event_type == kEventTypeException)
    text += QStringLiteral("\nOne occurrence of a series, changed on its own");
  else if (e.Index >= 0)
    text += QStringLiteral("\nOne occurrence of a series");
  QToolTip::showText(help->globalPos(), text, this, EventRect(hit));
  return true;
}

// Ctrl+Up/Down moves the selected event by one snap step, and Shift+Up/Down moves its end. Plain
// Up/Down steps the selection through list order, starting at the first or last entry when none is
// selected. Left/Right asks for another day, Home/End select the ends of the list, and Escape
// cancels a drag. Keys not handled go to QWidget unaccepted.
void TCalendarDayView::keyPressEvent(QKeyEvent *aEvent) {
  const Qt::KeyboardModifiers mods = aEvent->modifiers() & ~Qt::KeypadModifier;
  const int key = aEvent->key();
  const int step = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
  if (step != 0 && mods == Qt::ControlModifier) {
    ShiftSelected(step * kSnapMinutes, true);
  } else if (step != 0 && mods == Qt::ShiftModifier) {
    ShiftSelected(step * kSnapMinutes, false);
  } else if (step != 0 && mods == Qt::NoModifier) {
    if (!fEvents.isEmpty())
      SelectIndex(fSelected < 0 ? (step > 0 ? 0 : int(fEvents.size()) - 1)
                                : std::clamp(fSelected + step, 0, int(fEvents.size()) - 1));
  } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
    emit dayStepRequested(key == Qt::Key_Left ? -1 : 1);
  } else if ((key == Qt::Key_Home || key == Qt::Key_End) && mods == Qt::NoModifier && !fEvents.isEmpty()) {
    SelectIndex(key == Qt::Key_Home ? 0 : int(fEvents.size()) - 1);
  } else if (key == Qt::Key_Delete && mods == Qt::NoModifier && fSelected >= 0) {
    emit deleteRequested(fSelected);
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && fSelected >= 0) {
    emit editRequested(fSelected);
  } else if (key == Qt::Key_Escape && fDragIndex >= 0) {
    fDragIndex = -1;
    fDragMinutes = 0;
    update();
  } else {
    QWidget::keyPressEvent(aEvent);
    return;
  }
  aEvent->accept();
}

namespace {

// The calendar copies what the tree lends it: a drop never moves a node.
void TakeAsCopy(QDropEvent *aEvent) {
  // A copy action tells the source that nothing is to be removed from the tree.
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
}

} // namespace

void TCalendarDayView::dragEnterEvent(QDragEnterEvent *aEvent) {
  if (aEvent->mimeData()->hasFormat(TRecipeTreeModel::kMimeType))
    TakeAsCopy(aEvent);
}

// Accepted only over a slot with a time, so the cursor shows no drop over the ruler.
void TCalendarDayView::dragMoveEvent(QDragMoveEvent *aEvent) {
  if (aEvent->mimeData()->hasFormat(TRecipeTreeModel::kMimeType) && CellTimeAt(aEvent->position().toPoint()))
    TakeAsCopy(aEvent);
  else
    aEvent->ignore();
}

// The time is the start of the slot under the cursor. An event under it is reported by task ID and
// occurrence index, or 0 and -1 when there is none.
void TCalendarDayView::dropEvent(QDropEvent *aEvent) {
  const QPoint pos = aEvent->position().toPoint();
  const std::optional<QDateTime> time = CellTimeAt(pos);
  if (!time || !aEvent->mimeData()->hasFormat(TRecipeTreeModel::kMimeType)) {
    aEvent->ignore();
    return;
  }
  const int hit = EventAt(pos);
  TakeAsCopy(aEvent);
  emit nodesDropped(aEvent->mimeData(), aEvent->source(), *time, hit >= 0 ? fEvents[hit].Task.task_id : 0,
                    hit >= 0 ? fEvents[hit].Index : -1);
}
