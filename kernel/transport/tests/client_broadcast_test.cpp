#include "kernel/transport/client_broadcast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include <zlib.h>

#include "kernel/globals/client_send_switches.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/transport/client_frames.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/transport/tests/many_links_fixture.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/vehicles/cars_operator.h"

namespace qardoa::krn {
namespace {

using testing::ListedLinks;
using testing::ManyLinksTest;
using testing::WaitUntil;
using TCodes = std::map<std::int32_t, std::vector<std::int32_t>>;

// Peer links of the selection table.
enum : std::size_t { kUnregistered, kWsUp, kWsShort, kKernel, kMobile, kDbManager, kWeb, kLinkCount };

// The library's send; the link handle in FailLink answers offline.
std::atomic<std::uint64_t> FailLink{0};
std::int32_t FailingSend(CorraHandle Link, const void* Data, std::uint32_t Length) {
  if (Link == FailLink.load()) return CORRA_E_OFFLINE;
  return ::ServerSendMsg(Link, Data, Length);
}

TKrnMemoryStream Stream(std::size_t Size) {
  TKrnMemoryStream s;
  s.Bytes.resize(Size);
  for (std::size_t i = 0; i < Size; ++i) s.Bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 97);
  return s;
}

class ClientBroadcastTest : public ManyLinksTest {
 protected:
  void SetUp() override {
    ManyLinksTest::SetUp();
    TCarsOperator_i::ClearVisibility();
    KrnUseCorraSendQueue.store(false);
    FailLink = 0;
  }
  void TearDown() override {
    KrnThreadsDBAllowed.store(true);
    KrnUseCorraSendQueue.store(false);
    DoneKrnCorraSender();
    TCarsOperator_i::ClearVisibility();
    ManyLinksTest::TearDown();
  }

  void OpenTable() {
    Open(kLinkCount);
    Set(kUnregistered, 0, lcsInitial);
    Set(kWsUp, 4, lcsConEstablished, 7);
    Set(kWsShort, 4, lcsUserRegistered, 7);
    Set(kKernel, 11, lcsConEstablished, 5);
    Set(kMobile, 12, lcsInitial, 5);
    Set(kDbManager, 20, lcsInitial);
    Set(kWeb, 27, lcsConEstablished, 7);
  }

