#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/le_bytes.h"
#include "platform/ravix/ravix.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/ravix/tests/simulator_protocol.h"

namespace qardoa::ravix::test {
namespace {

using namespace std::chrono_literals;
constexpr uint16_t kSimType = sim::device_type;

struct notice {
  uint64_t port;
  int32_t event;
  int32_t arg;
};
std::mutex g_notices_lock;
std::vector<notice> g_notices;

void record_notice(uint64_t port, int32_t event, int32_t arg, const char*, int32_t, int32_t) {
  std::lock_guard lock(g_notices_lock);
  g_notices.push_back({port, event, arg});
}

int notices_of(uint64_t port, int32_t arg) {
  std::lock_guard lock(g_notices_lock);
  int n = 0;
  for (const notice& e : g_notices) n += e.port == port && e.event == 1 && e.arg == arg;
  return n;
}

struct taken {
  uint64_t port = 0;
  ravix_addr_t address{};
  bytes data;
  ravix_stamp_t stamp{};
  uint32_t ipv4 = 0;
};

std::vector<taken> take_all() {
  std::vector<taken> out;
  for (;;) {
    taken t;
    uint8_t buffer[2048];
    int32_t length = sizeof buffer;
    if (ravix_get_message_ex(&t.port, &t.address, buffer, &length, &t.stamp, &t.ipv4) != 0) break;
    t.data.assign(buffer, buffer + length);
    out.push_back(t);
  }
  return out;
}

uint32_t index_of(const taken& t) { return t.data.size() >= 4 ? devcore::get_le32(t.data.data()) : ~0u; }

// One runtime and one port to it, with the notices recorded.
class RavixLink : public ::testing::Test {
 protected:
  void SetUp() override {
    take_all();
    ravix_set_notification(record_notice);
    ASSERT_TRUE(runtime_.start()) << runtime_.log();
    port_ = std::make_unique<runtime_port>(runtime_.address());
    ASSERT_NE(port_->handle(), 0u);
    ASSERT_TRUE(port_->wait_up());
  }
  void TearDown() override {
    port_.reset();
    take_all();
  }
  uint64_t port() const { return port_->handle(); }

