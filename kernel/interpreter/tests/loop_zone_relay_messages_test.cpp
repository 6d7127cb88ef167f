// Codes 193, 212 and 213: combined loop states, zone states and relay states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/interpreter/tests/reentry_recorder.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kTechLoop = 103;
constexpr std::int32_t kRelayDev = 400;
constexpr std::int32_t kRelay = 401;
constexpr std::int32_t kRelayCard = 700;

void* LoopAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

struct TLoopEntry {
  std::int32_t Code;
  std::int32_t EventCode;
  std::string Info;
  const TZoneStates* Zones;
  std::int32_t PrevPmCode;
  std::int32_t Depth;
};
std::vector<TLoopEntry>& LoopEntries() {
  static std::vector<TLoopEntry> entries;
  return entries;
}
TMHEnd NoteLoopEntry(TMHFrame& F) {
  LoopEntries().push_back({F.MHR.MsgCode, F.MHR.EventCode, F.MHR.AddInfo ? *F.MHR.AddInfo : std::string(),
                           F.ZoneStates, F.PrevPmCode, F.Depth});
  F.Result = 1000 + F.MHR.MsgCode;
  return TMHEnd::Stop;
}

// Awaited relay commands of the relay device: the one a test sets, and the drops asked.
class RelayCockedEvents : public ArmingCockedEvents {
 public:
  bool FindAndDropSwCE_ByDevIdAndSwNum(std::int32_t DevId, std::int32_t SwNum, bool DropIt,
                                       std::int32_t& CmdCode) override {
    SwitchFinds.push_back({DevId, SwNum, DropIt ? 1 : 0});
    CmdCode = AwaitedRelayCmd;
    return AwaitedRelayCmd > 0;
  }
  std::vector<std::vector<std::int32_t>> SwitchFinds;
  std::int32_t AwaitedRelayCmd = 0;
};

class LoopZoneRelayTest : public LoopWalkTest {
 protected:
  void SetUp() override {
    LoopWalkTest::SetUp();
    Add(Node(kTechLoop).Par(kDevice).Type(162).Sub(22).La(3).Cust(kLoop1Card).Flags(1));
    Add(Node(kRelayDev).Par(kComp).Type(157).Sub(711).Cust(kRelayCard).Flags(1));
    Add(Node(kRelay).Par(kRelayDev).Type(162).Sub(11).La(5).Cust(kRelayCard).Flags(1));
    KrnCockedEvents.store(&relays);
    LoopEntries().clear();
  }
  void Catch(std::initializer_list<std::int32_t> Codes) {
    for (const std::int32_t code : Codes) dispatch.Set(code, NoteLoopEntry, "caught");
  }
  TKrnMsgHandlerRec RelayReport(std::uint32_t Aer) {
    TKrnMsgHandlerRec rec = MhrBuilder(213).Op(kRelayDev).OpKind(157, 711).Cust(kRelayCard).Loop(kRelay, 1).Build();
    rec.AER = LoopAer(Aer);
    return rec;
  }
  RelayCockedEvents relays;
};

TEST_F(LoopZoneRelayTest, CombinedLoopFaultWritesItsKind) {
  const struct {
    std::uint32_t sub;
    std::int64_t event;
  } cases[] = {{0, 678}, {8, 511}, {4, 679}, {2, 671}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    TKrnMsgHandlerRec rec = MhrBuilder(193).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    rec.AER = LoopAer(14 | (c.sub << 8));
    const auto calls = RunAndTake(rec);
    const TArgs codes = EventCodes(calls);
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.event), codes.end());
    EXPECT_EQ(+rec.EventCode, c.event);
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty() || CallsOf(calls, "xLogEvent")[0].Text.empty());
  }
}

TEST_F(LoopZoneRelayTest, ArmCommandFailedOnFaultyLoopBecomesArmingFailed) {
  Catch({9, 215, 216});
  TKrnMsgHandlerRec rec = MhrBuilder(193).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  rec.AER = LoopAer(65 | (4 << 8));
  const auto calls = RunAndTake(rec);
  ASSERT_EQ(LoopEntries().size(), 1u);
  EXPECT_EQ(LoopEntries()[0].Code, 9);
  EXPECT_EQ(LoopEntries()[0].EventCode, 509);
  EXPECT_EQ(LoopEntries()[0].Info, KrnStateToStr(198));
  EXPECT_EQ(LoopEntries()[0].PrevPmCode, 193);
  EXPECT_EQ(LoopEntries()[0].Depth, 1);
  // The card step left the code at 9: the loop takes the fault.
  const auto states = StatesOf(calls);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back()[0], kLoop1);
  EXPECT_EQ(states.back()[2], 198);

  // No loop, or no device: passed on as a missing zone or device.
  LoopEntries().clear();
  TKrnMsgHandlerRec noLoop = MhrBuilder(193).Op(kDevice).Cust(kDeviceCard).Build();
  noLoop.AER = LoopAer(1);
  RunAndTake(noLoop);
  TKrnMsgHandlerRec noDevice = MhrBuilder(193).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  noDevice.AER = LoopAer(0);
  RunAndTake(noDevice);
  ASSERT_EQ(LoopEntries().size(), 2u);
  EXPECT_EQ(LoopEntries()[0].Code, 215);
  EXPECT_EQ(LoopEntries()[1].Code, 216);

  // A state byte it does not know.
  TKrnMsgHandlerRec unknown = MhrBuilder(193).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  unknown.AER = LoopAer(99);
  RunAndTake(unknown);
  EXPECT_EQ(last, -1);
}

