// Codes 43, 72, 73, 74, 77 and 97: the mask and multi-loop state branches.
#include <gtest/gtest.h>

#include <array>

#include "kernel/interpreter/mask_messages.h"
#include "kernel/interpreter/tests/reentry_recorder.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kPanel = 700;
constexpr std::int32_t kPanelCard = 750;

TEST(MaskBounds, OnlyLoopsTheMaskCanNameHaveABit) {
  EXPECT_EQ(LoopMaskBit(1), 1u);
  EXPECT_EQ(LoopMaskBit(32), 0x80000000u);
  for (const std::int32_t la : {0, -1, 33, 40, 255}) EXPECT_FALSE(LoopMaskBit(la)) << la;
}

TEST(MaskBounds, SizedSetIsReadWithinItsLength) {
  std::array<std::uint8_t, 256> set{};
  set[0] = 1;
  set[1] = 0x05;  // loops 1 and 3
  set[2] = 0xFF;  // beyond the length the sender gave
  EXPECT_TRUE(IsLoopInSizedSet(set.data(), 1));
  EXPECT_FALSE(IsLoopInSizedSet(set.data(), 2));
  EXPECT_TRUE(IsLoopInSizedSet(set.data(), 3));
  EXPECT_FALSE(IsLoopInSizedSet(set.data(), 9));
  set[0] = 255;
  set[255] = 0x80;
  EXPECT_TRUE(IsLoopInSizedSet(set.data(), 2040));
  EXPECT_FALSE(IsLoopInSizedSet(set.data(), 2041));
  EXPECT_FALSE(IsLoopInSizedSet(set.data(), 0));
  EXPECT_FALSE(IsLoopInSizedSet(nullptr, 1));
}

TEST(MaskBounds, ZoneTableIsReadWithinItsBytes) {
  TZoneStates states{};
  states[6] = 5;
  states[255] = 7;
  EXPECT_EQ(ZoneTableState(states, 1), 5);
  EXPECT_EQ(ZoneTableState(states, 250), 7);
  EXPECT_FALSE(ZoneTableState(states, 251));
  EXPECT_FALSE(ZoneTableState(states, -6));
  EXPECT_EQ(ZoneTableState(states, -5), 0);
}

class MaskMessagesTest : public LoopWalkTest {
 protected:
  void SetUp() override {
    LoopWalkTest::SetUp();
    AddActive(Node(kPanel).Par(kComp).Type(157).Sub(5).Cust(kPanelCard));
  }
  // Loops of the panel at the logical addresses, subtype 1 unless given; ids 701 on.
  void Loops(std::initializer_list<std::pair<std::int32_t, std::int16_t>> LaAndSubtype) {
    std::int32_t id = 701;
    for (const auto& [la, sub] : LaAndSubtype) {
      AddActive(Node(id).Par(kPanel).Type(162).Sub(sub).La(la).Cust(id + 50));
      ++id;
    }
  }
  TKrnMsgHandlerRec Rec(std::int32_t Code, std::uint32_t Mask) {
    return MhrBuilder(Code).Op(kPanel).OpKind(157, 5).Cust(kPanelCard).With([&](auto& r) { r.Mask = Mask; }).Build();
  }
};

TEST_F(MaskMessagesTest, AlarmMaskReEntersAsAlarmForTheLoopsOfItsBits) {
  Loops({{1, 1}, {2, 1}, {3, 1}, {4, 1}});
  CatchRecords({14});
  TKrnMsgHandlerRec rec = Rec(43, 0x05);
  RunAndTake(rec);
  EXPECT_EQ(EnteredLoops(), (std::vector<std::vector<std::int32_t>>{{14, 1}, {14, 3}}));
  for (const TEnteredRec& e : EnteredRecords()) {
    EXPECT_EQ(e.PrevPmCode, 43);
    EXPECT_EQ(e.Depth, 1);
    EXPECT_EQ(+e.Rec.Mask, 0u);
    EXPECT_EQ(+e.Rec.ShleifId, 700 + e.Rec.ShleifNum);
    EXPECT_EQ(+e.Rec.cust_id, 750 + e.Rec.ShleifNum);
  }
  EXPECT_EQ(last, 1014);
}

TEST_F(MaskMessagesTest, LoopsOutsideTheMaskWidthAreSkippedNotShifted) {
  // Logical addresses a device may send wrongly: no loop beyond bit 31 can be named.
  Loops({{0, 1}, {1, 1}, {32, 1}, {33, 1}, {200, 1}});
  CatchRecords({14});
  TKrnMsgHandlerRec rec = Rec(43, 0x80000001u);
  RunAndTake(rec);
  EXPECT_EQ(EnteredLoops(), (std::vector<std::vector<std::int32_t>>{{14, 1}, {14, 32}}));
}

