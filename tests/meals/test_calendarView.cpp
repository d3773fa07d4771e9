// The calendar tab: the day view's times (daylight saving included), its
// layout, the keyboard and mouse on events, drops, holidays, the tab kind.
#include "calendarTestFixture.h"
#include "meals/calendarDayView.h"
#include "meals/calendarHolidays.h"
#include "meals/calendarNavigator.h"
#include "meals/mealsRegistry.h"
#include "meals/unitFormCalendar.h"
#include "model/classRecipeConst.h"
#include "shell/recipeTreeModel.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"

#include <QDialog>
#include "storage/recipeTreeStore.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <functional>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QLabel>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTest>
#include <QTreeView>

using namespace vlk;
using namespace caltest;

namespace {

// The zone every daylight-saving case passes to SetDay; the view maps stored UTC times to this
// zone's wall clock for the day shown.
const QTimeZone kNewYork("America/New_York");

// Builds an occurrence whose task record and outer Start/Finish hold the same times, captioned "E"
// plus the ID (ID 1 gives "E1"), so the day view can be fed without the store.
TEventOccurrence Occurrence(qint64 aID, const QDateTime &aStart, const QDateTime &aFinish) {
  TEventOccurrence e;
  e.Task.task_id = aID;
  e.Task.task_caption = QStringLiteral("E%1").arg(aID);
  e.Task.task_started = e.Start = aStart;
  e.Task.task_finished = e.Finish = aFinish;
  return e;
}

// A UTC instant to the minute, seconds zero, so expected values compare exactly with what the view
// maps back.
QDateTime Utc(int y, int m, int d, int h, int n) { return QDateTime(QDate(y, m, d), QTime(h, n), Qt::UTC); }

// Events stored in UTC show at their wall-clock time on the days the clocks
// change (New York: spring forward 2026-03-08 07:00Z, fall back 2026-11-01 06:00Z).
TEST(CalendarDayView, EventsKeepTheirWallClockTimesAcrossDaylightSaving) {
  // Each case gives the day shown, the stored UTC span and the expected wall-clock minutes from
  // local midnight. For "after the spring gap", 07:30Z is 03:30 EDT, so minute 210, not the 150
  // minutes that have actually passed since midnight EST.
  struct Case {
    const char *what;
    QDate day;
    QDateTime start, finish;
    int startMinute, finishMinute;
  } cases[] = {
      {"before the spring gap", {2026, 3, 8}, Utc(2026, 3, 8, 6, 30), Utc(2026, 3, 8, 7, 0), 90, 180},
      {"after the spring gap", {2026, 3, 8}, Utc(2026, 3, 8, 7, 30), Utc(2026, 3, 8, 8, 0), 210, 240},
      {"noon in summer time", {2026, 3, 8}, Utc(2026, 3, 8, 16, 0), Utc(2026, 3, 8, 16, 30), 720, 750},
      {"first 01:30 of autumn", {2026, 11, 1}, Utc(2026, 11, 1, 5, 30), Utc(2026, 11, 1, 5, 45), 90, 105},
      {"second 01:30 of autumn", {2026, 11, 1}, Utc(2026, 11, 1, 6, 30), Utc(2026, 11, 1, 6, 45), 90, 105},
      {"across the autumn hour", {2026, 11, 1}, Utc(2026, 11, 1, 5, 0), Utc(2026, 11, 1, 7, 0), 60, 120},
      {"noon in winter time", {2026, 11, 1}, Utc(2026, 11, 1, 17, 0), Utc(2026, 11, 1, 18, 0), 720, 780},
      {"from the day before", {2026, 11, 1}, Utc(2026, 11, 1, 2, 0), Utc(2026, 11, 1, 5, 0), 0, 60},
  };
  // One view is reused; SetDay comes before SetEvents in every pass so the events are laid out
  // against that case's day. In "across the autumn hour", two real hours (05:00Z to 07:00Z) fold
  // into 01:00 to 02:00, minutes 60 to 120. In "from the day before", the start is clamped to
  // minute 0.
  TCalendarDayView view;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    view.SetDay(c.day, kNewYork);
    view.SetEvents({Occurrence(1, c.start, c.finish)});
    // EventMinutes returns the start and finish pair; both autumn 01:30 cases, one at UTC-4 and
    // one at UTC-5, give minute 90.
    const auto [start, finish] = view.EventMinutes(view.Events().first());
    EXPECT_EQ(start, c.startMinute);
    EXPECT_EQ(finish, c.finishMinute);
    // The drawn rectangle and the minute mapping must agree, so the top edge sits where YOfMinute
    // puts the start minute.
    EXPECT_EQ(view.EventRect(0).top(), view.YOfMinute(c.startMinute));
  }
  // The days themselves: 23 and 25 hours, their cells mapped back to UTC.
  view.SetDay({2026, 3, 8}, kNewYork);
  // Local midnight to local midnight on the spring day is 23 hours, because 02:00 to 03:00 is
  // skipped.
  EXPECT_EQ(view.DayStart().secsTo(view.DayEnd()), 23 * 3600);
  // Minute 720 is noon EDT (UTC-4), so 16:00Z.
  EXPECT_EQ(view.WallTime(12 * 60).toUTC(), Utc(2026, 3, 8, 16, 0));
  // Minute 60 is still before the change: 01:00 EST (UTC-5), so 06:00Z.
  EXPECT_EQ(view.WallTime(60).toUTC(), Utc(2026, 3, 8, 6, 0));
  // A gap minute must still give a usable time so a drop or move onto it can be stored; 02:30
  // comes back one hour on, as 03:30 EDT.
  const QDateTime inGap = view.WallTime(150); // 02:30 does not exist that day
  EXPECT_TRUE(inGap.isValid());
  EXPECT_EQ(inGap.toUTC(), Utc(2026, 3, 8, 7, 30)); // read as 03:30 EDT
  view.SetDay({2026, 11, 1}, kNewYork);
  // The autumn day repeats 01:00 to 02:00, so it lasts 25 hours.
  EXPECT_EQ(view.DayStart().secsTo(view.DayEnd()), 25 * 3600);
  // After the change, noon is EST, so 17:00Z.
  EXPECT_EQ(view.WallTime(12 * 60).toUTC(), Utc(2026, 11, 1, 17, 0));
}

