#include "devcore/core/xapi_service.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devcore/core/conf_text.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using bytes = std::vector<uint8_t>;

bytes xapi_packet(uint32_t tag, uint32_t mx, uint32_t n, const bytes& data = {}) {
  bytes p(12);
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(tag >> (8 * i));
    p[4 + i] = static_cast<uint8_t>(mx >> (8 * i));
    p[8 + i] = static_cast<uint8_t>(n >> (8 * i));
  }
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// What the test mx objects saw and what they answer.
struct mx_record {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<bytes> calls;  // the data each call got, as long as its length
  int32_t reply_length = 0;
  bool hold = false;
  int running = 0;
};
mx_record g_mx;

int32_t echo_mx(void* data, int32_t length) {
  auto* p = static_cast<uint8_t*>(data);
  std::unique_lock guard(g_mx.lock);
  g_mx.calls.emplace_back(p, p + length);
  ++g_mx.running;
  g_mx.changed.notify_all();
  g_mx.changed.wait(guard, [] { return !g_mx.hold; });
  --g_mx.running;
  // The reply: the request bytes reversed, then as much as the reply length asks.
  const bytes seen = g_mx.calls.back();
  for (int32_t i = 0; i < g_mx.reply_length && i < static_cast<int32_t>(xapi_max_data); ++i)
    p[i] = i < length ? seen[static_cast<std::size_t>(length - 1 - i)] : 0xAB;
  return g_mx.reply_length;
}

constexpr int32_t kEchoMx = 77;

class XapiService : public ::testing::Test {
 protected:
  XapiService() {
    g_mx.calls.clear();
    g_mx.reply_length = 0;
    g_mx.hold = false;
    EXPECT_EQ(0, net_init());
    port_ = net_.connect();
    EXPECT_EQ(0, create_mx(kEchoMx, this, echo_mx));
  }
  ~XapiService() override {
    release();
    exit_xapi();
    delete_mx_owner(this);
    net_exit();
    conf_install_text("");
    test::reset_runtime();
  }

  void release() {
    std::lock_guard guard(g_mx.lock);
    g_mx.hold = false;
    g_mx.changed.notify_all();
  }

  // The one reply to the request; empty when none came.
  bytes reply_to(const bytes& request) {
    EXPECT_EQ(0, net_.receive(port_, packet_type_xapi, request));
    if (!net_.wait_sent(1)) return {};
    const auto sent = net_.take_sent();
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, port_);
    EXPECT_EQ(sent[0].type, packet_type_xapi);
    return sent[0].bytes;
  }

  test::log_capture log_;
  test::fake_net_driver net_;
  int32_t port_ = 0;
};

