#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devcore/bip/frame_format.h"
#include "devcore/core/bip_server.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/tests/bip_test_client.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using namespace std::chrono_literals;
using bytes = std::vector<uint8_t>;
using test::bip_test_client;

// The transport's clock, moved by the tests.
std::atomic<uint64_t> g_now_ms{1'000'000};
uint64_t test_clock() { return g_now_ms.load(); }

constexpr const char* kKey = "c2VjcmV0LWtleS0xMjM0NQ==";

// Runtime information request code 1: the version answer.
const bytes kVersionRequest = {1, 0};

class BipServer : public ::testing::Test {
 protected:
  BipServer() {
    reset_bip_state();
    set_bip_port(0);
    g_now_ms = 1'000'000;
    set_bip_clock(test_clock);
    register_bip_driver();
  }
  ~BipServer() override {
    net_exit();
    unregister_bip_driver();
    reset_bip_state();
    conf_install_text("");
    test::reset_runtime();
  }

  // Starts the server with these section lines and driver option words.
  void start(const std::string& lines, std::vector<const char*> options = {}) {
    conf_install_text("[ravixtcp]\nbind 127.0.0.1\n" + lines);
    options.insert(options.begin(), "bip");
    options.push_back(nullptr);
    ASSERT_EQ(0, net_conf(options.data()));
    ASSERT_EQ(0, net_init());
    port_ = bip_bound_port();
    ASSERT_NE(port_, 0);
  }

  std::unique_ptr<bip_test_client> connect(bip::cipher_id method = bip::cipher_none,
                                           const std::string& key = "") {
    auto c = std::make_unique<bip_test_client>(port_, method, key);
    EXPECT_TRUE(c->connected());
    return c;
  }

  // The port of the only connection.
  static int32_t only_port() {
    int32_t found = 0;
    enum_ports(
        [](int32_t port, void* context) {
          *static_cast<int32_t*>(context) = port;
          return 1;
        },
        &found);
    return found;
  }

  test::log_capture log_;
  uint16_t port_ = 0;
};

TEST_F(BipServer, EachMethodCarriesPacketsBothWays) {
  const std::pair<int, bip::cipher_id> methods[] = {
      {0, bip::cipher_none}, {1, bip::cipher_block}, {2, bip::cipher_chained_block},
      {3, bip::cipher_stream}};
  for (const auto& [position, id] : methods) {
    SCOPED_TRACE(position);
    start("method " + std::to_string(position) + "\npwd " + kKey + "\n");
    auto client = connect(id, kKey);
    const auto first = client->next(30s, true);
    ASSERT_TRUE(first) << log_.text();
    EXPECT_EQ(first->header.type, 0);
    EXPECT_EQ(first->header.number, 0);
    EXPECT_EQ(first->header.length, 0);

    // A payload that is not a multiple of the block size, then the answers.
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(client->send(1, kVersionRequest));
      const auto answer = client->next();
      ASSERT_TRUE(answer) << log_.text();
      EXPECT_EQ(answer->header.type, 1);
      EXPECT_EQ(answer->payload, bytes(runtime_version_answer,
                                       runtime_version_answer + runtime_version_answer_size));
    }
    EXPECT_FALSE(client->out_of_order());
    client.reset();
    net_exit();
  }
}

TEST_F(BipServer, TwoFramesInOneWriteAreBothAnswered) {
  start("method 1\npwd " + std::string(kKey) + "\n");
  auto client = connect(bip::cipher_block, kKey);
  ASSERT_TRUE(client->send_together({{1, kVersionRequest}, {3, {3, 0}}}));
  const auto a = client->next();
  const auto b = client->next();
  ASSERT_TRUE(a && b) << log_.text();
  EXPECT_EQ(a->header.type, 1);
  EXPECT_EQ(b->header.type, 3);
  EXPECT_EQ(b->payload[8], static_cast<uint8_t>(only_port() & 0xFF));
}

