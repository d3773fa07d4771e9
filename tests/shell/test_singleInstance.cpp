#include "shell/unitWinUtilities.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Two instances of one key in one process; the second start runs on its own
// thread so the first can answer (or not) on this one.
class SingleInstance : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fKeyDir.isValid());
    first = std::make_unique<TSingleInstance>(fKeyDir.path());
    ASSERT_FALSE(first->HandOverOrWait({"tolv"}, 0)); // nothing runs yet: it runs
    ASSERT_TRUE(first->Listen());
  }
  std::future<bool> SecondStart(const QStringList &aArgs) {
    const QString key = fKeyDir.path();
    return std::async(std::launch::async, [key, aArgs] { return TSingleInstance(key).HandOverOrWait(aArgs, 20000); });
  }
  static bool Ready(std::future<bool> &aF) { return aF.wait_for(0ms) == std::future_status::ready; }

  QTemporaryDir fKeyDir;
  std::unique_ptr<TSingleInstance> first;
};

TEST_F(SingleInstance, RunningInstanceTakesTheCommandLine) {
  QSignalSpy received(first.get(), &TSingleInstance::CommandLineReceived);
  std::future<bool> second = SecondStart({"tolv", "/f=a.db"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ready(second); }, 10000));
  EXPECT_TRUE(second.get()); // the second process ends
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received.first().first().toStringList(), QStringList({"tolv", "/f=a.db"}));
}

// While the first one is closing (its close-time work may take long) the
// second start neither ends nor opens anything: it waits, then runs.
TEST_F(SingleInstance, SecondStartWaitsForAClosingInstanceThenRuns) {
  QSignalSpy received(first.get(), &TSingleInstance::CommandLineReceived);
  first->SetClosing();
  std::future<bool> second = SecondStart({"tolv"});
  QTest::qWait(700); // the first still answers events, but takes nothing
  EXPECT_FALSE(Ready(second));
  first.reset(); // the process ends
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(second.get()); // the second one runs
  EXPECT_TRUE(received.isEmpty());
}

} // namespace
