// A program that uses the DX client of libcore.so reaches devhost, which runs
// netnode, over the enciphered TCP transport: device requests (DIOC) and
// server commands to netnode, the device table service through xapi and mx 64,
// and a file of the data folder through confio.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/confio_service.h"
#include "devcore/core/dx_client.h"
#include "devcore/core/tests/test_support.h"
#include "devcore/core/xapi_service.h"
#include "framework/testing/child_process.h"
#include "framework/testing/test_paths.h"


namespace qardoa::devcore {
namespace {

using namespace std::chrono_literals;
using bytes = std::vector<uint8_t>;

constexpr int32_t kHost = 0;
constexpr uint16_t kNetnodeType = 21;
constexpr const char* kKey = "ZTJlLXN0cmVhbS1rZXkh";  // "e2e-stream-key!"

bytes operator+(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

bytes le32(uint32_t v) {
  bytes b(4);
  put_le32(b.data(), v);
  return b;
}

uint16_t free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The DX client's clock: the steady clock moved on by the test, so that the
// first connection does not wait its 5 s.
std::atomic<uint64_t> g_clock_offset{0};
uint64_t e2e_clock() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count()) +
         g_clock_offset;
}

// Packets the client received from devhost, by arrival.
struct inbox {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::pair<int32_t, bytes>> packets;
  int working = 0;
};
inbox g_inbox;

void on_dx_event(int32_t event, int32_t, void* argument) {
  std::lock_guard guard(g_inbox.lock);
  if (event == dx_event_working) ++g_inbox.working;
  if (event == dx_event_packet) {
    const auto* e = static_cast<const dx_event*>(argument);
    const auto* p = static_cast<const uint8_t*>(e->data);
    g_inbox.packets.emplace_back(e->type, bytes(p, p + e->length));
  }
  g_inbox.changed.notify_all();
}

// The first packet of the type that the test accepts; it and every packet
// before it of that type are taken out.
std::optional<bytes> await_packet(int32_t type, const std::function<bool(const bytes&)>& wanted,
                                  std::chrono::milliseconds limit = 30s) {
  std::unique_lock guard(g_inbox.lock);
  std::optional<bytes> found;
  g_inbox.changed.wait_for(guard, limit, [&] {
    for (auto it = g_inbox.packets.begin(); it != g_inbox.packets.end(); ++it) {
      if (it->first != type || !wanted(it->second)) continue;
      found = it->second;
      g_inbox.packets.erase(it);
      return true;
    }
    return false;
  });
  return found;
}

// devhost with netnode.so in its run folder, its TCP transport on a free port
// of 127.0.0.1 with the stream cipher and a key.
class devhost_process {
 public:
  devhost_process()
      : conf_(dir_ / "conf"), run_(dir_ / "run"), data_(dir_ / "data"), log_(dir_ / "log") {
    for (const std::string& d : {conf_, run_, data_, log_}) std::filesystem::create_directories(d);
    const std::string plugin = run_ + "/netnode.so";
    std::filesystem::copy_file(qardoa::test::BuildPath(NETNODE_PLUGIN_PATH), plugin);
    ::chmod(plugin.c_str(), 0755);
    test::write_file(conf_ + "/netnode.keys",
                     "storekey = 8899aabbccddeeff0011223344556677\n"
                     "masterkey = 00112233445566778899aabbccddeeff\n");
    ::chmod((conf_ + "/netnode.keys").c_str(), 0600);
    tcp_ = free_tcp_port();
    udp_ = free_tcp_port();
    test::write_file(conf_ + "/devhub.cfg",
                     "log on\n"
                     "load netnode.so\n"
                     "net bip\n"
                     "dev netnode\n"
                     "[ravixtcp]\n"
                     "port " + std::to_string(tcp_) + "\n"
                     "bind 127.0.0.1\n"
                     "method 3\n"
                     "pwd " + std::string(kKey) + "\n"
                     "[netnode]\n"
                     "server " + std::to_string(udp_) + " bind 127.0.0.1\n");
    const std::string devhost = qardoa::test::BuildPath(DEVHOST_PATH);
    child_.Start({devhost, "-c", conf_, "-r", run_, "-d", data_, "-l", log_, "-D", "3"});
  }

