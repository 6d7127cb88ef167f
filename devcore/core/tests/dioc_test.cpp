#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devcore/core/dev_drivers.h"
#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using bytes = std::vector<uint8_t>;
using test::fake_net_driver;

void dioc_put16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// A sub-code 1 request with its total length filled in.
bytes request_packet(int id, int cmd, const bytes& data, const std::vector<int>& address) {
  bytes p;
  dioc_put16(p, 0);
  dioc_put16(p, 1);
  dioc_put16(p, id);
  dioc_put16(p, cmd);
  dioc_put16(p, static_cast<int>(data.size()));
  p.insert(p.end(), data.begin(), data.end());
  for (const int w : address) dioc_put16(p, w);
  p[0] = static_cast<uint8_t>(p.size() & 0xFF);
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  return p;
}

bytes response_packet(int id, int status, const bytes& data) {
  bytes p;
  dioc_put16(p, 10 + static_cast<int>(data.size()));
  dioc_put16(p, 2);
  dioc_put16(p, id);
  dioc_put16(p, status);
  dioc_put16(p, static_cast<int>(data.size()));
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// A device driver of type 21 that keeps the blocks it is given, or refuses
// them with dioc_result.
struct fake_dev {
  static inline std::vector<rcb*> taken;
  static inline int32_t dioc_result = 0;
  static inline int init_calls = 0;
  static inline int exit_calls = 0;
  static inline int poll_calls = 0;
  static inline int32_t init_result = 0;
  static inline std::vector<std::string> conf_words;

  static int32_t init() {
    ++init_calls;
    return init_result;
  }
  static void exit() { ++exit_calls; }
  static void poll() { ++poll_calls; }
  static int32_t conf(const char* const* words) {
    conf_words.clear();
    for (; *words; ++words) conf_words.emplace_back(*words);
    return 0;
  }
  static int32_t dioc(rcb* r) {
    if (dioc_result == 0) taken.push_back(r);
    return dioc_result;
  }
  static void reset() {
    taken.clear();
    dioc_result = 0;
    init_calls = exit_calls = poll_calls = 0;
    init_result = 0;
    conf_words.clear();
  }
};

dev_driver make_driver(const char* name, int32_t type) {
  dev_driver d{};
  d.name = name;
  d.type = type;
  d.init = fake_dev::init;
  d.exit = fake_dev::exit;
  d.poll = fake_dev::poll;
  d.conf = fake_dev::conf;
  d.dioc = fake_dev::dioc;
  return d;
}

class Dioc : public ::testing::Test {
 protected:
  Dioc() {
    fake_dev::reset();
    hmsg_use_manual_ticks(true);
    EXPECT_EQ(0, net_init());
    port_ = net_.connect();
    EXPECT_EQ(0, register_dev(&driver_));
    const char* words[] = {"NetNode", "-x", nullptr};
    EXPECT_EQ(0, dev_conf(words));
    EXPECT_EQ(0, dev_init());
  }
  ~Dioc() override {
    for (rcb* r : fake_dev::taken) complete_rcb(r, 0);
    dev_exit();
    unregister_dev(&driver_);
    net_exit();
    test::reset_runtime();
  }

  // Through the intake, as the port's driver hands packets over.
  int32_t receive(const bytes& packet) { return net_.receive(port_, packet_type_dioc, packet); }

  test::log_capture log_;
  fake_net_driver net_;
  dev_driver driver_ = make_driver("netnode", 21);
  int32_t port_ = 0;
};

TEST_F(Dioc, RequestReachesTheDriverAndItsCompletionIsAnswered) {
  ASSERT_EQ(0, receive(request_packet(0x1234, 0x0203, {9, 8, 7}, {2, 21, 5})));
  ASSERT_EQ(fake_dev::taken.size(), 1u);
  rcb* r = fake_dev::taken[0];
  fake_dev::taken.clear();
  EXPECT_EQ(r->port, port_);
  EXPECT_EQ(r->req_id, 0x1234);
  EXPECT_EQ(r->cmd, 0x0203);
  ASSERT_EQ(r->data_size, 3);
  EXPECT_EQ(bytes(r->data, r->data + 3), (bytes{9, 8, 7}));
  EXPECT_EQ(r->addr[0], 2);
  EXPECT_EQ(r->addr[1], 21);
  EXPECT_EQ(r->addr[2], 5);
  EXPECT_EQ(r->link[0], nullptr);
  EXPECT_EQ(r->done, 0);
  EXPECT_TRUE(net_.sent().empty());

  r->resp_data = static_cast<uint8_t*>(std::malloc(4));
  std::memcpy(r->resp_data, "\x01\x02\x03\x04", 4);
  r->resp_size = 4;
  complete_rcb(r, 0x10007);  // the low 16 bits go on the wire
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, packet_type_dioc);
  EXPECT_EQ(sent[0].bytes, response_packet(0x1234, 7, {1, 2, 3, 4}));
}