TEST_F(BipServer, SilentPeerIsClosedWhenTheReceiveTimeoutIsReached) {
  start("");
  auto client = connect();
  ASSERT_TRUE(client->next(30s, true));
  // Just short of 22 s: the keep-alive that this pass sends shows it kept the peer.
  g_now_ms += 21'999;
  const auto keepalive = client->next(30s, true);
  ASSERT_TRUE(keepalive) << log_.text();
  EXPECT_EQ(keepalive->header.number, 1);
  EXPECT_EQ(bip_connection_count(), 1);

  g_now_ms += 1;
  EXPECT_TRUE(client->wait_closed());
  EXPECT_TRUE(test::wait_until([&] { return log_.contains("tcp connection #0 closed (2)\n"); }))
      << log_.text();
  EXPECT_EQ(bip_connection_count(), 0);
  EXPECT_TRUE(test::wait_until([] { return only_port() == 0; })) << "its port goes with it";
}

TEST_F(BipServer, PeerSendingOnlyKeepalivesStays) {
  start("", {"-vv"});
  auto client = connect();
  ASSERT_TRUE(client->next(30s, true));
  for (int round = 1; round <= 3; ++round) {
    g_now_ms += 20'000;
    ASSERT_TRUE(client->send(0, {}));
    ASSERT_TRUE(test::wait_until([&] { return log_.count("bip rx") == round; })) << log_.text();
    // The keep-alive the server answers with shows a timing pass after the receive.
    ASSERT_TRUE(client->next(30s, true)) << log_.text();
  }
  EXPECT_EQ(bip_connection_count(), 1);
  EXPECT_FALSE(log_.contains("closed (2)"));
}

TEST_F(BipServer, OptionWordsSetTheTimeoutsWithinTheirRange) {
  struct option_case {
    const char* word;
    int64_t rtimeout_ms;
    int64_t stimeout_ms;
  };
  const option_case cases[] = {
      {"R0", 22000, 7000},    {"R70000", 22000, 7000}, {"R30", 30000, 7000},
      {"-r:=45", 45000, 7000}, {"/S 9", 22000, 9000},   {"S65535", 22000, 7000},
      {"s65534", 22000, 65534000}, {"other", 22000, 7000},
  };
  for (const option_case& c : cases) {
    reset_bip_state();
    const char* words[] = {"bip", c.word, nullptr};
    EXPECT_EQ(0, net_conf(words));
    EXPECT_EQ(bip_current_settings().rtimeout_ms, c.rtimeout_ms) << c.word;
    EXPECT_EQ(bip_current_settings().stimeout_ms, c.stimeout_ms) << c.word;
  }
  reset_bip_state();
  const char* trace[] = {"bip", "-vvv", "v", nullptr};
  net_conf(trace);
  EXPECT_EQ(bip_trace_level(), 4);
}

TEST_F(BipServer, SettingsLinesAreReadUntilAnUnknownKeyword) {
  start(
      "port 0\n"             // below 1: ignored
      "rtimeout 0\n"         // below 1 counts as 1
      "stimeout\n"           // no value: unchanged
      "window\t4\n"
      "NODELAY 1\n"
      "method abc\n"         // no number: unchanged
      "pwd " + std::string(kKey) + "\n"
      "frobnicate 1\n"
      "stimeout 3\n");       // after the unknown keyword: not read
  const bip_settings s = bip_current_settings();
  EXPECT_EQ(s.rtimeout_ms, 1000);
  EXPECT_EQ(s.stimeout_ms, 7000);
  EXPECT_EQ(s.window, 4);
  EXPECT_EQ(s.nodelay, 1);
  EXPECT_EQ(s.method, 0);
  EXPECT_EQ(s.pwd, kKey);
  EXPECT_EQ(s.bind, "127.0.0.1");
  EXPECT_TRUE(log_.contains("ravixtcp: cfg window 4\n"));
  EXPECT_TRUE(log_.contains("ravixtcp: window = 4\n"));
  EXPECT_TRUE(log_.contains("ravixtcp: nodelay = 1\n"));
  EXPECT_TRUE(log_.contains("ravixtcp: cfg pwd (hidden)\n"));
  EXPECT_FALSE(log_.contains(kKey)) << "the key must not reach the log";
}

