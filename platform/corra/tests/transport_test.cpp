// corra.so end to end on 127.0.0.1: our server and client links in one process,
// and raw sockets where the test needs a peer that misbehaves.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/test_paths.h"
#include "platform/corra/corra.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;
constexpr std::uint32_t kInline = 64000;  // the framework's inline receive area

Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 8));
  return bytes;
}

Bytes Frame(const Bytes& payload) {
  Bytes frame(4 + payload.size());
  const auto size = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(size >> (8 * i));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  return frame;
}

struct Notice {
  std::int32_t event;
  CorraHandle handle;
};

// Everything the library reported, and what the default receive handling picked.
class Recorder {
 public:
  static Recorder* active;

  // Runs first for every notice; the default draining follows unless it answers true.
  std::function<bool(std::int32_t, CorraHandle)> hook;
  std::atomic<bool> drain{true};

  void OnNotice(std::int32_t event, CorraHandle handle) {
    {
      std::lock_guard lock(mutex_);
      notices_.push_back({event, handle});
    }
    cv_.notify_all();
    const bool handled = hook && hook(event, handle);
    if (!handled && drain && (event == CORRA_SERVER_EVENT_RECEIVE || event == CORRA_CLIENT_EVENT_RECEIVE))
      Drain(handle);
    cv_.notify_all();  // what the hook changed
  }

  // The framework's drain: an inline area first, a block of the told size when too small.
  void Drain(CorraHandle handle) {
    std::vector<std::uint8_t> inline_area(kInline);
    for (;;) {
      std::uint32_t length = kInline;
      std::int32_t result = PickMsg(handle, inline_area.data(), &length);
      if (result > 0) {
        Store(handle, Bytes(inline_area.begin(), inline_area.begin() + length), false);
        continue;
      }
      if (result != 0 || length <= kInline) return;
      Bytes block(length);
      result = PickMsg(handle, block.data(), &length);
      EXPECT_GT(result, 0);
      EXPECT_EQ(length, block.size());
      if (result <= 0) return;
      Store(handle, std::move(block), true);
    }
  }

  void Store(CorraHandle handle, Bytes message, bool owned) {
    {
      std::lock_guard lock(mutex_);
      received_[handle].push_back(std::move(message));
      owned_[handle].push_back(owned);
    }
    cv_.notify_all();
  }

  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds deadline = kDeadline) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, deadline, done);
  }

  // The following read state: call them under Locked() or from WaitFor predicates.
  int Count(std::int32_t event, CorraHandle handle = 0) const {
    return static_cast<int>(std::count_if(notices_.begin(), notices_.end(), [&](const Notice& notice) {
      return notice.event == event && (handle == 0 || notice.handle == handle);
    }));
  }
  std::vector<CorraHandle> Handles(std::int32_t event) const {
    std::vector<CorraHandle> handles;
    for (const Notice& notice : notices_)
      if (notice.event == event) handles.push_back(notice.handle);
    return handles;
  }
  std::vector<Notice> NoticesOf(CorraHandle handle) const {
    std::vector<Notice> result;
    for (const Notice& notice : notices_)
      if (notice.handle == handle) result.push_back(notice);
    return result;
  }
  const std::vector<Bytes>& Received(CorraHandle handle) { return received_[handle]; }
  const std::vector<bool>& Owned(CorraHandle handle) { return owned_[handle]; }
  std::unique_lock<std::mutex> Locked() { return std::unique_lock(mutex_); }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Notice> notices_;
  std::map<CorraHandle, std::vector<Bytes>> received_;
  std::map<CorraHandle, std::vector<bool>> owned_;
};

Recorder* Recorder::active = nullptr;

std::int32_t OnNotice(std::int32_t event, CorraHandle handle) {
  if (Recorder::active != nullptr) Recorder::active->OnNotice(event, handle);
  return 0;
}

struct LinkAddress {
  std::string address;
  std::uint16_t port = 0;
};

// Reads the 14-byte record the way the callers do: zero-filled, size 14.
std::int32_t ReadLinkInfo(CorraHandle handle, LinkAddress& out) {
  std::uint8_t record[CORRA_LINK_INFO_SIZE] = {};
  record[0] = CORRA_LINK_INFO_SIZE;
  const std::int32_t result = GetLinkInfo(handle, record);
  if (result < 0) return result;
  out.address = std::to_string(record[4]) + "." + std::to_string(record[5]) + "." + std::to_string(record[6]) + "." +
                std::to_string(record[7]);
  out.port = static_cast<std::uint16_t>((record[8] << 8) | record[9]);
  return result;
}

// A plain TCP peer, for bytes our own links would never send.
class RawSocket {
 public:
  static RawSocket Connect(std::uint16_t port) {
    RawSocket socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
  }
  // Listens on 127.0.0.1 with a free port.
  static RawSocket Listen(std::uint16_t& port) {
    RawSocket socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(socket.fd_, 16), 0);
    socklen_t size = sizeof address;
    ::getsockname(socket.fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return socket;
  }

  RawSocket(RawSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~RawSocket() {
    if (fd_ >= 0) ::close(fd_);
  }

  RawSocket Accept() const { return RawSocket(::accept(fd_, nullptr, nullptr)); }

  bool WriteAll(const Bytes& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (wrote <= 0) return false;
      done += static_cast<std::size_t>(wrote);
    }
    return true;
  }

