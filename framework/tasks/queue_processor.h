// The queue-draining thread: producers on any thread Put items, one thread takes them
// out oldest first and hands each to Process. The queue owns the items it holds until
// they leave it; every item that leaves (processed, dropped by Clear/Stop, or left over
// at the end) passes through OnItemFinalize exactly once.
//
// Create it with TThread::Create<T>(…, FinallyFree = false) and drop the pointer to stop
// it (the thread finishes the item in Process, then the rest are finalized unprocessed),
// or with TThread::CreateFreeing<T>(…, FinallyFree = true). FinallyFree must match the
// factory: a mismatch raises EIllegalInvocationException at creation.
//
// Errors never end the loop: each goes to OnError with the operation that caught it
// ("Put", "Clear", "Execute", "OnItemFinalize", "TerminatedSet", "OnThreadTerminate");
// OnError must not raise. OnCountChange runs under the queue lock after every change.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/base/thread_base.h"

namespace qardoa {

template <class T>
class AQueueProcessor : public ASelftitledThread {
 public:
  // Queues Item; false while stopped (or once the thread has ended), and then the item
  // stays the caller's: an rvalue is moved from only when it is accepted.
  bool Put(T&& Item) { return PutItem(std::move(Item)); }
  bool Put(const T& Item) { return PutItem(T(Item)); }
  // Finalizes every queued item, oldest first, without processing it.
  void Clear();
  // Refuses new items and clears the queue; the thread keeps running.
  void Stop() {
    fPause = true;
    Clear();
  }
  // Accepts items again.
  void Proceed() noexcept { fPause = false; }

 protected:
  // Capacity is a hint for the expected queue length; Sleeptime is the idle wait in
  // milliseconds, 0 or INFINITE meaning no limit.
  AQueueProcessor(std::uint32_t Capacity, std::uint32_t Sleeptime, bool FinallyFree)
      : ASelftitledThread(false),
        fTimeout(Sleeptime == 0 ? INFINITE : Sleeptime),
        fFinallyFree(FinallyFree) {
    (void)Capacity;  // the deque grows in blocks; nothing to reserve
  }

  virtual void OnError(const std::exception& E, const std::string& Method) = 0;
  // The number of queued items after a change; runs under the queue lock.
  virtual void OnCountChange(std::int32_t Count) { (void)Count; }
  // On the queue thread at the start of every pass, without the lock.
  virtual void OnCycle() {}
  virtual void Process(T& Item) = 0;
  // Releases an item that leaves the queue.
  virtual void OnItemFinalize(T& Item) { (void)Item; }

  void Execute() override;
  void TerminatedSet() override;
  // The terminate notification: what is still queued is finalized, not processed, and
  // later Puts are refused.
  void DoTerminate() override;
  void AfterConstruction() override {
    if (FreeOnTerminate() != fFinallyFree)
      throw EIllegalInvocationException("AQueueProcessor", "Create");
    ASelftitledThread::AfterConstruction();
  }

 private:
  friend class TThread;  // its factories run AfterConstruction

  bool PutItem(T&& Item);
  void ReportError(const char* Method);
  // Finalizes an item that left the queue; errors go to OnError.
  void Finalize(T& Item);
  // Takes the oldest item out; none when the queue is empty (after the idle wait).
  std::optional<T> Take();

  std::deque<T> storage;
  // The critical section of the queue: re-entrant, so hooks run under it may call Put.
  std::recursive_mutex cs;
  std::condition_variable_any fWake;
  bool brake = false;  // wakes the idle wait; manual reset, guarded by cs
  bool fClosed = false;
  const std::uint32_t fTimeout;
  const bool fFinallyFree;
  std::atomic<bool> fPause{false};
};

template <class T>
void AQueueProcessor<T>::ReportError(const char* Method) {
  try {
    throw;
  } catch (const std::exception& e) {
    OnError(e, Method);
  } catch (...) {
    OnError(Exception("unknown exception"), Method);
  }
}

template <class T>
bool AQueueProcessor<T>::PutItem(T&& Item) {
  if (fPause) return false;
  std::lock_guard lock(cs);
  try {
    if (fClosed) return false;
    storage.push_back(std::move(Item));
  } catch (...) {
    ReportError("Put");
    return false;
  }
  // From here on the item is the queue's, whatever the hook does.
  brake = true;
  fWake.notify_all();
  try {
    OnCountChange(static_cast<std::int32_t>(storage.size()));
  } catch (...) {
    ReportError("Put");
  }
  return true;
}

template <class T>
void AQueueProcessor<T>::Clear() {
  std::lock_guard lock(cs);
  bool failed = false;
  std::exception_ptr first;
  // Each item leaves the queue before it is finalized, so a failing finalizer can
  // neither stop the others nor see its item finalized twice.
  while (!storage.empty()) {
    T item = std::move(storage.front());
    storage.pop_front();
    try {
      OnItemFinalize(item);
    } catch (...) {
      if (!failed) first = std::current_exception();
      failed = true;
    }
  }
  try {
    OnCountChange(0);
    if (failed) std::rethrow_exception(first);
  } catch (...) {
    ReportError("Clear");
  }
}

template <class T>
void AQueueProcessor<T>::Finalize(T& Item) {
  try {
    OnItemFinalize(Item);
  } catch (...) {
    ReportError("OnItemFinalize");
  }
}

template <class T>
std::optional<T> AQueueProcessor<T>::Take() {
  std::unique_lock lock(cs);
  if (storage.empty()) {
    const auto woken = [this] { return brake || Terminated(); };
    if (fTimeout == INFINITE)
      fWake.wait(lock, woken);
    else
      fWake.wait_for(lock, std::chrono::milliseconds(fTimeout), woken);
    return std::nullopt;
  }
  std::optional<T> item(std::move(storage.front()));
  storage.pop_front();
  try {
    OnCountChange(static_cast<std::int32_t>(storage.size()));
  } catch (...) {
    Finalize(*item);
    throw;
  }
  return item;
}

template <class T>
void AQueueProcessor<T>::Execute() {
  while (!Terminated()) {
    try {
      {
        std::lock_guard lock(cs);
        brake = false;
      }
      OnCycle();
      std::optional<T> item = Take();
      if (!item) continue;
      if (Terminated()) {
        Finalize(*item);
        break;
      }
      try {
        Process(*item);
      } catch (...) {
        Finalize(*item);
        throw;
      }
      Finalize(*item);
    } catch (...) {
      if (!Terminated()) ReportError("Execute");
    }
  }
}

template <class T>
void AQueueProcessor<T>::TerminatedSet() {
  try {
    std::lock_guard lock(cs);
    brake = true;
    fWake.notify_all();
  } catch (...) {
    ReportError("TerminatedSet");
  }
}

template <class T>
void AQueueProcessor<T>::DoTerminate() {
  try {
    {
      std::lock_guard lock(cs);
      fClosed = true;
    }
    Clear();
  } catch (...) {
    ReportError("OnThreadTerminate");
  }
  ASelftitledThread::DoTerminate();
}

}  // namespace qardoa
