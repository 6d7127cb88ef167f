#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devcore/core/tests/test_support.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/plugin_state.h"

namespace qardoa::devcore::netnode::test {

using devcore::test::log_capture;
using devcore::test::temp_dir;

// A freshly loaded plug-in with a small device pool, a log in a fresh folder
// and a generator with a known state.
class netnode_test : public ::testing::Test {
 protected:
  explicit netnode_test(std::size_t pool = 64);
  ~netnode_test() override;

  device_table& table() { return *state().table; }
  // The log lines (without their time prefixes) that contain the part.
  std::vector<std::string> lines_with(const std::string& part) const;

  log_capture log_;
};

// A key file with the entry, mode 0600 unless told.
void write_key_file(const std::string& folder, const std::string& text, unsigned mode = 0600);

key16 key_of(uint8_t first);

// A port of 127.0.0.1 that was free a moment ago (SOCK_DGRAM or SOCK_STREAM).
uint16_t free_port(int type);

}  // namespace qardoa::devcore::netnode::test

#include <memory>
#include <utility>

#include "devcore/core/dioc.h"
#include "devcore/core/tests/fake_net_driver.h"

namespace qardoa::devcore::netnode::test {

using bytes = std::vector<uint8_t>;

// A plug-in with a host on a master port of an in-memory network driver, the
// packet buffer pool, and a wall clock the test moves by hand.
class netnode_host_test : public netnode_test {
 protected:
  netnode_host_test();
  ~netnode_host_test() override;

  // A registered device in session, with a session key of its own.
  netnode_device& session_device(uint32_t id);
  // The datagrams queued for sending, oldest first; their buffers go back.
  std::vector<bytes> take_datagrams();
  // A request of the host, answered on the host's port.
  ::rcb* make_rcb(uint16_t req_id);

  struct host_traffic {
    std::vector<bytes> reports;                        // host messages, confirmed
    std::vector<std::pair<uint16_t, uint16_t>> answers;  // request id, status
  };
  host_traffic take_host();

  void host_link(bool up);
  void advance_ms(int64_t ms) { devcore::test::manual_clock::advance_ms(ms); }

  devcore::test::manual_clock clock_{1800000000};
  devcore::test::fake_net_driver net_;
  int32_t port_ = 0;
};

}  // namespace qardoa::devcore::netnode::test
