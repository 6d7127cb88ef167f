// A named reader/writer lock that books, per thread, what the thread holds of it: nested
// reads, the write side, and the other locks of its family held meanwhile. A lock order
// that could deadlock is caught when it happens (a debug build stops the process, a release
// build logs it), and a write asked for while the thread holds the lock fails at once
// instead of waiting for ever. The tables' locks and the reaction caches' locks are two
// families, each with its own per-thread book.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/sync.h"

namespace qardoa::krn {

enum class TLockFamily : std::uint8_t { Table, Reaction };

class TBookedLock {
 public:
  // An inner lock, while held, forbids its thread any other lock of the family; an outer
  // one may be held while an inner one is taken. ReadInsideWrite lets the writing thread
  // read as well; otherwise such a read fails.
  TBookedLock(std::string Name, TLockFamily Family, bool Inner, bool ReadInsideWrite)
      : fLock(std::move(Name)), fFamily(Family), fInner(Inner), fReadInsideWrite(ReadInsideWrite) {}
  TBookedLock(const TBookedLock&) = delete;
  TBookedLock& operator=(const TBookedLock&) = delete;

  void BeginRead();
  void EndRead();
  void BeginWrite();
  void EndWrite();

  const std::string& Name() const noexcept { return fLock.Name(); }
  bool Inner() const noexcept { return fInner; }
  // Whether the calling thread holds this lock (any side), or its write side.
  bool HeldByThisThread() const noexcept;
  bool WriteHeldByThisThread() const noexcept;

 private:
  TSyncMREW fLock;
  TLockFamily fFamily;
  bool fInner;
  bool fReadInsideWrite;
};

}  // namespace qardoa::krn