TEST(CalendarDayView, OverlappingEventsStandSideBySide) {
  TCalendarDayView view;
  // A fixed width of 600 leaves room for side-by-side columns; the height comes from the view's
  // own hint so all 24 hours fit.
  view.resize(600, view.sizeHint().height());
  // With UTC as the zone, wall-clock minutes equal the UTC clock, so only the layout is tested
  // here.
  view.SetDay({2026, 6, 1}, QTimeZone::utc());
  // Events 1 and 2 overlap, 2 and 3 overlap, but 1 ends at 10:00 before 3 starts at 10:30, so 3
  // can reuse 1's column; event 4 overlaps nothing.
  view.SetEvents({Occurrence(1, Utc(2026, 6, 1, 9, 0), Utc(2026, 6, 1, 10, 0)),
                  Occurrence(2, Utc(2026, 6, 1, 9, 30), Utc(2026, 6, 1, 11, 0)),
                  Occurrence(3, Utc(2026, 6, 1, 10, 30), Utc(2026, 6, 1, 11, 30)),
                  Occurrence(4, Utc(2026, 6, 1, 13, 0), Utc(2026, 6, 1, 14, 0))});
  const QRect a = view.EventRect(0), b = view.EventRect(1), c = view.EventRect(2), d = view.EventRect(3);
  EXPECT_FALSE(a.intersects(b));
  EXPECT_FALSE(b.intersects(c));
  EXPECT_EQ(c.left(), a.left()); // the first column is free again at 10:30
  // Event 1 shares its width with a neighbour, while event 4 alone must be more than one and a
  // half times as wide.
  EXPECT_LT(a.width() * 3 / 2, d.width()); // alone, the whole width
  // EventAt returns the position in Events(), so the centre of the second rectangle gives 1.
  EXPECT_EQ(view.EventAt(b.center()), 1);
  // At noon, in event 4's column, no event is hit, which gives -1.
  EXPECT_EQ(view.EventAt(QPoint(d.center().x(), view.YOfMinute(12 * 60))), -1);
}

class CalendarForm : public CalendarFormKitchen {
protected:
  // Reads the meal linked to the task and returns its preparation date in ISO form plus its
  // serving period; a 12:30 to 13:00 event gives "2026-06-10 1230-1300".
  QString Period(qint64 aTask) {
    TTolvaneRecipeMenu m;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(db().FetchMeal(m, FetchTask(aTask).task_mealid));
    return m.PrepareForDate.date().toString(Qt::ISODate) + QLatin1Char(' ') + m.ServingPeriod;
  }
};

