// Codes 2, 6, 196 and 197: the disarmed branch.
#include <gtest/gtest.h>

#include "kernel/interpreter/disarmed_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

constexpr std::int32_t kSiblingLoop = 106;
constexpr std::int32_t kSiblingCard = 506;
constexpr std::int32_t kZone = 300;

class DisarmedMessagesTest : public ArmingTest {
 protected:
  static TKrnMsgHandlerRec Disarmed(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(2, 0)
        .With([](auto& r) { r.zoneId = kZone; })
        .Build();
  }
};

TEST_F(DisarmedMessagesTest, ArmedSiblingOfALoopAddressedDeviceKeepsTheCardArmed) {
  AddAll({Node(kSiblingLoop).Par(kDevice).Type(162).Sub(1).La(6).Cust(kSiblingCard)});
  NodeOf(kSiblingLoop)->isActive = 1;
  NodeOf(kLoop2)->cust_id = 502;  // the card-bearing children run without a gap
  struct Case {
    const char* what;
    std::int32_t siblingState;
    std::vector<std::int64_t> device;
    std::int64_t examinedCode;
  };
  const Case cases[] = {
      {"sibling armed", 2, {kDevice, 2, 0, 2}, 1},
      {"sibling disarmed", 3, {kDevice, 3, 0, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeOf(kSiblingLoop)->State = c.siblingState;
    TKrnMsgHandlerRec rec = Disarmed(2);
    rec.QardoType = 30;
    rec.OPType = 157;
    rec.OPSubtype = 103;
    rec.Cust_Status = 3;
    TakeQueuedKrnQueries();
    const auto calls = RunAndTake(rec);
    const auto states = CallsOf(calls, "xUpdateDeviceState");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].Args, (std::vector<std::int64_t>{kLoop1, 3, 0, 3}));
    EXPECT_EQ(states[1].Args, c.device);
    const std::vector<TCardWrite> card = CardWritesOf(TakeQueuedKrnQueries());
    ASSERT_FALSE(card.empty());
    EXPECT_THAT(card[0].Set, ::testing::HasSubstr("CUSTSTATUS=" + std::to_string(c.device[1])));
    const auto examined = CallsOf(calls, "xExamineCustStatus3");
    ASSERT_EQ(examined.size(), 1u);
    EXPECT_EQ(examined[0].Args[0], c.examinedCode);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{502}));
  }
}

TEST_F(DisarmedMessagesTest, ArmCommandAnsweredByDisarmOnATriggeredCardIsCode9) {
  CatchReEntries({9});
  TKrnMsgHandlerRec rec = Disarmed(2);
  rec.Cust_StatusEx = 6;
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 1;
  TakeCallsAndEvents();
  Run(rec, 0, 3);
  const auto calls = TakeCallsAndEvents();
  ASSERT_EQ(ReEnteredCalls().size(), 1u);
  EXPECT_EQ(ReEnteredCalls()[0].Code, 9);
  EXPECT_EQ(ReEnteredCalls()[0].PrevPmCode, 2);
  EXPECT_EQ(ReEnteredCalls()[0].Depth, 0);
  EXPECT_EQ(ReEnteredCalls()[0].EventCode, 509);
  EXPECT_TRUE(EventCodes(calls).empty());
}

TEST_F(DisarmedMessagesTest, DisarmByAnUnknownKeyHolderNumberIsAnAlarm) {
  parAlarmOnUnknownAutoDisarm.store(true);
  TKrnMsgHandlerRec rec = Disarmed(6);
  rec.Cust_CurrentXoNum = 3;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 609);
  EXPECT_EQ(events[0].Args[4], 0x44000);
  EXPECT_EQ(events[0].Text, "ХО №3");
  EXPECT_EQ(+rec.AlarmViewParam, 4);
  // The zone's objects take the alarm with its extended state.
  const auto zone = CallsOf(calls, "xUpdateDeviceState");
  ASSERT_FALSE(zone.empty());
  EXPECT_EQ(NodeOf(zone[0].Args[0])->State, 7);
  EXPECT_EQ(zone[0].Args[2], 29);

  parAlarmOnUnknownAutoDisarm.store(false);
  rec = Disarmed(6);
  rec.Cust_CurrentXoNum = 3;
  EXPECT_EQ(EventCodes(RunAndTake(rec)), (std::vector<std::int64_t>{506}));
}

TEST_F(DisarmedMessagesTest, DisarmOutsideTheDisarmTimeZone) {
  parAlarmOnDisarm.store(true);
  TimeZoneHolds(12, false);
  TKrnMsgHandlerRec rec = Disarmed(2);
  rec.Cust_TZDisArmId = 12;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 311);
  EXPECT_EQ(events[0].Args[4], 0x44000);
  EXPECT_EQ(events[0].Text, "Вне времени для снятия");
  EXPECT_EQ(CallsOf(calls, "WriteLogEventDisarmRequest").size(), 1u);
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState").at(0).Args[2], 48);

  parAlarmOnDisarm.store(false);
  rec = Disarmed(2);
  rec.Cust_TZDisArmId = 12;
  EXPECT_EQ(EventCodes(RunAndTake(rec)), (std::vector<std::int64_t>{502}));
}

TEST_F(DisarmedMessagesTest, PlainDisarmBehindAConnectionServerSkipsTheStateMachine) {
  // The device's channel row names a connection server as its current channel, or none.
  AddAll({Node(77).Par(kComp).Type(156).Sub(34).Flags(1)});
  ASSERT_TRUE(cache->UpdateTrelxConTable(kDevice, 5, 0, "", 0, "test"));
  for (const std::int32_t server : {77, 0}) {
    SCOPED_TRACE(server);
    {
      const SyncWriteGuard guard(cache->Store().Lock());
      SetRowComDevId(*cache->TrelxConTable().iRowOf(kDevice), server);
    }
    std::int32_t through = 0;
    ASSERT_EQ(cache->IsConnectedThroughCS(kDevice, through, true), server != 0);
    // The message came through that server.
    TKrnMsgHandlerRec rec = MhrBuilder(2).Op(kDevice).Cust(kDeviceCard).CustState(2, 0).Build();
    rec.ComDevId = server;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{502}));
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), server != 0 ? 0u : 1u);
  }
}

TEST_F(DisarmedMessagesTest, UnconfirmedDisarmOfATechnicalLoopIsCode8) {
  CatchReEntries({8});
  TKrnMsgHandlerRec rec = Disarmed(2);
  rec.IsTCShleif = true;
  RunAndTake(rec);
  ASSERT_EQ(ReEnteredCalls().size(), 1u);
  EXPECT_EQ(ReEnteredCalls()[0].Code, 8);
  EXPECT_EQ(ReEnteredCalls()[0].EventCode, 314);
}

TEST_F(DisarmedMessagesTest, MissingLoopAnswersMinus2) {
  TKrnMsgHandlerRec rec = MhrBuilder(2).Op(kDevice).Loop(4444, 9).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, -2);
  EXPECT_TRUE(EventCodes(calls).empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
