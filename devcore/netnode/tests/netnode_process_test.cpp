#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devcore/core/tests/bip_test_client.h"
#include "devcore/core/tests/test_support.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/tests/device_codec.h"
#include "devcore/netnode/tests/file_transfer_support.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "framework/testing/child_process.h"
#include "framework/testing/test_paths.h"


namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

std::string all_logs(const std::string& root) {
  std::string text;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() == "devhub.log") text += devcore::test::read_file(it->path().string());
  }
  return text;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// devhost as a child process, loading netnode.so from its run folder with
// two UDP servers on free ports of 127.0.0.1.
class devhost_with_netnode {
 public:
  // extra: further lines of the plug-in's section.
  explicit devhost_with_netnode(const std::string& extra = "")
      : conf_(dir_ / "conf"), run_(dir_ / "run"), data_(dir_ / "data"), log_(dir_ / "log") {
    std::filesystem::create_directories(conf_);
    std::filesystem::create_directories(run_);
    const std::string plugin = run_ + "/netnode.so";
    std::filesystem::copy_file(qardoa::test::BuildPath(NETNODE_PLUGIN_PATH), plugin);
    ::chmod(plugin.c_str(), 0755);
    test::write_key_file(conf_,
                         "storekey = 8899aabbccddeeff0011223344556677\n"
                         "masterkey = 00112233445566778899aabbccddeeff\n");
    udp_[0] = test::free_port(SOCK_DGRAM);
    udp_[1] = test::free_port(SOCK_DGRAM);
    tcp_ = test::free_port(SOCK_STREAM);
    devcore::test::write_file(conf_ + "/devhub.cfg",
                              "log on\n"
                              "load netnode.so\n"
                              "net bip -R30\n"
                              "dev netnode -v -dp\n"
                              "[ravixtcp]\n"
                              "port " + std::to_string(tcp_) + "\n"
                              "bind 127.0.0.1\n"
                              "[netnode]\n"
                              "server " + std::to_string(udp_[0]) + " bind 127.0.0.1\n"
                              "server " + std::to_string(udp_[1]) + " bind 127.0.0.1\n" + extra);
    const std::string devhost = qardoa::test::BuildPath(DEVHOST_PATH);
    child_.Start({devhost, "-c", conf_, "-r", run_, "-d", data_, "-l", log_, "-D", "2"});
  }

  bool started() const { return child_.Started(); }
  uint16_t tcp_port() const { return tcp_; }
  uint16_t udp_port(int server) const { return udp_[server]; }
  std::string log() const { return all_logs(log_); }
  bool logged(const std::string& part) const { return log().find(part) != std::string::npos; }
  std::string data_file(const std::string& name) const { return data_ + "/" + name; }

  void send(int server, std::size_t size) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(udp_[server]);
    const std::vector<char> data(size, 'x');
    ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
  }

  int stop(std::chrono::seconds limit) { return child_.Stop(limit); }

 private:
  devcore::test::temp_dir dir_;
  std::string conf_, run_, data_, log_;
  uint16_t udp_[2] = {};
  uint16_t tcp_ = 0;
  qardoa::test::ChildProcess child_;  // last: goes before its folders
};

TEST(NetnodeProcess, DevhostStartsThePluginReceivesDatagramsAndStopsOnSigterm) {
  devhost_with_netnode host;
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("dev init netnode: "); }, 120s))
      << host.log();
  ASSERT_TRUE(host.logged("dev init netnode: 0\n")) << host.log();
  const std::string started = host.log();
  EXPECT_NE(started.find("init_api()\n"), std::string::npos);
  EXPECT_NE(started.find("mx: created mx 64"), std::string::npos);
  EXPECT_NE(started.find("netnode: 2 SERVERS IN CONFIG\n"), std::string::npos);
  EXPECT_NE(started.find("netnode: starting 2 servers\n"), std::string::npos);
  EXPECT_NE(started.find("dbopen(): 0\n"), std::string::npos);
  EXPECT_EQ(started.find("netnode: cannot initialize server"), std::string::npos) << started;
  EXPECT_EQ(devcore::test::file_mode(host.data_file("netnode.db")), 0600u);

  host.send(0, 3000);
  host.send(1, 20);
  host.send(1, 30);
  ASSERT_TRUE(devcore::test::wait_until(
      [&] { return count_of(host.log(), "recv buf ") == 3; }, 60s))
      << host.log();

  EXPECT_EQ(host.stop(60s), 0);
  const std::string log = host.log();
  const std::vector<std::string> order = {"dev exit netnode\n",
                                          "netnode server done.\n",
                                          "delete_devices(): ok\n",
                                          "commands thread terminating\n",
                                          "dev_exit() done.\n",
                                          "unloading plugin 0 (netnode)\n",
                                          "buffers: total 16384 max 0\n",
                                          "mx: deleted mx 64",
                                          "*** devhub 3.11 exits ***\n"};
  std::size_t at = 0;
  for (const std::string& line : order) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << log;
    at = found;
  }
}

