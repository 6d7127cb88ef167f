#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devcore/core/event_handlers.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::fake_net_driver;
using test::manual_clock;
using test::utc_seconds;

class NetPorts : public ::testing::Test {
 protected:
  NetPorts() : clock_(utc_seconds(2025, 3, 1, 8, 0, 0)) { EXPECT_EQ(0, net_init()); }
  ~NetPorts() override {
    net_exit();
    test::reset_runtime();
  }

  manual_clock clock_;
  test::log_capture log_;
  fake_net_driver net_;
};

TEST_F(NetPorts, NumbersComeBackAsLateAsPossibleWithANewGeneration) {
  EXPECT_EQ(net_.connect(), 1);
  EXPECT_EQ(net_.connect(), 2);
  EXPECT_EQ(net_.connect(), 3);
  EXPECT_TRUE(log_.contains("net: port 3 created\n"));
  ASSERT_EQ(0, delete_port(1));
  EXPECT_EQ(net_.connect(), 4);
  for (int32_t expected = 5; expected <= 254; ++expected) ASSERT_EQ(net_.connect(), expected);
  EXPECT_EQ(net_.connect(), 257);  // slot 1, after every other free slot
  EXPECT_EQ(net_.connect(), -1);   // 254 ports in use: the table is full
  EXPECT_EQ(get_port_driver(1), nullptr);
  EXPECT_EQ(get_port_driver(257), &net_.descriptor());
}

TEST_F(NetPorts, StaleAndInvalidNumbersFindNothing) {
  const int32_t port = net_.connect();
  ASSERT_EQ(0, delete_port(port));
  EXPECT_EQ(-1, delete_port(port));
  EXPECT_TRUE(log_.contains("net: delete_port(1): invalid id\n"));
  for (const int32_t n : {0, -5, 255, 511, port, port + 256}) {
    EXPECT_EQ(get_port_flags(n), 0u) << n;
    EXPECT_EQ(set_port_flags(n, 9), 0u) << n;
    EXPECT_EQ(set_port_option(n, 2, 1), 0) << n;
    EXPECT_EQ(get_port_driver(n), nullptr) << n;
    int64_t time = 77;
    EXPECT_EQ(get_port_stime(n, &time), -1) << n;
    EXPECT_EQ(time, 0) << n;
    EXPECT_EQ(net_send(n, 5, "x", 1), -1) << n;
  }
  EXPECT_TRUE(log_.contains("net_send: port=0 id=511\n"));
}

TEST_F(NetPorts, OptionsOutsideZeroToFifteenAreNeitherStoredNorRead) {
  const int32_t port = net_.connect();
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(get_port_option(port, i), 0u) << i;
  EXPECT_EQ(set_port_option(port, 15, 99), 1);
  EXPECT_EQ(get_port_option(port, 15), 99u);
  EXPECT_EQ(set_port_option(port, 16, 5), 0);
  EXPECT_EQ(set_port_option(port, -1, 5), 0);
  EXPECT_EQ(get_port_option(port, 16), 0u);
  for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(get_port_option(port, i), 0u) << i;
}

TEST_F(NetPorts, FlagsNameDriverAndStartTimeOfAPort) {
  const int32_t port = net_.connect("192.0.2.7:5100");
  EXPECT_EQ(set_port_flags(port, 0x30), 0u);
  EXPECT_EQ(set_port_flags(port, 0x31), 0x30u);
  EXPECT_EQ(get_port_flags(port), 0x31u);
  char name[64] = {};
  EXPECT_EQ(get_port_name(port, name, sizeof name, 1), 14);
  EXPECT_STREQ(name, "192.0.2.7:5100");
  EXPECT_EQ(get_port_name(port, name, sizeof name, 0), -1);  // no raw form in this driver
  int64_t time = 0;
  EXPECT_EQ(get_port_stime(port, &time), 0);
  EXPECT_EQ(time, utc_seconds(2025, 3, 1, 8, 0, 0));
  // A reused record starts clean.
  ASSERT_EQ(0, delete_port(port));
  for (int i = 0; i < 253; ++i) net_.connect();
  const int32_t again = net_.connect();
  EXPECT_EQ(again, port + 256);
  EXPECT_EQ(get_port_flags(again), 0u);
}

