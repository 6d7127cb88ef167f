#pragma once
// What all links of the process hold together: bytes queued to send and bytes
// received but not picked. Each link has its own limit as well; this one keeps N
// slow links from holding N times that.

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace qardoa::corra {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}

  std::uint64_t held() const { return held_.load(std::memory_order_relaxed); }
  bool Full() const { return held() >= limit_; }

  // Takes `cost` for a message to send, or answers false when the process is
  // full. A process holding nothing takes any message.
  bool TryTake(std::uint64_t cost) {
    std::uint64_t held = held_.load(std::memory_order_relaxed);
    do {
      if (held != 0 && held + cost > limit_) return false;
    } while (!held_.compare_exchange_weak(held, held + cost, std::memory_order_relaxed));
    return true;
  }
  void Take(std::uint64_t cost) { held_.fetch_add(cost, std::memory_order_relaxed); }
  void Give(std::uint64_t cost) { held_.fetch_sub(cost, std::memory_order_relaxed); }

  // Links holding received messages; while the process is full, one holding at
  // least its share of the limit stops reading, so the links holding the most
  // wait and the others go on.
  void HolderAdded() { holders_.fetch_add(1, std::memory_order_relaxed); }
  void HolderGone() { holders_.fetch_sub(1, std::memory_order_relaxed); }
  std::uint64_t Share() const {
    return limit_ / std::max<std::uint64_t>(1, holders_.load(std::memory_order_relaxed));
  }

 private:
  const std::uint64_t limit_;
  std::atomic<std::uint64_t> held_{0};
  std::atomic<std::uint64_t> holders_{0};
};

}  // namespace qardoa::corra