using bytes = std::vector<uint8_t>;

// A device on a UDP socket of its own, talking to one server of the plug-in.
int get16(const bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

class udp_device {
 public:
  udp_device(uint32_t id, const key16& key, uint16_t server_port) : id_(id) {
    derive_key_block(key, keys_);
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = inet_addr("127.0.0.1");
    to_.sin_port = htons(server_port);
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~udp_device() { ::close(fd_); }

  // One packet out and its answer, opened with the device's keys.
  std::optional<test::server_packet> exchange(uint16_t type, const bytes& payload) {
    const key_block64& k = (type & 0x40) && registered_ ? session_keys_ : keys_;
    const bytes p = test::device_packet({id_, 1, type, 0x0202, 0}, payload, k);
    ::sendto(fd_, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    uint8_t in[2048];
    const ssize_t n = ::recv(fd_, in, sizeof in, 0);
    if (n <= 0) return std::nullopt;
    const bytes answer(in, in + n);
    const bytes plain = test::unscrambled(answer);
    const bool session = plain.size() >= 16 && (plain[14] & 0x40) && registered_;
    return test::open_server_packet(answer, session ? session_keys_ : keys_);
  }

  // An update message with its CRC trailer, and the answer's message; none
  // when nothing came or its trailer is wrong.
  std::optional<bytes> update(const bytes& message) {
    bytes payload = message;
    const uint32_t crc = crc_register(message.data(), message.size());
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    const bytes p = test::device_clear_packet({id_, 0x5501, 0, 0x0303, 0}, payload);
    ::sendto(fd_, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    return receive_update();
  }

  // The next update message the server sends.
  std::optional<bytes> receive_update() {
    for (int tries = 0; tries < 20; ++tries) {
      uint8_t in[2048];
      const ssize_t n = ::recv(fd_, in, sizeof in, 0);
      if (n <= 0) return std::nullopt;
      const bytes plain = test::unscrambled(bytes(in, in + n));
      if (plain.size() < 28 || get16(plain, 12) != 0x5501) continue;
      const std::size_t length = static_cast<std::size_t>(get16(plain, 16));
      if (plain.size() != 24 + length || crc_register(&plain[24], length) != 0) return std::nullopt;
      return bytes(plain.begin() + 24, plain.end() - 4);
    }
    return std::nullopt;
  }

  void registered(const bytes& server_random, const bytes& device_random) {
    aes128_encrypt_block(server_random.data(), device_random.data(), session_key_.data());
    derive_key_block(session_key_, session_keys_);
    registered_ = true;
  }

 private:
  uint32_t id_;
  int fd_ = -1;
  sockaddr_in to_{};
  key_block64 keys_{};
  key16 session_key_{};
  key_block64 session_keys_{};
  bool registered_ = false;
};

bytes dioc(int subcode, int a, int b) {
  return {8, 0, static_cast<uint8_t>(subcode), 0, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
          static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)};
}

TEST(NetnodeProcess, ADevicesMessageReachesTheHostAndIsAcknowledged) {
  devhost_with_netnode host;
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("dev init netnode: 0\n"); }, 120s))
      << host.log();
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("server started @"); }, 60s))
      << host.log();
  devcore::test::bip_test_client peer(host.tcp_port(), bip::cipher_none);
  ASSERT_TRUE(peer.connected());
  ASSERT_TRUE(peer.next(30s, true));
  ASSERT_TRUE(peer.send(5, dioc(5, 2, 1)));  // the peer takes host messages
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("HMSG ENABLED"); }, 60s))
      << host.log();

  // A factory device: its key comes from the installation's master key.
  const uint32_t id = 0x80000123u;
  key16 master{};
  for (std::size_t i = 0; i < master.size(); ++i) master[i] = static_cast<uint8_t>(i * 0x11);
  udp_device device(id, derive_key(master, id), host.udp_port(0));

  bytes rreq(16);
  for (std::size_t i = 0; i < 16; ++i) rreq[i] = static_cast<uint8_t>(0x30 + i);
  const auto reply = device.exchange(0x32, rreq);
  ASSERT_TRUE(reply) << host.log();
  ASSERT_EQ(reply->head.type, 0x33);
  device.registered(bytes(reply->payload.begin(), reply->payload.begin() + 16), rreq);

  const auto sack = device.exchange(0x42, {1, 2, 3, 4});
  ASSERT_TRUE(sack) << host.log();
  ASSERT_EQ(sack->head.type, 0x43);
  const bytes& s = sack->payload;
  const bytes sid(s.begin(), s.begin() + 4);
  const auto ping = device.exchange(0x20, bytes(20, 0));
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->head.type, 0x21);
  EXPECT_EQ(ping->payload[4], 2);

  bytes data = sid;
  data.insert(data.end(), {s[10], s[11], 0, 0});
  data.insert(data.end(), {1, 5, 2, 0x10, 0xA, 0xB, 0xC});
  const auto ack = device.exchange(0x45, data);
  ASSERT_TRUE(ack) << host.log();
  EXPECT_EQ(ack->head.type, 0x45);
  EXPECT_EQ(bytes(ack->payload.begin() + 8, ack->payload.end()), (bytes{2, 3, 2, 0, 1, 0}));

  // Host messages: the session start, then the device's message; each confirmed.
  bool found = false;
  while (!found) {
    const auto f = peer.next(30s);
    ASSERT_TRUE(f) << host.log();
    if (f->header.type != 5 || get16(f->payload, 2) != 3) continue;
    const int number = get16(f->payload, 4);
    const int length = get16(f->payload, 6);
    const bytes msg(f->payload.begin() + 8, f->payload.begin() + 8 + length);
    found = msg == bytes{0x12, 0x23, 0x01, 0x00, 0x80, 0xFF, 0x10, 0xA, 0xB, 0xC};
    ASSERT_TRUE(peer.send(5, dioc(4, number, 0)));
  }
  EXPECT_TRUE(devcore::test::wait_until([&] { return host.logged("Message #1 confirmed"); }, 60s))
      << host.log();
  EXPECT_EQ(host.stop(60s), 0);
}

