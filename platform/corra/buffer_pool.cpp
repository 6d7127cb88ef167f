#include "platform/corra/buffer_pool.h"

#include <algorithm>
#include <utility>

namespace qardoa::corra {
namespace {

// Sizes are rounded up with room for a header, so that the buffer of a received
// body also fits a frame of that size to send, and the other way round.
constexpr std::size_t kGranule = 16 * 1024;
constexpr std::size_t kSearched = 8;  // buffers looked at from the most recent one

std::size_t Rounded(std::size_t size) { return (size + kFrameHeaderSize + kGranule - 1) / kGranule * kGranule; }

}  // namespace

Message BufferPool::Take(std::size_t size) {
  if (size < kMinKept || size > kMaxKept) return Message(size);
  {
    std::lock_guard lock(mutex_);
    const std::size_t searched = std::min(free_.size(), kSearched);
    for (std::size_t i = 0; i < searched; ++i) {
      Message& candidate = free_[free_.size() - 1 - i];
      if (candidate.capacity() < size) continue;
      Message buffer = std::move(candidate);
      candidate = std::move(free_.back());
      free_.pop_back();
      bytes_ -= buffer.capacity();
      buffer.resize(size);
      return buffer;
    }
  }
  Message buffer;
  buffer.reserve(Rounded(size));
  buffer.resize(size);
  return buffer;
}

void BufferPool::Give(Message buffer) {
  const std::size_t capacity = buffer.capacity();
  if (capacity < kMinKept || capacity > kMaxKept) return;
  std::lock_guard lock(mutex_);
  if (bytes_ + capacity > kMaxBytes) return;
  buffer.clear();
  bytes_ += capacity;
  free_.push_back(std::move(buffer));
}

}  // namespace qardoa::corra
