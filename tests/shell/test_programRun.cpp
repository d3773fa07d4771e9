/*
 * Starts the built main program as a child process inside a private temporary folder and checks
 * its life cycle from outside. A second start with --hello must exit with code 0 while the first
 * keeps running. SIGTERM must make a running program exit normally with code 0 and remove its temp
 * folder, both during start-up and after it. After a full run it must also leave the window layout
 * and temp path in its system database. The child reports nothing else, so each test polls the
 * file system through WaitFor to learn how far start-up got. RunEnvironment points the data
 * folder, configuration file and TMPDIR into the test's own QTemporaryDir, so both starts of one
 * test share state.
 */
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace {

// Polls aCond every 50 ms until it holds or aMs runs out. One last check after the deadline lets a
// condition that became true during the final sleep still pass. For example, aMs = 120 checks near
// 0, 50 and 100 ms, then once more after expiry.
bool WaitFor(const std::function<bool()> &aCond, int aMs) {
  QDeadlineTimer t(aMs);
  while (!t.hasExpired()) {
    if (aCond())
      return true;
    QThread::msleep(50);
  }
  return aCond();
}

// A private data folder, configuration and temp folder for one program run.
QProcessEnvironment RunEnvironment(const QTemporaryDir &aRoot) {
  // TMPDIR must exist before the child starts, since the tests expect tolv_temp to appear inside
  // it.
  QDir(aRoot.path()).mkpath("tmp");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // offscreen lets the GUI program run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Data folder, config file and temp folder all lie under aRoot. The two processes of one test
  // therefore see the same files, and everything goes when aRoot is destroyed.
  env.insert("TOLVANE_DATA_DIR", aRoot.filePath("pdd") + "/");
  env.insert("TOLVANE_CONFIG", aRoot.filePath("tolvane.ini"));
  env.insert("TMPDIR", aRoot.filePath("tmp"));
  return env;
}

// The real program, started twice and stopped by a signal.
TEST(ProgramRun, SecondStartHandsOverAndSignalShutsDownCleanly) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QProcessEnvironment env = RunEnvironment(root);

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(TOLV_MAIN_EXE), {});
  ASSERT_TRUE(first.waitForStarted(10000));
  const QString temp = root.filePath("tmp/tolv_temp");
  // The temp folder appearing is taken as the sign that the first instance is far enough into
  // start-up to meet a second start.
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(temp).isDir(); }, 30000)) << "no temp folder";

  QProcess second;
  second.setProcessEnvironment(env);
  // The second instance gets the same environment. It must exit normally with code 0 and leave the
  // first one running.
  second.start(QStringLiteral(TOLV_MAIN_EXE), {"--hello"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  ::kill(pid_t(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(temp));

  // The layout was saved at shutdown.
  qputenv("TOLVANE_CONFIG", QFile::encodeName(root.filePath("tolvane.ini")));
  vlk::TdmSystem sys;
  sys.SetDatabaseFile(root.filePath("pdd/Data/appsys.db"));
  sys.SetPassword(vlk::DatabaseKey());
  ASSERT_EQ(sys.OpenDatabase(), 0);
  EXPECT_FALSE(sys.fetchSysDataValue("frmMain", "Width", "", false).isEmpty());
  // The stored temp dir carries a trailing slash, hence the comparison with temp + "/".
  EXPECT_EQ(sys.fetchSysDataValue("System", "system.temp_dir", "", false), temp + "/");
  sys.CloseDatabase();
  qunsetenv("TOLVANE_CONFIG");
}

// A signal that arrives while the main window is still being built (the
// databases already open) still runs the whole shutdown.
TEST(ProgramRun, SignalDuringStartUpShutsDownCleanly) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QProcessEnvironment env = RunEnvironment(root);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TOLV_MAIN_EXE), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString db = root.filePath("pdd/Data/appsys.db");
  // The system database file existing is used as the sign that the databases are open, so the
  // signal lands while start-up is still running.
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(db); }, 30000)) << "no database";
  ::kill(pid_t(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(root.filePath("tmp/tolv_temp")));
}

} // namespace