// A request of the host to the plug-in itself (address 21, 0).
bytes plugin_request(uint16_t id, uint16_t code, const bytes& data) {
  bytes p{0, 0, 1, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(code),
          static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(data.size()),
          static_cast<uint8_t>(data.size() >> 8)};
  p.insert(p.end(), data.begin(), data.end());
  p.insert(p.end(), {2, 0, 21, 0, 0, 0});
  p[0] = static_cast<uint8_t>(p.size());
  return p;
}

bytes le32_bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// The host side of the services: xapi calls of mx 64 and device requests,
// host messages confirmed and kept.
struct service_peer {
  devcore::test::bip_test_client& peer;
  std::vector<bytes> messages;

  // The reply data of mx 64 to the request.
  std::optional<bytes> table_service(const bytes& request) {
    bytes p = le32_bytes(0x5151);
    for (uint32_t w : {64u, static_cast<uint32_t>(request.size())}) {
      const bytes b = le32_bytes(w);
      p.insert(p.end(), b.begin(), b.end());
    }
    p.insert(p.end(), request.begin(), request.end());
    if (!peer.send(33033, p)) return std::nullopt;
    const auto f = wait_for(33033);
    if (!f || f->size() < 12) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(get16(*f, 8));
    return bytes(f->begin() + 12, f->begin() + 12 + static_cast<long>(n));
  }

  // The DIOC answer: status, then the data.
  std::optional<std::pair<int, bytes>> dioc_request(uint16_t id, uint16_t code, const bytes& data) {
    if (!peer.send(5, plugin_request(id, code, data))) return std::nullopt;
    for (;;) {
      const auto f = wait_for(5);
      if (!f) return std::nullopt;
      if (get16(*f, 2) == 2 && get16(*f, 4) == id)
        return std::pair{get16(*f, 6), bytes(f->begin() + 10, f->end())};
    }
  }

