#include "kernel/transport/client_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/client_msg_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/tests/transport_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ListedLinks;
using testing::TransportTest;
using testing::WaitUntil;

std::int32_t GateVersion = 0;
std::int32_t VersionOfGate() { return GateVersion; }
std::int32_t RaisingVersion() { throw std::runtime_error("no entry"); }

TEST(CorraVersionGate, RefusesUpTo3008AndNamesTheVersion) {
  struct TCase {
    std::int32_t Version;
    bool Passes;
    const char* Text;
  };
  const TCase cases[] = {
      {0x02FF0000, false,
       "Текущая версия corra.so v.2.255.0.0. Требуется версия не ниже v.3.0.0.8!"},
      {0x03000007, false,
       "Текущая версия corra.so v.3.0.0.7. Требуется версия не ниже v.3.0.0.8!"},
      {0x03000008, true, "Corra v.3.0.0.8"},
      {0x04010002, true, "Corra v.4.1.0.2"},
  };
  TCorraCallSwap swap(KrnCorraCalls().GetDLLVersion, &VersionOfGate);
  for (const TCase& c : cases) {
    GateVersion = c.Version;
    std::string text;
    EXPECT_EQ(CheckCorraLibVersion(text), c.Passes) << c.Version;
    EXPECT_EQ(text, c.Text);
  }
}

TEST(CorraVersionGate, RaisingCallCountsAsVersionZero) {
  TCorraCallSwap swap(KrnCorraCalls().GetDLLVersion, &RaisingVersion);
  std::string text;
  EXPECT_FALSE(CheckCorraLibVersion(text));
  EXPECT_EQ(text, "Текущая версия corra.so v.0.0.0.0. Требуется версия не ниже v.3.0.0.8!");
}

std::atomic<int> Halts{0};
void RecordHalt() { ++Halts; }

TEST(CorraServerStart, LibraryTooOldHaltsBeforeAnyInitialisation) {
  testing::TestLogFolder();
  GateVersion = 0x03000007;
  TCorraCallSwap swap(KrnCorraCalls().GetDLLVersion, &VersionOfGate);
  const TCorraHaltProc old = SetCorraHaltProc(&RecordHalt);
  EXPECT_EQ(InitCorraServer(0, kKrnCorraMaxLen), -1);
  SetCorraHaltProc(old);
  EXPECT_EQ(Halts.load(), 1);
  EXPECT_EQ(serverhandle.load(), 0u);
}

TEST(LinkCloseQueue, HoldsSixtyThreeAndPopsInOrder) {
  InitLinkCloseQueue(true);
  for (std::uint64_t link = 1; link <= 63; ++link) EXPECT_TRUE(QueueLinkToClose(link)) << link;
  EXPECT_FALSE(QueueLinkToClose(64));
  std::uint64_t link = 0;
  ASSERT_TRUE(GetLinkToClose(link));
  EXPECT_EQ(link, 1u);
  EXPECT_TRUE(PutLinkToClose(64));
  std::vector<std::uint64_t> popped;
  while (PopLinkToClose(link)) popped.push_back(link);
  ASSERT_EQ(popped.size(), 63u);
  EXPECT_EQ(popped.front(), 2u);
  EXPECT_EQ(popped.back(), 64u);
  InitLinkCloseQueue(false);
  EXPECT_FALSE(QueueLinkToClose(1));
  EXPECT_FALSE(PopLinkToClose(link));
}

TEST(DllVersionText, EachByteHighestFirst) {
  EXPECT_EQ(DllVersionToStr(0x03000008), "3.0.0.8");
  EXPECT_EQ(DllVersionToStr(0xFF01FE02), "255.1.254.2");
}

