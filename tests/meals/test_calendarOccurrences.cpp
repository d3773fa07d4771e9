// One occurrence of a recurring event changed from the day view (mouse,
// keys, editor, Delete) after the question "this occurrence / the whole
// series / Cancel", and a series whose rule or start changes carrying its
// changed and deleted occurrences along.
#include "calendarTestFixture.h"
#include "meals/calendarDayView.h"
#include "meals/calendarOccurrenceChoice.h"
#include "meals/calendarServices.h"
#include "meals/unitDlgEventEditor.h"
#include "meals/unitFormCalendar.h"
#include "model/classRecipeConst.h"
#include "qstringPrint.h"
#include "shell/recipeTreeModel.h"
#include "storage/recipeTreeStore.h"
#include "storage/taskStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace vlk;
using namespace caltest;

// Lists of occurrences read as text in a failure.
static void PrintTo(const QStringList &aList, std::ostream *aOut) {
  *aOut << "\n  " << aList.join(QStringLiteral("\n  ")).toStdString();
}

namespace {

// Answers the occurrence question by clicking one of its buttons; records the text.
std::function<int(QDialog *)> Choose(const char *aButton, QStringList *aAsked = nullptr) {
  return [aButton, aAsked](QDialog *aDialog) {
    auto *d = qobject_cast<TdlgOccurrenceChoice *>(aDialog);
    EXPECT_TRUE(d) << "expected the occurrence question";
    if (!d)
      return 0;
    if (aAsked)
      *aAsked << d->findChild<QLabel *>(QStringLiteral("lblQuestion"))->text();
    d->findChild<QPushButton *>(QString::fromLatin1(aButton))->click();
    return d->result();
  };
}

class CalendarOccurrences : public CalendarFormKitchen {
public:
  QPoint Body(int aIndex) { return {view().EventRect(aIndex).center().x(), view().EventRect(aIndex).top() + 4}; }
  QPoint BottomEdge(int aIndex) { return {view().EventRect(aIndex).center().x(), view().EventRect(aIndex).bottom() - 1}; }