TEST_F(CalendarForm, ShowsTheDayAndRefreshesWhenShownAgain) {
  const qint64 id = Task(QStringLiteral("Breakfast"), Local(2026, 6, 10, 7, 0), Local(2026, 6, 10, 8, 0));
  EXPECT_TRUE(view().Events().isEmpty()); // read when shown, not on every write
  // Hiding and showing the form makes it read the store again; the write alone did not reach the
  // view.
  form->hide();
  form->show();
  ASSERT_EQ(view().Events().size(), 1);
  EXPECT_EQ(view().Events().first().Task.task_id, id);
  // Right moves the form one day on, and the navigator follows the form's day.
  Key(Qt::Key_Right);
  EXPECT_EQ(form->Day(), QDate(2026, 6, 11));
  EXPECT_TRUE(view().Events().isEmpty());
  EXPECT_EQ(form->navigator->Date(), QDate(2026, 6, 11));
  // Two rows of months: June, then July; a July day chosen stays on the second row.
  EXPECT_EQ(form->navigator->calFirst->monthShown(), 6);
  EXPECT_EQ(form->navigator->calSecond->monthShown(), 7);
  // A click on the July row changes the day but does not page the rows, so the first row still
  // shows June.
  emit form->navigator->calSecond->clicked(QDate(2026, 7, 2));
  EXPECT_EQ(form->Day(), QDate(2026, 7, 2));
  EXPECT_EQ(form->navigator->calFirst->monthShown(), 6);
  form->btnNextDay->click();
  EXPECT_EQ(form->Day(), QDate(2026, 7, 3));
  // Going back to the task's day through the first row shows its event again.
  emit form->navigator->calFirst->clicked(QDate(2026, 6, 10));
  EXPECT_EQ(view().Events().size(), 1);
}

TEST_F(CalendarForm, AMovedOrResizedEventRewritesItsMealsDateAndPeriod) {
  // Dropping the soup recipe at noon creates a task and returns its ID, above zero when it
  // succeeds.
  const qint64 id = DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}}, Local(2026, 6, 10, 12, 0), 0);
  ASSERT_GT(id, 0);
  form->Refresh();
  ASSERT_EQ(view().Events().size(), 1);

  view().setFocus();
  // With nothing selected, Down selects the first event.
  Key(Qt::Key_Down); // selects the first event
  ASSERT_EQ(view().SelectedTaskID(), id);
  // Each Ctrl+Down moves the event 15 minutes and keeps its length: two presses take 12:00 to
  // 13:00 into 12:30 to 13:30 in the store, and the meal is rewritten to match.
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(FetchTask(id).task_started, Local(2026, 6, 10, 12, 30).toUTC());
  EXPECT_EQ(Period(id), QStringLiteral("2026-06-10 1230-1300"));
  // Shift+Down moves only the end by 15 minutes, 1300 to 1315.
  Key(Qt::Key_Down, Qt::ShiftModifier); // resizes the end
  EXPECT_EQ(Period(id), QStringLiteral("2026-06-10 1230-1315"));
  EXPECT_EQ(view().SelectedTaskID(), id); // the selection survives the refresh

  // The mouse: a press, one move with the button held, the release.
  Drag(QPoint(view().EventRect(0).center().x(), view().EventRect(0).top() + 4), 60); // the body: moved, length kept
  EXPECT_EQ(Period(id), QStringLiteral("2026-06-10 1330-1415"));
  // Grabbed on the last pixel row, only the end moves: 1415 becomes 1445.
  Drag(QPoint(view().EventRect(0).center().x(), view().EventRect(0).bottom() - 1), 30); // the bottom edge: longer
  EXPECT_EQ(Period(id), QStringLiteral("2026-06-10 1330-1445"));

  // Across midnight into the next day: the meal's date follows.
  TDM_Tolvane_Task_Rec t = FetchTask(id);
  // Written straight to the store, so Refresh is needed before the view shows the new times.
  t.task_started = Local(2026, 6, 10, 23, 45).toUTC();
  t.task_finished = Local(2026, 6, 11, 0, 15).toUTC();
  ASSERT_TRUE(db().UpdateTask(t));
  form->Refresh();
  // Home selects the first event of the day, the one that now crosses midnight.
  Key(Qt::Key_Home);
  // One step later it runs 00:00 to 00:30 on the next day, and the meal's date moves with it.
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Period(id), QStringLiteral("2026-06-11 0000-0030"));
}

