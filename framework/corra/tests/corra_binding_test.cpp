#include "framework/corra/corra_binding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/root_services.h"
#include "framework/system/app_log.h"
#include "platform/corra/corra.h"

namespace qardoa {
namespace {

using ::testing::HasSubstr;

constexpr auto kDeadline = std::chrono::seconds(15);

// --- the application log of this test program, where errors without a link go ---

std::string& LogFolder() {
  static std::string folder;
  return folder;
}

class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/qrd-corra-XXXXXX";
    LogFolder() = ::mkdtemp(tmpl);
    TLog::Create("", Now()).Init(LogFolder());
  }
  void TearDown() override {
    SetFatalErrorSink(nullptr);
    DeleteTree(LogFolder(), true);
  }
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

std::string ErrLogText() {
  const std::string day = FormatDT("yyyymmdd", Now());
  std::ifstream in(LogFolder() + "/" + day + "/err_" + day + ".log", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ErrLogHas(const std::string& Text) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (ErrLogText().find(Text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// True when another thread gets the registry lock within the deadline (a thread that
// cannot is left to end once the lock is free).
bool RegistryLockTakenByAnotherThread() {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  std::thread user([done] {
    CorraNotification(0, 0);  // takes the registry lock, ignores the code
    done->set_value();
  });
  const bool taken = finished.wait_for(kDeadline) == std::future_status::ready;
  if (taken)
    user.join();
  else
    user.detach();
  return taken;
}

// --- probe link objects ---

struct TMessage {
  std::vector<std::uint8_t> data;
  bool owned;
  std::thread::id thread;
};

// What one link object went through; it outlives the object.
struct TBindingLinkProbe {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::vector<TMessage> messages;
  std::vector<TCorraBlock> kept;
  std::uint64_t handle = 0;
  std::string remoteAddr;
  bool online = false;
  bool raiseOnCreate = false;
  bool raiseOnConnect = false;
  bool raiseOnReceive = false;
  bool keepOwned = true;
  // OnDestroy joins a thread that takes the registry lock (a queue thread would).
  bool joinLockUserOnDestroy = false;
  bool lockUserJoined = false;

  bool WaitUntil(const std::function<bool()>& Condition) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, kDeadline, Condition);
  }
  void Add(const std::string& Event) {
    {
      std::lock_guard guard(lock);
      events.push_back(Event);
    }
    changed.notify_all();
  }
  bool Has(const std::string& Event) {
    return std::find(events.begin(), events.end(), Event) != events.end();
  }
  std::size_t Count(const std::string& Event) {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), Event));
  }
  bool WaitFor(const std::string& Event, std::size_t Times = 1) {
    return WaitUntil([&] { return Count(Event) >= Times; });
  }
};

template <class Base>
class TBindingProbeLink : public Base {
 public:
  template <class... A>
  explicit TBindingProbeLink(std::shared_ptr<TBindingLinkProbe> Probe, A&&... Args)
      : Base(std::forward<A>(Args)...), fProbe(std::move(Probe)) {
    std::lock_guard guard(fProbe->lock);
    fProbe->handle = this->Handle();
  }

