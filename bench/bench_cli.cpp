// The command-line tool as an administrator runs it, each command a process
// of its own, timed from outside; memory is the peak of the summed resident
// sizes of tolv and every process it starts (the web engine's), sampled
// every 200 ms. On a scratch copy of the 45,000-recipe kitchen:
//   export  tolv export --xml of every root (the whole kitchen)   target < 60 s
//   pdf     tolv pdf --toc of a 500-recipe category               target < 60 s, < 1 GB
//   ls      tolv ls of the whole tree, the best of 5 runs    target < 1.5 x its twin
//           ("bench_cli ls" runs this one alone)
// Each beside its raw twin, in this process:
//   export  the exchange core's batch export of the same items (no tool:
//           no process, no tree walk of the command line, no progress)
//   pdf     the same 500 recipes as plain markup (title, lines, method;
//           each after a page break, no template) printed at once by a bare
//           QWebEnginePage: no fitting, no contents, no parts, no outline,
//           no safe replace
//   ls      a process linking SQLCipher alone that opens the file with the
//           key and prints the same rows (what the sqlcipher shell does; the
//           shell itself beside it when it is installed), best of 5
#include "benchData.h"
#include "exchange/exportRun.h"
#include "model/classRecipe.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

using namespace vlk;

namespace {

constexpr int kKitchen = benchdata::kMediumKitchen;
constexpr int kBookRecipes = 500;

[[noreturn]] void Fail(const QString &aWhat) {
  std::fprintf(stderr, "%s\n", qPrintable(aWhat));
  std::exit(1);
}

// Resident KiB of aPid and all its descendants now.
long TreeRssKiB(qint64 aPid) {
  QHash<qint64, qint64> parent;
  QHash<qint64, long> rss;
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    bool number = false;
    const qint64 pid = it.fileName().toLongLong(&number);
    if (!number)
      continue;
    QFile status(it.filePath() + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
      continue;
    for (const QByteArray &line : status.readAll().split('\n')) {
      if (line.startsWith("PPid:"))
        parent.insert(pid, line.mid(5).trimmed().toLongLong());
      else if (line.startsWith("VmRSS:"))
        rss.insert(pid, line.mid(6).trimmed().split(' ').first().toLong());
    }
  }
  long sum = 0;
  for (auto i = rss.cbegin(); i != rss.cend(); ++i) {
    qint64 p = i.key();
    for (int depth = 0; p > 1 && depth < 64; ++depth, p = parent.value(p, 0))
      if (p == aPid) {
        sum += i.value();
        break;
      }
  }
  return sum;
}

struct TRun {
  int Code = -1;
  double Seconds = 0;
  long PeakKiB = 0;
};

TRun RunTool(const QStringList &aArgs, const QProcessEnvironment &aEnv) {
  QProcess p;
  p.setProcessEnvironment(aEnv);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  p.start(QStringLiteral(TOLV_EXE), aArgs);
  if (!p.waitForStarted())
    Fail(QStringLiteral("tolv did not start"));
  TRun run;
  while (!p.waitForFinished(200))
    run.PeakKiB = qMax(run.PeakKiB, TreeRssKiB(p.processId()));
  run.Seconds = double(t.nsecsElapsed()) / 1e9;
  run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return run;
}

void Row(const char *aWhat, const TRun &aRun, double aLimitS, long aLimitKiB) {
  std::printf("%-34s %8.2f s %8.0f MiB   exit %d   %s\n", aWhat, aRun.Seconds, double(aRun.PeakKiB) / 1024,
              aRun.Code,
              aRun.Code == 0 && aRun.Seconds < aLimitS && (aLimitKiB == 0 || aRun.PeakKiB < aLimitKiB)
                  ? "within target"
                  : "OVER TARGET");
}

void Twin(const char *aWhat, double aSeconds) { std::printf("%-34s %8.2f s\n", aWhat, aSeconds); }

// The scratch kitchen: the cached file copied, a fresh settings file, the
// templates and the configuration holding the key.
struct TScratch {
  QTemporaryDir Root;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  QList<qint64> Roots;
  qint64 Book = 0;
  QList<qint64> BookRecipes;