  // The next frame of the type; host messages on the way are confirmed and kept.
  std::optional<bytes> wait_for(uint16_t type, std::chrono::milliseconds limit = 30s) {
    for (;;) {
      const auto f = peer.next(limit);
      if (!f) return std::nullopt;
      if (f->header.type == 5 && get16(f->payload, 2) == 3) {
        const int number = get16(f->payload, 4);
        const int length = get16(f->payload, 6);
        messages.emplace_back(f->payload.begin() + 8, f->payload.begin() + 8 + length);
        peer.send(5, dioc(4, number, 0));
        continue;
      }
      if (f->header.type == type) return f->payload;
    }
  }

  bool got(const bytes& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }
};

TEST(NetnodeProcess, AHostManagesDevicesAndAsksThePlugInThroughItsServices) {
  const uint16_t http = test::free_port(SOCK_STREAM);
  devhost_with_netnode host("http " + std::to_string(http) + "\n");
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("dev init netnode: 0\n"); }, 120s))
      << host.log();
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("server started @"); }, 60s))
      << host.log();
  EXPECT_TRUE(host.logged("nhttp launched on port " + std::to_string(http) + "\n"));
  devcore::test::bip_test_client peer(host.tcp_port(), bip::cipher_none);
  ASSERT_TRUE(peer.connected());
  ASSERT_TRUE(peer.next(30s, true));
  ASSERT_TRUE(peer.send(5, dioc(5, 2, 1)));
  service_peer s{peer, {}};

  // Create, count, query and find a device through mx 64.
  bytes create{0x01, 0x04, 0, 0};
  const bytes id = le32_bytes(0x123);
  create.insert(create.end(), id.begin(), id.end());
  for (int i = 0; i < 16; ++i) create.push_back(static_cast<uint8_t>(i + 1));
  const bytes period = le32_bytes(60);
  create.insert(create.end(), period.begin(), period.end());
  create.insert(create.end(), {1, 2, 3, 4, 5, 6});
  const auto created = s.table_service(create);
  ASSERT_TRUE(created) << host.log();
  ASSERT_EQ(created->size(), 34u);
  EXPECT_EQ(get16(*created, 0), 1);
  const auto count = s.table_service({0x01, 0x04, 4, 0});
  ASSERT_TRUE(count);
  ASSERT_EQ(count->size(), 12u);
  EXPECT_EQ(get16(*count, 4), 1);
  const auto query = s.table_service({0x01, 0x04, 2, 0, 0x23, 0x01, 0, 0});
  ASSERT_TRUE(query);
  EXPECT_EQ(get16(*query, 0), 1) << "known, not registered";
  bytes next{0x01, 0x04, 5, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto found = s.table_service(next);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 120u);
  EXPECT_EQ(get16(*found, 12), 0x123);
  EXPECT_EQ(bytes(found->begin() + 24, found->begin() + 30), (bytes{1, 2, 3, 4, 5, 6}));

  // Device requests: the state, a query answered by a host message, and a
  // command the unregistered device cannot take.
  const auto running = s.dioc_request(11, 8, {});
  ASSERT_TRUE(running);
  EXPECT_EQ(running->first, 0);
  EXPECT_EQ(running->second, bytes{0});
  const auto asked = s.dioc_request(12, 9, {13, 17, 0, 0, 0, 0x77});
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->first, 0);
  ASSERT_TRUE(devcore::test::wait_until([&] {
    s.wait_for(0xFFFF, 100ms);  // host messages only
    return s.got({0x46, 0x31, 0, 0, 0, 0x77});
  }, 30s)) << host.log();
  const auto refused = s.dioc_request(13, 9, {18, 0x23, 0x01, 0, 0, 0, 5, 1});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->first, 128);

  const auto deleted = s.table_service({0x01, 0x04, 1, 0, 0x23, 0x01, 0, 0});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(get16(*deleted, 0), 0) << "its former index";

  // The status page answers while the plug-in runs.
  const int web = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.sin_port = htons(http);
  ASSERT_EQ(::connect(web, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string get = "GET /orvex.gif HTTP/1.0\r\n\r\n";
  ::send(web, get.data(), get.size(), MSG_NOSIGNAL);
  char head[25] = {};
  EXPECT_EQ(::recv(web, head, 25, MSG_WAITALL), 25);
  ::close(web);
  EXPECT_EQ(std::string(head, 25), std::string("HTTP/1.0 200 OK\r\n\r\nGIF89a"));
  EXPECT_EQ(host.stop(60s), 0);
}

// A device of the installation in session with a host peer that takes host
// messages: the peer confirms every message it reads.
struct file_session {
  devhost_with_netnode host;
  std::unique_ptr<devcore::test::bip_test_client> peer;
  std::unique_ptr<udp_device> device;
  static constexpr uint32_t id = 0x80000321u;

  bool open() {
    if (!host.started() ||
        !devcore::test::wait_until([&] { return host.logged("dev init netnode: 0\n"); }, 120s) ||
        !devcore::test::wait_until([&] { return host.logged("server started @"); }, 60s))
      return false;
    peer = std::make_unique<devcore::test::bip_test_client>(host.tcp_port(), bip::cipher_none);
    if (!peer->connected() || !peer->next(30s, true) || !peer->send(5, dioc(5, 2, 1))) return false;
    if (!devcore::test::wait_until([&] { return host.logged("HMSG ENABLED"); }, 60s)) return false;
    key16 master{};
    for (std::size_t i = 0; i < master.size(); ++i) master[i] = static_cast<uint8_t>(i * 0x11);
    device = std::make_unique<udp_device>(id, derive_key(master, id), host.udp_port(0));
    bytes rreq(16, 0x44);
    const auto reply = device->exchange(0x32, rreq);
    if (!reply || reply->head.type != 0x33) return false;
    device->registered(bytes(reply->payload.begin(), reply->payload.begin() + 16), rreq);
    const auto sack = device->exchange(0x42, {1, 2, 3, 4});
    return sack && sack->head.type == 0x43;
  }

  // The answer to one file request on packet type 129.
  std::optional<bytes> xfile(const bytes& request) {
    if (!peer->send(test::packet_type_xfile_frame, request)) return std::nullopt;
    for (;;) {
      const auto f = peer->next(30s);
      if (!f) return std::nullopt;
      if (f->header.type == test::packet_type_xfile_frame) return f->payload;
      confirm(*f);
    }
  }

  // Reads host messages until the file notice with the event arrives: its body.
  std::optional<bytes> notice(uint8_t event) {
    for (;;) {
      const auto f = peer->next(30s);
      if (!f) return std::nullopt;
      if (const auto body = confirm(*f); body && !body->empty() && (*body)[0] == event) return body;
    }
  }

 private:
  std::optional<bytes> confirm(const devcore::test::bip_frame& f) {
    if (f.header.type != 5 || get16(f.payload, 2) != 3) return std::nullopt;
    const int number = get16(f.payload, 4);
    const int length = get16(f.payload, 6);
    const bytes msg(f.payload.begin() + 8, f.payload.begin() + 8 + length);
    peer->send(5, dioc(4, number, 0));
    if (msg.size() < 8 || msg[0] != 0x12 || msg[5] != 0xFF || msg[6] != 0 || msg[7] != 0x31)
      return std::nullopt;
    return bytes(msg.begin() + 8, msg.end());
  }
};

TEST(NetnodeProcess, AHostPushesAnUpdateThatTheDevicePullsWithContinuedCrcs) {
  file_session s;
  ASSERT_TRUE(s.open()) << s.host.log();
  const bytes content = test::content_of(4500);
  const uint32_t crc = crc_register(content.data(), content.size());
  auto a = s.xfile(test::create_request(file_session::id, content, "fw\\image.bin"));
  ASSERT_TRUE(a) << s.host.log();
  ASSERT_EQ(test::status_of(*a), 0);
  // The runtime takes frames of a few kilobytes: the content goes in pieces.
  for (uint32_t at = 0; at < 4500; at += 1500) {
    a = s.xfile(test::xrequest(6, file_session::id, at, 1500,
                               bytes(content.begin() + at, content.begin() + at + 1500)));
    ASSERT_TRUE(a && test::status_of(*a) == 0) << s.host.log();
  }
  a = s.xfile(test::xrequest(10, file_session::id));
  ASSERT_TRUE(a && test::status_of(*a) == 0) << s.host.log();
  a = s.xfile(test::xrequest(12, file_session::id));
  ASSERT_TRUE(a && test::status_of(*a) == 0) << s.host.log();

  const auto start = s.device->receive_update();
  ASSERT_TRUE(start) << s.host.log();
  ASSERT_EQ(get16(*start, 0), 8);
  const uint32_t file = test::u32(*start, 4);
  EXPECT_EQ(test::u32(*start, 8), 4500u);
  EXPECT_EQ(test::u32(*start, 12), crc);
  EXPECT_EQ(bytes(start->begin() + 16, start->end()), (bytes{'i', 'm', 'a', 'g', 'e', '.', 'b', 'i', 'n', 0}));
  ASSERT_TRUE(s.device->update(test::umsg(9, 0, file)));

  uint32_t running = crc_register_start;
  bytes received;
  while (received.size() < content.size()) {
    const auto r = s.device->update(test::umsg(6, 0, file, static_cast<uint32_t>(received.size()), 2000, running));
    ASSERT_TRUE(r && get16(*r, 0) == 7) << s.host.log();
    const uint32_t n = test::u32(*r, 12);
    ASSERT_GT(n, 0u);
    running = crc_register(r->data() + 20, n, running);
    ASSERT_EQ(test::u32(*r, 16), running);
    received.insert(received.end(), r->begin() + 20, r->end());
  }
  EXPECT_EQ(received, content);
  const auto done = s.device->update(test::umsg(10, 0, file));
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, (bytes{11, 0, 0, 0}));
  const auto ended = s.notice(6);
  ASSERT_TRUE(ended) << s.host.log();
  EXPECT_EQ(*ended, (bytes{6, 0}));
  EXPECT_EQ(s.host.stop(60s), 0);
}