TEST_F(TransportTest, ConnectListsTheLinkAndDisconnectDropsIt) {
  const std::vector<std::uint64_t> links = OpenLinks(1);
  ASSERT_EQ(links.size(), 1u);
  const std::uint64_t link = links[0];
  TLinkInfo* P = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(link, P), 0);
  EXPECT_EQ(P->LoadConnState(), lcsInitial);
  EXPECT_EQ(IPaddress2Str(static_cast<std::uint32_t>(P->ip)), "127.0.0.1");
  EXPECT_FALSE(P->GetHostName().empty());
  const std::uint32_t id = P->id;
  EXPECT_NE(id, 0u);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->link(), link);
  EXPECT_TRUE(LogHas("app", "SERVER_EVENT_CONNECT(link=" + std::to_string(link) + ") info: 127.0.0.1:"));

  Peer->Command("close 0");
  ASSERT_TRUE(LogHas("app", "Закрыли соединение (link=" + std::to_string(link) + ")"));
  EXPECT_THAT(LogText("app"), HasSubstr("SERVER_EVENT_DISCONNECT(link=" + std::to_string(link) +
                                        ") info: 127.0.0.1:"));
  EXPECT_TRUE(ListedLinks().empty());
  // The released slot keeps its last bytes: the state the disconnect left.
  EXPECT_EQ(P->LoadConnState(), lcsConLost);
  EXPECT_TRUE(P->LoadIsDisconnected());
  EXPECT_TRUE(handler->ModuleOffline());
  EXPECT_TRUE(handler->Terminated());
  EXPECT_THAT(TakeClosedGates(), ElementsAre(id));

  // The connect's notice goes out before the disconnect's connection list; both run
  // after the link's own work, in the order of their events.
  ASSERT_TRUE(WaitLinkFactsDone(std::chrono::seconds(10)));
  std::vector<std::string> sent;
  for (const TSentClientXml& s : TakeSentClientXml()) sent.push_back(std::to_string(s.AcCode) + s.Xml.substr(0, 13));
  EXPECT_THAT(sent, ElementsAre("99<EVENTKERNEL>", "20<ListConnect>", "99<ListConnect>",
                                "20<ListConnect>", "99<ListConnect>"));
}

TEST_F(TransportTest, ExecutionWithoutDatabaseReachesTheNewHandler) {
  KrnExecWoDBConnect.store(true);
  const std::uint64_t link = OpenLinks(1).at(0);
  KrnExecWoDBConnect.store(false);
  TLinkInfo* P = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(link, P), 0);
  EXPECT_EQ(P->LoadMode() & 1, 1);
  EXPECT_TRUE(HandlerOf(GetLinkHandler(link))->EnableExecWoDBConnect());
}

std::int32_t FailingLinkInfo(CorraHandle, void*) { return -1; }

TEST_F(TransportTest, UnreadableAddressClosesTheConnection) {
  TCorraCallSwap swap(KrnCorraCalls().GetLinkInfo, &FailingLinkInfo);
  StartPeer().Command("open " + std::to_string(Port) + " 1");
  EXPECT_FALSE(Peer->TakePrefix("down 0").empty());
  EXPECT_TRUE(LogHas("app", "(GetLinkInfo result=-1) Closing connection..."));
  EXPECT_TRUE(ListedLinks().empty());
}

std::string SlowName(const std::string&) {
  std::this_thread::sleep_for(std::chrono::seconds(5));
  return "slowname";
}
std::string QuickName(const std::string&) { return "peerhost"; }

TEST_F(TransportTest, SlowNameServiceLeavesTheDottedAddress) {
  const TLinkNameLookup old = SetLinkNameLookup(&SlowName);
  const std::uint64_t link = OpenLinks(1).at(0);
  SetLinkNameLookup(old);
  TLinkInfo* P = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(link, P), 0);
  EXPECT_EQ(P->GetHostName(), "127.0.0.1");
}

TEST_F(TransportTest, RegistryFullKillsTheNextConnect) {
  const TLinkNameLookup old = SetLinkNameLookup(&QuickName);
  StartPeer().Command("open " + std::to_string(Port) + " " + std::to_string(kMaxLinks + 1));
  // A thousand connects take long on a loaded machine: wait for the outcome, not a time.
  EXPECT_FALSE(Peer->TakePrefix("down ", std::chrono::seconds(300)).empty());
  SetLinkNameLookup(old);
  EXPECT_TRUE(WaitUntil([] { return ListedLinks().size() == static_cast<std::size_t>(kMaxLinks); },
                        std::chrono::seconds(60)));
  EXPECT_TRUE(LogHas("app", "Не удалось добавить подключение в список - > SERVER_EVENT_CONNECT(link="));
}

// Records the buffer size and result of every pick that found a message, and forwards
// it to the library.
std::mutex PickSizesLock;
std::vector<std::pair<std::uint32_t, std::int32_t>> PickSizes;
std::int32_t RecordingPick(CorraHandle Link, void* Buffer, std::uint32_t* Length) {
  const std::uint32_t size = *Length;
  const std::int32_t r = ::ServerPickMsg(Link, Buffer, Length);
  std::lock_guard lock(PickSizesLock);
  if (r != 0 || *Length != 0) PickSizes.emplace_back(size, r);
  return r;
}

