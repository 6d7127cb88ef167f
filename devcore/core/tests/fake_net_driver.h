#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devcore/core/net_drivers.h"

namespace qardoa::devcore::test {

struct sent_packet {
  int32_t port = 0;
  int32_t type = 0;
  std::vector<uint8_t> bytes;
};

// A network driver whose connections are records in memory: it registers
// itself, opens ports on request and records what the runtime sends.
class fake_net_driver {
 public:
  explicit fake_net_driver(const char* name = "fake");
  ~fake_net_driver();
  fake_net_driver(const fake_net_driver&) = delete;
  fake_net_driver& operator=(const fake_net_driver&) = delete;

  net_driver& descriptor() { return driver_; }
  // A new connection from the peer; its port number, or -1.
  int32_t connect(const std::string& peer = "127.0.0.1:40001");
  // Runs the connection's packet through the runtime's intake.
  int32_t receive(int32_t port, int32_t type, const std::vector<uint8_t>& bytes);

  std::vector<sent_packet> sent() const;
  std::vector<sent_packet> take_sent();
  // Waits until at least count packets were sent; false at the limit.
  bool wait_sent(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));
  void set_send_result(int32_t result);

  int init_calls = 0;
  int exit_calls = 0;
  int poll_calls = 0;
  int32_t init_result = 0;
  std::vector<std::string> conf_words;
  // Runs after each packet is recorded, on the sending thread, as a driver
  // that reacts to its own traffic (closing the connection, say).
  std::function<void(int32_t port)> after_send;

 private:
  struct connection {
    fake_net_driver* owner = nullptr;
    int32_t port = 0;
    std::string peer;
  };

  static int32_t send_entry(void* priv, int32_t type, const void* data, int32_t length);
  static int32_t port_name_entry(void* priv, char* buf, int32_t size, int32_t form);

  net_driver driver_{};
  mutable std::mutex lock_;
  std::condition_variable sent_changed_;
  std::vector<sent_packet> sent_;
  int32_t send_result_ = 0;
  std::vector<std::unique_ptr<connection>> connections_;
};

// The one fake driver whose entries (which get no context) report to it.
fake_net_driver* current_fake_net();

}  // namespace qardoa::devcore::test
