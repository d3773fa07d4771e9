/*
 * Builds a scratch kitchen for the calendar tests: SetUp resets the scripted UI, opens the
 * kitchen, fixes the calendar zone to New York and stores three recipes of yield 40 plus a meal
 * holding soup and bread at 60. Helpers make zoned or UTC times, store and fetch tasks, show a
 * meal's items as text and dump every table for before-and-after comparison. CalendarFormKitchen
 * adds a shown calendar form on top and drives its day view with keys and drags. Its TearDown
 * drops the form before the base TearDown checks the error list.
 */
#pragma once
// A scratch kitchen with recipes and a meal for the calendar tests, and the
// helpers they share: times in the calendar's zone and a dump of every row.
#include "meals/calendarDayView.h"
#include "meals/calendarDrop.h"
#include "meals/unitFormCalendar.h"
#include "model/classRecipe.h"
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace caltest {

inline tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }

class CalendarKitchen : public ::testing::Test {
protected:
  void SetUp() override {
    ui().Reset();
    ASSERT_NO_FATAL_FAILURE(k.OpenKitchen());
    // The zone is set before any Local() call, so every wall-clock time in the tests is read in
    // New York time; for example, 12:00 on 2026-06-10 is EDT, which is 16:00 UTC.
    db().SetCalendarTimeZone(QTimeZone("America/New_York"));
    soup = k.StoreRecipe(QStringLiteral("Soup"), {}, 40);
    bread = k.StoreRecipe(QStringLiteral("Bread"), {}, 40);
    salad = k.StoreRecipe(QStringLiteral("Salad"), {}, 40);
    vlk::TTolvaneRecipeMenu m;
    m.Title = QStringLiteral("Lunch Plate");
    m.Yield = 60;
    for (qint64 id : {soup, bread}) {
      auto *r = new vlk::TTolvaneRecipe;
      r->SetRecipeID(id);
      r->SetYield(60);
      m.Recipes().Add(r);
    }
    // SaveMeal fills m.MenuID, so meal is read only after the save has succeeded.
    ASSERT_TRUE(db().SaveMeal(m, 0));
    meal = m.MenuID;
  }
  // Any error the scripted UI collected fails the test here, so a test that expects an error must
  // clear ui().errors itself.
  void TearDown() override { EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString(); }

  vlk::TdmTolvRec &db() { return k.rec; }
  // The first slot is left null; the system and recipe modules of the scratch kitchen fill the
  // other two.
  TDataModules Modules() { return {nullptr, &k.sys, &k.rec}; }
  // A wall-clock time where the kitchen is.
  QDateTime Local(int y, int m, int d, int h, int n) {
    return QDateTime(QDate(y, m, d), QTime(h, n), db().CalendarTimeZone());
  }
  static QDateTime Utc(int y, int m, int d, int h, int n) { return QDateTime(QDate(y, m, d), QTime(h, n), Qt::UTC); }
  qint64 Task(const QString &aCaption, const QDateTime &aStart, const QDateTime &aFinish) {
    vlk::TDM_Tolvane_Task_Rec t;
    t.task_caption = aCaption;
    // Stored as UTC, so fetched times are compared with Utc() values or with Local(...).toUTC().
    t.task_started = aStart.toUTC();
    t.task_finished = aFinish.toUTC();
    EXPECT_TRUE(db().NewTask(t, false));
    return t.task_id;
  }
  vlk::TDM_Tolvane_Task_Rec FetchTask(qint64 aID) {
    vlk::TDM_Tolvane_Task_Rec t;
    EXPECT_TRUE(db().FetchTask(t, aID));
    return t;
  }
  // Titles and yields of an event meal's items: "Soup@60 Bread@60".
  QString Items(const vlk::TTolvaneRecipeMenu &aMeal) {
    QStringList out;
    for (const vlk::TTolvaneRecipe *r : aMeal.Recipes())
      out << r->Title() + QLatin1Char('@') + QString::number(r->Yield());
    return out.join(QLatin1Char(' '));
  }
  void SetDefaultMealYield(int aYield) {
    k.sys.fetchSetting(vlk::sysdata::kSystem, vlk::sysdata::kOverrideYieldEnabled);
    k.sys.fetchSetting(vlk::sysdata::kSystem, vlk::sysdata::kOverrideYield);
    ASSERT_TRUE(k.sys.UpdateSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kOverrideYieldEnabled, QStringLiteral("1")));
    ASSERT_TRUE(k.sys.UpdateSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kOverrideYield, QString::number(aYield)));
  }
  // Every row of the recipe database, for "nothing changed" checks.
  QStringList Dump() {
    QStringList out;
    QStringList tables;
    {
      // Table names are collected first, and this query's scope ends before the per-table queries
      // run.
      vlk::TSqlQuery q(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
      while (q.Next())
        tables << q.Text(0);
    }
    for (const QString &t : tables) {
      // Rows come in ROWID order and NULL is written apart from empty text, so two dumps are equal
      // only when every table holds the same values in the same order.
      vlk::TSqlQuery q(db(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY ROWID").arg(t));
      while (q.Next()) {
        QStringList cols{t};
        for (int i = 0; i < q.ColumnCount(); ++i)
          cols << (q.IsNull(i) ? QStringLiteral("NULL") : q.Value(i).toString());
        out << cols.join(QLatin1Char('|'));
      }
    }
    return out;
  }

  tolvtest::TScratchKitchen k;
  qint64 soup = 0, bread = 0, salad = 0, meal = 0;
};

// The calendar tab over the kitchen, showing 2026-06-10, driven with the
// keys and the mouse as a user would.
class CalendarFormKitchen : public CalendarKitchen {
public:
  void SetUp() override {
    CalendarKitchen::SetUp();
    form = std::make_unique<TfrmCalendar>(Modules());
    form->resize(900, 700);
    form->SetDay({2026, 6, 10});
    form->show();
  }
  void TearDown() override {
    // The form is destroyed before the base TearDown, so anything it reports while closing is
    // still checked against ui().errors.
    form.reset();
    CalendarKitchen::TearDown();
  }
  TCalendarDayView &view() { return *form->dayView; }
  void Key(int aKey, Qt::KeyboardModifiers aMods = Qt::NoModifier) { QTest::keyClick(&view(), Qt::Key(aKey), aMods); }
  // A press at aFrom, one move aMinutes down with the button held, the release.
  void Drag(const QPoint &aFrom, int aMinutes) {
    // The release point lies YOfMinute(aMinutes) pixels below the press point.
    const QPoint to = aFrom + QPoint(0, view().YOfMinute(aMinutes));
    QTest::mousePress(&view(), Qt::LeftButton, {}, aFrom);
    // This move event is built by hand so that Qt::LeftButton is in its buttons, and the view sees
    // a drag rather than a hover.
    QMouseEvent move(QEvent::MouseMove, to, view().mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &move);
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, to);
  }

  std::unique_ptr<TfrmCalendar> form;
};

} // namespace caltest
