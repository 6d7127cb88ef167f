#include "kernel/alarms/reaction_lock.h"

#include <stdexcept>

#include "kernel/globals/dated_logs.h"

namespace qardoa::krn {
namespace {

void ReactTrace(const TReactCacheLock& Lock, std::int32_t TraceNo, std::int32_t Leaving) {
  if (TraceNo != 0) LogTMRSWSWriting(Lock.Name() + ".mutex", TraceNo, Leaving);
}

}  // namespace

void TReactCacheLock::BeginRead(std::int32_t TraceNo) {
  fLock.BeginRead();  // a nested read, as a query called from a walk's procedure, is booked
  ReactTrace(*this, TraceNo, 0);
}

void TReactCacheLock::EndRead(std::int32_t TraceNo) {
  if (!fLock.HeldByThisThread()) throw std::logic_error(Name() + ": EndRead without BeginRead");
  ReactTrace(*this, TraceNo, 1);
  fLock.EndRead();
}

void TReactCacheLock::BeginWrite(std::int32_t TraceNo) {
  fLock.BeginWrite();
  ReactTrace(*this, TraceNo, 0);
}

void TReactCacheLock::EndWrite(std::int32_t TraceNo) {
  if (!fLock.WriteHeldByThisThread()) throw std::logic_error(Name() + ": EndWrite without BeginWrite");
  ReactTrace(*this, TraceNo, 1);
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
