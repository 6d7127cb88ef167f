// Codes 113 to 118, 120 to 131, 179 and 181: mode, exit, test and case messages.
#include <gtest/gtest.h>

#include "kernel/interpreter/mode_exit_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

class ModeCockedEvents : public ArmingCockedEvents {
 public:
  std::int32_t DropCockedEventByBranchFailed(std::int32_t OpId, std::int32_t Link) override {
    FailedDrops.push_back({OpId, Link});
    return 1;
  }
  std::vector<std::vector<std::int32_t>> FailedDrops;
};

class ModeExitTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    KrnCockedEvents.store(&modeCocked);
    savedTries = parArmTriesBeforeExit.load();
  }
  void TearDown() override {
    parArmTriesBeforeExit.store(savedTries);
    ArmingTest::TearDown();
  }
  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static TKrnMsgHandlerRec OnDevice(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Build();
  }
  static TKrnMsgHandlerRec OnLoop(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).OpKind(157, 5).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  }

  ModeCockedEvents modeCocked;
  std::int32_t savedTries = 1;
};

TEST_F(ModeExitTest, ReportsThatOnlyWriteTheirEvent) {
  ASSERT_EQ(ModeEventMessages().size(), 8u);
  for (const TModeEventMessage& row : ModeEventMessages()) {
    SCOPED_TRACE(row.Code);
    TKrnMsgHandlerRec rec = OnDevice(row.Code);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], row.EventCode);
    EXPECT_EQ(events[0].Args[4], 0x42000);
    EXPECT_EQ(events[0].Text, row.Text ? row.Text : "");
    EXPECT_TRUE(StatesOf(calls).empty());
  }
  EXPECT_EQ(modeCocked.FailedDrops, (std::vector<std::vector<std::int32_t>>{{kDevice, -1}}));

  // A loop fault kind puts its mark before the text of 114 and 115.
  TKrnMsgHandlerRec faulted = OnDevice(114);
  faulted.AER = reinterpret_cast<void*>(std::uintptr_t{132});
  const auto events = CallsOf(RunAndTake(faulted), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "КЗ Не взят по команде с пульта");
}

TEST_F(ModeExitTest, DuressIsWrittenForAnUnknownLoopAndKeepsAZonedDeviceState) {
  struct Case {
    const char* what;
    bool zones;
    std::vector<TArgs> states;
  };
  const Case cases[] = {
      {"device with zones", true, {{kLoop1, 7, 24, -1}}},
      {"device without zones", false, {{kLoop1, 7, 24, -1}, {kDevice, 7, 24, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeOf(kLoop1)->ZONE_ID = c.zones ? 1 : 0;
    TKrnMsgHandlerRec rec = OnLoop(116);
    rec.UnknownZone = true;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 604);
    EXPECT_EQ(events[0].Args[4], 0x44000);
    EXPECT_EQ(StatesOf(calls), c.states);
    EXPECT_EQ(+rec.AlarmViewParam, 4);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(ModeExitTest, LoopTestsSetTheirStates) {
  ASSERT_EQ(LoopTestMessages().size(), 6u);
  for (const TLoopTestMessage& row : LoopTestMessages()) {
    SCOPED_TRACE(row.Code);
    TKrnMsgHandlerRec rec = OnDevice(row.Code);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], row.EventCode);
    EXPECT_EQ(events[0].Args[4], row.Code == 128 ? 0x41000 : 0x42000);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, row.State, row.StateEx, row.StateHw}}));
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
  EXPECT_EQ(LoopTestMessages()[3].StateEx, 32);
  EXPECT_EQ(LoopTestMessages()[5].State, 2);
  TKrnMsgHandlerRec unknown = OnLoop(126);
  unknown.UnknownZone = true;
  const auto calls = RunAndTake(unknown);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_TRUE(StatesOf(calls).empty());
}

TEST_F(ModeExitTest, ExitMovesTheDeviceOnlyForItsFamilies) {
  struct Case {
    std::int16_t subtype;
    bool onLoop;
    std::vector<TArgs> states;
  };
  const Case cases[] = {
      {104, true, {{kLoop1, 3, 16, 3}}},
      {110, true, {{kLoop1, 3, 16, 3}, {kDevice, 3, 16, 3}}},
      {104, false, {{kDevice, 3, 16, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    NodeOf(kDevice)->ObjSubtype = c.subtype;
    TKrnMsgHandlerRec rec = c.onLoop ? OnLoop(129) : OnDevice(129);
    rec.OPSubtype = c.subtype;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 496);
    EXPECT_EQ(events[0].Args[4], 0x44000);
    EXPECT_EQ(StatesOf(calls), c.states);
    EXPECT_EQ(+rec.AlarmViewParam, 2);
  }
}

TEST_F(ModeExitTest, NotArmedBeforeExitCountsTheTries) {
  parArmTriesBeforeExit.store(3);
  struct Case {
    bool supervised;
    std::int32_t left;
    std::string text;
    bool dropped;
    bool canReset;
  };
  const Case cases[] = {
      {true, 3, "1", false, false}, {true, 1, "2", false, false}, {true, 0, "3", true, true},
      {true, 4, "0", false, false}, {true, 5, "", false, false},  {false, 0, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    modeCocked.Drops.clear();
    modeCocked.Restarts.clear();
    modeCocked.SupervisedCust = c.supervised ? kDeviceCard : -1;
    modeCocked.SupervisedCode = 9;
    modeCocked.TriesLeft = c.left;
    TKrnMsgHandlerRec rec = OnDevice(130);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 538);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(modeCocked.Drops.size(), c.dropped ? 1u : 0u);
    EXPECT_EQ(modeCocked.Restarts.size(), c.supervised && !c.dropped ? 1u : 0u);
    if (c.dropped) {
      EXPECT_EQ(modeCocked.Drops[0], (std::vector<std::int32_t>{kDeviceCard, 9, 0}));
    }
    EXPECT_EQ(rec.CanResetAlarm, c.canReset);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, -1, 19, 3}}));
  }
}

TEST_F(ModeExitTest, CaseClosedEventAndTheObjectItIsWrittenOn) {
  struct Case {
    const char* what;
    std::int16_t subtype;
    bool onLoop;
    bool shifted;
    std::int64_t code;
    std::int64_t object;
  };
  const Case cases[] = {
      {"ordinary device", 5, false, false, 285, kDevice},
      {"loop of an ordinary device", 5, true, false, 291, kLoop1},
      {"loop of a 157/3 device", 3, true, false, 291, kDevice},
      {"loop of a 157/4 device", 4, true, false, 291, kDevice},
      {"loop of a shifted 157/4 device", 4, true, true, 291, kLoop1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeOf(kDevice)->ObjSubtype = c.subtype;
    NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = 0xFF;
    TKrnMsgHandlerRec rec = c.onLoop ? OnLoop(131) : OnDevice(131);
    rec.OPSubtype = c.subtype;
    rec.IsShifted = c.shifted;
    if (c.onLoop) rec.cust_id = kDeviceCard;  // the device's own card keeps the loop named
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.code);
    EXPECT_EQ(events[0].Args[4], 0x41000);
    EXPECT_EQ(events[0].Args[0], c.object);
    EXPECT_EQ(+NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors, 0x97);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(ModeExitTest, TamperDisabledAndItsSiblingOnlyRunTheCardStep) {
  for (const std::int32_t code : {179, 181}) {
    SCOPED_TRACE(code);
    TKrnMsgHandlerRec rec = OnDevice(code);
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
