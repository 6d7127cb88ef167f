#include "kernel/alarms/table_lock.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qardoa::krn {
namespace {

// What the calling thread holds of the table locks: one lock at most.
struct TTableLockHold {
  const TTableLock* Lock = nullptr;
  std::int32_t Reads = 0;
  bool Write = false;
};

thread_local TTableLockHold TableLockHold;

// A second table lock on one thread can deadlock against a thread that takes the two in
// the other order.
void CheckNoOtherTableLock(const TTableLock& Wanted) {
  const TTableLock* held = TableLockHold.Lock;
  if (held == nullptr || held == &Wanted) return;
  const std::string text = "поток держит " + held->Name() + " и запрашивает " + Wanted.Name();
  KrnLogError("TTableLock", text);
#ifndef NDEBUG
  std::fprintf(stderr, "TTableLock: %s\n", text.c_str());
  std::abort();
#endif
}

}  // namespace

void TTableLock::BeginRead() {
  CheckNoOtherTableLock(*this);
  if (TableLockHold.Lock == this) {
    ++TableLockHold.Reads;  // nested, or inside this thread's own write hold
    return;
  }
  fLock.BeginRead();
  TableLockHold = {this, 1, false};
}

void TTableLock::EndRead() {
  if (TableLockHold.Lock != this || TableLockHold.Reads == 0) {
    throw std::logic_error(Name() + ": EndRead without BeginRead");
  }
  --TableLockHold.Reads;
  if (TableLockHold.Reads > 0 || TableLockHold.Write) return;
  TableLockHold.Lock = nullptr;
  fLock.EndRead();
}

void TTableLock::BeginWrite() {
  CheckNoOtherTableLock(*this);
  if (TableLockHold.Lock == this) {
    throw std::logic_error(Name() + ": write requested while this thread holds the lock");
  }
  fLock.BeginWrite();
  TableLockHold = {this, 0, true};
}

void TTableLock::EndWrite() {
  if (TableLockHold.Lock != this || !TableLockHold.Write) {
    throw std::logic_error(Name() + ": EndWrite without BeginWrite");
  }
  TableLockHold = {};  // read holds nested in the write hold end with it
  fLock.EndWrite();
}

bool TTableLock::HeldByThisThread() const noexcept { return TableLockHold.Lock == this; }

bool TTableLock::WriteHeldByThisThread() const noexcept {
  return TableLockHold.Lock == this && TableLockHold.Write;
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
