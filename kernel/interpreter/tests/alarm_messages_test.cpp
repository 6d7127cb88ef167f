// Codes 14, 15, 16, 17 and 180: the alarm family.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/globals/kernel_clock.h"
#include "kernel/interpreter/alarm_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

constexpr std::int32_t kTroubleTz = 11;

class AlarmMessagesTest : public ArmingTest {
 protected:
  // A trigger on the first loop of the armed loop card, with an entry time.
  static TKrnMsgHandlerRec FirstLoopTrigger(std::int32_t SecsForCall) {
    return MhrBuilder(14).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(2, 0)
        .With([&](auto& r) {
          r.Cust_SecsForCall = SecsForCall;
          r.Cust_TZTroubleId = kTroubleTz;
        })
        .Build();
  }
};

TEST_F(AlarmMessagesTest, EntryLoopOfAnArmedCardBecomesTroubleUnlessItMustAlarm) {
  struct Case {
    const char* what;
    std::int32_t secs;
    bool outsideTroubleTz;
    std::int32_t guarded;
    bool trouble;
    std::string text;
  };
  const Case cases[] = {
      {"entry time 30 s", 30, false, 0, true, ""},
      {"outside the trouble time zone", 30, true, 0, false, ""},
      {"no entry time, no sibling, no disarm request", 0, false, 0, false, ""},
      {"long-term guard", 30, false, 0x1000, false, "Долговременная охрана"},
  };
  CatchReEntries({66});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReEnteredCalls().clear();
    TimeZoneHolds(kTroubleTz, !c.outsideTroubleTz);
    TKrnMsgHandlerRec rec = FirstLoopTrigger(c.secs);
    rec.Cust_AllWaysGuarded = c.guarded;
    const auto calls = RunAndTake(rec);
    if (c.trouble) {
      ASSERT_EQ(ReEnteredCalls().size(), 1u);
      EXPECT_EQ(ReEnteredCalls()[0].Code, 66);
      EXPECT_EQ(ReEnteredCalls()[0].PrevPmCode, 14);
      EXPECT_EQ(ReEnteredCalls()[0].SecsForCall, 30);
      EXPECT_TRUE(EventCodes(calls).empty());
      continue;
    }
    EXPECT_TRUE(ReEnteredCalls().empty());
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 512);
    EXPECT_EQ(events[0].Args[4], 0x44000);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState")[0].Args, (std::vector<std::int64_t>{kLoop1, 7, -1, 7}));
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
    EXPECT_EQ(+rec.MsgCode, 14);
  }
}

TEST_F(AlarmMessagesTest, DisarmRequestedRecentlyGivesTheDefaultEntryTime) {
  CatchReEntries({66});
  TKrnMsgHandlerRec rec = FirstLoopTrigger(0);
  rec.Cust_StatusEx = 50;
  rec.Cust_StatusUpdated = KrnNow() - 60.0 / SecsPerDay;
  RunAndTake(rec);
  ASSERT_EQ(ReEnteredCalls().size(), 1u);
  EXPECT_EQ(ReEnteredCalls()[0].SecsForCall, 120);

  ReEnteredCalls().clear();
  rec = FirstLoopTrigger(0);
  rec.Cust_StatusEx = 50;
  rec.Cust_StatusUpdated = KrnNow() - 100.0 / SecsPerDay;
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(ReEnteredCalls().empty());
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{512}));
}

TEST_F(AlarmMessagesTest, CardWaitingForTheExitGoesOnAsCode129) {
  CatchReEntries({129});
  TKrnMsgHandlerRec rec = FirstLoopTrigger(30);
  rec.Cust_StatusEx = 18;
  RunAndTake(rec);
  ASSERT_EQ(ReEnteredCalls().size(), 1u);
  EXPECT_EQ(ReEnteredCalls()[0].Code, 129);
  EXPECT_EQ(ReEnteredCalls()[0].Depth, 1);
}