TEST_F(BipServer, WindowSettingBecomesOptionFourOfEachNewPort) {
  start("window 4\nnodelay 1\n");
  auto client = connect();
  ASSERT_TRUE(client->next(30s, true));
  const int32_t port = only_port();
  ASSERT_NE(port, 0);
  EXPECT_EQ(get_port_option(port, port_option_hmsg_window), 4u);
  EXPECT_TRUE(log_.contains("TCP_NODELAY: OK.\n"));

  char name[64] = {};
  const std::string expected = "127.0.0.1:" + std::to_string(client->local_port());
  EXPECT_EQ(get_port_name(port, name, sizeof name, 1), static_cast<int32_t>(expected.size() + 1));
  EXPECT_EQ(std::string(name), expected);
  sockaddr_in raw{};
  ASSERT_EQ(get_port_name(port, reinterpret_cast<char*>(&raw), sizeof raw, 0), 16);
  EXPECT_EQ(ntohs(raw.sin_port), client->local_port());
}

TEST_F(BipServer, SixtyFourthConnectionWaitsInTheListenQueue) {
  start("");
  std::vector<std::unique_ptr<bip_test_client>> clients;
  // One at a time: the listen queue holds a single waiting peer.
  for (int i = 1; i <= bip_connection_slots; ++i) {
    clients.push_back(connect());
    ASSERT_TRUE(test::wait_until([i] { return bip_connection_count() == i; })) << i;
  }
  auto waiting = connect();
  ASSERT_TRUE(test::wait_until([&] { return log_.contains("out of slots\n"); })) << log_.text();
  EXPECT_EQ(bip_connection_count(), bip_connection_slots);
  EXPECT_EQ(log_.count("out of slots"), 1) << "logged once while the table is full";

  clients.front().reset();
  const auto first = waiting->next(30s, true);
  ASSERT_TRUE(first) << log_.text();
  EXPECT_EQ(first->header.number, 0);
  EXPECT_TRUE(test::wait_until([] { return bip_connection_count() == bip_connection_slots; }));
}

TEST_F(BipServer, FrameOutOfOrderClosesTheConnection) {
  start("");
  auto client = connect();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(client->send(0, {}));
  client->send_counters().number = 5;
  ASSERT_TRUE(client->send(0, {}));
  EXPECT_TRUE(client->wait_closed());
  EXPECT_TRUE(test::wait_until([&] { return log_.contains("receive: num 0005 / 0004\n"); }));
  EXPECT_TRUE(test::wait_until([&] { return log_.contains("closed (-1)\n"); }));
}

TEST_F(BipServer, FrameThatCannotFitClosesTheConnection) {
  start("");
  auto client = connect();
  uint8_t header[8] = {};
  bip::encode_frame_header({5, 0, 0, 2041}, header);
  ASSERT_TRUE(client->send_raw(bytes(header, header + 8)));
  EXPECT_TRUE(client->wait_closed());
  EXPECT_TRUE(test::wait_until([&] { return log_.contains("closed (4)\n"); })) << log_.text();
  EXPECT_TRUE(log_.contains("detected remote disconnection\n"));
}

TEST_F(BipServer, PayloadOver65535BytesIsRefusedAndTheConnectionStays) {
  start("");
  auto client = connect();
  ASSERT_TRUE(client->next(30s, true));
  const int32_t port = only_port();
  const bytes big(65536, 1);
  EXPECT_EQ(net_send(port, 9, big.data(), static_cast<int32_t>(big.size())), -1);
  EXPECT_TRUE(log_.contains("payload cannot be framed"));
  const bytes fits(100, 2);
  ASSERT_EQ(net_send(port, 9, fits.data(), static_cast<int32_t>(fits.size())), 0);
  const auto f = client->next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, fits);
}

TEST_F(BipServer, PeerOutsideTheAllowListIsRefused) {
  start("allow 10.9.8.7, 10.9.8.6\n");
  auto client = connect();
  EXPECT_TRUE(client->wait_closed());
  EXPECT_TRUE(test::wait_until([&] { return log_.contains("refused"); })) << log_.text();
  EXPECT_EQ(bip_connection_count(), 0);
  net_exit();

  start("allow 10.9.8.7,127.0.0.1\n");
  auto allowed = connect();
  EXPECT_TRUE(allowed->next(30s, true));
}

TEST_F(BipServer, UnlimitedCleartextListenerWarnsAtStart) {
  conf_install_text("[ravixtcp]\n");
  ASSERT_EQ(0, net_init());
  EXPECT_TRUE(log_.contains("ravixtcp: WARNING:"));
}

