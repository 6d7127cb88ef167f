#include "framework/tasks/daily_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "framework/base/exceptions.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;

const TDateTime kDay = EncodeDate(2026, 3, 14);

TDateTime At(int h, int m, int s, int ms = 0, int dayOffset = 0) {
  return kDay + dayOffset + EncodeTime(h, m, s, ms);
}

// A clock the test moves by hand.
class FakeClock {
 public:
  explicit FakeClock(TDateTime Start) : fNow(Start) {}
  TClock Clock() {
    return [this] { return fNow.load(); };
  }
  void Set(TDateTime Value) { fNow = Value; }

 private:
  std::atomic<TDateTime> fNow;
};

class TestDaily : public ADailyTask {
 public:
  TestDaily(TDateTime Time, TClock Clock) : ADailyTask(Time, std::move(Clock)) {}
  TestDaily(std::uint16_t H, std::uint16_t M, std::uint16_t S, TClock Clock)
      : ADailyTask(H, M, S, std::move(Clock)) {}

  std::function<void(bool)> onTask;
  bool WaitRuns(size_t Count) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 10s, [&] { return runs.size() >= Count; });
  }
  std::vector<bool> Runs() {
    std::lock_guard lock(m);
    return runs;
  }

 protected:
  bool Task(bool Forced) override {
    if (onTask) onTask(Forced);
    std::lock_guard lock(m);
    runs.push_back(Forced);
    cv.notify_all();
    return true;
  }
  void OnError(const std::exception&, const std::string&) override {}

 private:
  std::mutex m;
  std::condition_variable cv;
  std::vector<bool> runs;
};

class TestRegular : public ARegularTask {
 public:
  TestRegular(TDateTime Time, std::uint16_t PeriodH, TClock Clock)
      : ARegularTask(Time, PeriodH, std::move(Clock)) {}

 protected:
  bool Task(bool) override { return true; }
  void OnError(const std::exception&, const std::string&) override {}
};

