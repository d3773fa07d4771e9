// Recurring events in wall-clock time, exceptions of one occurrence with
// their own event meal, and the iCalendar export read back by libical.
#include "mealPrintTestUtil.h"
#include "pdfPrinter.h"
#include "meals/calendarServices.h"
#include "qstringPrint.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QWidget>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <memory>

using namespace vlk;

namespace {

const QTimeZone kNewYork("America/New_York");

QDateTime Local(const char *aText) {
  return QDateTime(QDate::fromString(QString::fromLatin1(aText).left(10), Qt::ISODate),
                   QTime::fromString(QString::fromLatin1(aText).mid(11), QStringLiteral("HH:mm")), kNewYork);
}
QString LocalText(const QDateTime &aAt) {
  return aAt.toTimeZone(kNewYork).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
QString UtcText(const QDateTime &aAt) { return aAt.toUTC().toString(QStringLiteral("MM-dd HH:mm")); }

TDM_Tolvane_Task_Rec Event(qint64 aID, const char *aStart, int aMinutes, const QString &aRule = {}) {
  TDM_Tolvane_Task_Rec t;
  t.task_id = aID;
  t.task_caption = QStringLiteral("Event %1").arg(aID);
  t.task_started = Local(aStart).toUTC();
  t.task_finished = t.task_started.addSecs(aMinutes * 60);
  t.task_recurrence_info = aRule;
  t.task_event_type = aRule.isEmpty() ? kEventTypeSingle : kEventTypePattern;
  return t;
}

TDM_Tolvane_Task_Rec Exception(qint64 aID, qint64 aParent, int aIndex, const char *aStart, int aMinutes) {
  TDM_Tolvane_Task_Rec t = Event(aID, aStart, aMinutes);
  t.task_event_type = kEventTypeException;
  t.task_parent_id = aParent;
  t.task_recurrence_index = aIndex;
  return t;
}

// "index local-start (utc-start)" of each occurrence, and the lengths.
QStringList Shown(const QList<TEventOccurrence> &aOccs, int aMinutes = -1) {
  QStringList out;
  for (const auto &o : aOccs) {
    out << QStringLiteral("%1 %2 (%3)").arg(o.Index).arg(LocalText(o.Start), UtcText(o.Start));
    if (aMinutes >= 0) {
      EXPECT_EQ(o.Start.secsTo(o.Finish), aMinutes * 60) << LocalText(o.Start).toStdString();
    }
  }
  return out;
}

} // namespace

// A weekly or daily rule repeats at the same local hour on both sides of a
// daylight-saving change, so its UTC hour moves by one.
TEST(CalendarRecurrence, RulesKeepTheirWallClockTimeAcrossDaylightSaving) {
  const struct {
    const char *start, *rule, *from, *to;
    QStringList expected;
  } cases[] = {
      {"2024-02-26 12:00", "FREQ=WEEKLY", "2024-03-01 00:00", "2024-04-01 00:00",
       {"1 2024-03-04 12:00 (03-04 17:00)", "2 2024-03-11 12:00 (03-11 16:00)", "3 2024-03-18 12:00 (03-18 16:00)",
        "4 2024-03-25 12:00 (03-25 16:00)"}},
      {"2024-10-25 18:00", "RRULE:FREQ=WEEKLY;COUNT=4", "2024-10-01 00:00", "2025-01-01 00:00",
       {"0 2024-10-25 18:00 (10-25 22:00)", "1 2024-11-01 18:00 (11-01 22:00)", "2 2024-11-08 18:00 (11-08 23:00)",
        "3 2024-11-15 18:00 (11-15 23:00)"}},
      // 02:30 does not exist on the spring-forward day: that one occurrence
      // moves on by the hour; the next day is back at 02:30.
      {"2024-03-09 02:30", "FREQ=DAILY;COUNT=3", "2024-03-09 00:00", "2024-03-12 00:00",
       {"0 2024-03-09 02:30 (03-09 07:30)", "1 2024-03-10 03:30 (03-10 07:30)", "2 2024-03-11 02:30 (03-11 06:30)"}},
      // The repeated hour of the autumn change: the first 01:30 is taken.
      {"2024-11-02 01:30", "FREQ=DAILY;COUNT=3", "2024-11-01 00:00", "2024-11-05 00:00",
       {"0 2024-11-02 01:30 (11-02 05:30)", "1 2024-11-03 01:30 (11-03 05:30)", "2 2024-11-04 01:30 (11-04 06:30)"}},
      // Overlap, not start, decides: the evening before runs past midnight.
      {"2024-06-01 23:00", "FREQ=DAILY", "2024-06-03 00:00", "2024-06-04 00:00",
       {"1 2024-06-02 23:00 (06-03 03:00)", "2 2024-06-03 23:00 (06-04 03:00)"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const auto occs = ExpandOccurrences({Event(1, c.start, 90, QString::fromLatin1(c.rule))}, Local(c.from),
                                        Local(c.to), kNewYork);
    EXPECT_EQ(Shown(occs, 90), c.expected);
  }
}

TEST(CalendarRecurrence, ExceptionsReplaceOrHideTheirOccurrence) {
  const QList<TDM_Tolvane_Task_Rec> tasks{
      // 05-20 deleted, 05-27 moved out of the range (its row not read).
      Event(1, "2024-05-06 12:00", 60,
            QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=5\nEXDATE:20240520T160000Z\nEXDATE:20240527T160000Z")),
      Exception(2, 1, 1, "2024-05-13 15:00", 30),       // moved within the day
      Event(5, "2024-05-07 09:00", 15),                 // a single event
      Event(6, "2024-05-08 09:00", 15, QStringLiteral("FREQ=NONSENSE")), // an unreadable rule: shown once
      Event(7, "2024-06-08 09:00", 15),                 // after the range
  };
  const auto occs = ExpandOccurrences(tasks, Local("2024-05-01 00:00"), Local("2024-06-01 00:00"), kNewYork);
  EXPECT_EQ(Shown(occs), (QStringList{"0 2024-05-06 12:00 (05-06 16:00)", "-1 2024-05-07 09:00 (05-07 13:00)",
                                      "0 2024-05-08 09:00 (05-08 13:00)", "1 2024-05-13 15:00 (05-13 19:00)"}));
  ASSERT_EQ(occs.size(), 4);
  EXPECT_EQ(occs[3].Task.task_id, 2);
  EXPECT_EQ(occs[3].Start.secsTo(occs[3].Finish), 30 * 60);
  // Index 4 is in June; index 3 moved to July.
  EXPECT_EQ(OccurrenceStart(tasks[0], 3, kNewYork), Local("2024-05-27 12:00"));
  EXPECT_FALSE(OccurrenceStart(tasks[0], 5, kNewYork).isValid());
}

namespace {

class CalendarEvents : public ::testing::Test {
protected:
  void SetUp() override {
    tolvtest::TScriptedUi::Instance().Reset();
    ASSERT_NO_FATAL_FAILURE(kitchen.OpenKitchen());
    db().SetCalendarTimeZone(kNewYork);
  }
  TdmTolvRec &db() { return kitchen.rec; }

  // An event meal of two recipes, for 40 and 25.
  qint64 EventMeal(const QString &aTitle, const QString &aUnit = QStringLiteral("Main hall")) {
    TTolvaneRecipeMenu meal;
    meal.Title = aTitle;
    meal.RecordType = rtEventMeal;
    meal.ServingUnitName = aUnit;
    meal.Recipes().Add(mealtest::Member(kitchen.StoreRecipe(QStringLiteral("Soup")), QStringLiteral("Soup"), 40));
    meal.Recipes().Add(mealtest::Member(kitchen.StoreRecipe(QStringLiteral("Bread")), QStringLiteral("Bread"), 25));
    EXPECT_TRUE(db().SaveMeal(meal));
    return meal.MenuID;
  }
  qint64 Store(TDM_Tolvane_Task_Rec aTask, qint64 aMeal = 0) {
    aTask.task_id = 0;
    aTask.task_mealid = aMeal;
    EXPECT_TRUE(db().NewTask(aTask, false));
    EXPECT_TRUE(db().TaskAfterPost(aTask.task_id)); // as the calendar posts it
    return aTask.task_id;
  }
  QList<TEventOccurrence> Month(const char *aFrom = "2024-05-01 00:00", const char *aTo = "2024-06-01 00:00") {
    QList<TDM_Tolvane_Task_Rec> tasks;
    EXPECT_TRUE(db().FetchTasks(tasks, Local(aFrom), Local(aTo)));
    return ExpandOccurrences(tasks, Local(aFrom), Local(aTo), kNewYork);
  }
  TDM_Tolvane_Task_Rec FetchTaskOf(qint64 aID) {
    TDM_Tolvane_Task_Rec t;
    EXPECT_TRUE(db().FetchTask(t, aID));
    return t;
  }
  // Title, date and serving period of a stored meal.
  QString MealText(qint64 aID) {
    TTolvaneRecipeMenu meal;
    if (!db().RecipeIDExists(aID) || !db().FetchMeal(meal, aID))
      return QStringLiteral("(none)");
    return QStringLiteral("%1|%2|%3").arg(meal.Title, meal.PrepareForDate.date().toString(Qt::ISODate),
                                          meal.ServingPeriod);
  }

  tolvtest::TScratchKitchen kitchen;
};

} // namespace

// Editing one occurrence gives it its own meal copy; the series' meal and
// the other occurrences stay as they were, and deleting occurrences takes
// only what belongs to them.
TEST_F(CalendarEvents, EditingOneOccurrenceNeverChangesTheOthersMeal) {
  const qint64 meal = EventMeal(QStringLiteral("Weekly lunch"));
  const qint64 series = Store(Event(0, "2024-05-06 12:00", 60, QStringLiteral("FREQ=WEEKLY;COUNT=4")), meal);
  const QString seriesMeal = MealText(meal);
  ASSERT_EQ(seriesMeal, QStringLiteral("Event 0|2024-05-06|1200-1300"));

  auto occs = Month();
  ASSERT_EQ(occs.size(), 4);
  TDM_Tolvane_Task_Rec edited = occs[1].Task;
  edited.task_caption = QStringLiteral("Moved lunch");
  edited.task_started = Local("2024-05-14 13:00").toUTC();
  edited.task_finished = Local("2024-05-14 14:30").toUTC();
  ASSERT_TRUE(SaveOccurrence(db(), occs[1], edited));

  occs = Month();
  ASSERT_EQ(occs.size(), 4);
  EXPECT_EQ(Shown(occs), (QStringList{"0 2024-05-06 12:00 (05-06 16:00)", "1 2024-05-14 13:00 (05-14 17:00)",
                                      "2 2024-05-20 12:00 (05-20 16:00)", "3 2024-05-27 12:00 (05-27 16:00)"}));
  const TDM_Tolvane_Task_Rec exception = occs[1].Task;
  EXPECT_EQ(exception.task_parent_id, series);
  EXPECT_EQ(exception.task_caption, QStringLiteral("Moved lunch"));
  ASSERT_GT(exception.task_mealid, 0);
  EXPECT_NE(exception.task_mealid, meal);
  EXPECT_EQ(MealText(exception.task_mealid), QStringLiteral("Moved lunch|2024-05-14|1300-1430"));
  EXPECT_EQ(MealText(meal), seriesMeal);
  for (int i : {0, 2, 3})
    EXPECT_EQ(occs[i].Task.task_mealid, meal);

  // Moving the exception again rewrites its own copy only.
  edited = exception;
  edited.task_started = Local("2024-05-15 11:00").toUTC();
  edited.task_finished = Local("2024-05-15 12:00").toUTC();
  ASSERT_TRUE(SaveOccurrence(db(), occs[1], edited));
  EXPECT_EQ(MealText(exception.task_mealid), QStringLiteral("Moved lunch|2024-05-15|1100-1200"));
  EXPECT_EQ(MealText(meal), seriesMeal);

  // Deleting the changed occurrence takes its copy; deleting a plain one
  // leaves the series' meal.
  occs = Month();
  ASSERT_TRUE(DeleteOccurrence(db(), occs[1]));
  ASSERT_TRUE(DeleteOccurrence(db(), occs[2]));
  EXPECT_EQ(MealText(exception.task_mealid), QStringLiteral("(none)"));
  EXPECT_EQ(MealText(meal), seriesMeal);
  occs = Month();
  EXPECT_EQ(Shown(occs), (QStringList{"0 2024-05-06 12:00 (05-06 16:00)", "3 2024-05-27 12:00 (05-27 16:00)"}));

  // The series goes with its exceptions and every event meal they named.
  ASSERT_EQ(occs.size(), 2);
  edited = occs[1].Task;
  edited.task_caption = QStringLiteral("Last lunch");
  ASSERT_TRUE(SaveOccurrence(db(), occs[1], edited));
  const qint64 lastMeal = Month()[1].Task.task_mealid;
  ASSERT_GT(lastMeal, 0);
  ASSERT_TRUE(DeleteSeries(db(), series));
  EXPECT_TRUE(Month().isEmpty());
  EXPECT_EQ(MealText(lastMeal), QStringLiteral("(none)"));
  EXPECT_EQ(MealText(meal), QStringLiteral("(none)"));
}

// An occurrence whose series names a meal that is gone edits normally,
// without a meal of its own.
TEST_F(CalendarEvents, AnOccurrenceWhoseMealIsGoneStillEdits) {
  Store(Event(0, "2024-05-06 12:00", 60, QStringLiteral("FREQ=DAILY;COUNT=2")), 987654);
  auto occs = Month();
  ASSERT_EQ(occs.size(), 2);
  TDM_Tolvane_Task_Rec edited = occs[1].Task;
  edited.task_caption = QStringLiteral("Changed");
  ASSERT_TRUE(SaveOccurrence(db(), occs[1], edited));
  occs = Month();
  ASSERT_EQ(occs.size(), 2);
  EXPECT_EQ(occs[1].Task.task_caption, QStringLiteral("Changed"));
  EXPECT_EQ(occs[1].Task.task_mealid, 0);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

namespace {

struct TCompFree {
  void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};

QString Prop(icalcomponent *aEvent, icalproperty_kind aKind) {
  icalproperty *p = icalcomponent_get_first_property(aEvent, aKind);
  return p ? QString::fromUtf8(icalproperty_get_value_as_string(p)) : QString();
}

} // namespace

// Three events (one with a meal, one weekly, one without a meal) and the
// exceptions of the weekly one, read back by libical's parser.
TEST_F(CalendarEvents, IcsExportReadsBackWithTheSameFields) {
  const qint64 meal = EventMeal(QStringLiteral("Party"));
  TDM_Tolvane_Task_Rec party = Event(0, "2024-05-10 18:00", 120);
  party.task_caption = QStringLiteral("Staff party, \"Spring\"; room 2");
  party.task_location = QStringLiteral("Hall");
  const qint64 partyID = Store(party, meal);
  const qint64 weekly = Store(Event(0, "2024-04-29 12:00", 60, QStringLiteral("FREQ=WEEKLY;BYDAY=MO")));
  Store(Event(0, "2024-05-20 07:30", 30));
  Store(Event(0, "2024-07-01 07:30", 30)); // outside the range
  auto occs = Month();
  ASSERT_EQ(occs.size(), 6);
  TDM_Tolvane_Task_Rec moved = occs[0].Task; // 05-06
  ASSERT_EQ(moved.task_id, weekly);
  moved.task_started = Local("2024-05-07 12:00").toUTC();
  moved.task_finished = Local("2024-05-07 13:00").toUTC();
  ASSERT_TRUE(SaveOccurrence(db(), occs[0], moved));
  ASSERT_EQ(Month()[2].Start, Local("2024-05-13 12:00"));
  ASSERT_TRUE(DeleteOccurrence(db(), Month()[2]));
  ASSERT_EQ(Month()[2].Start, Local("2024-05-20 07:30"));

  const QString path = kitchen.Path(QStringLiteral("may.ics"));
  QString error;
  ASSERT_TRUE(WriteCalendarIcs(db(), Local("2024-05-01 00:00"), Local("2024-06-01 00:00"), path, QString(), &error))
      << error.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  std::unique_ptr<icalcomponent, TCompFree> cal(icalparser_parse_string(text.constData()));
  ASSERT_TRUE(cal);
  EXPECT_EQ(icalcomponent_count_errors(cal.get()), 0) << text.constData();
  ASSERT_EQ(icalcomponent_isa(cal.get()), ICAL_VCALENDAR_COMPONENT);

  QStringList events;
  for (icalcomponent *ev = icalcomponent_get_first_component(cal.get(), ICAL_VEVENT_COMPONENT); ev;
       ev = icalcomponent_get_next_component(cal.get(), ICAL_VEVENT_COMPONENT)) {
    const icaltimetype start = icalcomponent_get_dtstart(ev);
    const icaltimetype end = icalcomponent_get_dtend(ev);
    // A series states its wall-clock times in the zone; a single event in UTC.
    const bool series = !Prop(ev, ICAL_RRULE_PROPERTY).isEmpty() || !Prop(ev, ICAL_RECURRENCEID_PROPERTY).isEmpty();
    EXPECT_EQ(icaltime_is_utc(start) && icaltime_is_utc(end), !series);
    if (series) {
      EXPECT_STREQ(icaltimezone_get_tzid(const_cast<icaltimezone *>(start.zone)), "America/New_York");
    }
    EXPECT_FALSE(Prop(ev, ICAL_UID_PROPERTY).isEmpty());
    EXPECT_FALSE(Prop(ev, ICAL_DTSTAMP_PROPERTY).isEmpty());
    events << QStringList{QString::fromUtf8(icalcomponent_get_summary(ev)),
                          QString::fromLatin1(icaltime_as_ical_string(start)),
                          QString::fromLatin1(icaltime_as_ical_string(end)), Prop(ev, ICAL_RRULE_PROPERTY),
                          Prop(ev, ICAL_EXDATE_PROPERTY), Prop(ev, ICAL_RECURRENCEID_PROPERTY),
                          Prop(ev, ICAL_LOCATION_PROPERTY),
                          icalcomponent_get_description(ev) ? QString::fromUtf8(icalcomponent_get_description(ev))
                                                            : QString()}
                  .join(QLatin1Char('|'));
  }
  events.sort();
  EXPECT_EQ(events,
            (QStringList{
                QStringLiteral("Event 0|20240429T120000|20240429T130000|FREQ=WEEKLY;BYDAY=MO|20240513T120000|||"),
                QStringLiteral("Event 0|20240507T120000|20240507T130000|||20240506T120000||"),
                QStringLiteral("Event 0|20240520T113000Z|20240520T120000Z|||||"),
                QStringLiteral("Staff party, \"Spring\"; room 2|20240510T220000Z|20240511T000000Z||||Hall|"
                               "Soup: 40 portions\nBread: 25 portions\nServing unit: Main hall"),
            }))
      << text.constData();
  // The exception names its series.
  EXPECT_EQ(text.count(QStringLiteral("UID:task-%1@tolvane").arg(weekly).toUtf8()), 2);
  EXPECT_EQ(text.count(QStringLiteral("UID:task-%1@tolvane").arg(partyID).toUtf8()), 1);
}

namespace {

// The instant (UTC) of a time as another calendar program reads it: a zoned
// time through the VTIMEZONE of the file itself.
QDateTime Instant(icalcomponent *aCal, icalproperty *aProp, icaltimetype aTime) {
  icalparameter *tzid = icalproperty_get_first_parameter(aProp, ICAL_TZID_PARAMETER);
  icaltimezone *zone = tzid ? icalcomponent_get_timezone(aCal, icalparameter_get_tzid(tzid))
                            : icaltimezone_get_utc_timezone();
  EXPECT_TRUE(zone) << (tzid ? icalparameter_get_tzid(tzid) : "UTC");
  return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(aTime, zone), Qt::UTC);
}

} // namespace

// A weekly series across daylight-saving changes, with one occurrence moved
// and one deleted: a calendar program expanding the exported rule with the
// exported zone gets the very instants the calendar shows.
TEST_F(CalendarEvents, IcsSeriesKeepTheirHourAcrossDaylightSavingElsewhere) {
  const struct {
    const char *zone, *start, *rule;
  } cases[] = {
      {"America/New_York", "2024-02-26 12:00", "FREQ=WEEKLY;COUNT=8"},   // spring forward 03-10
      {"America/New_York", "2024-10-21 18:30", "FREQ=WEEKLY"},           // fall back 11-03, no end
      {"America/Sao_Paulo", "2018-10-21 12:00", "FREQ=WEEKLY;COUNT=20"}, // 2018-11-04 on, 2019-02-17 off
      // Daily past the end of summer time at midnight (23:00 to 24:00 of
      // 02-16 comes twice; RFC 5545 reads such a time as the first, the
      // calendar too, libical 3.0 as the second, so 22:30 here).
      {"America/Sao_Paulo", "2019-02-10 22:30", "FREQ=DAILY;COUNT=10"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.start);
    const QTimeZone zone(c.zone);
    db().SetCalendarTimeZone(zone);
    const QDateTime start(QDate::fromString(QString::fromLatin1(c.start).left(10), Qt::ISODate),
                          QTime::fromString(QString::fromLatin1(c.start).mid(11), QStringLiteral("HH:mm")), zone);
    TDM_Tolvane_Task_Rec t;
    t.task_caption = QStringLiteral("Series");
    t.task_started = start.toUTC();
    t.task_finished = t.task_started.addSecs(3600);
    t.task_event_type = kEventTypePattern;
    t.task_recurrence_info = QStringLiteral("RRULE:") + QLatin1String(c.rule);
    const qint64 series = Store(t);
    const QDateTime from = start.addDays(-1), to = start.addDays(80);
    const auto read = [&] {
      QList<TDM_Tolvane_Task_Rec> tasks;
      EXPECT_TRUE(db().FetchTasks(tasks, from, to));
      return ExpandOccurrences(tasks, from, to, zone);
    };
    auto occs = read();
    ASSERT_GE(occs.size(), 8);
    TDM_Tolvane_Task_Rec moved = occs[1].Task;
    moved.task_started = occs[1].Start.addSecs(2 * 3600);
    moved.task_finished = occs[1].Finish.addSecs(2 * 3600);
    ASSERT_TRUE(SaveOccurrence(db(), occs[1], moved));
    ASSERT_TRUE(DeleteOccurrence(db(), read()[2]));
    QList<QDateTime> shown; // the series' own occurrences
    for (const auto &o : read())
      if (IsPlainOccurrence(o))
        shown << o.Start;

    QByteArray text;
    ASSERT_TRUE(CalendarIcs(db(), from, to, text, QString()));
    std::unique_ptr<icalcomponent, TCompFree> cal(icalparser_parse_string(text.constData()));
    ASSERT_TRUE(cal);
    EXPECT_EQ(icalcomponent_count_errors(cal.get()), 0) << text.constData();
    QList<QDateTime> expanded, excluded;
    QDateTime overridden, overrideStart;
    for (icalcomponent *ev = icalcomponent_get_first_component(cal.get(), ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal.get(), ICAL_VEVENT_COMPONENT)) {
      icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
      ASSERT_TRUE(icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER)) << text.constData();
      const icaltimetype first = icalproperty_get_dtstart(dtstart);
      if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        overridden = Instant(cal.get(), rid, icalproperty_get_recurrenceid(rid));
        overrideStart = Instant(cal.get(), dtstart, first);
        continue;
      }
      icalproperty *rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
      ASSERT_TRUE(rrule);
      icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), first);
      for (icaltimetype next = icalrecur_iterator_next(it); !icaltime_is_null_time(next);
           next = icalrecur_iterator_next(it)) {
        const QDateTime at = Instant(cal.get(), dtstart, next);
        if (at >= to)
          break;
        expanded << at;
      }
      icalrecur_iterator_free(it);
      for (icalproperty *ex = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); ex;
           ex = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
        excluded << Instant(cal.get(), ex, icalproperty_get_exdate(ex));
    }
    ASSERT_EQ(excluded.size(), 1);
    EXPECT_EQ(excluded.first(), OccurrenceStart(FetchTaskOf(series), 2, zone));
    EXPECT_EQ(overridden, OccurrenceStart(FetchTaskOf(series), 1, zone));
    EXPECT_EQ(overrideStart, occs[1].Start.addSecs(2 * 3600));
    expanded.removeAll(excluded.first());
    expanded.removeAll(overridden);
    EXPECT_EQ(expanded, shown) << text.constData();
    ASSERT_TRUE(DeleteSeries(db(), series));
  }
}