TEST_F(NetPorts, EnumWalksNewestFirstAndStopsAtTheCallback) {
  for (int i = 0; i < 4; ++i) net_.connect();
  struct walk {
    std::vector<int32_t> seen;
  } w;
  const auto second_stops = [](int32_t port, void* context) -> int32_t {
    auto& v = static_cast<walk*>(context)->seen;
    v.push_back(port);
    return v.size() == 2 ? 1 : 0;
  };
  EXPECT_EQ(enum_ports(second_stops, &w), 3);
  EXPECT_EQ(w.seen, (std::vector<int32_t>{4, 3}));
  w.seen.clear();
  const auto never = [](int32_t port, void* context) -> int32_t {
    static_cast<walk*>(context)->seen.push_back(port);
    return 0;
  };
  EXPECT_EQ(enum_ports(never, &w), 0);
  EXPECT_EQ(w.seen, (std::vector<int32_t>{4, 3, 2, 1}));
}

TEST_F(NetPorts, SendGoesToTheDriverAndItsErrorsAreLoggedAndReturned) {
  const int32_t port = net_.connect();
  EXPECT_EQ(0, net_send(port, 33, "abc", 3));
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].port, port);
  EXPECT_EQ(sent[0].type, 33);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));

  net_.set_send_result(12);
  EXPECT_EQ(12, net_send(port, 33, "abc", 3));
  EXPECT_TRUE(log_.contains("(1), priv=0x"));
  EXPECT_TRUE(log_.contains(", 33, 3)\n"));
}

// Every port of this driver carries its own number as priv, so a packet sent
// to one number and handed to the priv of another is seen.
thread_local int32_t t_sending_to = 0;
std::atomic<int> g_misdelivered{0};
std::atomic<int> g_delivered{0};
int32_t checking_send(void* priv, int32_t, const void*, int32_t) {
  if (reinterpret_cast<intptr_t>(priv) == t_sending_to)
    ++g_delivered;
  else
    ++g_misdelivered;
  return 0;
}
net_driver g_checking_driver = {"checking", nullptr, nullptr, nullptr, nullptr,
                                checking_send, nullptr, nullptr, 0};

void* priv_of(int32_t port) { return reinterpret_cast<void*>(static_cast<intptr_t>(port)); }

TEST_F(NetPorts, SendNeverReachesTheConnectionThatReusedADeletedPortsRecord) {
  // One free record only, so each new port takes the record just freed.
  for (int32_t i = 1; i < port_table_size - 1; ++i)
    ASSERT_EQ(create_port(&g_checking_driver, priv_of(i)), i);
  std::atomic<int32_t> current{port_table_size - 1};
  ASSERT_EQ(create_port(&g_checking_driver, priv_of(current)), current);
  g_misdelivered = 0;
  g_delivered = 0;
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t)
    senders.emplace_back([&] {
      while (!stop) {
        t_sending_to = current.load();
        net_send(t_sending_to, 9, "x", 1);
      }
    });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until && g_misdelivered == 0) {
    const int32_t old = current;
    const int32_t next = static_cast<int32_t>((static_cast<uint32_t>(old) + 256) & 0x7FFFFFFFu);
    ASSERT_EQ(delete_port(old), 0);
    ASSERT_EQ(create_port(&g_checking_driver, priv_of(next)), next);
    current = next;
  }
  stop = true;
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(g_misdelivered, 0);
  EXPECT_GT(g_delivered, 0);
}

TEST_F(NetPorts, SendThroughADriverWithoutSendIsRefused) {
  net_driver mute{};
  mute.name = "mute";
  const int32_t port = create_port(&mute, nullptr);
  ASSERT_GT(port, 0);
  EXPECT_EQ(-1, net_send(port, 1, "x", 1));
  EXPECT_TRUE(log_.contains("net_send: driver.send=0\n"));
  EXPECT_EQ(-1, get_port_name(port, nullptr, 0, 1));
  delete_port(port);
}

TEST_F(NetPorts, ExitStopsActiveDriversAndDropsThePortTable) {
  const int32_t port = net_.connect();
  EXPECT_EQ(net_.init_calls, 1);
  net_poll();
  EXPECT_EQ(net_.poll_calls, 1);
  EXPECT_EQ(0, net_exit());
  EXPECT_EQ(net_.exit_calls, 1);
  EXPECT_EQ(log_.lines().back(), "net_exit() done.");
  EXPECT_TRUE(log_.contains("net exit fake\n"));
  EXPECT_EQ(get_port_driver(port), nullptr);
  EXPECT_EQ(net_.connect(), -1);
  net_poll();
  EXPECT_EQ(net_.poll_calls, 1);  // inactive after exit
}