  bool started() const { return child_.Started(); }
  uint16_t tcp_port() const { return tcp_; }
  const std::string& data_folder() const { return data_; }

  std::string log() const {
    std::string text;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(log_, ec), end; !ec && it != end;
         it.increment(ec))
      if (it->path().filename() == "devhub.log") text += test::read_file(it->path().string());
    return text;
  }
  bool logged(const std::string& part) const { return log().find(part) != std::string::npos; }

  int stop(std::chrono::seconds limit) { return child_.Stop(limit); }

 private:
  test::temp_dir dir_;
  std::string conf_, run_, data_, log_;
  uint16_t tcp_ = 0;
  uint16_t udp_ = 0;
  qardoa::test::ChildProcess child_;  // last: goes before its folders
};

// ---- the three protocols, as the host side speaks them ----------------------

struct dioc_response {
  uint16_t status = 0;
  bytes data;
};

// A DIOC device request (sub-code 1) and its response (sub-code 2).
std::optional<dioc_response> dioc(uint16_t request_id, uint16_t code, const bytes& data,
                                  const std::vector<uint16_t>& address) {
  bytes body = le16(request_id) + le16(code) + le16(static_cast<uint16_t>(data.size())) + data +
               le16(static_cast<uint16_t>(address.size()));
  for (uint16_t w : address) body = body + le16(w);
  const bytes packet = le16(static_cast<uint16_t>(body.size() + 4)) + le16(1) + body;
  if (DXSend(kHost, 5, packet.data(), static_cast<int32_t>(packet.size())) != 0) return std::nullopt;
  const auto answer = await_packet(5, [&](const bytes& p) {
    return p.size() >= 10 && get_le16(p.data() + 2) == 2 && get_le16(p.data() + 4) == request_id;
  });
  if (!answer) return std::nullopt;
  const bytes& p = *answer;
  const std::size_t m = get_le16(p.data() + 8);
  EXPECT_EQ(get_le16(p.data()), 10 + m);
  EXPECT_EQ(p.size(), 10 + m);
  return dioc_response{get_le16(p.data() + 6), bytes(p.begin() + 10, p.end())};
}

std::vector<uint16_t> netnode_itself() { return {kNetnodeType, 0}; }

// An xapi request to an mx object; the reply's data.
std::optional<bytes> xapi(uint32_t tag, uint32_t mx, const bytes& data) {
  const bytes packet = le32(tag) + le32(mx) + le32(static_cast<uint32_t>(data.size())) + data;
  if (DXSend(kHost, packet_type_xapi, packet.data(), static_cast<int32_t>(packet.size())) != 0)
    return std::nullopt;
  const auto reply = await_packet(packet_type_xapi, [&](const bytes& p) {
    return p.size() >= 12 && get_le32(p.data()) == tag;
  });
  if (!reply) return std::nullopt;
  EXPECT_EQ(get_le32(reply->data() + 4), mx);
  EXPECT_EQ(reply->size(), 12 + get_le32(reply->data() + 8));
  return bytes(reply->begin() + 12, reply->end());
}

// A confio request; the reply's code and fields.
std::optional<std::pair<uint8_t, bytes>> confio(uint32_t tag, uint8_t code, const bytes& fields) {
  bytes packet = le32(tag) + bytes{code, 0, 0, 0} + fields;
  packet = packet + le32(confio_crc(packet.data(), packet.size()));
  if (DXSend(kHost, packet_type_confio, packet.data(), static_cast<int32_t>(packet.size())) != 0)
    return std::nullopt;
  const auto reply = await_packet(packet_type_confio, [&](const bytes& p) {
    return p.size() >= 12 && get_le32(p.data()) == tag;
  });
  if (!reply) return std::nullopt;
  EXPECT_EQ(confio_crc(reply->data(), reply->size()), 0u);
  return std::pair{(*reply)[4], bytes(reply->begin() + 8, reply->end() - 4)};
}

