#include "devcore/core/dx_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devcore/bip/cipher_key.h"
#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/frame_receiver.h"
#include "devcore/core/bip_server.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using namespace std::chrono_literals;
using bytes = std::vector<uint8_t>;

constexpr const char* kKeyText = "c2VjcmV0LWtleS0wMTIzNA==";  // "secret-key-01234"

// The client's clock, moved by the tests.
std::atomic<uint64_t> g_dx_ms{1'000'000};
uint64_t test_dx_clock() { return g_dx_ms; }

void advance(uint64_t ms) { g_dx_ms += ms; }

// What the handlers saw.
struct seen_event {
  int32_t event = 0;
  int32_t index = 0;
  int32_t type = 0;
  bytes payload;
};

std::mutex g_events_lock;
std::vector<seen_event> g_events;

void record_event(int32_t event, int32_t index, void* argument) {
  seen_event e{event, index, 0, {}};
  if (event == dx_event_packet) {
    const auto* p = static_cast<const dx_event*>(argument);
    e.type = p->type;
    const auto* data = static_cast<const uint8_t*>(p->data);
    e.payload.assign(data, data + p->length);
  }
  std::lock_guard guard(g_events_lock);
  g_events.push_back(e);
}

std::vector<seen_event> events() {
  std::lock_guard guard(g_events_lock);
  return g_events;
}

int count_events(int32_t event) {
  int n = 0;
  for (const seen_event& e : events()) n += e.event == event ? 1 : 0;
  return n;
}

// The server end of one DX connection on 127.0.0.1: a listening socket, and
// the accepted connection read and written with the shared frame codec.
class peer_server {
 public:
  explicit peer_server(bip::cipher_id method = bip::cipher_none, const std::string& key = "")
      : method_(method), key_(bip::decode_cipher_key(key)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~peer_server() {
    drop();
    ::close(listen_fd_);
  }

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Takes the next connection; false when none came within the limit.
  bool accept(std::chrono::milliseconds limit) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    drop();
    fd_ = ::accept(listen_fd_, nullptr, nullptr);
    send_cipher_ = bip::create_cipher(method_, key_);
    receive_cipher_ = bip::create_cipher(method_, key_);
    rx_ = std::make_unique<bip::frame_receiver>(*receive_cipher_);
    send_ = {};
    return fd_ >= 0;
  }
  void drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  void send(uint16_t type, const bytes& payload) {
    bytes frame;
    ASSERT_TRUE(bip::build_frame(*send_cipher_, send_, type, payload.data(), payload.size(), frame));
    send_raw(frame);
  }
  void send_raw(const bytes& b) { ASSERT_EQ(::send(fd_, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size())); }
  bip::frame_counters& counters() { return send_; }

  // The next frame from the client, keep-alives included.
  std::optional<std::pair<bip::frame_header, bytes>> next(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      bip::frame_header h;
      const uint8_t* payload = nullptr;
      const auto r = rx_->peek(h, payload);
      if (r == bip::frame_receiver::result::frame) {
        bytes body(payload, payload + h.length);
        rx_->take();
        return std::pair{h, body};
      }
      if (r != bip::frame_receiver::result::incomplete) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      const ssize_t n = ::recv(fd_, rx_->space(), rx_->room(), 0);
      if (n <= 0) return std::nullopt;
      rx_->received(static_cast<std::size_t>(n));
    }
  }

  // True once the client closed the connection.
  bool closed_by_client(std::chrono::milliseconds limit = 10s) {
    pollfd p{fd_, POLLIN, 0};
    uint8_t b[256];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::poll(&p, 1, 50) > 0 && ::recv(fd_, b, sizeof b, 0) <= 0) return true;
    }
    return false;
  }

 private:
  bip::cipher_id method_;
  bip::cipher_key key_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  int fd_ = -1;
  std::unique_ptr<bip::cipher_method> send_cipher_;
  std::unique_ptr<bip::cipher_method> receive_cipher_;
  std::unique_ptr<bip::frame_receiver> rx_;
  bip::frame_counters send_;
};

int32_t create(const std::vector<std::string>& words) {
  std::vector<const char*> args;
  for (const std::string& w : words) args.push_back(w.c_str());
  args.push_back(nullptr);
  return create_host(args.data());
}

