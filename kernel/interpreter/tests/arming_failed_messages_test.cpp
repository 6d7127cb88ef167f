// Codes 8 and 9: the not-armed and arming-failed branches.
#include <gtest/gtest.h>

#include "kernel/dbops/alarm_records.h"
#include "kernel/interpreter/arming_failed_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

class ArmingFailedTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    savedTries = parArmTriesAfterExit.load();
    parArmTriesAfterExit.store(5);
  }
  void TearDown() override {
    parArmTriesAfterExit.store(savedTries);
    ArmingTest::TearDown();
  }

  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static std::vector<std::int64_t> ExaminedCodes(const std::vector<TPendingCall>& Calls) {
    std::vector<std::int64_t> codes;
    for (const TPendingCall& call : CallsOf(Calls, "xExamineCustStatus3")) codes.push_back(call.Args[0]);
    return codes;
  }

  std::int32_t savedTries = 0;
};

TEST_F(ArmingFailedTest, NotArmedByOriginOfTheMessage) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::vector<std::int64_t> events;
    std::uint32_t evClass;
    std::string text;
    std::vector<TArgs> states;
    std::int64_t examined;
  };
  const auto base = [] { return MhrBuilder(8).Op(kDevice).Cust(kDeviceCard); };
  const Case cases[] = {
      {"open loop", base().With([](auto& r) { r.AER = reinterpret_cast<void*>(136); }).Build(), {509}, 0x42000,
       "ОБ", {{kDevice, -1, 9, -1}}, 8},
      {"panel of group 200", base().OpKind(157, 200).Build(), {508}, 0x42000, "", {{kDevice, -1, 9, -1}}, 8},
      {"unconfirmed disarm of an ordinary loop", base().Loop(kLoop1, 1).Event(314).Build(), {314}, 0x44000,
       "Не охраняется", {{kDevice, 7, 9, -1}}, 9},
      // The card state machine logs this one itself.
      {"unconfirmed disarm of a technical-means loop",
       base().Loop(kLoop1, 1).Event(314).With([](auto& r) { r.IsTCShleif = true; }).Build(), {314}, 0x204400,
       "Шлейф ТС снят?", {{kLoop1, 7, 9, 7}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), c.events);
    const auto events = CallsOf(calls, "xLogEvent");
    if (!events.empty()) {
      EXPECT_EQ(events[0].Args[4], c.evClass);
      EXPECT_EQ(events[0].Text, c.text);
    }
    EXPECT_EQ(StatesOf(calls), c.states);
    EXPECT_EQ(ExaminedCodes(calls), (std::vector<std::int64_t>{c.examined}));
  }
}

TEST_F(ArmingFailedTest, UnconfirmedDisarmOfATechnicalLoopReachesTheStateMachineWithoutAnEvent) {
  TKrnMsgHandlerRec rec = MhrBuilder(2).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(2, 0)
                              .With([](auto& r) { r.zoneId = 300; r.IsTCShleif = true; }).Build();
  const auto calls = RunAndTake(rec);
  // No event of the interpreter: the one event and state are the card state machine's.
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{314}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 7, 9, 7}}));
  EXPECT_EQ(ExaminedCodes(calls), (std::vector<std::int64_t>{8}));
  EXPECT_EQ(+rec.EventCode, 314);
}

TEST_F(ArmingFailedTest, ArmingAttemptsUnderSupervision) {
  struct Case {
    const char* what;
    bool supervised;
    std::int32_t left;
    std::int32_t view;
    bool canReset;
    std::size_t restarts;
    std::size_t drops;
    std::string text;
  };
  const Case cases[] = {
      {"two attempts left", true, 2, 2, false, 1, 0, "3"},
      {"none left", true, 0, 4, true, 0, 1, "5"},
      {"more left than allowed", true, 9, 2, false, 1, 0, ""},
      {"not supervised", false, 0, 4, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cocked.Restarts.clear();
    cocked.Drops.clear();
    cocked.SupervisedCust = c.supervised ? kDeviceCard : -1;
    cocked.TriesLeft = c.left;
    TKrnMsgHandlerRec rec = MhrBuilder(9).Op(kDevice).Cust(kDeviceCard).CustState(3, 0).Build();
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 509);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(+rec.AlarmViewParam, c.view);
    EXPECT_EQ(rec.CanResetAlarm, c.canReset);
    ASSERT_EQ(cocked.Restarts.size(), c.restarts);
    if (c.restarts) EXPECT_EQ(cocked.Restarts[0], (std::vector<std::int32_t>{kDeviceCard, 8, 0}));
    ASSERT_EQ(cocked.Drops.size(), c.drops);
    if (c.drops) EXPECT_EQ(cocked.Drops[0], (std::vector<std::int32_t>{kDeviceCard, 8, 0}));
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, 3, 9, 3}}));
    EXPECT_EQ(ExaminedCodes(calls), (std::vector<std::int64_t>{9}));
  }
}

