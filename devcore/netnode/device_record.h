#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>

// One IP device the plug-in serves. The records live in a fixed pool; a free
// record is all zero except next.
namespace qardoa::devcore::netnode {

struct netnode_server;
struct req;

// A field that several threads write: an atomic that copies by value, so a
// record can still be reset by assigning a fresh one.
template <class T>
class shared_field {
 public:
  shared_field() = default;
  shared_field(T v) : v_(v) {}  // NOLINT: reads like the plain field it replaces
  shared_field(const shared_field& o) : v_(o.load()) {}
  shared_field& operator=(const shared_field& o) {
    v_.store(o.load(), std::memory_order_relaxed);
    return *this;
  }
  shared_field& operator=(T v) {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT
  T load() const { return v_.load(std::memory_order_relaxed); }
  T fetch_add(T d) { return v_.fetch_add(d, std::memory_order_relaxed); }

 private:
  std::atomic<T> v_{};
};

using key16 = std::array<uint8_t, 16>;
using key_block64 = std::array<uint8_t, 64>;

// Byte arrays and texts are written under the device-table lock; the fields
// that the packet processor, the command thread and the supervision timer
// write on their own are shared fields.
struct netnode_device {
  netnode_device* next = nullptr;  // free-list link
  uint64_t id = 0;
  key16 key{};
  uint64_t period = 0;                 // seconds
  shared_field<uint8_t> candidate;     // 0 table device, 1 not yet reported, 2 reported
  std::array<uint8_t, 6> hwaddr{};
  std::array<char, 20> text4{};
  uint32_t info1 = 0, info2 = 0;
  std::array<char, 50> text1{};
  std::array<char, 20> text2{}, text3{};
  shared_field<uint32_t> conf_version;
  shared_field<uint8_t> avail;         // bit 0 reported unavailable, bit 7 not yet seen
  shared_field<uint8_t> avail_uplink_down;
  shared_field<uint64_t> avail_since;  // millisecond clock
  shared_field<uint64_t> tx_counter;
  shared_field<uint8_t> cmd_number;
  shared_field<uint8_t> msg_first, msg_next;
  shared_field<uint32_t> msg_count;
  shared_field<uint8_t> acked_first;
  shared_field<uint32_t> acked_count;
  shared_field<uint8_t> numbered;
  key16 device_random{}, server_random{};
  key16 session_key{};
  key_block64 key_block{};
  key_block64 session_key_block{};
  shared_field<uint32_t> registered;
  shared_field<uint32_t> serial_len;
  std::array<uint8_t, 8> serial{};
  shared_field<uint32_t> in_session;
  shared_field<uint32_t> ext_session;
  shared_field<uint8_t> session_mode;  // bit 0 continuation, bit 1 numbered, bit 2 deferred
  shared_field<netnode_server*> last_server;
  shared_field<uint32_t> peer_address;  // network byte order
  shared_field<uint16_t> peer_port;     // host byte order
  shared_field<uint32_t> session_id;
  shared_field<uint16_t> rx_number, tx_number;
  shared_field<uint64_t> session_since;
  shared_field<uint8_t> session_uplink_down;
  shared_field<uint8_t> repeat_count, repeat_type, repeat_len;
  shared_field<uint32_t> repeat_crc;
  shared_field<uint64_t> repeat_at;  // seconds
  shared_field<uint8_t> udata_flags;
  shared_field<uint8_t> udata_tx_number;
  shared_field<uint8_t> udata_rx_number;
  shared_field<uint16_t> udata_ack_type;
  shared_field<uint64_t> udata_sent_at;
  shared_field<uint32_t> udata_retries;
  req* udata_queue = nullptr;  // head of the request list, under the request-list lock
  shared_field<uint64_t> udata_checked_at;
  shared_field<uint8_t> dioc_number, dioc_state;
  shared_field<uint32_t> addr_report_countdown;
  shared_field<uint64_t> tx_bytes, rx_bytes;
  shared_field<uint64_t> addr_changes;
  shared_field<uint32_t> quick_sreq, sreq;
  shared_field<uint64_t> last_sreq_at;
  shared_field<uint8_t> lost;
  shared_field<uint64_t> lost_at;

  sockaddr_in peer() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = peer_address;
    a.sin_port = htons(peer_port);
    return a;
  }
};

}  // namespace qardoa::devcore::netnode
