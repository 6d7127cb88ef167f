#include "framework/tasks/delayncher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qardoa {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TestLauncher : public ADelayncher {
 public:
  explicit TestLauncher(bool Nostep, std::chrono::milliseconds GoalTime = 0ms,
                        std::atomic<int>* Outside = nullptr)
      : ADelayncher(Nostep), fGoalTime(GoalTime), fOutside(Outside) {}
  ~TestLauncher() override { Close(); }

  // Waits until Goal has run Count times; false at the deadline.
  bool WaitLaunches(int Count, std::chrono::milliseconds Limit = 10s) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, Limit, [&] { return launches >= Count; });
  }
  int Launches() {
    std::lock_guard lock(m);
    return launches;
  }
  Clock::time_point LastLaunch() {
    std::lock_guard lock(m);
    return last;
  }
  std::atomic<bool> goalDone{false};

 protected:
  void Goal() override {
    {
      std::lock_guard lock(m);
      ++launches;
      last = Clock::now();
      cv.notify_all();
    }
    if (fOutside) ++*fOutside;
    if (fGoalTime > 0ms) std::this_thread::sleep_for(fGoalTime);
    if (fOutside) ++*fOutside;
    goalDone = true;
  }

 private:
  std::chrono::milliseconds fGoalTime;
  std::atomic<int>* fOutside;
  std::mutex m;
  std::condition_variable cv;
  int launches = 0;
  Clock::time_point last{};
};

TEST(Delayncher, ARepeatedRequestPushesTheLaunchBack) {
  TestLauncher l(false);
  l.Exec(1000);
  std::this_thread::sleep_for(500ms);
  const auto second = Clock::now();
  l.Exec(1000);
  ASSERT_TRUE(l.WaitLaunches(1));
  EXPECT_GE(l.LastLaunch() - second, 1000ms);
  l.Close();
  EXPECT_EQ(l.Launches(), 1);
}

TEST(Delayncher, NostepKeepsTheFirstTime) {
  TestLauncher l(true);
  const auto first = Clock::now();
  l.Exec(1000);
  std::this_thread::sleep_for(500ms);
  const auto second = Clock::now();
  l.Exec(1000);
  EXPECT_TRUE(l.Postpone(1000));
  ASSERT_TRUE(l.WaitLaunches(1));
  EXPECT_GE(l.LastLaunch() - first, 1000ms);
  // A pushed-back launch would come 1000 ms after the second request.
  EXPECT_LT(l.LastLaunch() - second, 900ms);
  l.Close();
  EXPECT_EQ(l.Launches(), 1);
}

TEST(Delayncher, ForceLaunchesAtOnceAndOnlyOnce) {
  for (bool nostep : {false, true}) {
    TestLauncher l(nostep);
    l.Exec(60000);
    // A force right behind a restart that has just woken the launch thread.
    l.Exec(60000);
    l.Force();
    ASSERT_TRUE(l.WaitLaunches(1, 20s)) << nostep;
    l.Close();
    EXPECT_EQ(l.Launches(), 1) << nostep;
  }
}

TEST(Delayncher, ForceOnIdleLaunchesAtOnce) {
  TestLauncher l(false);
  EXPECT_FALSE(l.Pending());
  l.Force();
  // Stop cannot cancel an unrecorded launch.
  l.Stop();
  ASSERT_TRUE(l.WaitLaunches(1, 20s));
}

TEST(Delayncher, StopEndsAPendingLaunchAndALaterExecStartsAnew) {
  TestLauncher l(false);
  l.Exec(60000);
  EXPECT_TRUE(l.Pending());
  l.Stop();
  EXPECT_FALSE(l.Pending());
  l.Exec(50);
  ASSERT_TRUE(l.WaitLaunches(1));
  l.Close();
  EXPECT_EQ(l.Launches(), 1);
}

TEST(Delayncher, PostponeWithoutPendingLaunch) {
  TestLauncher l(false);
  l.Postpone();
  EXPECT_FALSE(l.Postpone(10));
  EXPECT_FALSE(l.Pending());
  l.Close();
  EXPECT_EQ(l.Launches(), 0);
}

TEST(Delayncher, DestructionStopsAPendingLaunch) {
  std::atomic<int> outside{0};
  auto l = std::make_unique<TestLauncher>(false, 0ms, &outside);
  l->Exec(100);
  l.reset();
  // Give a stray launch every chance to call into the freed launcher.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(outside, 0);
}

TEST(Delayncher, DestructionWaitsForARunningGoal) {
  std::atomic<int> outside{0};
  auto l = std::make_unique<TestLauncher>(false, 200ms, &outside);
  l->Force();
  ASSERT_TRUE(l->WaitLaunches(1));
  l.reset();
  EXPECT_EQ(outside, 2);
}

TEST(Delayncher, RequestsAfterCloseAreRefused) {
  TestLauncher l(false);
  l.Close();
  l.Exec(0);
  l.Force();
  EXPECT_FALSE(l.Pending());
  l.Close();
  EXPECT_EQ(l.Launches(), 0);
}

}  // namespace
}  // namespace qardoa
