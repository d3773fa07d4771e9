// Start time and peak memory with the recipe tree shown, on the generated
// kitchens. Each figure comes from a process of its own (peak RSS only grows):
//   window  the main window over a scratch copy of the kitchen (the program's
//           own start: settings, templates, databases, tree), until painted
//   tree    the kitchen opened as the other benchmarks do and the tree form
//           shown alone, until painted
//   close, closevacuum
//           the main window as above, then closed: the close's time with
//           nothing due (every file vacuumed today) and with the vacuum due
//   bare    the raw twin: the same file opened with plain SQLite calls, the
//           tree rows read into plain structs, a bare QTreeView over a
//           minimal model, until painted
// Without arguments the program runs every mode for each size (the sizes of
// TOLV_BENCH_SIZES, default 5,000 and 45,000) and prints a table.
#include "benchData.h"
#include "shell/recipeTreeModel.h"
#include "shell/unitDataModules.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitRecipeList.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <sqlcipher/sqlite3.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QElapsedTimer gSinceMain;

// VmHWM of this process image: getrusage's ru_maxrss keeps, across exec, the
// resident size of the parent copied at fork, which would floor every child
// at the parent's size.
long PeakRssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("VmHWM:"))
        return line.mid(6).trimmed().split(' ').value(0).toLong();
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Waits until aWidget has received a paint event after being shown.
class TPaintWatch : public QObject {
public:
  explicit TPaintWatch(QWidget *aWidget) { aWidget->installEventFilter(this); }
  bool Painted() const { return fPainted; }
  bool eventFilter(QObject *aObject, QEvent *aEvent) override {
    if (aEvent->type() == QEvent::Paint)
      fPainted = true;
    return QObject::eventFilter(aObject, aEvent);
  }

private:
  bool fPainted = false;
};

bool WaitPainted(QWidget *aShown, QWidget *aWatched) {
  TPaintWatch watch(aWatched);
  aShown->show();
  QElapsedTimer guard;
  guard.start();
  while (!watch.Painted() && guard.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  QApplication::processEvents();
  return watch.Painted();
}

// One child's result line: elapsed ms since main, peak RSS in KiB.
int Report(bool aOk) {
  const qint64 ms = gSinceMain.elapsed();
  if (!aOk) {
    std::fprintf(stderr, "nothing was painted\n");
    return 1;
  }
  std::printf("%lld %ld\n", static_cast<long long>(ms), PeakRssKiB());
  std::fflush(stdout);
  // The scratch copy is thrown away: no close-time work to wait for.
  std::_Exit(0);
}

// The program's main window over the kitchen the environment names, shown
// until its tree has painted.
struct TStartedWindow {
  vlk::TdmSkins Skins;
  vlk::TdmSystem Sys;
  vlk::TdmTolvRec Rec;
  std::unique_ptr<TfrmMainRibbon> Window;
  bool Painted = false;

  // False (reported) when the window did not open the kitchen.
  bool Start() {
    benchdata::InstallConsoleUi();
    Window = std::make_unique<TfrmMainRibbon>(TDataModules{&Skins, &Sys, &Rec});
    Window->resize(1200, 900);
    TfrmRecipeList *tree = Window->findChild<TfrmRecipeList *>();
    if (!tree || !Rec.Connected()) {
      std::fprintf(stderr, "the main window did not open the kitchen\n");
      return false;
    }
    Painted = WaitPainted(Window.get(), tree->tlRecipes->viewport());
    return true;
  }
};

int RunWindow() {
  TStartedWindow w;
  if (!w.Start())
    return 1;
  // The next run starts as after a clean close (the close itself is skipped),
  // so it does not check the whole file first.
  w.Sys.UpdateSysDataValue(vlk::sysdata::kSystem, QStringLiteral("Data.ClosedCleanly"), QStringLiteral("1"), false);
  return Report(w.Painted);
}

// The close of the started main window: from close() until the window has
// closed the databases. "close" with every file vacuumed today (the usual
// close, nothing due), "closevacuum" with no vacuum on record (it runs).
// Prints the close's ms and the peak RSS of the whole run.
int RunClose(bool aVacuumDue) {
  TStartedWindow w;
  if (!w.Start() || !w.Painted)
    return 1;
  const QDate lastVacuum = aVacuumDue ? QDate() : QDate::currentDate();
  for (vlk::TdmUniSQLiteBase *db : {static_cast<vlk::TdmUniSQLiteBase *>(&w.Skins), static_cast<vlk::TdmUniSQLiteBase *>(&w.Sys),
                                    static_cast<vlk::TdmUniSQLiteBase *>(&w.Rec)})
    db->SetLastVacuum(lastVacuum);
  QElapsedTimer t;
  t.start();
  w.Window->close();
  QApplication::processEvents();
  const qint64 ms = t.elapsed();
  if (w.Rec.Connected()) {
    std::fprintf(stderr, "the kitchen is still open after the close\n");
    return 1;
  }
  std::printf("%lld %ld\n", static_cast<long long>(ms), PeakRssKiB());
  std::fflush(stdout);
  std::_Exit(0);
}

int RunTree(int aRecipes) {
  benchdata::InstallConsoleUi();
  vlk::TdmTolvRec rec;
  benchdata::TKitchen info;
  if (!benchdata::OpenKitchen(rec, aRecipes, info))
    return 1;
  TfrmRecipeList form(TDataModules{nullptr, nullptr, &rec});
  form.resize(300, 900);
  return Report(WaitPainted(&form, form.tlRecipes->viewport()));
}

// ------------------------------------------------------------ the bare twin

// One row as read, and where it sits (row among its siblings, parent row).
struct TBareNode {
  qint64 Id = 0, Parent = 0, RestoreTo = 0;
  QString Title, TolvId;
  int Kind = 0, CanDelete = 0, CanMove = 0;
  int Row = 0, Up = -1;
  std::vector<int> Children;
};

class TBareModel : public QAbstractItemModel {
public:
  std::vector<TBareNode> Nodes;
  std::vector<int> Top;

  void Link() {
    QHash<qint64, int> byId;
    byId.reserve(qsizetype(Nodes.size()));
    for (int i = 0; i < int(Nodes.size()); ++i)
      byId.insert(Nodes[i].Id, i);
    for (int i = 0; i < int(Nodes.size()); ++i) {
      const int p = byId.value(Nodes[i].Parent, -1);
      std::vector<int> &list = p >= 0 && p != i ? Nodes[p].Children : Top;
      Nodes[i].Up = p >= 0 && p != i ? p : -1;
      Nodes[i].Row = int(list.size());
      list.push_back(i);
    }
  }
  const std::vector<int> &List(const QModelIndex &aParent) const {
    return aParent.isValid() ? Nodes[aParent.internalId()].Children : Top;
  }
  QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent) const override {
    const auto &list = List(aParent);
    return aRow >= 0 && aRow < int(list.size()) && aColumn == 0 ? createIndex(aRow, 0, quintptr(list[aRow]))
                                                                : QModelIndex();
  }
  QModelIndex parent(const QModelIndex &aChild) const override {
    if (!aChild.isValid())
      return {};
    const int up = Nodes[aChild.internalId()].Up;
    return up < 0 ? QModelIndex() : createIndex(Nodes[up].Row, 0, quintptr(up));
  }
  int rowCount(const QModelIndex &aParent) const override {
    return aParent.column() > 0 ? 0 : int(List(aParent).size());
  }
  int columnCount(const QModelIndex &) const override { return 1; }
  QVariant data(const QModelIndex &aIndex, int aRole) const override {
    if (aRole != Qt::DisplayRole || !aIndex.isValid())
      return {};
    return Nodes[aIndex.internalId()].Title;
  }
};

