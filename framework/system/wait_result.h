// Results of waiting on a signal, and their texts (logs and exception messages).
#pragma once

#include <cstdint>
#include <string>

namespace qardoa {

enum TWaitResult : std::uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

struct HWaitResult {
  // "Signaled", "Timeout", "Abandoned", "Error", "IOCompletion", else "WaitResult#<n>".
  static std::string ToString(int Value);
};

}  // namespace qardoa