TEST_F(CalendarEvents, AFailedIcsWriteLeavesTheOldFileAndSaysWhy) {
  Store(Event(0, "2024-05-10 18:00", 60));
  QString error;
  EXPECT_FALSE(WriteCalendarIcs(db(), Local("2024-05-01 00:00"), Local("2024-06-01 00:00"),
                                kitchen.Path(QStringLiteral("no/such/dir/a.ics")), QString(), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("no/such/dir"))) << error.toStdString();
}

// The week's page: Monday to Sunday, each occurrence on its local day with
// its meal; texts escaped; other weeks left out. Printed to a PDF.
TEST_F(CalendarEvents, WeekAgendaShowsEachDayWithItsEventsAndPrints) {
  const qint64 meal = EventMeal(QStringLiteral("Party"), QStringLiteral("Hall <A>"));
  TDM_Tolvane_Task_Rec party = Event(0, "2024-11-06 23:30", 60); // runs into Thursday
  party.task_caption = QStringLiteral("Late <b>party</b>");
  Store(party, meal);
  Store(Event(0, "2024-10-28 12:00", 30, QStringLiteral("FREQ=WEEKLY"))); // Mondays, across the autumn change
  Store(Event(0, "2024-11-11 08:00", 30));                                // next week
  const QString html = WeekAgendaHtml(db(), QDate(2024, 11, 7), QString());
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Week of 2024-11-04</title>")));
  QStringList days;
  for (const QString &line : html.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("<h2>")))
      days << line;
  EXPECT_EQ(days, (QStringList{"<h2>Monday 2024-11-04</h2>", "<h2>Tuesday 2024-11-05</h2>",
                               "<h2>Wednesday 2024-11-06</h2>", "<h2>Thursday 2024-11-07</h2>",
                               "<h2>Friday 2024-11-08</h2>", "<h2>Saturday 2024-11-09</h2>",
                               "<h2>Sunday 2024-11-10</h2>"}));
  EXPECT_EQ(html.count(QStringLiteral("12:00&ndash;12:30")), 1);      // Monday, still at noon
  EXPECT_EQ(html.count(QStringLiteral("23:30&ndash;00:30")), 2);      // Wednesday and Thursday
  EXPECT_EQ(html.count(QStringLiteral("<b>Late &lt;b&gt;party&lt;/b&gt;</b>")), 2);
  EXPECT_TRUE(html.contains(QStringLiteral("Soup: 40 portions\nBread: 25 portions\nServing unit: Hall &lt;A&gt;")));
  EXPECT_FALSE(html.contains(QStringLiteral("08:00")));
  EXPECT_EQ(html.count(QStringLiteral("No events")), 4);

  QWidget parent;
  TDataModules modules;
  modules.dmTolvRec = &db();
  const QString pdf = kitchen.Path(QStringLiteral("week.pdf"));
  tolvtest::TScriptedUi::Instance().printAnswers.push_back(true);
  ASSERT_TRUE(PrintWeekAgenda(&parent, modules, QDate(2024, 11, 7), false, tolvtest::PrintToPdf(pdf)));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_GE(tolvtest::PdfPageCount(file.readAll()), 1);
  // Cancelled at the print dialog: nothing printed.
  tolvtest::TScriptedUi::Instance().printAnswers.push_back(false);
  EXPECT_FALSE(PrintWeekAgenda(&parent, modules, QDate(2024, 11, 7), false,
                               tolvtest::PrintToPdf(kitchen.Path(QStringLiteral("none.pdf")))));
  EXPECT_FALSE(QFile::exists(kitchen.Path(QStringLiteral("none.pdf"))));
}