TEST_F(CalendarForm, AMoveOnASwitchDayKeepsTheWallClockHour) {
  form->SetDay({2026, 3, 8});
  // The expected UTC values show the fixture's local zone is New York time: 00:30 here is 05:30Z.
  const qint64 id = DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}}, Local(2026, 3, 8, 0, 30), 0);
  form->Refresh();
  view().setFocus();
  Key(Qt::Key_Home);
  // Presses Ctrl+Down the given number of times, 15 wall-clock minutes each.
  const auto later = [&](int aSteps) {
    for (int i = 0; i < aSteps; ++i)
      Key(Qt::Key_Down, Qt::ControlModifier);
  };
  // 00:30 plus 5 steps of 15 minutes is 01:45 EST, so 06:45Z.
  later(5); // 01:45 EST
  EXPECT_EQ(FetchTask(id).task_started, Utc(2026, 3, 8, 6, 45));
  later(1); // 02:00 does not exist: 03:00 EDT, the half hour kept
  // From 06:45Z only 15 real minutes pass, because the wall clock jumps from 01:45 to 03:00.
  EXPECT_EQ(FetchTask(id).task_started, Utc(2026, 3, 8, 7, 0));
  EXPECT_EQ(FetchTask(id).task_finished, Utc(2026, 3, 8, 7, 30));
  // 36 steps of 15 minutes is 9 wall-clock hours: 03:00 EDT becomes 12:00 EDT, so 16:00Z.
  later(36); // 12:00 on the clock
  EXPECT_EQ(FetchTask(id).task_started, Utc(2026, 3, 8, 16, 0));
  EXPECT_EQ(FetchTask(id).task_finished, Utc(2026, 3, 8, 16, 30));
  EXPECT_EQ(Period(id), QStringLiteral("2026-03-08 1200-1230"));
}

TEST_F(CalendarForm, KeyboardSelectsDeletesWithAQuestionAndOpensTheEditor) {
  const qint64 a = Task(QStringLiteral("A"), Local(2026, 6, 10, 8, 0), Local(2026, 6, 10, 9, 0));
  const qint64 b = Task(QStringLiteral("B"), Local(2026, 6, 10, 10, 0), Local(2026, 6, 10, 11, 0));
  form->Refresh();
  view().setFocus();
  // The first Down selects A; the second moves on to B.
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(view().SelectedTaskID(), b);
  Key(Qt::Key_Up);
  EXPECT_EQ(view().SelectedTaskID(), a);
  Key(Qt::Key_End);
  EXPECT_EQ(view().SelectedTaskID(), b);

  // Records editRequested, which Return emits for the selected event.
  QSignalSpy edit(&view(), &TCalendarDayView::editRequested);
  // A scripted result of 0 stands for the editor being cancelled, so no modal dialog waits for
  // input.
  ui().dialogScripts.push_back([](QDialog *) { return 0; }); // the event editor, cancelled
  Key(Qt::Key_Return);
  ASSERT_EQ(edit.count(), 1);
  // The signal's argument is 1, B's position in Events().
  EXPECT_EQ(edit.first().first().toInt(), 1);

  // The first delete question is answered No and the second Yes, in that order.
  ui().answers = {TModalResult::No, TModalResult::Yes};
  Key(Qt::Key_Delete);
  EXPECT_EQ(view().Events().size(), 2); // No keeps it
  Key(Qt::Key_Delete);
  ASSERT_EQ(ui().questions.size(), 2);
  // The question names the event's caption, and its default answer is No.
  EXPECT_EQ(ui().questions.first(), QStringLiteral("Delete the event \"B\"?"));
  EXPECT_EQ(ui().questionDefaults.first(), TModalResult::No);
  ASSERT_EQ(view().Events().size(), 1);
  EXPECT_EQ(view().Events().first().Task.task_id, a);
  TDM_Tolvane_Task_Rec gone;
  // B is gone from the store as well as from the view.
  EXPECT_FALSE(db().FetchTask(gone, b));
}