  // Reads until the peer closes; false when it does not within the deadline.
  bool WaitClosed() const {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    std::uint8_t sink[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd poll_fd{fd_, POLLIN, 0};
      if (::poll(&poll_fd, 1, 200) <= 0) continue;
      const ssize_t got = ::recv(fd_, sink, sizeof sink, 0);
      if (got <= 0) return true;
    }
    return false;
  }

  // Reads and drops everything until the peer closes or `stop` is set.
  void Discard(const std::atomic<bool>& stop) const {
    std::uint8_t sink[65536];
    while (!stop) {
      pollfd poll_fd{fd_, POLLIN, 0};
      if (::poll(&poll_fd, 1, 50) <= 0) continue;
      if (::recv(fd_, sink, sizeof sink, 0) <= 0) return;
    }
  }

 private:
  explicit RawSocket(int fd) : fd_(fd) { EXPECT_GE(fd_, 0); }
  int fd_;
};

class CorraTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests listen on loopback only.
    ::setenv("CORRA_LISTEN_HOST", "127.0.0.1", 1);
    Recorder::active = &recorder_;
    ASSERT_EQ(SetNotificationFunction(&OnNotice), 1);
  }

  void TearDown() override {
    ExitDLL();
    Recorder::active = nullptr;
    ::unsetenv("CORRA_MAX_FRAME");
    ::unsetenv("CORRA_QUEUE_LIMIT");
    ::unsetenv("CORRA_PROCESS_LIMIT");
  }

  // Settings are read when the library starts: restart it with them.
  void Restart() {
    ExitDLL();
    ASSERT_EQ(SetNotificationFunction(&OnNotice), 1);
  }

  CorraHandle StartLocalServer(std::int32_t port = 0) {
    const CorraHandle server = StartServer(port, 64000);
    EXPECT_NE(server, 0u);
    return server;
  }

  std::uint16_t PortOf(CorraHandle server) {
    LinkAddress bound;
    EXPECT_EQ(ReadLinkInfo(server, bound), 1);
    return bound.port;
  }

  struct Pair {
    CorraHandle client = 0;
    CorraHandle accepted = 0;  // the server's end
  };

  // One client at a time: the next server connect notice is its other end.
  Pair ConnectClient(CorraHandle server) {
    int accepted_before = 0;
    {
      auto lock = recorder_.Locked();
      accepted_before = recorder_.Count(CORRA_SERVER_EVENT_CONNECT);
    }
    Pair pair;
    pair.client = StartClient("127.0.0.1", PortOf(server), 64000);
    EXPECT_NE(pair.client, 0u);
    EXPECT_TRUE(recorder_.WaitFor([&] {
      return recorder_.Count(CORRA_CLIENT_EVENT_CONNECT, pair.client) == 1 &&
             recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == accepted_before + 1;
    }));
    auto lock = recorder_.Locked();
    pair.accepted = recorder_.Handles(CORRA_SERVER_EVENT_CONNECT).back();
    return pair;
  }

  // Notices are delivered in order: once the barrier's own connect notices are
  // in, everything raised before them has been delivered too.
  void Barrier(CorraHandle server) { ConnectClient(server); }

  Recorder recorder_;
};

TEST_F(CorraTransport, ExportsEveryNameItsCallersLookUp) {
  void* library = dlopen(qardoa::test::BuildPath(CORRA_SO_PATH).c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name :
       {"InitDLL", "ExitDLL", "GetDLLVersion", "SetNotificationFunction", "GetNotificationEvent", "StartServer",
        "StopServer", "ServerGetConnectionOwner", "ServerKillConnection", "ServerSendMsg", "ServerPickMsg",
        "StartClient", "StopClient", "ClientSendMsg", "ClientPickMsg", "SendMsg", "PickMsg", "GetLinkInfo",
        "GetLinkQueueSize", "EnableLog", "DisableLog"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  using VersionFn = std::int32_t (*)();
  const auto version = reinterpret_cast<VersionFn>(dlsym(library, "GetDLLVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x03000008);
  EXPECT_EQ(dlsym(library, "_ZN6qardoa5corra9NewHandleEv"), nullptr) << "only C names are exported";
  dlclose(library);
}

TEST_F(CorraTransport, ConnectNoticesCarryAddressesAndStopClientEndsTheServerLink) {
  const CorraHandle server = StartLocalServer();
  const std::uint16_t port = PortOf(server);
  EXPECT_NE(port, 0);
  const Pair pair = ConnectClient(server);
  EXPECT_NE(pair.client, pair.accepted);
  EXPECT_NE(pair.accepted, server);
  EXPECT_EQ(ServerGetConnectionOwner(pair.accepted), server);
  EXPECT_EQ(ServerGetConnectionOwner(pair.client), 0u);

  LinkAddress client_side;
  ASSERT_EQ(ReadLinkInfo(pair.client, client_side), 1);
  EXPECT_EQ(client_side.address, "127.0.0.1");
  EXPECT_EQ(client_side.port, port);
  LinkAddress server_side;
  ASSERT_EQ(ReadLinkInfo(pair.accepted, server_side), 1);
  EXPECT_EQ(server_side.address, "127.0.0.1");
  EXPECT_NE(server_side.port, 0);
  EXPECT_NE(server_side.port, port);

  ASSERT_EQ(StopClient(pair.client), 1);
  EXPECT_EQ(StopClient(pair.client), CORRA_E_HANDLE);
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, pair.accepted) == 1; }));
  Barrier(server);
  auto lock = recorder_.Locked();
  EXPECT_EQ(recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, pair.accepted), 1);
  EXPECT_EQ(recorder_.Count(CORRA_CLIENT_EVENT_DISCONNECT, pair.client), 0) << "a stopped client reports nothing";
  const std::vector<Notice> notices = recorder_.NoticesOf(pair.accepted);
  EXPECT_EQ(notices.front().event, CORRA_SERVER_EVENT_CONNECT);
  EXPECT_EQ(notices.back().event, CORRA_SERVER_EVENT_DISCONNECT);
  lock.unlock();
  // The link is gone once its disconnect notice has been delivered.
  std::uint32_t length = 16;
  std::uint8_t buffer[16];
  EXPECT_EQ(ServerPickMsg(pair.accepted, buffer, &length), CORRA_E_HANDLE);
}

