#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A counting wake-up for the plug-in's worker threads: producers post, the
// worker waits with a time limit so that a stop request is never missed.
namespace qardoa::devcore::netnode {

class wake_signal {
 public:
  void post() {
    {
      std::lock_guard guard(lock_);
      ++count_;
    }
    cv_.notify_one();
  }

  // True when a post was taken, false when the time ran out.
  bool wait(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    if (!cv_.wait_for(guard, limit, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  uint64_t count_ = 0;
};

}  // namespace qardoa::devcore::netnode
