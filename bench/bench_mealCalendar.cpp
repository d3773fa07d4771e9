// The calendar tab on a busy day of a calendar of 5,000 events over two years
// (500 of them weekly series) in the generated 5,000-recipe kitchen: the tab
// shown, and the step to the next day. The raw twin beside each: the same
// day's rows read by one bare range query, no view.
#include "benchData.h"
#include "meals/calendarDayView.h"
#include "meals/unitFormCalendar.h"
#include "storage/datamoduleTolvRecipesConst.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vlk;

namespace {

const QDate kBusyDay(2026, 6, 10);
constexpr int kEvents = 5000;
constexpr int kSeries = 500;
constexpr int kBusyEvents = 40;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 4,460 single events spread over 2026 and 2027, 40 on the busy day, 500
// weekly series; all in the caller's transaction.
bool AddEvents(TdmTolvRec &aRec) {
  const QTimeZone zone = aRec.CalendarTimeZone();
  const QDate first(2026, 1, 1);
  for (int i = 0; i < kEvents; ++i) {
    TDM_Tolvane_Task_Rec t;
    QDateTime start;
    if (i < kBusyEvents)
      start = QDateTime(kBusyDay, QTime(6 + (i % 14), (i * 15) % 60), zone);
    else
      start = QDateTime(first.addDays((i * 7919) % 730), QTime(6 + i % 14, (i % 4) * 15), zone);
    t.task_caption = QStringLiteral("Bench Event %1").arg(i);
    t.task_started = start.toUTC();
    t.task_finished = start.addSecs(30 * 60 + (i % 4) * 30 * 60).toUTC();
    if (i >= kEvents - kSeries)
      t.task_recurrence_info = QStringLiteral("FREQ=WEEKLY;COUNT=52");
    if (!aRec.NewTask(t, false))
      return false;
  }
  return true;
}

// The twin: the day's rows and every series starting before its end, read
// whole by one statement.
int RawDay(TdmTolvRec &aRec, const QDateTime &aFrom, const QDateTime &aTo) {
  TSqlQuery q(aRec,
              QStringLiteral("SELECT * FROM [tasks] WHERE [task_started] < ?1 AND ([task_finished] > ?2 OR "
                             "[task_started] >= ?2 OR Length([task_recurrence_info]) > 0) ORDER BY [task_started]"),
              {aTo.toUTC().toString(tolvrec::kStoredDateTimeFormat), aFrom.toUTC().toString(tolvrec::kStoredDateTimeFormat)});
  int n = 0;
  while (q.Next()) {
    for (int c = 0; c < q.ColumnCount(); ++c)
      (void)q.Value(c);
    ++n;
  }
  return n;
}

int Run() {
  benchdata::InstallConsoleUi();
  TdmTolvRec rec;
  if (benchdata::TKitchen info; !benchdata::OpenKitchen(rec, benchdata::kSmallKitchen, info))
    return std::fprintf(stderr, "no %d recipe kitchen\n", benchdata::kSmallKitchen), 1;
  // Never committed: the cached kitchen stays as generated.
  TSqlTransaction tx(rec);
  QElapsedTimer fill;
  fill.start();
  if (!AddEvents(rec))
    return std::fprintf(stderr, "cannot store the events\n"), 1;
  std::fprintf(stderr, "%d events stored in %.0f ms\n", kEvents, fill.nsecsElapsed() / 1e6);
  const TDataModules modules{nullptr, nullptr, &rec};

  std::vector<double> shown, rawShown, step, rawStep;
  int events = 0, rows = 0;
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer t;
    t.start();
    {
      TfrmCalendar form(modules);
      form.resize(1000, 760);
      form.SetDay(kBusyDay);
      form.show();
      form.repaint();
      shown.push_back(t.nsecsElapsed() / 1e6);
      events = int(form.dayView->Events().size());
      t.restart();
      form.SetDay(kBusyDay.addDays(1));
      form.repaint();
      step.push_back(t.nsecsElapsed() / 1e6);
    }
    const QDateTime from(kBusyDay, QTime(0, 0), rec.CalendarTimeZone());
    t.restart();
    rows = RawDay(rec, from, from.addDays(1));
    rawShown.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    RawDay(rec, from.addDays(1), from.addDays(2));
    rawStep.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf("calendar tab shown on a busy day (%d events drawn, %d rows read; median of 15): %.1f ms; raw twin %.2f ms\n",
              events, rows, Median(shown), Median(rawShown));
  std::printf("next day (median of 15): %.1f ms; raw twin %.2f ms\n", Median(step), Median(rawStep));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const QApplication app(argc, argv);
  return Run();
}