// Sizes around the framework's 64000-byte inline area, and a large one. The
// server echoes from inside its notice, as the programs answer requests.
TEST_F(CorraTransport, MessagesArriveWholeBothWays) {
  // Notice thread only; owned by the hook, which may still run after this body ends.
  recorder_.hook = [this, echoed = std::map<CorraHandle, std::size_t>()](std::int32_t event,
                                                                          CorraHandle handle) mutable {
    if (event != CORRA_SERVER_EVENT_RECEIVE) return false;
    recorder_.Drain(handle);
    auto lock = recorder_.Locked();
    const std::vector<Bytes> got = recorder_.Received(handle);
    lock.unlock();
    for (std::size_t i = echoed[handle]; i < got.size(); ++i) {
      EXPECT_EQ(ServerSendMsg(handle, got[i].data(), static_cast<std::uint32_t>(got[i].size())), 1);
    }
    echoed[handle] = got.size();
    return true;
  };
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);

  const std::vector<std::size_t> sizes = {1, 63999, 64000, 64001, 64002, 65536, 10'000'000};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const Bytes message = Pattern(sizes[i], static_cast<std::uint32_t>(i));
    ASSERT_EQ(ClientSendMsg(pair.client, message.data(), static_cast<std::uint32_t>(message.size())), 1);
  }
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.client).size() == sizes.size(); }));
  auto lock = recorder_.Locked();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const Bytes expected = Pattern(sizes[i], static_cast<std::uint32_t>(i));
    EXPECT_TRUE(recorder_.Received(pair.accepted)[i] == expected) << "server got size " << sizes[i];
    EXPECT_TRUE(recorder_.Received(pair.client)[i] == expected) << "client got size " << sizes[i];
    // Up to 64000 bytes fit the inline area; 64001 is told its size and picked again.
    EXPECT_EQ(recorder_.Owned(pair.client)[i], sizes[i] > kInline) << sizes[i];
  }
}

TEST_F(CorraTransport, PickTellsTheSizeAndKeepsTheMessageFirst) {
  const CorraHandle server = StartLocalServer();
  recorder_.drain = false;
  const Pair pair = ConnectClient(server);
  const Bytes first = Pattern(100, 1);
  const Bytes second = Pattern(5, 2);
  ASSERT_EQ(SendMsg(pair.client, first.data(), 100), 1);
  ASSERT_EQ(SendMsg(pair.client, second.data(), 5), 1);
  ASSERT_TRUE(recorder_.WaitFor([&] { return GetLinkQueueSize(pair.accepted) == 2; }));

  Bytes buffer(100);
  std::uint32_t length = 99;
  EXPECT_EQ(ServerPickMsg(pair.accepted, buffer.data(), &length), 0);
  EXPECT_EQ(length, 100u);
  length = 0;
  EXPECT_EQ(ServerPickMsg(pair.accepted, nullptr, &length), 0) << "a null buffer of size 0 asks the size";
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(ServerPickMsg(pair.accepted, buffer.data(), &length), 1);
  EXPECT_EQ(buffer, first);
  length = 100;
  EXPECT_EQ(ServerPickMsg(pair.accepted, buffer.data(), &length), 1);
  EXPECT_EQ(length, 5u);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), buffer.begin()));
  length = 100;
  EXPECT_EQ(ServerPickMsg(pair.accepted, buffer.data(), &length), 0) << "nothing more";
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(GetLinkQueueSize(pair.accepted), 0);
}

