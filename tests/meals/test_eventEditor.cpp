// The event editor: " Open Meal " rules, the event meal it makes or
// rewrites, and its place as the store's task dialog.
#include "mealPrintTestUtil.h"
#include "meals/calendarServices.h"
#include "meals/unitDlgEventEditor.h"
#include "qstringPrint.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vlk;

namespace {

// A calendar zone with daylight saving: in 2024 it is UTC-4 from 10 March, so 16:00 UTC is 12:00
// on the wall in May and June.
const QTimeZone kNewYork("America/New_York");

tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }

QDateTime Utc(int aMonth, int aDay, int aHour, int aMinute) {
  return QDateTime(QDate(2024, aMonth, aDay), QTime(aHour, aMinute), Qt::UTC);
}

// SetUp opens a scratch kitchen, sets its calendar zone and points modules at its store; every
// call of the open-meal handler is logged in opened until TearDown clears the handler.
class EventEditor : public ::testing::Test {
protected:
  void SetUp() override {
    ui().Reset();
    ASSERT_NO_FATAL_FAILURE(kitchen.OpenKitchen());
    db().SetCalendarTimeZone(kNewYork);
    modules.dmTolvRec = &db();
    SetOpenEventMealHandler([this](qint64 aEvent, qint64 aMeal) { opened << qMakePair(aEvent, aMeal); });
  }
  void TearDown() override { SetOpenEventMealHandler({}); }
  TdmTolvRec &db() { return kitchen.rec; }

  // Stores a meal of record type aKind with one "Stew" member at 60 and returns its id.
  qint64 Meal(const QString &aTitle, int aKind) {
    TTolvaneRecipeMenu meal;
    meal.Title = aTitle;
    meal.RecordType = aKind;
    meal.Recipes().Add(mealtest::Member(kitchen.StoreRecipe(QStringLiteral("Stew")), QStringLiteral("Stew"), 60));
    EXPECT_TRUE(db().SaveMeal(meal));
    return meal.MenuID;
  }
  // Stores a one-hour "Lunch" event from aStart, naming aMeal and linking aLink, and returns the
  // new task id.
  qint64 Task(qint64 aMeal, const QDateTime &aStart, qint64 aLink = 0) {
    TDM_Tolvane_Task_Rec t;
    t.task_caption = QStringLiteral("Lunch");
    t.task_started = aStart;
    t.task_finished = aStart.addSecs(3600);
    t.task_mealid = aMeal;
    t.task_meallink = aLink;
    EXPECT_TRUE(db().NewTask(t, false));
    return t.task_id;
  }
  // Gives "(none)" when the id is gone or cannot be fetched, otherwise Title|ISO
  // date|ServingPeriod|RecordType|member count, e.g. "Roast dinner|2024-03-10|1700-1830|4|1".
  QString MealText(qint64 aID) {
    TTolvaneRecipeMenu meal;
    if (!db().RecipeIDExists(aID) || !db().FetchMeal(meal, aID))
      return QStringLiteral("(none)");
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(meal.Title, meal.PrepareForDate.date().toString(Qt::ISODate), meal.ServingPeriod)
        .arg(meal.RecordType)
        .arg(meal.Recipes().Count());
  }
  // Runs the editor on aTask with aEdit applied to it, then presses aButton
  // ("ok", "meal", "delete" or "cancel").
  bool Edit(TDM_Tolvane_Task_Rec &aTask, qint64 aTabType, const char *aButton,
            const std::function<void(TdlgCustomMealScheduleEventEditor &)> &aEdit = {}) {
    // The script is queued before EditCalendarEvent runs and is used up when the editor is shown;
    // any button name other than the three listed rejects.
    ui().dialogScripts.push_back([aEdit, aButton](QDialog *aDialog) {
      auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
      EXPECT_TRUE(dlg);
      if (!dlg)
        return 0;
      if (aEdit)
        aEdit(*dlg);
      const QString b = QString::fromLatin1(aButton);
      if (b == QLatin1String("ok"))
        dlg->accept();
      else if (b == QLatin1String("meal"))
        dlg->findChild<QPushButton *>(QStringLiteral("btnShowMeal"))->click();
      else if (b == QLatin1String("delete"))
        dlg->findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
      else
        dlg->reject();
      // Returned as exec's code, so what EditCalendarEvent returns follows from the button
      // pressed.
      return dlg->result();
    });
    return EditCalendarEvent(nullptr, modules, aTask, aTabType);
  }
  static void Set(TdlgCustomMealScheduleEventEditor &aDlg, const char *aName, const QString &aText) {
    aDlg.findChild<QLineEdit *>(QString::fromLatin1(aName))->setText(aText);
  }
  static void SetTime(TdlgCustomMealScheduleEventEditor &aDlg, const char *aName, const QDateTime &aWall) {
    aDlg.findChild<QDateTimeEdit *>(QString::fromLatin1(aName))->setDateTime(aWall);
  }