class DxClient : public ::testing::Test {
 protected:
  DxClient() {
    {
      std::lock_guard guard(g_events_lock);
      g_events.clear();
    }
    set_dx_clock(test_dx_clock);
    handler_ = DXInstallEventHandler(record_event);
    EXPECT_EQ(0, DXInitialize());
  }
  ~DxClient() override {
    DXShutdown();
    DXRemoveEventHandler(handler_);
    set_dx_clock(nullptr);
  }

  // Host 3 connected to the peer, which has taken the first keep-alive.
  void connect_host(peer_server& peer, const std::vector<std::string>& options = {}) {
    std::vector<std::string> words{"3", peer.address()};
    words.insert(words.end(), options.begin(), options.end());
    ASSERT_EQ(0, create(words));
    advance(dx_first_attempt_ms);
    ASSERT_TRUE(peer.accept(10s));
    ASSERT_TRUE(test::wait_until([] { return DXStatus(3) == 1; }));
    advance(1000);
    const auto keepalive = peer.next();
    ASSERT_TRUE(keepalive);
    EXPECT_EQ(keepalive->first.type, 0);
    EXPECT_EQ(keepalive->first.number, 0);
  }

  test::log_capture log_;
  void* handler_ = nullptr;
};

TEST_F(DxClient, CreateHostRefusesBadArguments) {
  struct create_case {
    std::vector<std::string> words;
    int32_t result;
  };
  const create_case cases[] = {
      {{}, -1},
      {{"64", "127.0.0.1"}, -2},
      {{"-1", "127.0.0.1"}, -2},
      {{"x", "127.0.0.1"}, -2},
      {{"5"}, -3},
      {{"5", ""}, -3},
      {{"5", std::string(dx_host_text_max + 1, 'h')}, -1},
      {{"5", "127.0.0.1:70000"}, -1},
      {{"5", "127.0.0.1:"}, -1},
      {{"5", "127.0.0.1:12x"}, -1},
  };
  for (const create_case& c : cases)
    EXPECT_EQ(create(c.words), c.result) << (c.words.empty() ? "" : c.words.back());
  EXPECT_TRUE(log_.contains("create_host(): invalid index 64.\n"));
  EXPECT_TRUE(log_.contains("create_host(5): expecting host ip.\n"));
  EXPECT_EQ(DXStatus(5), -1);

  EXPECT_EQ(create({"7", "127.0.0.1:9"}), 0);
  EXPECT_EQ(create({"7", "127.0.0.2:9"}), -1);
  EXPECT_TRUE(log_.contains("created host 7 = \"127.0.0.1:9\"\n"));
  EXPECT_TRUE(log_.contains("create_host(7, \"127.0.0.2:9\"): failed.\n"));
  EXPECT_EQ(count_events(dx_event_created), 1);
}

TEST_F(DxClient, InfoTellsTheAddressAndThePortWithoutOneIs20000) {
  ASSERT_EQ(create({"3", "10.1.2.3", "E4"}), 0);
  dx_info info{};
  info.size = 32;
  ASSERT_EQ(DXInfo(3, &info), 0);
  EXPECT_EQ(info.index, 3);
  EXPECT_EQ(info.state, dx_closed);
  EXPECT_EQ(info.address, inet_addr("10.1.2.3"));
  EXPECT_EQ(info.port, 20000);
  EXPECT_EQ(DXStatus(3), 0);

  dx_info small{};
  std::memset(&small, 0x5A, sizeof small);
  small.size = 24;
  const dx_info before = small;
  EXPECT_EQ(DXInfo(3, &small), -2);
  EXPECT_EQ(std::memcmp(&small, &before, sizeof small), 0);
  EXPECT_EQ(DXInfo(4, &info), -1);
  EXPECT_EQ(DXInfo(64, &info), -1);

  ASSERT_EQ(create({"4", "localhost:20001"}), 0);  // a name is resolved
  ASSERT_EQ(DXInfo(4, &info), 0);
  EXPECT_EQ(info.address, inet_addr("127.0.0.1"));
  EXPECT_EQ(info.port, 20001);
}