TEST_F(ArmingFailedTest, MissingArmingOfADisarmedCardUnderSupervisionIsTheAlarm607) {
  parPutArmRequestsIntoGlass.store(true);
  NodeOf(kDevice)->ObjInfo.LayoutA.NMTWS = 0x40;
  AddCard(kLoop1Card, [](TKrnCustRec& card) { card.CustStatus = 3; });
  xSmartUpdateAlarmWithStatusTecCode(DM, kLoop1, kLoop1Card, 4242, 6, 77, 509, 1, "test");
  ASSERT_EQ(StandingAlarms().size(), 1u);
  TKrnMsgHandlerRec rec = MhrBuilder(9).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(3, 0).Build();
  const auto calls = RunAndTake(rec);
  // The supervision alarm is gone; the card state machine raised the 607 alarm.
  const auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].AlarmStatus, 607);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 3, 9, 3}, {kDevice, 3, 9, 3}, {kLoop1, 7, 27, -1}}));
  EXPECT_EQ(+rec.Cust_Status, 7);
  EXPECT_EQ(+rec.Cust_StatusEx, 27);
  EXPECT_EQ(+rec.EventCode, 607);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{509, 607}));
  EXPECT_EQ(ExaminedCodes(calls), (std::vector<std::int64_t>{9}));
}

TEST_F(ArmingFailedTest, FailedArmingOfAnArmedCardRefreshesTheSupervisionAlarm) {
  parPutArmRequestsIntoGlass.store(true);
  NodeOf(kDevice)->ObjInfo.LayoutA.NMTWS = 0x40;
  AddCard(kLoop1Card, [](TKrnCustRec& card) { card.CustStatus = 2; });
  xSmartUpdateAlarmWithStatusTecCode(DM, kLoop1, kLoop1Card, 4242, 6, 77, 508, 1, "test");
  TKrnMsgHandlerRec rec = MhrBuilder(9).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(3, 0).Build();
  const auto calls = RunAndTake(rec);
  // Beside the card state machine's own alarm in pot 2.
  std::vector<TAlarmRec> alarms;
  for (const TAlarmRec& a : StandingAlarms())
    if (a.id_Glass == 6) alarms.push_back(a);
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].AlarmStatus, 509);
  EXPECT_EQ(+rec.EventCode, 509);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 3, 9, 3}, {kDevice, 3, 9, 3}}));

  // Without the supervision setting the alarm is left alone.
  parPutArmRequestsIntoGlass.store(false);
  rec = MhrBuilder(9).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(3, 0).Build();
  RunAndTake(rec);
  for (const TAlarmRec& a : StandingAlarms())
    if (a.id_Glass == 6) EXPECT_EQ(a.AlarmStatus, 509);
}

TEST_F(ArmingFailedTest, TechnicalLoopOfThePanelFamilyFailsAsAnAlarm) {
  CatchReEntries({15, 24});
  AddAll({Node(200).Par(kComp).Type(157).Sub(603).Cust(520), Node(201).Par(200).Type(162).Sub(3).La(1).Cust(521),
          Node(202).Par(200).Type(162).Sub(4).La(2).Cust(522)});
  const struct {
    std::int32_t loop;
    std::int32_t code;
  } cases[] = {{201, 24}, {202, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop);
    ReEnteredCalls().clear();
    TKrnMsgHandlerRec rec = MhrBuilder(9).Op(200).Loop(c.loop, 1).Cust(c.loop + 320)
                                .With([](auto& r) { r.IsTCShleif = true; }).Build();
    const auto calls = RunAndTake(rec);
    ASSERT_EQ(ReEnteredCalls().size(), 1u);
    EXPECT_EQ(ReEnteredCalls()[0].Code, c.code);
    EXPECT_EQ(ReEnteredCalls()[0].PrevPmCode, 9);
    EXPECT_EQ(ReEnteredCalls()[0].EventCode, 509);
    EXPECT_TRUE(EventCodes(calls).empty());
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
