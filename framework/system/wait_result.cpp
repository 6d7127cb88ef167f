#include "framework/system/wait_result.h"

namespace qardoa {

std::string HWaitResult::ToString(int Value) {
  switch (Value) {
    case wrSignaled:
      return "Signaled";
    case wrTimeout:
      return "Timeout";
    case wrAbandoned:
      return "Abandoned";
    case wrError:
      return "Error";
    case wrIOCompletion:
      return "IOCompletion";
    default:
      return "WaitResult#" + std::to_string(Value);
  }
}

}  // namespace qardoa