 protected:
  void OnError(const std::exception& E, const std::string& Where) override {
    fProbe->Add("error " + Where + ": " + E.what());
  }
  bool OnReceive(std::uint8_t* Data, std::uint32_t Len, bool Owned) override {
    if (fProbe->raiseOnReceive) throw std::runtime_error("cannot take it");
    bool keep = false;
    {
      std::lock_guard guard(fProbe->lock);
      fProbe->messages.push_back({std::vector<std::uint8_t>(Data, Data + Len), Owned,
                                  std::this_thread::get_id()});
      if (Owned && fProbe->keepOwned) {
        fProbe->kept.emplace_back(Data);
        keep = true;
      }
    }
    fProbe->changed.notify_all();
    return keep;
  }
  void OnDisconnect() override {
    {
      std::lock_guard guard(fProbe->lock);
      fProbe->online = this->Online();
      fProbe->remoteAddr = this->RemoteAddr();
    }
    fProbe->Add("disconnect");
  }
  void OnConnect() override {
    {
      std::lock_guard guard(fProbe->lock);
      fProbe->online = this->Online();
      fProbe->remoteAddr = this->RemoteAddr();
    }
    fProbe->Add("connect");
    if (fProbe->raiseOnConnect) throw std::runtime_error("connect refused by the program");
  }
  void OnCreate() override {
    fProbe->Add("create");
    if (fProbe->raiseOnCreate) throw std::runtime_error("cannot create");
  }
  void OnDestroy() override {
    if (fProbe->joinLockUserOnDestroy) {
      const bool joined = RegistryLockTakenByAnotherThread();
      std::lock_guard guard(fProbe->lock);
      fProbe->lockUserJoined = joined;
    }
    fProbe->Add("destroy");
  }

 private:

  std::shared_ptr<TBindingLinkProbe> fProbe;
};

using TProbeServer = TBindingProbeLink<ACorraServer>;
using TProbeClient = TBindingProbeLink<ACorraClient>;

std::vector<std::uint8_t> Pattern(std::size_t Size, std::uint8_t Seed) {
  std::vector<std::uint8_t> bytes(Size);
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + Seed);
  return bytes;
}

// --- the record, the version gate and the handle rule ---

TEST(CorraLinkInfoTest, RemoteAddressTextFromTheRecordOrTheError) {
  TCorraLinkInfo info;
  EXPECT_EQ(info.Bytes, (std::array<std::uint8_t, 14>{14, 0, 0, 0}));
  info.Bytes[4] = 192;
  info.Bytes[5] = 168;
  info.Bytes[6] = 1;
  info.Bytes[7] = 20;
  info.Bytes[8] = 0x1F;
  info.Bytes[9] = 0x90;
  EXPECT_EQ(CorraRemoteAddr(1, info), "192.168.1.20:8080");
  EXPECT_EQ(CorraRemoteAddr(-2, info), "<linkinfoerr=-2>");
  EXPECT_EQ(CorraRemoteAddr(-1, TCorraLinkInfo()), "<linkinfoerr=-1>");
  EXPECT_EQ(info.Status(), 0);
  info.Bytes[10] = 0xFE;
  info.Bytes[13] = 0xFF;
  EXPECT_EQ(info.Status(), static_cast<std::int32_t>(0xFF0000FEu));
}

TEST(CorraVersionGateTest, OldLibrariesAreRefusedUnlessTheSwitchSaysSkip) {
  struct TCase {
    std::int32_t version;
    std::vector<std::string> args;
    bool passes;
  };
  const std::vector<TCase> cases = {
      {0x03000000, {}, false},
      {0x03000000, {"-corraskipver"}, true},
      {0x03000000, {"-config", "-CorraSkipVer"}, true},
      {0x03000000, {"corraskipver"}, false},
      {0x03000000, {"-corraskipvers"}, false},
      {0x03000001, {}, true},
      {::GetDLLVersion(), {}, true},
  };
  for (const auto& c : cases) {
    if (c.passes) {
      EXPECT_NO_THROW(CorraCheckVersion(c.version, c.args)) << c.version;
      continue;
    }
    try {
      CorraCheckVersion(c.version, c.args);
      ADD_FAILURE() << "no exception for " << c.version;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "corra.so Version: 0x3000000. Required: 0x3000001");
    }
  }
}

TEST(CorraLinkTest, HandleZeroIsRefusedAndNothingIsRegistered) {
  auto probe = std::make_shared<TBindingLinkProbe>();
  try {
    ACorra::Create<TProbeServer>(probe, 0);
    ADD_FAILURE() << "created with handle 0";
  } catch (const ECorraCreateException& e) {
    EXPECT_STREQ(e.what(), "Handle=0");
  }
  // The library refuses a client link to port 0.
  EXPECT_THROW(ACorra::Create<TProbeClient>(probe, "127.0.0.1", 0), ECorraCreateException);
  EXPECT_TRUE(probe->events.empty());
}

