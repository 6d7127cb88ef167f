// The named reader/writer lock of each of the three in-memory tables (event tape, active
// alarms, operator requests). A thread holds at most one of these locks at a time; that
// rule is what keeps the tables free of lock-order deadlocks, so a debug build stops the
// process when a thread reaches for a second one (a release build logs it). A thread may
// nest read holds and read inside its own write hold; asking for the write side while it
// reads is refused with an exception, since it would wait for ever.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "kernel/alarms/booked_lock.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

// Every table lock is an inner lock of its family: holding one forbids any other.
class TTableLock : public TBookedLock {
 public:
  explicit TTableLock(std::string Name)
      : TBookedLock(std::move(Name), TLockFamily::Table, true, true) {}
};

class TTableReadGuard {
 public:
  explicit TTableReadGuard(TTableLock& Lock) : fLock(Lock) { fLock.BeginRead(); }
  ~TTableReadGuard();
  TTableReadGuard(const TTableReadGuard&) = delete;
  TTableReadGuard& operator=(const TTableReadGuard&) = delete;

 private:
  TTableLock& fLock;
};

class TTableWriteGuard {
 public:
  explicit TTableWriteGuard(TTableLock& Lock) : fLock(Lock) { fLock.BeginWrite(); }
  ~TTableWriteGuard();
  TTableWriteGuard(const TTableWriteGuard&) = delete;
  TTableWriteGuard& operator=(const TTableWriteGuard&) = delete;

 private:
  TTableLock& fLock;
};

// Runs Body; a failure is logged under Where and gives Fallback. Locks taken by guards
// inside Body are released before the log line is written.
template <class TResult, class TBody>
TResult TableCallGuarded(std::string_view Where, TResult Fallback, TBody&& Body) noexcept {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(Where, e.what());
  } catch (...) {
    KrnLogError(Where, "unknown exception");
  }
  return Fallback;
}

}  // namespace qardoa::krn