TEST_F(NetPorts, ConfFindsTheDriverByNameInAnyCase) {
  const char* words[] = {"FAKE", "-k", "window", nullptr};
  EXPECT_EQ(0, net_conf(words));
  EXPECT_EQ(net_.conf_words, (std::vector<std::string>{"-k", "window"}));
  const char* unknown[] = {"bip", nullptr};
  EXPECT_EQ(-1, net_conf(unknown));
  const char* none[] = {nullptr};
  EXPECT_EQ(-1, net_conf(none));
}

TEST_F(NetPorts, RegistryKeepsOneSlotPerDriver) {
  net_driver other{};
  const int32_t slot = register_net(&other);
  EXPECT_GT(slot, 0);
  EXPECT_EQ(register_net(&other), slot);
  EXPECT_EQ(register_net(&net_.descriptor()), 0);
  EXPECT_EQ(0, unregister_net(&other));
  EXPECT_EQ(-1, unregister_net(&other));
}

// A failing first driver leaves the later ones alone and no port table.
int g_second_inits = 0;
int32_t failing_init() { return 3; }
int32_t counting_init() {
  ++g_second_inits;
  return 0;
}

TEST(NetInit, FailingDriverEndsInitWithoutPortTable) {
  test::log_capture log;
  test::reset_runtime();
  net_driver first{};
  first.name = "first";
  first.init = failing_init;
  net_driver second{};
  second.name = "second";
  second.init = counting_init;
  ASSERT_EQ(register_net(&first), 0);
  ASSERT_EQ(register_net(&second), 1);
  EXPECT_EQ(-1, net_init());
  EXPECT_EQ(g_second_inits, 0);
  EXPECT_EQ(second.active, 0);
  EXPECT_EQ(-1, create_port(&second, nullptr));
  unregister_net(&first);
  unregister_net(&second);
}

// Port events reach the handlers of their type and of type 0, newest first.
std::vector<std::string> g_events;
void handler_a(int32_t type, int32_t code, intptr_t value) {
  g_events.push_back("a " + std::to_string(type) + " " + std::to_string(code) + " " +
                     std::to_string(value));
}
void handler_b(int32_t, int32_t code, intptr_t) { g_events.push_back("b " + std::to_string(code)); }
void handler_any(int32_t, int32_t code, intptr_t) {
  g_events.push_back("any " + std::to_string(code));
}
void handler_other(int32_t, int32_t, intptr_t) { g_events.push_back("other"); }

TEST_F(NetPorts, PortEventsReachTheirHandlersNewestFirst) {
  g_events.clear();
  void* a = register_event_handler(event_port, handler_a, nullptr);
  void* b = register_event_handler(event_port, handler_b, nullptr);
  void* any = register_event_handler(0, handler_any, nullptr);
  void* other = register_event_handler(7, handler_other, nullptr);
  ASSERT_TRUE(a && b && any && other);
  const int32_t port = net_.connect();
  EXPECT_EQ(g_events, (std::vector<std::string>{"any 1", "b 1", "a 1 1 1"}));
  g_events.clear();
  ASSERT_EQ(0, delete_port(port));
  EXPECT_EQ(g_events, (std::vector<std::string>{"any 0", "b 0", "a 1 0 1"}));
  for (void* h : {a, b, any, other}) EXPECT_EQ(0, unregister_event_handler(h));
  EXPECT_EQ(-1, unregister_event_handler(b));
  g_events.clear();
  net_.connect();
  EXPECT_TRUE(g_events.empty());
}

// During the deletion event the port is still found by number but no longer
// listed.
int32_t g_listed = 0;
bool g_found_during_event = false;
int32_t count_listed(int32_t, void*) {
  ++g_listed;
  return 0;
}
void look_at_deleted(int32_t, int32_t code, intptr_t value) {
  if (code != port_event_deleted) return;
  g_found_during_event = get_port_driver(static_cast<int32_t>(value)) != nullptr;
  g_listed = 0;
  enum_ports(count_listed, nullptr);
}

TEST_F(NetPorts, DeletedPortIsFoundButNotListedDuringItsEvent) {
  net_.connect();
  const int32_t port = net_.connect();
  void* h = register_event_handler(event_port, look_at_deleted, nullptr);
  ASSERT_EQ(0, delete_port(port));
  unregister_event_handler(h);
  EXPECT_TRUE(g_found_during_event);
  EXPECT_EQ(g_listed, 1);
  EXPECT_TRUE(log_.contains("net: port 2 deleted (priv=0x"));
}

}  // namespace
}  // namespace qardoa::devcore