TEST_F(XapiService, MissingMxRepliesWithItsResult) {
  ASSERT_EQ(0, init_xapi());
  EXPECT_EQ(reply_to(xapi_packet(0x01020304, 200, 3, {9, 9, 9})),
            xapi_packet(0x01020304, 200, 4, {0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(reply_to(xapi_packet(5, 300, 0)), xapi_packet(5, 300, 4, {0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(XapiService, HeaderOnlyRequestCallsTheMxWithItsLength) {
  ASSERT_EQ(0, init_xapi());
  g_mx.reply_length = 2;
  // N = 3 but no data bytes: the mx reads zeros, never bytes of an older request.
  const bytes reply = reply_to(xapi_packet(7, kEchoMx, 3));
  ASSERT_EQ(g_mx.calls.size(), 1u);
  EXPECT_EQ(g_mx.calls[0], (bytes{0, 0, 0}));
  EXPECT_EQ(reply, xapi_packet(7, kEchoMx, 2, {0, 0}));
}

TEST_F(XapiService, ReplyCarriesTheMxOutputAndTheTag) {
  ASSERT_EQ(0, init_xapi());
  g_mx.reply_length = 5;
  EXPECT_EQ(reply_to(xapi_packet(0xCAFE, kEchoMx, 3, {1, 2, 3})),
            xapi_packet(0xCAFE, kEchoMx, 5, {3, 2, 1, 0xAB, 0xAB}));
  EXPECT_EQ(g_mx.calls.at(0), (bytes{1, 2, 3}));
}

TEST_F(XapiService, FullBlockRequestAndReply) {
  ASSERT_EQ(0, init_xapi());
  g_mx.reply_length = static_cast<int32_t>(xapi_max_data);
  const bytes data(xapi_max_data, 0x5A);
  const bytes reply = reply_to(xapi_packet(1, kEchoMx, xapi_max_data, data));
  EXPECT_EQ(reply, xapi_packet(1, kEchoMx, xapi_max_data, data));
}

TEST_F(XapiService, ReplyTooLargeForTheBlockIsAnError) {
  ASSERT_EQ(0, init_xapi());
  g_mx.reply_length = static_cast<int32_t>(xapi_max_data) + 1;
  EXPECT_EQ(reply_to(xapi_packet(1, kEchoMx, 0)), xapi_packet(1, kEchoMx, 4, {0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(log_.contains("xapi: mx 77 reply too large (1013 bytes)\n"));
}

TEST_F(XapiService, MalformedRequestsAreRefusedWithoutReply) {
  ASSERT_EQ(0, init_xapi());
  struct refused_case {
    bytes request;
    const char* line;
  };
  const refused_case cases[] = {
      {bytes(11, 0), "xapi: received packet too small\n"},
      {xapi_packet(1, kEchoMx, 1013, bytes(1013, 1)), "xapi: received packet too large (1025 bytes)\n"},
      {xapi_packet(1, kEchoMx, 1013), "xapi: request data length 1013 outside the block\n"},
      {xapi_packet(1, kEchoMx, 0xFFFFFFFF), "xapi: request data length -1 outside the block\n"},
  };
  for (const refused_case& c : cases) {
    EXPECT_EQ(-1, net_.receive(port_, packet_type_xapi, c.request)) << c.line;
    EXPECT_TRUE(log_.contains(c.line)) << c.line;
  }
  // A request after them is served, so the refused ones left no reply behind.
  EXPECT_EQ(reply_to(xapi_packet(2, 201, 0)), xapi_packet(2, 201, 4, {0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(g_mx.calls.empty());
}

TEST_F(XapiService, RequestsBeyondTheWorkersAreRefusedAtOnce) {
  conf_install_text("[xapi]\nworkers 3\n");
  ASSERT_EQ(0, init_xapi());
  g_mx.hold = true;
  for (uint32_t tag = 1; tag <= 3; ++tag)
    ASSERT_EQ(0, net_.receive(port_, packet_type_xapi, xapi_packet(tag, kEchoMx, 0)));
  EXPECT_EQ(-1, net_.receive(port_, packet_type_xapi, xapi_packet(4, kEchoMx, 0)));
  EXPECT_TRUE(log_.contains("xapi: all 3 workers busy, request refused\n"));
  {
    // The three run at once: a slow mx holds up neither the others nor the port.
    std::unique_lock guard(g_mx.lock);
    EXPECT_TRUE(g_mx.changed.wait_for(guard, std::chrono::seconds(30), [] { return g_mx.running == 3; }));
  }
  release();
  ASSERT_TRUE(net_.wait_sent(3));
  EXPECT_EQ(net_.take_sent().size(), 3u);
  EXPECT_EQ(reply_to(xapi_packet(5, kEchoMx, 0)), xapi_packet(5, kEchoMx, 0));
}

TEST_F(XapiService, DefaultsToSixteenWorkers) {
  ASSERT_EQ(0, init_xapi());
  g_mx.hold = true;
  for (uint32_t tag = 0; tag < xapi_default_workers; ++tag)
    ASSERT_EQ(0, net_.receive(port_, packet_type_xapi, xapi_packet(tag, kEchoMx, 0)));
  EXPECT_EQ(-1, net_.receive(port_, packet_type_xapi, xapi_packet(99, kEchoMx, 0)));
  release();
}

TEST_F(XapiService, ExitServesTakenRequestsAndUnregisters) {
  ASSERT_EQ(0, init_xapi());
  EXPECT_EQ(-1, init_xapi());
  for (uint32_t tag = 1; tag <= 5; ++tag)
    ASSERT_EQ(0, net_.receive(port_, packet_type_xapi, xapi_packet(tag, kEchoMx, 0)));
  EXPECT_EQ(0, exit_xapi());
  EXPECT_EQ(net_.take_sent().size(), 5u);
  EXPECT_EQ(-1, net_.receive(port_, packet_type_xapi, xapi_packet(6, kEchoMx, 0)));
  EXPECT_EQ(-1, exit_xapi());
  // Started again, it serves again.
  ASSERT_EQ(0, init_xapi());
  EXPECT_EQ(reply_to(xapi_packet(7, kEchoMx, 0)), xapi_packet(7, kEchoMx, 0));
}

}  // namespace
}  // namespace qardoa::devcore
