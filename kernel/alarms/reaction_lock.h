// The named reader/writer locks of the three reaction caches. The reaction-alarm cache
// calls into the executor and alarm-link caches while it holds its own lock, so its lock
// is the outer one: a thread holding an inner lock (executor or link cache) must not ask
// for the outer one, nor for the other inner one. A debug build stops the process when
// that happens (a release build logs it). Every take and release goes to the lock trace
// as "<name>.mutex" with the operation's number.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "kernel/alarms/booked_lock.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

class TReactCacheLock {
 public:
  enum class TRank : std::uint8_t { Outer, Inner };

  TReactCacheLock(std::string Name, TRank Rank)
      : fLock(std::move(Name), TLockFamily::Reaction, Rank == TRank::Inner, false), fRank(Rank) {}
  TReactCacheLock(const TReactCacheLock&) = delete;
  TReactCacheLock& operator=(const TReactCacheLock&) = delete;

  // TraceNo 0: not traced.
  void BeginRead(std::int32_t TraceNo);
  void EndRead(std::int32_t TraceNo);
  void BeginWrite(std::int32_t TraceNo);
  void EndWrite(std::int32_t TraceNo);

  const std::string& Name() const noexcept { return fLock.Name(); }
  TRank Rank() const noexcept { return fRank; }

 private:
  TBookedLock fLock;
  TRank fRank;
};

class TReactReadGuard {
 public:
  TReactReadGuard(TReactCacheLock& Lock, std::int32_t TraceNo) : fLock(Lock), fTraceNo(TraceNo) {
    fLock.BeginRead(fTraceNo);
  }
  ~TReactReadGuard();
  TReactReadGuard(const TReactReadGuard&) = delete;
  TReactReadGuard& operator=(const TReactReadGuard&) = delete;

 private:
  TReactCacheLock& fLock;
  std::int32_t fTraceNo;
};

// EnterNo is traced on taking, LeaveNo on release.
class TReactWriteGuard {
 public:
  TReactWriteGuard(TReactCacheLock& Lock, std::int32_t EnterNo, std::int32_t LeaveNo)
      : fLock(Lock), fLeaveNo(LeaveNo) {
    fLock.BeginWrite(EnterNo);
  }
  TReactWriteGuard(TReactCacheLock& Lock, std::int32_t TraceNo)
      : TReactWriteGuard(Lock, TraceNo, TraceNo) {}
  ~TReactWriteGuard();
  TReactWriteGuard(const TReactWriteGuard&) = delete;
  TReactWriteGuard& operator=(const TReactWriteGuard&) = delete;

 private:
  TReactCacheLock& fLock;
  std::int32_t fLeaveNo;
};

// Runs Body; a failure is logged under the place Where() names (the error text follows
// after a blank) and gives Fallback. Guards inside Body are released before the line is
// written.
template <class TResult, class TWhere, class TBody>
TResult ReactCallGuarded(TWhere&& Where, TResult Fallback, TBody&& Body) noexcept {
  try {
    return Body();
  } catch (const std::exception& e) {
    try {
      KrnLogError(Where(), e.what());
    } catch (...) {  // the place could not be formatted; the error is still worth a line
      KrnLogError("TKrnCacheReact", e.what());
    }
  } catch (...) {
    KrnLogError("TKrnCacheReact", "unknown exception");
  }
  return Fallback;
}

}  // namespace qardoa::krn