  tolvtest::TScratchKitchen kitchen;
  TDataModules modules;
  // One (event id, meal id) pair for each call of the open-meal handler.
  QList<QPair<qint64, qint64>> opened;
};

} // namespace

// " Open Meal " is enabled only when the event names a meal that exists, and hidden only when the
// dialog comes from a meal tab; tab type 0 behaves like the calendar. MealID() gives back
// task_mealid as given, even for the missing 987654.
TEST_F(EventEditor, OpenMealIsEnabledForAnExistingMealAndHiddenFromAMealTab) {
  const qint64 meal = Meal(QStringLiteral("Event meal"), rtEventMeal);
  const struct {
    qint64 mealID, tabType;
    bool enabled, visible;
  } cases[] = {
      {meal, kCalendarTabType, true, true},    {0, kCalendarTabType, false, true},
      {987654, kCalendarTabType, false, true}, // names a meal that is gone
      {meal, kMealTabType, true, false},       {0, kMealTabType, false, false},
      {meal, 0, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mealID << " " << c.tabType);
    TDM_Tolvane_Task_Rec t;
    t.task_id = 1;
    t.task_mealid = c.mealID;
    t.task_started = Utc(5, 1, 16, 0);
    t.task_finished = Utc(5, 1, 17, 0);
    // Made directly, without exec, so only the state the constructor sets up is seen.
    TdlgCustomMealScheduleEventEditor dlg(nullptr, db(), t, c.tabType);
    auto *button = dlg.findChild<QPushButton *>(QStringLiteral("btnShowMeal"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral(" Open Meal "));
    EXPECT_EQ(button->isEnabled(), c.enabled);
    EXPECT_EQ(!button->isHidden(), c.visible);
    EXPECT_EQ(dlg.MealID(), c.mealID);
  }
}

// "Add Event" of a meal: the store's task dialog is the editor, and OK
// schedules a private copy of the meal, never the meal itself.
TEST_F(EventEditor, OkFromAMealTabSchedulesACopyOfTheMasterMeal) {
  // With the editor installed, the store's NewTask(t, true) shows it, and the queued script below
  // runs inside that call.
  InstallEventEditor(modules);
  const qint64 master = Meal(QStringLiteral("Roast dinner"), rtMeal);
  const QString masterBefore = MealText(master);
  TDM_Tolvane_Task_Rec t;
  t.task_caption = QStringLiteral("Roast dinner");
  t.task_meallink = master;
  // 10 March 2024 is when New York moves to UTC-4, so 21:00 UTC is 17:00 and 22:30 UTC is 18:30 on
  // the wall.
  t.task_started = Utc(3, 10, 21, 0); // 17:00 on the day daylight saving begins
  t.task_finished = Utc(3, 10, 22, 30);
  ui().dialogScripts.push_back([](QDialog *aDialog) {
    auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
    EXPECT_TRUE(dlg);
    EXPECT_EQ(dlg->iTabType(), kMealTabType);
    dlg->findChild<QLineEdit *>(QStringLiteral("edtLocation"))->setText(QStringLiteral("Hall"));
    dlg->accept();
    return dlg->result();
  });
  ASSERT_TRUE(db().NewTask(t, true));
  ASSERT_GT(t.task_id, 0);

  TDM_Tolvane_Task_Rec stored;
  ASSERT_TRUE(db().FetchTask(stored, t.task_id));
  EXPECT_EQ(stored.task_location, QStringLiteral("Hall"));
  // The stored start is 21:00 UTC as given; the wall time of 17:00 is not moved by the clock
  // change.
  EXPECT_EQ(stored.task_started, Utc(3, 10, 21, 0)); // wall-clock 17:00 kept, no shift
  EXPECT_EQ(stored.task_meallink, master);
  ASSERT_GT(stored.task_mealid, 0);
  EXPECT_NE(stored.task_mealid, master);
  // The copy takes its title from the caption, the start's wall date, a period of 1700-1830 from
  // the wall times, record type 4 and the master's one member.
  EXPECT_EQ(MealText(stored.task_mealid), QStringLiteral("Roast dinner|2024-03-10|1700-1830|4|1"));
  EXPECT_EQ(MealText(master), masterBefore);
  // The copy is filed under the "Event Meals" root.
  const auto parent = db().FetchScalar(QStringLiteral("SELECT recipe_parent_id FROM recipe WHERE recipe_id = ?"),
                                       {stored.task_mealid});
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->toLongLong(), db().MenuEventsID());
}

