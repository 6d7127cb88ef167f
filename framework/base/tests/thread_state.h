// Test helper: waits until another thread of this process sleeps in the kernel (blocked
// on a lock or a condition), so a test can act while that thread is known to wait.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace qardoa::testing {

inline pid_t ThisThreadTid() { return gettid(); }

// True once the thread Tid is in state "S" (sleeping), within Deadline.
inline bool WaitUntilSleeping(pid_t Tid, std::chrono::milliseconds Deadline = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + Deadline;
  const std::string path = "/proc/self/task/" + std::to_string(Tid) + "/stat";
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    // "<tid> (<comm>) <state> …": the state follows the last ')'.
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Waits until Flag is set, within Deadline.
inline bool WaitUntilSet(const std::atomic<bool>& Flag,
                         std::chrono::milliseconds Deadline = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + Deadline;
  while (!Flag.load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qardoa::testing