TEST_F(DxClient, ConnectsAfterFiveSecondsWithTheStreamCipherAndKeepsAlive) {
  peer_server peer(bip::cipher_stream, kKeyText);
  ASSERT_EQ(0, create({"3", peer.address(), "E4", std::string("K=") + kKeyText}));
  advance(dx_first_attempt_ms - 1000);
  ASSERT_FALSE(peer.accept(300ms));  // not yet
  advance(1000);
  ASSERT_TRUE(peer.accept(10s));
  ASSERT_TRUE(test::wait_until([&] { return log_.contains("bip[3]: CONNECTED.\n"); }));
  EXPECT_EQ(DXStatus(3), 1);
  advance(1000);
  const auto keepalive = peer.next();  // deciphered with the same key
  ASSERT_TRUE(keepalive);
  EXPECT_EQ(keepalive->first.type, 0);
  EXPECT_EQ(keepalive->first.length, 0);
  EXPECT_FALSE(log_.contains(kKeyText));

  peer.send(0, {});  // a keep-alive makes the host work but is no packet
  peer.send(77, {1, 2, 3});
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_packet) == 1; }));
  EXPECT_EQ(DXStatus(3), 0);
  EXPECT_EQ(count_events(dx_event_working), 1);
  const seen_event packet = events().back();
  EXPECT_EQ(packet.index, 3);
  EXPECT_EQ(packet.type, 77);
  EXPECT_EQ(packet.payload, (bytes{1, 2, 3}));
  EXPECT_TRUE(log_.contains("bip[3]: WORKING.\n"));

  const uint8_t data[] = {9, 8};
  ASSERT_EQ(DXSend(3, 12, data, 2), 0);
  const auto sent = peer.next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->first.type, 12);
  EXPECT_EQ(sent->first.number, 1);
  EXPECT_EQ(sent->first.sequence, 0);
  EXPECT_EQ(sent->second, (bytes{9, 8}));

  // Keep-alives every 7 s while the peer talks.
  advance(dx_keepalive_ms);
  const auto second = peer.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first.type, 0);
  EXPECT_EQ(second->first.number, 2);
  EXPECT_EQ(second->first.sequence, 2);
}

TEST_F(DxClient, SilentServerIsClosedAfter22SecondsAndTriedAgain3SecondsLater) {
  peer_server peer;
  connect_host(peer);
  peer.send(0, {});
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_working) == 1; }));
  advance(dx_receive_timeout_ms - 1000);
  ASSERT_TRUE(test::wait_until([] { return DXStatus(3) == 0; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(log_.contains("RECEIVE TIMEOUT"));
  advance(1000);
  ASSERT_TRUE(peer.closed_by_client());
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_closed) == 1; }));
  EXPECT_TRUE(log_.contains("bip[3]: RECEIVE TIMEOUT.\n"));
  EXPECT_TRUE(log_.contains("bip[3]: CLOSED.\n"));

  advance(dx_retry_ms - 1000);
  EXPECT_FALSE(peer.accept(300ms));
  advance(1000);
  ASSERT_TRUE(peer.accept(10s));
  ASSERT_TRUE(test::wait_until([] { return DXStatus(3) == 1; }));
  advance(1000);
  const auto keepalive = peer.next();  // both directions count from 0 again
  ASSERT_TRUE(keepalive);
  EXPECT_EQ(keepalive->first.number, 0);
  peer.send(5, {1});
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_working) == 2; }));
}

TEST_F(DxClient, BadFramesCloseTheConnection) {
  struct bad_case {
    const char* name;
    std::function<void(peer_server&)> send;
    const char* line;
  };
  const bad_case cases[] = {
      {"number", [](peer_server& p) { p.counters().number = 5; p.send(1, {1}); },
       "bip[3]: rx num : 5/0\n"},
      {"sequence", [](peer_server& p) { p.counters().sequence = 9; p.send(1, {1}); },
       "bip[3]: rx seq : 9/0\n"},
      {"size", [](peer_server& p) { p.send(1, bytes(1025, 7)); }, "bip[3]: rx size\n"},
      {"peer gone", [](peer_server& p) { p.drop(); }, "bip[3]: recv zero bytes.\n"},
  };
  peer_server peer;
  connect_host(peer);
  int closed = 0;
  for (const bad_case& c : cases) {
    c.send(peer);
    ++closed;
    ASSERT_TRUE(test::wait_until([&] { return log_.contains(c.line); })) << c.name;
    ASSERT_TRUE(test::wait_until([&] { return log_.count("bip[3]: CLOSED.\n") == closed; }))
        << c.name;
    EXPECT_EQ(count_events(dx_event_packet), 0) << c.name;
    advance(dx_retry_ms);
    ASSERT_TRUE(peer.accept(10s)) << c.name;
    ASSERT_TRUE(test::wait_until([] { return DXStatus(3) == 1; })) << c.name;
    advance(1000);
    ASSERT_TRUE(peer.next()) << c.name;
  }
  // A payload of 1,024 bytes is the most a client takes.
  peer.send(1, bytes(1024, 7));
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_packet) == 1; }));
  EXPECT_EQ(events().back().payload.size(), 1024u);
}