// Drops act only on a time cell and only for nodes of the recipe tree.
TEST_F(CalendarForm, ADropOffTheCellsOrFromAnotherSourceChangesNothing) {
  // The model is loaded from the store's tree nodes, the same nodes a real drag would carry.
  TRecipeTreeModel treeModel;
  treeModel.SetNodes(db().Tree().FetchTreeNodes());
  // Both views share one model and differ only in their object name; the NodesDropped calls below
  // create an event only for the source named tlRecipes.
  QTreeView tree, other;
  tree.setObjectName(QStringLiteral("tlRecipes"));
  other.setObjectName(QStringLiteral("tlOther"));
  tree.setModel(&treeModel);
  other.setModel(&treeModel);
  // mimeData returns a new object that the caller owns, so unique_ptr frees it.
  std::unique_ptr<QMimeData> mime(treeModel.mimeData({treeModel.IndexOfID(meal)}));
  QMimeData text;
  text.setText(QStringLiteral("Lunch Plate"));

  // In the middle of the cells and 3 pixels below the noon line, so the point falls inside the
  // noon cell.
  const QPoint noonCell(view().CellsRect().center().x(), view().YOfMinute(12 * 60) + 3);
  // x = 10 lies on the hour ruler, left of the cells, at the same height.
  const QPoint onRuler(10, noonCell.y());
  QSignalSpy dropped(&view(), &TCalendarDayView::nodesDropped);
  Qt::DropAction lastAction = Qt::IgnoreAction;
  // Sends the entry and then the drop to the view, returns whether the drop was accepted, and
  // keeps the action chosen in lastAction.
  const auto drop = [&](const QPoint &aAt, const QMimeData *aData) {
    // The application hands a drop only to the widget that took the drag's entry.
    QDragEnterEvent enter(aAt, Qt::CopyAction | Qt::MoveAction, aData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &enter);
    QDropEvent e(aAt, Qt::CopyAction | Qt::MoveAction, aData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &e);
    lastAction = e.dropAction();
    return e.isAccepted();
  };
  // A precondition for the drops below; the width is printed on failure because the cell layout
  // depends on it.
  ASSERT_TRUE(view().CellTimeAt(noonCell)) << view().width();
  ASSERT_TRUE(treeModel.IndexOfID(meal).isValid());
  // A snapshot of the store; each refused drop must leave it unchanged.
  const QStringList before = Dump();
  EXPECT_FALSE(drop(onRuler, mime.get()));
  // Five pixels below the end of the day lies past the last cell, so no time is found there.
  EXPECT_FALSE(drop(QPoint(noonCell.x(), view().YOfMinute(24 * 60) + 5), mime.get()));
  EXPECT_FALSE(drop(noonCell, &text));
  EXPECT_EQ(dropped.count(), 0);
  EXPECT_TRUE(drop(noonCell, mime.get()));
  EXPECT_EQ(lastAction, Qt::CopyAction); // never a move out of the tree
  ASSERT_EQ(dropped.count(), 1);
  // The signal's third argument is the cell's time, noon on the form's day.
  EXPECT_EQ(dropped.first().at(2).toDateTime().toUTC(), Local(2026, 6, 10, 12, 0).toUTC());
  EXPECT_EQ(Dump(), before); // a synthetic drop has no source: not the tree

  // A drop from the other view, a drop of plain text and a drop with no source all leave the store
  // unchanged.
  form->NodesDropped(mime.get(), &other, Local(2026, 6, 10, 12, 0), 0);
  form->NodesDropped(&text, &tree, Local(2026, 6, 10, 12, 0), 0);
  form->NodesDropped(mime.get(), nullptr, Local(2026, 6, 10, 12, 0), 0);
  EXPECT_EQ(Dump(), before);

  // From the tree, the dropped meal node becomes an event with the node's caption and a 30-minute
  // length starting at the cell time.
  form->NodesDropped(mime.get(), &tree, Local(2026, 6, 10, 12, 0), 0);
  ASSERT_EQ(view().Events().size(), 1);
  EXPECT_EQ(view().Events().first().Task.task_caption, QStringLiteral("Lunch Plate"));
  EXPECT_EQ(Period(view().Events().first().Task.task_id), QStringLiteral("2026-06-10 1200-1230"));
}

