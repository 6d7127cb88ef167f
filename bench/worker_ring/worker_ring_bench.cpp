// Items per second through a kernel worker thread's ring: put and take on one thread, and
// one producer handing items to the thread's own body. BM_MutexDeque* do the same with a
// std::deque under a std::mutex: the ratio of the two is what the ring saves or costs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "framework/base/thread_base.h"
#include "kernel/core/thread_without_database.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

void* Item(std::uintptr_t Value) { return reinterpret_cast<void*>(Value); }

// A worker whose body drains its ring without sleeping while items arrive.
class TDrainingThread : public TGlobalThreadNotBD {
 public:
  explicit TDrainingThread(bool Drain) : TGlobalThreadNotBD(nullptr, "bench"), fDrain(Drain) {}
  std::atomic<std::uint64_t> Taken{0};

 protected:
  void Execute() override {
    while (!Terminated()) {
      if (!fDrain) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      void* msg = nullptr;
      std::uint64_t taken = 0;
      while (GetGTMsgFromBuffer(msg)) ++taken;
      if (taken != 0) Taken.fetch_add(taken, std::memory_order_release);
      else std::this_thread::yield();
    }
  }

 private:
  const bool fDrain;
};

// The plain alternative: a deque under a mutex.
class TMutexDeque {
 public:
  bool Put(void* Msg) {
    std::lock_guard lock(fLock);
    fItems.push_back(Msg);
    return true;
  }
  bool Take(void*& Msg) {
    std::lock_guard lock(fLock);
    if (fItems.empty()) return false;
    Msg = fItems.front();
    fItems.pop_front();
    return true;
  }

 private:
  std::mutex fLock;
  std::deque<void*> fItems;
};

void BM_GTRingPutTake(benchmark::State& State) {
  auto thread = TThread::Create<TDrainingThread>(false);
  void* msg = nullptr;
  std::uintptr_t i = 1;
  for (auto _ : State) {
    void* item = Item(i++);
    thread->PutGTMsgOntoBuffer(item);
    thread->GetGTMsgFromBuffer(msg);
    benchmark::DoNotOptimize(msg);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_GTRingPutTake);

void BM_MutexDequePutTake(benchmark::State& State) {
  TMutexDeque queue;
  void* msg = nullptr;
  std::uintptr_t i = 1;
  for (auto _ : State) {
    queue.Put(Item(i++));
    queue.Take(msg);
    benchmark::DoNotOptimize(msg);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_MutexDequePutTake);

void BM_GTRingHandoff(benchmark::State& State) {
  auto thread = TThread::Create<TDrainingThread>(true);
  std::uint64_t put = 0;
  std::uintptr_t i = 1;
  for (auto _ : State) {
    void* item = Item(i++);
    while (!thread->PutGTMsgOntoBuffer(item)) std::this_thread::yield();
    ++put;
  }
  while (thread->Taken.load(std::memory_order_acquire) < put) std::this_thread::yield();
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_GTRingHandoff)->UseRealTime();

void BM_MutexDequeHandoff(benchmark::State& State) {
  TMutexDeque queue;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> taken{0};
  std::thread consumer([&] {
    void* msg = nullptr;
    while (!stop.load(std::memory_order_acquire)) {
      std::uint64_t n = 0;
      while (queue.Take(msg)) ++n;
      if (n != 0) taken.fetch_add(n, std::memory_order_release);
      else std::this_thread::yield();
    }
  });
  std::uint64_t put = 0;
  std::uintptr_t i = 1;
  for (auto _ : State) {
    queue.Put(Item(i++));
    ++put;
  }
  while (taken.load(std::memory_order_acquire) < put) std::this_thread::yield();
  stop.store(true, std::memory_order_release);
  consumer.join();
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_MutexDequeHandoff)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
