// Client and server links over our corra.so on 127.0.0.1: a framework server and framework
// clients in this one process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/root_services.h"
#include "framework/corra/corra_client.h"
#include "framework/corra/corra_hooks.h"
#include "framework/corra/corra_server.h"
#include "framework/system/qardoa_app.h"
#include "platform/corra/corra.h"

namespace qardoa {
namespace {

constexpr auto kLinkDeadline = std::chrono::seconds(30);

bool WaitFor(const std::function<bool()>& Condition) {
  const auto until = std::chrono::steady_clock::now() + kLinkDeadline;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string LinkErrLogText() {
  TLog* log = TLog::Current();
  if (log == nullptr) return {};
  const std::string day = FormatDT("yyyymmdd", Now());
  std::ifstream in(log->Path() + "/" + day + "/err_" + day + ".log", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TReceived {
  std::string side;  // "server" or the client link's name
  std::uint16_t code;
  std::string text;
  std::int32_t number;
};

// What the program's hooks saw.
struct TProbe {
  std::mutex lock;
  std::vector<TReceived> received;
  std::vector<std::string> registrations;
  std::vector<TCorraMsg> keptReplies;
  int serverFactoryCalls = 0;
  std::vector<std::int16_t> peerFactoryIds;
  int serverConnects = 0;
  int serverDisconnects = 0;
  int clientDisconnects = 0;
  bool serve = true;

  int Count(const std::string& Side, std::uint16_t Code) {
    std::lock_guard guard(lock);
    int n = 0;
    for (const auto& r : received) n += r.side == Side && r.code == Code;
    return n;
  }
  TReceived Last(const std::string& Side, std::uint16_t Code) {
    std::lock_guard guard(lock);
    for (auto r = received.rbegin(); r != received.rend(); ++r)
      if (r->side == Side && r->code == Code) return *r;
    return {};
  }
};

// Application messages of the test protocol.
constexpr std::uint16_t kRequest = 0x100;
constexpr std::uint16_t kAnswer = 0x101;
constexpr std::uint16_t kBroadcast = 0x102;
constexpr std::uint16_t kGoodbye = 0x1FF;  // the server's handler drops the link

// The hooks share the probe: a notice still running after a test ends may use it.
TCorraHooks HooksFor(const std::shared_ptr<TProbe>& Probe) {
  TCorraHooks hooks;
  hooks.ServerMsgHandlerFactory = [Probe](ICorraMsgSender&, std::int16_t AppId) -> TCorraMsgHandler {
    std::lock_guard guard(Probe->lock);
    ++Probe->serverFactoryCalls;
    if (!Probe->serve || AppId != QardoAIdReplicator.fValue) return nullptr;
    return [Probe](TCorraMsg& Msg, ICorraMsgSender& Sender) {
      TReceived got{"server", Msg.Code(), {}, 0};
      if (Msg.Code() == kRequest) {
        got.number = Msg.GetInteger(0, "n");
        got.text = Msg.GetString(-1, "t");
      } else if (Msg.Code() == crrWhoisReply) {
        got.number = Msg.GetSmallInt(0);
        got.text = Msg.AsString(false);
      }
      {
        // Recorded before answering: a test waiting for the answer reads this next.
        std::lock_guard guard(Probe->lock);
        Probe->received.push_back(got);
      }
      if (Msg.Code() == kRequest) {
        TCorraMsg answer;
        answer.Create(kAnswer);
        answer.PutInteger(got.number + 1, "n").PutString("ответ на " + got.text, "t");
        Sender.Send(answer);
      } else if (Msg.Code() == kGoodbye) {
        Sender.Disconnect();
      }
      return false;
    };
  };
  hooks.OnRegistration = [Probe](const std::string& Text) {
    std::lock_guard guard(Probe->lock);
    Probe->registrations.push_back(Text);
  };
  hooks.OnServerConnect = [Probe](ICorraMsgSender&) {
    std::lock_guard guard(Probe->lock);
    ++Probe->serverConnects;
  };
  hooks.OnServerDisconnect = [Probe](ICorraMsgSender&) {
    std::lock_guard guard(Probe->lock);
    ++Probe->serverDisconnects;
  };
  hooks.OnClientDisconnect = [Probe](ICorraMsgSender&) {
    std::lock_guard guard(Probe->lock);
    ++Probe->clientDisconnects;
  };
  hooks.RegistrationText = [](std::string& Text) {
    Text = "5#test-peer";
    return true;
  };
  hooks.PeerMsgHandlerFactory = [Probe](ICorraMsgSender& Link, std::int16_t AppId) -> TCorraMsgHandler {
    {
      std::lock_guard guard(Probe->lock);
      Probe->peerFactoryIds.push_back(AppId);
    }
    if (AppId != QardoAIdReplicator.fValue) return nullptr;
    const std::string side = Link.GetName();
    return [Probe, side](TCorraMsg& Msg, ICorraMsgSender& Sender) {
      TReceived got{side, Msg.Code(), {}, 0};
      std::lock_guard guard(Probe->lock);
      if (Msg.Code() == crrRegisterReply) {
        // Keeps the reply: it moves it out, so the link must not release it again. The
        // link has read the server's code already.
        got.number = Sender.GetAppId();
        EXPECT_EQ(Msg.Capacity(), 2u);
        Probe->keptReplies.push_back(std::move(Msg));
        Probe->received.push_back(got);
        return true;
      }
      if (Msg.Code() == kAnswer || Msg.Code() == kBroadcast) {
        got.number = Msg.GetInteger(0, "n");
        got.text = Msg.GetString(-1, "t");
      }
      Probe->received.push_back(got);
      return false;
    };
  };
  return hooks;
}

TCorraClient* AsClient(ICorraMsgSender* Sender) { return dynamic_cast<TCorraClient*>(Sender); }

int ServerLinks(std::int32_t AppId) {
  int n = 0;
  CorraServersForEach([&n](ICorraMsgSender&) { return ++n > 0; }, AppId);
  return n;
}

class CorraLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TLog::Current() == nullptr) {
      char folder[] = "/tmp/qrd-corra-links-XXXXXX";
      TLog::Create("", Now()).Init(::mkdtemp(folder));
    }
    QardoApp::SetIdentity(QardoAIdReplicator, "replicator", "");
    SetCorraHooks(HooksFor(shared));
    ASSERT_TRUE(CorraServer_Start(0));
    TCorraLinkInfo info;
    ASSERT_EQ(::GetLinkInfo(CorraServerHandle(), info.Data()), 1);
    port = info.Port();
  }

  void TearDown() override {
    for (ICorraMsgSender* client : clients) client->Disconnect();
    clients.clear();
    CorraClient_Close();
    ::StopServer(CorraServerHandle());
    EXPECT_TRUE(WaitFor([] { return ServerLinks(-1) == 0; }));
    CorraClient_SetLivenerTiming(7500, 5000);
    SetCorraHooks({});
  }

  ICorraMsgSender* Connect(const std::string& Name) {
    ICorraMsgSender* client = CorraClient_Connect(Name, "127.0.0.1", port);
    if (client) clients.push_back(client);
    return client;
  }

  bool Registered(ICorraMsgSender* Client) {
    return WaitFor([Client] { return Client->GetAppId() == QardoAIdReplicator.fValue; });
  }

  void Request(ICorraMsgSender* Client, std::int32_t Number, const std::string& Text) {
    TCorraMsg msg;
    msg.Create(kRequest);
    msg.PutInteger(Number, "n").PutString(Text, "t");
    ASSERT_TRUE(Client->Send(msg));
  }

  std::shared_ptr<TProbe> shared = std::make_shared<TProbe>();
  TProbe& probe = *shared;
  std::int32_t port = 0;
  std::vector<ICorraMsgSender*> clients;
};

TEST_F(CorraLinksTest, ServerAndTwoClientsRegisterExchangeBroadcastAndSurviveARestart) {
  ICorraMsgSender* a = Connect("peerA");
  ICorraMsgSender* b = Connect("peerB");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(Registered(a));
  ASSERT_TRUE(Registered(b));
  ASSERT_TRUE(WaitFor([] { return ServerLinks(QardoAIdReplicator.fValue) == 2; }));
  EXPECT_EQ(probe.registrations, (std::vector<std::string>{"5#test-peer", "5#test-peer"}));
  EXPECT_EQ(probe.Last("peerA", crrRegisterReply).number, QardoAIdReplicator.fValue);
  EXPECT_EQ(AsClient(a)->ToPrettyString().rfind(Format("[%x] 127.0.0.1:%d - ", a->GetHandle(), port), 0), 0u);

  // Typed messages both ways.
  Request(a, 41, "запрос");
  ASSERT_TRUE(WaitFor([&] { return probe.Count("peerA", kAnswer) == 1; }));
  EXPECT_EQ(probe.Last("server", kRequest).text, "запрос");
  EXPECT_EQ(probe.Last("peerA", kAnswer).number, 42);
  EXPECT_EQ(probe.Last("peerA", kAnswer).text, "ответ на запрос");
  EXPECT_EQ(probe.Count("peerB", kAnswer), 0);

  // A broadcast to every registered peer.
  CorraServersForEach(
      [](ICorraMsgSender& Link) {
        TCorraMsg msg;
        msg.Create(kBroadcast);
        msg.PutInteger(7, "n").PutString("всем", "t");
        return Link.Send(msg);
      },
      QardoAIdReplicator.fValue);
  ASSERT_TRUE(WaitFor([&] { return probe.Count("peerA", kBroadcast) == 1 && probe.Count("peerB", kBroadcast) == 1; }));
  EXPECT_EQ(probe.Last("peerB", kBroadcast).text, "всем");

  // WHOIS from the server is answered by the client itself.
  CorraServersForEach(
      [](ICorraMsgSender& Link) {
        TCorraMsg msg;
        msg.Create(crrWhoisQuery);
        return Link.Send(msg);
      },
      -1);
  ASSERT_TRUE(WaitFor([&] { return probe.Count("server", crrWhoisReply) == 2; }));
  EXPECT_EQ(probe.Last("server", crrWhoisReply).number, QardoAIdReplicator.fValue);
  EXPECT_EQ(probe.Last("server", crrWhoisReply).text, QardoApp::Info(true));

  // The server goes away and comes back on the same port: the clients register again.
  ::StopServer(CorraServerHandle());
  ASSERT_TRUE(WaitFor([&] { return !AsClient(a)->Online() && !AsClient(b)->Online(); }));
  ASSERT_TRUE(WaitFor([] { return ServerLinks(-1) == 0; }));
  ASSERT_TRUE(WaitFor([&] { std::lock_guard g(probe.lock); return probe.clientDisconnects == 2; }));
  ASSERT_TRUE(CorraServer_Start(port));
  ASSERT_TRUE(WaitFor([&] { std::lock_guard g(probe.lock); return probe.registrations.size() == 4; }));
  ASSERT_TRUE(Registered(a));
  ASSERT_TRUE(Registered(b));
  Request(b, 1, "снова");
  ASSERT_TRUE(WaitFor([&] { return probe.Count("peerB", kAnswer) == 1; }));
  EXPECT_EQ(probe.Last("peerB", kAnswer).number, 2);
  std::lock_guard guard(probe.lock);
  EXPECT_EQ(probe.serverConnects, 4);
  EXPECT_EQ(probe.serverDisconnects, 2);
  EXPECT_EQ(probe.keptReplies.size(), 4u);  // kept by the handler, released once
}

TEST_F(CorraLinksTest, RepeatedAndRefusedRegistrationsCallTheFactoryOnce) {
  ICorraMsgSender* a = Connect("peerA");
  ASSERT_TRUE(Registered(a));
  TCorraMsg again;
  again.Create(crrRegisterQuery);
  again.PutSmallInt(QardoAIdReplicator.fValue).PutString("again", true);
  ASSERT_TRUE(a->Send(again));
  ASSERT_TRUE(WaitFor([&] { return probe.Count("peerA", crrRegisterReply) == 2; }));
  EXPECT_EQ(probe.Last("peerA", crrRegisterReply).number, QardoAIdReplicator.fValue);
  {
    std::lock_guard guard(probe.lock);
    EXPECT_EQ(probe.serverFactoryCalls, 1);
    EXPECT_EQ(probe.registrations.back(), "again");
  }

  // A refused application is answered with 0, now and when it registers again.
  {
    std::lock_guard guard(probe.lock);
    probe.serve = false;
  }
  ICorraMsgSender* refused = Connect("refused");
  ASSERT_TRUE(WaitFor([&] { std::lock_guard g(probe.lock); return probe.peerFactoryIds.size() == 3; }));
  ASSERT_TRUE(refused->Send(again));
  ASSERT_TRUE(WaitFor([&] { std::lock_guard g(probe.lock); return probe.peerFactoryIds.size() == 4; }));
  std::lock_guard guard(probe.lock);
  EXPECT_EQ(probe.peerFactoryIds[2], 0);
  EXPECT_EQ(probe.peerFactoryIds[3], 0);
  EXPECT_EQ(probe.serverFactoryCalls, 2);
  EXPECT_EQ(refused->GetAppId(), 0);
  EXPECT_EQ(AsClient(refused)->ToPrettyString(),
            Format("[%x] %s", refused->GetHandle(), refused->GetRemoteAddr()));
}

TEST_F(CorraLinksTest, APeerThatNeverRegistersIsAnsweredAndServedByTheUnknownHandler) {
  TCorraHooks hooks = HooksFor(shared);
  hooks.UnknownServerMsgHandler = [this](TCorraMsg& Msg, ICorraMsgSender& Sender) {
    std::lock_guard guard(probe.lock);
    probe.received.push_back({"unknown", Msg.Code(), Sender.GetName(), Sender.GetAppId()});
    return false;
  };
  SetCorraHooks(hooks);
  // A bare transport link, as the kernel opens one: the binding knows no object for it.
  const CorraHandle raw = ::StartClient("127.0.0.1", port, 64000);
  ASSERT_NE(raw, 0u);
  const std::uint8_t nop[6] = {crrNopQuery, 0, 0, 0, 0, 0};
  ASSERT_TRUE(WaitFor([&] { return ::SendMsg(raw, nop, sizeof nop) > 0; }));
  std::uint8_t reply[64] = {};
  std::uint32_t length = 0;
  EXPECT_TRUE(WaitFor([&] {
    length = sizeof reply;
    return ::PickMsg(raw, reply, &length) > 0;
  }));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(reply[0], crrNopReply);
  EXPECT_EQ(ServerLinks(-1), 1);
  EXPECT_EQ(ServerLinks(0), 1);
  EXPECT_EQ(ServerLinks(QardoAIdReplicator.fValue), 0);

  const std::uint8_t request[6] = {0x00, 0x01, 0, 0, 0, 0};
  ASSERT_GT(::SendMsg(raw, request, sizeof request), 0);
  ASSERT_TRUE(WaitFor([&] { return probe.Count("unknown", kRequest) == 1; }));
  EXPECT_EQ(probe.Last("unknown", kRequest).text, "");  // server links have no name
  ::StopClient(raw);
}

TEST_F(CorraLinksTest, AHandlerMayDropItsOwnLink) {
  ICorraMsgSender* a = Connect("peerA");
  ICorraMsgSender* b = Connect("peerB");
  ASSERT_TRUE(Registered(a));
  ASSERT_TRUE(Registered(b));
  ASSERT_TRUE(WaitFor([] { return ServerLinks(-1) == 2; }));
  TCorraMsg goodbye;
  goodbye.Create(kGoodbye);
  ASSERT_TRUE(a->Send(goodbye));
  ASSERT_TRUE(WaitFor([] { return ServerLinks(-1) == 1; }));
  Request(a, 1, "никто");  // its server object is gone: nothing answers
  Request(b, 2, "ещё");
  ASSERT_TRUE(WaitFor([&] { return probe.Count("peerB", kAnswer) == 1; }));
  EXPECT_EQ(probe.Count("server", kRequest), 1);
}

TEST_F(CorraLinksTest, IdleClientLinksGetNopAndTheServerAnswersIt) {
  ICorraMsgSender* a = Connect("peerA");
  ASSERT_TRUE(Registered(a));
  CorraClient_SetLivenerTiming(50, 20);
  ASSERT_TRUE(WaitFor([&] { return probe.Count("peerA", crrNopReply) >= 1; }));
  int linked = 0;
  CorraClientsForEach([&linked](ICorraMsgSender&) { return ++linked > 0; }, -1);
  EXPECT_EQ(linked, 1);
  const std::int16_t none[] = {0};
  linked = 0;
  CorraClientsForEachData([&linked](ICorraMsgSender&) { return ++linked > 0; }, none);
  EXPECT_EQ(linked, 0);
}

TEST_F(CorraLinksTest, AKernelLinkThatMeetsAnotherApplicationIsRefusedWithTheFactoryMessage) {
  CorraClient_Reinit("", 0, "", 0);
  TCorraMsg msg;
  msg.Create(0x40);
  EXPECT_FALSE(CorraClient_KernelSend(msg));

  // Our server answers with the replicator's code, not the kernel's.
  CorraClient_Reinit("127.0.0.1", port, "", 0);
  ASSERT_TRUE(WaitFor([] {
    return LinkErrLogText().find("Try to get \"replicator\", but expected: \"kernel\"") !=
           std::string::npos;
  }));
  EXPECT_NE(LinkErrLogText().find("OnReceive: 0x0006"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return CorraClient_KernelSend(msg); }));
}

class TNoSender : public ICorraMsgSender {
 public:
  ICorraAssbuffer& Assbuffer() override { throw Exception("none"); }
  bool Send(TCorraMsg&) override { return false; }
  std::uint64_t GetHandle() override { return 0; }
  std::string GetName() override { return {}; }
  std::int16_t GetAppId() override { return 0; }
  std::string GetRemoteAddr() override { return {}; }
  std::string Info() override { return {}; }
  std::string ToString() override { return {}; }
  std::string ToPrettyString() override { return {}; }
  void Disconnect() override {}
};

TEST(CorraClientFactoryTest, StandardFactoriesServeOnlyTheirApplication) {
  TNoSender sender;
  try {
    CorraClient_KernelMsgHandlerFactory(sender, QardoAIdRekon.fValue);
    ADD_FAILURE();
  } catch (const ECorraClientUnexpectedException& e) {
    EXPECT_STREQ(e.what(), "Try to get \"rekon\", but expected: \"kernel\"");
  }
  int registered = 0;
  TCorraHooks hooks;
  hooks.OnKernelRegistered = [&registered](ICorraMsgSender&) { ++registered; };
  hooks.KernelMsgHandler = [](TCorraMsg&, ICorraMsgSender&) { return false; };
  SetCorraHooks(hooks);
  EXPECT_TRUE(CorraClient_KernelMsgHandlerFactory(sender, QardoAIdKernel.fValue));
  EXPECT_EQ(registered, 1);
  EXPECT_FALSE(CorraClient_DbmgrMsgHandlerFactory(sender, kCorraDbmgrAppId));  // hook empty
  EXPECT_THROW(CorraClient_DbmgrMsgHandlerFactory(sender, QardoAIdKernel.fValue),
               ECorraClientUnexpectedException);
  SetCorraHooks({});
  EXPECT_EQ(CorraClient_Connect("", "127.0.0.1", 1), nullptr);
  EXPECT_EQ(CorraClient_Connect("x", "127.0.0.1", 0), nullptr);
}

TEST(CorraClientLivenerTest, ALinkNeedsANopOnlyAfterTheIdleTime) {
  const TDateTime now = EncodeDateTime(2026, 5, 1, 12, 0, 0, 0);
  struct TCase {
    std::int64_t sinceMs;
    bool idle;
  };
  const TCase cases[] = {{0, false}, {7500, false}, {7501, true}, {-7501, true}, {60000, true}};
  for (const auto& c : cases)
    EXPECT_EQ(TCorraClientLivener::Idle(IncMilliSecond(now, -c.sinceMs), now, 7500), c.idle)
        << c.sinceMs;
  EXPECT_TRUE(TCorraClientLivener::Idle(0, now, 7500));  // never sent
}

}  // namespace
}  // namespace qardoa