TEST_F(BipServer, LimitedOrEncipheredListenerDoesNotWarn) {
  start("method 3\n");
  EXPECT_FALSE(log_.contains("WARNING"));
  EXPECT_TRUE(test::wait_until(
      [&] { return log_.contains("ravixtcp: server started @" + std::to_string(port_)); }));
}

TEST_F(BipServer, BadAllowListRefusesToStart) {
  conf_install_text("[ravixtcp]\nbind 127.0.0.1\nallow 127.0.0.300\n");
  EXPECT_EQ(-1, net_init());
  EXPECT_TRUE(log_.contains("ravixtcp: init_server(): error!\n"));
  EXPECT_EQ(bip_bound_port(), 0);
}

// Answers every request of its type with a packet as large as a frame takes,
// so a peer that does not read soon fills every buffer on its way.
constexpr int32_t kBigAnswerType = 77;
std::atomic<int> g_big_requests{0};
int32_t answer_big(int32_t port, const void*, int32_t) {
  static const bytes answer(65000, 7);
  const int32_t r =
      net_send(port, kBigAnswerType, answer.data(), static_cast<int32_t>(answer.size()));
  ++g_big_requests;
  return r;
}

TEST_F(BipServer, PeerThatStopsReadingNeitherStallsNorClosesTheOthers) {
  // Real time, scaled down: a 3 s receive timeout in place of 22 s.
  set_bip_clock(nullptr);
  g_big_requests = 0;
  ASSERT_EQ(0, register_handler(kBigAnswerType, answer_big));
  start("rtimeout 3\nstimeout 1\n");
  auto steady = connect();
  ASSERT_TRUE(steady->send(1, kVersionRequest));
  ASSERT_TRUE(steady->next(5s));

  // A send that waited for this peer would hold the server thread for the
  // whole receive timeout, and the steady peer would then look silent.
  auto stalled = connect();
  constexpr int kRequests = 200;
  for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(stalled->send(kBigAnswerType, {}));
  test::wait_until([] { return g_big_requests == kRequests; }, 10s);

  const auto until = std::chrono::steady_clock::now() + 6s;
  int answered = 0;
  while (std::chrono::steady_clock::now() < until) {
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(steady->send(1, kVersionRequest));
    const auto answer = steady->next(5s);
    ASSERT_TRUE(answer) << "request " << answered << " unanswered\n" << log_.text();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "request " << answered;
    ++answered;
    std::this_thread::sleep_until(asked + 500ms);
  }
  EXPECT_TRUE(log_.contains("output queue full")) << "the stalled peer's queue filled";
  EXPECT_TRUE(log_.contains("tcp connection #1 closed (2)")) << log_.text();
  EXPECT_FALSE(log_.contains("tcp connection #0 closed")) << "the steady peer stays";
  EXPECT_EQ(bip_connection_count(), 1);
  unregister_handler(kBigAnswerType, answer_big);
}

// Linux completes the handshakes of waiting peers by itself, as far as the
// listen queue reaches; a peer that finds it full tries again after a second.
TEST_F(BipServer, ThreeHundredPeersConnectingAtOnceAreAllTakenWithoutARetry) {
  start("");
  constexpr int kPeers = 300;
  std::vector<int> fds;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kPeers; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << errno;
    fds.push_back(fd);
  }
  // Every handshake completes within a second.
  std::vector<bool> connected(kPeers, false);
  int count = 0;
  while (count < kPeers && std::chrono::steady_clock::now() - started < 1s) {
    std::vector<pollfd> waiting;
    for (int i = 0; i < kPeers; ++i)
      if (!connected[static_cast<std::size_t>(i)]) waiting.push_back({fds[static_cast<std::size_t>(i)], POLLOUT, 0});
    if (::poll(waiting.data(), waiting.size(), 10) <= 0) continue;
    for (int i = 0, w = 0; i < kPeers; ++i) {
      if (connected[static_cast<std::size_t>(i)]) continue;
      if (waiting[static_cast<std::size_t>(w++)].revents & POLLOUT) {
        connected[static_cast<std::size_t>(i)] = true;
        ++count;
      }
    }
  }
  EXPECT_EQ(count, kPeers) << "connected within a second";

  // The server takes each in turn; each peer leaves once its first keep-alive
  // came, so the slots come free for the peers behind it.
  int accepted = 0;
  while (accepted < kPeers && std::chrono::steady_clock::now() - started < 30s) {
    std::vector<pollfd> waiting;
    for (const int fd : fds)
      if (fd >= 0) waiting.push_back({fd, POLLIN, 0});
    if (::poll(waiting.data(), waiting.size(), 10) <= 0) continue;
    for (const pollfd& p : waiting) {
      if (!(p.revents & POLLIN)) continue;
      for (int& fd : fds)
        if (fd == p.fd) {
          ::close(fd);
          fd = -1;
          ++accepted;
        }
    }
  }
  for (const int fd : fds)
    if (fd >= 0) ::close(fd);
  EXPECT_EQ(accepted, kPeers);
}