// Handles no library link has: notices for them reach only the registry.
constexpr std::uint64_t kFakeHandle = 0x7A5E00000001ull;

TEST(CorraLinkTest, ANewObjectForARegisteredHandleReplacesAndDestroysTheOldOne) {
  auto first = std::make_shared<TBindingLinkProbe>();
  auto second = std::make_shared<TBindingLinkProbe>();
  first->joinLockUserOnDestroy = true;
  ACorra::Create<TProbeServer>(first, kFakeHandle).release();
  ACorra::Create<TProbeServer>(second, kFakeHandle).release();
  EXPECT_EQ(first->events, (std::vector<std::string>{"create", "destroy"}));
  EXPECT_TRUE(first->lockUserJoined);
  // The handle still leads to the new object.
  EXPECT_EQ(CorraNotification(CORRA_CLIENT_EVENT_CONNECT, kFakeHandle), 0);
  EXPECT_EQ(second->events, (std::vector<std::string>{"create", "connect"}));
  EXPECT_EQ(second->remoteAddr, "<linkinfoerr=-1>");  // the library does not know it
  EXPECT_TRUE(second->online);
  CorraNotification(CORRA_SERVER_EVENT_DISCONNECT, kFakeHandle);
  EXPECT_EQ(second->events,
            (std::vector<std::string>{"create", "connect", "disconnect", "destroy"}));
  EXPECT_EQ(first->events.size(), 2u);
}

TEST(CorraLinkTest, NoticesForUnknownHandlesAndUnknownCodesAreIgnored) {
  auto probe = std::make_shared<TBindingLinkProbe>();
  auto link = ACorra::Create<TProbeServer>(probe, kFakeHandle + 1);
  for (std::int32_t event : {100, 101, 102, 200, 201, 202})
    EXPECT_EQ(CorraNotification(event, kFakeHandle + 2), 0) << event;
  for (std::int32_t event : {0, 103, 199, 203, -1})
    EXPECT_EQ(CorraNotification(event, kFakeHandle + 1), 0) << event;
  EXPECT_EQ(probe->events, std::vector<std::string>{"create"});
  link.reset();
  EXPECT_EQ(probe->events, (std::vector<std::string>{"create", "destroy"}));
  // Destroyed objects are gone from the registry.
  CorraNotification(CORRA_SERVER_EVENT_DISCONNECT, kFakeHandle + 1);
  EXPECT_EQ(probe->events.size(), 2u);
}

// --- a server and its clients through corra.so on 127.0.0.1 ---

class CorraLoopbackTest : public ::testing::Test {
 protected:
  // Server probes by link handle; the factory holds this, not the fixture, so a late
  // notice can never reach a finished test.
  struct TServerSide {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<TBindingLinkProbe>> links;
    std::function<void(TBindingLinkProbe&)> prepare;  // sets up each new link's probe
    std::function<bool(std::uint64_t)> refuse;  // true: no object for the link
    bool raiseInFactory = false;
  };

  void SetUp() override {
    side = std::make_shared<TServerSide>();
    const auto state = side;
    ASSERT_TRUE(CorraStartServer(0, [state](std::uint64_t Handle) -> TCorraPtr<ACorraServer> {
      auto probe = std::make_shared<TBindingLinkProbe>();
      bool refuse = false;
      {
        std::lock_guard guard(state->lock);
        if (state->raiseInFactory) {
          state->raiseInFactory = false;
          throw std::runtime_error("factory failed");
        }
        if (state->prepare) state->prepare(*probe);
        refuse = state->refuse && state->refuse(Handle);
        probe->handle = Handle;
        state->links.push_back(probe);
      }
      state->changed.notify_all();
      if (refuse) return nullptr;
      return ACorra::Create<TProbeServer>(probe, Handle);
    }));
    TCorraLinkInfo info;
    ASSERT_EQ(::GetLinkInfo(CorraServerHandle(), info.Data()), 1);
    port = info.Port();
  }