TEST_F(Dioc, RefusingDriverMakesTheHostReceiveItsStatus) {
  fake_dev::dioc_result = 5;
  EXPECT_EQ(-1, receive(request_packet(77, 1, {}, {1, 21})));
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, response_packet(77, 5, {}));
  EXPECT_TRUE(log_.contains("dioc: 'netnode' refused: 5\n"));
}

TEST_F(Dioc, UnroutableRequestsAreAnsweredAtOnce) {
  dev_driver no_dioc = make_driver("plain", 30);
  no_dioc.dioc = nullptr;
  ASSERT_GE(register_dev(&no_dioc), 0);
  const char* words[] = {"plain", nullptr};
  ASSERT_EQ(0, dev_conf(words));

  struct route_case {
    std::vector<int> address;
    int status;
    const char* line;
  };
  const route_case cases[] = {
      {{0}, 134, "dioc: bad address (too short)\n"},
      {{1, 22}, 142, "dioc: unknown device type: 22\n"},
      {{1, -3}, 142, "dioc: unknown device type: -3\n"},
      {{1, 30}, 142, "dioc: device does not support dioc calls\n"},
  };
  int id = 1;
  for (const route_case& c : cases) {
    EXPECT_EQ(-1, receive(request_packet(id, 1, {1}, c.address))) << c.line;
    const auto sent = net_.take_sent();
    ASSERT_EQ(sent.size(), 1u) << c.line;
    EXPECT_EQ(sent[0].bytes, response_packet(id, c.status, {})) << c.line;
    EXPECT_TRUE(log_.contains(c.line)) << c.line;
    ++id;
  }
  EXPECT_TRUE(fake_dev::taken.empty());
  unregister_dev(&no_dioc);
}

TEST_F(Dioc, ResponseLengthWithoutDataSendsNothing) {
  ASSERT_EQ(0, receive(request_packet(3, 1, {}, {1, 21})));
  rcb* r = fake_dev::taken.at(0);
  fake_dev::taken.clear();
  r->resp_size = 3;
  complete_rcb(r, 0);
  EXPECT_TRUE(net_.sent().empty());
  EXPECT_TRUE(log_.contains(" resp_size = 3, resp_data = 0\n"));
}

TEST_F(Dioc, ResponseTooLongForItsLengthFieldSendsNothing) {
  ASSERT_EQ(0, receive(request_packet(3, 1, {}, {1, 21})));
  rcb* r = fake_dev::taken.at(0);
  fake_dev::taken.clear();
  r->resp_size = dioc_max_response + 1;
  r->resp_data = static_cast<uint8_t*>(std::calloc(1, static_cast<std::size_t>(r->resp_size)));
  complete_rcb(r, 0);
  EXPECT_TRUE(net_.sent().empty());
  EXPECT_TRUE(log_.contains(" resp_size = 65526 out of range\n"));
}

