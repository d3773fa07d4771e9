// The iCalendar export of one year of a calendar of 5,000 events over two
// years (200 of them weekly series), on a copy of the cached 5,000-recipe
// kitchen; 500 event meals of three recipes, each named by ten events.
// The twin beside it: the same rows read by one bare SQL statement each
// (tasks, then the meals' members) and the text written by plain appends,
// series copied without expansion. Target: < 1 s.
#include "benchData.h"
#include "meals/calendarServices.h"
#include "model/classRecipe.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vlk;

namespace {

// kEvents / kSeries is 25, so every 25th event (e = 0, 25, 50, ...) becomes a weekly series, 200
// in all; with 500 meals, each meal is named by ten events.
constexpr int kEvents = 5000;
constexpr int kSeries = 200;
constexpr int kMeals = 500;

// The exported window is the whole of 2025 in UTC; the raw twin binds the same two bounds as
// stored-format text.
const QDateTime kYearFrom(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime kYearTo(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

// Ends the process with status 1, so a setup or export failure aborts the run.
void Fail(const char *aWhat) {
  std::fprintf(stderr, "%s\n", aWhat);
  std::exit(1);
}

// The kitchen copy with its calendar, made once per run.
TdmTolvRec &Calendar() {
  static QTemporaryDir dir;
  static std::unique_ptr<TdmTolvRec> db;
  if (db)
    return *db;
  {
    // The cached kitchen is opened and closed in its own scope, so no connection holds the file
    // when it is copied.
    TdmTolvRec cached;
    benchdata::TKitchen info;
    if (!benchdata::OpenKitchen(cached, benchdata::kSmallKitchen, info))
      Fail("the kitchen could not be opened");
    cached.CloseDatabase();
  }
  const QString file = dir.filePath(QStringLiteral("calendar.db"));
  if (!QFile::copy(benchdata::KitchenFile(benchdata::kSmallKitchen), file))
    Fail("the kitchen could not be copied");
  db = std::make_unique<TdmTolvRec>();
  db->SetDatabaseFile(file);
  db->SetPassword(benchdata::BenchKey());
  db->SetEnableForeignKeys(true);
  if (db->OpenDatabase() != 0)
    Fail("the copy could not be opened");
  // The zone is set before any event is stored.
  db->SetCalendarTimeZone(QTimeZone("America/New_York"));

  // group_concat returns the first 1,500 recipe ids as one comma-separated value, which is split
  // into a list next.
  const auto ids = db->FetchScalar(QStringLiteral(
      "SELECT group_concat(recipe_id) FROM (SELECT recipe_id FROM recipe WHERE recipe_type = 1 "
      "ORDER BY recipe_id LIMIT 1500)"));
  if (!ids)
    Fail("no recipes");
  const QStringList recipes = ids->toString().split(QLatin1Char(','));
  // All meals and events are written in this one transaction and committed together at the end.
  TSqlTransaction trans(*db);
  QList<qint64> meals;
  for (int m = 0; m < kMeals; ++m) {
    TTolvaneRecipeMenu meal;
    meal.Title = QStringLiteral("Event meal %1").arg(m);
    meal.RecordType = rtEventMeal;
    meal.Yield = 120;
    meal.ServingUnitName = QStringLiteral("Hall %1").arg(m % 7);
    // Meal m takes list entries 3m, 3m+1 and 3m+2, wrapping at the list's end; m = 2 takes entries
    // 6, 7 and 8 with yields 40, 50 and 60.
    for (int r = 0; r < 3; ++r) {
      auto *member = new TTolvaneRecipe;
      member->SetRecipeID(recipes[(m * 3 + r) % recipes.size()].toLongLong());
      member->SetYield(40 + r * 10);
      meal.Recipes().Add(member);
    }
    if (!db->SaveMeal(meal))
      Fail("a meal could not be saved");
    meals << meal.MenuID;
  }
  const QDateTime first(QDate(2025, 1, 1), QTime(11, 30), QTimeZone("America/New_York"));
  for (int e = 0; e < kEvents; ++e) {
    TDM_Tolvane_Task_Rec t;
    t.task_caption = QStringLiteral("Event %1").arg(e);
    // e * 730 / kEvents spreads the events over 730 days, so e = 2500 falls on day 365; e % 4 adds
    // 0 to 3 hours to 11:30 New York time before conversion to UTC.
    t.task_started = first.addDays((e * 730LL) / kEvents).addSecs((e % 4) * 3600).toUTC();
    t.task_finished = t.task_started.addSecs(90 * 60);
    t.task_location = QStringLiteral("Kitchen %1").arg(e % 3);
    t.task_mealid = meals[e % kMeals];
    if (e % (kEvents / kSeries) == 0) {
      t.task_event_type = kEventTypePattern;
      t.task_recurrence_info = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=30");
    }
    if (!db->NewTask(t, false))
      Fail("an event could not be stored");
  }
  if (!trans.Commit())
    Fail("the calendar could not be committed");
  return *db;
}

void BM_IcsExportYear(benchmark::State &aState) {
  TdmTolvRec &db = Calendar();
  QByteArray text;
  // The text buffer is reused each iteration; the size of the last export is reported as the bytes
  // counter.
  for (auto _ : aState) {
    if (!CalendarIcs(db, kYearFrom, kYearTo, text, QString()))
      Fail("the export failed");
    benchmark::DoNotOptimize(text.data());
  }
  aState.counters["bytes"] = double(text.size());
}

QString Column(sqlite3_stmt *aStmt, int aCol) {
  return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(aStmt, aCol)));
}
// Turns a stored "yyyy-MM-dd HH:mm:ss" value into compact form with a Z suffix, e.g. "2025-03-04
// 16:30:00" becomes "20250304T163000Z".
QByteArray Stamp(const QString &aStored) {
  return QDateTime::fromString(aStored, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
      .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
      .toLatin1();
}

void BM_IcsExportYearRaw(benchmark::State &aState) {
  TdmTolvRec &db = Calendar();
  QByteArray text;
  for (auto _ : aState) {
    // First pass: for each meal, its members' "title: yield portions" entries joined by a literal
    // backslash-n, keyed by meal id.
    QHash<qint64, QByteArray> descriptions;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.Handle(),
                       "SELECT m.meal_id, r.recipe_title, m.recipe_yield FROM meal m JOIN recipe r ON "
                       "r.recipe_id = m.recipe_id ORDER BY m.meal_id, m.rowid",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      QByteArray &d = descriptions[sqlite3_column_int64(st, 0)];
      // The separator goes only between entries, never before the first one.
      if (!d.isEmpty())
        d += "\\n";
      d += Column(st, 1).toUtf8() + ": " + QByteArray::number(sqlite3_column_double(st, 2)) + " portions";
    }
    sqlite3_finalize(st);
    text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tolvane//Meal calendar//EN\r\n";
    // Second pass: events starting before the window's end that either finish after its start or
    // carry a recurrence rule.
    sqlite3_prepare_v2(db.Handle(),
                       "SELECT task_id, task_caption, task_started, task_finished, task_location, "
                       "task_recurrence_info, task_taskmealid FROM tasks WHERE task_started < ?1 AND "
                       "(task_finished > ?2 OR length(task_recurrence_info) > 0)",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "2026-01-01 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "2025-01-01 00:00:00", -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
      text += "BEGIN:VEVENT\r\nUID:task-" + QByteArray::number(sqlite3_column_int64(st, 0)) + "@tolvane\r\n";
      text += "SUMMARY:" + Column(st, 1).toUtf8() + "\r\n";
      text += "DTSTART:" + Stamp(Column(st, 2)) + "\r\nDTEND:" + Stamp(Column(st, 3)) + "\r\n";
      text += "LOCATION:" + Column(st, 4).toUtf8() + "\r\n";
      // A non-empty rule is copied as its own line without expansion; the rules stored above begin
      // with "RRULE:".
      if (sqlite3_column_bytes(st, 5) > 0)
        text += Column(st, 5).toUtf8() + "\r\n";
      // An event whose meal id has no entry gets an empty description from the hash's default
      // value.
      text += "DESCRIPTION:" + descriptions.value(sqlite3_column_int64(st, 6)) + "\r\nEND:VEVENT\r\n";
    }
    sqlite3_finalize(st);
    text += "END:VCALENDAR\r\n";
    benchmark::DoNotOptimize(text.data());
  }
  aState.counters["bytes"] = double(text.size());
}

} // namespace

// Both exports are left to the library's own iteration count and reported in milliseconds.
BENCHMARK(BM_IcsExportYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsExportYearRaw)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchdata::InstallConsoleUi();
  // Building the calendar here keeps its setup cost out of every timed loop.
  Calendar(); // made before any timing
  std::fprintf(stderr, "calendar: %d events (%d weekly series), %d event meals\n", kEvents, kSeries, kMeals);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
