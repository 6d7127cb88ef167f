// A real device runtime for the tests of ravix.so and of its users: devhost as a child
// process on a free port of 127.0.0.1 with the simulator plug-in, and the simulator's
// control through ravix.so itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/testing/child_process.h"
#include "platform/ravix/ravix.h"

namespace qardoa::ravix::test {

using bytes = std::vector<uint8_t>;

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A free port of 127.0.0.1 for the socket type (SOCK_STREAM, SOCK_DGRAM).
uint16_t free_port(int type);
// The text of the devhub.log files under a runtime's log folder.
std::string devhub_log(const std::string& folder);
void write_text(const std::string& path, const std::string& text);

class devhost_runtime {
 public:
  // window: host messages per burst (the transport's "window" setting).
  explicit devhost_runtime(int window = 1);
  ~devhost_runtime();
  devhost_runtime(const devhost_runtime&) = delete;
  devhost_runtime& operator=(const devhost_runtime&) = delete;

  // Starts the process and waits until its transport listens; false when it did not.
  bool start();
  void kill();
  uint16_t tcp_port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string log() const;

 private:
  std::string dir_;
  uint16_t port_ = 0;
  qardoa::test::ChildProcess child_;
};

// A port of ravix.so to the runtime, deleted with the object.
class runtime_port {
 public:
  explicit runtime_port(const std::string& address);
  ~runtime_port();
  runtime_port(const runtime_port&) = delete;
  runtime_port& operator=(const runtime_port&) = delete;
  uint64_t handle() const { return handle_; }
  bool wait_up(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  uint64_t handle_ = 0;
};

// The simulator's control, on one port.
class simulator {
 public:
  explicit simulator(uint64_t port) : port_(port) {}
  // The number of messages queued, or a negative result.
  int32_t inject(uint32_t repeat, uint64_t tag, const std::vector<uint16_t>& address,
                 const bytes& data);
  int32_t answer(int16_t status, bool silent = false, uint8_t flag = 0);
  // The last device request: command, address words, data.
  struct request {
    uint16_t command = 0;
    std::vector<uint16_t> address;
    bytes data;
  };
  request last();
  // The device requests since the previous call, oldest first.
  std::vector<request> history();
  int32_t drop();

 private:
  int32_t control(uint16_t command, const bytes& data, bytes* response = nullptr);
  uint64_t port_;
};

// The address of a simulated device: the simulator's type, then node.
ravix_addr_t device_address(uint16_t node);

}  // namespace qardoa::ravix::test