int32_t i32(const bytes& b, std::size_t at) { return static_cast<int32_t>(get_le32(b.data() + at)); }

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    {
      std::lock_guard guard(g_inbox.lock);
      g_inbox.packets.clear();
      g_inbox.working = 0;
    }
    set_dx_clock(e2e_clock);
    handler_ = DXInstallEventHandler(on_dx_event);
    EXPECT_EQ(0, DXInitialize());
  }
  ~EndToEnd() override {
    DXShutdown();
    DXRemoveEventHandler(handler_);
    set_dx_clock(nullptr);
  }

  // Connects host 0 to devhost once netnode runs there.
  void connect() {
    ASSERT_TRUE(host_.started());
    ASSERT_TRUE(test::wait_until([&] { return host_.logged("dev init netnode: "); }, 120s))
        << host_.log();
    const std::string address = "127.0.0.1:" + std::to_string(host_.tcp_port());
    const std::string key = std::string("K=") + kKey;
    const char* args[] = {"0", address.c_str(), "E4", key.c_str(), nullptr};
    ASSERT_EQ(0, create_host(args));
    g_clock_offset += dx_first_attempt_ms;  // no 5 s wait before the first attempt
    std::unique_lock guard(g_inbox.lock);
    ASSERT_TRUE(g_inbox.changed.wait_for(guard, 30s, [] { return g_inbox.working > 0; }));
  }

  test::log_capture log_;
  devhost_process host_;
  void* handler_ = nullptr;
};

TEST_F(EndToEnd, DeviceRequestsGoToNetnodeOrAreRefusedByTheRuntime) {
  connect();
  // A device type without driver is answered by the runtime itself.
  const auto unknown = dioc(1, 8, {}, {99, 0});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 142);
  // Codes 3 and 4 mean nothing to netnode.
  const auto refused = dioc(2, 3, {}, netnode_itself());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 144);
}

TEST_F(EndToEnd, ServerCommandsReachNetnode) {
  connect();
  const auto state = dioc(3, 8, {}, netnode_itself());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 0);
  EXPECT_EQ(state->data, bytes{0});  // the device table runs

  // Maintenance 235/12 writes the test file of the data folder.
  const auto test_file = dioc(4, 9, {235, 12}, netnode_itself());
  ASSERT_TRUE(test_file);
  EXPECT_EQ(test_file->status, 0);
  EXPECT_EQ(test::read_file(host_.data_folder() + "/test.txt"), "hello!\n");

  const auto candidates = dioc(5, 10, {1, 57}, netnode_itself());
  ASSERT_TRUE(candidates);
  EXPECT_EQ(candidates->status, 0);

  const auto unknown = dioc(6, 9, {0x77, 0}, netnode_itself());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 129);
  EXPECT_TRUE(test::wait_until([&] { return host_.logged("netnode cmd: unknown code 77\n"); }));

  // A device command for a device the table does not hold.
  const auto command = dioc(7, 9, {18, 0x39, 0x30, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0}, netnode_itself());
  ASSERT_TRUE(command);
  EXPECT_EQ(command->status, 133);
}

// A device table service request: service, function, argument, then the rest.
bytes table_request(uint16_t function, uint32_t argument, const bytes& rest = {}) {
  return le16(0x401) + le16(function) + le32(argument) + rest;
}

