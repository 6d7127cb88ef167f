// Codes 191, 192, 194, 195, 210 and 211: internal sensors, reserve power and the GPRS link.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/tests/reentry_recorder.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kPanel = 300;
constexpr std::int32_t kPanelCard = 600;

std::string& EnteredInfos211() {
  static std::string text;
  return text;
}

std::int32_t PanelSubtype() {
  for (std::int32_t s = 1; s < 1000; ++s)
    if (isVekraA(157, s, 0, 0) && !IsDevSubtype433(157, s) && !IsRadioSubtype169_13(157, s)) return s;
  return 0;
}

class SensorLinkTest : public LoopWalkTest {
 protected:
  void SetUp() override {
    LoopWalkTest::SetUp();
    ASSERT_FALSE(isVekraA(157, 5, 0, 0));
    ASSERT_NE(PanelSubtype(), 0);
    Add(Node(kPanel).Par(kComp).Type(157).Sub(PanelSubtype()).Cust(kPanelCard).Luid(9).Flags(1));
    CatchRecords({29, 30, 31, 32, 131, 179, 180, 181, 191, 192, 399});
  }

  TKrnMsgHandlerRec Report(std::int32_t Device, std::int64_t Sensors) {
    const std::int32_t card = Device == kPanel ? kPanelCard : kDeviceCard;
    const std::int32_t subtype = Device == kPanel ? PanelSubtype() : 5;
    return MhrBuilder(194).Op(Device).OpKind(157, subtype).Cust(card).Pin(Sensors).Build();
  }

  static std::vector<std::int32_t> EnteredCodes() {
    std::vector<std::int32_t> codes;
    for (const TEnteredRec& e : EnteredRecords()) codes.push_back(+e.Rec.MsgCode);
    return codes;
  }

  // A power alarm of the device in pot 7 with the tag.
  void PowerAlarm(std::int32_t Device, std::int32_t Tag) {
    xSmartUpdateAlarmWithStatusTecCode(DM, Device, kDeviceCard, 4000 + Tag, 7, -1, 29, (Tag << 16) | 0x404, "test");
    ASSERT_NE(xGetAlarmIdByOpIDAndTag(DM, Device, 7, Tag, false), 0u);
  }
};

