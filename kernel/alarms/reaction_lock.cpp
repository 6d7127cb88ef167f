#include "kernel/alarms/reaction_lock.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

struct TReactLockHold {
  const TReactCacheLock* Lock = nullptr;
  std::int32_t Reads = 0;
  bool Write = false;
};

thread_local std::array<TReactLockHold, 4> ReactLockHolds;

TReactLockHold* ReactHoldOf(const TReactCacheLock& Lock) {
  for (TReactLockHold& hold : ReactLockHolds) {
    if (hold.Lock == &Lock) return &hold;
  }
  return nullptr;
}

TReactLockHold& NewReactHold(const TReactCacheLock& Lock) {
  for (TReactLockHold& hold : ReactLockHolds) {
    if (hold.Lock == nullptr) {
      hold = {&Lock, 0, false};
      return hold;
    }
  }
  throw std::logic_error(Lock.Name() + ": too many reaction cache locks on one thread");
}

// An inner lock held while asking for the outer one, or for another inner one, can
// deadlock against a thread that goes the right way round.
void CheckReactLockOrder(const TReactCacheLock& Wanted) {
  for (const TReactLockHold& hold : ReactLockHolds) {
    if (hold.Lock == nullptr || hold.Lock == &Wanted) continue;
    if (hold.Lock->Rank() != TReactCacheLock::TRank::Inner) continue;
    const std::string text = "поток держит " + hold.Lock->Name() + " и запрашивает " + Wanted.Name();
    KrnLogError("TReactCacheLock", text);
#ifndef NDEBUG
    std::fprintf(stderr, "TReactCacheLock: %s\n", text.c_str());
    std::abort();
#endif
  }
}

std::string ReactTraceName(const TReactCacheLock& Lock) { return Lock.Name() + ".mutex"; }

void ReactTrace(const TReactCacheLock& Lock, std::int32_t TraceNo, std::int32_t Leaving) {
  if (TraceNo != 0) LogTMRSWSWriting(ReactTraceName(Lock), TraceNo, Leaving);
}

}  // namespace

void TReactCacheLock::BeginRead(std::int32_t TraceNo) {
  if (TReactLockHold* hold = ReactHoldOf(*this)) {
    if (hold->Write) throw std::logic_error(Name() + ": read requested while this thread writes");
    ++hold->Reads;  // a nested read, as a query called from a walk's procedure
    ReactTrace(*this, TraceNo, 0);
    return;
  }
  CheckReactLockOrder(*this);
  TReactLockHold& hold = NewReactHold(*this);
  try {
    fLock.BeginRead();
  } catch (...) {
    hold = {};
    throw;
  }
  hold.Reads = 1;
  ReactTrace(*this, TraceNo, 0);
}

void TReactCacheLock::EndRead(std::int32_t TraceNo) {
  TReactLockHold* hold = ReactHoldOf(*this);
  if (hold == nullptr || hold->Reads == 0) throw std::logic_error(Name() + ": EndRead without BeginRead");
  ReactTrace(*this, TraceNo, 1);
  if (--hold->Reads > 0) return;
  *hold = {};
  fLock.EndRead();
}

void TReactCacheLock::BeginWrite(std::int32_t TraceNo) {
  // Waiting for the write side while this thread holds the lock would never end.
  if (ReactHoldOf(*this) != nullptr)
    throw std::logic_error(Name() + ": write requested while this thread holds the lock");
  CheckReactLockOrder(*this);
  TReactLockHold& hold = NewReactHold(*this);
  try {
    fLock.BeginWrite();
  } catch (...) {
    hold = {};
    throw;
  }
  hold.Write = true;
  ReactTrace(*this, TraceNo, 0);
}

void TReactCacheLock::EndWrite(std::int32_t TraceNo) {
  TReactLockHold* hold = ReactHoldOf(*this);
  if (hold == nullptr || !hold->Write) throw std::logic_error(Name() + ": EndWrite without BeginWrite");
  ReactTrace(*this, TraceNo, 1);
  *hold = {};
  fLock.EndWrite();
}

TReactReadGuard::~TReactReadGuard() {
  try {
    fLock.EndRead(fTraceNo);
  } catch (...) {  // the guard's own hold is always there to release
  }
}

TReactWriteGuard::~TReactWriteGuard() {
  try {
    fLock.EndWrite(fLeaveNo);
  } catch (...) {  // the guard's own hold is always there to release
  }
}

}  // namespace qardoa::krn