TEST_F(EndToEnd, DevicesAreCreatedListedAndDeletedThroughXapi) {
  connect();
  constexpr uint32_t kId = 4321;
  const bytes key(16, 0x5A);
  const bytes create = table_request(0, kId, key + le32(60) + bytes{1, 2, 3, 4, 5, 6});
  ASSERT_EQ(create.size(), 34u);
  const auto created = xapi(1, 64, create);
  ASSERT_TRUE(created);
  ASSERT_EQ(created->size(), 34u);
  EXPECT_EQ(get_le16(created->data()), 1);  // added
  const auto again = xapi(2, 64, create);
  ASSERT_TRUE(again);
  EXPECT_EQ(get_le16(again->data()), 0);  // existed

  const auto count = xapi(3, 64, table_request(4, 0, bytes(4, 0)));
  ASSERT_TRUE(count);
  ASSERT_EQ(count->size(), 12u);
  EXPECT_EQ(get_le32(count->data() + 4), 1u);

  // Up to 8 table devices from the smallest id.
  const auto list = xapi(4, 64, table_request(6, 16, le32(0x0002) + le32(8) + le32(0)));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 16u + 108u);
  EXPECT_EQ(get_le16(list->data()), 0);
  EXPECT_EQ(get_le32(list->data() + 12), 1u);
  EXPECT_EQ(get_le32(list->data() + 16), kId);
  EXPECT_EQ(bytes(list->begin() + 20 + 8, list->begin() + 20 + 14), (bytes{1, 2, 3, 4, 5, 6}));

  const auto known = xapi(5, 64, table_request(2, kId));
  ASSERT_TRUE(known);
  EXPECT_EQ(get_le16(known->data()), 1);

  const auto deleted = xapi(6, 64, table_request(1, kId));
  ASSERT_TRUE(deleted);
  ASSERT_EQ(deleted->size(), 8u);
  EXPECT_EQ(static_cast<int16_t>(get_le16(deleted->data())), 0);  // its former index
  const auto gone = xapi(7, 64, table_request(2, kId));
  ASSERT_TRUE(gone);
  EXPECT_EQ(get_le16(gone->data()), 0);
  const auto twice = xapi(8, 64, table_request(1, kId));
  ASSERT_TRUE(twice);
  EXPECT_EQ(static_cast<int16_t>(get_le16(twice->data())), -1);
}

TEST_F(EndToEnd, XapiReachesTheMxObjectsOfTheRuntime) {
  connect();
  const auto missing = xapi(0x5151, 200, {1, 2, 3});
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, le32(static_cast<uint32_t>(-2)));
}

TEST_F(EndToEnd, ConfioWritesReadsAndDeletesAFileOfTheDataFolder) {
  connect();
  const auto opened = confio(1, confio_open, bytes{4} + bytes{'e', '2', 'e', '.', 't', 'x', 't', 0});
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->first, 0x40);
  const uint32_t handle = get_le32(opened->second.data());
  ASSERT_GT(static_cast<int32_t>(handle), 0);

  const std::string text = "written over the DX client\n";
  const auto written = confio(2, confio_write, le32(handle) + le32(0) +
                                                   le32(static_cast<uint32_t>(text.size())) +
                                                   bytes(text.begin(), text.end()));
  ASSERT_TRUE(written);
  EXPECT_EQ(i32(written->second, 8), static_cast<int32_t>(text.size()));
  EXPECT_EQ(test::read_file(host_.data_folder() + "/e2e.txt"), text);

  const auto read = confio(3, confio_read, le32(handle) + le32(8) + le32(100));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first, 0x44);
  EXPECT_EQ(std::string(read->second.begin() + 12, read->second.end()), text.substr(8));

  const auto info = confio(4, confio_information, le32(handle));
  ASSERT_TRUE(info);
  EXPECT_EQ(i32(info->second, 4), 1);
  EXPECT_EQ(i32(info->second, 8), static_cast<int32_t>(text.size()));

  const auto removed = confio(5, confio_delete, le32(handle));
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->first, 0x46);
  EXPECT_EQ(i32(removed->second, 0), 0);
  EXPECT_FALSE(test::file_exists(host_.data_folder() + "/e2e.txt"));

  // A name that leaves the data folder gets no handle.
  const auto outside = confio(6, confio_open, bytes{4} + bytes{'.', '.', '/', 'x', 0});
  ASSERT_TRUE(outside);
  EXPECT_EQ(i32(outside->second, 0), -1);
}

TEST_F(EndToEnd, DevhostStopsWithTheClientConnected) {
  connect();
  EXPECT_EQ(host_.stop(60s), 0);
  ASSERT_TRUE(test::wait_until([&] { return log_.contains("bip[0]: CLOSED.\n"); }));
  const std::string log = host_.log();
  EXPECT_NE(log.find("confio: unregister_handler(): 0\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace qardoa::devcore