  devhost_runtime runtime_;
  std::unique_ptr<runtime_port> port_;
};

TEST_F(RavixLink, TheRuntimeTellsItsIdentityVersionAndClock) {
  EXPECT_EQ(ravix_get_version(), 1301);
  char id[256];
  ASSERT_EQ(ravix_query_device_id(port(), id, sizeof id), 0);
  EXPECT_STREQ(id, "DEVHUB 3.11");
  char small[4];
  ASSERT_EQ(ravix_query_device_id(port(), small, sizeof small), 0);
  EXPECT_STREQ(small, "DEV");
  ravix_port_version_t v{};
  ASSERT_EQ(ravix_get_port_version(port(), &v), 0);
  EXPECT_EQ(v.major, 3);
  EXPECT_EQ(v.minor, 11);
  EXPECT_EQ(v.built.year, 2025);
  EXPECT_EQ(v.built.month, 6);
  EXPECT_EQ(v.built.day, 23);
  ravix_stamp_t clock{};
  ASSERT_EQ(ravix_get_port_time(port(), &clock), 0);
  EXPECT_GE(clock.year, 2025);
  EXPECT_GE(clock.month, 1);
  EXPECT_EQ(ravix_set_port_time(port()), RAVIX_E_UNSUPPORTED);
}

TEST_F(RavixLink, MessagesArriveInOrderWithAddressTagAndServerAddress) {
  simulator sim(port());
  ASSERT_EQ(ravix_enable_messages(port(), 1), 0);
  int32_t own = 0;
  EXPECT_EQ(ravix_messages_enabled(port(), &own), 1);
  EXPECT_EQ(own, 1);
  std::vector<uint16_t> address(25);
  for (uint16_t i = 0; i < 25; ++i) address[i] = static_cast<uint16_t>(500 + i);
  // The tag is a stamp: 2026-12-17 10:20:30.40.
  const uint64_t tag = 0x281E140A'110C07EAull;
  ASSERT_EQ(sim.inject(3, tag, address, {0, 0, 0, 0, 0x55}), 3);
  ASSERT_TRUE(wait_until([] { return ravix_get_message_count() == 3; }, 30s));

  uint8_t small[4];
  int32_t length = sizeof small;
  EXPECT_EQ(ravix_get_message_ex(nullptr, nullptr, small, &length, nullptr, nullptr), RAVIX_E_CAPACITY);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(ravix_get_message_ex(nullptr, nullptr, small, nullptr, nullptr, nullptr), RAVIX_E_ARGUMENT);
  EXPECT_EQ(ravix_get_message_count(), 3);

  const std::vector<taken> got = take_all();
  ASSERT_EQ(got.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(index_of(got[i]), i);
    EXPECT_EQ(got[i].port, port());
    EXPECT_EQ(got[i].data.back(), 0x55);
    EXPECT_EQ(got[i].address.count, 25);
    EXPECT_EQ(got[i].address.node[0], 500);
    EXPECT_EQ(got[i].address.node[21], 521);
    EXPECT_EQ(got[i].stamp.year, 2026);
    EXPECT_EQ(got[i].stamp.month, 12);
    EXPECT_EQ(got[i].stamp.day, 17);
    EXPECT_EQ(got[i].stamp.hour, 10);
    EXPECT_EQ(got[i].stamp.minute, 20);
    EXPECT_EQ(got[i].stamp.second, 30);
    EXPECT_EQ(got[i].stamp.hundredths, 40);
    EXPECT_EQ(got[i].ipv4, 0x0100007Fu);  // 127.0.0.1 as it lies in memory
  }
  EXPECT_EQ(ravix_get_message_ex(nullptr, nullptr, small, &length, nullptr, nullptr), RAVIX_E_EMPTY);
}

TEST_F(RavixLink, DisabledReceptionLeavesMessagesWithTheRuntime) {
  simulator sim(port());
  ASSERT_EQ(ravix_enable_messages(port(), 0), 0);
  ASSERT_EQ(ravix_disable_messages(port()), 0);
  int32_t own = 1;
  EXPECT_EQ(ravix_messages_enabled(port(), &own), 0);
  ASSERT_EQ(sim.inject(2, 0, {kSimType, 0}, {1, 2, 3, 4}), 2);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ravix_get_message_count(), 0);
  ASSERT_EQ(ravix_enable_messages(port(), 0), 0);
  ASSERT_TRUE(wait_until([] { return ravix_get_message_count() == 2; }, 30s));
}

// Every device call of the library: the request the device sees and the status it gets.
TEST_F(RavixLink, EachCommandKindReachesTheDeviceAsItsRequest) {
  simulator sim(port());
  const ravix_addr_t device = device_address(7);
  ASSERT_EQ(sim.answer(0, false, 0x5A), 0);

  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ravix_cmd(port(), &device, six), 0);
  auto last = sim.last();
  EXPECT_EQ(last.command, 9);
  EXPECT_EQ(last.address, (std::vector<uint16_t>{kSimType, 7}));
  EXPECT_EQ(last.data, bytes(six, six + 6));

  EXPECT_EQ(ravix_xcmd(port(), &device, 3, six), 0);
  last = sim.last();
  EXPECT_EQ(last.command, 10);
  EXPECT_EQ(last.data, (bytes{3, 1, 2, 3}));

  const bytes long_command(1800, 0x77);
  EXPECT_EQ(ravix_cmdl(port(), &device, long_command.data(), 1800), 0);
  last = sim.last();
  EXPECT_EQ(last.command, 9);
  EXPECT_EQ(last.data, long_command);