int RunBare(int aRecipes) {
  sqlite3 *db = nullptr;
  const QByteArray file = QFile::encodeName(benchdata::KitchenFile(aRecipes));
  const QByteArray key = benchdata::BenchKey().toUtf8();
  if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_key_v2(db, "main", key.constData(), int(key.size())) != SQLITE_OK) {
    std::fprintf(stderr, "the kitchen could not be opened\n");
    return 1;
  }
  TBareModel model;
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT [recipe_id], [recipe_parent_id], [recipe_title], [recipe_tolv_id], [recipe_type], "
                         "[can_delete], [can_move], [restore_to] FROM [recipe] WHERE [recipe_type] IN (0, 1, 2, 3)",
                         -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    return 1;
  }
  const auto text = [st](int aColumn) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, aColumn)),
                             sqlite3_column_bytes(st, aColumn));
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    TBareNode &n = model.Nodes.emplace_back();
    n.Id = sqlite3_column_int64(st, 0);
    n.Parent = sqlite3_column_int64(st, 1);
    n.Title = text(2);
    n.TolvId = text(3);
    n.Kind = sqlite3_column_int(st, 4);
    n.CanDelete = sqlite3_column_int(st, 5);
    n.CanMove = sqlite3_column_int(st, 6);
    n.RestoreTo = sqlite3_column_int64(st, 7);
  }
  sqlite3_finalize(st);
  model.Link();
  QTreeView view;
  view.setUniformRowHeights(true);
  view.setHeaderHidden(true);
  view.setModel(&model);
  view.resize(300, 900);
  if (!model.Top.empty())
    view.expand(model.index(0, 0, {}));
  return Report(WaitPainted(&view, view.viewport()));
}

// ----------------------------------------------------------------- the driver

constexpr int kRepeats = 3;

struct TFigure {
  bool Ok = false;
  double Ms = 0;
  double MiB = 0;
};