TEST_F(CorraTransport, CallsWithBadArgumentsAnswerErrors) {
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  std::uint8_t byte = 1;
  std::uint32_t length = 1;
  std::uint8_t record[CORRA_LINK_INFO_SIZE] = {};

  EXPECT_EQ(SendMsg(pair.client, &byte, 0), CORRA_E_ARGUMENT);
  EXPECT_EQ(SendMsg(pair.client, nullptr, 1), CORRA_E_ARGUMENT);
  EXPECT_EQ(SendMsg(987654321, &byte, 1), CORRA_E_HANDLE);
  EXPECT_EQ(SendMsg(server, &byte, 1), CORRA_E_HANDLE) << "a server handle is not a link";
  EXPECT_EQ(ServerSendMsg(pair.client, &byte, 1), CORRA_E_HANDLE);
  EXPECT_EQ(ClientSendMsg(pair.accepted, &byte, 1), CORRA_E_HANDLE);
  EXPECT_EQ(ClientPickMsg(pair.accepted, &byte, &length), CORRA_E_HANDLE);
  EXPECT_EQ(PickMsg(pair.client, &byte, nullptr), CORRA_E_ARGUMENT);
  EXPECT_EQ(PickMsg(0, &byte, &length), CORRA_E_HANDLE);
  EXPECT_EQ(GetLinkInfo(pair.client, nullptr), CORRA_E_ARGUMENT);
  EXPECT_EQ(GetLinkInfo(pair.client, record), CORRA_E_ARGUMENT) << "size 0 in the record";
  EXPECT_EQ(ServerKillConnection(pair.client), CORRA_E_HANDLE);
  EXPECT_EQ(StopServer(pair.accepted), CORRA_E_HANDLE);
  EXPECT_EQ(StopClient(pair.accepted), CORRA_E_HANDLE);
  EXPECT_EQ(GetLinkQueueSize(42424242), CORRA_E_HANDLE);
  EXPECT_EQ(StartClient(nullptr, 1, 64000), 0u);
  EXPECT_EQ(StartClient("", 1, 64000), 0u);
  EXPECT_EQ(StartClient("127.0.0.1", 0, 64000), 0u);
  EXPECT_EQ(StartClient("127.0.0.1", 65536, 64000), 0u);
  EXPECT_EQ(StartServer(-1, 64000), 0u);
  EXPECT_EQ(StartServer(70000, 64000), 0u);
  EXPECT_EQ(StartServer(PortOf(server), 64000), 0u) << "port in use";
  EXPECT_EQ(GetNotificationEvent(), CORRA_E_UNSUPPORTED);
}

// Three messages queued before the receive notice is delivered all come out of it.
TEST_F(CorraTransport, OneReceiveNoticeDeliversEverythingQueued) {
  const CorraHandle server = StartLocalServer();
  // Shared with the hook: the barrier's own connect notice may reach it after this body ends.
  const auto first = std::make_shared<std::atomic<CorraHandle>>(0);
  recorder_.hook = [first](std::int32_t event, CorraHandle handle) {
    CorraHandle none = 0;
    if (event == CORRA_SERVER_EVENT_CONNECT && first->compare_exchange_strong(none, handle)) {
      // Holding the notice thread here lets all three arrive before any receive notice runs.
      const auto until = std::chrono::steady_clock::now() + kDeadline;
      while (GetLinkQueueSize(handle) < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  RawSocket peer = RawSocket::Connect(PortOf(server));
  Bytes stream;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const Bytes frame = Frame(Pattern(10 + i, i));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(peer.WriteAll(stream));
  ASSERT_TRUE(recorder_.WaitFor([&] { return *first != 0 && recorder_.Received(*first).size() == 3; }));
  const CorraHandle accepted = *first;
  Barrier(server);
  auto lock = recorder_.Locked();
  EXPECT_EQ(recorder_.Count(CORRA_SERVER_EVENT_RECEIVE, accepted), 1);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(recorder_.Received(accepted)[i], Pattern(10 + i, i));
}

// A receiver that stops after one message (as the statistics server does after a
// large one) hears again for the rest.
TEST_F(CorraTransport, AReceiverThatLeavesMessagesHearsAgain) {
  const CorraHandle server = StartLocalServer();
  recorder_.hook = [&](std::int32_t event, CorraHandle handle) {
    if (event != CORRA_SERVER_EVENT_RECEIVE) return false;
    Bytes buffer(100);
    std::uint32_t length = 100;
    if (ServerPickMsg(handle, buffer.data(), &length) > 0) {
      buffer.resize(length);
      recorder_.Store(handle, buffer, false);
    }
    return true;
  };
  const Pair pair = ConnectClient(server);
  for (std::uint32_t i = 0; i < 20; ++i) {
    const Bytes message = Pattern(8, i);
    ASSERT_EQ(ClientSendMsg(pair.client, message.data(), 8), 1);
  }
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.accepted).size() == 20; }));
  auto lock = recorder_.Locked();
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(recorder_.Received(pair.accepted)[i], Pattern(8, i));
}

// Large sends go to the socket from the caller's thread, small ones through the
// event loop: mixed in one stream, they still arrive in send order.
TEST_F(CorraTransport, SmallAndLargeMessagesMixedKeepTheirOrder) {
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  const std::vector<std::size_t> sizes = {10, 20000, 100, 70000, 16383, 16384, 3, 200000};
  constexpr std::uint32_t kCount = 800;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const Bytes message = Pattern(sizes[i % sizes.size()], i);
    std::int32_t result = 0;
    while ((result = ClientSendMsg(pair.client, message.data(), static_cast<std::uint32_t>(message.size()))) ==
           CORRA_E_QUEUE_FULL)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(result, 1);
  }
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.accepted).size() == kCount; }));
  auto lock = recorder_.Locked();
  for (std::uint32_t i = 0; i < kCount; ++i)
    ASSERT_TRUE(recorder_.Received(pair.accepted)[i] == Pattern(sizes[i % sizes.size()], i)) << "message " << i;
}