TEST_F(LoopZoneRelayTest, ZoneStateIsPassedOnWithItsTable) {
  Catch({1, 10, 14, 15, 24, 184});
  TZoneStates zones{};
  zones[3] = 3;
  const struct {
    const char* what;
    std::int32_t loop;
    std::uint32_t state;
    std::int32_t code;  // re-entered, 0 for none
    std::int32_t result;
  } cases[] = {
      {"alarm on a technical loop", kTechLoop, 3, 184, 1184},
      {"alarm on another loop", kLoop1, 3, 14, 1014},
      {"button on a technical loop", kTechLoop, 10, 184, 1184},
      {"armed again", kLoop1, 11, 1, 1001},
      {"loop without a type", kLoop2, 3, 0, 2},
      {"no state", kLoop1, 0, 0, 2},
      {"unknown state", kLoop1, 12, 0, -1},
      {"unknown state above 15", kLoop1, 40, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopEntries().clear();
    TKrnMsgHandlerRec rec = MhrBuilder(212).Op(kDevice).Loop(c.loop, 1).Cust(kLoop1Card).Build();
    rec.AER = LoopAer(c.state);
    TakeCallsAndEvents();
    last = Run(rec, 77, 3, &zones);
    EXPECT_EQ(last, c.result);
    EXPECT_EQ(+rec.InitMsgCode, 77);
    if (c.code == 0) {
      EXPECT_TRUE(LoopEntries().empty());
      continue;
    }
    ASSERT_EQ(LoopEntries().size(), 1u);
    EXPECT_EQ(LoopEntries()[0].Code, c.code);
    EXPECT_EQ(LoopEntries()[0].Zones, &zones);
    EXPECT_EQ(LoopEntries()[0].PrevPmCode, 212);
    EXPECT_EQ(LoopEntries()[0].Depth, 3);
  }
}

TEST_F(LoopZoneRelayTest, RelayLoadCurrentNormalPutsTheRelayOn) {
  TKrnMsgHandlerRec rec = RelayReport(4);
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kRelay);
  EXPECT_EQ(events[0].Args[2], 97);
  EXPECT_EQ(events[0].Text, "Норма тока в нагрузке");
  const auto states = StatesOf(calls);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0], (TArgs{kRelay, 2, 0, 2}));
  EXPECT_EQ(NodeOf(kRelay)->ObjInfo.LayoutA.WorkState, 4);
}

TEST_F(LoopZoneRelayTest, TimedRelayCommandKeepsWaitingWhileTheRelayIsOn) {
  for (const auto& [aer, drops] : {std::pair<std::uint32_t, bool>{4, false}, {0, true}}) {
    SCOPED_TRACE(aer);
    relays.SwitchFinds.clear();
    relays.Drops.clear();
    TKrnMsgHandlerRec rec = RelayReport(aer);
    rec.IsOperatorCmdAnswer = true;
    rec.QueryCmdCode = 58;
    RunAndTake(rec);
    bool dropped = false;
    for (const auto& find : relays.SwitchFinds)
      if (find == std::vector<std::int32_t>{kRelayDev, 1, 1}) dropped = true;
    EXPECT_EQ(dropped, drops);
    EXPECT_EQ(+rec.QueryCmdCode, 58);
    EXPECT_TRUE(rec.IsOperatorCmdAnswer);
  }
}

TEST_F(LoopZoneRelayTest, AwaitedRelayCommandMakesTheReportAnAnswer) {
  relays.AwaitedRelayCmd = 45;
  TKrnMsgHandlerRec rec = RelayReport(4);
  RunAndTake(rec);
  EXPECT_TRUE(rec.IsOperatorCmdAnswer);
  EXPECT_EQ(+rec.QueryCmdCode, 45);
  ASSERT_EQ(relays.SwitchFinds.size(), 2u);
  EXPECT_EQ(relays.SwitchFinds[0], (std::vector<std::int32_t>{kRelayDev, 1, 0}));
  EXPECT_EQ(relays.SwitchFinds[1], (std::vector<std::int32_t>{kRelayDev, 1, 1}));
}

TEST_F(LoopZoneRelayTest, RepeatedRelayReportThroughARadioChainWritesOnce) {
  std::size_t written = 0;
  for (int i = 0; i < 2; ++i) {
    TKrnMsgHandlerRec rec = RelayReport(4);
    rec.MKR_SlaveId = 55;
    written += CallsOf(RunAndTake(rec), "xLogEvent").size();
  }
  EXPECT_EQ(written, 1u);
  // Without a radio chain every report is written.
  TKrnMsgHandlerRec direct = RelayReport(4);
  EXPECT_EQ(CallsOf(RunAndTake(direct), "xLogEvent").size(), 1u);
}

TEST_F(LoopZoneRelayTest, KeyStateOfAnOrdinaryDeviceRaisesOrDropsTheDeviceFault) {
  TKrnMsgHandlerRec broken = MhrBuilder(213).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Build();
  broken.ShleifNum = 2;
  broken.AER = LoopAer(2);
  auto calls = RunAndTake(broken);
  EXPECT_EQ(EventCodes(calls), (TArgs{84}));
  std::vector<TAlarmRec> alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 14);

  TKrnMsgHandlerRec normal = MhrBuilder(213).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Build();
  normal.ShleifNum = 2;
  normal.AER = LoopAer(3);
  calls = RunAndTake(normal);
  EXPECT_EQ(EventCodes(calls), (TArgs{85}));
  EXPECT_TRUE(StandingAlarms().empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
