#include "kernel/hardware/device_pump.h"

#include <deque>

#include "kernel/channels/mixor_handler.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/intake/device_channels.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct TQueuedMsg {
  std::uint64_t Port = 0;
  std::vector<std::uint16_t> Address;
  std::vector<std::uint8_t> Data;
  std::int32_t ReportedLen = -1;  // -1: the data's size
  ravix_stamp_t Stamp{};
  std::uint32_t Ip = 0;
};

class RecordingDevThread : public TKrnDEVMessageHandler {
 public:
  bool AddRavixMsg(const TkrnDEVPacketHandler& P) override {
    Got.push_back(P.Payload().size() ? std::vector<std::uint8_t>(P.Payload().begin(), P.Payload().end())
                                     : std::vector<std::uint8_t>{});
    const std::int32_t ok = P.MHR.OK_id;
    Ok.push_back(ok);
    return true;
  }
  std::vector<std::vector<std::uint8_t>> Got;
  std::vector<std::int32_t> Ok;
};

class RecordingNetnode : public TKrnNetnodeMessageHandler {
 public:
  bool AddNetnodeMsg(const TkrnNetnodePacketHandlerRec& P) override {
    Got.emplace_back(P.DataBytes().begin(), P.DataBytes().end());
    Servers.push_back(P.ComDevId);
    return true;
  }
  std::vector<std::vector<std::uint8_t>> Got;
  std::vector<std::int32_t> Servers;
};

class RecordingGps : public TKrnGPSMessageHandler {
 public:
  bool AddMsgByRavix(std::int32_t Kind, const TkrnDEVPacketHandler& P) override {
    Kinds.push_back(Kind);
    Got.emplace_back(P.Payload().begin(), P.Payload().end());
    return true;
  }
  std::vector<std::int32_t> Kinds;
  std::vector<std::vector<std::uint8_t>> Got;
};

class RecordingMixor : public TMixorMsgHandler {
 public:
  bool AddMsgFromRavix(const TkrnDEVPacketHandler& P) override {
    const TDateTime at = P.MHR.MsgDT;
    Stamps.push_back(at);
    return true;
  }
  std::vector<TDateTime> Stamps;
};

class DevicePump : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    KrnDevMessagesStopped.store(false);
    KrnHwReinit = false;
    KrnLogDev.store(true);
    RavixCalls().get_message_count = [this] { return static_cast<std::int32_t>(Queue.size()); };
    RavixCalls().get_message_ex = [this](std::uint64_t* Port, ravix_addr_t* Addr, std::uint8_t* Buf,
                                         std::int32_t* Len, ravix_stamp_t* Stamp, std::uint32_t* Ip) {
      if (Queue.empty()) return -2;
      const TQueuedMsg m = Queue.front();
      Queue.pop_front();
      ++Reads;
      *Port = m.Port;
      *Addr = ravix_addr_t{};
      Addr->count = static_cast<std::uint16_t>(m.Address.size());
      for (std::size_t i = 0; i < m.Address.size() && i < 22; ++i) Addr->node[i] = m.Address[i];
      if (!m.Data.empty())
        std::memcpy(Buf, m.Data.data(), std::min<std::size_t>(m.Data.size(), static_cast<std::size_t>(*Len)));
      *Len = m.ReportedLen >= 0 ? m.ReportedLen : static_cast<std::int32_t>(m.Data.size());
      *Stamp = m.Stamp;
      *Ip = m.Ip;
      return 0;
    };
    SetKrnDevMsgHandlerList({&Main});
  }
  void TearDown() override {
    SetKrnDevMsgHandlerList({});
    KrnNetnodeMsgHandler.store(nullptr);
    KrnGPSMsgHandler.store(nullptr);
    MixorMsgHandler.store(nullptr);
    KrnLogDev.store(false);
    HwSwitches().InitGPS = true;
    HwSwitches().InitVelkor = false;
    HardwareTest::TearDown();
  }
  void Push(std::uint64_t Port, std::vector<std::uint8_t> Data, std::vector<std::uint16_t> Address = {1}) {
    TQueuedMsg m;
    m.Port = Port;
    m.Data = std::move(Data);
    m.Address = std::move(Address);
    Queue.push_back(m);
  }

  std::deque<TQueuedMsg> Queue;
  std::int32_t Reads = 0;
  std::vector<std::string> Sleeps;
  bool Exit = false;
  RecordingDevThread Main;
  TRavixPump Pump{[this](std::int32_t Ms, bool Short) { Sleeps.push_back(Format("%d %s", Ms, Short ? "short" : "long")); },
                  [this] { return Exit; }};
};

