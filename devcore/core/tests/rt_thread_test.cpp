#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "devcore/core/rt_thread.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::wait_until;

// What the posted calls saw.
std::mutex g_lock;
std::vector<int> g_order;
std::thread::id g_thread;
std::atomic<int> g_calls{0};

void record_call(void* argument) {
  std::lock_guard guard(g_lock);
  g_order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
  g_thread = std::this_thread::get_id();
  ++g_calls;
}

// Holds the runtime thread inside a call until the test lets it go.
std::binary_semaphore g_entered{0};
std::binary_semaphore g_release{0};
void blocking_call(void*) {
  g_entered.release();
  g_release.acquire();
}

class RuntimeThread : public ::testing::Test {
 protected:
  RuntimeThread() {
    g_order.clear();
    g_calls = 0;
  }
  ~RuntimeThread() override { test::reset_runtime(); }

  // Blocks the runtime thread in a call; the call stays pending while it runs.
  void hold_thread() {
    ASSERT_EQ(0, rt_post(blocking_call, nullptr));
    g_entered.acquire();
  }

  test::log_capture log_;
};

TEST_F(RuntimeThread, RunsPostedCallsInOrderOnItsOwnThread) {
  ASSERT_EQ(0, init_rt());
  EXPECT_EQ(rt_state(), rt_running);
  EXPECT_TRUE(wait_until([this] { return log_.contains("rt thread started\n"); }));
  for (intptr_t i = 1; i <= 50; ++i) ASSERT_EQ(0, rt_post(record_call, reinterpret_cast<void*>(i)));
  ASSERT_TRUE(wait_until([] { return g_calls == 50; }));
  std::lock_guard guard(g_lock);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(g_order[static_cast<std::size_t>(i)], i + 1);
  EXPECT_NE(g_thread, std::this_thread::get_id());
}

TEST_F(RuntimeThread, ShutdownDropsPendingCallsAndCountsThem) {
  ASSERT_EQ(0, init_rt());
  hold_thread();
  for (intptr_t i = 1; i <= 5; ++i) ASSERT_EQ(0, rt_post(record_call, reinterpret_cast<void*>(i)));
  // The held call ends after the stop request; the five behind it stay pending.
  std::thread stopper([] { shutdown_rt(); });
  ASSERT_TRUE(wait_until([] { return rt_state() == rt_stop_requested; }));
  g_release.release();
  stopper.join();
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(rt_state(), rt_ended);
  const auto lines = log_.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "rt thread terminated");
  EXPECT_EQ(lines.back(), "ecb count 5");
}

TEST_F(RuntimeThread, FullQueueRefusesWithoutLosingWhatIsQueued) {
  ASSERT_EQ(0, init_rt());
  hold_thread();
  for (intptr_t i = 1; i < rt_queue_size; ++i)
    ASSERT_EQ(0, rt_post(record_call, reinterpret_cast<void*>(i))) << i;
  EXPECT_EQ(-1, rt_post(record_call, nullptr));
  EXPECT_TRUE(log_.contains("post() error\n"));
  g_release.release();
  ASSERT_TRUE(wait_until([] { return g_calls == rt_queue_size - 1; }));
  EXPECT_EQ(0, rt_post(record_call, reinterpret_cast<void*>(intptr_t{5000})));
  ASSERT_TRUE(wait_until([] { return g_calls == rt_queue_size; }));
}

TEST_F(RuntimeThread, StartsAgainAfterShutdown) {
  ASSERT_EQ(0, init_rt());
  EXPECT_EQ(0, shutdown_rt());
  EXPECT_EQ(rt_state(), rt_ended);
  EXPECT_FALSE(log_.contains("ecb count"));
  ASSERT_EQ(0, init_rt());
  EXPECT_EQ(0, init_rt());  // a second start keeps the running thread
  ASSERT_EQ(0, rt_post(record_call, reinterpret_cast<void*>(intptr_t{9})));
  ASSERT_TRUE(wait_until([] { return g_calls == 1; }));
  EXPECT_EQ(log_.count("rt thread started\n"), 2);
}

}  // namespace
}  // namespace qardoa::devcore