  // "Lunch" every Wednesday at 12:00 for 30 minutes, with an event meal of soup.
  qint64 Series(const QString &aRule = QStringLiteral("FREQ=WEEKLY;COUNT=4")) {
    const qint64 id = DropOnCalendar(Modules(), {{soup, rtRecipe, QStringLiteral("Soup")}}, Local(2026, 6, 3, 12, 0), 0);
    TDM_Tolvane_Task_Rec t = FetchTask(id);
    t.task_caption = QStringLiteral("Lunch");
    t.task_event_type = kEventTypePattern;
    t.task_recurrence_info = QStringLiteral("RRULE:") + aRule;
    EXPECT_TRUE(db().UpdateTask(t));
    return id;
  }
  QList<TEventOccurrence> Occurrences() {
    const QDateTime from = Local(2026, 5, 1, 0, 0), to = Local(2026, 9, 1, 0, 0);
    QList<TDM_Tolvane_Task_Rec> tasks;
    EXPECT_TRUE(db().FetchTasks(tasks, from, to));
    return ExpandOccurrences(tasks, from, to, db().CalendarTimeZone());
  }
  // "06-10 13:00-13:30 Lunch" per occurrence; "*" marks one with a row of its own.
  QStringList Shown() {
    QStringList out;
    const QTimeZone zone = db().CalendarTimeZone();
    for (const auto &o : Occurrences())
      out << QStringLiteral("%1-%2 %3%4")
                 .arg(o.Start.toTimeZone(zone).toString(QStringLiteral("MM-dd HH:mm")),
                      o.Finish.toTimeZone(zone).toString(QStringLiteral("HH:mm")), o.Task.task_caption,
                      o.Task.task_event_type == kEventTypeException ? QStringLiteral("*") : QString());
    return out;
  }
  // Date and serving period of a stored meal; "(none)" when gone.
  QString MealOf(qint64 aMeal) {
    TTolvaneRecipeMenu m;
    if (aMeal <= 0 || !db().RecipeIDExists(aMeal) || !db().FetchMeal(m, aMeal))
      return QStringLiteral("(none)");
    return m.PrepareForDate.date().toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + m.ServingPeriod;
  }
  qint64 MealOfOccurrence(const QString &aDay) {
    for (const auto &o : Occurrences())
      if (o.Start.toTimeZone(db().CalendarTimeZone()).toString(QStringLiteral("MM-dd")) == aDay)
        return o.Task.task_mealid;
    return -1;
  }
  // Shows 06-10 and selects its occurrence of the series.
  void SelectJune10() {
    form->SetDay({2026, 6, 10});
    view().setFocus();
    Key(Qt::Key_Home);
    ASSERT_EQ(view().SelectedIndex(), 0);
  }

};

const QStringList kUntouched{"06-03 12:00-12:30 Lunch", "06-10 12:00-12:30 Lunch", "06-17 12:00-12:30 Lunch",
                             "06-24 12:00-12:30 Lunch"};

// Every way of moving or resizing an occurrence, with each answer: the
// occurrence alone (a row of its own with its own meal, the series and its
// meal as they were), the whole series (every occurrence and the series'
// meal), or Cancel (not a byte changed).
TEST_F(CalendarOccurrences, MovingAnOccurrenceAsksAndChangesOnlyWhatWasChosen) {
  const struct {
    const char *what;
    std::function<void(CalendarOccurrences &)> act;
    const char *occurrence; // 06-10 after "this occurrence"
    const char *series;     // every occurrence after "the whole series"
    const char *verb;
  } actions[] = {
      {"mouse on the body", [](CalendarOccurrences &t) { t.Drag(t.Body(0), 60); }, "13:00-13:30", "13:00-13:30",
       "Move"},
      {"mouse on the bottom edge", [](CalendarOccurrences &t) { t.Drag(t.BottomEdge(0), 30); }, "12:00-13:00",
       "12:00-13:00", "Change the length"},
      {"Ctrl+Down", [](CalendarOccurrences &t) { t.Key(Qt::Key_Down, Qt::ControlModifier); }, "12:15-12:45",
       "12:15-12:45", "Move"},
      {"Shift+Up", [](CalendarOccurrences &t) { t.Key(Qt::Key_Up, Qt::ShiftModifier); }, "12:00-12:15",
       "12:00-12:15", "Change the length"},
  };
  for (const auto &a : actions) {
    for (const char *answer : {"btnOccurrence", "btnSeries", "btnCancel"}) {
      SCOPED_TRACE(testing::Message() << a.what << " / " << answer);
      const qint64 series = Series();
      const qint64 seriesMeal = FetchTask(series).task_mealid;
      ASSERT_NO_FATAL_FAILURE(SelectJune10());
      const QStringList before = Dump();
      QStringList asked;
      ui().dialogScripts.push_back(Choose(answer, &asked));
      a.act(*this);
      EXPECT_TRUE(ui().dialogScripts.empty());
      ASSERT_EQ(asked.size(), 1);
      EXPECT_EQ(asked.first(), QStringLiteral("\"Lunch\" is one of a series of events.\n\n%1: only this occurrence, "
                                              "or the whole series?")
                                   .arg(QString::fromLatin1(a.verb)));
      const QString moved = QString::fromLatin1(a.occurrence), all = QString::fromLatin1(a.series);
      const QString answerText = QString::fromLatin1(answer);
      if (answerText == QLatin1String("btnOccurrence")) {
        EXPECT_EQ(Shown(), (QStringList{"06-03 12:00-12:30 Lunch", "06-10 " + moved + " Lunch*",
                                        "06-17 12:00-12:30 Lunch", "06-24 12:00-12:30 Lunch"}));
        const qint64 own = MealOfOccurrence(QStringLiteral("06-10"));
        EXPECT_NE(own, seriesMeal);
        EXPECT_EQ(MealOf(own), "06-10 " + moved.left(5).remove(':') + '-' + moved.right(5).remove(':'));
        EXPECT_EQ(MealOf(seriesMeal), QStringLiteral("06-03 1200-1230"));
        EXPECT_EQ(view().SelectedIndex(), 0); // still on the occurrence, now a row of its own
      } else if (answerText == QLatin1String("btnSeries")) {
        QStringList expected;
        for (const char *day : {"06-03", "06-10", "06-17", "06-24"})
          expected << QString::fromLatin1(day) + ' ' + all + " Lunch";
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(MealOf(seriesMeal), "06-03 " + all.left(5).remove(':') + '-' + all.right(5).remove(':'));
      } else {
        EXPECT_EQ(Dump(), before);
      }
      ASSERT_TRUE(DeleteSeries(db(), series));
      ui().questions.clear();
    }
  }
}

// Once an occurrence has a row of its own, moving it again asks nothing.
TEST_F(CalendarOccurrences, AChangedOccurrenceMovesAgainWithoutAQuestion) {
  Series();
  ASSERT_NO_FATAL_FAILURE(SelectJune10());
  ui().dialogScripts.push_back(Choose("btnOccurrence"));
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Shown()[1], QStringLiteral("06-10 12:30-13:15 Lunch*"));
  EXPECT_EQ(MealOf(MealOfOccurrence(QStringLiteral("06-10"))), QStringLiteral("06-10 1230-1315"));
  EXPECT_EQ(Shown()[0], QStringLiteral("06-03 12:00-12:30 Lunch"));