// OK from the calendar rewrites the event meal's title, date and period;
// an event whose meal is gone still edits.
TEST_F(EventEditor, OkFromTheCalendarRewritesTheEventMeal) {
  // The second case names a missing meal (987654): the event is still edited and no meal appears.
  const qint64 meal = Meal(QStringLiteral("Old"), rtEventMeal);
  const struct {
    qint64 mealID;
    const char *mealAfter;
  } cases[] = {{meal, "Graduation lunch|2024-06-30|2330-0100|4|1"}, {987654, "(none)"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mealID);
    TDM_Tolvane_Task_Rec t;
    ASSERT_TRUE(db().FetchTask(t, Task(c.mealID, Utc(6, 1, 16, 0))));
    ASSERT_TRUE(Edit(t, kCalendarTabType, "ok", [](TdlgCustomMealScheduleEventEditor &aDlg) {
      Set(aDlg, "edtCaption", QStringLiteral("Graduation lunch"));
      // New York is UTC-4 in summer, so 23:30 on 30 June is 03:30 UTC on 1 July and 01:00 on 1
      // July is 05:00 UTC; the meal's period 2330-0100 crosses midnight and keeps the start's
      // date.
      SetTime(aDlg, "edtStart", QDateTime(QDate(2024, 6, 30), QTime(23, 30)));
      SetTime(aDlg, "edtFinish", QDateTime(QDate(2024, 7, 1), QTime(1, 0)));
    }));
    TDM_Tolvane_Task_Rec stored;
    ASSERT_TRUE(db().FetchTask(stored, t.task_id));
    EXPECT_EQ(stored.task_caption, QStringLiteral("Graduation lunch"));
    EXPECT_EQ(stored.task_started, Utc(7, 1, 3, 30));
    EXPECT_EQ(stored.task_finished, Utc(7, 1, 5, 0));
    EXPECT_EQ(MealText(c.mealID), QString::fromLatin1(c.mealAfter));
  }
  EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
}