TEST_F(CalendarForm, HolidaysAreEditedInMemoryAndColouredInTheNavigator) {
  // The holiday list is shared by the whole program, so it is emptied first and again at the end.
  CalendarHolidays().SetItems({});
  // The dialog script enters a date that is not ISO, so the first accept is refused with an error
  // naming row 2; after the text is corrected, the second accept succeeds.
  ui().dialogScripts.push_back([](QDialog *aDialog) {
    auto *d = static_cast<TdlgCalendarHolidays *>(aDialog);
    d->AddRow(QDate(2026, 6, 19), QStringLiteral("Juneteenth"));
    d->AddRow(QDate(2026, 6, 10), QStringLiteral("Founders' Day"));
    d->tblHolidays->item(1, 0)->setText(QStringLiteral("10.06.2026"));
    d->accept(); // refused: row 2 is no date
    EXPECT_EQ(d->result(), 0);
    d->tblHolidays->item(1, 0)->setText(QStringLiteral("2026-06-10"));
    d->accept();
    return d->result();
  });
  form->btnHolidays->click();
  // Exactly one error: the refused accept.
  ASSERT_EQ(ui().errors.size(), 1);
  EXPECT_TRUE(ui().errors.first().contains(QStringLiteral("row 2")));
  ui().errors.clear();
  ASSERT_EQ(CalendarHolidays().Items().size(), 2);
  // The items are kept sorted by date, so the row added second comes first.
  EXPECT_EQ(CalendarHolidays().Items().first().Date, QDate(2026, 6, 10)); // by date
  // Holidays get the same background in both navigator rows.
  EXPECT_EQ(form->navigator->calFirst->dateTextFormat(QDate(2026, 6, 19)).background().color(), QColor(255, 214, 150));
  EXPECT_EQ(form->navigator->calSecond->dateTextFormat(QDate(2026, 6, 19)).background().color(), QColor(255, 214, 150));
  // The form's day is one of the holidays, so the day label shows its name.
  EXPECT_TRUE(form->lblDay->text().contains(QStringLiteral("Founders' Day")));

  // Removing a row and then rejecting the dialog must not touch the list.
  ui().dialogScripts.push_back([](QDialog *aDialog) {
    auto *d = static_cast<TdlgCalendarHolidays *>(aDialog);
    d->tblHolidays->removeRow(0);
    return int(QDialog::Rejected);
  });
  form->btnHolidays->click();
  EXPECT_EQ(CalendarHolidays().Items().size(), 2); // Cancel keeps the list
  CalendarHolidays().SetItems({});
  // Emptying the list clears the background property itself, not just its colour.
  EXPECT_FALSE(form->navigator->calFirst->dateTextFormat(QDate(2026, 6, 19)).hasProperty(QTextFormat::BackgroundBrush));
}

// The cells a navigator shows highlighted, as "first:2026-06-29": grey days
// of the neighbouring months count with their own month.
QStringList Highlighted(const TCalendarNavigator &aNav) {
  // Reads the selection of each calendar's internal day grid, found by its Qt object name, and
  // turns each selected cell back into a full date.
  QStringList out;
  for (const QCalendarWidget *c : {aNav.calFirst, aNav.calSecond}) {
    const auto *grid = c->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
    // A missing grid is recorded as a failure, and the other calendar is still read.
    if (!grid) {
      ADD_FAILURE() << "no day grid";
      continue;
    }
    const QDate shown(c->yearShown(), c->monthShown(), 1);
    for (const QModelIndex &i : grid->selectionModel()->selectedIndexes()) {
      const int day = i.data().toInt();
      QDate month = shown;
      // A number above 15 in the top rows must be a grey day of the previous month, and one below
      // 15 in the lower rows a grey day of the next month; for example, 29 near the top of July's
      // grid is June 29.
      if (i.row() <= 2 && day > 15)
        month = shown.addMonths(-1);
      else if (i.row() >= 4 && day < 15)
        month = shown.addMonths(1);
      out << (c == aNav.calFirst ? QStringLiteral("first:") : QStringLiteral("second:")) +
                 QDate(month.year(), month.month(), day).toString(Qt::ISODate);
    }
  }
  return out;
}

