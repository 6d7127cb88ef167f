// Values that other threads are still working on, each under a key with the time of
// its last use. A periodic sweep disposes of every value unused for longer than the
// limit (reason 1); Complete ends one normally (reason 0) or with a caller's reason.
// WaitFor blocks until few enough values are left.
//
// The limit is also the sweep period, so an entry expires between one and about two
// limits after its last use. An idle awaiter does not wake until the next Await.
// The hooks and Dispose run with the awaiter's lock held: they must not wait for
// another thread that uses the awaiter.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/map.h"
#include "framework/workers/task_processor.h"

namespace qardoa {

// Why an entry ended: 0 completed; 1 expired or dropped at the end; others are
// chosen by callers of Complete. Any value but 0 means the value did not complete.
using TAwaitReason = std::uint8_t;

template <class K, class V>
class AAwaitTask : public ATaskProcessor {
 public:
  // Adds the value under Key; false, with the table unchanged, when Key is present.
  bool Await(const K& Key, const V& Expiring) {
    std::lock_guard lock(sync);
    return Register(Key, Expiring);
  }

  // Hands out the value of Key and refreshes its time; false when Key is absent.
  bool Use(const K& Key, V& Expiring) {
    std::lock_guard lock(sync);
    return Fetch(Key, Expiring);
  }

  // Ends Key normally. For an absent key OnDone and Dispose still run, with no value.
  void Complete(const K& Key) {
    {
      std::lock_guard lock(sync);
      Removal(Key, 0);
    }
    WakeWaiters();
  }

  std::int32_t Count() {
    std::lock_guard lock(sync);
    return storage.Count();
  }

  // Blocks until Count is at most Limit. Expectant and CurrentCount only reach the
  // hooks, for logging.
  void WaitFor(const std::string& Expectant, std::int32_t CurrentCount, std::int32_t Limit) {
    bool waited = false;
    {
      std::unique_lock lock(mon);
      while (fCount.load() > Limit && !fClosed) {
        if (!waited) {
          waited = true;
          OnWaitBegin(Expectant, CurrentCount, Limit, std::this_thread::get_id());
        }
        monWake.wait_for(lock, std::chrono::milliseconds(10 * static_cast<std::uint64_t>(FFreq)));
      }
    }
    if (waited) OnWaitEnd(Expectant, std::this_thread::get_id());
  }

  std::uint32_t Freq() const { return FFreq; }

 protected:
  explicit AAwaitTask(std::uint32_t AFreq) : FFreq(AFreq) {}

  ~AAwaitTask() override {
    // Descendants dispose of their values at the end of the task (OnFinish) or in
    // their own destructor; what is left here is only forgotten.
    std::lock_guard lock(sync);
    Close();
  }

  // Releases a value that leaves the table; Value is V{} when there was none.
  virtual void Dispose(const V& Value, TAwaitReason Reason) = 0;
  virtual void OnAwait(const K& /*Key*/, const V& /*Value*/) {}
  virtual void OnUse(const K& /*Key*/, const V& /*Value*/) {}
  virtual void OnDone(const K& /*Key*/, const V& /*Value*/, TAwaitReason /*Reason*/) {}
  virtual void OnWaitBegin(const std::string& /*Expectant*/, std::int32_t /*CurrentCount*/,
                           std::int32_t /*Limit*/, std::thread::id /*Thread*/) {}
  virtual void OnWaitEnd(const std::string& /*Expectant*/, std::thread::id /*Thread*/) {}

  // The sweep: every key unused for more than FFreq ms ends with reason 1.
  bool Task(bool /*Forced*/) override {
    {
      std::lock_guard lock(sync);
      const TDateTime now = Now();
      std::vector<K> expired;
      timelist.ForEach([&](const auto& entry) {
        if (MilliSecondsBetween(entry.second, now) > static_cast<std::int64_t>(FFreq))
          expired.push_back(entry.first);
        return true;
      });
      for (const auto& key : expired) Removal(key, 1);
    }
    WakeWaiters();
    return true;
  }

  std::uint32_t Timeout() override {
    std::lock_guard lock(sync);
    return storage.IsEmpty() ? INFINITE : FFreq;
  }

  // The task has ended: every value left is disposed of with reason 1.
  void OnFinish() override { DisposeAll(); }

  // Disposes of every value with reason 1 and wakes every WaitFor; later calls find
  // nothing left.
  void DisposeAll() {
    {
      std::lock_guard lock(sync);
      storage.ForEachValue([this](const V& value) {
        Dispose(value, 1);
        return true;
      });
      Close();
    }
    WakeWaiters();
  }

  // The three steps below expect `sync` held.
  bool Register(const K& Key, const V& Value) {
    const bool added = storage.PutIfAbsent(Key, Value);
    if (added) {
      timelist.Put(Key, Now());
      fCount = storage.Count();
      OnAwait(Key, Value);
    }
    Force();
    return added;
  }

  bool Fetch(const K& Key, V& Value) {
    if (!timelist.ContainsKey(Key)) return false;
    timelist.Put(Key, Now());
    Value = storage.Get(Key, V{});
    OnUse(Key, Value);
    return true;
  }

  void Removal(const K& Key, TAwaitReason Reason) {
    timelist.Remove(Key);
    const V value = storage.Remove(Key);
    fCount = storage.Count();
    OnDone(Key, value, Reason);
    Dispose(value, Reason);
  }

  // Wakes WaitFor; called after `sync` was released.
  void WakeWaiters() {
    std::lock_guard lock(mon);
    monWake.notify_all();
  }

  bool ContainsKey(const K& Key) { return storage.ContainsKey(Key); }

  const std::uint32_t FFreq;
  std::recursive_mutex sync;

 private:
  void Close() {
    storage.Clear();
    timelist.Clear();
    fCount = 0;
    fClosed = true;
  }

  TMap<K, V> storage;
  TMap<K, TDateTime> timelist;
  std::mutex mon;
  std::condition_variable monWake;
  std::atomic<std::int32_t> fCount{0};
  std::atomic<bool> fClosed{false};
};

}  // namespace qardoa
