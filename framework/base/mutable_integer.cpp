#include "framework/base/mutable_integer.h"

#include "framework/base/thread_base.h"

namespace qardoa {

bool CurrentThreadTerminated() {
  const TThread* thread = TThread::CurrentThread();
  return thread != nullptr && thread->Terminated();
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