// One day is highlighted, on the row that holds it, whatever the way it was
// chosen and wherever the rows were paged to; the grey days of the next or
// previous month never repeat the highlight.
TEST_F(CalendarForm, TheNavigatorHighlightsTheChosenDayOnce) {
  TCalendarNavigator &nav = *form->navigator;
  // Each step acts on the navigator and names the only cells that may then be highlighted; an
  // empty list means the chosen day is shown nowhere in its own month.
  struct Step {
    const char *what;
    std::function<void()> act;
    QStringList highlighted;
  } steps[] = {
      {"set on the first row", [&] { nav.SetDate({2026, 6, 11}); }, {"first:2026-06-11"}},
      {"clicked on the second row", [&] { emit nav.calSecond->clicked(QDate(2026, 7, 2)); }, {"second:2026-07-02"}},
      {"back on the first row", [&] { emit nav.calFirst->clicked(QDate(2026, 6, 11)); }, {"first:2026-06-11"}},
      {"end of month, grey on the second", [&] { nav.SetDate({2026, 6, 29}); }, {"first:2026-06-29"}},
      {"start of month, grey on the first", [&] { emit nav.calSecond->clicked(QDate(2026, 7, 1)); }, {"second:2026-07-01"}},
      {"paged back, the day grey on the second", [&] { nav.calFirst->showPreviousMonth(); }, {}},
      {"paged back two more", [&] { nav.calFirst->showPreviousMonth(); nav.calFirst->showPreviousMonth(); }, {}},
      {"paged forward on the second", [&] { for (int i = 0; i < 3; ++i) nav.calSecond->showNextMonth(); }, {"second:2026-07-01"}},
      {"paged forward once more", [&] { nav.calFirst->showNextMonth(); }, {"first:2026-07-01"}},
      {"a new month", [&] { nav.SetDate({2026, 9, 15}); }, {"first:2026-09-15"}},
  };
  // The steps run in order and depend on one another's paging; SCOPED_TRACE names the step that
  // fails, and both lists are compared as joined strings so a failure prints them in full.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(Highlighted(nav).join(QLatin1Char(' ')).toStdString(), s.highlighted.join(QLatin1Char(' ')).toStdString());
  }
}

// Days with events are bold in both rows (a series' occurrences, an event
// crossing midnight on both its days), read for the months shown and read
// again when the events change.
TEST_F(CalendarForm, TheNavigatorShowsDaysWithEventsInBold) {
  CalendarHolidays().SetItems({{QDate(2026, 6, 19), QStringLiteral("Juneteenth")}});
  TCalendarNavigator &nav = *form->navigator;
  // June and July are shown, so every day checked below falls in a month that is read.
  nav.SetDate({2026, 6, 10});
  Task(QStringLiteral("Lunch"), Local(2026, 6, 12, 11, 0), Local(2026, 6, 12, 13, 0));
  // This event crosses midnight, so both of its days are bold.
  Task(QStringLiteral("Late"), Local(2026, 6, 20, 22, 0), Local(2026, 6, 21, 1, 0));
  // An event that ends exactly at midnight does not mark the next day.
  Task(QStringLiteral("Ends at midnight"), Local(2026, 6, 24, 23, 0), Local(2026, 6, 25, 0, 0));
  Task(QStringLiteral("Holiday meal"), Local(2026, 6, 19, 12, 0), Local(2026, 6, 19, 13, 0));
  vlk::TDM_Tolvane_Task_Rec series;
  series.task_caption = QStringLiteral("Weekly");
  series.task_started = Local(2026, 7, 1, 9, 0).toUTC();
  series.task_finished = Local(2026, 7, 1, 10, 0).toUTC();
  series.task_event_type = kEventTypePattern;
  // Three weekly occurrences from July 1 mark July 1, 8 and 15; July 22 stays plain.
  series.task_recurrence_info = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3");
  ASSERT_TRUE(db().NewTask(series, false));
  // September is not shown yet, so this event's day starts plain.
  const qint64 late = Task(QStringLiteral("Autumn"), Local(2026, 9, 3, 9, 0), Local(2026, 9, 3, 10, 0));

  const auto bold = [&](const QCalendarWidget *c, const QDate &d) { return c->dateTextFormat(d).fontWeight() == QFont::Bold; };
  const QList<QDate> boldDays{{2026, 6, 12}, {2026, 6, 19}, {2026, 6, 20}, {2026, 6, 21}, {2026, 6, 24},
                              {2026, 7, 1},  {2026, 7, 8},  {2026, 7, 15}};
  const QList<QDate> plainDays{{2026, 6, 10}, {2026, 6, 13}, {2026, 6, 25}, {2026, 7, 22}, {2026, 9, 3}};
  for (const QCalendarWidget *c : {nav.calFirst, nav.calSecond}) {
    for (const QDate &d : boldDays)
      EXPECT_TRUE(bold(c, d)) << d.toString(Qt::ISODate).toStdString();
    for (const QDate &d : plainDays)
      EXPECT_FALSE(bold(c, d)) << d.toString(Qt::ISODate).toStdString();
  }
  // A holiday with an event keeps its holiday colour.
  EXPECT_EQ(nav.calFirst->dateTextFormat(QDate(2026, 6, 19)).background().color(), QColor(255, 214, 150));

  // Written elsewhere: the store's notice brings it in.
  const qint64 added = Task(QStringLiteral("Added"), Local(2026, 6, 13, 8, 0), Local(2026, 6, 13, 9, 0));
  // No Refresh is called here: the store's change notice alone updates the bold days.
  EXPECT_TRUE(bold(nav.calFirst, QDate(2026, 6, 13)));
  ASSERT_TRUE(db().DeleteTask(added));
  EXPECT_FALSE(bold(nav.calFirst, QDate(2026, 6, 13)));
  // Paged on, the later months are read.
  nav.SetDate({2026, 9, 1});
  EXPECT_TRUE(bold(nav.calFirst, QDate(2026, 9, 3)));
  EXPECT_FALSE(bold(nav.calFirst, QDate(2026, 6, 12)));
  ASSERT_TRUE(db().DeleteTask(late));
  EXPECT_FALSE(bold(nav.calFirst, QDate(2026, 9, 3)));
  CalendarHolidays().SetItems({});
}