TEST(DailySchedule, NextTimeOfADailyTask) {
  const TDateTime three = EncodeTime(3, 0, 0, 0);
  struct Case {
    TDateTime now, expect;
  };
  const Case cases[] = {
      {At(2, 59, 30), At(3, 0, 0)},
      {At(3, 0, 0), At(3, 0, 0)},  // the very time has not passed yet
      {At(3, 0, 1), At(3, 0, 0, 0, 1)},
      {At(23, 59, 59, 999), At(3, 0, 0, 0, 1)},
      {At(0, 0, 0), At(3, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ADailyTask::RemainingMs(c.expect, ADailyTask::DailyNextTime(c.now, three)), 0u)
        << DateTimeToStr(c.now);
  }
  EXPECT_EQ(ADailyTask::RemainingMs(At(3, 0, 0), ADailyTask::DailyNextTime(At(3, 0, 0), three)), 0u);
  EXPECT_EQ(ADailyTask::RemainingMs(At(2, 59, 30), At(3, 0, 0)), 30000u);
}

TEST(DailySchedule, RegularTaskRunsThroughTheDay) {
  struct Case {
    int hour, min;  // task time
    std::uint16_t period;
    TDateTime now, expect;
  };
  const Case cases[] = {
      {0, 30, 5, At(0, 0, 0), At(0, 30, 0)},
      {0, 30, 5, At(0, 31, 0), At(5, 30, 0)},
      {0, 30, 5, At(10, 30, 0), At(10, 30, 0)},
      {0, 30, 5, At(16, 0, 0), At(20, 30, 0)},
      {0, 30, 5, At(20, 30, 0), At(20, 30, 0)},
      {0, 30, 5, At(21, 0, 0), At(0, 30, 0, 0, 1)},  // not 01:30
      {0, 0, 6, At(0, 0, 1), At(6, 0, 0)},
      {0, 0, 6, At(12, 0, 0), At(12, 0, 0)},
      {0, 0, 6, At(18, 0, 1), At(0, 0, 0, 0, 1)},
      {0, 0, 6, At(0, 0, 0), At(0, 0, 0)},
  };
  for (const auto& c : cases) {
    const TDateTime t = EncodeTime(c.hour, c.min, 0, 0);
    const TDateTime daily = ADailyTask::DailyNextTime(c.now, t);
    const TDateTime next = ADailyTask::RegularNextTime(daily, c.now, c.period);
    EXPECT_EQ(ADailyTask::RemainingMs(c.expect, next), 0u)
        << c.hour << ":" << c.min << "/" << c.period << " at " << DateTimeToStr(c.now)
        << " gave " << DateTimeToStr(next);
  }
}

TEST(DailySchedule, ClockMovedOnBetweenTheTwoReadings) {
  // The daily time was read just before 00:30, the second reading is after it.
  const TDateTime daily = At(0, 30, 0);
  EXPECT_EQ(ADailyTask::RemainingMs(At(5, 30, 0),
                                    ADailyTask::RegularNextTime(daily, At(0, 30, 0, 1), 5)),
            0u);
  EXPECT_EQ(ADailyTask::RemainingMs(At(0, 30, 0, 0, 1),
                                    ADailyTask::RegularNextTime(daily, At(0, 30, 0, 1), 0)),
            0u);
}

TEST(DailyTask, InstancesFollowTheirClock) {
  FakeClock clock(At(16, 0, 0));
  auto regular = TThread::Create<TestRegular>(EncodeTime(0, 30, 0, 0), 5, clock.Clock());
  EXPECT_EQ(ADailyTask::RemainingMs(At(20, 30, 0), regular->NextTime()), 0u);
  EXPECT_EQ(regular->Remaining(), 4u * 3600000u + 30u * 60000u);
  for (std::uint16_t period : {24, 100}) {
    auto once = TThread::Create<TestRegular>(EncodeTime(0, 30, 0, 0), period, clock.Clock());
    EXPECT_EQ(once->PeriodH(), 0);
    EXPECT_EQ(ADailyTask::RemainingMs(At(0, 30, 0, 0, 1), once->NextTime()), 0u);
  }
  // The date part of a given time is dropped.
  auto daily = TThread::Create<TestDaily>(kDay + EncodeTime(3, 0, 0, 0), clock.Clock());
  EXPECT_EQ(ADailyTask::RemainingMs(EncodeTime(3, 0, 0, 0), daily->Time()), 0u);
  clock.Set(At(3, 0, 0));
  EXPECT_EQ(daily->Remaining(), 0u);
  clock.Set(At(3, 0, 0, 1));
  EXPECT_EQ(daily->Remaining(), 86399999u);
  EXPECT_LE(daily->Remaining(), 86400000u);
}

TEST(DailyTask, InvalidTimeFailsConstruction) {
  FakeClock clock(At(1, 0, 0));
  EXPECT_THROW(TThread::Create<TestDaily>(24, 0, 0, clock.Clock()), Exception);
  EXPECT_THROW(TThread::Create<TestDaily>(1, 60, 0, clock.Clock()), Exception);
  EXPECT_THROW(TThread::Create<TestDaily>(1, 0, 60, clock.Clock()), Exception);
}

TEST(DailyTask, RunsAtTheScheduledTimeAndForcedRunsKeepTheSchedule) {
  FakeClock clock(At(2, 59, 59, 900));
  auto task = TThread::Create<TestDaily>(3, 0, 0, clock.Clock());
  // The first run waits for 03:00; once it ran, the clock has moved past it.
  task->onTask = [&](bool) { clock.Set(At(3, 0, 1)); };
  ASSERT_TRUE(task->WaitRuns(1));
  EXPECT_EQ(task->Runs(), std::vector<bool>{false});
  // The next run is a day away; a forced one comes at once and changes nothing.
  bool forced = false;
  for (int i = 0; i < 1000 && !(forced = task->Force()); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(forced);
  ASSERT_TRUE(task->WaitRuns(2));
  EXPECT_EQ(task->Runs(), (std::vector<bool>{false, true}));
  EXPECT_EQ(task->Remaining(), 86399000u);
}

}  // namespace
}  // namespace qardoa
