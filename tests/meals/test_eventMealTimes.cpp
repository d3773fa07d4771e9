// The service date and times of an event meal saved from the meal editor
// and its calendar event: a night meal ends the next day, an all-day event
// stays all day, unchanged times leave the event alone, wall-clock times
// are stored as the calendar stores them, and a series changes through the
// calendar's series handling.
#include "mealTestFixture.h"

#include "meals/calendarDrop.h"
#include "meals/calendarOccurrenceChoice.h"
#include "meals/calendarServices.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "storage/taskStore.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace vlk;
using namespace mealtest;

namespace {

class EventMealTimes : public MealEditorTest {
protected:
  void SetUp() override {
    MealEditorTest::SetUp();
    rec.SetCalendarTimeZone(QTimeZone("America/New_York"));
    stew = Recipe(QStringLiteral("Stew"), 100);
  }
  QDateTime Local(int y, int m, int d, int h, int n) {
    return WallClockToUtc(QDate(y, m, d), QTime(h, n), rec.CalendarTimeZone());
  }
  static QDateTime Utc(int y, int m, int d, int h, int n) { return QDateTime(QDate(y, m, d), QTime(h, n), Qt::UTC); }
  TDM_Tolvane_Task_Rec Task(qint64 aID) {
    TDM_Tolvane_Task_Rec t;
    EXPECT_TRUE(rec.FetchTask(t, aID));
    return t;
  }
  // An event [aStart, aFinish) with an event meal of stew, as a drop makes it.
  qint64 Event(const QDateTime &aStart, const QDateTime &aFinish, qint64 aOptions = 0, const QString &aRule = {}) {
    const qint64 id = DropOnCalendar(modules, {{stew, rtRecipe, QStringLiteral("Stew")}}, aStart, 0);
    TDM_Tolvane_Task_Rec t = Task(id);
    t.task_caption = QStringLiteral("Lunch");
    t.task_started = aStart;
    t.task_finished = aFinish;
    t.task_options = aOptions;
    if (!aRule.isEmpty()) {
      t.task_event_type = kEventTypePattern;
      t.task_recurrence_info = QStringLiteral("RRULE:") + aRule;
    }
    EXPECT_TRUE(rec.UpdateTask(t)); // the meal follows the event
    return id;
  }
  TfrmMenu *OpenEventMeal(qint64 aEventID) { return Open(Task(aEventID).task_mealid, TAB_MENUEVENT_ID, aEventID); }
  QString Period(qint64 aMeal) {
    TTolvaneRecipeMenu m;
    EXPECT_TRUE(rec.FetchMeal(m, aMeal));
    return m.PrepareForDate.date().toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + m.ServingPeriod;
  }
  // "06-10 12:00-12:30" per occurrence shown in June; "*" marks a row of its own.
  QStringList Shown() {
    const QTimeZone zone = rec.CalendarTimeZone();
    const QDateTime from = Local(2026, 6, 1, 0, 0), to = Local(2026, 7, 1, 0, 0);
    QList<TDM_Tolvane_Task_Rec> tasks;
    EXPECT_TRUE(rec.FetchTasks(tasks, from, to));
    QStringList out;
    for (const auto &o : ExpandOccurrences(tasks, from, to, zone))
      out << o.Start.toTimeZone(zone).toString(QStringLiteral("MM-dd HH:mm")) + QLatin1Char('-') +
                 o.Finish.toTimeZone(zone).toString(QStringLiteral("HH:mm")) +
                 (o.Task.task_event_type == kEventTypeException ? QStringLiteral("*") : QString());
    return out;
  }
  QStringList Rows() {
    QStringList out;
    for (const char *sql : {"SELECT * FROM tasks ORDER BY task_id", "SELECT * FROM recipe ORDER BY recipe_id",
                            "SELECT * FROM meal ORDER BY ROWID"}) {
      TSqlQuery q(rec, QString::fromLatin1(sql));
      while (q.Next()) {
        QStringList cols;
        for (int c = 0; c < q.ColumnCount(); ++c)
          cols << q.Text(c);
        out << cols.join(QLatin1Char('|'));
      }
    }
    return out;
  }
  static std::function<int(QDialog *)> Choose(const char *aButton) {
    return [aButton](QDialog *aDialog) {
      auto *d = qobject_cast<TdlgOccurrenceChoice *>(aDialog);
      EXPECT_TRUE(d) << "expected the occurrence question";
      if (!d)
        return 0;
      d->findChild<QPushButton *>(QString::fromLatin1(aButton))->click();
      return d->result();
    };
  }
  qint64 stew = 0;
};

// Renamed only, the event keeps its times; moved to another date, it keeps
// its shape: a night meal ends the next day, whole days stay whole days.
TEST_F(EventMealTimes, EventsAcrossMidnightOrAllDayKeepTheirShape) {
  const struct {
    const char *what;
    QDateTime start, finish;
    qint64 options;
    QTime shownStart, shownEnd;
    QDateTime movedStart, movedFinish; // after the date is set to 06-12
  } cases[] = {
      {"23:30 for 30 minutes", Local(2026, 6, 10, 23, 30), Local(2026, 6, 11, 0, 0), 0, QTime(23, 30), QTime(0, 0),
       Local(2026, 6, 12, 23, 30), Local(2026, 6, 13, 0, 0)},
      {"night meal 22:00-01:00", Local(2026, 6, 10, 22, 0), Local(2026, 6, 11, 1, 0), 0, QTime(22, 0), QTime(1, 0),
       Local(2026, 6, 12, 22, 0), Local(2026, 6, 13, 1, 0)},
      {"all day", Local(2026, 6, 10, 0, 0), Local(2026, 6, 11, 0, 0), kAllDayOption, QTime(0, 0), QTime(0, 0),
       Local(2026, 6, 12, 0, 0), Local(2026, 6, 13, 0, 0)},
      {"two whole days", Local(2026, 6, 10, 0, 0), Local(2026, 6, 12, 0, 0), kAllDayOption, QTime(0, 0), QTime(0, 0),
       Local(2026, 6, 12, 0, 0), Local(2026, 6, 14, 0, 0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 id = Event(c.start, c.finish, c.options);
    TfrmMenu *form = OpenEventMeal(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->editServiceStart->time(), c.shownStart);
    EXPECT_EQ(form->editServiceStop->time(), c.shownEnd) << "never moved to the start";
    EXPECT_FALSE(form->NeedToSave());

    form->editTitle->setText(QStringLiteral("Renamed"));
    ASSERT_TRUE(form->SaveMenu());
    TDM_Tolvane_Task_Rec t = Task(id);
    EXPECT_EQ(t.task_caption, QStringLiteral("Renamed"));
    EXPECT_EQ(t.task_started, c.start);
    EXPECT_EQ(t.task_finished, c.finish);
    EXPECT_EQ(t.task_options, c.options);

    form->editSrvDate->setDate(QDate(2026, 6, 12));
    ASSERT_TRUE(form->SaveMenu());
    t = Task(id);
    EXPECT_EQ(t.task_started, c.movedStart);
    EXPECT_EQ(t.task_finished, c.movedFinish);
    EXPECT_EQ(t.task_options, c.options);
    EXPECT_EQ(Period(t.task_mealid).left(5), QStringLiteral("06-12"));
    tabs->CloseAllTabs(true);
  }
}

// A night meal typed into the editor: the end before the start is the next
// day's, in the stored period and in the event.
TEST_F(EventMealTimes, ANightMealTypedInEndsTheNextDay) {
  const qint64 id = Event(Local(2026, 6, 10, 18, 0), Local(2026, 6, 10, 19, 0));
  TfrmMenu *form = OpenEventMeal(id);
  ASSERT_NE(form, nullptr);
  form->editServiceStart->setTime(QTime(22, 0));
  form->editServiceStop->setTime(QTime(1, 0));
  EXPECT_EQ(form->editServiceStop->time(), QTime(1, 0));
  ASSERT_TRUE(form->SaveMenu());
  const TDM_Tolvane_Task_Rec t = Task(id);
  EXPECT_EQ(t.task_started, Local(2026, 6, 10, 22, 0));
  EXPECT_EQ(t.task_finished, Local(2026, 6, 11, 1, 0));
  EXPECT_EQ(Period(t.task_mealid), QStringLiteral("06-10 2200-0100"));
}

// 02:30 on 2026-03-08 does not exist in New York: stored as the calendar
// stores it (moved on by the gap, 03:30 EDT), not hours away.
TEST_F(EventMealTimes, AServiceTimeInTheSpringGapIsStoredAsTheCalendarStoresIt) {
  const qint64 id = Event(Local(2026, 3, 7, 12, 0), Local(2026, 3, 7, 13, 0));
  TfrmMenu *form = OpenEventMeal(id);
  ASSERT_NE(form, nullptr);
  form->editSrvDate->setDate(QDate(2026, 3, 8));
  form->editServiceStart->setTime(QTime(2, 30));
  form->editServiceStop->setTime(QTime(4, 0));
  ASSERT_TRUE(form->SaveMenu());
  const TDM_Tolvane_Task_Rec t = Task(id);
  EXPECT_EQ(t.task_started, Utc(2026, 3, 8, 7, 30));
  EXPECT_EQ(t.task_started, WallClockToUtc(QDate(2026, 3, 8), QTime(2, 30), rec.CalendarTimeZone()));
  EXPECT_EQ(t.task_finished, Utc(2026, 3, 8, 8, 0)); // 04:00 EDT
}

// The meal of a weekly series (one occurrence deleted) changes its service
// time or date: the same question as in the calendar; the whole series
// moves with its deleted occurrence still deleted, or the occurrence shown
// gets a row and a meal of its own, or nothing is stored.
TEST_F(EventMealTimes, ASeriesMealChangesItsTimesThroughTheSeriesHandling) {
  const struct {
    const char *what;
    QDate date;
    QTime start, end;
    const char *answer;
    QStringList shown;
    const char *seriesMeal;
  } cases[] = {
      {"later, the series", {2026, 6, 3}, {13, 0}, {13, 30}, "btnSeries",
       {"06-03 13:00-13:30", "06-10 13:00-13:30", "06-24 13:00-13:30"}, "06-03 1300-1330"},
      {"next day, the series", {2026, 6, 4}, {12, 0}, {12, 30}, "btnSeries",
       {"06-04 12:00-12:30", "06-11 12:00-12:30", "06-25 12:00-12:30"}, "06-04 1200-1230"},
      {"later, the occurrence", {2026, 6, 3}, {13, 0}, {13, 30}, "btnOccurrence",
       {"06-03 13:00-13:30*", "06-10 12:00-12:30", "06-24 12:00-12:30"}, "06-03 1200-1230"},
      {"cancelled", {2026, 6, 3}, {13, 0}, {13, 30}, "btnCancel",
       {"06-03 12:00-12:30", "06-10 12:00-12:30", "06-24 12:00-12:30"}, "06-03 1200-1230"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 series =
        Event(Local(2026, 6, 3, 12, 0), Local(2026, 6, 3, 12, 30), 0, QStringLiteral("FREQ=WEEKLY;COUNT=4"));
    const qint64 meal = Task(series).task_mealid;
    // 06-17 deleted.
    const QList<TEventOccurrence> occs = ExpandOccurrences({Task(series)}, Local(2026, 6, 1, 0, 0),
                                                           Local(2026, 7, 1, 0, 0), rec.CalendarTimeZone());
    ASSERT_EQ(occs.size(), 4);
    ASSERT_TRUE(DeleteOccurrence(rec, occs[2]));
    const QStringList before = Rows();

    TfrmMenu *form = OpenEventMeal(series);
    ASSERT_NE(form, nullptr);
    form->editSrvDate->setDate(c.date);
    form->editServiceStart->setTime(c.start);
    form->editServiceStop->setTime(c.end);
    ui().dialogScripts.push_back(Choose(c.answer));
    const bool cancelled = QByteArray(c.answer) == "btnCancel";
    EXPECT_EQ(form->SaveMenu(), !cancelled);
    EXPECT_TRUE(ui().dialogScripts.empty()) << "asked once";
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Period(meal), QString::fromLatin1(c.seriesMeal));
    EXPECT_EQ(form->NeedToSave(), cancelled);
    if (cancelled) {
      EXPECT_EQ(Rows(), before);
    }
    if (QByteArray(c.answer) == "btnOccurrence") {
      QList<TDM_Tolvane_Task_Rec> own;
      ASSERT_TRUE(rec.Tasks().FetchChildTasks(series, own));
      ASSERT_EQ(own.size(), 1);
      EXPECT_NE(own[0].task_mealid, meal);
      EXPECT_EQ(Period(own[0].task_mealid), QStringLiteral("06-03 1300-1330"));
      EXPECT_EQ(form->editServiceStart->time(), QTime(12, 0)) << "the tab shows the series' meal as stored";
    }
    tabs->CloseAllTabs(true);
    ASSERT_TRUE(DeleteSeries(rec, series));
  }
}

} // namespace