  const uint8_t inner[8] = {18, 0, 0, 0, 0, 0, 1, 3};
  EXPECT_EQ(ravix_cmdlq(port(), &device, inner, 8, 3, 1500, 0x01020304, 77), 0);
  last = sim.last();
  EXPECT_EQ(last.command, 9);
  ASSERT_EQ(last.data.size(), 32u);
  EXPECT_EQ(last.data[0], 22);
  EXPECT_EQ(devcore::get_le32(last.data.data() + 4), 0x01020304u);
  EXPECT_EQ(devcore::get_le32(last.data.data() + 8), 77u);
  EXPECT_EQ(devcore::get_le32(last.data.data() + 12), 3u);
  EXPECT_EQ(devcore::get_le32(last.data.data() + 16), 1500u);
  EXPECT_EQ(devcore::get_le32(last.data.data() + 20), 8u);
  EXPECT_EQ(bytes(last.data.begin() + 24, last.data.end()), bytes(inner, inner + 8));

  uint8_t flag = 0;
  EXPECT_EQ(ravix_flag(port(), &device, &flag), 0);
  EXPECT_EQ(flag, 0x5A);
  EXPECT_EQ(sim.last().command, 8);

  EXPECT_EQ(ravix_reset(port(), &device), 0);
  EXPECT_EQ(sim.last().command, 5);

  const uint8_t block[3] = {0xA, 0xB, 0xC};
  EXPECT_EQ(ravix_write(port(), &device, 0x00021234, 3, block), 0);
  last = sim.last();
  EXPECT_EQ(last.command, 7);
  EXPECT_EQ(last.data, (bytes{0x34, 0x12, 3, 0, 0xA, 0xB, 0xC}));

  uint8_t read[4] = {};
  EXPECT_EQ(ravix_read(port(), &device, 0x10, 4, read), 0);
  EXPECT_EQ(bytes(read, read + 4), (bytes{0x10, 0x11, 0x12, 0x13}));
  EXPECT_EQ(sim.last().command, 6);

  EXPECT_EQ(ravix_jump(port(), &device, 0), 0);
  EXPECT_EQ(sim.last().command, 2);

  // Statuses come back sign-extended from their 16 bits.
  ASSERT_EQ(sim.answer(-3), 0);
  EXPECT_EQ(ravix_cmd(port(), &device, six), -3);
  ASSERT_EQ(sim.answer(143), 0);
  EXPECT_EQ(ravix_cmdl(port(), &device, six, 6), 143);
}

TEST_F(RavixLink, OverlongCommandsAreRefusedBeforeTheySend) {
  const ravix_addr_t device = device_address(7);
  const bytes big(2049, 1);
  EXPECT_EQ(ravix_xcmd(port(), &device, 256, big.data()), RAVIX_E_TOO_LONG);
  EXPECT_EQ(ravix_cmdl(port(), &device, big.data(), 2049), RAVIX_E_TOO_LONG);
  // What the runtime cannot receive in one frame would cost the link.
  EXPECT_EQ(ravix_cmdl(port(), &device, big.data(), 2048), RAVIX_E_TOO_LONG);
  EXPECT_EQ(ravix_get_port_status(port()), 1);
  EXPECT_EQ(ravix_cmd(port(), nullptr, big.data()), RAVIX_E_ARGUMENT);
  EXPECT_EQ(ravix_cmd(987654, &device, big.data()), RAVIX_E_ARGUMENT);
}

