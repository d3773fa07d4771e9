// The data viewer on the generated kitchens (sizes from TOLV_BENCH_SIZES,
// 5,000 and 45,000 by default): opening it with the recipe grid painted,
// filtering by a title word, sorting by calories, and the memory the open
// window adds; beside each, the raw twin: the plain statement on the same
// connection (rows stepped into plain structs, or the memory they take).
// Targets on the 45,000 kitchen: open < 500 ms, filter < 100 ms, sort
// < 200 ms, memory < 60 MB.
#include "benchData.h"
#include "editing/unitFormTableViewer.h"
#include "editing/viewerGrid.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace vlk;

namespace {

constexpr int kRuns = 5;

// The median of kRuns timings of aWork in ms, each after an untimed aSetUp.
double MedianMs(const std::function<void()> &aSetUp, const std::function<void()> &aWork) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    aSetUp();
    QElapsedTimer t;
    t.start();
    aWork();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::nth_element(ms.begin(), ms.begin() + kRuns / 2, ms.end());
  return ms[kRuns / 2];
}

// Resident memory now, in KiB.
long RssKiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// The grid's rows as the user sees them: events handled, then the visible
// rows painted at once.
void Shown(TfrmTableViewer &aViewer) {
  QApplication::processEvents();
  aViewer.gridRecipes->View()->viewport()->repaint();
}

struct TRawRow {
  qint64 id;
  QString tolv, title;
  double numbers[8];
  bool liquid;
};

const QString kRawColumns = QStringLiteral(
    "SELECT [recipe_id], [recipe_tolv_id], [recipe_title], [recipe_yield], [recipe_calories], [recipe_calcium], "
    "[recipe_carbs], [recipe_cholesterol], [recipe_fat], [recipe_protein], [recipe_sodium], "
    "[recipe_portion_isliquid] FROM [recipe] WHERE [recipe_type] = 1");

// The plain statement, rows stepped into plain structs.
std::vector<TRawRow> RawRows(TdmTolvRec &aDb, const QString &aTail, const QVariantList &aParams = {}) {
  std::vector<TRawRow> rows;
  TSqlQuery q(aDb, kRawColumns + aTail, aParams);
  while (q.Next()) {
    TRawRow r{q.Int(0), q.Text(1), q.Text(2), {}, q.Int(11) == 1};
    for (int i = 0; i < 8; ++i)
      r.numbers[i] = q.Double(3 + i);
    rows.push_back(std::move(r));
  }
  return rows;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  std::printf("%-8s %-22s %10s %10s %8s\n", "recipes", "step", "viewer", "raw", "rows");
  for (const int n : benchdata::KitchenSizes()) {
    benchdata::TKitchen info;
    if (!benchdata::OpenKitchen(*std::make_unique<TdmTolvRec>(), n, info))
      return 1; // (generated first when it is not cached yet)
    // A scratch copy: the first open adds the viewer's index, which the
    // cached kitchen other benchmarks read must not get.
    QTemporaryDir scratch;
    TdmTolvRec db;
    db.SetDatabaseFile(scratch.filePath(QStringLiteral("kitchen.db")));
    db.SetPassword(benchdata::BenchKey());
    db.SetEnableForeignKeys(true);
    if (!QFile::copy(benchdata::KitchenFile(n), db.DatabaseFile()) || db.OpenDatabase() != 0) {
      std::fprintf(stderr, "no scratch copy of the kitchen of %d recipes\n", n);
      return 1;
    }
    const TDataModules modules{nullptr, nullptr, &db};
    const auto row = [n](const char *aStep, double aViewer, double aRaw, qint64 aRows) {
      std::printf("%-8d %-22s %10.1f %10.1f %8lld\n", n, aStep, aViewer, aRaw, static_cast<long long>(aRows));
      std::fflush(stdout);
    };

    // Memory first, in a clean state: the raw rows, then the open window.
    long rawKiB = 0;
    {
      const long before = RssKiB();
      const auto rows = RawRows(db, {});
      rawKiB = RssKiB() - before;
    }
    long viewerKiB = 0;
    {
      const long before = RssKiB();
      TfrmTableViewer v(modules);
      v.resize(1200, 800);
      v.show();
      Shown(v);
      viewerKiB = RssKiB() - before;
    }
    row("memory (MB)", viewerKiB / 1024.0, rawKiB / 1024.0, 0);

    const auto none = [] {};
    std::unique_ptr<TfrmTableViewer> v;
    qint64 rawCount = 0;
    const double open = MedianMs([&] { v.reset(); },
                                 [&] {
                                   v = std::make_unique<TfrmTableViewer>(modules);
                                   v->resize(1200, 800);
                                   v->show();
                                   Shown(*v);
                                 });
    const double rawOpen = MedianMs(none, [&] { rawCount = qint64(RawRows(db, {}).size()); });
    TViewerGrid *g = v->gridRecipes;
    row("open, grid shown", open, rawOpen, g->Proxy()->rowCount());
    if (g->Proxy()->rowCount() != rawCount)
      std::fprintf(stderr, "the grid shows %d rows, the plain statement %lld\n", g->Proxy()->rowCount(),
                   static_cast<long long>(rawCount));

    QLineEdit *titleFilter = g->FilterRow()->Editor(1);
    const double filter = MedianMs(
        [&] {
          titleFilter->clear();
          QApplication::processEvents();
        },
        [&] {
          titleFilter->setText(QStringLiteral("Chicken"));
          Shown(*v);
        });
    const double rawFilter = MedianMs(none, [&] {
      rawCount = qint64(RawRows(db, QStringLiteral(" AND [recipe_title] LIKE ?"), {QStringLiteral("%Chicken%")}).size());
    });
    row("filter title word", filter, rawFilter, g->Proxy()->rowCount());
    titleFilter->clear();
    QApplication::processEvents();

    // Alternately ascending and descending, so that every run sorts.
    Qt::SortOrder order = Qt::DescendingOrder;
    const auto flip = [&] { order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    const double sort = MedianMs(flip, [&] {
      g->View()->sortByColumn(3, order);
      Shown(*v);
    });
    const double rawSort = MedianMs(flip, [&] {
      rawCount = qint64(RawRows(db, order == Qt::AscendingOrder ? QStringLiteral(" ORDER BY [recipe_calories]")
                                                                : QStringLiteral(" ORDER BY [recipe_calories] DESC"))
                            .size());
    });
    row("sort by calories", sort, rawSort, g->Proxy()->rowCount());
  }
  return 0;
}