TEST_F(EventEditor, OpenMealStoresTheEventAndOpensItsMealTab) {
  const qint64 meal = Meal(QStringLiteral("Brunch"), rtEventMeal);
  TDM_Tolvane_Task_Rec t;
  ASSERT_TRUE(db().FetchTask(t, Task(meal, Utc(6, 2, 14, 0))));
  ASSERT_TRUE(Edit(t, kCalendarTabType, "meal",
                   [](TdlgCustomMealScheduleEventEditor &aDlg) { Set(aDlg, "edtCaption", QStringLiteral("Late brunch")); }));
  EXPECT_EQ(opened, (QList<QPair<qint64, qint64>>{{t.task_id, meal}}));
  // The first field of MealText is the title, which follows the caption typed before " Open Meal "
  // was pressed.
  EXPECT_EQ(MealText(meal).section(QLatin1Char('|'), 0, 0), QStringLiteral("Late brunch"));

  // An end before the start is refused with nothing stored or opened.
  opened.clear();
  // 08:00 on 1 June comes before the event's start of 10:00 wall time on 2 June; the button leaves
  // the dialog Rejected, so the script rejects it.
  ui().dialogScripts.push_back([](QDialog *aDialog) {
    auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
    SetTime(*dlg, "edtFinish", QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    dlg->findChild<QPushButton *>(QStringLiteral("btnShowMeal"))->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    dlg->reject();
    return dlg->result();
  });
  EXPECT_FALSE(EditCalendarEvent(nullptr, modules, t, kCalendarTabType));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(ui().errors, QStringList{QStringLiteral("The event ends before it starts.")});
}

// Delete asks; the event meal goes only with the last event naming it.
TEST_F(EventEditor, DeleteAsksAndKeepsASharedMeal) {
  // Both events name the same meal. A No at the delete question keeps the event, and Edit returns
  // false.
  const qint64 meal = Meal(QStringLiteral("Shared"), rtEventMeal);
  TDM_Tolvane_Task_Rec a, b;
  ASSERT_TRUE(db().FetchTask(a, Task(meal, Utc(6, 3, 16, 0))));
  ASSERT_TRUE(db().FetchTask(b, Task(meal, Utc(6, 4, 16, 0))));
  ui().answers.push_back(TModalResult::No);
  EXPECT_FALSE(Edit(a, kCalendarTabType, "delete"));
  TDM_Tolvane_Task_Rec check;
  EXPECT_TRUE(db().FetchTask(check, a.task_id));
  // Each Yes deletes one event; the meal outlives a, which b still names, and goes with b; with
  // the first No that makes three questions.
  for (TDM_Tolvane_Task_Rec *t : {&a, &b}) {
    ui().answers.push_back(TModalResult::Yes);
    ui().dialogScripts.push_back([](QDialog *aDialog) {
      aDialog->findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
      return aDialog->result();
    });
    EXPECT_FALSE(EditCalendarEvent(nullptr, modules, *t, kCalendarTabType));
    EXPECT_FALSE(db().FetchTask(check, t->task_id));
    EXPECT_EQ(db().RecipeIDExists(meal), t == &a);
  }
  EXPECT_EQ(ui().questions.size(), 3);
}

// "All day event" ticked and unticked gives back the times the event had;
// OK never stores an event that ends when it starts.
TEST_F(EventEditor, AllDayToggleKeepsTheTimesAndAZeroLengthEventIsRefused) {
  const QTimeZone zone = kNewYork;
  // Shows a UTC time as New York wall time, the form the expected strings use.
  const auto wall = [&](const QDateTime &aUtc) { return aUtc.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
  struct Case {
    const char *what;
    bool allDay;         // stored as an all-day event
    QDateTime start, finish;
    int shiftDays;       // the shown dates moved while ticked
    bool toggle;         // ticked and unticked (an all-day event: unticked only)
    const char *startAfter, *finishAfter;
  } cases[] = {
      {"lunch ticked and unticked", false, Utc(5, 6, 16, 0), Utc(5, 6, 17, 30), 0, true, "2024-05-06 12:00",
       "2024-05-06 13:30"},
      {"night meal across midnight", false, Utc(5, 7, 2, 0), Utc(5, 7, 5, 0), 0, true, "2024-05-06 22:00",
       "2024-05-07 01:00"},
      {"moved two days while all day", false, Utc(5, 6, 16, 0), Utc(5, 6, 17, 30), 2, true, "2024-05-08 12:00",
       "2024-05-08 13:30"},
      {"an all-day event unticked", true, Utc(5, 6, 4, 0), Utc(5, 7, 4, 0), 0, true, "2024-05-06 00:00",
       "2024-05-07 00:00"},
      {"an all-day event kept", true, Utc(5, 6, 4, 0), Utc(5, 7, 4, 0), 0, false, "2024-05-06 00:00",
       "2024-05-07 00:00"},
  };
  // Worked cases: 16:00 UTC is 12:00 EDT; 02:00 UTC on 7 May is 22:00 on 6 May; an all-day event
  // stored from 04:00 UTC is midnight on the wall; a two-day shift while ticked moves both ends to
  // 8 May.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TDM_Tolvane_Task_Rec t;
    ASSERT_TRUE(db().FetchTask(t, Task(0, c.start)));
    t.task_finished = c.finish;
    // Bit 1 of task_options marks the event as all day, as the check at 653 reads it.
    t.task_options = c.allDay ? 1 : 0;
    ASSERT_TRUE(db().UpdateTask(t));
    ASSERT_TRUE(Edit(t, kCalendarTabType, "ok", [&](TdlgCustomMealScheduleEventEditor &aDlg) {
      auto *check = aDlg.findChild<QCheckBox *>(QStringLiteral("chkAllDay"));
      // A stored all-day event is left as loaded here, so for it only the untick below applies.
      if (c.toggle && !c.allDay)
        check->setChecked(true);
      for (const char *name : {"edtStart", "edtFinish"}) {
        auto *e = aDlg.findChild<QDateTimeEdit *>(QString::fromLatin1(name));
        e->setDate(e->date().addDays(c.shiftDays));
      }
      if (c.toggle)
        check->setChecked(false);
    }));
    TDM_Tolvane_Task_Rec stored;
    ASSERT_TRUE(db().FetchTask(stored, t.task_id));
    EXPECT_EQ(wall(stored.task_started), QString::fromLatin1(c.startAfter));
    EXPECT_EQ(wall(stored.task_finished), QString::fromLatin1(c.finishAfter));
    // Bit 1 stays set only for an all-day event whose box was never unticked.
    EXPECT_EQ(stored.task_options & 1, c.allDay && !c.toggle ? 1 : 0);
  }
  EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();

  // An end equal to the start: OK says why and stores nothing, for a single
  // event and for a whole series.
  for (const bool series : {false, true}) {
    SCOPED_TRACE(series ? "series" : "single");
    ui().errors.clear();
    TDM_Tolvane_Task_Rec t;
    ASSERT_TRUE(db().FetchTask(t, Task(0, Utc(6, 10, 16, 0))));
    if (series) {
      t.task_recurrence_info = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4");
      t.task_event_type = kEventTypePattern;
      ASSERT_TRUE(db().UpdateTask(t));
    }
    TDM_Tolvane_Task_Rec before;
    ASSERT_TRUE(db().FetchTask(before, t.task_id));
    // The end is set to the start; OK leaves the dialog Rejected, the script then rejects, and the
    // stored times must equal those read before.
    ui().dialogScripts.push_back([](QDialog *aDialog) {
      auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
      const QDateTime start = dlg->findChild<QDateTimeEdit *>(QStringLiteral("edtStart"))->dateTime();
      SetTime(*dlg, "edtFinish", start);
      dlg->accept();
      EXPECT_EQ(dlg->result(), QDialog::Rejected);
      dlg->reject();
      return dlg->result();
    });
    EXPECT_FALSE(EditCalendarEvent(nullptr, modules, t, kCalendarTabType));
    TDM_Tolvane_Task_Rec after;
    ASSERT_TRUE(db().FetchTask(after, t.task_id));
    EXPECT_EQ(after.task_started, before.task_started);
    EXPECT_EQ(after.task_finished, before.task_finished);
    EXPECT_EQ(ui().errors, QStringList{QStringLiteral("The event ends when it starts. Set an end after its start.")});
  }
}

// Every mnemonic of the editor is its own, and the all-day box's letter
// starts no word of another label (Alt+L read as Location or Label).
TEST_F(EventEditor, MnemonicsAreUniqueAndAllDaySuggestsNoNeighbour) {
  TDM_Tolvane_Task_Rec t;
  t.task_started = Utc(5, 1, 16, 0);
  t.task_finished = Utc(5, 1, 17, 0);
  TdlgCustomMealScheduleEventEditor dlg(nullptr, db(), t, kCalendarTabType);
  // Takes the letter after the first '&', lowercased; a null QChar when there is no '&' or it ends
  // the text.
  const auto mnemonic = [](const QString &aText) {
    const int at = aText.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < aText.size() ? aText.at(at + 1).toLower() : QChar();
  };
  QStringList texts;
  for (const QLabel *l : dlg.findChildren<QLabel *>())
    texts << l->text();
  // Buttons include the all-day check box itself, so its mnemonic also counts in the uniqueness
  // check.
  for (const QAbstractButton *b : dlg.findChildren<QAbstractButton *>())
    texts << b->text();
  const QString allDay = dlg.findChild<QCheckBox *>(QStringLiteral("chkAllDay"))->text();
  const QChar own = mnemonic(allDay);
  ASSERT_FALSE(own.isNull());
  QSet<QChar> seen;
  for (const QString &text : std::as_const(texts)) {
    const QChar m = mnemonic(text);
    if (m.isNull())
      continue;
    EXPECT_FALSE(seen.contains(m)) << text.toStdString();
    seen.insert(m);
    // The all-day label's own words are not checked against its own letter.
    if (text == allDay)
      continue;
    for (const QString &word : QString(text).remove(QLatin1Char('&')).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      EXPECT_NE(word.at(0).toLower(), own) << text.toStdString();
  }
}

// Interval, weekdays and an end date set in the editor are stored as the
// RRULE, repeat so in the calendar, show again on the next opening (an OK
// then changes nothing) and reach the iCalendar export with UNTIL in UTC.
TEST_F(EventEditor, RecurrenceIntervalWeekdaysAndEndDateRoundTrip) {
  // freq is the combo index (1 daily, 2 weekly, 3 monthly in these rules); count 0 writes no COUNT
  // and an invalid until no UNTIL. A weekly rule with only the start's weekday writes no BYDAY.
  struct Case {
    const char *what;
    int freq, interval;
    QList<int> days; // ticked, Monday 1
    int count;
    QDate until;
    const char *rule;
    QStringList dates;
    const char *icsRule; // the parts the export must carry
  } cases[] = {
      {"fortnightly on Monday and Wednesday until a date", 2, 2, {1, 3}, 0, {2024, 6, 5},
       "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20240605T235959",
       {"05-06", "05-08", "05-20", "05-22", "06-03", "06-05"}, "UNTIL=20240606T035959Z"},
      {"every third day, four times", 1, 3, {}, 4, {}, "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=4",
       {"05-06", "05-09", "05-12", "05-15"}, "INTERVAL=3"},
      {"monthly until August", 3, 1, {}, 0, {2024, 8, 10}, "RRULE:FREQ=MONTHLY;UNTIL=20240810T235959",
       {"05-06", "06-06", "07-06", "08-06"}, "UNTIL=20240811T035959Z"},
      {"weekly on the start's day", 2, 1, {1}, 3, {}, "RRULE:FREQ=WEEKLY;COUNT=3", {"05-06", "05-13", "05-20"},
       "COUNT=3"},
  };
  const QDateTime from(QDate(2024, 5, 1), QTime(0, 0), kNewYork);
  const QDateTime to(QDate(2024, 10, 1), QTime(0, 0), kNewYork);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TDM_Tolvane_Task_Rec t;
    // 6 May 2024 is a Monday, so every case starts on a Monday at 12:00 New York time.
    ASSERT_TRUE(db().FetchTask(t, Task(0, Utc(5, 6, 16, 0)))); // Monday 12:00 in New York
    ASSERT_TRUE(Edit(t, kCalendarTabType, "ok", [&](TdlgCustomMealScheduleEventEditor &aDlg) {
      aDlg.findChild<QComboBox *>(QStringLiteral("cbxRecurrence"))->setCurrentIndex(c.freq);
      aDlg.findChild<QSpinBox *>(QStringLiteral("spnInterval"))->setValue(c.interval);
      for (int d = 1; d <= 7; ++d)
        aDlg.findChild<QCheckBox *>(QStringLiteral("chkDay%1").arg(d))->setChecked(c.days.contains(d));
      aDlg.findChild<QSpinBox *>(QStringLiteral("spnCount"))->setValue(c.count);
      aDlg.findChild<QCheckBox *>(QStringLiteral("chkUntil"))->setChecked(c.until.isValid());
      if (c.until.isValid())
        aDlg.findChild<QDateEdit *>(QStringLiteral("edtUntil"))->setDate(c.until);
    }));
    TDM_Tolvane_Task_Rec stored;
    ASSERT_TRUE(db().FetchTask(stored, t.task_id));
    EXPECT_EQ(stored.task_recurrence_info, QString::fromLatin1(c.rule));
    QStringList dates;
    // Every occurrence must keep the 12:00 wall time, and their dates must match the case's list
    // in order.
    for (const TEventOccurrence &o : ExpandOccurrences({stored}, from, to, kNewYork)) {
      dates << o.Start.toTimeZone(kNewYork).toString(QStringLiteral("MM-dd"));
      EXPECT_EQ(o.Start.toTimeZone(kNewYork).time(), QTime(12, 0));
    }
    EXPECT_EQ(dates, c.dates);

    // Read back: the controls as set; OK leaves the row as it was.
    ASSERT_TRUE(Edit(stored, kCalendarTabType, "ok", [&](TdlgCustomMealScheduleEventEditor &aDlg) {
      EXPECT_EQ(aDlg.findChild<QComboBox *>(QStringLiteral("cbxRecurrence"))->currentIndex(), c.freq);
      EXPECT_EQ(aDlg.findChild<QSpinBox *>(QStringLiteral("spnInterval"))->value(), c.interval);
      EXPECT_EQ(aDlg.findChild<QSpinBox *>(QStringLiteral("spnCount"))->value(), c.count);
      EXPECT_EQ(aDlg.findChild<QCheckBox *>(QStringLiteral("chkUntil"))->isChecked(), c.until.isValid());
      if (c.until.isValid()) {
        EXPECT_EQ(aDlg.findChild<QDateEdit *>(QStringLiteral("edtUntil"))->date(), c.until);
      }
      for (int d : c.days)
        EXPECT_TRUE(aDlg.findChild<QCheckBox *>(QStringLiteral("chkDay%1").arg(d))->isChecked()) << d;
    }));
    TDM_Tolvane_Task_Rec again;
    ASSERT_TRUE(db().FetchTask(again, t.task_id));
    EXPECT_EQ(again.task_recurrence_info, stored.task_recurrence_info);

    QByteArray ics;
    // An empty serving unit is passed, as only the RRULE lines are checked here.
    ASSERT_TRUE(CalendarIcs(db(), from, to, ics, QString()));
    const QString text = QString::fromUtf8(ics).remove(QStringLiteral("\r\n "));
    const QRegularExpression rrule(QStringLiteral("RRULE:[^\r\n]*"));
    QString written;
    for (auto it = rrule.globalMatch(text); it.hasNext();) {
      const QString line = it.next().captured(0);
      // The case's FREQ is cut from its rule (e.g. "WEEKLY"); a later matching line replaces an
      // earlier one.
      if (line.contains(QStringLiteral("FREQ=%1").arg(QString::fromLatin1(c.rule).section(QLatin1Char('='), 1, 1)
                                                        .section(QLatin1Char(';'), 0, 0))) &&
          line.contains(QLatin1String(c.icsRule)))
        written = line;
    }
    EXPECT_FALSE(written.isEmpty()) << text.toStdString();
    // mid(6) drops "RRULE:"; each other part must appear as stored, while UNTIL is checked through
    // icsRule because the export writes it in UTC.
    for (const QString &part : QString::fromLatin1(c.rule).mid(6).split(QLatin1Char(';')))
      if (!part.startsWith(QLatin1String("UNTIL="))) {
        EXPECT_TRUE(written.contains(part)) << part.toStdString() << " in " << written.toStdString();
      }
    // Deleting the series keeps it out of the next case's occurrences and export.
    ASSERT_TRUE(DeleteSeries(db(), t.task_id));
  }
}