TEST_F(SensorLinkTest, FirstReportAfterStartRepeatsOnlyWhatAnAlarmSays) {
  const struct {
    std::int32_t tag;
    std::vector<std::int32_t> codes;
  } cases[] = {{0, {181}}, {1, {30, 181}}, {4, {32, 181}}, {2, {181, 191}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    for (const TAlarmRec& a : StandingAlarms()) xRemoveAlarm(DM, a.id, false, 0, 0, false);
    if (c.tag != 0) PowerAlarm(kDevice, c.tag);
    NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = 0;
    EnteredRecords().clear();
    TKrnMsgHandlerRec rec = Report(kDevice, 0);
    RunAndTake(rec);
    EXPECT_EQ(EnteredCodes(), c.codes);
    for (const TEnteredRec& e : EnteredRecords()) {
      EXPECT_EQ(e.PrevPmCode, 194);
      EXPECT_EQ(e.Depth, 1);
    }
    EXPECT_EQ(NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors, 0x80);
  }
}

TEST_F(SensorLinkTest, DischargedBatteryWithoutLevelReportsMask255) {
  NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = 0x80;
  TKrnMsgHandlerRec rec = Report(kDevice, 0x04);
  RunAndTake(rec);
  ASSERT_EQ(EnteredCodes(), (std::vector<std::int32_t>{31, 181}));
  EXPECT_EQ(+EnteredRecords()[0].Rec.Mask, 255u);
  EXPECT_EQ(+EnteredRecords()[0].Rec.PINCode, 4);
  EXPECT_EQ(NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors, 0x84);

  // A report identical to the stored one on a device that is not a panel: nothing to tell.
  EnteredRecords().clear();
  NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = 0x80;
  TKrnMsgHandlerRec again = Report(kDevice, 0);
  const auto calls = RunAndTake(again);
  EXPECT_TRUE(EnteredCodes().empty());
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
}

TEST_F(SensorLinkTest, ChangedSensorsReportFailuresAndRecoveries) {
  NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = 0x80 | 0x02 | 0x08;
  TKrnMsgHandlerRec rec = Report(kDevice, 0x01);
  RunAndTake(rec);
  // Mains failed, the case closed after being open, the reserve power supply recovered.
  EXPECT_EQ(EnteredCodes(), (std::vector<std::int32_t>{29, 131, 191}));
  EXPECT_EQ(NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors, 0x81);
}

TEST_F(SensorLinkTest, PanelLoadJumperWritesSabotageOrTestEventAndDropsItsAlarm) {
  for (const bool testMode : {false, true}) {
    SCOPED_TRACE(testMode);
    for (const TAlarmRec& a : StandingAlarms()) xRemoveAlarm(DM, a.id, false, 0, 0, false);
    NodeOf(kPanel)->isActive = testMode ? 0x21 : 0x01;
    NodeOf(kPanel)->ObjInfo.LayoutA.IntOPSensors = 0x80;
    NodeOf(kPanel)->ObjInfo.LayoutA.IntOPModes = 0;
    TKrnMsgHandlerRec rec = Report(kPanel, 0x010000);
    auto calls = RunAndTake(rec);
    auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], testMode ? 281 : 280);
    EXPECT_NE(xGetAlarmIdByOpIDAndTag(DM, kPanel, 14, 253, false), 0u);
    EXPECT_EQ(NodeOf(kPanel)->ObjInfo.LayoutA.IntOPModes, 0x82);

    TKrnMsgHandlerRec without = Report(kPanel, 0);
    calls = RunAndTake(without);
    EXPECT_EQ(xGetAlarmIdByOpIDAndTag(DM, kPanel, 14, 253, false), 0u);
    EXPECT_EQ(NodeOf(kPanel)->ObjInfo.LayoutA.IntOPModes, 0x80);
  }
}

TEST_F(SensorLinkTest, PanelLoggingSwitchIsWrittenWhenItChanges) {
  NodeOf(kPanel)->ObjInfo.LayoutA.IntOPSensors = 0x80;
  NodeOf(kPanel)->ObjInfo.LayoutA.IntOPModes = 0x80;
  TKrnMsgHandlerRec on = Report(kPanel, 0x20);
  RunAndTake(on);
  ASSERT_FALSE(EnteredRecords().empty());
  EXPECT_EQ(+EnteredRecords()[0].Rec.MsgCode, 399);
  EXPECT_EQ(+EnteredRecords()[0].Rec.EventCode, 454);
  EXPECT_EQ(NodeOf(kPanel)->ObjInfo.LayoutA.IntOPModes, 0x81);

  EnteredRecords().clear();
  TKrnMsgHandlerRec off = Report(kPanel, 0);
  RunAndTake(off);
  ASSERT_FALSE(EnteredRecords().empty());
  EXPECT_EQ(+EnteredRecords()[0].Rec.EventCode, 452);

  // Unchanged and off: nothing of the logging switch; the closed case is confirmed.
  EnteredRecords().clear();
  TKrnMsgHandlerRec still = Report(kPanel, 0);
  RunAndTake(still);
  EXPECT_EQ(EnteredCodes(), (std::vector<std::int32_t>{181}));
}

TEST_F(SensorLinkTest, ReservePowerFailureOfAnUnconfiguredDeviceNamesItsNumbers) {
  dispatch.Set(192, pmRIPFail, "pmRIPFail");
  TKrnMsgHandlerRec rec = MhrBuilder(192).Build();
  rec.RelNum = (12 << 8) | 5;
  const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 682);
  EXPECT_EQ(events[0].Text, "Нет в конфигурации(НН=12,НЗ=5)");
}