  // The peer links that got something, each with its codes.
  static std::set<std::int32_t> Receivers(const TCodes& Codes) {
    std::set<std::int32_t> peers;
    for (const auto& [peer, codes] : Codes) peers.insert(peer);
    return peers;
  }
};

std::set<std::int32_t> Peers(std::initializer_list<std::size_t> List) {
  std::set<std::int32_t> peers;
  for (const std::size_t p : List) peers.insert(static_cast<std::int32_t>(p));
  return peers;
}

TEST_F(ClientBroadcastTest, EachRoutineChoosesItsLinks) {
  OpenTable();
  const TKrnMemoryStream data = Stream(300);
  struct TCase {
    const char* Name;
    std::function<void()> Send;
    std::set<std::int32_t> Expected;
  };
  const TCase cases[] = {
      {"xml to all", [] { SendXmlDataToClients2("<a/>", false); }, Peers({kWsUp, kKernel, kMobile, kDbManager})},
      {"xml to code 20", [] { SendXmlDataToClientsByAcCode2("<a/>", 20); }, Peers({kDbManager})},
      {"xml to code 4", [] { SendXmlDataToClientsByAcCode2("<a/>", 4); }, Peers({kWsUp})},
      {"xml to code 27", [] { SendXmlDataToClientsByAcCode2("<a/>", 27); }, {}},
      {"xml to operator 7", [] { SendXmlDataToClientsByOperator2("<a/>", 7); }, Peers({kWsUp})},
      {"binary to all", [] { SendBinDataToClients2("abc", 3, 1300, false); },
       Peers({kWsUp, kKernel, kMobile, kDbManager})},
      {"buffer to all", [] { SendBufferDataToClients2("abc", 3, 1300); }, Peers({kWsUp, kWsShort, kMobile, kDbManager})},
      {"buffer to code 4", [] { SendBufferDataToClientsByAcCode2("abc", 3, 1300, 4); }, Peers({kWsUp})},
      {"data to all", [&] { SendMSDataToClients2(data, 1281, "<End/>", false); },
       Peers({kWsUp, kKernel, kMobile, kDbManager})},
      {"data to code 20", [&] { SendMSDataToClientsByAcCode2(data, 1281, "<End/>", 20); }, Peers({kDbManager})},
      {"buffer packet to workstations", [&] { SendBufMSDataToClients3(data.Bytes.data(), 300, 1281, "<End/>", false); },
       Peers({kWsUp})},
      {"set with 27", [&] { SendMSDataToClientsByAcCodes(data.Bytes.data(), 300, 1281, "", {0, 4, 27}, true); },
       Peers({kWsUp, kWeb})},
      {"native to 12 and 20", [&] { SendMSDataToClientByAcCodeNative(data, 1281, {12, 20}); },
       Peers({kMobile, kDbManager})},
  };
  for (const TCase& c : cases) {
    c.Send();
    EXPECT_EQ(Receivers(CodesArrived()), c.Expected) << c.Name;
  }
}

TEST_F(ClientBroadcastTest, KernelLinksGetOnlyCarNodesTheirOperatorMaySee) {
  OpenTable();
  TKrnConfigTreeNodeRec2 node{};
  node.id = 501;
  node.objType = kCarObjectType;
  std::vector<std::uint8_t> body(sizeof node);
  std::memcpy(body.data(), &node, sizeof node);
  const auto size = static_cast<std::int32_t>(body.size());
  const std::set<std::int32_t> others = Peers({kWsUp, kWsShort, kMobile, kDbManager});

  SendBufferDataToClients2(body.data(), size, kObjectModifyCode);
  EXPECT_EQ(Receivers(CodesArrived()), others) << "car not visible";
  TCarsOperator_i::SetCarVisible(5, kVehicleProgramId, 501, true);
  EXPECT_EQ(SendBufferDataToClients2(body.data(), size, kObjectModifyCode), 5);
  EXPECT_EQ(Receivers(CodesArrived()), Peers({kWsUp, kWsShort, kKernel, kMobile, kDbManager}));
  SendBufferDataToClients2(body.data(), size, 1300);
  EXPECT_EQ(Receivers(CodesArrived()), others) << "another code";
  node.objType = 168;
  std::memcpy(body.data(), &node, sizeof node);
  SendBufferDataToClients2(body.data(), size, kObjectModifyCode);
  EXPECT_EQ(Receivers(CodesArrived()), others) << "not a car";
  SendBufferDataToClients2(body.data(), 20, kObjectModifyCode);
  EXPECT_EQ(Receivers(CodesArrived()), others) << "short body";
}

TEST_F(ClientBroadcastTest, CarAndMapObjectVisibilityByOperator) {
  Open(3);
  Set(0, 12, lcsConEstablished, 5);
  Set(1, 12, lcsConEstablished, 6);
  Set(2, 4, lcsConEstablished, 5);
  TCarsOperator_i::SetCarVisible(5, kVehicleProgramId, 77, true);
  TCarsOperator_i::SetMapObjVisible(6, kVehicleProgramId, 88, true);
  const TKrnMemoryStream data = Stream(100);
  EXPECT_EQ(SendBufferDataToClientsByObjId2("abc", 3, 1400, 77, 12), 1);
  EXPECT_EQ(Receivers(CodesArrived()), Peers({0}));
  EXPECT_EQ(SendMSDataToClientsByObjId2(data, 1400, "<End/>", 77, 12), 1);
  EXPECT_EQ(Receivers(CodesArrived()), Peers({0}));
  EXPECT_EQ(SendMSDataToClientsByMapObj(data, 1400, "<End/>", 88, 12), 1);
  EXPECT_EQ(Receivers(CodesArrived()), Peers({1}));
  SendXmlDataToClientsByObjId2("<a/>", 77, 12, true);
  EXPECT_TRUE(CodesArrived().empty()) << "only the links that take debug lines";
  Links[0].Rec->StoreDebugInfoEnabled(true);
  SendXmlDataToClientsByObjId2("<a/>", 77, 12, true);
  EXPECT_EQ(Receivers(CodesArrived()), Peers({0}));
}

TEST_F(ClientBroadcastTest, AllowLogNamesEveryDecision) {
  Open(2);
  Set(0, 12, lcsConEstablished, 5);
  Set(1, 4, lcsConEstablished, 5);
  TCarsOperator_i::SetCarVisible(5, kVehicleProgramId, 77, true);
  KrnDoLogClientAllowing.store(true);
  SendBufferDataToClientsByObjId2("abc", 3, 1400, 77, 12);
  KrnDoLogClientAllowing.store(false);
  EXPECT_TRUE(WaitUntil([] {
    const std::string log = NamedLogText("SendedDataToClients");
    return log.find(") AppType(12) Login() разрешена отправка данных для AppType(12)") != std::string::npos &&
           log.find(") AppType(4) Login() Запешена! отправка данных для AppType(12)") != std::string::npos;
  }));
}

TEST_F(ClientBroadcastTest, ListedCodesSendOncePerEntry) {
  OpenTable();
  const TKrnMemoryStream data = Stream(100);
  SendBinDataToClientsByACL(data.Bytes.data(), 100, 1281, "<End/>", {4, 4, 20}, false);
  const TCodes codes = CodesArrived();
  EXPECT_EQ(codes.at(kWsUp), (std::vector<std::int32_t>{1281, 36, 1281, 36}));
  EXPECT_EQ(codes.at(kDbManager), (std::vector<std::int32_t>{1281, 36}));
  EXPECT_EQ(codes.size(), 2u);
}

TEST_F(ClientBroadcastTest, EveryLinkGetsTheBytesOfTheOneLinkForm) {
  Open(3);
  for (std::size_t i = 0; i < 3; ++i) Set(i, 4, lcsConEstablished, 1);
  const TKrnMemoryStream data = Stream(130000);
  ASSERT_TRUE(SendMSDataToClientByLink(data, 1281, Links[0].Link, "<End/>", true));
  const std::vector<testing::TArrivalLine> single = Arrivals().at(0);
  ASSERT_GE(single.size(), 2u);
  SendMSDataToClients2(data, 1281, "<End/>", false);
  const auto all = Arrivals();
  ASSERT_EQ(all.size(), 3u);
  for (const auto& [peer, got] : all) {
    ASSERT_EQ(got.size(), single.size()) << peer;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].Crc, single[k].Crc) << peer << " frame " << k;
  }
}