TEST_F(CorraTransport, ConcurrentSendersToOneLinkLoseNothingAndKeepEachOrder) {
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  constexpr int kThreads = 8;
  constexpr std::uint32_t kEach = 2000;
  std::vector<std::thread> senders;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (std::uint32_t seq = 0; seq < kEach; ++seq) {
        std::uint8_t message[8];
        std::memcpy(message, &t, 4);
        std::memcpy(message + 4, &seq, 4);
        if (ClientSendMsg(pair.client, message, sizeof message) != 1) ++failures;
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.accepted).size() == kThreads * kEach; }));
  auto lock = recorder_.Locked();
  std::vector<std::uint32_t> next(kThreads, 0);
  for (const Bytes& message : recorder_.Received(pair.accepted)) {
    ASSERT_EQ(message.size(), 8u);
    int t = 0;
    std::uint32_t seq = 0;
    std::memcpy(&t, message.data(), 4);
    std::memcpy(&seq, message.data() + 4, 4);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(seq, next[t]++) << "sender " << t;
  }
}

TEST_F(CorraTransport, ClientReconnectsOnTheSameHandleAfterTheServerRestarts) {
  CorraHandle server = StartLocalServer();
  const std::uint16_t port = PortOf(server);
  const Pair pair = ConnectClient(server);

  ASSERT_EQ(StopServer(server), 1);
  ASSERT_TRUE(recorder_.WaitFor([&] {
    return recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, pair.accepted) == 1 &&
           recorder_.Count(CORRA_CLIENT_EVENT_DISCONNECT, pair.client) == 1;
  }));
  const std::uint8_t byte = 7;
  EXPECT_EQ(ClientSendMsg(pair.client, &byte, 1), CORRA_E_OFFLINE);

  server = StartLocalServer(port);
  ASSERT_TRUE(recorder_.WaitFor([&] {
    return recorder_.Count(CORRA_CLIENT_EVENT_CONNECT, pair.client) == 2 &&
           recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == 2;
  }));
  CorraHandle accepted = 0;
  {
    auto lock = recorder_.Locked();
    accepted = recorder_.Handles(CORRA_SERVER_EVENT_CONNECT).back();
    EXPECT_NE(accepted, pair.accepted) << "handles are never reused";
    const std::vector<Notice> notices = recorder_.NoticesOf(pair.client);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[1].event, CORRA_CLIENT_EVENT_DISCONNECT);
  }
  EXPECT_EQ(ServerGetConnectionOwner(accepted), server);
  ASSERT_EQ(ClientSendMsg(pair.client, &byte, 1), 1);
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(accepted).size() == 1; }));
}

TEST_F(CorraTransport, KillReportsTheDisconnectOnceAndTheClientComesBack) {
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  ASSERT_EQ(ServerKillConnection(pair.accepted), 1);
  const std::uint8_t byte = 1;
  // Refused at once: "offline" until the link is closed behind the call, then "no such handle".
  EXPECT_THAT(ServerSendMsg(pair.accepted, &byte, 1), ::testing::AnyOf(CORRA_E_OFFLINE, CORRA_E_HANDLE));
  ASSERT_TRUE(recorder_.WaitFor([&] {
    return recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, pair.accepted) == 1 &&
           recorder_.Count(CORRA_CLIENT_EVENT_DISCONNECT, pair.client) == 1;
  }));
  EXPECT_EQ(ServerKillConnection(pair.accepted), CORRA_E_HANDLE);
  // The client reconnects by itself: a new server link, the same client handle.
  ASSERT_TRUE(recorder_.WaitFor([&] {
    return recorder_.Count(CORRA_CLIENT_EVENT_CONNECT, pair.client) == 2 &&
           recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == 2;
  }));
  auto lock = recorder_.Locked();
  EXPECT_EQ(recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, pair.accepted), 1);
}

TEST_F(CorraTransport, PeerCloseReportsTheDisconnect) {
  const CorraHandle server = StartLocalServer();
  CorraHandle accepted = 0;
  {
    RawSocket peer = RawSocket::Connect(PortOf(server));
    ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == 1; }));
    auto lock = recorder_.Locked();
    accepted = recorder_.Handles(CORRA_SERVER_EVENT_CONNECT).back();
  }
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, accepted) == 1; }));
}

// The cap: by default 64 MiB, or what CORRA_MAX_FRAME says.
struct CapCase {
  const char* name;
  const char* setting;
  std::uint32_t cap;
};

void PrintTo(const CapCase& cap_case, std::ostream* out) { *out << cap_case.name; }

class CorraFrameCap : public CorraTransport, public ::testing::WithParamInterface<CapCase> {};

TEST_P(CorraFrameCap, AFrameOverTheCapClosesTheLinkAndASendOverItIsRefused) {
  const CapCase& cap_case = GetParam();
  if (cap_case.setting != nullptr) ::setenv("CORRA_MAX_FRAME", cap_case.setting, 1);
  Restart();
  const CorraHandle server = StartLocalServer();

  RawSocket peer = RawSocket::Connect(PortOf(server));
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == 1; }));
  std::uint8_t header[4];
  const std::uint32_t over = cap_case.cap + 1;
  for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(over >> (8 * i));
  ASSERT_TRUE(peer.WriteAll(Bytes(header, header + 4)));
  EXPECT_TRUE(peer.WaitClosed());
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT) == 1; }));

  const Pair pair = ConnectClient(server);
  const Bytes too_big(over);
  EXPECT_EQ(ClientSendMsg(pair.client, too_big.data(), over), CORRA_E_TOO_LARGE);
  ASSERT_EQ(ClientSendMsg(pair.client, too_big.data(), cap_case.cap), 1) << "the cap itself passes";
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.accepted).size() == 1; }));
  auto lock = recorder_.Locked();
  EXPECT_EQ(recorder_.Received(pair.accepted)[0].size(), cap_case.cap);
  EXPECT_EQ(recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT, pair.accepted), 0);
}

