// A kitchen's week played through the real main window with every window
// kind registered: recipes and a meal made in their tabs, a lunch series
// and a night meal made and changed in the calendar, a drop on one
// occurrence, a cook leaving while a meal is open, and the commands that
// replace the recipe file with tabs and the data viewer open. After each
// step the rows are what the user did and the window is still there.
#include "../shell/programRunFixture.h"
#include "editing/editingRegistry.h"
#include "editing/unitFormTableViewer.h"
#include "meals/calendarDayView.h"
#include "meals/calendarOccurrenceChoice.h"
#include "meals/mealRecipesModel.h"
#include "meals/mealsRegistry.h"
#include "meals/unitDlgEventEditor.h"
#include "meals/unitFormCalendar.h"
#include "meals/unitFormMenu.h"
#include "model/classRecipeConst.h"
#include "qstringPrint.h"
#include "shell/dataViewerHook.h"
#include "shell/itemTabContent.h"
#include "shell/mainDataCommands.h"
#include "shell/recipeTreeModel.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "shell/unitRecipeList.h"
#include "storage/datamoduleTolvRecipesConst.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "storage/tableViewerStore.h"
#include "testFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>

namespace {

using vlk::TModalResult;

tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }

// Answers the "this occurrence / the whole series" question with aButton.
std::function<int(QDialog *)> Choose(const char *aButton) {
  return [aButton](QDialog *aDialog) {
    auto *d = qobject_cast<TdlgOccurrenceChoice *>(aDialog);
    EXPECT_TRUE(d) << "expected the occurrence question";
    if (!d)
      return 0;
    d->findChild<QPushButton *>(QString::fromLatin1(aButton))->click();
    return d->result();
  };
}

class KitchenWeek : public shelltest::TProgramRun {
protected:
  void SetUp() override {
    const TDataModules modules{nullptr, &sys, &rec};
    RegisterEditingWindows(modules);
    RegisterMealWindows(modules);
    TProgramRun::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(QDir(Root("")).mkpath("backups"));
    window->DataCommands->SetClock([] { return QDateTime(QDate(2026, 6, 12), QTime(15, 0)); });
  }
  void TearDown() override {
    Ui().answers.clear();
    if (auto *v = window ? window->findChild<TfrmTableViewer *>() : nullptr) {
      v->RecipeModel().Cancel();
      delete v;
    }
    if (window)
      window->Tabs()->CloseAllTabs(true);
    TProgramRun::TearDown();
    RegisterItemTabKinds();
    RegisterDataViewer({});
    for (int kind : {TAB_MENU_ID, TAB_MENUEVENT_ID, TAB_CALENDAR_ID})
      RegisterTabKind(kind, {});
  }