  QString Data() const { return Root.filePath(QStringLiteral("Data/")); }
  void Make() {
    // TOLV_BENCH_KEEP=1 keeps the scratch kitchen for a look with a profiler.
    Root.setAutoRemove(qEnvironmentVariableIsEmpty("TOLV_BENCH_KEEP"));
    {
      TdmTolvRec cached;
      benchdata::TKitchen info;
      if (!benchdata::OpenKitchen(cached, kKitchen, info))
        Fail(QStringLiteral("the kitchen could not be opened"));
    }
    QDir(Root.path()).mkpath(QStringLiteral("Data"));
    QDir(Root.path()).mkpath(QStringLiteral("Templates"));
    if (!QFile::copy(benchdata::KitchenFile(kKitchen), Data() + QStringLiteral("tolv_rec_data.db")))
      Fail(QStringLiteral("the kitchen could not be copied"));
    const QDir shipped(QStringLiteral(TOLV_SOURCE_DIR "/data/templates"));
    for (const QString &f : shipped.entryList(QDir::Files))
      QFile::copy(shipped.filePath(f), Root.filePath(QStringLiteral("Templates/") + f));
    const QString ini = Root.filePath(QStringLiteral("tolvane.ini"));
    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("Database/Key"), benchdata::BenchKey());
    Env.insert(QStringLiteral("TOLVANE_DATA_DIR"), Root.path() + QLatin1Char('/'));
    Env.insert(QStringLiteral("TOLVANE_CONFIG"), ini);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    qputenv("TOLVANE_DATA_DIR", QFile::encodeName(Root.path() + QLatin1Char('/')));

    TdmSystem sys;
    sys.SetDatabaseFile(Data() + QStringLiteral("appsys.db"));
    sys.SetPassword(benchdata::BenchKey());
    if (sys.OpenDatabase() != 0)
      Fail(QStringLiteral("the settings file could not be made"));
    TdmTolvRec rec;
    rec.SetDatabaseFile(Data() + QStringLiteral("tolv_rec_data.db"));
    rec.SetPassword(benchdata::BenchKey());
    rec.SetEnableForeignKeys(true);
    if (rec.OpenDatabase() != 0)
      Fail(QStringLiteral("the scratch kitchen could not be opened"));
    QList<qint64> recipes;
    for (const TRecipeTreeNode &n : rec.FetchTreeNodes()) {
      if (n.recipe_parent_id == 0)
        Roots << n.recipe_id;
      if (n.recipe_type == rtRecipe && recipes.size() < kBookRecipes)
        recipes << n.recipe_id;
    }
    Book = rec.AddCategory(0, QStringLiteral("Bench Book"));
    if (Book <= 0 || !rec.CopyNodes(recipes, Book, QString()))
      Fail(QStringLiteral("the book's category could not be made"));
    for (const TRecipeTreeNode &n : rec.FetchTreeNodes())
      if (n.recipe_parent_id == Book)
        BookRecipes << n.recipe_id;
    if (BookRecipes.size() != kBookRecipes)
      Fail(QStringLiteral("the book holds %1 recipes").arg(BookRecipes.size()));
  }
};

void OpenScratch(TdmTolvRec &aRec, const TScratch &aScratch) {
  aRec.SetDatabaseFile(aScratch.Data() + QStringLiteral("tolv_rec_data.db"));
  aRec.SetPassword(benchdata::BenchKey());
  if (aRec.OpenDatabase() != 0)
    Fail(QStringLiteral("the scratch kitchen could not be opened"));
}

double ExportTwin(const TScratch &aScratch, const QString &aFolder) {
  TdmTolvRec rec;
  OpenScratch(rec, aScratch);
  QDir().mkpath(aFolder);
  QElapsedTimer t;
  t.start();
  const QList<TExportItem> items = CollectExportItems(rec.FetchTreeNodes(), aScratch.Roots);
  const TExportSummary s = ExportItemsToFolder(rec, items, aFolder);
  if (!s.Failures.isEmpty())
    Fail(s.Failures.first());
  return double(t.nsecsElapsed()) / 1e9;
}

double PdfTwin(const TScratch &aScratch, const QString &aFile) {
  TdmTolvRec rec;
  OpenScratch(rec, aScratch);
  QElapsedTimer t;
  t.start();
  QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
  TTolvaneRecipe r;
  for (const qint64 id : aScratch.BookRecipes) {
    if (!rec.FetchRecipe(r, id))
      Fail(QStringLiteral("a recipe could not be read"));
    html += QStringLiteral("<div style=\"break-after: page\"><h1>") + r.Title().toHtmlEscaped() +
            QStringLiteral("</h1><table>");
    for (const TIngredient *l : r.Ingredients())
      html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                  .arg(l->Ingr_Name().toHtmlEscaped())
                  .arg(l->Ingr_WT)
                  .arg(l->Ingr_Msr);
    html += QStringLiteral("</table>");
    for (const QString &m : r.Method())
      html += QStringLiteral("<p>") + m.toHtmlEscaped() + QStringLiteral("</p>");
    html += QStringLiteral("</div>");
  }
  html += QStringLiteral("</body></html>");
  const QString page = aScratch.Root.filePath(QStringLiteral("twin.html"));
  QFile f(page);
  if (!f.open(QIODevice::WriteOnly) || f.write(html.toUtf8()) < 0)
    Fail(QStringLiteral("the twin's page could not be written"));
  f.close();
  QWebEngineProfile profile;
  QWebEnginePage web(&profile);
  QEventLoop loop;
  bool ok = false;
  QObject::connect(&web, &QWebEnginePage::loadFinished, &loop, [&](bool aOk) {
    ok = aOk;
    loop.quit();
  });
  web.load(QUrl::fromLocalFile(page));
  loop.exec();
  QObject::connect(&web, &QWebEnginePage::pdfPrintingFinished, &loop, [&](const QString &, bool aOk) {
    ok = ok && aOk;
    loop.quit();
  });
  web.printToPdf(aFile, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                    QPageLayout::Millimeter));
  loop.exec();
  if (!ok)
    Fail(QStringLiteral("the twin's PDF failed"));
  return double(t.nsecsElapsed()) / 1e9;
}