TEST_F(RavixLink, AFileGoesToTheRuntimeAndComesBackInPieces) {
  char path[] = "/tmp/ravix_file_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  bytes content(5000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                              static_cast<std::streamsize>(content.size()));
  EXPECT_EQ(ravix_update_device(port(), path, 41, 0x20000000), 0);
  std::remove(path);
  bytes back(6000);
  int32_t read = 0;
  ASSERT_EQ(ravix_read_file(port(), 41, back.data(), 6000, &read), 0);
  ASSERT_EQ(read, 5000);
  back.resize(5000);
  EXPECT_EQ(back, content);
  EXPECT_EQ(ravix_update_device(port(), "/nonexistent/file", 41, 0), RAVIX_E_FILE);
  EXPECT_EQ(ravix_device_version(port(), 41), 0);
  uint8_t record[92] = {};
  std::memcpy(record + 12, "event.log", 9);
  EXPECT_EQ(ravix_get_device_file(port(), 41, record), 0);
}

TEST(RavixTimeout, ARequestWithoutAnswerTimesOut) {
  ::setenv("RAVIX_COMMAND_TIMEOUT_MS", "700", 1);
  devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  runtime_port p(runtime.address());
  ASSERT_TRUE(p.wait_up());
  simulator sim(p.handle());
  ASSERT_EQ(sim.answer(0, true), 0);
  const ravix_addr_t device = device_address(3);
  const uint8_t six[6] = {};
  EXPECT_EQ(ravix_cmd(p.handle(), &device, six), RAVIX_E_TIMEOUT);
  // A late response to the forgotten request is ignored; the link stays.
  EXPECT_EQ(ravix_get_port_status(p.handle()), 1);
  ::unsetenv("RAVIX_COMMAND_TIMEOUT_MS");
}

TEST_F(RavixLink, ALinkLostMidCommandAnswersNoLinkAndComesBackWithItsSwitches) {
  simulator sim(port());
  ASSERT_EQ(ravix_enable_messages(port(), 1), 0);
  ASSERT_EQ(sim.answer(0, true), 0);
  const ravix_addr_t device = device_address(3);
  const uint8_t six[6] = {};
  auto pending = std::async(std::launch::async, [&] { return ravix_cmd(port(), &device, six); });
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(sim.drop(), 0);
  EXPECT_EQ(pending.get(), RAVIX_E_NO_LINK);
  ASSERT_TRUE(wait_until([&] { return notices_of(port(), 0) == 1; }, 30s));
  ASSERT_TRUE(wait_until([&] { return notices_of(port(), 1) >= 2; }, 30s));
  ASSERT_TRUE(port_->wait_up());
  // Reception was switched on again by the library itself.
  ASSERT_EQ(sim.inject(1, 0, {kSimType, 0}, {9, 0, 0, 0}), 1);
  ASSERT_TRUE(wait_until([] { return ravix_get_message_count() == 1; }, 30s));
}

TEST_F(RavixLink, MessagesKeepTheirOrderAcrossAReconnect) {
  simulator sim(port());
  ASSERT_EQ(ravix_enable_messages(port(), 1), 0);
  ASSERT_EQ(sim.inject(40, 7, {kSimType, 0}, {0, 0, 0, 0}), 40);
  ASSERT_TRUE(wait_until([] { return ravix_get_message_count() >= 3; }, 30s));
  ASSERT_EQ(sim.drop(), 0);
  ASSERT_TRUE(wait_until([&] { return notices_of(port(), 0) == 1; }, 30s));
  ASSERT_TRUE(wait_until([] { return ravix_get_message_count() == 40; }, 60s))
      << ravix_get_message_count();
  const std::vector<taken> got = take_all();
  ASSERT_EQ(got.size(), 40u);
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(index_of(got[i]), i);
}

