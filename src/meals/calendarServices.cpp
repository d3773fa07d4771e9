/*
 * Expands recurring calendar events, whose recurrence info holds a rule line plus EXDATE lines,
 * into occurrences in the calendar zone's wall-clock time. Edits to one occurrence become
 * exception rows tied to their series by parent id and recurrence index. ExpandOccurrences is the
 * shared read path for the week agenda and the iCalendar export. SaveOccurrence, DeleteOccurrence,
 * SaveSeries and DeleteSeries keep series rows, exception rows and EXDATE lines consistent, and
 * use one transaction wherever several rows change. A changed rule or start goes through
 * PlanSeriesChange, which maps each exception and EXDATE onto the new rule. CalendarIcs writes
 * series, RECURRENCE-ID overrides, EXDATEs and a VTIMEZONE built from Qt's tz data.
 */
#include "meals/calendarServices.h"

#include "meals/recurrenceRule.h"
#include "meals/unitDlgEventEditor.h"
#include "model/classRecipe.h"
#include "model/recipeHtml.h"
#include "model/uiService.h"
#include "model/unitStrUtils.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/taskStore.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <functional>
#include <memory>

using vlk::HtmlEscape;
using vlk::TDM_Tolvane_Task_Rec;

// The instant of a wall-clock time in aZone: in the repeated autumn hour
// the first, in the spring gap the time moved on by the gap.
QDateTime WallClockToUtc(const QDate &aDate, const QTime &aTime, const QTimeZone &aZone) {
  // The wall-clock time is first read as if it were UTC. The zone's offsets a day before and a day
  // after then give at most two candidate instants. A candidate counts only if the zone really has
  // that offset at that instant. Example: a zone going from +1h to +2h at 01:00 UTC. For 02:30 on
  // the autumn day back, both 00:30 and 01:30 UTC check out, and the earlier one wins.
  const QDateTime naive(aDate, aTime, Qt::UTC);
  const int before = aZone.offsetFromUtc(naive.addDays(-1));
  const int after = aZone.offsetFromUtc(naive.addDays(1));
  QDateTime best;
  for (int offset : {before, after}) {
    const QDateTime utc = naive.addSecs(-offset);
    if (aZone.offsetFromUtc(utc) == offset && (!best.isValid() || utc < best))
      best = utc;
  }
  // When neither candidate checks out, the time lies in the spring gap. The pre-gap offset is then
  // used. In the example zone, 02:30 becomes 01:30 UTC, which is 03:30 local.
  return best.isValid() ? best : naive.addSecs(-before);
}

