#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/frame_receiver.h"
#include "platform/ravix/runtime_packets.h"
#include "platform/ravix/settings.h"

// One port: a TCP connection to a device runtime, kept up by a thread of its own
// (connect, reconnect, keep-alives, the silence time-out), which also receives. Callers
// send from their own threads and wait for the answers the receiving thread hands them.
namespace qardoa::ravix {

// Where a port reports what it received and how its link changed.
class port_events {
 public:
  virtual ~port_events() = default;
  // error_type: 0 none, 1 send failed, 2 silence, 3 receive error, 4 peer closed,
  // 5 connect failed, -1 frame out of sequence or unreadable.
  virtual void link_changed(uint64_t port, bool up, const std::string& location,
                            int32_t error_type, int32_t error_code) = 0;
  // false when the queue is full: the message is then not confirmed.
  virtual bool deliver(uint64_t port, const host_message& message, uint32_t ipv4) = 0;
};

struct port_target {
  sockaddr_in address{};
  std::string text;  // "a.b.c.d:port"
  devcore::bip::cipher_id method = devcore::bip::cipher_none;
  devcore::bip::cipher_key key{};
};

// "a.b.c.d[:port]", the port 20000 when none is given, a cipher method text of 0, 1, 2
// or 4 (none: no cipher) and a base64 key. Empty when the address is not usable.
std::optional<port_target> parse_target(const char* address, const char* method,
                                        const char* key);

// Port options of the runtime's host-message layer, and the one that holds our id.
constexpr uint16_t option_messages = 2;
constexpr uint16_t option_own = 3;
constexpr uint16_t option_table_page = 5;
constexpr uint16_t option_port_id = 8;

class port_link {
 public:
  port_link(uint64_t handle, port_target target, const settings& config, port_events& events);
  ~port_link();
  port_link(const port_link&) = delete;
  port_link& operator=(const port_link&) = delete;

  uint64_t handle() const { return handle_; }
  bool up() const { return up_.load(); }

  // The switches are kept and sent again after every reconnect; RAVIX_E_NO_LINK when
  // they could not be sent now.
  int32_t enable_messages(bool own);
  int32_t disable_messages();
  bool messages_enabled(bool& own) const;
  void set_id(uint16_t id);
  int32_t set_option(uint16_t index, uint16_t value);

  // A DIOC device request; the device's status, or a library error.
  int32_t device_request(uint16_t command, const uint16_t* words, std::size_t count,
                         const uint8_t* data, std::size_t length, bytes* response);
  // A packet of any type, answered by the first packet of that type starting with tag.
  int32_t exchange(uint16_t type, const uint8_t* data, std::size_t length, uint16_t tag,
                   bytes& answer);

  // Serialises the calls that go through the table page option.
  std::mutex& paged_calls() { return paged_lock_; }

 private:
  struct pending_request {
    bool done = false;
    int32_t status = 0;
    bytes data;
  };
  struct pending_exchange {
    uint16_t type = 0;
    uint16_t tag = 0;
    bool done = false;
    int32_t status = 0;
    bytes data;
  };

  void run(std::stop_token stop);
  int connect_once(std::stop_token& stop, int& error);
  void serve(int fd, std::stop_token& stop);
  bool send_packet(uint16_t type, const uint8_t* data, std::size_t length);
  bool send_packet(uint16_t type, const bytes& data) { return send_packet(type, data.data(), data.size()); }
  void on_packet(uint16_t type, const uint8_t* payload, std::size_t length);
  void on_host_message(const uint8_t* payload, std::size_t length);
  void fail_waiters();
  int32_t wait_answer(std::unique_lock<std::mutex>& lock, const bool& done);

  const uint64_t handle_;
  const port_target target_;
  const settings config_;
  port_events& events_;

  // Send side: the socket, the cipher's send state and the frame counters.
  std::mutex send_lock_;
  int fd_ = -1;
  std::unique_ptr<devcore::bip::cipher_method> cipher_;
  devcore::bip::frame_counters send_counters_;
  std::atomic<int64_t> last_send_ms_{0};
  bytes frame_;

  // Switches, waiters and message numbering.
  mutable std::mutex state_lock_;
  std::condition_variable answered_;
  bool messages_on_ = false;
  bool own_ = false;
  uint16_t id_ = 0;
  bool connected_ = false;
  uint16_t next_request_id_ = 1;
  std::map<uint16_t, pending_request*> requests_;
  std::list<pending_exchange*> exchanges_;
  std::mutex exchange_lock_;
  std::mutex paged_lock_;

  // Receive side, touched only by the port's thread.
  uint16_t expected_number_ = 0;
  std::optional<host_message> last_delivered_;
  bool first_of_link_ = false;

  std::atomic<bool> up_{false};
  std::mutex wake_lock_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace qardoa::ravix