TEST(RavixQueue, AFullQueueConfirmsNothingAndTheRuntimeSendsAgain) {
  ::setenv("RAVIX_QUEUE_LIMIT", "2", 1);
  devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  runtime_port p(runtime.address());
  ASSERT_TRUE(p.wait_up());
  simulator sim(p.handle());
  ASSERT_EQ(ravix_enable_messages(p.handle(), 0), 0);
  ASSERT_EQ(sim.inject(5, 0, {kSimType, 0}, {0, 0, 0, 0}), 5);
  ASSERT_TRUE(wait_until([] { return ravix_get_message_count() == 2; }, 30s));
  // The third arrives meanwhile and finds no room; the runtime keeps it.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ravix_get_message_count(), 2);
  std::vector<uint32_t> order;
  while (order.size() < 5) {
    ASSERT_TRUE(wait_until([] { return ravix_get_message_count() > 0; }, 30s)) << order.size();
    EXPECT_LE(ravix_get_message_count(), 2);
    for (const taken& t : take_all()) order.push_back(index_of(t));
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  ::unsetenv("RAVIX_QUEUE_LIMIT");
}

TEST(RavixPorts, TwoHundredPortsWorkSideBySide) {
  constexpr int runtimes = 4, per_runtime = 50;  // a runtime takes 63 connections
  std::vector<std::unique_ptr<devhost_runtime>> hosts;
  std::vector<std::unique_ptr<runtime_port>> ports;
  for (int r = 0; r < runtimes; ++r) {
    hosts.push_back(std::make_unique<devhost_runtime>());
    ASSERT_TRUE(hosts.back()->start());
    for (int i = 0; i < per_runtime; ++i)
      ports.push_back(std::make_unique<runtime_port>(hosts.back()->address()));
  }
  std::vector<uint64_t> handles;
  for (const auto& p : ports) {
    ASSERT_TRUE(p->wait_up(60s));
    handles.push_back(p->handle());
  }
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  EXPECT_NE(handles.front(), 0u);
  const ravix_addr_t device = device_address(1);
  uint8_t flag = 1;
  for (const auto& p : ports) ASSERT_EQ(ravix_flag(p->handle(), &device, &flag), 0);
}

TEST(RavixPorts, HandlesAreNeverReusedAndBadAddressesGiveNone) {
  ravix_port_params_t params{};
  params.address = "127.0.0.1:1";
  const uint64_t a = ravix_create_port(&params);
  ASSERT_NE(a, 0u);
  ravix_delete_port(a);
  ravix_delete_port(a);
  const uint64_t b = ravix_create_port(&params);
  EXPECT_GT(b, a);
  EXPECT_EQ(ravix_get_port_status(b), 0);
  const uint8_t six[6] = {};
  const ravix_addr_t device = device_address(1);
  EXPECT_EQ(ravix_cmd(b, &device, six), RAVIX_E_NO_LINK);
  EXPECT_EQ(ravix_enable_messages(b, 1), RAVIX_E_NO_LINK);
  ravix_delete_port(b);
  for (const char* bad : {"300.1.1.1", "127.0.0.1:0", "127.0.0.1:x", "", "localhost"}) {
    params.address = bad;
    EXPECT_EQ(ravix_create_port(&params), 0u) << bad;
  }
  params.address = "127.0.0.1";
  params.method = "3";
  EXPECT_EQ(ravix_create_port(&params), 0u);
  EXPECT_EQ(ravix_create_port(nullptr), 0u);
}

}  // namespace
}  // namespace qardoa::ravix::test

namespace qardoa::ravix::test {
namespace {

// A server that numbers its second frame wrongly: the library closes the link.
TEST(RavixFrames, AFrameOutOfSequenceClosesTheLink) {
  ravix_set_notification(record_notice);
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  runtime_port p("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  const int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(p.wait_up());
  auto cipher = devcore::bip::create_cipher(devcore::bip::cipher_none, {});
  devcore::bip::frame_counters counters;
  bytes frame;
  devcore::bip::build_frame(*cipher, counters, 0, nullptr, 0, frame);
  ::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL);
  counters.number = 5;
  devcore::bip::build_frame(*cipher, counters, 0, nullptr, 0, frame);
  ::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(wait_until([&] { return notices_of(p.handle(), 0) == 1; }, 30s));
  ::close(peer);
  ::close(listener);
}

}  // namespace
}  // namespace qardoa::ravix::test
