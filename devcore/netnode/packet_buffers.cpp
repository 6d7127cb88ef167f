#include "devcore/netnode/packet_buffers.h"

#include <algorithm>
#include <new>

#include "devcore/netnode/log_formats.h"

namespace qardoa::devcore::netnode {

void buffer_queue::push(pkt_buf* buf) {
  std::lock_guard guard(lock_);
  buf->next = nullptr;
  if (tail_)
    tail_->next = buf;
  else
    head_ = buf;
  tail_ = buf;
  greatest_ = std::max(greatest_, ++size_);
}

pkt_buf* buffer_queue::pop() {
  std::lock_guard guard(lock_);
  pkt_buf* buf = head_;
  if (!buf) return nullptr;
  head_ = buf->next;
  if (!head_) tail_ = nullptr;
  buf->next = nullptr;
  size_ = head_ ? size_ - 1 : 0;
  return buf;
}

std::size_t buffer_queue::size() const {
  std::lock_guard guard(lock_);
  return size_;
}

std::size_t buffer_queue::greatest() const {
  std::lock_guard guard(lock_);
  return greatest_;
}

void buffer_queue::clear() {
  std::lock_guard guard(lock_);
  head_ = tail_ = nullptr;
  size_ = 0;
}

buffer_pool::buffer_pool(uint32_t count, uint32_t size)
    : storage_(static_cast<std::size_t>(count) * size), bufs_(count) {
  for (uint32_t i = 0; i < count; ++i) {
    pkt_buf& b = bufs_[i];
    b.capacity = size;
    b.data = storage_.data() + static_cast<std::size_t>(i) * size;
    b.state = buf_free;
    free_.push(&b);
  }
}

pkt_buf* buffer_pool::take() {
  pkt_buf* buf = free_.pop();
  if (!buf) return nullptr;
  std::lock_guard guard(state_lock_);
  buf->state = buf_taken;
  buf->device = nullptr;
  buf->server = nullptr;
  buf->length = 0;
  return buf;
}

int32_t buffer_pool::give_back(pkt_buf* buf) {
  if (!buf) return -1;
  {
    std::lock_guard guard(state_lock_);
    if (buf->state != buf_taken) return -1;
    buf->state = buf_free;
  }
  free_.push(buf);
  return 0;
}

int32_t buffer_pool::queue_for_sending(pkt_buf* buf) {
  if (!buf) return -1;
  {
    std::lock_guard guard(state_lock_);
    buf->state = buf_full;
  }
  full_.push(buf);
  return 0;
}

pkt_buf* buffer_pool::take_full() {
  pkt_buf* buf = full_.pop();
  if (!buf) return nullptr;
  std::lock_guard guard(state_lock_);
  buf->state = buf_taken;
  return buf;
}

void buffer_pool::report() const {
  nn_log("free buffers: %d\n", static_cast<int>(free_.size()));
  nn_log("full buffers: %d\n", static_cast<int>(full_.size()));
}

namespace {
std::unique_ptr<buffer_pool>& pool_slot() {
  static std::unique_ptr<buffer_pool> pool;
  return pool;
}
}  // namespace

int32_t init_buffers(uint32_t count, uint32_t size) {
  count = std::max(count, pkt_buf_min_count);
  size = std::max(size, pkt_buf_min_size);
  nn_log("init_buffers(%d,%d)\n", static_cast<int>(count), static_cast<int>(size));
  try {
    pool_slot() = std::make_unique<buffer_pool>(count, size);
  } catch (const std::bad_alloc&) {
    nn_log("init_buffers(): cannot allocate.\n");
    return -1;
  }
  return 0;
}

void destroy_buffers() {
  std::unique_ptr<buffer_pool>& pool = pool_slot();
  if (!pool) return;
  nn_log("buffers: total %d max %d\n", static_cast<int>(pool->count()),
         static_cast<int>(pool->greatest_full()));
  pool.reset();
}

buffer_pool* buffers() { return pool_slot().get(); }

}  // namespace qardoa::devcore::netnode