TEST_F(AlarmMessagesTest, VerifiedExitOfACardInState5) {
  struct Case {
    const char* what;
    std::int32_t subtype;
    std::uintptr_t fault;
    std::int64_t event, stateEx;
    std::string text;
  };
  const Case cases[] = {
      {"exit", 5, 0, 622, 60, ""},
      {"call on device 101", 101, 132, 669, 79, "КЗ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = FirstLoopTrigger(0);
    rec.OPType = 157;
    rec.OPSubtype = c.subtype;
    rec.Cust_StatusEx = 5;
    rec.AER = reinterpret_cast<void*>(c.fault);
    TakeQueuedKrnQueries();
    const std::size_t alarmsBefore = StandingAlarms().size();
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Text, c.text);
    const std::vector<TCardWrite> card = CardWritesOf(TakeQueuedKrnQueries());
    ASSERT_EQ(card.size(), 1u);
    EXPECT_EQ(card[0].CardId, kLoop1Card);
    EXPECT_THAT(card[0].Set, ::testing::HasSubstr("CUSTSTATUS=3,CUSTSTATUSEX=" + std::to_string(c.stateEx)));
    // The card's alarm in pot 8, raised or refreshed.
    const std::vector<TAlarmRec> alarms = StandingAlarms();
    EXPECT_LE(alarms.size(), alarmsBefore + 1);
    std::int32_t inPot8 = 0;
    for (const TAlarmRec& a : alarms) inPot8 += a.id_Glass == 8 && a.CustId == kLoop1Card ? 1 : 0;
    EXPECT_EQ(inPot8, 1);
    EXPECT_EQ(cocked.Drops.back(), (std::vector<std::int32_t>{kLoop1Card, 656, 0}));
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  }
}

TEST_F(AlarmMessagesTest, ButtonAlarmResultIsItsMessageCode) {
  struct Case {
    const char* what;
    bool awaitedCheck;
    std::int64_t event;
    std::int64_t cls;
    std::int64_t stateEx;
  };
  const Case cases[] = {
      {"no awaited button check", false, 0, 0x44000, 31},
      {"an awaited button check answered", true, 593, 0x41000, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KrnCockedEvents.store(c.awaitedCheck ? &cocked : nullptr);
    TKrnMsgHandlerRec rec = MhrBuilder(15).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(last, 15);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    if (c.event != 0) {
      EXPECT_EQ(events[0].Args[2], c.event);
    }
    EXPECT_EQ(events[0].Args[4], c.cls);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
    EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState").back().Args, (std::vector<std::int64_t>{kLoop1, 7, c.stateEx, 7}));
  }
}

TEST_F(AlarmMessagesTest, ButtonAlarmConfirmingAnAutomaticCheck) {
  NodeOf(kDevice)->ObjSubtype = 602;
  cocked.AutoCheckMode = 0;
  TKrnMsgHandlerRec rec = MhrBuilder(15).Op(kDevice).OpKind(157, 602).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, 15);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 595);
  EXPECT_EQ(events[0].Args[4], 0x42000);
  EXPECT_EQ(events[0].Text, "Автомат");
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  ASSERT_EQ(cocked.FireTimes.size(), 1u);
  EXPECT_EQ(cocked.FireTimes[0], (std::vector<std::int32_t>{kDeviceCard, 300, 688}));
}

TEST_F(AlarmMessagesTest, ButtonAlarmWithoutItsDeviceEndsWithoutTail) {
  TKrnMsgHandlerRec rec = MhrBuilder(15).Op(4242).Cust(kLoop1Card).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").empty());
}

TEST_F(AlarmMessagesTest, BreakIn) {
  TKrnMsgHandlerRec quiet = MhrBuilder(17).Op(kDevice).Cust(kDeviceCard).With([](auto& r) { r.Mode = 0x1; }).Build();
  auto calls = RunAndTake(quiet);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);

  NodeOf(kDevice)->ObjInfo.LayoutA.NMTWS = 0x04;
  TKrnMsgHandlerRec rec = MhrBuilder(180).Op(kDevice).Cust(kDeviceCard).Build();
  calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kDevice);
  EXPECT_EQ(events[0].Args[2], 284);
  EXPECT_EQ(events[0].Args[6], -1);
  EXPECT_EQ(NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors & 0x88, 0x88);
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState")[0].Args, (std::vector<std::int64_t>{kDevice, 7, 72, 72}));
}

TEST_F(AlarmMessagesTest, PatrolOnItsLoop) {
  AddAll({Node(105).Par(kDevice).Type(162).Sub(5).La(5).Cust(kLoop1Card)});
  NodeOf(105)->isActive = 1;
  TKrnMsgHandlerRec rec = MhrBuilder(16).Op(kDevice).Loop(105, 0).Cust(kLoop1Card)
                              .With([](auto& r) { r.Cust_CurrentXoNum = 4; }).Build();
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], 105);
  EXPECT_EQ(events[0].Args[2], 562);
  EXPECT_EQ(events[0].Text, "ХО №4");
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState")[0].Args, (std::vector<std::int64_t>{105, 3, 85, 3}));
}

}  // namespace
}  // namespace qardoa::krn::testing