  void TearDown() override {
    clients.clear();
    ::StopServer(CorraServerHandle());
    std::vector<std::shared_ptr<TBindingLinkProbe>> links;
    {
      std::lock_guard guard(side->lock);
      links = side->links;
    }
    // Every link that got an object has it destroyed by its disconnect notice.
    for (const auto& link : links)
      EXPECT_TRUE(link->WaitUntil([&] { return !link->Has("create") || link->Has("destroy"); }))
          << link->handle;
  }

  // A client link to the server with its probe.
  std::shared_ptr<TBindingLinkProbe> Connect(const std::function<void(TBindingLinkProbe&)>& Prepare = {}) {
    auto probe = std::make_shared<TBindingLinkProbe>();
    if (Prepare) Prepare(*probe);
    clients.push_back(ACorra::Create<TProbeClient>(probe, "127.0.0.1", port));
    return probe;
  }

  // The probe of the Index-th server link, once the factory made it.
  std::shared_ptr<TBindingLinkProbe> ServerLink(std::size_t Index) {
    std::unique_lock guard(side->lock);
    if (!side->changed.wait_for(guard, kDeadline, [&] { return side->links.size() > Index; }))
      return nullptr;
    return side->links[Index];
  }

  std::shared_ptr<TServerSide> side;
  std::vector<TCorraPtr<TProbeClient>> clients;
  std::int32_t port = 0;
};

TEST_F(CorraLoopbackTest, LinksConnectExchangeMessagesAndReportEveryNotice) {
  auto client = Connect();
  ASSERT_TRUE(client->WaitFor("connect"));                       // 100
  auto server = ServerLink(0);
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->WaitFor("connect"));                       // 200
  EXPECT_EQ(server->events.front(), "create");
  EXPECT_EQ(client->remoteAddr, "127.0.0.1:" + std::to_string(port));
  EXPECT_THAT(server->remoteAddr, HasSubstr("127.0.0.1:"));
  EXPECT_TRUE(client->online);
  EXPECT_GT(clients[0]->ConnectTimestamp(), 0);

  const auto hello = Pattern(100, 1);
  ASSERT_TRUE(clients[0]->Send(hello.data(), static_cast<std::uint32_t>(hello.size())));
  ASSERT_TRUE(server->WaitUntil([&] { return server->messages.size() == 1; }));  // 202
  EXPECT_EQ(server->messages[0].data, hello);

  // The answer goes back by the server link's handle.
  const auto answer = Pattern(50, 2);
  ASSERT_EQ(::SendMsg(server->handle, answer.data(), 50), 1);
  ASSERT_TRUE(client->WaitUntil([&] { return client->messages.size() == 1; }));  // 102
  EXPECT_EQ(client->messages[0].data, answer);

  // The server drops the link: 201 there, 101 here, then the client comes back on its
  // own handle and a new server link appears.
  ASSERT_EQ(::ServerKillConnection(server->handle), 1);
  ASSERT_TRUE(server->WaitFor("destroy"));                       // 201
  EXPECT_EQ(server->events,
            (std::vector<std::string>{"create", "connect", "disconnect", "destroy"}));
  ASSERT_TRUE(client->WaitFor("disconnect"));                    // 101
  {
    std::lock_guard guard(client->lock);
    EXPECT_FALSE(client->online);
    EXPECT_EQ(client->remoteAddr, "");
  }
  EXPECT_EQ(clients[0]->ConnectTimestamp(), 0);
  ASSERT_TRUE(client->WaitFor("connect", 2));
  auto again = ServerLink(1);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->WaitFor("connect"));
  EXPECT_TRUE(clients[0]->Online());
}