TEST_F(TransportTest, LargeMessagesArePickedTwiceIntoTheirOwnBuffer) {
  const std::uint64_t link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  TCorraCallSwap swap(KrnCorraCalls().ServerPickMsg, &RecordingPick);
  Peer->Command("sendsize 0 1280 " + std::to_string(64001 - 6));
  ASSERT_TRUE(WaitUntil([&] { return testing::Received(handler).size() == 1; }));
  {
    std::lock_guard lock(PickSizesLock);
    ASSERT_FALSE(PickSizes.empty());
    EXPECT_EQ(PickSizes[0], std::make_pair(64001u, 1));
    PickSizes.clear();
  }
  Peer->Command("sendsize 0 1280 " + std::to_string(100000 - 6));
  ASSERT_TRUE(WaitUntil([&] { return testing::Received(handler).size() == 2; }));
  {
    std::lock_guard lock(PickSizesLock);
    ASSERT_GE(PickSizes.size(), 2u);
    EXPECT_EQ(PickSizes[0], std::make_pair(64001u, 0));
    EXPECT_EQ(PickSizes[1], std::make_pair(100000u, 1));
  }
  const auto received = testing::Received(handler);
  EXPECT_EQ(received[0].Bytes.size(), 64001u);
  EXPECT_EQ(received[1].Bytes.size(), 100000u);
  EXPECT_EQ(received[1].Bytes[6 + 99993], static_cast<std::uint8_t>(99993));
}

TEST_F(TransportTest, NoticesWhileNotRunningLeaveDataAndOneNoticeDrainsInOrder) {
  const std::uint64_t link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  KrnRunning.store(false);
  Peer->Command("send 0 01000100000041");
  Peer->Command("send 0 0200020000004242");
  Peer->Command("send 0 030003000000434343");
  ASSERT_TRUE(WaitUntil([&] { return ::GetLinkQueueSize(link) == 3; }));
  EXPECT_TRUE(LogHas("app", "{QUIT}SERVER_EVENT_RECEIVE(link=" + std::to_string(link) + ")"));
  EXPECT_TRUE(testing::Received(handler).empty());
  KrnRunning.store(true);
  ASSERT_TRUE(WaitUntil([&] { return testing::Received(handler).size() == 3; }));
  const auto received = testing::Received(handler);
  EXPECT_EQ(received[0].Bytes, (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0x41}));
  EXPECT_EQ(received[1].Bytes, (std::vector<std::uint8_t>{2, 0, 2, 0, 0, 0, 0x42, 0x42}));
  EXPECT_EQ(received[2].Bytes, (std::vector<std::uint8_t>{3, 0, 3, 0, 0, 0, 0x43, 0x43, 0x43}));
  EXPECT_EQ(received[2].Link, link);
}

TEST_F(TransportTest, ClientConnectStampsTheLinksProxyNodeAndLogsItsTransferLine) {
  const std::uint64_t link = 0x5151ull;  // a handle the library never gave: no link info
  auto cache = std::make_unique<TkrnObjCh>(100, TObjCacheParts{});
  auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
  rec->id = 41;
  rec->objType = 176;
  rec->ObjSubtype = 2;
  rec->SetLABEL_("Шлюз");
  rec->ObjInfo.IPaddress = 0x0100007F;  // 127.0.0.1, lowest byte first
  rec->ObjInfo.port = 5050;
  rec->ObjInfo.GPSSettings.Link = static_cast<std::int64_t>(link);
  rec->ObjInfo.GPSSettings.WorkMode = 3;
  rec->ObjInfo.GPSSettings.GPRSConnParams.SetAPN_UserLogin("gw");
  const PKrnConfigTreeNodeRec2 proxy = cache->iAddObject(*rec, "test");
  ASSERT_NE(proxy, nullptr);
  kc.store(cache.get());
  KrnLogTransfer.store(true);
  EXPECT_EQ(CorraNotifyFunction(CLIENT_EVENT_CONNECT, link), 0);
  KrnLogTransfer.store(false);
  kc.store(nullptr);
  const std::string tick = std::to_string(static_cast<std::uint32_t>(proxy->DevChnPriority));
  EXPECT_THAT(NamedLogText("i_TransferClient"),
              HasSubstr("[" + std::to_string(link) + "] ПОДКЛЮЧЕНИЕ УСТАНОВЛЕНО --- \"Шлюз\" #41 " +
                        "gw@127.0.0.1:5050 $" + tick + " p3"));
  // Without a proxy node for the link nothing is stamped or written.
  KrnLogTransfer.store(true);
  EXPECT_EQ(CorraNotifyFunction(CLIENT_EVENT_CONNECT, link + 1), 0);
  KrnLogTransfer.store(false);
  EXPECT_THAT(NamedLogText("i_TransferClient"), Not(HasSubstr("[" + std::to_string(link + 1) + "]")));
}

