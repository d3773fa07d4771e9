// Recipe search on the 45,000-recipe kitchen (sizes from TOLV_BENCH_SIZES):
// a 3-word all-words, a phrase and a 5-word any-words search, cold (the first
// after opening) and warm (median of the next runs), headless and through the
// search tab (result tree included), beside the plain title scan, join over
// every ingredient line and method scan run raw on the same connection.
// The same searches ranked, through the word index (its build timed once),
// beside the bare MATCH of the index stepped raw.
// The searches run over a scratch copy; the cached kitchen is only opened
// (which adds an index it lacks).
#include "benchData.h"
#include "plainSearch.h"
#include "search/recipeSearch.h"
#include "search/unitFormSearch.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "storage/recipeSearchIndex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace vlk;

namespace {

constexpr int kWarmRuns = 7;

struct TQuery {
  const char *Name;
  TSearchCriteria Criteria;
};

// The plain statements run raw; the number of rows stepped.
qint64 RawRows(TdmTolvRec &aDb, const TSearchCriteria &aCriteria) {
  QString error;
  qint64 rows = 0;
  searchtest::RunPlain(aDb, searchtest::PlainStatements(aCriteria, QStringLiteral("1")), error, &rows);
  if (!error.isEmpty())
    std::fprintf(stderr, "raw statement failed: %s\n", qPrintable(error));
  return rows;
}

// The bare index expression of a search: words as quoted prefixes, all
// words joined by AND, any words by OR.
QString MatchOf(const TSearchCriteria &aCriteria) {
  QStringList all, any;
  for (const QString &w : TRecipeSearch::SplitWords(aCriteria.AllWords))
    all << TRecipeSearchIndex::QuotedPhrase(w, true);
  for (const QString &w : TRecipeSearch::SplitWords(aCriteria.AnyWords))
    any << TRecipeSearchIndex::QuotedPhrase(w, true);
  if (!aCriteria.Phrase.isEmpty())
    return TRecipeSearchIndex::QuotedPhrase(aCriteria.Phrase, true);
  return all.isEmpty() ? any.join(QStringLiteral(" OR ")) : all.join(QLatin1Char(' '));
}

qint64 RawMatchRows(TdmTolvRec &aDb, const QString &aMatch) {
  TSqlQuery q(aDb, QStringLiteral("SELECT docid FROM recipe_search WHERE recipe_search MATCH ?"), {aMatch});
  qint64 rows = 0;
  while (q.Next())
    ++rows;
  if (q.Failed())
    std::fprintf(stderr, "raw match failed: %s\n", qPrintable(q.ErrorText()));
  return rows;
}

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

// The first run, and the median of the next ones.
struct TColdWarm {
  double Cold = 0, Warm = 0;
};
TColdWarm ColdAndWarm(const std::function<void()> &aRun) {
  TColdWarm t;
  t.Cold = Ms(aRun);
  std::vector<double> warm;
  for (int i = 0; i < kWarmRuns; ++i)
    warm.push_back(Ms(aRun));
  t.Warm = Median(warm);
  return t;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  const TQuery queries[] = {
      {"all 3 words", {QStringLiteral("roasted chicken soup"), {}, {}}},
      {"phrase", {{}, QStringLiteral("Garden Pepper"), {}}},
      {"any 5 words", {{}, {}, QStringLiteral("lentil barley spinach cobbler fritters")}},
  };
  std::printf("%-8s %-12s %-5s %10s %10s %10s %8s %8s\n", "recipes", "search", "run", "core ms", "tab ms", "raw ms",
              "hits", "raw rows");
  for (const int n : benchdata::KitchenSizes()) {
    {
      TdmTolvRec cached; // generates the kitchen when it is not cached yet
      benchdata::TKitchen info;
      if (!benchdata::OpenKitchen(cached, n, info))
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kitchen.db"));
    if (!QFile::copy(benchdata::KitchenFile(n), file))
      return 1;
    auto open = [&] {
      auto db = std::make_unique<TdmTolvRec>();
      db->SetDatabaseFile(file);
      db->SetPassword(benchdata::BenchKey());
      db->SetEnableForeignKeys(true);
      if (db->OpenDatabase() != 0) {
        std::fprintf(stderr, "the copy of the kitchen of %d recipes does not open\n", n);
        std::exit(1);
      }
      return db;
    };
    open(); // the first open adds the indexes; not measured
    {
      auto db = open();
      TRecipeSearchIndex index(*db);
      const double ms = Ms([&] { index.Update(); });
      std::printf("%-8d %-12s %-5s %10.1f %21s %8lld\n", n, "index build", "once", ms, "",
                  static_cast<long long>(index.StoredIds().size()));
      std::fflush(stdout);
    }
    for (const TQuery &query : queries) {
      double cold[3];
      qint64 hits = 0, rawRows = 0;
      std::vector<double> warm[3];
      {
        auto db = open();
        TRecipeSearch s(*db);
        cold[0] = Ms([&] { s.Run(query.Criteria); });
        hits = s.RecordCount();
        for (int i = 0; i < kWarmRuns; ++i)
          warm[0].push_back(Ms([&] { s.Run(query.Criteria); }));
      }
      {
        auto db = open();
        TfrmSearch form(TDataModules{nullptr, nullptr, db.get()});
        form.resize(400, 800);
        form.show();
        app.processEvents();
        form.editAllWords->setText(query.Criteria.AllWords);
        form.editExactPhrase->setText(query.Criteria.Phrase);
        form.editAnyWords->setText(query.Criteria.AnyWords);
        auto run = [&] {
          form.btnSearchClick();
          app.processEvents(); // painted
        };
        cold[1] = Ms(run);
        for (int i = 0; i < kWarmRuns; ++i)
          warm[1].push_back(Ms(run));
      }
      {
        auto db = open();
        cold[2] = Ms([&] { rawRows = RawRows(*db, query.Criteria); });
        for (int i = 0; i < kWarmRuns; ++i)
          warm[2].push_back(Ms([&] { RawRows(*db, query.Criteria); }));
      }
      std::printf("%-8d %-12s %-5s %10.1f %10.1f %10.1f %8lld %8lld\n", n, query.Name, "cold", cold[0], cold[1],
                  cold[2], static_cast<long long>(hits), static_cast<long long>(rawRows));
      std::printf("%-8d %-12s %-5s %10.1f %10.1f %10.1f\n", n, query.Name, "warm", Median(warm[0]), Median(warm[1]),
                  Median(warm[2]));
      // Ranked, and the bare match of the index.
      TColdWarm ranked, match;
      qint64 rankedHits = 0, matchRows = 0;
      {
        auto db = open();
        TRecipeSearch s(*db);
        ranked = ColdAndWarm([&] {
          s.RunRanked(query.Criteria);
          rankedHits = s.RecordCount();
        });
      }
      {
        auto db = open();
        const QString expression = MatchOf(query.Criteria);
        match = ColdAndWarm([&] { matchRows = RawMatchRows(*db, expression); });
      }
      std::printf("%-8d %-12s %-5s %10.1f %10s %10.1f %8lld %8lld\n", n, "  ranked", "cold", ranked.Cold, "",
                  match.Cold, static_cast<long long>(rankedHits), static_cast<long long>(matchRows));
      std::printf("%-8d %-12s %-5s %10.1f %10s %10.1f\n", n, "  ranked", "warm", ranked.Warm, "", match.Warm);
      std::fflush(stdout);
    }
  }
  return 0;
}