TEST_F(MaskMessagesTest, FullAlarmMaskSendsDisarmedLoopsAndTwentyFourHourAlarms) {
  Loops({{1, 1}, {2, 4}});
  CatchRecords({14});
  TKrnMsgHandlerRec rec = Rec(43, 0x03);
  rec.AlarmMask = 0x03;
  RunAndTake(rec);
  ASSERT_EQ(EnteredRecords().size(), 2u);
  EXPECT_EQ(+EnteredRecords()[0].Rec.Cust_Status, 3);
  EXPECT_NE(+EnteredRecords()[0].Rec.EventCode, 512);
  EXPECT_EQ(+EnteredRecords()[1].Rec.EventCode, 512);
  EXPECT_NE(+EnteredRecords()[1].Rec.Cust_Status, 3);
}

TEST_F(MaskMessagesTest, ConcentratorWithoutResponderDropsTheMask) {
  NodeOf(kPanel)->ObjSubtype = 300;
  CatchRecords({14});
  TKrnMsgHandlerRec rec = Rec(43, 0x01);
  rec.OPSubtype = 300;
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(EnteredRecords().empty());
}

TEST_F(MaskMessagesTest, NoisyLineOfAnAlarmPanelReplaysItsAlarmMask) {
  NodeOf(kPanel)->ObjSubtype = 42;
  CatchRecords({43});
  TakeQueuedKrnRequests();
  TKrnMsgHandlerRec rec = Rec(72, 0x05);
  rec.OPSubtype = 42;
  rec.AlarmMask = 0x06;
  RunAndTake(rec);
  ASSERT_EQ(EnteredRecords().size(), 1u);
  EXPECT_EQ(+EnteredRecords()[0].Rec.Mask, 0x06u);
  EXPECT_EQ(EnteredRecords()[0].PrevPmCode, 0);
  EXPECT_EQ(EnteredRecords()[0].Depth, 0);
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("1,3"), std::string::npos) << queued[0].Text;

  // An ordinary panel only notes the noise.
  NodeOf(kPanel)->ObjSubtype = 5;
  EnteredRecords().clear();
  TKrnMsgHandlerRec plain = Rec(72, 0x05);
  plain.AlarmMask = 0x06;
  RunAndTake(plain);
  EXPECT_TRUE(EnteredRecords().empty());
}

TEST_F(MaskMessagesTest, ArmedByMaskWalksTheMaskOrThePackedSet) {
  Loops({{1, 1}, {2, 1}, {40, 1}});
  CatchRecords({1, 5});
  std::array<std::uint8_t, 256> set{};
  set[0] = 5;
  set[5] = 0x80;  // loop 40
  struct Case {
    const char* what;
    std::uint32_t mask;
    bool withSet;
    std::int32_t xoNum;
    std::vector<std::vector<std::int32_t>> entered;
  } cases[] = {
      {"mask", 0x02, false, 0, {{1, 2}}},
      {"packed set of a large device", 0, true, 0, {{1, 40}}},
      {"a mask leaves loops beyond 32 out", 0x01, true, 0, {{1, 1}}},
      {"with a key holder", 0x03, false, 4, {{5, 1}, {5, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnteredRecords().clear();
    TKrnMsgHandlerRec rec = Rec(73, c.mask);
    if (c.withSet) rec.AER = set.data();
    rec.Cust_CurrentXoNum = c.xoNum;
    RunAndTake(rec);
    EXPECT_EQ(EnteredLoops(), c.entered);
    for (const TEnteredRec& e : EnteredRecords()) EXPECT_EQ(e.PrevPmCode, 73);
  }
}

TEST_F(MaskMessagesTest, ArmedByMaskAnswersTheOperatorsArmingCommand) {
  Loops({{1, 1}});
  CatchRecords({1});
  TKrnMsgHandlerRec rec = Rec(73, 0x01);
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 54;
  const auto calls = RunAndTake(rec);
  const auto drops = CallsOf(calls, "DropCockedEventByCustIdAECMDCodes");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].Args, (TArgs{kPanelCard, 320, 54}));
  ASSERT_EQ(EnteredRecords().size(), 1u);
  EXPECT_EQ(+EnteredRecords()[0].Rec.QueryCmdCode, 1);
}

TEST_F(MaskMessagesTest, DisarmedByMaskSendsPanicLoopsAsAlarmsUnlessLast) {
  Loops({{1, 4}, {2, 4}});
  CatchRecords({2, 6, 15});
  for (const std::int32_t xo : {0, 2}) {
    SCOPED_TRACE(xo);
    EnteredRecords().clear();
    TKrnMsgHandlerRec rec = Rec(74, 0x03);
    rec.Cust_CurrentXoNum = xo;
    RunAndTake(rec);
    const std::int32_t disarm = xo == 0 ? 2 : 6;
    EXPECT_EQ(EnteredLoops(), (std::vector<std::vector<std::int32_t>>{{15, 1}, {disarm, 2}}));
  }
}

class ZoneStateTableTest : public MaskMessagesTest {
 protected:
  void SetUp() override {
    MaskMessagesTest::SetUp();
    Loops({{1, 1}, {2, 1}});
  }
  void SetStates(std::int32_t Id, std::int32_t S, std::int32_t X, std::int16_t H) {
    NodeOf(Id)->State = S;
    NodeOf(Id)->state_ex = X;
    NodeOf(Id)->state_hw = H;
  }
  std::vector<TPendingCall> RunTable(TKrnMsgHandlerRec& Rec, const TZoneStates& States) {
    TakeCallsAndEvents();
    last = Run(Rec, 0, 0, &States);
    return TakeCallsAndEvents();
  }
};

TEST_F(ZoneStateTableTest, LoopsAlreadyInTheirStatesGiveOnlyTheDeviceEvent) {
  SetStates(701, 2, 0, 2);
  SetStates(702, 2, 0, 2);
  TZoneStates states{};
  states[6] = 5;
  states[7] = 5;
  TKrnMsgHandlerRec rec = Rec(77, 0);
  rec.EventCode = 501;
  rec.EventClass = 0x41000;
  const auto calls = RunTable(rec, states);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kPanel);
  EXPECT_EQ(+rec.MsgCode, 1);
  const auto written = StatesOf(calls);
  EXPECT_NE(std::find(written.begin(), written.end(), TArgs{701, 2, 0, 2}), written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), TArgs{702, 2, 0, 2}), written.end());
}