TEST(NetnodeProcess, AHostFetchesAFileFromTheDeviceWithItsSizeAndCrcChecked) {
  file_session s;
  ASSERT_TRUE(s.open()) << s.host.log();
  const bytes name = {'l', 'o', 'g', '.', 't', 'x', 't', 0};
  const auto a = s.xfile(test::xrequest(16, file_session::id, 0, 0xFFFFFFFF, name));
  ASSERT_TRUE(a) << s.host.log();
  ASSERT_EQ(test::status_of(*a), 0);
  const uint32_t file = test::u32(*a, 4);
  const auto ask = s.device->receive_update();
  ASSERT_TRUE(ask) << s.host.log();
  ASSERT_EQ(get16(*ask, 0), 14);
  EXPECT_EQ(test::u32(*ask, 4), file);
  EXPECT_EQ(bytes(ask->begin() + 16, ask->end()), name);

  const bytes content = test::content_of(3000, 9);
  const uint32_t crc = crc_register(content.data(), content.size());
  s.device->update(test::umsg(15, 0, file, 0, 0, 3000, test::le32(crc)));  // no answer
  for (uint32_t at = 0; at < 3000; at += 1000) {
    const auto w = s.device->update(test::umsg(16, 0, file, at, 1000, 0,
                                               bytes(content.begin() + at, content.begin() + at + 1000)));
    ASSERT_TRUE(w) << s.host.log();
    EXPECT_EQ(*w, test::umsg(17, 0, file, at, 1000, 0));
  }
  const auto done = s.device->update(test::umsg(18, 0, file, 3000, crc));
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, test::cat({19, 0, 0, 0}, test::le32(file)));
  const auto complete = s.notice(9);
  ASSERT_TRUE(complete) << s.host.log();
  EXPECT_EQ(*complete, test::cat(test::cat({9, 0}, test::le32(file)), test::le32(3000)));
  // Read back in pieces that fit the transport's frames.
  bytes back;
  while (back.size() < content.size()) {
    const auto r = s.xfile(test::xrequest(4, file, static_cast<uint32_t>(back.size()), 3000));
    ASSERT_TRUE(r && r->size() > 16) << s.host.log();
    back.insert(back.end(), r->begin() + 16, r->end());
  }
  EXPECT_EQ(back, content);
  EXPECT_EQ(s.host.stop(60s), 0);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
