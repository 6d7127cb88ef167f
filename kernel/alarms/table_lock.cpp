#include "kernel/alarms/table_lock.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qardoa::krn {
namespace {

// What the calling thread holds of one table lock. A thread should hold one lock at most;
// a release build that finds more goes on, so each lock keeps its own entry.
struct TTableLockHold {
  const TTableLock* Lock = nullptr;
  std::int32_t Reads = 0;
  bool Write = false;
};

thread_local std::array<TTableLockHold, 4> TableLockHolds;

TTableLockHold* HoldOf(const TTableLock& Lock) {
  for (TTableLockHold& hold : TableLockHolds) {
    if (hold.Lock == &Lock) return &hold;
  }
  return nullptr;
}

TTableLockHold& NewHold(const TTableLock& Lock) {
  for (TTableLockHold& hold : TableLockHolds) {
    if (hold.Lock == nullptr) {
      hold = {&Lock, 0, false};
      return hold;
    }
  }
  throw std::logic_error(Lock.Name() + ": too many table locks on one thread");
}

// A second table lock on one thread can deadlock against a thread that takes the two in
// the other order.
void CheckNoOtherTableLock(const TTableLock& Wanted) {
  for (const TTableLockHold& hold : TableLockHolds) {
    if (hold.Lock == nullptr || hold.Lock == &Wanted) continue;
    const std::string text =
        "поток держит " + hold.Lock->Name() + " и запрашивает " + Wanted.Name();
    KrnLogError("TTableLock", text);
#ifndef NDEBUG
    std::fprintf(stderr, "TTableLock: %s\n", text.c_str());
    std::abort();
#endif
  }
}

}  // namespace

void TTableLock::BeginRead() {
  if (TTableLockHold* hold = HoldOf(*this)) {
    ++hold->Reads;  // nested, or inside this thread's own write hold
    return;
  }
  CheckNoOtherTableLock(*this);
  TTableLockHold& hold = NewHold(*this);
  try {
    fLock.BeginRead();
  } catch (...) {
    hold = {};
    throw;
  }
  hold.Reads = 1;
}

void TTableLock::EndRead() {
  TTableLockHold* hold = HoldOf(*this);
  if (hold == nullptr || hold->Reads == 0) {
    throw std::logic_error(Name() + ": EndRead without BeginRead");
  }
  if (--hold->Reads > 0 || hold->Write) return;
  *hold = {};
  fLock.EndRead();
}

void TTableLock::BeginWrite() {
  if (HoldOf(*this) != nullptr) {
    throw std::logic_error(Name() + ": write requested while this thread holds the lock");
  }
  CheckNoOtherTableLock(*this);
  TTableLockHold& hold = NewHold(*this);
  try {
    fLock.BeginWrite();
  } catch (...) {
    hold = {};
    throw;
  }
  hold.Write = true;
}

void TTableLock::EndWrite() {
  TTableLockHold* hold = HoldOf(*this);
  if (hold == nullptr || !hold->Write) {
    throw std::logic_error(Name() + ": EndWrite without BeginWrite");
  }
  *hold = {};  // read holds nested in the write hold end with it
  fLock.EndWrite();
}

bool TTableLock::HeldByThisThread() const noexcept { return HoldOf(*this) != nullptr; }

bool TTableLock::WriteHeldByThisThread() const noexcept {
  const TTableLockHold* hold = HoldOf(*this);
  return hold != nullptr && hold->Write;
}

TTableReadGuard::~TTableReadGuard() {
  try {
    fLock.EndRead();
  } catch (...) {  // the guard's own hold is always there to release
  }
}

TTableWriteGuard::~TTableWriteGuard() {
  try {
    fLock.EndWrite();
  } catch (...) {  // the guard's own hold is always there to release
  }
}

}  // namespace qardoa::krn