INSTANTIATE_TEST_SUITE_P(Caps, CorraFrameCap,
                         ::testing::Values(CapCase{"Default", nullptr, 64u << 20}, CapCase{"Set", "1000", 1000}),
                         [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// Sends never wait: a peer that reads nothing fills the queue and the sender hears so.
TEST_F(CorraTransport, AFullOutputQueueAnswersAnErrorInsteadOfBlocking) {
  ::setenv("CORRA_QUEUE_LIMIT", "65536", 1);
  Restart();
  std::uint16_t port = 0;
  RawSocket listener = RawSocket::Listen(port);
  const CorraHandle client = StartClient("127.0.0.1", port, 64000);
  ASSERT_NE(client, 0u);
  RawSocket peer = listener.Accept();
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Count(CORRA_CLIENT_EVENT_CONNECT, client) == 1; }));

  const Bytes message = Pattern(16384, 3);
  std::int32_t result = 1;
  int sent = 0;
  for (; sent < 100000 && result == 1; ++sent) result = ClientSendMsg(client, message.data(), 16384);
  EXPECT_EQ(result, CORRA_E_QUEUE_FULL) << "after " << sent << " sends";

  // Once the peer reads, the queue empties and sends are taken again.
  std::atomic<bool> stop{false};
  std::thread reader([&] { peer.Discard(stop); });
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (result != 1 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
    result = ClientSendMsg(client, message.data(), 16384);
  }
  EXPECT_EQ(result, 1);
  stop = true;
  reader.join();
}

// Messages nobody picks stop the reading: the sender waits on TCP, nothing is lost.
TEST_F(CorraTransport, UnpickedMessagesHoldBackThePeerWithoutLoss) {
  ::setenv("CORRA_QUEUE_LIMIT", "65536", 1);
  Restart();
  recorder_.drain = false;
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  constexpr std::uint32_t kCount = 32768;  // 32 MiB: more than the socket buffers hold
  std::thread sender([&] {
    std::uint32_t seq = 0;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (seq < kCount && std::chrono::steady_clock::now() < until) {
      Bytes message(1024, 0);
      std::memcpy(message.data(), &seq, 4);
      if (ClientSendMsg(pair.client, message.data(), 1024) == 1) {
        ++seq;
      } else {
        std::this_thread::sleep_for(1ms);  // our own output queue is full: the server is not reading
      }
    }
  });
  // The bound: the limit plus what one wake-up of the event loop reads.
  const int bound = static_cast<int>((65536 + (1 << 20)) / (1024 + 64) + 64);
  std::uint32_t expected = 0;
  int largest = 0;
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  Bytes buffer(1024);
  while (expected < kCount && std::chrono::steady_clock::now() < until) {
    largest = std::max(largest, GetLinkQueueSize(pair.accepted));
    std::uint32_t length = 1024;
    if (ServerPickMsg(pair.accepted, buffer.data(), &length) != 1) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    std::uint32_t seq = 0;
    std::memcpy(&seq, buffer.data(), 4);
    ASSERT_EQ(seq, expected);
    ++expected;
    if (expected % 4096 == 0) std::this_thread::sleep_for(20ms);  // let the queue fill up
  }
  sender.join();
  EXPECT_EQ(expected, kCount);
  EXPECT_LE(largest, bound);
  EXPECT_GT(largest, 0);
}

// Sends numbered 1 KiB messages on one link until all are taken or `stop` is
// set; counts the refusals of a full queue.
class NumberedSender {
 public:
  NumberedSender(CorraHandle link, std::uint32_t count) : link_(link), count_(count) {
    thread_ = std::thread([this] { Run(); });
  }
  ~NumberedSender() { Join(); }
  void Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Lets the sender finish everything, then joins it.
  void Finish() {
    if (thread_.joinable()) thread_.join();
  }
  std::uint32_t sent() const { return sent_; }
  bool refused() const { return refused_; }

  // Waits until the queue refuses and no send has been taken for a while: the
  // receiving side has stopped reading and every buffer on the way is full.
  bool WaitStalled() const {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    std::uint32_t last = sent_;
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
      const std::uint32_t now = sent_;
      if (now != last || !refused_) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > 500ms) {
        return true;
      }
    }
    return false;
  }

  static constexpr std::uint32_t kSize = 1024;
  static std::uint32_t SeqOf(const Bytes& message) {
    std::uint32_t seq = 0;
    if (message.size() == kSize) std::memcpy(&seq, message.data(), 4);
    return seq;
  }

 private:
  void Run() {
    Bytes message(kSize, 0x33);
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (sent_ < count_ && !stop_ && std::chrono::steady_clock::now() < until) {
      const std::uint32_t seq = sent_;
      std::memcpy(message.data(), &seq, 4);
      const std::int32_t result = SendMsg(link_, message.data(), kSize);
      if (result == 1) {
        ++sent_;
        continue;
      }
      EXPECT_EQ(result, CORRA_E_QUEUE_FULL);
      refused_ = true;
      std::this_thread::sleep_for(1ms);
    }
  }

  const CorraHandle link_;
  const std::uint32_t count_;
  std::atomic<std::uint32_t> sent_{0};
  std::atomic<bool> refused_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// True when `done` holds within the deadline, polling what the library reports.