  // The rows a user's week touches, as sorted text: recipes and meals by
  // title, meal members, events in the kitchen's wall-clock time, staff.
  QStringList Rows() {
    const QTimeZone zone = rec.CalendarTimeZone();
    const auto wall = [&](const QString &aUtc) {
      QDateTime t = QDateTime::fromString(aUtc, vlk::tolvrec::kStoredDateTimeFormat);
      t.setTimeSpec(Qt::UTC);
      return t.toTimeZone(zone).toString(QStringLiteral("MM-dd HH:mm"));
    };
    // Excluded dates as wall-clock times too, so the rows read the same in any zone.
    const auto rule = [&](const QString &aInfo) {
      QStringList parts;
      for (const QString &line : aInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("EXDATE:"))) {
          parts << line;
          continue;
        }
        QDateTime t = QDateTime::fromString(line.mid(7), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        t.setTimeSpec(Qt::UTC);
        parts << QStringLiteral("EXDATE ") + t.toTimeZone(zone).toString(QStringLiteral("MM-dd HH:mm"));
      }
      return parts.join(QLatin1Char(' '));
    };
    QStringList out;
    const auto collect = [&](const char *aTable, const char *aSql, const std::function<QString(vlk::TSqlQuery &)> &aRow) {
      vlk::TSqlQuery q(rec, QString::fromLatin1(aSql));
      while (q.Next())
        out << QString::fromLatin1(aTable) + QLatin1Char(' ') + aRow(q);
    };
    const auto cols = [](vlk::TSqlQuery &q) {
      QStringList c;
      for (int i = 0; i < q.ColumnCount(); ++i)
        c << q.Text(i);
      return c.join(QLatin1Char('|'));
    };
    collect("recipe", "SELECT recipe_title, recipe_type, recipe_yield FROM recipe WHERE recipe_type <> 0", cols);
    collect("meal",
            "SELECT m.recipe_title, r.recipe_title, meal.recipe_yield, CASE meal.meal_staff_assigned WHEN 0 THEN '-' "
            "ELSE IFNULL(s.staff_last, 'no staff ' || meal.meal_staff_assigned) END FROM meal "
            "JOIN recipe m ON m.recipe_id = meal.meal_id LEFT JOIN recipe r ON r.recipe_id = meal.recipe_id "
            "LEFT JOIN staff s ON s.staff_id = meal.meal_staff_assigned",
            cols);
    collect("tasks",
            "SELECT task_caption, task_event_type, task_started, task_finished, task_recurrence_info, "
            "IFNULL(m.recipe_title, '-') FROM tasks LEFT JOIN recipe m ON m.recipe_id = task_taskmealid",
            [&](vlk::TSqlQuery &q) {
              return QStringList{q.Text(0), q.Text(1), wall(q.Text(2)), wall(q.Text(3)), rule(q.Text(4)), q.Text(5)}.join(
                  QLatin1Char('|'));
            });
    collect("staff", "SELECT staff_last, staff_first FROM staff", cols);
    out.sort();
    return out;
  }
  // The rows and a running program after a step.
  void ExpectRows(const QStringList &aExpected) {
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible()) << "the main window is gone";
    EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
    QStringList expected = aExpected;
    expected.sort();
    EXPECT_EQ(Rows().join('\n').toStdString(), expected.join('\n').toStdString());
  }

  TfrmTabs *Tabs() const { return window->Tabs(); }
  // File > Save, once the ribbon has caught up with the active tab.
  void Save() {
    Tabs()->RefreshScreen();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(window->actionFileSave->isEnabled());
    window->actionFileSave->trigger();
    QCoreApplication::sendPostedEvents();
  }
  QWidget *ActivePage() const { return Tabs()->Page(Tabs()->ActiveIndex())->Content()->Widget(); }
  TfrmMenu *MealForm() const { return qobject_cast<TfrmMenu *>(ActivePage()); }
  TfrmCalendar *Calendar() const { return qobject_cast<TfrmCalendar *>(ActivePage()); }
  QDateTime Wall(int aMonth, int aDay, int aHour, int aMinute) const {
    return QDateTime(QDate(2026, aMonth, aDay), QTime(aHour, aMinute), rec.CalendarTimeZone());
  }
  qint64 IdOf(const QString &aTitle) {
    vlk::TSqlQuery q(rec, QStringLiteral("SELECT recipe_id FROM recipe WHERE recipe_title = ? ORDER BY recipe_id"),
                     {aTitle});
    return q.Next() ? q.Int(0) : 0;
  }
  // Tree nodes as the recipe tree drags them.
  std::unique_ptr<QMimeData> Drag(const QList<qint64> &aIDs) {
    TRecipeTreeModel *m = window->Tree()->Model;
    QModelIndexList nodes;
    for (qint64 id : aIDs) {
      nodes << m->IndexOfID(id);
      EXPECT_TRUE(nodes.last().isValid()) << "not in the tree: " << id;
    }
    return std::unique_ptr<QMimeData>(m->mimeData(nodes));
  }

  // File > New Recipe (or Document), typed in and saved.
  void NewItem(QAction *aAction, const QString &aTitle, double aYield) {
    aAction->trigger();
    QCoreApplication::sendPostedEvents();
    vlk::TTolvaneRecipe *item = Tabs()->TabRecipe(Tabs()->ActiveIndex());
    ASSERT_NE(item, nullptr);
    item->SetTitle(aTitle);
    item->SetYield(aYield);
    item->SetNeedToSave(true);
    Save();
    ASSERT_GT(item->RecipeID(), 0) << aTitle.toStdString();
  }
  // File > New Meal, three recipes (one without a yield) and a document dropped from the tree, saved.
  void NewMeal() {
    window->actionFileNewMenu->trigger();
    QCoreApplication::sendPostedEvents();
    TfrmMenu *form = MealForm();
    ASSERT_NE(form, nullptr);
    form->editTitle->setText(QStringLiteral("Weekday lunch"));
    const auto mime = Drag({IdOf("Lentil soup"), IdOf("Rye bread"), IdOf("Fresh pasta"), IdOf("Allergen sheet")});
    QWidget *target = form->grdRecipes->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    Save();
  }
  // View > Calendar on aDay with its first event selected (if any).
  TfrmCalendar *CalendarOn(int aMonth, int aDay) {
    window->actionViewCalendar->trigger();
    QCoreApplication::sendPostedEvents();
    TfrmCalendar *c = Calendar();
    EXPECT_NE(c, nullptr);
    if (!c)
      return nullptr;
    c->SetDay({2026, aMonth, aDay});
    c->dayView->setFocus();
    QTest::keyClick(c->dayView, Qt::Key_Home);
    return c;
  }
  // The meal dropped on Wednesday noon, made a weekly "Lunch" four times in the event editor.
  void LunchSeries() {
    TfrmCalendar *c = CalendarOn(6, 3);
    ASSERT_NE(c, nullptr);
    c->NodesDropped(Drag({IdOf("Weekday lunch")}).get(), window->Tree()->tlRecipes, Wall(6, 3, 12, 0), 0);
    QTest::keyClick(c->dayView, Qt::Key_Home);
    Ui().dialogScripts.push_back([](QDialog *aDialog) {
      auto *d = qobject_cast<TdlgCustomMealScheduleEventEditor *>(aDialog);
      EXPECT_TRUE(d);
      if (!d)
        return 0;
      d->findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("Lunch"));
      d->findChild<QComboBox *>(QStringLiteral("cbxRecurrence"))->setCurrentIndex(2);
      d->findChild<QSpinBox *>(QStringLiteral("spnCount"))->setValue(4);
      d->accept();
      return d->result();
    });
    QTest::keyClick(c->dayView, Qt::Key_Return);
  }
  // 06-10 deleted, 06-17 moved an hour later, each "this occurrence".
  void ChangeTwoOccurrences() {
    TfrmCalendar *c = CalendarOn(6, 10);
    ASSERT_NE(c, nullptr);
    Ui().dialogScripts.push_back(Choose("btnOccurrence"));
    QTest::keyClick(c->dayView, Qt::Key_Delete);
    c->SetDay({2026, 6, 17});
    QTest::keyClick(c->dayView, Qt::Key_Home);
    const QRect r = c->dayView->EventRect(0);
    const QPoint from(r.center().x(), r.top() + 4), to = from + QPoint(0, c->dayView->YOfMinute(60));
    Ui().dialogScripts.push_back(Choose("btnOccurrence"));
    QTest::mousePress(c->dayView, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, c->dayView->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c->dayView, &move);
    QTest::mouseRelease(c->dayView, Qt::LeftButton, {}, to);
  }
  // The soup dropped on Thursday evening, then served 22:00-01:00 from its meal tab.
  void NightMeal() {
    TfrmCalendar *c = CalendarOn(6, 11);
    ASSERT_NE(c, nullptr);
    c->NodesDropped(Drag({IdOf("Lentil soup")}).get(), window->Tree()->tlRecipes, Wall(6, 11, 18, 0), 0);
    vlk::TSqlQuery q(rec, QStringLiteral("SELECT task_id, task_taskmealid FROM tasks ORDER BY task_id DESC"));
    ASSERT_TRUE(q.Next());
    ASSERT_GE(Tabs()->NewTab(nullptr, TAB_MENUEVENT_ID, q.Int(1), 0, {}, true, q.Int(0)), 0);
    QCoreApplication::sendPostedEvents();
    TfrmMenu *form = MealForm();
    ASSERT_NE(form, nullptr);
    form->editServiceStart->setTime(QTime(22, 0));
    form->editServiceStop->setTime(QTime(1, 0));
    Save();
  }
  // The salad dropped on the last lunch only.
  void DropOnOccurrence() {
    TfrmCalendar *c = CalendarOn(6, 24);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->dayView->Events().size(), 1);
    const TEventOccurrence o = c->dayView->Events().first();
    c->NodesDropped(Drag({IdOf("Green salad")}).get(), window->Tree()->tlRecipes, Wall(6, 24, 12, 0), o.Task.task_id,
                    o.Index);
  }
  // A cook leaves (the data viewer's staff rows) while the meal's tab has a
  // typed, unsaved title; the meal is saved after.
  void StaffLeavesWhileMealIsOpen() {
    vlk::TTableViewerStore staff(rec);
    vlk::TStaffViewerRow ann, bo;
    ann.staff_last = "Zeller";
    ann.staff_first = "Ann";
    bo.staff_last = "Adams";
    bo.staff_first = "Bo";
    ASSERT_TRUE(staff.SaveStaffRow(ann));
    ASSERT_TRUE(staff.SaveStaffRow(bo));
    ASSERT_GE(Tabs()->NewTab(nullptr, TAB_MENU_ID, IdOf("Weekday lunch"), 0, {}, true), 0);
    QCoreApplication::sendPostedEvents();
    TfrmMenu *form = MealForm();
    ASSERT_NE(form, nullptr);
    // Ann on the soup, Bo on the bread, in the grid's staff column.
    QAbstractItemModel *grid = form->grdRecipes->model();
    for (int row = 0; row < grid->rowCount(); ++row) {
      const QString title = grid->index(row, TMealRecipesModel::colTitle).data().toString();
      const qint64 who = title == "Lentil soup" ? ann.staff_id : title == "Rye bread" ? bo.staff_id : 0;
      if (who) {
        ASSERT_TRUE(grid->setData(grid->index(row, TMealRecipesModel::colAssigned), who, Qt::EditRole));
      }
    }
    form->editTitle->setText(QStringLiteral("Weekday lunch for the crew"));
    ASSERT_TRUE(staff.DeleteStaffRow(ann.staff_id));
    QCoreApplication::sendPostedEvents();
    Save();
  }
  // A recipe tab and the data viewer open, each with an unsaved edit the user drops.
  void OpenTabAndViewer() {
    ASSERT_GE(Tabs()->NewTab(nullptr, TAB_RECIPE_ID, IdOf("Rye bread"), 0, {}, true), 0);
    TTabContent *c = Tabs()->Page(Tabs()->ActiveIndex())->Content();
    c->Item()->SetTitle("Stale bread");
    c->MarkNeedsSave(true);
    window->actionDataViewer->trigger();
    auto *v = window->findChild<TfrmTableViewer *>();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->RecipeModel().setData(v->RecipeModel().index(0, 1), "Stale title", Qt::EditRole));
    Ui().answers.push_back(TModalResult::No); // the tab's question
    Ui().answers.push_back(TModalResult::No); // the viewer's question
  }
  void ExpectWindowsClosed() {
    EXPECT_EQ(Tabs()->TabCount(), 0);
    EXPECT_EQ(window->findChild<TfrmTableViewer *>(), nullptr);
    EXPECT_TRUE(Ui().answers.empty());
  }
};