// The best of aRuns wall-clock times of a process (its output discarded).
double BestOf(int aRuns, const QString &aProgram, const QStringList &aArgs, const QProcessEnvironment &aEnv,
              const QByteArray &aInput = {}) {
  double best = 1e9;
  for (int i = 0; i < aRuns; ++i) {
    QProcess p;
    p.setProcessEnvironment(aEnv);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(aProgram, aArgs);
    if (!p.waitForStarted())
      Fail(aProgram + QStringLiteral(" did not start"));
    if (!aInput.isEmpty()) {
      p.write(aInput);
      p.closeWriteChannel();
    }
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      Fail(aProgram + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    best = qMin(best, double(t.nsecsElapsed()) / 1e9);
  }
  return best;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  TScratch scratch;
  scratch.Make();
  std::printf("tolv on a copy of the %d-recipe kitchen (time, peak RSS of the process tree)\n", kKitchen);
  if (!scratch.Root.autoRemove())
    std::printf("scratch kitchen kept in %s\n", qPrintable(scratch.Root.path()));

  // Start-up and a read: the whole tree listed.
  const double ls = BestOf(5, QStringLiteral(TOLV_EXE), {QStringLiteral("ls")}, scratch.Env);
  const QString file = scratch.Data() + QStringLiteral("tolv_rec_data.db");
  const double raw = BestOf(5, QStringLiteral(TOLV_RAW_LS_EXE), {file, benchdata::BenchKey()}, scratch.Env);
  std::printf("%-34s %8.2f s   %.2f x twin   %s\n", "tolv ls (whole tree, best of 5)", ls, ls / raw,
              ls < 1.5 * raw ? "within target" : "OVER TARGET");
  Twin("  raw twin: SQLCipher-only process", raw);
  const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
  if (!shell.isEmpty()) {
    const QByteArray script = "PRAGMA key = '" + benchdata::BenchKey().toUtf8().replace('\'', "''") +
                              "';\nSELECT recipe_id, recipe_parent_id, recipe_type, recipe_tolv_id, recipe_title "
                              "FROM recipe WHERE recipe_type IN (0, 1, 2, 3);\n";
    Twin("  the sqlcipher shell, same rows", BestOf(5, shell, {QStringLiteral("-readonly"), file}, scratch.Env, script));
  }
  std::fflush(stdout);
  if (QCoreApplication::arguments().contains(QStringLiteral("ls")))
    return 0; // "bench_cli ls": the listing only

  QStringList exportArgs{QStringLiteral("export")};
  for (const qint64 id : scratch.Roots)
    exportArgs << QString::number(id);
  exportArgs << QStringLiteral("--xml") << QStringLiteral("-o") << scratch.Root.filePath(QStringLiteral("xml"))
             << QStringLiteral("--quiet");
  Row("tolv export --xml (whole kitchen)", RunTool(exportArgs, scratch.Env), 60, 0);
  std::fflush(stdout);
  Twin("  raw twin: batch export in-process", ExportTwin(scratch, scratch.Root.filePath(QStringLiteral("xml2"))));
  std::fflush(stdout);

  const QStringList pdfArgs{QStringLiteral("pdf"),   QStringLiteral("Bench Book"),
                            QStringLiteral("--toc"), QStringLiteral("-o"),
                            scratch.Root.filePath(QStringLiteral("book.pdf")), QStringLiteral("--quiet")};
  Row("tolv pdf --toc (500 recipes)", RunTool(pdfArgs, scratch.Env), 60, 1024L * 1024);
  std::fflush(stdout);
  Twin("  raw twin: bare page printed", PdfTwin(scratch, scratch.Root.filePath(QStringLiteral("twin.pdf"))));
  return 0;
}