bool PollFor(const std::function<bool()>& done, std::chrono::seconds deadline = kDeadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A receiver that lets notices pass without picking is told again while messages
// wait, also once the reading of its link has stopped on the limit.
TEST_F(CorraTransport, AReceiverThatIgnoredItsNoticesIsToldAgainAndGetsEverything) {
  ::setenv("CORRA_QUEUE_LIMIT", "65536", 1);
  Restart();
  const auto picking = std::make_shared<std::atomic<bool>>(false);
  const auto ignored = std::make_shared<std::atomic<int>>(0);
  recorder_.hook = [picking, ignored](std::int32_t event, CorraHandle) {
    if (event != CORRA_SERVER_EVENT_RECEIVE || *picking) return false;
    ++*ignored;
    return true;
  };
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  constexpr std::uint32_t kCount = 16384;  // 16 MiB: more than the limit and the socket buffers
  NumberedSender sender(pair.client, kCount);
  ASSERT_TRUE(sender.WaitStalled());
  Barrier(server);  // every notice raised so far went by unpicked
  EXPECT_GT(*ignored, 0);
  *picking = true;
  sender.Finish();
  EXPECT_EQ(sender.sent(), kCount) << "the sender's queue drains";
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.accepted).size() == kCount; }));
  auto lock = recorder_.Locked();
  const std::vector<Bytes>& received = recorder_.Received(pair.accepted);
  for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(NumberedSender::SeqOf(received[i]), i);
}

// Picking the queue just below the limit is enough for the reading to go on.
TEST_F(CorraTransport, ReadingResumesOnceTheQueueIsBelowTheLimit) {
  ::setenv("CORRA_QUEUE_LIMIT", "65536", 1);
  Restart();
  recorder_.drain = false;
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  NumberedSender sender(pair.client, 1u << 20);
  ASSERT_TRUE(sender.WaitStalled());
  const int below = 65536 / (NumberedSender::kSize + 64);  // messages that fit under the limit
  std::uint32_t expected = 0;
  Bytes buffer(NumberedSender::kSize);
  while (GetLinkQueueSize(pair.accepted) > below) {
    std::uint32_t length = NumberedSender::kSize;
    ASSERT_EQ(ServerPickMsg(pair.accepted, buffer.data(), &length), 1);
    ASSERT_EQ(NumberedSender::SeqOf(buffer), expected++);
  }
  EXPECT_TRUE(PollFor([&] { return GetLinkQueueSize(pair.accepted) > below; }, 10s))
      << "reading did not resume below the limit";
  sender.Join();
}

// The process holds at most about CORRA_PROCESS_LIMIT over all its links: the
// links holding the most stop reading, sends are refused, nothing is lost.
TEST_F(CorraTransport, TheProcessLimitBoundsAllLinksTogetherWithoutLoss) {
  constexpr int kProcessLimit = 256 * 1024;
  ::setenv("CORRA_QUEUE_LIMIT", "1048576", 1);
  ::setenv("CORRA_PROCESS_LIMIT", std::to_string(kProcessLimit).c_str(), 1);
  Restart();
  recorder_.drain = false;
  const CorraHandle server = StartLocalServer();
  const Pair first = ConnectClient(server);
  const Pair second = ConnectClient(server);
  const Pair idle = ConnectClient(server);
  constexpr std::uint32_t kCount = 16384;
  {
    NumberedSender a(first.client, kCount);
    NumberedSender b(second.client, kCount);
    ASSERT_TRUE(a.WaitStalled());
    ASSERT_TRUE(b.WaitStalled());
    const std::uint8_t byte = 7;
    EXPECT_EQ(ClientSendMsg(idle.client, &byte, 1), CORRA_E_QUEUE_FULL) << "the process is full, not the link";
    const int held = GetLinkQueueSize(first.accepted) + GetLinkQueueSize(second.accepted);
    // The limit, plus what one read of each link may add before it stops.
    const int bound = (kProcessLimit + 2 * (192 * 1024)) / (NumberedSender::kSize + 64);
    EXPECT_LE(held, bound);
    EXPECT_GT(held, 0);
    recorder_.drain = true;  // the next notices pick
    a.Finish();
    b.Finish();
    EXPECT_EQ(a.sent(), kCount);
    EXPECT_EQ(b.sent(), kCount);
  }
  ASSERT_TRUE(recorder_.WaitFor([&] {
    return recorder_.Received(first.accepted).size() == kCount && recorder_.Received(second.accepted).size() == kCount;
  }));
  {
    auto lock = recorder_.Locked();
    for (const Pair* pair : {&first, &second}) {
      const std::vector<Bytes>& received = recorder_.Received(pair->accepted);
      for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(NumberedSender::SeqOf(received[i]), i);
    }
  }
  const std::uint8_t byte = 7;
  EXPECT_EQ(ClientSendMsg(idle.client, &byte, 1), 1);
}