TEST_F(KitchenWeek, AWeekThroughTheWindowsLeavesExactlyWhatTheUserDid) {
  QStringList rows;
  const auto step = [&](const char *aName, const std::function<void()> &aStep, const QStringList &aAdded,
                        const QStringList &aRemoved = {}) {
    SCOPED_TRACE(aName);
    aStep();
    for (const QString &r : aRemoved)
      EXPECT_TRUE(rows.removeOne(r)) << "expected before: " << r.toStdString();
    rows << aAdded;
    ExpectRows(rows);
    rows = Rows(); // the next step starts from what is there
  };
  rows = Rows();

  // The meal's rows under aTitle: its members, and with aRecipeType its own row.
  const auto meal = [](const QString &aTitle, int aRecipeType = 0) {
    QStringList r;
    for (const char *m : {"Allergen sheet|0.0", "Fresh pasta|100.0", "Lentil soup|100.0", "Rye bread|100.0"})
      r << "meal " + aTitle + '|' + QString::fromLatin1(m) + "|-";
    if (aRecipeType)
      r << QStringLiteral("recipe %1|%2|100.0").arg(aTitle).arg(aRecipeType);
    return r;
  };
  const QString series = "tasks Lunch|1|06-03 12:00|06-03 12:30|RRULE:FREQ=WEEKLY;COUNT=4";

  step("new recipes",
       [&] {
         NewItem(window->actionFileNewRecipe, "Lentil soup", 40);
         NewItem(window->actionFileNewRecipe, "Rye bread", 40);
         NewItem(window->actionFileNewRecipe, "Green salad", 40);
         NewItem(window->actionFileNewRecipe, "Fresh pasta", 0);
         NewItem(window->actionFileNewDocument, "Allergen sheet", 0);
       },
       {"recipe Lentil soup|1|40.0", "recipe Rye bread|1|40.0", "recipe Green salad|1|40.0",
        "recipe Fresh pasta|1|0.0", "recipe Allergen sheet|2|0.0"});
  const QString afterRecipes = Root("after_recipes.db");
  ASSERT_TRUE(QFile::copy(Data("tolv_rec_data.db"), afterRecipes));
  const QStringList recipesOnly = rows;

  step("meal", [&] { NewMeal(); }, meal("Weekday lunch", vlk::rtMeal));
  // The series' event meal is a copy of the meal dropped, named after the event.
  step("lunch series", [&] { LunchSeries(); }, meal("Lunch", 4) << series + "|Lunch");
  // The moved occurrence has a row and a meal of its own; both are excluded from the series.
  step("occurrences changed", [&] { ChangeTwoOccurrences(); },
       meal("Lunch", 4) << series + " EXDATE 06-10 12:00 EXDATE 06-17 12:00|Lunch"
                        << "tasks Lunch|3|06-17 13:00|06-17 13:30||Lunch",
       {series + "|Lunch"});
  step("night meal", [&] { NightMeal(); },
       {"meal New Event|Lentil soup|100.0|-", "recipe New Event|4|100.0",
        "tasks New Event|0|06-11 22:00|06-12 01:00||New Event"});
  step("drop on an occurrence", [&] { DropOnOccurrence(); },
       meal("Lunch", 4) << series + " EXDATE 06-10 12:00 EXDATE 06-17 12:00 EXDATE 06-24 12:00|Lunch"
                        << "tasks Lunch|3|06-24 12:00|06-24 12:30||Lunch" << "meal Lunch|Green salad|100.0|-",
       {series + " EXDATE 06-10 12:00 EXDATE 06-17 12:00|Lunch"});
  step("staff leaves", [&] { StaffLeavesWhileMealIsOpen(); },
       QStringList{"meal Weekday lunch for the crew|Allergen sheet|0.0|-",
                   "meal Weekday lunch for the crew|Fresh pasta|100.0|-",
                   "meal Weekday lunch for the crew|Lentil soup|100.0|-",
                   "meal Weekday lunch for the crew|Rye bread|100.0|Adams", "recipe Weekday lunch for the crew|3|100.0",
                   "staff Adams|Bo"},
       meal("Weekday lunch", vlk::rtMeal));

  Tabs()->CloseAllTabs(true);
  const QString backup = Root("backups/tolv_rec_data_BU_20260612_150000.db");
  step("backup",
       [&] {
         Ui().fileNames.push_back(backup);
         ASSERT_TRUE(window->DataCommands->BackupData(true));
       },
       {});
  const QStringList backedUp = rows;

  step("a late recipe", [&] { NewItem(window->actionFileNewRecipe, "Late soup", 10); }, {"recipe Late soup|1|10.0"});
  step("restore",
       [&] {
         ASSERT_NO_FATAL_FAILURE(OpenTabAndViewer());
         Ui().answers.push_front(TModalResult::Yes);
         Ui().fileNames.push_back(backup);
         EXPECT_TRUE(window->DataCommands->RestoreFromBackup());
         ExpectWindowsClosed();
       },
       {}, {"recipe Late soup|1|10.0"});
  EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), backedUp.join(QLatin1Char('\n')).toStdString());

  // The converter's stand-in leaves the file as it was after the recipes.
  const QString script = Root("importer.sh");
  tolvtest::WriteFileBytes(script, ("#!/bin/sh\ncp '" + afterRecipes + "' '" + Data("db_tmp.db") + "'\n").toUtf8());
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  window->DataCommands->SetImporter(script, {});
  {
    SCOPED_TRACE("version-1 hand-over");
    ASSERT_NO_FATAL_FAILURE(OpenTabAndViewer());
    Ui().answers.push_front(TModalResult::No); // no backup first
    EXPECT_TRUE(window->DataCommands->ImportV1Data());
    ExpectWindowsClosed();
    ExpectRows(recipesOnly);
  }
}

} // namespace
