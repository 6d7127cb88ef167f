// Waiting on a condition with a deadline, for every kernel test binary that includes
// more than one fixture.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qardoa::krn::testing {

// Polls Done until it answers true, at most Timeout (generous: a loaded machine).
inline bool WaitUntil(const std::function<bool()>& Done,
                      std::chrono::milliseconds Timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qardoa::krn::testing
