// The meal editor's "Add Event" through the installed event editor, and
// " Open Meal " opening the event meal's tab.
#include "mealTestFixture.h"
#include "meals/calendarServices.h"
#include "meals/unitDlgEventEditor.h"
#include "storage/datamoduleSystem.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace vlk;
using namespace mealtest;

// The date and the start and stop times typed into the form are what the event takes, so the
// stored start at the end must be 10:00 on 9 May in the calendar's zone.
TEST_F(MealEditorTest, AddEventSchedulesACopyAndOpenMealShowsIt) {
  const qint64 master = Meal(QStringLiteral("Roast"), 100, {});
  TfrmMenu *form = Open(master);
  ASSERT_NE(form, nullptr);
  form->editSrvDate->setDate(QDate(2026, 5, 9));
  form->editServiceStart->setTime(QTime(10, 0));
  form->editServiceStop->setTime(QTime(11, 30));
  // The typed times leave the meal changed, so Add Event first asks to save it; this single queued
  // Yes answers that question.
  ui().answers = {TModalResult::Yes}; // the changed meal is saved first
  // The script runs in place of the dialog's exec and returns the dialog's result as exec's code,
  // so 0 stands for a rejected dialog.
  ui().dialogScripts.push_back([](QDialog *aDialog) {
    auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
    EXPECT_TRUE(dlg);
    if (!dlg)
      return 0;
    EXPECT_EQ(dlg->iTabType(), kMealTabType);
    EXPECT_TRUE(dlg->findChild<QPushButton *>(QStringLiteral("btnShowMeal"))->isHidden());
    EXPECT_EQ(dlg->findChild<QLineEdit *>(QStringLiteral("edtCaption"))->text(), QStringLiteral("Roast"));
    dlg->accept();
    return dlg->result();
  });
  form->btnAddEvent->click();
  // An empty queue shows the event editor was shown and its script ran.
  ASSERT_TRUE(ui().dialogScripts.empty());
  ui().questions.clear();

  QList<TDM_Tolvane_Task_Rec> tasks;
  const QTimeZone zone = rec.CalendarTimeZone();
  // The window runs from midnight on 9 May to midnight on 10 May in the calendar zone, which takes
  // in only this day's event.
  ASSERT_TRUE(rec.FetchTasks(tasks, QDateTime(QDate(2026, 5, 9), QTime(0, 0), zone),
                             QDateTime(QDate(2026, 5, 10), QTime(0, 0), zone)));
  ASSERT_EQ(tasks.size(), 1);
  TDM_Tolvane_Task_Rec event = tasks[0];
  // The event keeps the master in task_meallink but schedules its own copy in task_mealid, so the
  // master's id never appears as the event's meal.
  EXPECT_EQ(event.task_meallink, master);
  ASSERT_GT(event.task_mealid, 0);
  EXPECT_NE(event.task_mealid, master);
  EXPECT_EQ(event.task_started, QDateTime(QDate(2026, 5, 9), QTime(10, 0), zone).toUTC());

  // From the calendar, " Open Meal " stores the event and opens its meal's tab.
  ui().dialogScripts.push_back([](QDialog *aDialog) {
    // The caption is changed before " Open Meal " is pressed, so the opened tab must show "Roast
    // for the board" if the event is stored before the tab opens.
    aDialog->findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("Roast for the board"));
    aDialog->findChild<QPushButton *>(QStringLiteral("btnShowMeal"))->click();
    return aDialog->result();
  });
  // Passing the fixture's tabs makes the meal's tab open there, where the checks below look for
  // it.
  ASSERT_TRUE(EditCalendarEvent(nullptr, modules, event, kCalendarTabType, tabs.get()));
  Deliver();
  // An event meal's tab is tagged TAG_MENUEVENT plus the event meal's id, not the master's.
  EXPECT_EQ(tabs->Page(tabs->ActiveIndex())->Tag, TAG_MENUEVENT + event.task_mealid);
  TfrmMenu *eventForm = Editor();
  ASSERT_NE(eventForm, nullptr);
  EXPECT_EQ(eventForm->Meal().MenuID, event.task_mealid);
  EXPECT_EQ(eventForm->GetTitle(), QStringLiteral("Roast for the board"));
  tabs->CloseAllTabs(true);
}

