#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The packet buffers every datagram travels in, either way: one allocation
// that holds them all, and the queues they move between. A buffer is at any
// moment in exactly one queue or in the hands of one thread.
namespace qardoa::devcore::netnode {

struct netnode_device;
struct netnode_server;

enum pkt_buf_state : uint32_t { buf_taken = 0, buf_free = 1, buf_full = 2 };

struct pkt_buf {
  pkt_buf* next = nullptr;
  uint32_t state = buf_taken;
  uint64_t received_at = 0;  // millisecond clock at reception
  netnode_device* device = nullptr;
  netnode_server* server = nullptr;
  sockaddr_in peer{};
  uint32_t length = 0;       // bytes used in data
  uint32_t capacity = 0;
  uint8_t* data = nullptr;
};

constexpr uint32_t pkt_buf_min_count = 16384;
constexpr uint32_t pkt_buf_min_size = 2048;

// A singly linked queue with its own lock, its length and its greatest length.
class buffer_queue {
 public:
  void push(pkt_buf* buf);
  pkt_buf* pop();  // none when empty
  std::size_t size() const;
  std::size_t greatest() const;
  void clear();

 private:
  mutable std::recursive_mutex lock_;
  pkt_buf* head_ = nullptr;
  pkt_buf* tail_ = nullptr;
  std::size_t size_ = 0;
  std::size_t greatest_ = 0;
};

class buffer_pool {
 public:
  // Exactly count buffers of size data bytes, all free.
  buffer_pool(uint32_t count, uint32_t size);

  uint32_t count() const { return static_cast<uint32_t>(bufs_.size()); }
  pkt_buf* take();                     // a buffer in state taken, or none
  int32_t give_back(pkt_buf* buf);     // 0; -1 for none or a buffer not taken
  int32_t queue_for_sending(pkt_buf* buf);  // 0; -1 for none
  pkt_buf* take_full();                // the oldest buffer to send, or none
  std::size_t free_count() const { return free_.size(); }
  std::size_t full_count() const { return full_.size(); }
  std::size_t greatest_full() const { return full_.greatest(); }
  void report() const;                 // "free buffers" and "full buffers" lines

 private:
  std::vector<uint8_t> storage_;
  std::vector<pkt_buf> bufs_;
  std::mutex state_lock_;  // a buffer's state changes under it
  buffer_queue free_;
  buffer_queue full_;
};

// The plug-in's pool: init makes max(count, 16,384) buffers of max(size,
// 2,048) bytes; 0, or -1 when it cannot be allocated.
int32_t init_buffers(uint32_t count, uint32_t size);
void destroy_buffers();
buffer_pool* buffers();

}  // namespace qardoa::devcore::netnode