TFigure Child(const QString &aMode, int aRecipes, const QProcessEnvironment &aEnv) {
  QProcess p;
  p.setProcessEnvironment(aEnv);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(), {aMode, QString::number(aRecipes)});
  TFigure f;
  if (!p.waitForFinished(600000) || p.exitCode() != 0)
    return f;
  const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 2)
    return f;
  f.Ok = true;
  f.Ms = parts[0].toDouble();
  f.MiB = parts[1].toDouble() / 1024.0;
  return f;
}

// The main window's start needs the kitchen where the program looks for its
// data, under a configuration holding the kitchen's key: a scratch copy, so
// the cached file is never written.
bool PrepareProgramFolder(const QTemporaryDir &aRoot, int aRecipes, QProcessEnvironment &aEnv) {
  const QString data = aRoot.filePath(QStringLiteral("pdd/Data/"));
  if (!QDir().mkpath(data) || !QDir().mkpath(aRoot.filePath(QStringLiteral("tmp"))))
    return false;
  if (!QFile::copy(benchdata::KitchenFile(aRecipes), data + QStringLiteral("tolv_rec_data.db")))
    return false;
  {
    QSettings ini(aRoot.filePath(QStringLiteral("tolvane.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/Key"), benchdata::BenchKey());
  }
  aEnv.insert(QStringLiteral("TOLVANE_DATA_DIR"), aRoot.filePath(QStringLiteral("pdd/")));
  aEnv.insert(QStringLiteral("TOLVANE_CONFIG"), aRoot.filePath(QStringLiteral("tolvane.ini")));
  aEnv.insert(QStringLiteral("TMPDIR"), aRoot.filePath(QStringLiteral("tmp")));
  return true;
}

int RunAll() {
  std::printf("%-8s %-7s %10s %10s\n", "recipes", "mode", "start ms", "peak MiB");
  for (const int n : benchdata::KitchenSizes()) {
    {
      // Generates the kitchen when it is not cached yet.
      vlk::TdmTolvRec db;
      benchdata::TKitchen info;
      if (!benchdata::OpenKitchen(db, n, info))
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QTemporaryDir root;
    QProcessEnvironment windowEnv = env;
    if (!root.isValid() || !PrepareProgramFolder(root, n, windowEnv)) {
      std::fprintf(stderr, "no scratch copy of the kitchen of %d recipes\n", n);
      return 1;
    }
    const struct {
      const char *Mode;
      const QProcessEnvironment &Env;
    } runs[] = {{"window", windowEnv}, {"tree", env}, {"bare", env}};
    TFigure figures[3];
    for (int i = 0; i < 3; ++i) {
      // The first run reads the file into the system's cache; of the next
      // ones the fastest counts (other work on the machine only adds).
      const QString mode = QString::fromLatin1(runs[i].Mode);
      Child(mode, n, runs[i].Env);
      for (int r = 0; r < kRepeats; ++r) {
        const TFigure f = Child(mode, n, runs[i].Env);
        if (!f.Ok) {
          figures[i] = f;
          break;
        }
        if (!figures[i].Ok || f.Ms < figures[i].Ms)
          figures[i] = f;
      }
      if (figures[i].Ok)
        std::printf("%-8d %-7s %10.0f %10.1f\n", n, runs[i].Mode, figures[i].Ms, figures[i].MiB);
      else
        std::printf("%-8d %-7s %10s %10s\n", n, runs[i].Mode, "failed", "");
      std::fflush(stdout);
    }
    // The close, once each (the vacuum rewrites the scratch copy, so it goes last).
    for (const char *mode : {"close", "closevacuum"}) {
      const TFigure f = Child(QString::fromLatin1(mode), n, windowEnv);
      if (f.Ok)
        std::printf("%-8d %-11s close %6.0f ms %10.1f\n", n, mode, f.Ms, f.MiB);
      else
        std::printf("%-8d %-11s failed\n", n, mode);
      std::fflush(stdout);
    }
    if (figures[0].Ok && figures[2].Ok && figures[2].Ms > 0 && figures[2].MiB > 0)
      std::printf("%-8d ratios  window/bare: start %.2fx, peak %.2fx; tree/bare: start %.2fx, peak %.2fx\n", n,
                  figures[0].Ms / figures[2].Ms, figures[0].MiB / figures[2].MiB, figures[1].Ms / figures[2].Ms,
                  figures[1].MiB / figures[2].MiB);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  gSinceMain.start();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() == 3) {
    const int n = args[2].toInt();
    if (args[1] == QLatin1String("window"))
      return RunWindow();
    if (args[1] == QLatin1String("close") || args[1] == QLatin1String("closevacuum"))
      return RunClose(args[1] == QLatin1String("closevacuum"));
    if (args[1] == QLatin1String("tree"))
      return RunTree(n);
    if (args[1] == QLatin1String("bare"))
      return RunBare(n);
  }
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: %s [window|close|closevacuum|tree|bare RECIPES]\n", argv[0]);
    return 2;
  }
  return RunAll();
}