TEST_F(TransportTest, BadFramesAreDroppedOrPassedWithoutHarm) {
  const std::uint64_t link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  Peer->Command("send 0 010203");
  EXPECT_TRUE(LogHas("err", "Сообщение короче заголовка отброшено (link=" + std::to_string(link) +
                                " MsgLen=3)"));
  // Length fields are the handler's to judge; the transport passes the bytes as they came.
  Peer->Command("send 0 0100FFFFFFFF4142");
  Peer->Command("send 0 010000000080");
  ASSERT_TRUE(WaitUntil([&] { return testing::Received(handler).size() == 2; }));
  EXPECT_EQ(testing::Received(handler)[0].Bytes.size(), 8u);
  // Notices for handles the kernel never saw.
  const std::uint64_t unknown = 0x123456789ull;
  EXPECT_EQ(CorraNotifyFunction(SERVER_EVENT_RECEIVE, unknown), 0);
  EXPECT_EQ(CorraNotifyFunction(SERVER_EVENT_DISCONNECT, unknown), 0);
  EXPECT_EQ(CorraNotifyFunction(CLIENT_EVENT_RECEIVE, unknown), 0);
  EXPECT_EQ(CorraNotifyFunction(CLIENT_EVENT_DISCONNECT, unknown), 0);
  EXPECT_EQ(CorraNotifyFunction(999, unknown), 0);
  EXPECT_TRUE(LogHas("app", "SERVER_EVENT_DISCONNECT(link=" + std::to_string(unknown) + ")"));
  // The disconnect of an unknown handle still refreshes the connection list.
  ASSERT_TRUE(WaitLinkFactsDone(std::chrono::seconds(10)));
  const std::vector<TSentClientXml> sent = TakeSentClientXml();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.back().AcCode, 99);
  EXPECT_EQ(sent[sent.size() - 2].AcCode, 20);
}

TEST_F(TransportTest, OneLinksReceivesOnSeveralThreadsDeliverEachMessageOnce) {
  const std::uint64_t link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  constexpr int kMessages = 200;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      while (!stop.load()) CorraNotifyFunction(SERVER_EVENT_RECEIVE, link);
    });
  for (int i = 0; i < kMessages; ++i) Peer->Command("send 0 0100010000005A");
  const bool all = WaitUntil([&] { return testing::Received(handler).size() >= kMessages; });
  stop.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(all);
  EXPECT_EQ(testing::Received(handler).size(), static_cast<std::size_t>(kMessages));
}

TEST_F(TransportTest, ActivityLogKeepsPasswordBodiesOut) {
  const std::uint64_t link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  KrnLogCrrActivity.store(true);
  // Code 23 with the body "SECRET1", code 1 with "VISIBLE".
  Peer->Command("send 0 170007000000534543524554" "31");
  Peer->Command("send 0 010007000000564953494245" "4C45");
  ASSERT_TRUE(WaitUntil([&] { return testing::Received(handler).size() == 2; }));
  const std::string log = NamedLogText("CrrActivity");
  EXPECT_THAT(log, HasSubstr("Link=" + std::to_string(link) + " MsgLen=13 \""));
  EXPECT_THAT(log, HasSubstr("{170007000000}"));
  EXPECT_THAT(log, Not(HasSubstr("5345435245")));
  EXPECT_THAT(log, HasSubstr("{0100070000005649534942")) << "other codes keep their bodies";
}

TEST_F(TransportTest, KernelClientLinkRegistersAndHandsReceivedMessagesToTheClientHandler) {
  StartPeer().Command("listen");
  const std::string listen = Peer->TakePrefix("listen ");
  ASSERT_FALSE(listen.empty());
  TCorraNetClientMsgHandler clientHandler;
  CorraClientHandler.store(&clientHandler);
  const std::uint64_t link = corra_lib::StartClient("127.0.0.1", std::stoi(listen.substr(7)), kKrnCorraMaxLen);
  ASSERT_NE(link, 0u);
  EXPECT_FALSE(Peer->TakePrefix("srecv 0500020000000B00").empty());
  EXPECT_TRUE(LogHas("app", "CLIENT_EVENT_CONNECT(link=" + std::to_string(link) + ")"));
  EXPECT_TRUE(LogHas("app", "CLIENT_EVENT_CONNECT info: Port="));
  Peer->Command("ssend 2500020000004142");
  EXPECT_TRUE(WaitUntil([&] { return clientHandler.Received().size() == 1; }));
  corra_lib::StopClient(link);
  CorraClientHandler.store(nullptr);
  EXPECT_EQ(clientHandler.Received().at(0).Bytes,
            (std::vector<std::uint8_t>{0x25, 0, 2, 0, 0, 0, 0x41, 0x42}));
  EXPECT_EQ(RegisterApp(0), -1);
  EXPECT_EQ(RegisterApp(0xFFFFFFFFu), -1);
}

}  // namespace
}  // namespace qardoa::krn
