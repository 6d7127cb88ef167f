#include "kernel/alarms/booked_lock.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

// What the calling thread holds of one lock. A release build that finds a forbidden second
// lock goes on, so each lock keeps its own entry.
struct TLockHold {
  const TBookedLock* Lock = nullptr;
  std::int32_t Reads = 0;
  bool Write = false;
};

using TLockHolds = std::array<TLockHold, 4>;

struct TFamilyTexts {
  const char* Place;
  const char* Plural;
};

constexpr std::array<TFamilyTexts, 2> kFamilyTexts = {
    TFamilyTexts{"TTableLock", "table locks"},
    TFamilyTexts{"TReactCacheLock", "reaction cache locks"}};

const TFamilyTexts& TextsOf(TLockFamily Family) {
  return kFamilyTexts[static_cast<std::size_t>(Family)];
}

TLockHolds& HoldsOf(TLockFamily Family) {
  thread_local std::array<TLockHolds, kFamilyTexts.size()> holds;
  return holds[static_cast<std::size_t>(Family)];
}

TLockHold* FindHold(TLockHolds& Holds, const TBookedLock& Lock) {
  for (TLockHold& hold : Holds) {
    if (hold.Lock == &Lock) return &hold;
  }
  return nullptr;
}

TLockHold& NewHold(TLockHolds& Holds, const TBookedLock& Lock, TLockFamily Family) {
  for (TLockHold& hold : Holds) {
    if (hold.Lock == nullptr) {
      hold = {&Lock, 0, false};
      return hold;
    }
  }
  throw std::logic_error(Lock.Name() + ": too many " + TextsOf(Family).Plural + " on one thread");
}

// An inner lock held while asking for another lock of the family can deadlock against a
// thread that goes the right way round.
void CheckLockOrder(const TLockHolds& Holds, const TBookedLock& Wanted, TLockFamily Family) {
  for (const TLockHold& hold : Holds) {
    if (hold.Lock == nullptr || hold.Lock == &Wanted || !hold.Lock->Inner()) continue;
    const std::string text = "поток держит " + hold.Lock->Name() + " и запрашивает " + Wanted.Name();
    KrnLogError(TextsOf(Family).Place, text);
#ifndef NDEBUG
    std::fprintf(stderr, "%s: %s\n", TextsOf(Family).Place, text.c_str());
    std::abort();
#endif
  }
}

}  // namespace

void TBookedLock::BeginRead() {
  TLockHolds& holds = HoldsOf(fFamily);
  if (TLockHold* hold = FindHold(holds, *this)) {
    if (hold->Write && !fReadInsideWrite) {
      throw std::logic_error(Name() + ": read requested while this thread writes");
    }
    ++hold->Reads;  // nested, or inside this thread's own write hold
    return;
  }
  CheckLockOrder(holds, *this, fFamily);
  TLockHold& hold = NewHold(holds, *this, fFamily);
  try {
    fLock.BeginRead();
  } catch (...) {
    hold = {};
    throw;
  }
  hold.Reads = 1;
}

void TBookedLock::EndRead() {
  TLockHold* hold = FindHold(HoldsOf(fFamily), *this);
  if (hold == nullptr || hold->Reads == 0) throw std::logic_error(Name() + ": EndRead without BeginRead");
  if (--hold->Reads > 0 || hold->Write) return;
  *hold = {};
  fLock.EndRead();
}

void TBookedLock::BeginWrite() {
  TLockHolds& holds = HoldsOf(fFamily);
  if (FindHold(holds, *this) != nullptr) {
    throw std::logic_error(Name() + ": write requested while this thread holds the lock");
  }
  CheckLockOrder(holds, *this, fFamily);
  TLockHold& hold = NewHold(holds, *this, fFamily);
  try {
    fLock.BeginWrite();
  } catch (...) {
    hold = {};
    throw;
  }
  hold.Write = true;
}

void TBookedLock::EndWrite() {
  TLockHold* hold = FindHold(HoldsOf(fFamily), *this);
  if (hold == nullptr || !hold->Write) throw std::logic_error(Name() + ": EndWrite without BeginWrite");
  *hold = {};  // read holds nested in the write hold end with it
  fLock.EndWrite();
}

bool TBookedLock::HeldByThisThread() const noexcept {
  return FindHold(HoldsOf(fFamily), *this) != nullptr;
}

bool TBookedLock::WriteHeldByThisThread() const noexcept {
  const TLockHold* hold = FindHold(HoldsOf(fFamily), *this);
  return hold != nullptr && hold->Write;
}

}  // namespace qardoa::krn
