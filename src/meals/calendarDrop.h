#pragma once
// What a drop of tree nodes on the calendar's day view stores: the event
// (new or the one dropped on) and its event meal filled with the nodes.
#include "meals/calendarServices.h"
#include "shell/unitDataModules.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One dragged tree node, in selection order.
struct TCalendarDropNode {
  qint64 ID = 0;
  int Type = 0; // recipe_type: 1 recipe, 2 document, 3 meal
  QString Title;
};

// The meal yield a new meal starts with: "Override.Yield" while the override
// is on, else 100.
int DefaultMealYield(const TDataModules &aModules);

// Stores a drop at aDropTime (any zone) onto event aTargetTaskID (0: none,
// a new event is made) in one transaction. Returns the event's id; 0 when
// nothing was stored (a failed write is reported by the store and rolled
// back; a recipe that cannot be scaled to the event meal is named to the
// user; a missing target ends the drop silently).
qint64 DropOnCalendar(const TDataModules &aModules, const QList<TCalendarDropNode> &aNodes, const QDateTime &aDropTime,
                      qint64 aTargetTaskID);
// The same onto the occurrence aTarget as the day view shows it. An
// occurrence of a series first gets a row of its own with its own copy of
// the event meal (SaveOccurrence), so the drop changes that occurrence only;
// all in one transaction. Returns the id of the row that took the drop.
qint64 DropOnCalendar(const TDataModules &aModules, const QList<TCalendarDropNode> &aNodes, const QDateTime &aDropTime,
                      const TEventOccurrence &aTarget);