TEST_F(Dioc, LargestResponseGoesOut) {
  ASSERT_EQ(0, receive(request_packet(3, 1, {}, {1, 21})));
  rcb* r = fake_dev::taken.at(0);
  fake_dev::taken.clear();
  r->resp_size = dioc_max_response;
  r->resp_data = static_cast<uint8_t*>(std::calloc(1, static_cast<std::size_t>(r->resp_size)));
  complete_rcb(r, 0);
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].bytes.size(), 65535u);
  EXPECT_EQ(sent[0].bytes[0], 0xFF);
  EXPECT_EQ(sent[0].bytes[1], 0xFF);
}

// Each packet lies in a buffer of exactly its size, so a read past it is a
// sanitizer report.
TEST_F(Dioc, MalformedPacketsAreDroppedWithoutAnswer) {
  const bytes good = request_packet(1, 1, {5, 6}, {1, 21});
  struct bad_case {
    const char* what;
    bytes packet;
  };
  std::vector<bad_case> cases = {
      {"three bytes", {4, 0, 1}},
      {"length above the bytes received", bytes(good.begin(), good.end() - 1)},
      {"total below the header", {2, 0, 1, 0}},
      {"request without its fixed fields", {8, 0, 1, 0, 1, 0, 1, 0}},
      {"no room for the address count", request_packet(1, 1, {5, 6}, {})},
      {"negative address count", request_packet(1, 1, {5, 6}, {-1, 21})},
      {"address longer than the packet", request_packet(1, 1, {5, 6}, {3, 21})},
  };
  bytes oversized_data = good;
  oversized_data[8] = 200;  // data length beyond the total
  cases.push_back({"data longer than the packet", oversized_data});
  bytes short_total = good;
  short_total.push_back(0);
  short_total[0] = static_cast<uint8_t>(good.size() - 1);  // the address ends past the total
  cases.push_back({"address beyond the total length", short_total});
  bytes confirm_short = {6, 0, 4, 0, 0, 0};
  cases.push_back({"short confirmation", confirm_short});
  bytes option_short = {7, 0, 5, 0, 2, 0, 1};
  cases.push_back({"short port option", option_short});

  for (const bad_case& c : cases) {
    const bytes exact = c.packet;
    EXPECT_EQ(-1, net_.receive(port_, packet_type_dioc, exact)) << c.what;
  }
  EXPECT_TRUE(net_.sent().empty());
  EXPECT_TRUE(fake_dev::taken.empty());
}

TEST_F(Dioc, OtherSubCodesAreIgnored) {
  for (const int sub : {0, 2, 3, 6, 999}) {
    bytes p;
    dioc_put16(p, 4);
    dioc_put16(p, sub);
    EXPECT_EQ(0, receive(p)) << sub;
  }
  EXPECT_TRUE(net_.sent().empty());
}

TEST_F(Dioc, BytesAfterTheTotalLengthAreNotRead) {
  bytes p = request_packet(9, 4, {1}, {1, 21});
  p.push_back(0xEE);  // a trailing byte the length does not count
  ASSERT_EQ(0, receive(p));
  ASSERT_EQ(fake_dev::taken.size(), 1u);
  EXPECT_EQ(fake_dev::taken[0]->data_size, 1);
}

// Driver start and stop.
class DevDrivers : public ::testing::Test {
 protected:
  DevDrivers() {
    fake_dev::reset();
    hmsg_use_manual_ticks(true);
  }
  ~DevDrivers() override {
    dev_exit();
    unregister_dev(&a_);
    unregister_dev(&b_);
    test::reset_runtime();
  }
  test::log_capture log_;
  dev_driver a_ = make_driver("alpha", 21);
  dev_driver b_ = make_driver("beta", 22);
};

