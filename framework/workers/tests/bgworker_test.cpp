#include "framework/workers/bgworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/base/exceptions.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;

// A flag that threads wait for with a deadline.
class Signal {
 public:
  void Set() {
    std::lock_guard lock(m);
    set = true;
    cv.notify_all();
  }
  bool Wait(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, limit, [this] { return set; });
  }
  bool IsSet() {
    std::lock_guard lock(m);
    return set;
  }

 private:
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
};

// A deadlocked worker cannot be taken apart: report and end the process at once.
[[noreturn]] void StuckForGood(const char* what) {
  std::fprintf(stderr, "deadlock: %s\n", what);
  std::fflush(stderr);
  std::_Exit(1);
}

TEST(Bgworker, CancelDropsJobsThatHaveNotStarted) {
  TBgworker worker;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<unsigned> started{0};
  Signal allStarted, dropped;
  std::atomic<bool> markerRan{false};

  // Occupy every worker thread until the queued marker has been dropped.
  for (unsigned i = 0; i < processors; ++i)
    worker.Work([&] {
      if (++started == processors) allStarted.Set();
      dropped.Wait();
    });
  ASSERT_TRUE(allStarted.Wait());
  // The marker's job object is destroyed when the pool drops it unrun.
  auto sentinel = std::shared_ptr<int>(new int(0), [&](int* p) {
    delete p;
    dropped.Set();
  });
  worker.Work([&markerRan, sentinel] { markerRan = true; });
  sentinel.reset();

  worker.Cancel();
  EXPECT_TRUE(dropped.IsSet());
  EXPECT_FALSE(markerRan);

  // The next generation runs on the fresh pool.
  Signal ran;
  worker.Work([&] { ran.Set(); });
  EXPECT_TRUE(ran.Wait());
}

TEST(Bgworker, CancelFromOwnJobRaisesInsteadOfWaitingForItself) {
  TBgworker worker;
  Signal done;
  std::atomic<bool> raised{false};
  worker.Work([&] {
    try {
      worker.Cancel();
    } catch (const EIllegalInvocationException&) {
      raised = true;
    }
    done.Set();
  });
  ASSERT_TRUE(done.Wait());
  EXPECT_TRUE(raised);
}

// Cancel waits for the running jobs of the old pool; one of them queueing more work
// meanwhile must not wait for Cancel in turn.
TEST(Bgworker, JobQueueingWorkWhileAnotherThreadCancelsFinishes) {
  TBgworker worker;
  Signal running, cancelling, finished;
  worker.Work([&] {
    running.Set();
    cancelling.Wait();
    std::this_thread::sleep_for(50ms);  // let Cancel reach its wait for this job
    worker.Work([] {});
    finished.Set();
  });
  ASSERT_TRUE(running.Wait());
  std::thread canceller([&] {
    cancelling.Set();
    worker.Cancel();
  });
  if (!finished.Wait(1s)) StuckForGood("the job's Work waits for Cancel");
  canceller.join();
}

TEST(Bgworker, JobQueueingWorkWhileTheWorkerIsDestroyedFinishes) {
  Signal running, finished;
  auto worker = std::make_unique<TBgworker>();
  worker->Work([&, w = worker.get()] {
    running.Set();
    std::this_thread::sleep_for(50ms);  // let the destructor reach its wait for this job
    w->Work([] {});
    finished.Set();
  });
  ASSERT_TRUE(running.Wait());
  std::thread destroyer([&] { worker.reset(); });
  if (!finished.Wait(1s)) StuckForGood("the job's Work waits for the destructor");
  destroyer.join();
}

TEST(Bgworker, JobErrorsDoNotStopTheWorker) {
  TBgworker worker;
  Signal ran;
  worker.Work([] { throw std::runtime_error("job"); });
  worker.Work([&] { ran.Set(); });
  EXPECT_TRUE(ran.Wait());
}

TEST(Bgworker, DestructionWaitsForRunningJobs) {
  std::atomic<bool> finished{false};
  Signal started;
  {
    TBgworker worker;
    worker.Work([&] {
      started.Set();
      std::this_thread::sleep_for(50ms);
      finished = true;
    });
    ASSERT_TRUE(started.Wait());
  }
  EXPECT_TRUE(finished);
}

TEST(Bgworker, RunOnDefaultPool) {
  Signal ran;
  Bgworker_Run([&] { ran.Set(); });
  EXPECT_TRUE(ran.Wait());
}

TEST(ThreadPool, RunsJobsInQueueOrderWithOneThread) {
  std::vector<int> order;
  std::mutex m;
  Signal last;
  {
    TThreadPool pool(1, 1);
    for (int i = 0; i < 20; ++i)
      pool.Queue([&, i] {
        std::lock_guard lock(m);
        order.push_back(i);
        if (i == 19) last.Set();
      });
    ASSERT_TRUE(last.Wait());
  }
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace qardoa