  // While the question is asked, a dragged occurrence stays where it was dropped.
  form->SetDay({2026, 6, 17});
  view().setFocus();
  Key(Qt::Key_Home);
  int topWhileAsked = -1;
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    topWhileAsked = view().EventRect(0).top();
    return Choose("btnCancel")(aDialog);
  });
  Drag(Body(0), 60);
  EXPECT_EQ(topWhileAsked, view().YOfMinute(13 * 60));
  EXPECT_EQ(view().EventRect(0).top(), view().YOfMinute(12 * 60)); // Cancel: back
}

// Enter or a double-click opens the editor on what was chosen: one
// occurrence (its rule not editable, the edits stored as its own row), the
// series row, or nothing.
TEST_F(CalendarOccurrences, EditingAnOccurrenceOpensTheEditorOnWhatWasChosen) {
  const qint64 series = Series();
  const qint64 seriesMeal = FetchTask(series).task_mealid;
  ASSERT_NO_FATAL_FAILURE(SelectJune10());
  const auto editor = [](const std::function<void(TdlgCustomMealScheduleEventEditor &)> &aEdit, const char *aButton) {
    return [aEdit, aButton](QDialog *aDialog) {
      auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
      EXPECT_TRUE(dlg) << "expected the event editor";
      if (!dlg)
        return 0;
      aEdit(*dlg);
      dlg->findChild<QPushButton *>(QString::fromLatin1(aButton))->click();
      return dlg->result();
    };
  };
  const auto okButton = [](TdlgCustomMealScheduleEventEditor &aDlg) {
    return aDlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
  };

  // Cancel at the question: no editor. OK on an occurrence left as it was
  // stores nothing.
  const QStringList before = Dump();
  ui().dialogScripts.push_back(Choose("btnCancel"));
  Key(Qt::Key_Return);
  ui().dialogScripts.push_back(Choose("btnOccurrence"));
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    okButton(*qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog))->click();
    return aDialog->result();
  });
  Key(Qt::Key_Return);
  EXPECT_TRUE(ui().dialogScripts.empty());
  EXPECT_EQ(Dump(), before);

  // This occurrence: the occurrence's own times, no rule to change.
  ui().dialogScripts.push_back(Choose("btnOccurrence"));
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
    EXPECT_TRUE(dlg);
    if (!dlg)
      return 0;
    EXPECT_EQ(dlg->findChild<QDateTimeEdit *>(QStringLiteral("edtStart"))->dateTime(),
              QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
    EXPECT_FALSE(dlg->findChild<QComboBox *>(QStringLiteral("cbxRecurrence"))->isEnabled());
    dlg->findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("Picnic"));
    okButton(*dlg)->click();
    return dlg->result();
  });
  QTest::mouseDClick(&view(), Qt::LeftButton, {}, Body(0));
  EXPECT_EQ(Shown(), (QStringList{"06-03 12:00-12:30 Lunch", "06-10 12:00-12:30 Picnic*", "06-17 12:00-12:30 Lunch",
                                  "06-24 12:00-12:30 Lunch"}));
  EXPECT_NE(MealOfOccurrence(QStringLiteral("06-10")), seriesMeal);

  // The whole series, from another occurrence: the rule is there to change.
  form->SetDay({2026, 6, 17});
  Key(Qt::Key_Home);
  ui().dialogScripts.push_back(Choose("btnSeries"));
  ui().dialogScripts.push_back(editor(
      [](TdlgCustomMealScheduleEventEditor &aDlg) {
        EXPECT_TRUE(aDlg.findChild<QComboBox *>(QStringLiteral("cbxRecurrence"))->isEnabled());
        aDlg.findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("Lunch break"));
      },
      "btnShowMeal"));
  QList<QPair<qint64, qint64>> opened;
  SetOpenEventMealHandler([&](qint64 aEvent, qint64 aMeal) { opened << qMakePair(aEvent, aMeal); });
  Key(Qt::Key_Return);
  EXPECT_EQ(Shown(), (QStringList{"06-03 12:00-12:30 Lunch break", "06-10 12:00-12:30 Picnic*",
                                  "06-17 12:00-12:30 Lunch break", "06-24 12:00-12:30 Lunch break"}));
  EXPECT_EQ(opened, (QList<QPair<qint64, qint64>>{{series, seriesMeal}}));

  // " Open Meal " on one occurrence opens that occurrence's own copy.
  opened.clear();
  ui().dialogScripts.push_back(Choose("btnOccurrence"));
  ui().dialogScripts.push_back(editor([](TdlgCustomMealScheduleEventEditor &) {}, "btnShowMeal"));
  Key(Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1);
  const qint64 own = MealOfOccurrence(QStringLiteral("06-17"));
  EXPECT_NE(own, seriesMeal);
  EXPECT_EQ(opened.first().second, own);
  EXPECT_EQ(Shown()[2], QStringLiteral("06-17 12:00-12:30 Lunch break*"));

  // Delete in the editor of one occurrence: that day only, its meal with it.
  form->SetDay({2026, 6, 24});
  Key(Qt::Key_Home);
  ui().dialogScripts.push_back(Choose("btnOccurrence"));
  ui().dialogScripts.push_back(editor([](TdlgCustomMealScheduleEventEditor &) {}, "btnDelete"));
  ui().answers.push_back(TModalResult::Yes);
  Key(Qt::Key_Return);
  EXPECT_EQ(ui().questions.last(), QStringLiteral("Delete this occurrence of \"Lunch break\"?"));
  EXPECT_EQ(Shown(), (QStringList{"06-03 12:00-12:30 Lunch break", "06-10 12:00-12:30 Picnic*",
                                  "06-17 12:00-12:30 Lunch break*"}));
  EXPECT_EQ(MealOf(seriesMeal), QStringLiteral("06-03 1200-1230"));
  SetOpenEventMealHandler({});
}