TEST_F(DevDrivers, ConfLogsItsWordsAndFindsTheDriverInAnyCase) {
  ASSERT_EQ(register_dev(&a_), 0);
  const char* words[] = {"ALPHA", "-p", "40000", nullptr};
  EXPECT_EQ(0, dev_conf(words));
  EXPECT_EQ(fake_dev::conf_words, (std::vector<std::string>{"-p", "40000"}));
  EXPECT_EQ(a_.flags, dev_flag_configured);
  const auto lines = log_.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"dev_conf parameters:", "dev_conf[0]: 'ALPHA'",
                                      "dev_conf[1]: '-p'", "dev_conf[2]: '40000'"}));

  const char* unknown[] = {"gamma", nullptr};
  EXPECT_EQ(-1, dev_conf(unknown));
  EXPECT_TRUE(log_.contains("dev_conf(): not found 'gamma'\n"));
  a_.conf = nullptr;
  EXPECT_EQ(-1, dev_conf(words));
  EXPECT_TRUE(log_.contains("dev_conf(): not conf 'ALPHA'\n"));
  const char* empty[] = {nullptr};
  EXPECT_EQ(-1, dev_conf(empty));
}

TEST_F(DevDrivers, InitStartsOnlyConfiguredDriversOnce) {
  ASSERT_EQ(register_dev(&a_), 0);
  ASSERT_EQ(register_dev(&b_), 1);
  const char* words[] = {"alpha", nullptr};
  ASSERT_EQ(0, dev_conf(words));
  EXPECT_EQ(0, dev_init());
  EXPECT_EQ(fake_dev::init_calls, 1);
  EXPECT_EQ(a_.flags, dev_flag_configured | dev_flag_started);
  EXPECT_EQ(b_.flags, 0);
  EXPECT_TRUE(log_.contains("dev init alpha: 0\n"));
  EXPECT_EQ(0, dev_init());
  EXPECT_EQ(fake_dev::init_calls, 1);

  dev_poll();
  EXPECT_EQ(fake_dev::poll_calls, 1);
  EXPECT_EQ(0, dev_exit());
  EXPECT_EQ(fake_dev::exit_calls, 1);
  EXPECT_TRUE(log_.contains("dev exit alpha\n"));
  EXPECT_EQ(log_.lines().back(), "dev_exit() done.");
  dev_poll();
  EXPECT_EQ(fake_dev::poll_calls, 1);  // nothing until configured again
}

TEST_F(DevDrivers, FailedInitStaysConfiguredAndIsTriedAgain) {
  ASSERT_EQ(register_dev(&a_), 0);
  const char* words[] = {"alpha", nullptr};
  ASSERT_EQ(0, dev_conf(words));
  fake_dev::init_result = 4;
  dev_init();
  EXPECT_EQ(a_.flags, dev_flag_configured);
  EXPECT_TRUE(log_.contains("dev init alpha: 4\n"));
  fake_dev::init_result = 0;
  dev_init();
  EXPECT_EQ(fake_dev::init_calls, 2);
  EXPECT_EQ(a_.flags, dev_flag_configured | dev_flag_started);
}

TEST_F(DevDrivers, RegistryTakesDuplicatesAndEndsWalksAtTheFirstGap) {
  EXPECT_EQ(register_dev(&a_), 0);
  EXPECT_EQ(register_dev(&a_), 1);
  EXPECT_EQ(register_dev(&b_), 2);
  EXPECT_EQ(0, unregister_dev(&a_));  // the first slot holding it
  const char* words[] = {"beta", nullptr};
  EXPECT_EQ(-1, dev_conf(words));  // behind the gap at slot 0
  EXPECT_EQ(register_dev(&b_), 0);
  EXPECT_EQ(0, unregister_dev(&a_));
  EXPECT_EQ(-1, unregister_dev(&a_));
  EXPECT_EQ(-1, unregister_dev(nullptr));
  unregister_dev(&b_);
}

}  // namespace
}  // namespace qardoa::devcore