TEST_F(DevicePump, ABatchReadsAtMost100AndSleepsShortWhileMoreThan50Wait) {
  Add(10, 0, 164, 0, 0, 7);
  for (int i = 0; i < 160; ++i) Push(7, {0x20, static_cast<std::uint8_t>(i)});
  EXPECT_TRUE(Pump.Cycle());
  EXPECT_EQ(Reads, 100);
  EXPECT_THAT(Sleeps, ElementsAre("0 short"));
  EXPECT_TRUE(Pump.Cycle());
  EXPECT_EQ(Reads, 160);
  EXPECT_THAT(Sleeps, ElementsAre("0 short", "0 long"));
  ASSERT_EQ(Main.Got.size(), 160u);
  EXPECT_EQ(Main.Got[159], (std::vector<std::uint8_t>{0x20, 159}));
  EXPECT_EQ(KrnRavixMsgsFlowing.load(), 0);
}

struct TStampCase {
  ravix_stamp_t Stamp;
  TDateTime Expected;
};
class DevicePumpStamp : public ::testing::TestWithParam<TStampCase> {};
TEST_P(DevicePumpStamp, OutOfRangeFieldsGiveZero) {
  EXPECT_DOUBLE_EQ(RavixStampToDateTime(GetParam().Stamp), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(
    Stamps, DevicePumpStamp,
    ::testing::Values(TStampCase{{2013, 1, 1, 0, 0, 0, 0}, EncodeDate(2013, 1, 1)},
                      TStampCase{{2026, 12, 17, 10, 20, 30, 45}, EncodeDateTime(2026, 12, 17, 10, 20, 30, 450)},
                      TStampCase{{2026, 12, 17, 10, 20, 30, 100}, 0}, TStampCase{{2026, 13, 1, 0, 0, 0, 0}, 0},
                      TStampCase{{2012, 12, 31, 23, 59, 59, 99}, 0}, TStampCase{{2026, 2, 30, 0, 0, 0, 0}, 0},
                      TStampCase{{2026, 1, 1, 24, 0, 0, 0}, 0}));

TEST_F(DevicePump, TheFirstLeastLoadedMainThreadGetsTheMessage) {
  RecordingDevThread busy;
  RecordingDevThread idle1;
  RecordingDevThread idle2;
  busy.fRecordsInRavix = 5;
  SetKrnDevMsgHandlerList({nullptr, &busy, &idle1, &idle2});
  Add(10, 0, 164, 0, 0, 7);
  Push(7, {0x50, 1});
  Pump.Cycle();
  EXPECT_THAT(busy.Got, IsEmpty());
  EXPECT_EQ(idle1.Got.size(), 1u);
  EXPECT_THAT(idle2.Got, IsEmpty());
}

TEST_F(DevicePump, ACacheUpdateEndsTheBatchAndAWalkHoldsThePump) {
  Add(10, 0, 164, 0, 0, 7);
  Push(7, {0x20});
  fCache->SetUpdateInProgress(true);
  Pump.Cycle();
  EXPECT_EQ(Reads, 0);
  fCache->SetUpdateInProgress(false);
  KrnHwReinit = true;
  KrnHwReinitObjId = -1;
  Pump.Cycle();
  EXPECT_EQ(Reads, 0);
  EXPECT_THAT(Sleeps, Contains("1000 long"));
  KrnHwReinitObjId = 10;
  Pump.Cycle();
  EXPECT_EQ(Reads, 1) << "one node's re-initialisation does not hold the pump";
  KrnHwReinit = false;
}

TEST_F(DevicePump, AfterASuspensionTheDrainLineIsLoggedOnce) {
  const std::string line = "TKrnRAVIXExtractor - Выгребаем оставшиеся сообщения...";
  auto count = [&] {
    const std::string log = DatedLogText("app");
    int n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  const int before = count();
  KrnDevMessagesStopped.store(true);
  TRavixPump pump([&](std::int32_t, bool) { KrnDevMessagesStopped.store(false); }, [] { return false; });
  pump.Cycle();
  pump.Cycle();
  EXPECT_EQ(count(), before + 1);
  KrnDevMessagesStopped.store(true);
  TRavixPump leaving([](std::int32_t, bool) {}, [] { return true; });
  EXPECT_FALSE(leaving.Cycle());
  KrnDevMessagesStopped.store(false);
}

TEST_F(DevicePump, ANetworkNodeMessageAbove2048BytesIsRefusedWithTheServersLabel) {
  RecordingNetnode netnode;
  KrnNetnodeMsgHandler.store(&netnode);
  Add(30, 0, 156, 34, 0, 9);
  TQueuedMsg big;
  big.Port = 9;
  big.Data.assign(2048, 0x11);
  big.ReportedLen = 3000;
  Queue.push_back(big);
  Push(9, {1, 2, 3});
  Pump.Cycle();
  EXPECT_THAT(DatedLogText("err"), HasSubstr("\"Узел 30\" Слишком большой размер пакета(3000)!"));
  EXPECT_THAT(netnode.Got, ElementsAre(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_THAT(netnode.Servers, ElementsAre(30));
}

TEST_F(DevicePump, GprsUnitsOfSubtype13LoseTheirTwoLeadingBytesAndASwitchOffDropsSilently) {
  RecordingGps gps;
  KrnGPSMsgHandler.store(&gps);
  HwSwitches().InitVelkor = true;
  Add(40, 0, 159, 13, 0, 4);
  Add(41, 0, 159, 12, 0, 5);
  Push(4, {0, 7, 8, 9});
  Push(4, {0});
  Push(5, {0, 7, 8});
  Pump.Cycle();
  EXPECT_THAT(gps.Kinds, ElementsAre(100, 101));
  EXPECT_THAT(gps.Got, ElementsAre(std::vector<std::uint8_t>{8, 9}, std::vector<std::uint8_t>{0, 7, 8}));
  EXPECT_EQ(Pump.BadRecvdMessageCount(), 1) << "a one-byte message cannot lose two";
  HwSwitches().InitGPS = false;
  Push(4, {0, 7, 8, 9});
  Pump.Cycle();
  EXPECT_EQ(gps.Kinds.size(), 2u);
}

TEST_F(DevicePump, MixorSubtype14StampsComeInUtc) {
  RecordingMixor mixor;
  MixorMsgHandler.store(&mixor);
  Add(50, 0, 159, 14, 0, 6);
  Add(51, 0, 159, 10, 0, 8);
  TQueuedMsg m;
  m.Port = 6;
  m.Data = {1};
  m.Stamp = {2026, 6, 1, 12, 0, 0, 0};
  Queue.push_back(m);
  m.Port = 8;
  Queue.push_back(m);
  Pump.Cycle();
  const TDateTime stamp = EncodeDateTime(2026, 6, 1, 12, 0, 0, 0);
  ASSERT_EQ(mixor.Stamps.size(), 2u);
  EXPECT_DOUBLE_EQ(mixor.Stamps[0], UTCToLocalTime(stamp));
  EXPECT_DOUBLE_EQ(mixor.Stamps[1], stamp);
}

TEST_F(DevicePump, AKeyReaderNoticeBecomesRequest13WithItsKeyBytes) {
  TKrnObjNode& reader = Add(60, 0, 159, 7, 0, 3);
  reader.ObjInfo.BsConnectType = 23;
  reader.cust_id = 555;
  Push(3, {1, 3, 0, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x77});
  Push(3, {1, 3, 0, 0, 0, 0, 0xA1});
  Push(3, {2, 3, 0, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6});
  Pump.Cycle();
  std::vector<std::string> bodies;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests())
    if (r.Code == 13) bodies.push_back(r.Text);
  EXPECT_THAT(bodies, ElementsAre("<READED_KEY><DevId>60</DevId><CustId>555</CustId><Key>A1 B2 C3 D4 E5 F6</Key>"
                                  "</READED_KEY>"));
  EXPECT_EQ(Pump.BadRecvdMessageCount(), 1);
  EXPECT_THAT(Main.Got, IsEmpty());
}

TEST_F(DevicePump, AMessageWithoutServerIsCountedAndLoggedWithItsPortAndAddress) {
  Push(99, {0xAB, 0xCD}, {1, 12, 3});
  std::vector<std::uint16_t> longAddress(23, 1);
  Push(98, {0x01}, longAddress);
  Pump.Cycle();
  EXPECT_EQ(Pump.BadRecvdMessageCount(), 2);
  const std::string dev = NamedLogText("DevLog");
  EXPECT_THAT(dev, HasSubstr("Dev Extractor: Get_BssServerId(99)<0[1.12.3.]_____ msg: AB CD kc.count=0"));
  EXPECT_THAT(dev, HasSubstr("Dev Extractor: Get_BssServerId(98)<0[Длина цепочечного адреса=23]"));
  EXPECT_THAT(DatedLogText("err"), HasSubstr("Dev Extractor: Get_BssServerId(99)<0[1.12.3.]"));
}

TEST_F(DevicePump, AnEmptyMessageIsDroppedAndAnUnknownDeviceNoticed) {
  Add(10, 0, 164, 0, 0, 7);
  Push(7, {});
  Push(7, {0x01, 0x02}, {1, 4});
  Pump.Cycle();
  EXPECT_EQ(Pump.BadRecvdMessageCount(), 1);
  EXPECT_THAT(NamedLogText("DevLog"), HasSubstr("Dev Extractor: DataLen<=0(7)[1.]"));
  EXPECT_THAT(Main.Got, IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::hwtest