// Delete on an occurrence: that one, or the whole series with every changed
// occurrence and meal (one moved before the series' start included), or nothing.
TEST_F(CalendarOccurrences, DeletingAnOccurrenceAsksWhatGoes) {
  const qint64 series = Series();
  const qint64 seriesMeal = FetchTask(series).task_mealid;
  // The first occurrence moved to the evening before.
  TEventOccurrence first = Occurrences().first();
  TDM_Tolvane_Task_Rec moved = first.Task;
  moved.task_started = Local(2026, 6, 2, 18, 0).toUTC();
  moved.task_finished = Local(2026, 6, 2, 19, 0).toUTC();
  ASSERT_TRUE(SaveOccurrence(db(), first, moved));
  const qint64 movedMeal = MealOfOccurrence(QStringLiteral("06-02"));
  ASSERT_GT(movedMeal, 0);
  ASSERT_NO_FATAL_FAILURE(SelectJune10());
  const QStringList before = Dump();

  ui().dialogScripts.push_back(Choose("btnCancel"));
  Key(Qt::Key_Delete);
  EXPECT_EQ(Dump(), before);

  ui().dialogScripts.push_back(Choose("btnOccurrence"));
  Key(Qt::Key_Delete);
  EXPECT_EQ(Shown(), (QStringList{"06-02 18:00-19:00 Lunch*", "06-17 12:00-12:30 Lunch", "06-24 12:00-12:30 Lunch"}));

  form->SetDay({2026, 6, 17});
  Key(Qt::Key_Home);
  ui().dialogScripts.push_back(Choose("btnSeries"));
  Key(Qt::Key_Delete);
  EXPECT_TRUE(Shown().isEmpty());
  EXPECT_EQ(MealOf(seriesMeal), QStringLiteral("(none)"));
  EXPECT_EQ(MealOf(movedMeal), QStringLiteral("(none)"));
  EXPECT_TRUE(ui().questions.isEmpty()); // the choice was the question
}