TEST_F(CorraTransport, AThousandLinksConnectExchangeAndDisconnect) {
  constexpr int kLinks = 1000;
  recorder_.hook = [this](std::int32_t event, CorraHandle handle) {
    if (event != CORRA_SERVER_EVENT_RECEIVE) return false;
    std::uint8_t buffer[16];
    std::uint32_t length = sizeof buffer;
    while (ServerPickMsg(handle, buffer, &length) > 0) {
      EXPECT_EQ(ServerSendMsg(handle, buffer, length), 1);
      length = sizeof buffer;
    }
    return true;
  };
  const CorraHandle server = StartLocalServer();
  const std::uint16_t port = PortOf(server);
  std::vector<CorraHandle> clients;
  std::set<CorraHandle> unique;
  for (int i = 0; i < kLinks; ++i) {
    clients.push_back(StartClient("127.0.0.1", port, 64000));
    ASSERT_NE(clients.back(), 0u);
    unique.insert(clients.back());
  }
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(kLinks));
  ASSERT_TRUE(recorder_.WaitFor(
      [&] {
        return recorder_.Count(CORRA_CLIENT_EVENT_CONNECT) == kLinks &&
               recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == kLinks;
      },
      120s));
  for (int i = 0; i < kLinks; ++i) {
    const std::uint32_t id = static_cast<std::uint32_t>(i);
    ASSERT_EQ(ClientSendMsg(clients[i], &id, 4), 1);
  }
  ASSERT_TRUE(recorder_.WaitFor(
      [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [&](CorraHandle client) { return recorder_.Received(client).size() == 1; });
      },
      120s));
  {
    auto lock = recorder_.Locked();
    for (int i = 0; i < kLinks; ++i) {
      std::uint32_t id = 0;
      std::memcpy(&id, recorder_.Received(clients[i])[0].data(), 4);
      EXPECT_EQ(id, static_cast<std::uint32_t>(i));
    }
  }
  ASSERT_EQ(StopServer(server), 1);
  ASSERT_TRUE(recorder_.WaitFor(
      [&] {
        return recorder_.Count(CORRA_SERVER_EVENT_DISCONNECT) == kLinks &&
               recorder_.Count(CORRA_CLIENT_EVENT_DISCONNECT) == kLinks;
      },
      120s));
}

// A callback may end its own link, stop the server and remove itself, all from
// inside a notice, without waiting on the library; ExitDLL there is refused.
TEST_F(CorraTransport, TheCallbackMayCallBackIntoTheLibrary) {
  std::atomic<bool> removed{false};
  recorder_.hook = [&](std::int32_t event, CorraHandle handle) {
    if (event == CORRA_SERVER_EVENT_CONNECT) ExitDLL();  // cannot join its own threads: does nothing
    if (event == CORRA_SERVER_EVENT_RECEIVE) {
      EXPECT_EQ(ServerKillConnection(handle), 1);
      return false;
    }
    if (event == CORRA_SERVER_EVENT_DISCONNECT) {
      EXPECT_EQ(StopServer(ServerGetConnectionOwner(handle)), 1);
      EXPECT_EQ(SetNotificationFunction(nullptr), 1);
      removed = true;
    }
    return false;
  };
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  const std::uint8_t byte = 5;
  ASSERT_EQ(ClientSendMsg(pair.client, &byte, 1), 1);
  ASSERT_TRUE(recorder_.WaitFor([&] { return removed.load(); }));
  EXPECT_EQ(StopServer(server), CORRA_E_HANDLE) << "already stopped from the callback";
}

// The callback is the program's code: whatever it throws stays on our side.
TEST_F(CorraTransport, AThrowingCallbackDoesNotStopTheNotices) {
  recorder_.hook = [](std::int32_t event, CorraHandle) -> bool {
    if (event == CORRA_SERVER_EVENT_CONNECT) throw std::runtime_error("from the program");
    return false;
  };
  const CorraHandle server = StartLocalServer();
  const Pair pair = ConnectClient(server);
  const std::uint8_t byte = 9;
  ASSERT_EQ(ClientSendMsg(pair.client, &byte, 1), 1);
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.Received(pair.accepted).size() == 1; }));
}

TEST_F(CorraTransport, AClientResolvesAHostName) {
  const CorraHandle server = StartLocalServer();
  const CorraHandle client = StartClient("localhost", PortOf(server), 64000);
  ASSERT_NE(client, 0u);
  ASSERT_TRUE(recorder_.WaitFor([&] {
    return recorder_.Count(CORRA_CLIENT_EVENT_CONNECT, client) == 1 && recorder_.Count(CORRA_SERVER_EVENT_CONNECT) == 1;
  }));
  LinkAddress peer;
  ASSERT_EQ(ReadLinkInfo(client, peer), 1);
  EXPECT_EQ(peer.address, "127.0.0.1");
}

TEST_F(CorraTransport, LibraryLogGoesToTheNamedFile) {
  const std::string path = ::testing::TempDir() + "corra_log_test.log";
  std::remove(path.c_str());
  ASSERT_EQ(EnableLog(path.c_str()), 1);
  const CorraHandle server = StartLocalServer();
  ConnectClient(server);
  ASSERT_EQ(DisableLog(), 1);
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char line[1024];
  std::string text;
  while (std::fgets(line, sizeof line, file) != nullptr) text += line;
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_NE(text.find("listening on 127.0.0.1:"), std::string::npos) << text;
  EXPECT_NE(text.find(" accepted from 127.0.0.1:"), std::string::npos) << text;
  EXPECT_EQ(EnableLog("/nonexistent-dir/corra.log"), CORRA_E_FAILED);
}

}  // namespace
