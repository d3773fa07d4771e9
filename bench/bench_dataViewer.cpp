// The data viewer on the generated kitchens (sizes from TOLV_BENCH_SIZES,
// 5,000 and 45,000 by default): opening it with the recipe grid painted,
// filtering by a title word, sorting by calories, and the memory the open
// window adds; beside each, the raw twin: the plain statement on the same
// connection (rows stepped into plain structs, or the memory they take).
// The viewer only reads, so the cached kitchen is opened as it is.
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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace vlk;

namespace {

constexpr int kRuns = 5;

double Ms(const std::function<void()> &aWork) {
  QElapsedTimer t;
  t.start();
  aWork();
  return double(t.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
    TdmTolvRec db;
    benchdata::TKitchen info;
    if (!benchdata::OpenKitchen(db, n, info))
      return 1;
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

    std::vector<double> open, rawOpen;
    qint64 shown = 0, rawCount = 0;
    for (int i = 0; i < kRuns; ++i) {
      std::unique_ptr<TfrmTableViewer> v;
      open.push_back(Ms([&] {
        v = std::make_unique<TfrmTableViewer>(modules);
        v->resize(1200, 800);
        v->show();
        Shown(*v);
      }));
      shown = v->gridRecipes->Proxy()->rowCount();
      v.reset();
      rawOpen.push_back(Ms([&] { rawCount = qint64(RawRows(db, {}).size()); }));
    }
    row("open, grid shown", Median(open), Median(rawOpen), shown);
    if (shown != rawCount)
      std::fprintf(stderr, "the grid shows %lld rows, the plain statement %lld\n", static_cast<long long>(shown),
                   static_cast<long long>(rawCount));

    TfrmTableViewer v(modules);
    v.resize(1200, 800);
    TViewerGrid *g = v.gridRecipes;
    v.show();
    Shown(v);

    std::vector<double> filter, rawFilter;
    for (int i = 0; i < kRuns; ++i) {
      g->FilterRow()->Editor(1)->clear();
      QApplication::processEvents();
      filter.push_back(Ms([&] {
        g->FilterRow()->Editor(1)->setText(QStringLiteral("Chicken"));
        Shown(v);
      }));
      shown = g->Proxy()->rowCount();
      rawFilter.push_back(Ms([&] {
        rawCount = qint64(RawRows(db, QStringLiteral(" AND [recipe_title] LIKE ?"), {QStringLiteral("%Chicken%")}).size());
      }));
    }
    row("filter title word", Median(filter), Median(rawFilter), shown);
    g->FilterRow()->Editor(1)->clear();
    QApplication::processEvents();

    std::vector<double> sort, rawSort;
    for (int i = 0; i < kRuns; ++i) {
      const Qt::SortOrder order = i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
      sort.push_back(Ms([&] {
        g->View()->sortByColumn(3, order);
        Shown(v);
      }));
      rawSort.push_back(Ms([&] {
        rawCount = qint64(RawRows(db, order == Qt::AscendingOrder ? QStringLiteral(" ORDER BY [recipe_calories]")
                                                                  : QStringLiteral(" ORDER BY [recipe_calories] DESC"))
                              .size());
      }));
    }
    row("sort by calories", Median(sort), Median(rawSort), g->Proxy()->rowCount());
  }
  return 0;
}