// A series whose rule or start changes: changed occurrences that still fall
// on it are kept (and follow a moved start), deleted ones stay deleted, and
// changed ones that no longer fall on it are deleted with their meals after
// a question naming how many; No changes nothing.
TEST_F(CalendarOccurrences, AChangedRuleKeepsTheOccurrencesThatStillFallOnIt) {
  const struct {
    const char *what;
    const char *rule; // empty: no recurrence
    int startHour;
    TModalResult answer; // for the question, when one is asked
    int dropped;
    QStringList shown;
  } cases[] = {
      {"caption only", "FREQ=WEEKLY;COUNT=6", 12, TModalResult::No, 0,
       {"06-03 12:00-12:30 Renamed", "06-10 15:00-15:30 Lunch*", "06-24 12:00-12:30 Renamed",
        "07-01 12:00-12:30 Changed*", "07-08 12:00-12:30 Renamed"}},
      {"an hour later", "FREQ=WEEKLY;COUNT=6", 13, TModalResult::No, 0,
       {"06-03 13:00-13:30 Renamed", "06-10 15:00-15:30 Lunch*", "06-24 13:00-13:30 Renamed",
        "07-01 12:00-12:30 Changed*", "07-08 13:00-13:30 Renamed"}},
      {"every other week: 06-10 dropped", "FREQ=WEEKLY;INTERVAL=2;COUNT=3", 12, TModalResult::Yes, 1,
       {"06-03 12:00-12:30 Renamed", "07-01 12:00-12:30 Changed*"}},
      {"daily: both kept", "FREQ=DAILY;COUNT=40", 12, TModalResult::Yes, 0, {}},
      {"daily, six days: both dropped", "FREQ=DAILY;COUNT=6", 12, TModalResult::Yes, 2,
       {"06-03 12:00-12:30 Renamed", "06-04 12:00-12:30 Renamed", "06-05 12:00-12:30 Renamed",
        "06-06 12:00-12:30 Renamed", "06-07 12:00-12:30 Renamed", "06-08 12:00-12:30 Renamed"}},
      {"daily, six days, No", "FREQ=DAILY;COUNT=6", 12, TModalResult::No, 2, {}},
      {"no recurrence", "", 12, TModalResult::Yes, 2, {"06-03 12:00-12:30 Renamed"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Six Wednesdays: 06-10 moved to 15:00, 06-17 deleted, 07-01 renamed.
    const qint64 series = Series(QStringLiteral("FREQ=WEEKLY;COUNT=6"));
    auto occs = Occurrences();
    TDM_Tolvane_Task_Rec edit = occs[1].Task;
    edit.task_started = Local(2026, 6, 10, 15, 0).toUTC();
    edit.task_finished = Local(2026, 6, 10, 15, 30).toUTC();
    ASSERT_TRUE(SaveOccurrence(db(), occs[1], edit));
    ASSERT_TRUE(DeleteOccurrence(db(), Occurrences()[2]));
    occs = Occurrences();
    edit = occs[3].Task;
    ASSERT_EQ(occs[3].Start, Local(2026, 7, 1, 12, 0));
    edit.task_started = occs[3].Start;
    edit.task_finished = occs[3].Finish;
    edit.task_caption = QStringLiteral("Changed");
    ASSERT_TRUE(SaveOccurrence(db(), occs[3], edit));
    const qint64 meal10 = MealOfOccurrence(QStringLiteral("06-10")), meal01 = MealOfOccurrence(QStringLiteral("07-01"));
    const QStringList before = Dump();

    TDM_Tolvane_Task_Rec changed = FetchTask(series);
    changed.task_caption = QStringLiteral("Renamed");
    changed.task_recurrence_info = c.rule[0] ? QStringLiteral("RRULE:") + QLatin1String(c.rule) : QString();
    changed.task_started = Local(2026, 6, 3, c.startHour, 0).toUTC();
    changed.task_finished = changed.task_started.addSecs(30 * 60);
    EXPECT_EQ(SeriesChangeDrops(db(), changed), c.dropped);
    if (c.dropped > 0)
      ui().answers.push_back(c.answer);
    const bool stored = SaveSeries(db(), changed);
    EXPECT_EQ(ui().questions.size(), c.dropped > 0 ? 1 : 0);
    if (c.dropped > 0) {
      EXPECT_TRUE(ui().questions.first().startsWith(
          c.dropped == 1 ? QStringLiteral("1 occurrence of \"Lunch\" that was changed on its own no longer falls")
                         : QStringLiteral("2 occurrences of \"Lunch\" that were changed on their own no longer fall")))
          << ui().questions.first().toStdString();
    }
    if (c.answer == TModalResult::No && c.dropped > 0) {
      EXPECT_FALSE(stored);
      EXPECT_EQ(Dump(), before);
    } else {
      EXPECT_TRUE(stored);
      if (!c.shown.isEmpty())
        EXPECT_EQ(Shown(), c.shown);
      else { // daily for 40 days: 06-10 and 07-01 kept, 06-17 still deleted
        const QStringList shown = Shown();
        EXPECT_EQ(shown.size(), 39);
        EXPECT_TRUE(shown.contains(QStringLiteral("06-10 15:00-15:30 Lunch*")));
        EXPECT_TRUE(shown.contains(QStringLiteral("07-01 12:00-12:30 Changed*")));
        EXPECT_FALSE(shown.join(' ').contains(QStringLiteral("06-17")));
        EXPECT_TRUE(shown.contains(QStringLiteral("06-16 12:00-12:30 Renamed")));
      }
      const int kept = 2 - c.dropped;
      EXPECT_EQ(MealOf(meal10) != QStringLiteral("(none)") && MealOf(meal01) != QStringLiteral("(none)"), kept == 2);
      EXPECT_EQ(MealOf(meal10) == QStringLiteral("(none)") && MealOf(meal01) == QStringLiteral("(none)"), kept == 0);
      // No orphan rows: every row naming the series is one of its occurrences.
      QList<TDM_Tolvane_Task_Rec> children;
      ASSERT_TRUE(db().Tasks().FetchChildTasks(series, children));
      EXPECT_EQ(children.size(), kept);
    }
    ASSERT_TRUE(DeleteSeries(db(), series));
    ui().questions.clear();
    ui().answers.clear();
  }
}

// The same through the editor of the whole series: No at the question
// keeps the editor open with nothing stored.
TEST_F(CalendarOccurrences, TheSeriesEditorAsksBeforeDroppingChangedOccurrences) {
  const qint64 series = Series();
  auto occs = Occurrences();
  TDM_Tolvane_Task_Rec edit = occs[1].Task;
  edit.task_started = occs[1].Start;
  edit.task_finished = occs[1].Finish;
  edit.task_caption = QStringLiteral("Special");
  ASSERT_TRUE(SaveOccurrence(db(), occs[1], edit));
  const QStringList before = Dump();
  TDM_Tolvane_Task_Rec t = FetchTask(series);
  ui().answers = {TModalResult::No, TModalResult::Yes};
  ui().dialogScripts.push_back([&](QDialog *aDialog) {
    auto *dlg = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
    EXPECT_TRUE(dlg);
    if (!dlg)
      return 0;
    dlg->findChild<QComboBox *>(QStringLiteral("cbxRecurrence"))->setCurrentIndex(1); // daily, 4 times
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Rejected); // No: still open
    EXPECT_EQ(Dump(), before);
    dlg->accept();
    return dlg->result();
  });
  EXPECT_TRUE(EditCalendarEvent(nullptr, Modules(), t, kCalendarTabType));
  EXPECT_EQ(Shown(), (QStringList{"06-03 12:00-12:30 Lunch", "06-04 12:00-12:30 Lunch", "06-05 12:00-12:30 Lunch",
                                  "06-06 12:00-12:30 Lunch"}));
  EXPECT_EQ(ui().questions.size(), 2);
}


// A drop of tree nodes on one occurrence of a series changes that
// occurrence only: it gets a row of its own with its own copy of the meal,
// which takes the recipes; the series and its meal stay as they were.
TEST_F(CalendarOccurrences, ADropOnAnOccurrenceChangesThatOccurrenceOnly) {
  const qint64 series = Series();
  const qint64 seriesMeal = FetchTask(series).task_mealid;
  form->SetDay({2026, 6, 10});
  ASSERT_EQ(view().Events().size(), 1);
  TRecipeTreeModel treeModel;
  treeModel.SetNodes(db().Tree().FetchTreeNodes());
  QTreeView tree;
  tree.setObjectName(QStringLiteral("tlRecipes"));
  tree.setModel(&treeModel);
  const auto mimeOf = [&](qint64 aID) { return std::unique_ptr<QMimeData>(treeModel.mimeData({treeModel.IndexOfID(aID)})); };
  const auto items = [&](qint64 aMeal) {
    TTolvaneRecipeMenu m;
    EXPECT_TRUE(db().FetchMeal(m, aMeal));
    return Items(m);
  };

  // The day view names the occurrence under the drop.
  const std::unique_ptr<QMimeData> salads = mimeOf(salad);
  QSignalSpy dropped(&view(), &TCalendarDayView::nodesDropped);
  QDragEnterEvent enter(Body(0), Qt::CopyAction, salads.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view(), &enter);
  QDropEvent drop(Body(0), Qt::CopyAction, salads.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view(), &drop);
  ASSERT_EQ(dropped.count(), 1);
  EXPECT_EQ(dropped.first().at(3).toLongLong(), series);
  EXPECT_EQ(dropped.first().at(4).toInt(), 1);

  // Stored as the tree's own drag would be.
  form->NodesDropped(salads.get(), &tree, Local(2026, 6, 10, 12, 0), series, 1);
  EXPECT_EQ(Shown(), (QStringList{"06-03 12:00-12:30 Lunch", "06-10 12:00-12:30 Lunch*", "06-17 12:00-12:30 Lunch",
                                  "06-24 12:00-12:30 Lunch"}));
  const qint64 own = MealOfOccurrence(QStringLiteral("06-10"));
  EXPECT_NE(own, seriesMeal);
  EXPECT_EQ(items(own), QStringLiteral("Soup@100 Salad@100"));
  EXPECT_EQ(MealOf(own), QStringLiteral("06-10 1200-1230"));
  EXPECT_EQ(items(seriesMeal), QStringLiteral("Soup@100"));
  EXPECT_EQ(MealOfOccurrence(QStringLiteral("06-17")), seriesMeal);

  // Again on the same occurrence: its own row and meal take it, no new row.
  ASSERT_EQ(view().Events().size(), 1);
  const TEventOccurrence changed = view().Events().first();
  form->NodesDropped(mimeOf(bread).get(), &tree, Local(2026, 6, 10, 12, 0), changed.Task.task_id, changed.Index);
  EXPECT_EQ(items(own), QStringLiteral("Soup@100 Salad@100 Bread@100"));
  QList<TDM_Tolvane_Task_Rec> children;
  ASSERT_TRUE(db().Tasks().FetchChildTasks(series, children));
  EXPECT_EQ(children.size(), 1);
  EXPECT_EQ(items(seriesMeal), QStringLiteral("Soup@100"));

  // A drop that fails on another occurrence leaves no row of its own behind.
  const qint64 pasta = k.StoreRecipe(QStringLiteral("Fresh Pasta"), {}, 0);
  const QStringList before = Dump();
  const TEventOccurrence june17 = Occurrences()[2];
  EXPECT_EQ(DropOnCalendar(Modules(), {{pasta, rtRecipe, QStringLiteral("Fresh Pasta")}}, june17.Start, june17), 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(ui().errors.size(), 1);
  ui().errors.clear();
}

} // namespace