TEST_F(CorraLoopbackTest, Messages64000BytesArriveInlineAnd64001BytesArriveOwned) {
  auto client = Connect();
  ASSERT_TRUE(client->WaitFor("connect"));
  auto server = ServerLink(0);
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->WaitFor("connect"));
  const auto fits = Pattern(64000, 3);
  const auto larger = Pattern(64001, 4);
  const auto big = Pattern(3'000'000, 5);
  for (const auto* message : {&fits, &larger, &big})
    ASSERT_TRUE(clients[0]->Send(message->data(), static_cast<std::uint32_t>(message->size())));
  ASSERT_TRUE(server->WaitUntil([&] { return server->messages.size() == 3; }));
  std::lock_guard guard(server->lock);
  EXPECT_EQ(server->messages[0].data, fits);
  EXPECT_FALSE(server->messages[0].owned);
  EXPECT_EQ(server->messages[1].data, larger);
  EXPECT_TRUE(server->messages[1].owned);
  EXPECT_EQ(server->messages[2].data, big);
  EXPECT_TRUE(server->messages[2].owned);
  // The kept blocks are the receiver's; they hold the message bytes.
  ASSERT_EQ(server->kept.size(), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(server->kept[0].get(), server->kept[0].get() + 64001), larger);
}

TEST_F(CorraLoopbackTest, OwnedBlocksAReceiverDeclinesAreFreedByTheBinding) {
  auto client = Connect([](TBindingLinkProbe& Probe) { Probe.keepOwned = false; });
  ASSERT_TRUE(client->WaitFor("connect"));
  auto server = ServerLink(0);
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->WaitFor("connect"));
  const auto larger = Pattern(100'000, 6);
  ASSERT_EQ(::SendMsg(server->handle, larger.data(), 100'000), 1);
  ASSERT_TRUE(client->WaitUntil([&] { return client->messages.size() == 1; }));
  std::lock_guard guard(client->lock);
  EXPECT_TRUE(client->messages[0].owned);
  EXPECT_EQ(client->messages[0].data, larger);
  EXPECT_TRUE(client->kept.empty());  // the sanitizer reports a block left behind
}

TEST_F(CorraLoopbackTest, ThreeQueuedMessagesAreAllDeliveredInOrderByOneNotice) {
  // The first server link gets no object: its notices are ignored and what the client
  // sends waits in the library.
  {
    std::lock_guard guard(side->lock);
    side->refuse = [](std::uint64_t) { return true; };
  }
  auto client = Connect();
  ASSERT_TRUE(client->WaitFor("connect"));
  auto server = ServerLink(0);
  ASSERT_TRUE(server);
  const std::vector<std::vector<std::uint8_t>> sent = {Pattern(10, 7), Pattern(70'000, 8),
                                                       Pattern(20, 9)};
  for (const auto& message : sent)
    ASSERT_TRUE(clients[0]->Send(message.data(), static_cast<std::uint32_t>(message.size())));
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (::GetLinkQueueSize(server->handle) < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(::GetLinkQueueSize(server->handle), 3);
  EXPECT_TRUE(server->messages.empty());
  // Notices come in the order they were raised: once a later link's connect notice was
  // seen, the library's own receive notices for the three are behind us.
  auto later = Connect();
  ASSERT_TRUE(later->WaitFor("connect"));

  // Now an object takes the link and one receive notice drains all three.
  ACorra::Create<TProbeServer>(server, server->handle).release();
  EXPECT_EQ(CorraNotification(CORRA_SERVER_EVENT_RECEIVE, server->handle), 0);
  std::lock_guard guard(server->lock);
  ASSERT_EQ(server->messages.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(server->messages[i].data, sent[i]) << i;
    EXPECT_EQ(server->messages[i].thread, std::this_thread::get_id()) << i;
  }
  EXPECT_EQ(::GetLinkQueueSize(server->handle), 0);
}

TEST_F(CorraLoopbackTest, ErrorsInTheFactoryOnCreateAndOnConnectStayOutOfTheLibrary) {
  {
    std::lock_guard guard(side->lock);
    side->raiseInFactory = true;
  }
  auto lost = Connect();
  ASSERT_TRUE(lost->WaitFor("connect"));
  EXPECT_TRUE(ErrLogHas("runtime_error on CorraNotification.SERVER_EVENT_CONNECT: factory failed"));
  EXPECT_TRUE(RegistryLockTakenByAnotherThread());

  {
    std::lock_guard guard(side->lock);
    side->prepare = [](TBindingLinkProbe& Probe) { Probe.raiseOnCreate = true; };
  }
  auto uncreated = Connect();
  ASSERT_TRUE(uncreated->WaitFor("connect"));
  auto refusedLink = ServerLink(0);
  ASSERT_TRUE(refusedLink);
  ASSERT_TRUE(refusedLink->WaitFor("destroy"));
  EXPECT_EQ(refusedLink->events, (std::vector<std::string>{"create", "destroy"}));
  EXPECT_TRUE(ErrLogHas("runtime_error on CorraNotification.SERVER_EVENT_CONNECT: cannot create"));
  EXPECT_TRUE(RegistryLockTakenByAnotherThread());

  {
    std::lock_guard guard(side->lock);
    side->prepare = [](TBindingLinkProbe& Probe) { Probe.raiseOnConnect = true; };
  }
  auto served = Connect();
  ASSERT_TRUE(served->WaitFor("connect"));
  auto server = ServerLink(1);
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->WaitFor("error EventConnect: connect refused by the program"));
  EXPECT_TRUE(RegistryLockTakenByAnotherThread());
  // The link object stays and is served.
  const auto hello = Pattern(16, 10);
  ASSERT_TRUE(clients.back()->Send(hello.data(), 16));
  ASSERT_TRUE(server->WaitUntil([&] { return server->messages.size() == 1; }));
  EXPECT_EQ(server->messages[0].data, hello);
}

TEST_F(CorraLoopbackTest, ReceiveErrorsGoToOnErrorAndTheLinkGoesOn) {
  auto client = Connect([](TBindingLinkProbe& Probe) { Probe.raiseOnReceive = true; });
  ASSERT_TRUE(client->WaitFor("connect"));
  auto server = ServerLink(0);
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->WaitFor("connect"));
  const auto larger = Pattern(80'000, 11);
  ASSERT_EQ(::SendMsg(server->handle, larger.data(), 80'000), 1);
  ASSERT_TRUE(client->WaitFor("error EventReceive: cannot take it"));
  {
    std::lock_guard guard(client->lock);
    client->raiseOnReceive = false;
  }
  ASSERT_EQ(::SendMsg(server->handle, larger.data(), 80'000), 1);
  ASSERT_TRUE(client->WaitUntil([&] { return !client->messages.empty(); }));
}

TEST_F(CorraLoopbackTest, AServerLinkIsDestroyedAfterTheRegistryLockIsReleased) {
  {
    std::lock_guard guard(side->lock);
    side->prepare = [](TBindingLinkProbe& Probe) { Probe.joinLockUserOnDestroy = true; };
  }
  auto client = Connect();
  ASSERT_TRUE(client->WaitFor("connect"));
  auto server = ServerLink(0);
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->WaitFor("connect"));
  clients.clear();  // the client goes: 201 on the server side
  ASSERT_TRUE(server->WaitFor("destroy"));
  std::lock_guard guard(server->lock);
  EXPECT_TRUE(server->lockUserJoined);
  EXPECT_EQ(server->events,
            (std::vector<std::string>{"create", "connect", "disconnect", "destroy"}));
}

TEST_F(CorraLoopbackTest, SendingBeforeTheLinkIsConnectedIsRefused) {
  // A port nobody listens on: the client keeps trying in the background.
  ::StopServer(CorraServerHandle());
  auto client = Connect();
  const std::uint8_t byte = 1;
  EXPECT_FALSE(clients[0]->Send(&byte, 1));
  EXPECT_FALSE(clients[0]->Online());
  EXPECT_EQ(clients[0]->RemoteAddr(), "");
}

}  // namespace
}  // namespace qardoa