// "Export Calendar...": the range asked, then the file; a cancel at either
// writes nothing.
TEST_F(CalendarEvents, ExportCalendarAsksForTheRangeAndTheFile) {
  Store(Event(0, "2024-05-10 18:00", 60));
  Store(Event(0, "2024-05-31 23:30", 60)); // the last day of the range counts whole
  Store(Event(0, "2024-06-01 00:30", 60));
  TDataModules modules;
  modules.dmTolvRec = &db();
  auto &ui = tolvtest::TScriptedUi::Instance();
  const QString path = kitchen.Path(QStringLiteral("export.ics"));
  const auto pickMay = [](QDialog *aDialog) {
    // Given the wrong way round: the range is the same.
    aDialog->findChild<QDateEdit *>(QStringLiteral("edtFrom"))->setDate(QDate(2024, 5, 31));
    aDialog->findChild<QDateEdit *>(QStringLiteral("edtTo"))->setDate(QDate(2024, 5, 1));
    return int(QDialog::Accepted);
  };
  ui.dialogScripts.push_back([](QDialog *) { return int(QDialog::Rejected); });
  EXPECT_FALSE(ExportCalendar(nullptr, modules));
  ui.dialogScripts.push_back(pickMay);
  ui.fileNames.push_back(QString());
  EXPECT_FALSE(ExportCalendar(nullptr, modules));
  EXPECT_FALSE(QFile::exists(path));

  ui.dialogScripts.push_back(pickMay);
  ui.fileNames.push_back(path);
  ASSERT_TRUE(ExportCalendar(nullptr, modules));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_EQ(text.count("BEGIN:VEVENT"), 2) << text.constData();
  EXPECT_TRUE(text.contains("DTSTART:20240601T033000Z"));
  EXPECT_TRUE(ui.errors.isEmpty());
}
