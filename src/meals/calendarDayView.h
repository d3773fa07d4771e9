#pragma once
// The calendar's day view: the wall-clock hours of one day in half-hour cells
// beside a minute ruler, and the day's events on them, overlapping events
// side by side. It paints and reports; the calendar form stores.
#include "meals/calendarServices.h"

#include <QDate>
#include <QList>
#include <QMimeData>
#include <QTimeZone>
#include <QWidget>
#include <optional>

class TCalendarDayView : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSlotMinutes = 30;
  static constexpr int kSlotHeight = 24;
  static constexpr int kRulerWidth = 56;
  static constexpr int kSnapMinutes = 15;

  explicit TCalendarDayView(QWidget *aParent = nullptr);

  // The day shown, in the zone the events are shown in.
  void SetDay(const QDate &aDay, const QTimeZone &aZone);
  QDate Day() const { return fDay; }
  const QTimeZone &Zone() const { return fZone; }
  // The local day as a UTC range [from, to): 23 or 25 hours on a switch day.
  QDateTime DayStart() const;
  QDateTime DayEnd() const;

  // The occurrences to show; the selection stays on the same event when it is
  // still there.
  void SetEvents(QList<TEventOccurrence> aEvents);
  const QList<TEventOccurrence> &Events() const { return fEvents; }

  qint64 SelectedTaskID() const;
  int SelectedIndex() const { return fSelected; }
  void SelectIndex(int aIndex);

  // --- geometry, for the form and for tests
  // The rectangle of the time cells (everything right of the ruler).
  QRect CellsRect() const;
  // The wall-clock minute of the day (0 to 1440) at a height.
  int MinuteAt(int aY) const;
  int YOfMinute(int aMinute) const;
  // The start of the time cell under aPos; nullopt off the cells.
  std::optional<QDateTime> CellTimeAt(const QPoint &aPos) const;
  // The wall-clock time aMinutes after midnight of the day, in the zone; a
  // time the spring switch skips lands as far after it as it was after the gap start.
  QDateTime WallTime(int aMinutes) const;
  // Index of the event drawn under aPos; -1 when none.
  int EventAt(const QPoint &aPos) const;
  QRect EventRect(int aIndex) const;
  // The wall-clock minutes an occurrence covers on the day shown (clipped).
  std::pair<int, int> EventMinutes(const TEventOccurrence &aEvent) const;

  QSize sizeHint() const override;

signals:
  // Event aIndex (of Events()) moved or resized to a new UTC range.
  void eventChanged(int aIndex, const QDateTime &aStart, const QDateTime &aFinish);
  void deleteRequested(int aIndex);
  void editRequested(int aIndex);
  // Tree nodes dropped on a cell (aTaskID: the event under the drop, 0 none;
  // aOccurrence: which occurrence of it, -1 a single event).
  void nodesDropped(const QMimeData *aData, QObject *aSource, const QDateTime &aTime, qint64 aTaskID,
                    int aOccurrence = -1);
  void selectionChanged();
  // Left / Right past the ends of the day's events: the next or previous day.
  void dayStepRequested(int aDays);

protected:
  bool event(QEvent *aEvent) override; // tooltips: the event under the mouse
  void paintEvent(QPaintEvent *aEvent) override;
  void mousePressEvent(QMouseEvent *aEvent) override;
  void mouseMoveEvent(QMouseEvent *aEvent) override;
  void mouseReleaseEvent(QMouseEvent *aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *aEvent) override;
  void keyPressEvent(QKeyEvent *aEvent) override;
  void dragEnterEvent(QDragEnterEvent *aEvent) override;
  void dragMoveEvent(QDragMoveEvent *aEvent) override;
  void dropEvent(QDropEvent *aEvent) override;

private:
  struct TLayout {
    int Column = 0;
    int Columns = 1;
  };
  void Relayout();
  // Moves (aMoveStart) or resizes the selected event by wall-clock minutes.
  void ShiftSelected(int aMinutes, bool aMoveStart);
  // An event's local start and finish moved or resized so.
  std::pair<QDateTime, QDateTime> Shifted(const TEventOccurrence &aEvent, int aMinutes, bool aMoveStart) const;

  QDate fDay;
  QTimeZone fZone;
  QList<TEventOccurrence> fEvents;
  QList<TLayout> fLayout;
  int fSelected = -1;
  // Mouse drag of an event: its index, resize or move, the press point and
  // the minutes the drag has shifted so far.
  int fDragIndex = -1;
  bool fDragResize = false;
  QPoint fPressPos;
  int fDragMinutes = 0;
};