TEST_F(DxClient, SendFailsWithoutAConnection) {
  ASSERT_EQ(0, create({"2", "127.0.0.1:9"}));
  const uint8_t b = 1;
  EXPECT_EQ(DXSend(2, 5, &b, 1), -1);
  EXPECT_TRUE(log_.contains("bip[2]: SendPacket() error"));
  EXPECT_EQ(DXSend(1, 5, &b, 1), -1);
  EXPECT_EQ(DXSend(64, 5, &b, 1), -1);
}

TEST_F(DxClient, RefusedConnectionIsRetriedEvery3Seconds) {
  ASSERT_EQ(0, create({"9", "127.0.0.1:1"}));
  advance(dx_first_attempt_ms);
  ASSERT_TRUE(test::wait_until([&] { return log_.contains("dx connect(): error 111\n"); }));
  ASSERT_TRUE(test::wait_until([&] { return log_.count("bip[9]: CLOSED.\n") == 1; }));
  advance(dx_retry_ms);
  ASSERT_TRUE(test::wait_until([&] { return log_.count("bip[9]: CLOSED.\n") == 2; }));
  EXPECT_EQ(count_events(dx_event_closed), 0);  // never working, so no event 4
}

TEST_F(DxClient, HandlersRunNewestFirstAndStopOnceRemoved) {
  static std::vector<int> order;
  order.clear();
  void* first = DXInstallEventHandler([](int32_t, int32_t, void*) { order.push_back(1); });
  void* second = DXInstallEventHandler([](int32_t, int32_t, void*) { order.push_back(2); });
  ASSERT_EQ(0, create({"1", "127.0.0.1:9"}));
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(DXRemoveEventHandler(second), 0);
  EXPECT_EQ(DXRemoveEventHandler(second), -1);
  ASSERT_EQ(0, create({"2", "127.0.0.1:9"}));
  EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
  EXPECT_EQ(DXRemoveEventHandler(first), 0);
  EXPECT_EQ(DXRemoveEventHandler(nullptr), -1);

  DXShutdown();  // each existing host is deleted with event 2
  EXPECT_EQ(count_events(dx_event_deleted), 2);
  EXPECT_EQ(DXStatus(1), -1);
  EXPECT_EQ(DXStatus(2), -1);
}

// The client against the runtime's own TCP server, block cipher and key on
// both ends: a runtime information request gets its answer.
TEST_F(DxClient, TalksToTheRuntimesServerWithTheSameKey) {
  std::string settings = "[ravixtcp]\nmethod 1\npwd ";
  settings.append(kKeyText).append("\n");
  conf_install_text(settings);
  set_bip_port(0);
  ASSERT_EQ(0, register_bip_driver());
  ASSERT_EQ(0, net_init());
  const std::string address = "127.0.0.1:" + std::to_string(bip_bound_port());
  ASSERT_EQ(0, create({"6", address, "-E1", std::string("/K:") + kKeyText}));
  advance(dx_first_attempt_ms);
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_working) == 1; }));
  const uint8_t request[] = {1, 0};
  ASSERT_EQ(0, DXSend(6, packet_type_runtime_info, request, sizeof request));
  ASSERT_TRUE(test::wait_until([] { return count_events(dx_event_packet) == 1; }));
  const seen_event answer = events().back();
  EXPECT_EQ(answer.type, packet_type_runtime_info);
  EXPECT_EQ(answer.payload,
            bytes(runtime_version_answer, runtime_version_answer + runtime_version_answer_size));
  DXShutdown();
  net_exit();
  unregister_bip_driver();
  reset_bip_state();
  conf_install_text("");
  test::reset_runtime();
}

}  // namespace
}  // namespace qardoa::devcore