namespace {

// A runaway rule (FREQ=SECONDLY without an end) stops here.
constexpr int kMaxOccurrences = 100000;

// Deleters so that unique_ptr releases libical objects with libical's own free functions.
struct TIterFree {
  void operator()(icalrecur_iterator *aIt) const { icalrecur_iterator_free(aIt); }
};
struct TComponentFree {
  void operator()(icalcomponent *aComp) const { icalcomponent_free(aComp); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

// EXDATE values are stored as UTC instants with a literal Z and second precision.
const QString kUtcStamp = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");

// The rule of a recurrence info: its RRULE line (the prefix optional).
QByteArray RuleText(const QString &aInfo) {
  for (const QString &line : aInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString l = line.trimmed();
    if (l.startsWith(QLatin1String("RRULE:")))
      return l.mid(6).toUtf8();
    if (!l.startsWith(QLatin1String("EXDATE:")))
      return l.toUtf8();
  }
  return {};
}

// The original starts (UTC) of the occurrences a series no longer shows
// itself: deleted, or replaced by an exception row.
QList<QDateTime> ExcludedStarts(const QString &aInfo) {
  QList<QDateTime> out;
  for (const QString &line : aInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString l = line.trimmed();
    if (!l.startsWith(QLatin1String("EXDATE:")))
      continue;
    for (const QString &v : l.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      // The format parses the Z as a literal only, so the result is local time. setTimeSpec then
      // reinterprets the same fields as UTC. Values that fail to parse are skipped silently.
      QDateTime at = QDateTime::fromString(v.trimmed(), kUtcStamp);
      at.setTimeSpec(Qt::UTC);
      if (at.isValid())
        out << at;
    }
  }
  return out;
}

// A wall-clock time of the zone, floating; its TZID parameter says which.
icaltimetype IcalWall(const QDateTime &aAt, const QTimeZone &aZone) {
  // Only the fields are filled and no zone is attached, so libical treats the value as floating.
  const QDateTime local = aAt.toTimeZone(aZone);
  icaltimetype t = icaltime_null_time();
  t.year = local.date().year();
  t.month = local.date().month();
  t.day = local.date().day();
  t.hour = local.time().hour();
  t.minute = local.time().minute();
  t.second = local.time().second();
  return t;
}

// Calls aVisit(index, start) for each occurrence of aTask's rule, in its
// zone's wall-clock time, until aVisit returns false. The rule is read as
// floating time so that daylight saving never shifts the hour.
void ForEachOccurrence(const TDM_Tolvane_Task_Rec &aTask, const QTimeZone &aZone,
                       const std::function<bool(int, const QDateTime &)> &aVisit) {
  const QByteArray rule = RuleText(aTask.task_recurrence_info);
  if (rule.isEmpty() || !aTask.task_started.isValid())
    return;
  // libical keeps a global error number after a failed parse, so it is cleared before the next
  // libical call.
  const icalrecurrencetype recur = icalrecurrencetype_from_string(rule.constData());
  if (recur.freq == ICAL_NO_RECURRENCE) {
    icalerror_clear_errno();
    aVisit(0, aTask.task_started.toUTC()); // an unreadable rule leaves a single event
    return;
  }
  // The iterator starts from the task's start as floating wall time. Each generated time is then
  // mapped to UTC with the offset of its own date.
  std::unique_ptr<icalrecur_iterator, TIterFree> it(
      icalrecur_iterator_new(recur, IcalWall(aTask.task_started, aZone)));
  if (!it) {
    icalerror_clear_errno();
    aVisit(0, aTask.task_started.toUTC());
    return;
  }
  // The index counts every occurrence the rule generates, EXDATE'd ones included. That makes it
  // the recurrence index exception rows store, and it stays stable when occurrences are deleted.
  for (int index = 0; index < kMaxOccurrences; ++index) {
    const icaltimetype next = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(next))
      break;
    const QDateTime at =
        WallClockToUtc(QDate(next.year, next.month, next.day), QTime(next.hour, next.minute, next.second), aZone);
    if (!aVisit(index, at))
      break;
  }
}

// Overlap within the half-open range [aFrom, aTo). The aStart >= aFrom term keeps a zero-length
// event at 10:00 in a range from 10:00. An event that ends exactly at aFrom and started before it
// is left out.
bool Overlaps(const QDateTime &aStart, const QDateTime &aFinish, const QDateTime &aFrom, const QDateTime &aTo) {
  return aStart < aTo && (aFinish > aFrom || aStart >= aFrom);
}

// One hash key per (series, index) pair. Indices 0 to 1000002 give distinct keys for each parent.
// ForEachOccurrence never yields an index at or above kMaxOccurrences.
qint64 ExceptionKey(qint64 aParent, qint64 aIndex) { return aParent * 1000003 + aIndex; }

// Up to ten significant digits, so 4 prints as "4" and 2.5 as "2.5".
QString Number(double aValue) { return QString::number(aValue, 'g', 10); }

// The event meal's recipes with their portions, one a line, then its
// serving unit; empty when the event has no meal or it is gone.
class TMealTexts {
public:
  TMealTexts(vlk::TdmTolvRec &aDb, const QString &aDefaultUnit) : fDb(aDb), fDefaultUnit(aDefaultUnit) {}
  // Results are cached per instance, empty ones included, so a missing meal is looked up once per
  // export or agenda. A line reads like "Soup: 4 portions".
  QString Text(qint64 aMealID) {
    if (aMealID <= 0)
      return {};
    const auto found = fCache.constFind(aMealID);
    if (found != fCache.constEnd())
      return *found;
    QString text;
    vlk::TTolvaneRecipeMenu meal;
    if (fDb.RecipeIDExists(aMealID) && fDb.FetchMeal(meal, aMealID)) {
      QStringList lines;
      for (int i = 0; i < meal.Recipes().Count(); ++i) {
        const vlk::TTolvaneRecipe *r = meal.Recipes().Items(i);
        lines << QStringLiteral("%1: %2 portions").arg(r->Title(), Number(r->Yield()));
      }
      // A meal stores no unit when it has the kitchen's default.
      const QString unit = meal.ServingUnitName.trimmed().isEmpty() ? fDefaultUnit : meal.ServingUnitName;
      if (!unit.isEmpty())
        lines << QStringLiteral("Serving unit: %1").arg(unit);
      text = lines.join(QLatin1Char('\n'));
    }
    fCache.insert(aMealID, text);
    return text;
  }

private:
  vlk::TdmTolvRec &fDb;
  QString fDefaultUnit;
  QHash<qint64, QString> fCache;
};


} // namespace

// Iteration stops once aIndex is reached. The result is invalid when the rule has fewer
// occurrences, or when the task has no rule or no valid start.
QDateTime OccurrenceStart(const TDM_Tolvane_Task_Rec &aTask, int aIndex, const QTimeZone &aZone) {
  QDateTime found;
  ForEachOccurrence(aTask, aZone, [&](int aI, const QDateTime &aAt) {
    if (aI == aIndex)
      found = aAt;
    return aI < aIndex;
  });
  return found;
}

// Three kinds of rows are handled. Exception rows appear at their own times with their stored
// index. Series rows are expanded. Other rows appear once with index -1.
QList<TEventOccurrence> ExpandOccurrences(const QList<TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom,
                                          const QDateTime &aTo, const QTimeZone &aZone) {
  // Exception keys are collected in a first pass, so a series skips every replaced occurrence
  // whatever the order of aTasks.
  QSet<qint64> exceptions;
  for (const auto &t : aTasks)
    if (t.task_event_type == kEventTypeException && t.task_parent_id > 0)
      exceptions.insert(ExceptionKey(t.task_parent_id, t.task_recurrence_index));

  QList<TEventOccurrence> out;
  for (const auto &t : aTasks) {
    if (t.task_event_type == kEventTypeException && t.task_parent_id > 0) {
      if (Overlaps(t.task_started, t.task_finished, aFrom, aTo))
        out.append({t, t.task_started, t.task_finished, int(t.task_recurrence_index)});
    } else if (!t.task_recurrence_info.trimmed().isEmpty()) {
      // Every occurrence gets the duration of the series row's own start and finish.
      const qint64 length = t.task_started.secsTo(t.task_finished);
      const QList<QDateTime> excluded = ExcludedStarts(t.task_recurrence_info);
      ForEachOccurrence(t, aZone, [&](int aIndex, const QDateTime &aAt) {
        // Occurrences come in start order, so the first one at or after aTo ends the expansion.
        if (aAt >= aTo)
          return false;
        const QDateTime finish = aAt.addSecs(length);
        if (Overlaps(aAt, finish, aFrom, aTo) && !exceptions.contains(ExceptionKey(t.task_id, aIndex)) &&
            !excluded.contains(aAt))
          out.append({t, aAt, finish, aIndex});
        return true;
      });
    } else if (Overlaps(t.task_started, t.task_finished, aFrom, aTo)) {
      out.append({t, t.task_started, t.task_finished, -1});
    }
  }
  // Ordered by start, with task id breaking ties. The order is therefore the same whatever the
  // order the rows were fetched in.
  std::stable_sort(out.begin(), out.end(), [](const TEventOccurrence &a, const TEventOccurrence &b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Task.task_id < b.Task.task_id;
  });
  return out;
}

// True only for an occurrence generated from a series rule. Single events carry index -1, and
// exception rows are rows of their own.
bool IsPlainOccurrence(const TEventOccurrence &aOcc) {
  return aOcc.Index >= 0 && aOcc.Task.task_event_type != kEventTypeException;
}

// An exception reports its parent, so actions on "the series" reach the same row from any
// occurrence.
qint64 SeriesIDOf(const TEventOccurrence &aOcc) {
  return aOcc.Task.task_event_type == kEventTypeException && aOcc.Task.task_parent_id > 0 ? aOcc.Task.task_parent_id
                                                                                          : aOcc.Task.task_id;
}

namespace {

// A copy of the edited values as a new row. Id 0 makes it an insert, and the copy points to the
// series and keeps the occurrence's index. It has no rule, and its meal is cleared here because
// SaveOccurrence gives it its own meal copy.
TDM_Tolvane_Task_Rec NewException(const TEventOccurrence &aOcc, TDM_Tolvane_Task_Rec aRow) {
  aRow.task_id = 0;
  aRow.task_event_type = kEventTypeException;
  aRow.task_parent_id = aOcc.Task.task_id;
  aRow.task_recurrence_index = aOcc.Index;
  aRow.task_recurrence_info.clear();
  aRow.task_mealid = 0;
  return aRow;
}

// Marks the occurrence starting at aStart as no longer the series' own: the
// series row is always read with its occurrences, so it hides the original
// even when the exception row lies outside the range read.
bool ExcludeFromSeries(vlk::TdmTolvRec &aDb, qint64 aSeriesID, const QDateTime &aStart) {
  TDM_Tolvane_Task_Rec series;
  if (!aDb.FetchTask(series, aSeriesID))
    return false;
  // An instant already excluded returns true without a write, so calling this twice is harmless.
  if (ExcludedStarts(series.task_recurrence_info).contains(aStart))
    return true;
  QString info = series.task_recurrence_info.trimmed();
  // The info is normalised to start with the RRULE prefix before an EXDATE line is appended.
  if (!info.startsWith(QLatin1String("RRULE:")))
    info.prepend(QLatin1String("RRULE:"));
  series.task_recurrence_info = info + QStringLiteral("\nEXDATE:") + aStart.toUTC().toString(kUtcStamp);
  return aDb.UpdateTask(series);
}

} // namespace

// Single events and exception rows are updated in place. A plain occurrence becomes a new
// exception row inside one transaction.
bool SaveOccurrence(vlk::TdmTolvRec &aDb, const TEventOccurrence &aOcc, TDM_Tolvane_Task_Rec aEdited,
                    TDM_Tolvane_Task_Rec *aStored) {
  if (!IsPlainOccurrence(aOcc)) {
    if (!aDb.UpdateTask(aEdited))
      return false;
    return !aStored || aDb.FetchTask(*aStored, aEdited.task_id);
  }
  vlk::TSqlTransaction trans(aDb);
  if (!trans.Active())
    return false;
  TDM_Tolvane_Task_Rec row = NewException(aOcc, aEdited);
  const qint64 meal = aOcc.Task.task_mealid;
  bool ok = true;
  // Only an existing meal is duplicated. Otherwise the exception keeps the meal id 0 set by
  // NewException.
  if (meal > 0 && aDb.RecipeIDExists(meal)) {
    row.task_mealid = aDb.DuplicateMeal(meal, aDb.MenuEventsID(), QString(), true);
    ok = row.task_mealid > 0;
  }
  // The post hook writes the caption and times into the meal copy.
  ok = ok && aDb.NewTask(row, false) && aDb.TaskAfterPost(row.task_id) &&
       ExcludeFromSeries(aDb, aOcc.Task.task_id, aOcc.Start);
  // A failure at any step rolls back all of them: meal copy, new row and the series' EXDATE.
  if (!ok) {
    trans.Rollback();
    return false;
  }
  if (!trans.Commit())
    return false;
  // After a successful commit, a failed re-read still returns false although the change is stored.
  return !aStored || aDb.FetchTask(*aStored, row.task_id);
}

bool DeleteOccurrence(vlk::TdmTolvRec &aDb, const TEventOccurrence &aOcc) {
  // A changed occurrence's original is already hidden by its series.
  if (!IsPlainOccurrence(aOcc))
    return aDb.DeleteTask(aOcc.Task.task_id);
  // A plain occurrence has no row of its own, so only an EXDATE is added to its series.
  return ExcludeFromSeries(aDb, aOcc.Task.task_id, aOcc.Start);
}

bool DeleteSeries(vlk::TdmTolvRec &aDb, qint64 aSeriesID) {
  // A changed occurrence may have been moved before its series' start.
  QList<TDM_Tolvane_Task_Rec> exceptions;
  // Children are fetched by parent id rather than by date. The transaction starts only after this
  // read.
  if (!aDb.Tasks().FetchChildTasks(aSeriesID, exceptions))
    return false;
  vlk::TSqlTransaction trans(aDb);
  if (!trans.Active())
    return false;
  // Every exception row goes first, then the series. Any failed delete rolls back all deletes.
  for (const auto &t : exceptions)
    if (!aDb.DeleteTask(t.task_id)) {
      trans.Rollback();
      return false;
    }
  if (!aDb.DeleteTask(aSeriesID)) {
    trans.Rollback();
    return false;
  }
  return trans.Commit();
}

namespace {

// A wall-clock time of aZone as a zone-less value, for wall-clock arithmetic.
QDateTime Naive(const QDateTime &aAt, const QTimeZone &aZone) {
  // The UTC spec is only a zone-less carrier. addSecs on it then never crosses a daylight-saving
  // jump.
  const QDateTime local = aAt.toTimeZone(aZone);
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

// Shifts by wall-clock seconds. An 18:00 start moved by 3600 s stays 19:00 local on both sides of
// a daylight-saving change.
QDateTime ShiftWallClock(const QDateTime &aAt, qint64 aSecs, const QTimeZone &aZone) {
  const QDateTime naive = Naive(aAt, aZone).addSecs(aSecs);
  return WallClockToUtc(naive.date(), naive.time(), aZone);
}

// What a changed series row does to the rows and lines of its old form.
struct TSeriesPlan {
  QString Info;                     // the new recurrence info, EXDATE lines included
  QList<std::pair<qint64, int>> Reindexed; // changed occurrences kept: id, new index
  QList<qint64> Dropped;            // changed occurrences no longer on the series
};

// Fills aOld with the stored series row. It maps each exception row and EXDATE of the old rule
// onto the occurrences of the new rule in aSeries: kept, reindexed or dropped. Example: moving a
// weekly series one week later gives shift = 7 days. An exception at old index 3 then lands on new
// index 2 and is listed as Reindexed.
bool PlanSeriesChange(vlk::TdmTolvRec &aDb, const TDM_Tolvane_Task_Rec &aSeries, TDM_Tolvane_Task_Rec &aOld,
                      TSeriesPlan &aPlan) {
  if (!aDb.FetchTask(aOld, aSeries.task_id))
    return false;
  QList<TDM_Tolvane_Task_Rec> exceptions;
  if (!aDb.Tasks().FetchChildTasks(aSeries.task_id, exceptions))
    return false;
  const QByteArray rule = RuleText(aSeries.task_recurrence_info);
  const QList<QDateTime> excluded = ExcludedStarts(aOld.task_recurrence_info);
  // Only the rule text and the start decide whether the occurrences changed. A new finish alone
  // keeps every index.
  if (rule == RuleText(aOld.task_recurrence_info) && aSeries.task_started == aOld.task_started) {
    // Same occurrences: every line and row stays as it is.
    aPlan.Info = aOld.task_recurrence_info;
    return true;
  }
  const QTimeZone zone = aDb.CalendarTimeZone();
  // The shift is measured in wall-clock time, so a series moved across a daylight-saving change
  // keeps its local hours.
  const qint64 shift = Naive(aOld.task_started, zone).secsTo(Naive(aSeries.task_started, zone));
  // The old starts of the changed occurrences.
  int lastIndex = -1;
  for (const auto &e : exceptions)
    lastIndex = std::max(lastIndex, int(e.task_recurrence_index));
  QHash<int, QDateTime> oldStarts;
  // The old rule only needs enumerating up to the highest exception index.
  ForEachOccurrence(aOld, zone, [&](int aIndex, const QDateTime &aAt) {
    oldStarts.insert(aIndex, aAt);
    return aIndex < lastIndex;
  });
  // Where each would be now, and which occurrences of the new rule are there.
  QList<QDateTime> wanted;
  for (const auto &e : exceptions)
    if (oldStarts.contains(int(e.task_recurrence_index)))
      wanted << ShiftWallClock(oldStarts.value(int(e.task_recurrence_index)), shift, zone);
  for (const QDateTime &at : excluded)
    wanted << ShiftWallClock(at, shift, zone);
  // Keys are milliseconds since the epoch, so instants match whatever their time spec.
  QHash<qint64, int> newIndex; // start (ms since the epoch): index
  if (!rule.isEmpty() && !wanted.isEmpty()) {
    // The new rule is enumerated only up to the latest instant that any exception or EXDATE needs.
    const QDateTime last = *std::max_element(wanted.cbegin(), wanted.cend());
    ForEachOccurrence(aSeries, zone, [&](int aIndex, const QDateTime &aAt) {
      if (aAt > last)
        return false;
      newIndex.insert(aAt.toMSecsSinceEpoch(), aIndex);
      return true;
    });
  }
  QList<QDateTime> exdates;
  QSet<qint64> replaced; // old starts of the changed occurrences
  for (const auto &e : exceptions) {
    const int index = int(e.task_recurrence_index);
    const auto old = oldStarts.constFind(index);
    // An exception whose index lies past the end of the old rule has no old start and ends up in
    // Dropped.
    const QDateTime now = old != oldStarts.constEnd() ? ShiftWallClock(*old, shift, zone) : QDateTime();
    if (old != oldStarts.constEnd())
      replaced.insert(old->toMSecsSinceEpoch());
    const auto found = now.isValid() ? newIndex.constFind(now.toMSecsSinceEpoch()) : newIndex.constEnd();
    if (found == newIndex.constEnd()) {
      aPlan.Dropped << e.task_id;
      continue;
    }
    if (*found != index)
      aPlan.Reindexed.append({e.task_id, *found});
    // A kept exception's new instant becomes an EXDATE, so the series does not also show that
    // occurrence.
    exdates << now;
  }
  // A deleted occurrence stays deleted where the new rule still has it.
  for (const QDateTime &at : excluded) {
    const QDateTime now = ShiftWallClock(at, shift, zone);
    // EXDATEs that belonged to changed occurrences are skipped here. Their exceptions already
    // decided them above.
    if (!replaced.contains(at.toMSecsSinceEpoch()) && newIndex.contains(now.toMSecsSinceEpoch()))
      exdates << now;
  }
  // The list is sorted first so that unique can drop an instant added twice.
  std::sort(exdates.begin(), exdates.end());
  exdates.erase(std::unique(exdates.begin(), exdates.end()), exdates.end());
  // An empty new rule leaves Info empty, and SaveSeries stores the row as a single event. newIndex
  // is then empty, so every exception lands in Dropped.
  if (rule.isEmpty())
    return true;
  aPlan.Info = QStringLiteral("RRULE:") + QString::fromUtf8(rule);
  for (const QDateTime &at : exdates)
    aPlan.Info += QStringLiteral("\nEXDATE:") + at.toUTC().toString(kUtcStamp);
  return true;
}

} // namespace

// Returns -1 when the rows cannot be read, otherwise how many changed occurrences the save would
// remove. No rows are written.
int SeriesChangeDrops(vlk::TdmTolvRec &aDb, const TDM_Tolvane_Task_Rec &aSeries) {
  TDM_Tolvane_Task_Rec old;
  TSeriesPlan plan;
  return PlanSeriesChange(aDb, aSeries, old, plan) ? int(plan.Dropped.size()) : -1;
}

bool SaveSeries(vlk::TdmTolvRec &aDb, const TDM_Tolvane_Task_Rec &aSeries, bool aAsk) {
  TDM_Tolvane_Task_Rec old;
  TSeriesPlan plan;
  if (!PlanSeriesChange(aDb, aSeries, old, plan))
    return false;
  // The default answer is No. Declining returns false before anything is written.
  if (aAsk && !plan.Dropped.isEmpty()) {
    const int n = int(plan.Dropped.size());
    const QString text =
        (n == 1 ? QStringLiteral("1 occurrence of \"%1\" that was changed on its own no longer falls on the series "
                                 "and will be deleted with its meal.")
                      .arg(old.task_caption)
                : QStringLiteral("%1 occurrences of \"%2\" that were changed on their own no longer fall on the "
                                 "series and will be deleted with their meals.")
                      .arg(n)
                      .arg(old.task_caption)) +
        QStringLiteral("\n\nSave the series?");
    if (vlk::Ui().AskYesNo(text, true, vlk::TModalResult::No) != vlk::TModalResult::Yes)
      return false;
  }
  TDM_Tolvane_Task_Rec series = aSeries;
  series.task_recurrence_info = plan.Info;
  // The event type follows the plan, so a rule cleared in the editor turns the series into a
  // single event.
  series.task_event_type = plan.Info.isEmpty() ? kEventTypeSingle : kEventTypePattern;
  vlk::TSqlTransaction trans(aDb);
  if (!trans.Active())
    return false;
  bool ok = aDb.UpdateTask(series);
  // The chain of ok values skips every later fetch, update and delete after the first failure. The
  // whole transaction is then rolled back.
  for (const auto &[id, index] : plan.Reindexed) {
    TDM_Tolvane_Task_Rec e;
    ok = ok && aDb.FetchTask(e, id);
    e.task_recurrence_index = index;
    ok = ok && aDb.UpdateTask(e);
  }
  for (const qint64 id : plan.Dropped)
    ok = ok && aDb.DeleteTask(id);
  if (!ok) {
    trans.Rollback();
    return false;
  }
  return trans.Commit();
}

bool MoveSeries(vlk::TdmTolvRec &aDb, const TEventOccurrence &aOcc, const QDateTime &aStart,
                const QDateTime &aFinish) {
  TDM_Tolvane_Task_Rec series;
  if (!aDb.FetchTask(series, SeriesIDOf(aOcc)))
    return false;
  const QTimeZone zone = aDb.CalendarTimeZone();
  const qint64 shift = Naive(aOcc.Start, zone).secsTo(Naive(aStart, zone));
  series.task_started = ShiftWallClock(series.task_started, shift, zone);
  series.task_finished = series.task_started.addSecs(aStart.secsTo(aFinish));
  return SaveSeries(aDb, series);
}

// Set at start-up or by a test; read only when " Open Meal " is pressed.
static TOpenEventMealHandler gOpenEventMeal;

// An empty handler means an OpenMeal outcome without tabs opens nothing.
void SetOpenEventMealHandler(TOpenEventMealHandler aHandler) { gOpenEventMeal = std::move(aHandler); }

// Same as the full overload, with no tabs.
bool EditCalendarEvent(QWidget *aParent, const TDataModules &aModules, TDM_Tolvane_Task_Rec &aTask,
                       qint64 aTabType) {
  return EditCalendarEvent(aParent, aModules, aTask, aTabType, nullptr);
}

// Returns true only when the dialog stored the event. aTask then holds the stored row.
bool EditCalendarEvent(QWidget *aParent, const TDataModules &aModules, TDM_Tolvane_Task_Rec &aTask,
                       qint64 aTabType, TfrmTabs *aTabs) {
  if (!aModules.dmTolvRec)
    return false;
  TdlgCustomMealScheduleEventEditor dlg(aParent, *aModules.dmTolvRec, aTask, aTabType);
  vlk::Ui().ExecDialog(&dlg);
  switch (dlg.Outcome()) {
  case TdlgCustomMealScheduleEventEditor::Stored:
    aTask = dlg.Task();
    return true;
  case TdlgCustomMealScheduleEventEditor::StoredOpenMeal:
    aTask = dlg.Task();
    // The stored event's messages first, so the tab reads the meal as saved.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // With neither tabs nor a handler, the event is stored but no meal is opened.
    if (aTabs)
      aTabs->NewTab(nullptr, TAB_MENUEVENT_ID, dlg.MealID(), 0, QString(), true, aTask.task_id);
    else if (gOpenEventMeal)
      gOpenEventMeal(aTask.task_id, dlg.MealID());
    return true;
  default:
    return false;
  }
}

namespace {

// The fields the editor changes, to tell an edit from an OK on nothing.
bool SameEdit(const TDM_Tolvane_Task_Rec &a, const TDM_Tolvane_Task_Rec &b) {
  return a.task_caption == b.task_caption && a.task_location == b.task_location && a.task_message == b.task_message &&
         a.task_started == b.task_started && a.task_finished == b.task_finished && a.task_options == b.task_options &&
         a.task_state == b.task_state && a.task_label_color == b.task_label_color &&
         a.task_reminder_mbs == b.task_reminder_mbs;
}

} // namespace

// The dialog shows the occurrence's own times and returns its result without storing. Delete, save
// or save-and-open are then carried out here through the occurrence functions above.
bool EditOccurrence(QWidget *aParent, const TDataModules &aModules, const TEventOccurrence &aOcc, TfrmTabs *aTabs) {
  if (!aModules.dmTolvRec)
    return false;
  vlk::TdmTolvRec &db = *aModules.dmTolvRec;
  TDM_Tolvane_Task_Rec shown = aOcc.Task;
  shown.task_started = aOcc.Start;
  shown.task_finished = aOcc.Finish;
  TdlgCustomMealScheduleEventEditor dlg(aParent, db, shown, kCalendarTabType,
                                        TdlgCustomMealScheduleEventEditor::ReturnEdits);
  vlk::Ui().ExecDialog(&dlg);
  switch (dlg.Outcome()) {
  case TdlgCustomMealScheduleEventEditor::DeleteAsked:
    return DeleteOccurrence(db, aOcc);
  case TdlgCustomMealScheduleEventEditor::Edited:
    // The result is compared with the shown occurrence, so an unchanged OK creates no exception
    // row.
    if (SameEdit(dlg.Task(), shown))
      return false;
    return SaveOccurrence(db, aOcc, dlg.Task());
  case TdlgCustomMealScheduleEventEditor::EditedOpenMeal: {
    // Stored first, so the tab shows this occurrence's own copy of the meal.
    TDM_Tolvane_Task_Rec stored;
    if (!SaveOccurrence(db, aOcc, dlg.Task(), &stored))
      return false;
    QCoreApplication::processEvents();
    // The meal is opened only when the stored row has one.
    if (stored.task_mealid > 0) {
      if (aTabs)
        aTabs->NewTab(nullptr, TAB_MENUEVENT_ID, stored.task_mealid, 0, QString(), true, stored.task_id);
      else if (gOpenEventMeal)
        gOpenEventMeal(stored.task_id, stored.task_mealid);
    }
    return true;
  }
  default:
    return false;
  }
}

void InstallEventEditor(const TDataModules &aModules) {
  if (!aModules.dmTolvRec)
    return;
  // aModules is captured by value for the handler's lifetime. The editor opens with no parent and
  // the meal tab type.
  aModules.dmTolvRec->SetTaskDialogHandler([aModules](TDM_Tolvane_Task_Rec &aTask) {
    return EditCalendarEvent(nullptr, aModules, aTask, kMealTabType);
  });
}

namespace {

// Seconds precision in UTC. Milliseconds are dropped.
icaltimetype IcalUtc(const QDateTime &aAt) {
  return icaltime_from_timet_with_zone(time_t(aAt.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

// Exceptions are written with their series' id. iCalendar matches an override to its series by UID
// plus RECURRENCE-ID.
QString Uid(qint64 aTaskID) { return QStringLiteral("task-%1@tolvane").arg(aTaskID); }


// How times of a series are written. A rule repeats in wall-clock time, so
// its DTSTART (and the EXDATE and RECURRENCE-ID naming its occurrences)
// carry the zone's TZID; a UTC DTSTART would move the hour across a
// daylight-saving change in any other calendar program. A zone without
// daylight saving writes UTC throughout.
class TIcalTimes {
public:
  // Zoned only for a valid zone with daylight saving. Stamp records the span of the zoned times
  // written and adds the TZID. Value returns either floating wall time or UTC. Cover stretches the
  // span, but only once a zoned time has been stamped.
  explicit TIcalTimes(const QTimeZone &aZone) : fZone(aZone), fZoned(aZone.isValid() && aZone.hasDaylightTime()) {}
  bool Zoned() const { return fZoned; }
  icalproperty *Stamp(icalproperty *aProp, const QDateTime &aAt, bool aWall) {
    if (!aWall || !fZoned)
      return aProp;
    fFirst = fFirst.isValid() ? std::min(fFirst, aAt) : aAt;
    fLast = fLast.isValid() ? std::max(fLast, aAt) : aAt;
    icalproperty_add_parameter(aProp, icalparameter_new_tzid(fZone.id().constData()));
    return aProp;
  }
  icaltimetype Value(const QDateTime &aAt, bool aWall) const {
    return aWall && fZoned ? IcalWall(aAt, fZone) : IcalUtc(aAt);
  }
  // Reaching at least to aAt: a series runs on past what it wrote.
  void Cover(const QDateTime &aAt) {
    if (fFirst.isValid() && aAt.isValid())
      fLast = std::max(fLast, aAt);
  }
  // The VTIMEZONE the written times name; nullptr when none was written.
  icalcomponent *TimeZoneComponent() const;

private:
  QTimeZone fZone;
  bool fZoned;
  QDateTime fFirst, fLast;
};

// Formats the local time just before a change. An onset at 01:00 UTC with an offset of +3600 gives
// "…T020000".
QString IcalLocalText(const QDateTime &aUtc, int aOffset) {
  return aUtc.addSecs(aOffset).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

// 3600 gives "+0100", and -12600 gives "-0330".
QString OffsetText(int aSecs) {
  const int m = std::abs(aSecs) / 60;
  return QStringLiteral("%1%2%3")
      .arg(aSecs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(m / 60, 2, 10, QLatin1Char('0'))
      .arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The observances of the zone over the written times, from the tz data the
// calendar itself expands with: one STANDARD or DAYLIGHT block per kind of
// change, its onsets as RDATEs; the changes of the last years that repeat
// yearly on the same weekday of the month become an open RRULE, so that
// the series keeps its hour after the range too.
icalcomponent *TIcalTimes::TimeZoneComponent() const {
  // Starting a week early catches the observance in force at the first time. Ending a year past
  // the last time includes at least one more cycle of changes.
  if (!fFirst.isValid())
    return nullptr;
  const QDateTime from = fFirst.addDays(-7);
  const QDateTime to = fLast.addYears(1);
  struct TOnset {
    QDateTime At; // UTC
    int Before = 0;
  };
  struct TKind {
    int From, To;
    bool Daylight;
    QString Name;
    QList<QDateTime> Onsets; // UTC
  };
  QList<TKind> kinds;
  // Finds the block for a kind of change or appends a new one. Onsets of the same kind collect in
  // one block.
  const auto kindOf = [&](int aFrom, int aTo, bool aDaylight, const QString &aName) -> TKind & {
    for (TKind &k : kinds)
      if (k.From == aFrom && k.To == aTo && k.Daylight == aDaylight && k.Name == aName)
        return k;
    kinds.append(TKind{aFrom, aTo, aDaylight, aName, {}});
    return kinds.last();
  };
  // The observance in force before the first change.
  const QTimeZone::OffsetData initial = fZone.offsetData(from);
  // The initial observance has equal from and to offsets. It never gets an RRULE below.
  kindOf(initial.offsetFromUtc, initial.offsetFromUtc, initial.daylightTimeOffset != 0, initial.abbreviation)
      .Onsets << from;
  for (const QTimeZone::OffsetData &t : fZone.transitions(from, to)) {
    // The offset one second before the transition is its TZOFFSETFROM.
    const int before = fZone.offsetFromUtc(t.atUtc.addSecs(-1));
    kindOf(before, t.offsetFromUtc, t.daylightTimeOffset != 0, t.abbreviation).Onsets << t.atUtc;
  }
  // The yearly rule of a change: month, weekday, which week (-1 the last)
  // and wall time; empty when it has none.
  const auto ruleOf = [](const QDateTime &aLocal) {
    const QDate d = aLocal.date();
    const int week = d.day() + 7 > d.daysInMonth() ? -1 : (d.day() - 1) / 7 + 1;
    static const char *const kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    return QStringLiteral("FREQ=YEARLY;BYMONTH=%1;BYDAY=%2%3|%4")
        .arg(d.month())
        .arg(week)
        .arg(QLatin1String(kDays[d.dayOfWeek() - 1]))
        .arg(aLocal.time().toString(QStringLiteral("HHmmss")));
  };
  QString text = QStringLiteral("BEGIN:VTIMEZONE\r\nTZID:%1\r\n").arg(QString::fromUtf8(fZone.id()));
  for (const TKind &k : kinds) {
    // Shifts a UTC onset by the pre-change offset and keeps UTC as carrier, so its fields read as
    // the wall-clock time before the change.
    const auto local = [&](const QDateTime &aUtc) { return aUtc.addSecs(k.From).toUTC(); };
    // The tail of yearly onsets that the zone keeps after the range.
    int tail = int(k.Onsets.size());
    if (k.From != k.To) {
      const QString rule = ruleOf(local(k.Onsets.last()));
      // Walks back from the last onset while onsets share its yearly rule in consecutive years.
      // That run is the tail the RRULE can cover.
      while (tail > 0 && ruleOf(local(k.Onsets[tail - 1])) == rule &&
             (tail == k.Onsets.size() || k.Onsets[tail - 1].date().year() + 1 == k.Onsets[tail].date().year()))
        --tail;
      const QTimeZone::OffsetData next = fZone.nextTransition(k.Onsets.last().addSecs(1));
      // The tail becomes an RRULE only if the zone goes on after the range. That means the
      // opposite change follows within two years, and the change after that matches the rule
      // again. A run shorter than two onsets is not enough either.
      const bool continues = next.atUtc.isValid() && next.atUtc < k.Onsets.last().addYears(2) &&
                             next.offsetFromUtc != k.To; // the other change of the year comes next
      QDateTime after = next.atUtc.isValid() ? fZone.nextTransition(next.atUtc.addSecs(1)).atUtc : QDateTime();
      const bool repeats = continues && after.isValid() && ruleOf(local(after)) == rule;
      if (!repeats || k.Onsets.size() - tail < 2)
        tail = int(k.Onsets.size());
    }
    const auto block = [&](const QList<QDateTime> &aOnsets, const QString &aRule) {
      if (aOnsets.isEmpty())
        return;
      const QString tag = k.Daylight ? QStringLiteral("DAYLIGHT") : QStringLiteral("STANDARD");
      text += QStringLiteral("BEGIN:%1\r\nTZOFFSETFROM:%2\r\nTZOFFSETTO:%3\r\n")
                  .arg(tag, OffsetText(k.From), OffsetText(k.To));
      if (!k.Name.isEmpty())
        text += QStringLiteral("TZNAME:%1\r\n").arg(k.Name);
      text += QStringLiteral("DTSTART:%1\r\n").arg(IcalLocalText(aOnsets.first(), k.From));
      if (!aRule.isEmpty())
        text += QStringLiteral("RRULE:%1\r\n").arg(aRule.section(QLatin1Char('|'), 0, 0));
      for (int i = 1; i < aOnsets.size(); ++i)
        text += QStringLiteral("RDATE:%1\r\n").arg(IcalLocalText(aOnsets[i], k.From));
      text += QStringLiteral("END:%1\r\n").arg(tag);
    };
    // Onsets before the tail are written as one DTSTART with RDATEs. The first tail onset then
    // opens a block with the open RRULE, which covers the later ones.
    block(k.Onsets.mid(0, tail), QString());
    if (tail < k.Onsets.size())
      block({k.Onsets[tail]}, ruleOf(local(k.Onsets[tail])));
  }
  text += QStringLiteral("END:VTIMEZONE\r\n");
  const QByteArray bytes = text.toUtf8();
  // The text is parsed back into a libical component, and libical's error number is cleared.
  icalcomponent *comp = icalparser_parse_string(bytes.constData());
  icalerror_clear_errno();
  return comp;
}

// A text for libical, which takes C strings: a NUL would end it there.
QByteArray IcalText(const QString &aText) { return vlk::WithoutUnwritableChars(aText).toUtf8(); }

// aWall: the times of a series, in the zone's wall-clock time.
icalcomponent *NewEvent(const TDM_Tolvane_Task_Rec &aTask, const QDateTime &aStart, const QDateTime &aFinish,
                        const icaltimetype &aStamp, TMealTexts &aMeals, TIcalTimes &aTimes, bool aWall) {
  icalcomponent *ev = icalcomponent_new_vevent();
  // An exception carries its series' UID. A series and its overrides thus form one iCalendar
  // event.
  const qint64 owner = aTask.task_event_type == kEventTypeException ? aTask.task_parent_id : aTask.task_id;
  icalcomponent_add_property(ev, icalproperty_new_uid(Uid(owner).toUtf8().constData()));
  icalcomponent_add_property(ev, icalproperty_new_dtstamp(aStamp));
  icalcomponent_add_property(ev, icalproperty_new_summary(IcalText(aTask.task_caption).constData()));
  // In wall-clock mode with a zoned zone, times are floating with a TZID. Otherwise they are UTC.
  icalcomponent_add_property(
      ev, aTimes.Stamp(icalproperty_new_dtstart(aTimes.Value(aStart, aWall)), aStart, aWall));
  icalcomponent_add_property(
      ev, aTimes.Stamp(icalproperty_new_dtend(aTimes.Value(aFinish, aWall)), aFinish, aWall));
  if (!aTask.task_location.isEmpty())
    icalcomponent_add_property(ev, icalproperty_new_location(IcalText(aTask.task_location).constData()));
  const QString meal = aMeals.Text(aTask.task_mealid);
  if (!meal.isEmpty())
    icalcomponent_add_property(ev, icalproperty_new_description(IcalText(meal).constData()));
  if (aTask.task_reminder_date.isValid()) {
    // The event's reminder, for every occurrence: a display alarm so long before it.
    icalcomponent *alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger = icaltriggertype_from_int(0);
    // Minutes are clamped to 0 to 20160, which is 14 days. A 30-minute reminder becomes a trigger
    // of -1800 seconds before each start.
    trigger.duration = icaldurationtype_from_int(-60 * int(std::clamp<qint64>(aTask.task_reminder_mbs, 0, 14 * 24 * 60)));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(IcalText(aTask.task_caption).constData()));
    icalcomponent_add_component(ev, alarm);
  }
  return ev;
}

} // namespace

// Empty when the system module is missing.
QString DefaultServingUnit(const TDataModules &aModules) {
  return aModules.dmSystem ? aModules.dmSystem->fetchSetting(vlk::sysdata::kSystem, vlk::sysdata::kDefaultUnitName)
                           : QString();
}

bool CalendarIcs(vlk::TdmTolvRec &aDb, const QDateTime &aFrom, const QDateTime &aTo, QByteArray &aText,
                 const QString &aDefaultUnit) {
  aText.clear();
  QList<TDM_Tolvane_Task_Rec> tasks;
  if (!aDb.FetchTasks(tasks, aFrom, aTo))
    return false;
  const QTimeZone zone = aDb.CalendarTimeZone();
  // A series is written whole (its rule) once any of its occurrences falls
  // in the range; its exceptions name it by UID.
  QSet<qint64> wanted;
  // A series is written once any occurrence of it, or of one of its exceptions, falls in the
  // range.
  for (const auto &occ : ExpandOccurrences(tasks, aFrom, aTo, zone))
    wanted.insert(occ.Task.task_event_type == kEventTypeException ? occ.Task.task_parent_id : occ.Task.task_id);
  // Pointers into tasks. They stay valid because tasks is not changed afterwards.
  QHash<qint64, const TDM_Tolvane_Task_Rec *> patterns;
  for (const auto &t : tasks)
    if (!t.task_recurrence_info.trimmed().isEmpty())
      patterns.insert(t.task_id, &t);

  // The calendar owns every component added to it, the VTIMEZONE included. All are freed with it
  // on return.
  TComponent cal(icalcomponent_new_vcalendar());
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Tolvane//Meal calendar//EN"));
  // One DTSTAMP is shared by every event of the export.
  const icaltimetype stamp = IcalUtc(QDateTime::currentDateTimeUtc());
  TMealTexts meals(aDb, aDefaultUnit);
  TIcalTimes times(zone);
  QHash<qint64, icalcomponent *> written;
  QHash<qint64, QSet<qint64>> overridden; // series id: original starts replaced by an exception written
  for (const auto &t : tasks) {
    // Exceptions are written in the second pass. One whose series row is not among tasks is not
    // written at all.
    if (t.task_event_type == kEventTypeException && t.task_parent_id > 0)
      continue;
    if (!wanted.contains(t.task_id))
      continue;
    const bool series = patterns.contains(t.task_id);
    icalcomponent *ev = NewEvent(t, t.task_started, t.task_finished, stamp, meals, times, series);
    if (series) {
      // DTSTART carries a TZID, so an end date is written in UTC.
      const QByteArray rule = RuleWithUtcUntil(QString::fromUtf8(RuleText(t.task_recurrence_info)), zone).toUtf8();
      const icalrecurrencetype recur = icalrecurrencetype_from_string(rule.constData());
      if (recur.freq != ICAL_NO_RECURRENCE)
        icalcomponent_add_property(ev, icalproperty_new_rrule(recur));
      icalerror_clear_errno();
      // The zone's changes are written up to the series' last occurrence
      // (capped for an open rule: the zone's yearly rule goes on from there).
      QDateTime last;
      // last ends as the last occurrence visited. The walk stops after 5000 occurrences or past
      // two years beyond aTo, so an open rule still covers a bounded span.
      ForEachOccurrence(t, zone, [&](int aIndex, const QDateTime &aAt) {
        last = aAt;
        return aIndex < 5000 && aAt < aTo.addYears(2);
      });
      times.Cover(last);
    }
    icalcomponent_add_component(cal.get(), ev);
    written.insert(t.task_id, ev);
  }
  for (const auto &t : tasks) {
    if (t.task_event_type != kEventTypeException || !written.contains(t.task_parent_id) ||
        !patterns.contains(t.task_parent_id))
      continue;
    // The exception row holds only its new times, so its original start comes from the series rule
    // by index. An index past the rule's end is skipped.
    const QDateTime original = OccurrenceStart(*patterns.value(t.task_parent_id), int(t.task_recurrence_index), zone);
    if (!original.isValid())
      continue;
    icalcomponent *ev = NewEvent(t, t.task_started, t.task_finished, stamp, meals, times, true);
    icalcomponent_add_property(
        ev, times.Stamp(icalproperty_new_recurrenceid(times.Value(original, true)), original, true));
    icalcomponent_add_component(cal.get(), ev);
    // Kept in seconds so that the EXDATE pass below does not also exclude the instant this
    // override stands for.
    overridden[t.task_parent_id].insert(original.toSecsSinceEpoch());
  }
  // Occurrences the series no longer shows and no exception here replaces.
  for (auto it = written.cbegin(); it != written.cend(); ++it) {
    const auto *pattern = patterns.value(it.key());
    if (!pattern)
      continue;
    for (const QDateTime &at : ExcludedStarts(pattern->task_recurrence_info))
      if (!overridden.value(it.key()).contains(at.toSecsSinceEpoch()))
        icalcomponent_add_property(it.value(),
                                   times.Stamp(icalproperty_new_exdate(times.Value(at, true)), at, true));
  }
  if (icalcomponent *tz = times.TimeZoneComponent()) {
    // Before the events that name it.
    icalcomponent *first = icalcomponent_get_first_component(cal.get(), ICAL_VEVENT_COMPONENT);
    std::vector<icalcomponent *> events;
    for (icalcomponent *ev = first; ev; ev = icalcomponent_get_next_component(cal.get(), ICAL_VEVENT_COMPONENT))
      events.push_back(ev);
    for (icalcomponent *ev : events)
      icalcomponent_remove_component(cal.get(), ev);
    icalcomponent_add_component(cal.get(), tz);
    for (icalcomponent *ev : events)
      icalcomponent_add_component(cal.get(), ev);
  }
  // The _r variant hands over a buffer the caller frees with libical's own function.
  char *text = icalcomponent_as_ical_string_r(cal.get());
  aText = QByteArray(text);
  icalmemory_free_buffer(text);
  return true;
}

bool WriteCalendarIcs(vlk::TdmTolvRec &aDb, const QDateTime &aFrom, const QDateTime &aTo, const QString &aPath,
                      const QString &aDefaultUnit, QString *aError) {
  QByteArray text;
  if (!CalendarIcs(aDb, aFrom, aTo, text, aDefaultUnit)) {
    if (aError)
      *aError = QStringLiteral("The events could not be read.");
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit. A failed export
  // leaves any existing file as it was.
  QSaveFile file(aPath);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    if (aError)
      *aError = QStringLiteral("Cannot write %1: %2").arg(aPath, file.errorString());
    return false;
  }
  return true;
}

bool ExportCalendar(QWidget *aParent, const TDataModules &aModules) {
  if (!aModules.dmTolvRec)
    return false;
  QDialog dlg(aParent);
  dlg.setWindowTitle(QStringLiteral("Export Calendar"));
  auto *form = new QFormLayout(&dlg);
  const QDate today = QDate::currentDate();
  // The range defaults to the current calendar month, from its first day to its last.
  auto *from = new QDateEdit(QDate(today.year(), today.month(), 1), &dlg);
  auto *to = new QDateEdit(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1), &dlg);
  from->setObjectName(QStringLiteral("edtFrom"));
  to->setObjectName(QStringLiteral("edtTo"));
  for (QDateEdit *e : {from, to}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  form->addRow(QStringLiteral("&From:"), from);
  form->addRow(QStringLiteral("&To:"), to);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  if (vlk::Ui().ExecDialog(&dlg) != QDialog::Accepted)
    return false;
  // Dates given in either order are put in order.
  const QDate first = std::min(from->date(), to->date());
  const QDate last = std::max(from->date(), to->date());
  const QString path = vlk::Ui().GetSaveFileName(aParent, QStringLiteral("Export Calendar"), QString(),
                                                 QStringLiteral("iCalendar files (*.ics)"));
  if (path.isEmpty())
    return false;
  const QTimeZone zone = aModules.dmTolvRec->CalendarTimeZone();
  QString error;
  // The range runs from 00:00 of the first day to 00:00 after the last day, in the calendar zone,
  // so the last day is included whole.
  if (!WriteCalendarIcs(*aModules.dmTolvRec, QDateTime(first, QTime(0, 0), zone),
                        QDateTime(last.addDays(1), QTime(0, 0), zone), path, DefaultServingUnit(aModules), &error)) {
    vlk::Ui().ShowErrorMessage(error);
    return false;
  }
  return true;
}

QString WeekAgendaHtml(vlk::TdmTolvRec &aDb, const QDate &aDay, const QString &aDefaultUnit) {
  const QTimeZone zone = aDb.CalendarTimeZone();
  // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday (4) steps back three days.
  const QDate monday = aDay.addDays(1 - aDay.dayOfWeek());
  const QDateTime from(monday, QTime(0, 0), zone);
  const QDateTime to(monday.addDays(7), QTime(0, 0), zone);
  QList<TDM_Tolvane_Task_Rec> tasks;
  aDb.FetchTasks(tasks, from, to); // a failed read is reported; the days then stand empty
  const QList<TEventOccurrence> occs = ExpandOccurrences(tasks, from, to, zone);
  TMealTexts meals(aDb, aDefaultUnit);
  const QString title = QStringLiteral("Week of %1").arg(monday.toString(Qt::ISODate));
  QString html = QStringLiteral(
                     "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style type=\"text/css\">\n"
                     " body { font: 10pt Arial, sans-serif; }\n h1 { font-size: 14pt; }\n"
                     " h2 { font-size: 11pt; border-bottom: 1px solid black; margin-bottom: 2px; }\n"
                     " td { vertical-align: top; padding: 1px 6px 3px 0; }\n td.time { white-space: nowrap; }\n"
                     " .meal { white-space: pre-line; color: #333; }\n .none { color: #777; }\n</style>\n</head>\n"
                     "<body>\n<h1>%1</h1>\n")
                     .arg(HtmlEscape(title));
  // The C locale's day names keep the headings the same whatever the system language.
  const QLocale c = QLocale::c();
  for (int d = 0; d < 7; ++d) {
    const QDate day = monday.addDays(d);
    const QDateTime dayFrom(day, QTime(0, 0), zone);
    const QDateTime dayTo(day.addDays(1), QTime(0, 0), zone);
    html += QStringLiteral("<h2>%1 %2</h2>\n").arg(c.dayName(day.dayOfWeek()), day.toString(Qt::ISODate));
    QString rows;
    for (const auto &o : occs) {
      // Each day lists what overlaps it, so an event spanning midnight appears under both days.
      if (!Overlaps(o.Start, o.Finish, dayFrom, dayTo))
        continue;
      const QString time = QStringLiteral("%1&ndash;%2").arg(o.Start.toTimeZone(zone).toString(QStringLiteral("HH:mm")),
                                                                 o.Finish.toTimeZone(zone).toString(QStringLiteral("HH:mm")));
      QString what = QStringLiteral("<b>%1</b>").arg(HtmlEscape(o.Task.task_caption));
      if (!o.Task.task_location.isEmpty())
        what += QStringLiteral(" (%1)").arg(HtmlEscape(o.Task.task_location));
      const QString meal = meals.Text(o.Task.task_mealid);
      if (!meal.isEmpty())
        what += QStringLiteral("<div class=\"meal\">%1</div>").arg(HtmlEscape(meal));
      rows += QStringLiteral("<tr><td class=\"time\">%1</td><td>%2</td></tr>\n").arg(time, what);
    }
    html += rows.isEmpty() ? QStringLiteral("<p class=\"none\">No events</p>\n")
                           : QStringLiteral("<table>\n%1</table>\n").arg(rows);
  }
  return html + QStringLiteral("</body>\n</html>\n");
}

bool PrintWeekAgenda(QWidget *aParent, const TDataModules &aModules, const QDate &aDay, bool aPreview,
                     const std::function<void(QPrinter &)> &aSetup) {
  if (!aModules.dmTolvRec)
    return false;
  // The agenda is loaded into a hidden view and printed or previewed from there. aSetup is passed
  // on to prepare the printer.
  const QString html = WeekAgendaHtml(*aModules.dmTolvRec, aDay, DefaultServingUnit(aModules));
  vlk::THtmlView view(aParent);
  view.hide();
  if (!vlk::LoadHtmlIntoBrowser(&view, html, QStringLiteral("Week Agenda")))
    return false;
  return aPreview ? vlk::PreviewBrowser(&view, aSetup) : vlk::PrintBrowserWithDialog(&view, aSetup);
}

void PrintWeekAgenda(QWidget *aParent, const TDataModules &aModules, const QDate &aDay, bool aPreview) {
  // Same as the full overload, with no printer setup and the result dropped.
  PrintWeekAgenda(aParent, aModules, aDay, aPreview, {});
}