bytes dioc_packet(uint16_t code, uint16_t first, uint16_t second) {
  return {8, 0, static_cast<uint8_t>(code), 0, static_cast<uint8_t>(first),
          static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(second),
          static_cast<uint8_t>(second >> 8)};
}

TEST_F(BipServer, MasterThatStopsReadingHoldsUpNeitherConfirmationsNorItsMessages) {
  set_bip_clock(nullptr);
  start("rtimeout 6\n");
  ASSERT_EQ(0, init_hmsg());
  // A small receive buffer and a wide window: one burst is more than the
  // socket takes.
  auto master = std::make_unique<bip_test_client>(port_, bip::cipher_none, "", 4096);
  ASSERT_TRUE(master->send(packet_type_dioc, dioc_packet(5, port_option_hmsg_window, 4096)));

  constexpr int kMessages = 5000;
  const int16_t no_address[] = {0};
  auto data_of = [](int i) {
    std::string text = "message " + std::to_string(i) + " ";
    text.resize(1900, static_cast<char>('a' + i % 26));
    return text;
  };
  for (int i = 0; i < kMessages; ++i) {
    const std::string text = data_of(i);
    ASSERT_EQ(0, receive_hmsg(no_address, text.data(), static_cast<uint32_t>(text.size())));
  }
  // Queued first, so the first burst is a whole window.
  ASSERT_TRUE(master->send(packet_type_dioc, dioc_packet(5, port_option_hmsg_capable, 1)));
  ASSERT_TRUE(test::wait_until([] { return hmsg_master_port() != 0; }));
  // The master reads nothing for a while; another host's packets are read and
  // answered meanwhile, its confirmation refused at once.
  std::this_thread::sleep_for(1500ms);
  auto other = connect();
  ASSERT_TRUE(other->send(packet_type_dioc, dioc_packet(4, 0, 0)));
  ASSERT_TRUE(other->send(1, kVersionRequest));
  ASSERT_TRUE(other->next(1s)) << "the other host is not served\n" << log_.text();
  EXPECT_TRUE(log_.contains("Message #0 confirmation from port"));
  EXPECT_TRUE(log_.contains("output queue full")) << "the master's queue filled";

  // The master reads again: every message arrives once in order under its own
  // number; repeats of a burst are recognised by their numbers.
  int expected = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (expected < kMessages && std::chrono::steady_clock::now() < deadline) {
    const auto frame = master->next(10s);
    ASSERT_TRUE(frame) << "after message " << expected << "\n" << log_.text();
    if (frame->header.type != packet_type_dioc) continue;
    const bytes& p = frame->payload;
    ASSERT_GE(p.size(), 16u);
    ASSERT_EQ(p[2], dioc_host_message);
    const int number = p[4] | (p[5] << 8);
    ASSERT_LE(number, expected) << "a message was skipped";
    if (number < expected) continue;
    const std::size_t length = p[6] | (p[7] << 8);
    ASSERT_EQ(std::string(p.begin() + 8, p.begin() + 8 + static_cast<std::ptrdiff_t>(length)),
              data_of(expected));
    ASSERT_TRUE(master->send(packet_type_dioc, dioc_packet(4, static_cast<uint16_t>(number), 0)));
    ++expected;
  }
  EXPECT_EQ(expected, kMessages);
  EXPECT_TRUE(test::wait_until([] { return hmsg_queued() == 0; }));
  EXPECT_FALSE(log_.contains("tcp connection #0 closed")) << "the master stays connected";
  exit_hmsg();
}

}  // namespace
}  // namespace qardoa::devcore