TEST_F(ZoneStateTableTest, ChangedLoopsWriteTheirOwnEvents) {
  SetStates(701, 3, 0, 3);
  SetStates(702, 2, 0, 2);
  TZoneStates states{};
  states[6] = 1;  // loop 1 broken
  states[7] = 6;  // loop 2 disarmed
  TKrnMsgHandlerRec rec = Rec(77, 0);
  const auto calls = RunTable(rec, states);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{613, 502}));
  const auto events = CallsOf(calls, "xLogEvent");
  EXPECT_EQ(events[0].Args[0], 701);
  EXPECT_EQ(events[1].Args[0], 702);
  EXPECT_EQ(+rec.MsgCode, 14);
  EXPECT_EQ(+rec.ShleifId, 701);
  const auto written = StatesOf(calls);
  EXPECT_NE(std::find(written.begin(), written.end(), TArgs{701, 7, 33, 33}), written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), TArgs{702, 3, 0, 3}), written.end());
}

TEST_F(ZoneStateTableTest, PanicLoopInAlarmReEntersAsAlarmAndSetsTheDevice) {
  NodeOf(702)->ObjSubtype = 4;
  TZoneStates states{};
  states[6] = 16;
  states[7] = 7;
  CatchRecords({14});
  TKrnMsgHandlerRec rec = Rec(77, 0);
  const auto calls = RunTable(rec, states);
  ASSERT_EQ(EnteredRecords().size(), 1u);
  EXPECT_EQ(+EnteredRecords()[0].Rec.ShleifId, 702);
  EXPECT_EQ(EnteredRecords()[0].PrevPmCode, 0);
  EXPECT_EQ(EnteredRecords()[0].Depth, 0);
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  const auto written = StatesOf(calls);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), (TArgs{kPanel, 7, 0, 7}));
}

TEST_F(ZoneStateTableTest, LoopsBeyondTheTableAndUnknownBytesAreLeftAlone) {
  Add(Node(703).Par(kPanel).Type(162).Sub(1).La(251).Cust(753).Flags(1));
  TZoneStates states{};
  states[6] = 5;
  states[7] = 99;  // no state
  TKrnMsgHandlerRec rec = Rec(77, 0);
  const auto calls = RunTable(rec, states);
  for (const TArgs& w : StatesOf(calls)) {
    EXPECT_NE(w[0], 702);
    EXPECT_NE(w[0], 703);
  }
  EXPECT_EQ(EventCodes(calls).front(), 501);
}

TEST_F(ZoneStateTableTest, WithoutATableNothingHappens) {
  TKrnMsgHandlerRec rec = Rec(77, 0);
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_TRUE(StatesOf(calls).empty());
}

TEST_F(MaskMessagesTest, EmptyMaskAsksTheDeviceToArmExceptTwoWayRadioPanels) {
  for (const std::int16_t sub : {5, 60, 61}) {
    SCOPED_TRACE(sub);
    NodeOf(kPanel)->ObjSubtype = sub;
    TKrnMsgHandlerRec rec = Rec(97, 0x03);
    rec.OPSubtype = sub;
    const auto calls = RunAndTake(rec);
    const auto built = CallsOf(calls, "M7CmdBuilder_Auto");
    if (sub == 5) {
      ASSERT_EQ(built.size(), 1u);
      EXPECT_EQ(built[0].Args, (TArgs{kPanel, 4}));
      EXPECT_EQ(last, 0);
    } else {
      EXPECT_TRUE(built.empty());
      EXPECT_EQ(last, 2);
    }
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