TEST_F(CalendarForm, TheCalendarTabKindIsRegistered) {
  RegisterMealWindows(Modules());
  const TTabKind *kind = FindTabKind(TAB_CALENDAR_ID);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->TagBase, TAG_CALENDAR);
  EXPECT_EQ(kind->NewTagOffset, 0); // one calendar tab
  // The page is only a parent: the tab's widget must be created inside it.
  QWidget page;
  TTabRequest request;
  request.Page = &page;
  request.Modules = Modules();
  request.Kind = TAB_CALENDAR_ID;
  // An event that ends now falls on today, the day the new tab opens on.
  Task(QStringLiteral("Dinner"), QDateTime::currentDateTime().addSecs(-60), QDateTime::currentDateTime());
  // Make returns the tab content as an owning pointer.
  std::unique_ptr<TTabContent> content = kind->Make(request);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->Caption(), QStringLiteral("Calendar"));
  auto *calendar = qobject_cast<TfrmCalendar *>(content->Widget());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->parentWidget(), &page);
  // Render is what reads the events; the one event of today must then be shown.
  content->Render();
  EXPECT_EQ(calendar->dayView->Events().size(), 1);
}

} // namespace

// Delete on one occurrence of a series takes that day out of it, nothing more.
TEST_F(CalendarForm, DeletingOneOccurrenceOfASeriesKeepsTheOthers) {
  const qint64 id = Task(QStringLiteral("Weekly"), Local(2026, 6, 3, 12, 0), Local(2026, 6, 3, 12, 30));
  vlk::TDM_Tolvane_Task_Rec t = FetchTask(id);
  // Turns the task into a weekly series of three occurrences starting on the first day.
  t.task_event_type = kEventTypePattern;
  t.task_recurrence_info = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3");
  ASSERT_TRUE(db().UpdateTask(t));
  // Shows the given day, reads it again, and counts the occurrences it holds.
  const auto shown = [this](const QDate &aDay) {
    form->SetDay(aDay);
    form->Refresh();
    return view().Events().size();
  };
  ASSERT_EQ(shown(QDate(2026, 6, 10)), 1);
  view().setFocus();
  Key(Qt::Key_Down);
  // The dialog script answers the occurrence question by clicking the button that deletes only
  // this occurrence.
  ui().dialogScripts.push_back([](QDialog *aDialog) { // the occurrence question: this occurrence
    aDialog->findChild<QPushButton *>(QStringLiteral("btnOccurrence"))->click();
    return aDialog->result();
  });
  Key(Qt::Key_Delete);
  EXPECT_EQ(view().Events().size(), 0);
  // The first and third weeks still show the event; only the second is taken out.
  EXPECT_EQ(shown(QDate(2026, 6, 3)), 1);
  EXPECT_EQ(shown(QDate(2026, 6, 10)), 0);
  EXPECT_EQ(shown(QDate(2026, 6, 17)), 1);
}