TEST_F(SensorLinkTest, ReservePowerFailureAndRecovery) {
  dispatch.Set(191, pmRIPRecovery, "pmRIPRecovery");
  dispatch.Set(192, pmRIPFail, "pmRIPFail");
  TKrnMsgHandlerRec fail = MhrBuilder(192).Op(kDevice).Cust(kDeviceCard).Build();
  auto calls = RunAndTake(fail);
  EXPECT_EQ(CallsOf(calls, "xLogEvent").at(0).Args[2], 682);
  EXPECT_EQ(StatesOf(calls).at(0), (TArgs{kDevice, -1, 99, -1}));
  EXPECT_NE(xGetAlarmIdByOpIDAndTag(DM, kDevice, 7, 2, false), 0u);

  NodeOf(kDevice)->state_ex = 99;
  TKrnMsgHandlerRec back = MhrBuilder(191).Op(kDevice).Cust(kDeviceCard).Build();
  calls = RunAndTake(back);
  EXPECT_EQ(CallsOf(calls, "xLogEvent").at(0).Args[2], 683);
  EXPECT_EQ(StatesOf(calls).at(0), (TArgs{kDevice, -1, 0, -1}));
  EXPECT_EQ(xGetAlarmIdByOpIDAndTag(DM, kDevice, 7, 2, false), 0u);
}

TEST_F(SensorLinkTest, LostGprsLinkForgetsTheAddressAndClosesOnlyAnOpenChannel) {
  for (const std::int64_t channel : {std::int64_t{0}, std::int64_t{5}}) {
    SCOPED_TRACE(channel);
    PKrnConfigTreeNodeRec2 node = NodeOf(kDevice);
    node->Socket.addr64 = channel;
    node->ObjInfo.IPaddress = 0x0100007F;
    node->ObjInfo.LayoutA.RemotePort = 5000;
    node->ObjInfo.CmdId = 3;
    TKrnMsgHandlerRec rec = MhrBuilder(210).Op(kDevice).Cust(kDeviceCard).Build();
    const auto calls = RunAndTake(rec);
    const auto stops = CallsOf(calls, "qzephStop");
    if (channel > 0) {
      ASSERT_EQ(stops.size(), 1u);
      EXPECT_EQ(stops[0].Args[0], channel);
    } else {
      EXPECT_TRUE(stops.empty());
    }
    EXPECT_EQ(node->Socket.addr64, -1);
    EXPECT_EQ(node->ObjInfo.IPaddress, 0u);
    EXPECT_EQ(node->ObjInfo.LayoutA.RemotePort, 0);
    EXPECT_EQ(node->ObjInfo.CmdId, 0);
    EXPECT_EQ(+rec.MsgCode, 41);
    EXPECT_EQ(+rec.EventCode, 837);
  }
}

TEST_F(SensorLinkTest, RestoredGprsLinkNamesItsAddressWhenKnown) {
  std::string seen;
  const struct {
    std::uint32_t address;
    std::int32_t port;
    bool named;
  } cases[] = {{0x0100007F, 5000, true}, {0x0100007F, 0, false}, {0, 5000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    NodeOf(kDevice)->ObjInfo.IPaddress = c.address;
    NodeOf(kDevice)->ObjInfo.LayoutA.RemotePort = c.port;
    TKrnMsgHandlerRec rec = MhrBuilder(211).Op(kDevice).Cust(kDeviceCard).Build();
    dispatch.Set(211, [](TMHFrame& F) {
      const TMHEnd end = pmGPRSConnectionRestored(F);
      EnteredInfos211() = F.MHR.AddInfo ? *F.MHR.AddInfo : std::string();
      return end;
    }, "pmGPRSConnectionRestored");
    RunAndTake(rec);
    std::string expected = KrnEventCodeToStr(838);
    if (c.named) expected += " (" + Sock2Str(c.address, static_cast<std::uint16_t>(c.port), false, false) + ")";
    EXPECT_EQ(EnteredInfos211(), expected);
    EXPECT_EQ(+rec.EventCode, 300);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
