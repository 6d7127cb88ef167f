// Background jobs on a private thread pool. Cancel drops every job that has not
// started by replacing the pool; Bgworker_Run queues on the process-wide pool.
// Nothing reports a job's end or failure: a job catches and logs its own errors.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qardoa {

using TBgJob = std::function<void()>;

// Runs queued jobs in order on MinThreads to MaxThreads worker threads. Destroying
// the pool drops the jobs that have not started and waits for the running ones.
class TThreadPool {
 public:
  TThreadPool(unsigned MinThreads, unsigned MaxThreads);
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  void Queue(TBgJob Job);
  // True on a worker thread of this pool.
  bool IsOwnThread() const;

 private:
  void Worker();

  const unsigned fMaxThreads;
  mutable std::mutex fSync;
  std::condition_variable fWork;
  std::deque<TBgJob> fQueue;
  std::vector<std::thread> fThreads;
  unsigned fIdle = 0;
  bool fStopping = false;
};

class TBgworker {
 public:
  TBgworker();
  ~TBgworker();
  TBgworker(const TBgworker&) = delete;
  TBgworker& operator=(const TBgworker&) = delete;

  // Queues Job on the current pool and returns at once.
  void Work(TBgJob Job);
  // Starts a fresh pool, drops the jobs of the old one that have not started and waits
  // for its running ones (which may queue more work on the fresh pool). Called from a job of this worker it would wait for itself, so it
  // raises EIllegalInvocationException instead.
  void Cancel();

 private:
  std::mutex sync;
  std::unique_ptr<TThreadPool> thrpool;
};

// Queues Job on the process-wide default pool and returns at once.
void Bgworker_Run(TBgJob Job);

}  // namespace qardoa
