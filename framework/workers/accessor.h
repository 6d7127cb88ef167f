// Hands out items (such as file paths) to one holder at a time within the process.
// A taker of an item that somebody holds waits for its release, at most Tries
// waits of Timeout ms each; every release notice counts as one wait.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qardoa {

template <class T>
class TAccessor {
 public:
  TAccessor(std::uint32_t Timeout, std::uint32_t Tries) : fTimeout(Timeout), fTries(Tries) {}
  virtual ~TAccessor() = default;
  TAccessor(const TAccessor&) = delete;
  TAccessor& operator=(const TAccessor&) = delete;

  // True once Item is ours; false when it stayed taken through all the waits.
  virtual bool Take(const T& Item) {
    std::unique_lock monitor(fBrakeSync);
    for (std::uint32_t attempt = 0;;) {
      if (attempt > 0) fBrake.wait_for(monitor, std::chrono::milliseconds(fTimeout));
      ++attempt;
      {
        std::lock_guard lock(fSync);
        if (std::find(fStorage.begin(), fStorage.end(), Item) == fStorage.end()) {
          fStorage.push_back(Item);
          return true;
        }
      }
      if (attempt > fTries) return false;
    }
  }

  // Releases Item and wakes the takers; an item that was not taken changes nothing.
  virtual void Drop(const T& Item) {
    {
      std::lock_guard lock(fSync);
      const auto it = std::find(fStorage.begin(), fStorage.end(), Item);
      if (it == fStorage.end()) return;
      fStorage.erase(it);
    }
    // Notifying under the monitor closes the gap between a taker's check and its
    // wait, so a release is never missed for a whole time-out.
    std::lock_guard monitor(fBrakeSync);
    fBrake.notify_all();
  }

  bool IsTaken(const T& Item) const {
    std::lock_guard lock(fSync);
    return std::find(fStorage.begin(), fStorage.end(), Item) != fStorage.end();
  }

 private:
  const std::uint32_t fTimeout;
  const std::uint32_t fTries;
  std::vector<T> fStorage;
  mutable std::mutex fSync;
  std::mutex fBrakeSync;
  std::condition_variable fBrake;
};

}  // namespace qardoa
