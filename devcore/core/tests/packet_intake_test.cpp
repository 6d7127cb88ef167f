#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using bytes = std::vector<uint8_t>;
using test::fake_net_driver;
using test::manual_clock;
using test::utc_seconds;

class PacketIntake : public ::testing::Test {
 protected:
  PacketIntake() : clock_(utc_seconds(2025, 7, 4, 9, 8, 7), 650000) {
    EXPECT_EQ(0, net_init());
    port_ = net_.connect();
  }
  ~PacketIntake() override {
    net_exit();
    test::reset_runtime();
  }

  // The one answer of a packet, or an empty list when none was sent.
  bytes answer_to(int32_t type, const bytes& request, int32_t expected_result = 0) {
    EXPECT_EQ(net_.receive(port_, type, request), expected_result);
    const auto sent = net_.take_sent();
    if (sent.empty()) return {};
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, port_);
    EXPECT_EQ(sent[0].type, type);
    return sent[0].bytes;
  }

  manual_clock clock_;
  test::log_capture log_;
  fake_net_driver net_;
  int32_t port_ = 0;
};

TEST_F(PacketIntake, RuntimeInformationAnswers) {
  struct info_case {
    bytes request;
    bytes answer;
  };
  const info_case cases[] = {
      {{1, 0}, {2, 0, 164, 0, 2, 0, 3, 11, 0, 0, 0xE9, 0x07, 6, 23, 13, 10, 0, 0}},
      {{3, 0}, {4, 0, 0xE9, 0x07, 7, 4, 9, 8, 7, 65}},
      {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {6, 0, 0xFF, 0xFF}},
      {{7, 0}, {8, 0, 'D', 'E', 'V', 'H', 'U', 'B', ' ', '3', '.', '1', '1', 0}},
  };
  for (const info_case& c : cases) EXPECT_EQ(answer_to(1, c.request), c.answer) << int{c.request[0]};
}

TEST_F(PacketIntake, ShortOrUnknownRuntimeRequestsGetNoAnswer) {
  EXPECT_EQ(answer_to(1, {7}, -1), bytes{});
  EXPECT_EQ(answer_to(1, {}, -1), bytes{});
  EXPECT_EQ(answer_to(1, {5, 0, 0, 0, 0, 0, 0, 0, 0}, -1), bytes{});  // code 5 needs 10 bytes
  EXPECT_EQ(answer_to(1, {9, 0}, 0), bytes{});
  EXPECT_EQ(answer_to(3, {1}, -1), bytes{});
  EXPECT_EQ(answer_to(3, {2, 0}, 0), bytes{});
}

TEST_F(PacketIntake, PortInformationCountsPortsAndNamesTheReceivingOne) {
  net_.connect();
  const int32_t third = net_.connect();
  const bytes count = {2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(answer_to(3, {1, 0}), count);
  const auto own = net_.receive(third, 3, {3, 0});
  EXPECT_EQ(own, 0);
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].port, third);
  EXPECT_EQ(sent[0].bytes, (bytes{4, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PacketIntake, KeepAliveIsIgnored) {
  EXPECT_EQ(answer_to(0, {1, 2, 3}), bytes{});
}

// A registered handler and what it was given.
int32_t g_port = 0;
std::string g_data;
int32_t xapi_handler(int32_t port, const void* data, int32_t length) {
  g_port = port;
  g_data.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
  return 42;
}
int32_t other_handler(int32_t, const void*, int32_t) { return 1; }

TEST_F(PacketIntake, TypeWithoutHandlerIsRefusedAndLogged) {
  EXPECT_EQ(answer_to(4000, {1, 2}, -1), bytes{});
  EXPECT_TRUE(log_.contains("net: no handler for type 4000\n"));
}

TEST_F(PacketIntake, OtherTypesGoToTheirFirstHandler) {
  ASSERT_EQ(0, register_handler(33033, xapi_handler));
  ASSERT_EQ(0, register_handler(33033, other_handler));
  EXPECT_EQ(net_.receive(port_, 33033, {'r', 'e', 'q'}), 42);
  EXPECT_EQ(g_port, port_);
  EXPECT_EQ(g_data, "req");
  EXPECT_EQ(0, unregister_handler(33033, xapi_handler));
  EXPECT_EQ(net_.receive(port_, 33033, {'r'}), 1);
  EXPECT_EQ(0, unregister_handler(33033, other_handler));
  EXPECT_EQ(-1, unregister_handler(33033, other_handler));
  EXPECT_EQ(net_.receive(port_, 33033, {'r'}), -1);
  EXPECT_TRUE(log_.contains("net: no handler for type 33033\n"));
}

TEST_F(PacketIntake, HandlerTableHoldsSixtyFour) {
  for (int i = 0; i < packet_handler_slots; ++i) ASSERT_EQ(0, register_handler(1000 + i, other_handler));
  EXPECT_EQ(-1, register_handler(2000, xapi_handler));
  for (int i = 0; i < packet_handler_slots; ++i) ASSERT_EQ(0, unregister_handler(0, other_handler));
  EXPECT_EQ(-1, unregister_handler(0, other_handler));
}

}  // namespace
}  // namespace qardoa::devcore
