#include "framework/base/mutable_integer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "framework/base/tests/thread_state.h"
#include "framework/base/thread_base.h"

namespace qardoa {
namespace {

using testing::ThisThreadTid;
using testing::WaitUntilSleeping;

constexpr std::int32_t kMax = 2147483647;

TEST(TMutableInteger, StepsWrapOrStopAtTheEnds) {
  struct Case {
    std::int32_t Start;
    bool Rounded;
    bool Up;
    std::int32_t Expected;
  };
  const Case cases[] = {
      {0, true, false, kMax}, {kMax, true, true, 0},  {0, false, false, 0},
      {kMax, false, true, kMax}, {-5, true, false, kMax}, {-5, false, false, -5},
      {0, true, true, 1},     {41, false, false, 40},
  };
  for (const Case& c : cases) {
    TMutableInteger counter(c.Start, c.Rounded);
    const std::int32_t got = c.Up ? counter.IncAndGet() : counter.DecAndGet();
    EXPECT_EQ(got, c.Expected) << c.Start << (c.Rounded ? " rounded" : "") << (c.Up ? " up" : " down");
    EXPECT_EQ(counter.Get(), c.Expected);
  }
}

TEST(TMutableInteger, OnlyFormsStepWithoutAnswer) {
  TMutableInteger counter(10, true);
  counter.IncOnly();
  counter.IncOnly();
  counter.DecOnly();
  EXPECT_EQ(counter.Get(), 11);
}

TEST(TMutableInteger, ConcurrentIncAndGetGiveDistinctNumbers) {
  TMutableInteger counter(0, true);
  constexpr int kThreads = 8;
  constexpr int kSteps = 2000;
  std::vector<std::vector<std::int32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSteps; ++i) seen[static_cast<std::size_t>(t)].push_back(counter.IncAndGet());
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::int32_t> all;
  for (const auto& part : seen) all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 1);
  EXPECT_EQ(all.back(), kThreads * kSteps);
}

TEST(TMutableInteger, IncWhenWaitsForItsValueAndStepsPastIt) {
  TMutableInteger counter(3, true);
  std::atomic<pid_t> waiterTid{0};
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    waiterTid = ThisThreadTid();
    counter.IncWhen(5);
    returned = true;
  });
  while (waiterTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilSleeping(waiterTid.load()));
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(counter.IncAndGet(), 4);
  EXPECT_FALSE(returned.load());
  counter.IncOnly();
  waiter.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(counter.Get(), 6);
}

TEST(TMutableInteger, WaitersForOneValueStepInTurn) {
  // Two threads wait for 5 and for 6; one step to 5 releases both in order.
  TMutableInteger counter(4, true);
  std::thread at5([&] { counter.IncWhen(5); });
  std::thread at6([&] { counter.IncWhen(6); });
  counter.IncOnly();
  at5.join();
  at6.join();
  EXPECT_EQ(counter.Get(), 7);
}

TEST(TMutableInteger, WaitForReturnsWhenTheValueIsReached) {
  TMutableInteger counter(0, false);
  counter.WaitFor(0);  // already there
  std::thread stepper([&] {
    for (int i = 0; i < 3; ++i) counter.IncOnly();
  });
  counter.WaitFor(3);
  stepper.join();
  EXPECT_EQ(counter.Get(), 3);
}

TEST(TMutableInteger, DestructionReleasesWaiters) {
  auto counter = std::make_unique<TMutableInteger>(0, true);
  std::atomic<pid_t> waiterTid{0};
  std::atomic<bool> returned{false};
  std::thread waiter([&, raw = counter.get()] {
    waiterTid = ThisThreadTid();
    raw->WaitFor(100);
    returned = true;
  });
  while (waiterTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilSleeping(waiterTid.load()));
  counter.reset();  // returns only once the waiter has left the object
  waiter.join();
  EXPECT_TRUE(returned.load());
}


// A framework thread waiting on a counter leaves the wait when it is asked to stop.
class TCounterWaiter : public ASelftitledThread {
 public:
  TCounterWaiter(TMutableInteger& Counter, std::atomic<pid_t>& Tid)
      : ASelftitledThread(false), fCounter(Counter), fTid(Tid) {}

 protected:
  void Execute() override {
    fTid = ThisThreadTid();
    fCounter.WaitFor(100);
  }

 private:
  TMutableInteger& fCounter;
  std::atomic<pid_t>& fTid;
};

TEST(TMutableInteger, WaiterOnAFrameworkThreadLeavesWhenTerminated) {
  TMutableInteger counter(0, true);
  std::atomic<pid_t> tid{0};
  auto thread = TThread::Create<TCounterWaiter>(counter, tid);
  while (tid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilSleeping(tid.load()));
  thread->Terminate();
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  EXPECT_EQ(counter.Get(), 0);
}

}  // namespace
}  // namespace qardoa