TEST_F(ClientBroadcastTest, CountsTakeOrTryAndAFailingLinkClosesOnlyItself) {
  Open(3);
  for (std::size_t i = 0; i < 3; ++i) Set(i, 4, lcsConEstablished, 1);
  FailLink = Links[1].Link;
  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &FailingSend);
  const TKrnMemoryStream data = Stream(100);
  EXPECT_EQ(SendMSDataToClientsByAcCode2(data, 1281, "<End/>", 4), 3) << "attempts, the refusal included";
  EXPECT_FALSE(Peer->TakePrefix("down 1").empty());
  EXPECT_EQ(SendBufferDataToClientsByAcCode2("abc", 3, 1300, 4), 2);
  FailLink = 0;
  Links.erase(Links.begin() + 1);
  const TCodes codes = CodesArrived();
  EXPECT_EQ(codes.at(0), (std::vector<std::int32_t>{1281, 36, 1300}));
  EXPECT_EQ(codes.at(2), (std::vector<std::int32_t>{1281, 36, 1300}));
}

TEST_F(ClientBroadcastTest, QueueTakesTheXmlRoutinesButNotTheDirectCall) {
  OpenTable();
  KrnThreadsDBAllowed.store(false);  // the sender parks, so its ring keeps what it is given
  IniTKrnCorraSender();
  const auto sender = KrnCorraSender();
  ASSERT_TRUE(sender);
  KrnUseCorraSendQueue.store(true);
  SendXmlDataToClients2("<a/>", false);
  EXPECT_EQ(Receivers(CodesArrived()), Peers({kWsUp, kKernel, kMobile, kDbManager}));
  SendXmlDataToClientsByAcCode2("<a/>", 27);
  EXPECT_EQ(sender->GetGTMsgBufferCount(), 0);
  SendXmlDataToClients2("<a/>", true);
  SendXmlDataToClientsByAcCode2("<a/>", 20);
  SendXmlDataToClientsByOperator2("<a/>", 7);
  EXPECT_EQ(sender->GetGTMsgBufferCount(), 3);
  EXPECT_TRUE(CodesArrived().empty());
  KrnThreadsDBAllowed.store(true);
  ASSERT_TRUE(WaitUntil([&] { return sender->GetGTMsgBufferCount() == 0; }));
  const std::uint64_t passes = sender->Passes();
  ASSERT_TRUE(WaitUntil([&] { return sender->Passes() > passes + 1; }));
  const TCodes codes = CodesArrived();
  EXPECT_EQ(codes.at(kWsUp).size(), 2u) << "to all and to its operator";
  EXPECT_EQ(codes.at(kDbManager).size(), 2u) << "to all and to its code";
  // The sender's own operator send leaves the web service in.
  EXPECT_EQ(codes.at(kWeb).size(), 1u);
}