// The event and its copy of the meal are stored together: when the event
// cannot be stored, no event meal is left behind, the editor stays open,
// and a second OK once the store takes it again stores both once.
TEST_F(MealEditorTest, AddEventStoresTheEventAndItsMealTogetherOrNeither) {
  // The failing store is made with a trigger that aborts every insert into tasks, so the editor's
  // OK meets an error after it may already have made the meal copy.
  const qint64 master = Meal(QStringLiteral("Roast"), 100, {});
  TfrmMenu *form = Open(master);
  ASSERT_NE(form, nullptr);
  // Counts event meals (recipe_type 4) apart from the "Event Meals" root; -1 if the query gives no
  // row.
  const auto eventMeals = [this] {
    // The "Event Meals" root is not one.
    TSqlQuery q(rec, QStringLiteral("SELECT COUNT(*) FROM recipe WHERE recipe_type = 4 AND recipe_id <> ?"),
                {rec.MenuEventsID()});
    return q.Next() ? q.Int(0) : -1;
  };
  const auto tasks = [this] {
    TSqlQuery q(rec, QStringLiteral("SELECT COUNT(*) FROM tasks"));
    return q.Next() ? q.Int(0) : -1;
  };
  ASSERT_TRUE(rec.ExecQuery(
      QStringLiteral("CREATE TRIGGER [no_events] BEFORE INSERT ON [tasks] BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
    EXPECT_TRUE(dlg);
    if (!dlg)
      return 0;
    // The first OK fails, so the result stays Rejected, no event meal or task is left, MealID() is
    // still 0 and an error was shown.
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Rejected); // still open
    EXPECT_EQ(eventMeals(), 0);
    EXPECT_EQ(tasks(), 0);
    EXPECT_EQ(dlg->MealID(), 0);
    EXPECT_FALSE(ui().errors.isEmpty());
    ui().errors.clear();
    // With the trigger dropped the second OK can store; exactly one meal and one task afterwards
    // show that the failed try left nothing to be stored twice.
    EXPECT_TRUE(rec.ExecQuery(QStringLiteral("DROP TRIGGER [no_events]")));
    dlg->accept();
    return dlg->result();
  });
  form->btnAddEvent->click();
  ASSERT_TRUE(ui().dialogScripts.empty());
  EXPECT_EQ(eventMeals(), 1);
  EXPECT_EQ(tasks(), 1);
}

// The serving unit the meal editor shows (the kitchen's default when the
// meal stores none) is the one the iCalendar export and the week agenda write.
TEST_F(MealEditorTest, CalendarTextsCarryTheUnitTheMealEditorShows) {
  // Sets the kitchen's default serving unit to "Mess Hall", which the first case types and the
  // second does not.
  sys.fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName);
  ASSERT_TRUE(sys.UpdateSysDataValue(sysdata::kSystem, sysdata::kDefaultUnitName, QStringLiteral("Mess Hall")));
  const qint64 soup = Recipe(QStringLiteral("Soup"), 10);
  const QTimeZone zone = rec.CalendarTimeZone();
  int hour = 8;
  // Each case uses its own hour (8:00, then 9:00), so each export window at 349 takes in only that
  // case's event.
  for (const char *typed : {"Mess Hall", "Ward 3"}) {
    SCOPED_TRACE(typed);
    const qint64 meal = Meal(QStringLiteral("Lunch %1").arg(hour), 20, {{soup, 20}}, {}, rtEventMeal);
    TDM_Tolvane_Task_Rec t;
    t.task_caption = QStringLiteral("Lunch %1").arg(hour);
    t.task_started = QDateTime(QDate(2026, 5, 11), QTime(hour, 0), zone).toUTC();
    t.task_finished = t.task_started.addSecs(3600);
    t.task_mealid = meal;
    ASSERT_TRUE(rec.NewTask(t, false));
    TfrmMenu *form = Open(meal, TAB_MENUEVENT_ID, t.task_id);
    ASSERT_NE(form, nullptr);
    form->editUnitOverride->setText(QString::fromLatin1(typed));
    form->editSrvDate->setDate(QDate(2026, 5, 11));
    form->editServiceStart->setTime(QTime(hour, 0));
    form->editServiceStop->setTime(QTime(hour + 1, 0));
    // The unit read back after the save is what the editor shows, and both the iCalendar export
    // and the week agenda must write exactly that text.
    ASSERT_TRUE(form->SaveMenu());
    const QString shown = form->editUnitOverride->text();
    tabs->CloseAllTabs(true);

    const QString line = QStringLiteral("Soup: 20 portions\nServing unit: ") + shown;
    QByteArray ics;
    ASSERT_TRUE(CalendarIcs(rec, QDateTime(QDate(2026, 5, 11), QTime(hour, 0), zone),
                            QDateTime(QDate(2026, 5, 11), QTime(hour, 30), zone), ics, DefaultServingUnit(modules)));
    // Removing CRLF plus a space joins folded iCalendar lines, and the expected newline is turned
    // into the two characters \n that escape it in iCalendar text.
    EXPECT_TRUE(QString::fromUtf8(ics).remove(QStringLiteral("\r\n ")).contains(
        QString(line).replace(QLatin1Char('\n'), QStringLiteral("\\n"))))
        << ics.constData();
    // The agenda HTML is checked for the line with a real newline, unescaped.
    EXPECT_TRUE(WeekAgendaHtml(rec, QDate(2026, 5, 11), DefaultServingUnit(modules)).contains(line));
    ++hour;
  }
}
