#include "framework/workers/bgworker.h"

#include <algorithm>

#include "framework/base/exceptions.h"

namespace qardoa {

namespace {

thread_local const TThreadPool* tCurrentPool = nullptr;

unsigned ProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

TThreadPool::TThreadPool(unsigned MinThreads, unsigned MaxThreads)
    : fMaxThreads(std::max(1u, MaxThreads)) {
  std::lock_guard lock(fSync);
  for (unsigned i = 0; i < std::min(MinThreads, fMaxThreads); ++i)
    fThreads.emplace_back([this] { Worker(); });
}

TThreadPool::~TThreadPool() {
  {
    std::lock_guard lock(fSync);
    fStopping = true;
    fQueue.clear();
  }
  fWork.notify_all();
  for (auto& t : fThreads) t.join();
}

void TThreadPool::Queue(TBgJob Job) {
  {
    std::lock_guard lock(fSync);
    if (fStopping) return;
    fQueue.push_back(std::move(Job));
    if (fIdle < fQueue.size() && fThreads.size() < fMaxThreads)
      fThreads.emplace_back([this] { Worker(); });
  }
  fWork.notify_one();
}

bool TThreadPool::IsOwnThread() const { return tCurrentPool == this; }

void TThreadPool::Worker() {
  tCurrentPool = this;
  std::unique_lock lock(fSync);
  for (;;) {
    ++fIdle;
    fWork.wait(lock, [this] { return fStopping || !fQueue.empty(); });
    --fIdle;
    if (fStopping) break;
    TBgJob job = std::move(fQueue.front());
    fQueue.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own errors; one that escapes must not end the worker.
    }
    job = nullptr;
    lock.lock();
  }
  tCurrentPool = nullptr;
}

TBgworker::TBgworker() : thrpool(std::make_unique<TThreadPool>(1, ProcessorCount())) {}

// The old pool is waited for outside the lock: its running jobs may still call Work, which
// then queues on the fresh pool (or, while the worker goes, on none).
TBgworker::~TBgworker() {
  std::unique_ptr<TThreadPool> old;
  std::lock_guard lock(sync);
  old.swap(thrpool);
}

void TBgworker::Work(TBgJob Job) {
  std::lock_guard lock(sync);
  if (thrpool) thrpool->Queue(std::move(Job));
}

void TBgworker::Cancel() {
  std::unique_ptr<TThreadPool> old = std::make_unique<TThreadPool>(1, ProcessorCount());
  {
    std::lock_guard lock(sync);
    if (thrpool && thrpool->IsOwnThread())
      throw EIllegalInvocationException("TBgworker", "Cancel");
    old.swap(thrpool);
  }
}

void Bgworker_Run(TBgJob Job) {
  static TThreadPool pool(1, ProcessorCount());
  pool.Queue(std::move(Job));
}

}  // namespace qardoa
