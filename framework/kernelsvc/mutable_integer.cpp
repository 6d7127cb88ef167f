#include "framework/kernelsvc/mutable_integer.h"

namespace qardoa {

bool CurrentThreadTerminated() {
  // pending: thread base
  // The thread base does not yet tell a waiter which framework thread it runs on, so no
  // thread counts as asked to terminate.
  return false;
}

void TMutableInteger::DoStep(std::int32_t& Value, TMutableStepDir Dir) {
  if (Dir == TMutableStepDir::msdUp) {
    if (Value < kMax) {
      ++Value;
    } else if (fRounded) {
      Value = 0;
    }
    return;
  }
  if (Value > 0) {
    --Value;
  } else if (fRounded) {
    Value = kMax;
  }
}

}  // namespace qardoa
