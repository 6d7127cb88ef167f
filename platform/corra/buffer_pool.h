#pragma once
// Message buffers that have been picked or written, kept for the next message
// of about that size: large messages then land in memory that is already mapped
// instead of fresh pages the allocator has just given back to the system.

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/corra/frame.h"

namespace qardoa::corra {

class BufferPool {
 public:
  // A buffer of `size` bytes, contents undefined.
  Message Take(std::size_t size);
  // Keeps the buffer when it is of a size worth keeping and the pool has room.
  void Give(Message buffer);

 private:
  static constexpr std::size_t kMinKept = 16 * 1024;
  static constexpr std::size_t kMaxKept = 1 << 20;
  static constexpr std::size_t kMaxBytes = 32u << 20;

  std::mutex mutex_;
  std::vector<Message> free_;
  std::size_t bytes_ = 0;
};

}  // namespace qardoa::corra
