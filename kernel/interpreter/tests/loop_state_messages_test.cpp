// Codes 10 to 13, 19 to 27 and 82: the loop and zone state branches.
#include <gtest/gtest.h>

#include "kernel/interpreter/loop_state_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

class LoopStateTest : public ArmingTest {
 protected:
  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static TKrnMsgHandlerRec OnLoop(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(2, 0).Build();
  }
};

TEST(LoopStateBranches, OneRowPerCodeWithItsEventAndClass) {
  const auto rows = LoopStateBranches();
  ASSERT_EQ(rows.size(), 14u);
  std::int32_t previous = 0;
  for (const TLoopStateBranch& row : rows) {
    EXPECT_GT(row.Code, previous);
    previous = row.Code;
    EXPECT_EQ(row.StateAt == TLoopStateAt::None, row.State == nullptr) << row.Code;
  }
  EXPECT_EQ(rows[0].Code, 10);
  EXPECT_EQ(rows[0].EventCode, 674);
  EXPECT_EQ(rows[0].EventClass, 0x44000u);
  EXPECT_EQ(rows[12].Code, 27);
  EXPECT_EQ(rows[12].EventCode, 570);
  EXPECT_EQ(rows[12].EventClass, 0x40000u);
  EXPECT_FALSE(rows[12].Gate);
}

TEST_F(LoopStateTest, EveryCodeWritesItsEventWithItsClassAndMark) {
  for (const TLoopStateBranch& row : LoopStateBranches()) {
    SCOPED_TRACE(row.Code);
    TKrnMsgHandlerRec rec = OnLoop(row.Code);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kLoop1);
    EXPECT_EQ(events[0].Args[2], row.EventCode);
    EXPECT_EQ(events[0].Args[4], row.EventClass);
    EXPECT_EQ(+rec.MHResult & row.Mark, row.Mark);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), row.Examine ? 1u : 0u);
  }
}

TEST_F(LoopStateTest, LoopFailureKeepsTheChannelsFaultKind) {
  AddCard(kLoop1Card, [](TKrnCustRec& card) { card.CustStatus = 2; });
  const struct {
    std::int32_t set;
    std::int64_t written;
  } cases[] = {{677, 677}, {678, 678}, {679, 679}, {671, 674}, {0, 674}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    TKrnMsgHandlerRec rec = OnLoop(10);
    rec.EventCode = c.set;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{c.written}));
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 2, 199, 2}}));
  }
}

TEST_F(LoopStateTest, LoopRecoveryOfACardInAlarmSetsOnlyTheHardwareState) {
  const struct {
    std::int32_t status;
    TArgs state;
  } cases[] = {{7, {kLoop1, -1, -1, 2}}, {3, {kLoop1, 2, 0, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TKrnMsgHandlerRec rec = OnLoop(13);
    rec.Cust_Status = c.status;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{510}));
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{c.state}));
  }
  // The loop state comes before the zone gate: an unknown zone still gets it, and nothing else.
  TKrnMsgHandlerRec rec = OnLoop(13);
  rec.UnknownZone = true;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 2, 0, 2}}));
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
}

TEST_F(LoopStateTest, StatesWithAndWithoutALoop) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::vector<TArgs> states;
  };
  const auto onDevice = [](std::int32_t Code) { return MhrBuilder(Code).Op(kDevice).Cust(kDeviceCard).Build(); };
  const Case cases[] = {
      {"fire alarm without a loop", onDevice(25), {{kDevice, 7, 21, 7}}},
      {"fire alarm on a loop", OnLoop(25), {{kLoop1, 7, 21, 7}}},
      {"zone armed without a loop", onDevice(19), {}},
      {"zone armed on a loop", OnLoop(19), {{kLoop1, 2, 0, 2}}},
      {"fire loop failed", OnLoop(24), {{kLoop1, 7, 43, 7}}},
      {"short circuit", OnLoop(11), {{kLoop1, -1, -1, 32}}},
      {"open circuit", OnLoop(82), {{kLoop1, -1, -1, 33}}},
      {"fire alarm recovery", OnLoop(27), {{kLoop1, 2, 0, 2}}},
      {"zone disarmed", OnLoop(20), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls).size(), 1u);
    EXPECT_EQ(StatesOf(calls), c.states);
  }
  TKrnMsgHandlerRec fire = OnLoop(24);
  RunAndTake(fire);
  EXPECT_EQ(+fire.AlarmViewParam, 4);
}

TEST_F(LoopStateTest, UnknownZoneStopsTheGatedCodesOnly) {
  for (const std::int32_t code : {10, 11, 19, 24, 25}) {
    SCOPED_TRACE(code);
    TKrnMsgHandlerRec rec = OnLoop(code);
    rec.UnknownZone = true;
    const auto calls = RunAndTake(rec);
    const bool gated = code != 25;
    EXPECT_EQ(EventCodes(calls).empty(), gated);
    EXPECT_EQ(StatesOf(calls).empty(), gated);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