TEST_F(ClientBroadcastTest, NothingWhileTheKernelIsNotRunning) {
  OpenTable();
  KrnRunning.store(false);
  const TKrnMemoryStream data = Stream(100);
  EXPECT_EQ(SendBufferDataToClients2("abc", 3, 1300), -1);
  EXPECT_EQ(SendMSDataToClientsByAcCode2(data, 1281, "<End/>", 4), -1);
  SendXmlDataToClients2("<a/>", false);
  KrnRunning.store(true);
  EXPECT_TRUE(CodesArrived().empty());
}

TEST_F(ClientBroadcastTest, EightThreadsBroadcastWhileLinksComeAndGo) {
  Open(4);
  for (std::size_t i = 0; i < 4; ++i) Set(i, 4, lcsConEstablished, 1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  const TKrnMemoryStream data = Stream(20000);
  for (int t = 0; t < 8; ++t)
    senders.emplace_back([&, t] {
      while (!stop.load()) {
        if (t % 2 == 0)
          SendMSDataToClients2(data, 1281, "<End/>", false);
        else
          SendBufferDataToClients2(data.Bytes.data(), 5000, 1300);
        // The registry's lock prefers readers: a pause lets connects and disconnects in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  std::int32_t ups = 0;
  for (int round = 0; round < 6; ++round) {
    Peer->Command("open " + std::to_string(Port) + " 1");
    if (!Peer->TakePrefix("up ").empty()) ++ups;
    Peer->Command("close " + std::to_string(4 + round));
  }
  // A link that takes the broadcasts goes too.
  Peer->Command("close 3");
  const bool settled = WaitUntil([] { return ListedLinks().size() == 3; }, std::chrono::seconds(60));
  stop = true;
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(ups, 6);
  EXPECT_TRUE(settled);
  // Every frame is whole; the buffer frames are byte for byte the one built for all.
  std::vector<std::uint8_t> frame(6 + 5000);
  WriteFrameHeader(frame.data(), 1300, 5000);
  std::memcpy(frame.data() + 6, data.Bytes.data(), 5000);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lX", crc32(0L, frame.data(), static_cast<uInt>(frame.size())));
  std::int32_t buffers = 0;
  for (const std::string& line : Peer->Lines()) {
    std::int32_t peer = -1;
    testing::TArrivalLine a;
    if (!testing::ParseArrival(line, peer, a)) continue;
    EXPECT_EQ(static_cast<std::int64_t>(a.Size), a.LengthField + 6) << line.substr(0, 40);
    if (a.Code != 1300) continue;
    ++buffers;
    EXPECT_EQ(a.Crc, crc);
  }
  EXPECT_GT(buffers, 0);
}

}  // namespace
}  // namespace qardoa::krn
