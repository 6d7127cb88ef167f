// The disarm-request, duress and key-code cases of the card state machine on the real
// caches, alarm table and event tape.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/intake/tests/card_cases_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CardDisarmRequests : public CardCasesTest {};

TEST_F(CardDisarmRequests, RequestOutsideAlarmByEventCode) {
  struct TCase {
    std::int32_t EventCode;
    std::int32_t ShlSubType;
    const char* Write;
  };
  for (const TCase c : {TCase{504, 19, "set CUSTSTATUSEX=50"}, TCase{504, 18, "set CUSTSTATUSEX=50"},
                        TCase{504, 1, "set CUSTSTATUS=2,CUSTSTATUSEX=50"},
                        TCase{507, 19, "set CUSTSTATUS=2,CUSTSTATUSEX=50"}}) {
    SCOPED_TRACE(c.EventCode * 100 + c.ShlSubType);
    TKrnMsgHandlerRec r = Msg(4, 3, 0, c.EventCode);
    r.ShlType = 162;
    r.ShlSubType = c.ShlSubType;
    Examine(r);
    EXPECT_EQ(+r.Cust_StatusEx, 50);
    const TCardEffects e = Take();
    EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, c.Write}));
    EXPECT_THAT(StandingAlarms(), IsEmpty());
  }
}

TEST_F(CardDisarmRequests, RequestWithoutSanctionFromAnUnknownKey) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    parUnknownPIN2Alarm.store(on);
    notices.clear();
    for (const TAlarmRec& a : StandingAlarms()) LocalAlarmTable()->DeleteAlarmById(a.id);
    TKrnMsgHandlerRec r = Msg(4, 2, 0, 499);
    r.Cust_CurrentXoId = 0;
    r.EventId = 0;
    Examine(r);
    const TCardEffects e = Take();
    EXPECT_THAT(Codes(e.Events), ElementsAre(499)) << "the event either way";
    EXPECT_EQ(e.Events[0].Args[6], 0) << "with the key holder";
    if (on) {
      EXPECT_EQ(+r.Cust_Status, 7);
      EXPECT_EQ(+r.Cust_StatusEx, 23);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].Func, "CustStatus(UnknownPIN)");
      EXPECT_EQ(notices[0].Pm, 14);
      EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
      EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=23"}));
    } else {
      EXPECT_EQ(+r.Cust_Status, 2);
      EXPECT_EQ(+r.Cust_StatusEx, 0);
      EXPECT_THAT(StandingAlarms(), IsEmpty());
      EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=2,CUSTSTATUSEX=0"}));
    }
  }
}

TEST_F(CardDisarmRequests, KnownKeyHolderIsNoUnknownKey) {
  parUnknownPIN2Alarm.store(true);
  TKrnMsgHandlerRec r = Msg(4, 2, 0, 499);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 2);
  EXPECT_TRUE(notices.size() <= 1u);
  for (const TCardNotice& n : notices) EXPECT_EQ(n.Func, "CustStatus");
}

TEST_F(CardDisarmRequests, RequestInAlarmOnlySetsTheExtendedState) {
  struct TCase {
    std::int32_t State, EventCode, StateEx, View;
  };
  for (const TCase c : {TCase{7, 598, 26, 3}, TCase{7, 499, 23, 4}, TCase{25, 504, 26, 2}}) {
    SCOPED_TRACE(c.EventCode);
    for (const TAlarmRec& a : StandingAlarms()) LocalAlarmTable()->DeleteAlarmById(a.id);
    TKrnMsgHandlerRec r = Msg(4, c.State, 49, c.EventCode);
    r.EventId = 0;
    r.PINCode = 0xAB12;
    Examine(r);
    EXPECT_EQ(+r.Cust_Status, c.State);
    EXPECT_EQ(+r.Cust_StatusEx, c.StateEx);
    EXPECT_EQ(+r.AlarmViewParam, c.View);
    const TCardEffects e = Take();
    ASSERT_EQ(e.Events.size(), 1u);
    EXPECT_EQ(e.Events[0].Text, "000000AB12");
    EXPECT_EQ(e.Events[0].Args[6], 44) << "the key holder";
    EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  }
}

TEST_F(CardDisarmRequests, RequestDeletesPot6AlarmsFirst) {
  PutAlarm(61, kDeviceCard, kDevice, 6, 504);
  TKrnMsgHandlerRec r = Msg(4, 3, 0, 504);
  Examine(r);
  EXPECT_THAT(AlarmsIn(kDeviceCard, 6), IsEmpty());
}

TEST_F(CardDisarmRequests, DuressKeyReplacesTheTailsNotice) {
  TKrnMsgHandlerRec r = Msg(4, 2, 0, 500);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 24);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].Func, "CustStatus(EmergencyKey)");
  EXPECT_EQ(notices[0].Pm, 116);
  EXPECT_THAT(StandingAlarms(), IsEmpty());
  EXPECT_THAT(Take().Events, IsEmpty());
}

TEST_F(CardDisarmRequests, EmergencyWritesTheCardBeforeItsAlarm) {
  TKrnMsgHandlerRec r = Msg(116, 2, 0, 116);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 24);
  // The alarm's workstation notice reads the card: it is already 7/24 then.
  const TCardEffects e = Take();
  EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=24"}));
  const auto pot2 = AlarmsIn(kDeviceCard, 2);
  ASSERT_EQ(pot2.size(), 1u);
  EXPECT_EQ(pot2[0].ObjId, kDevice);
  EXPECT_EQ(+CardOf(kDeviceCard).CustStatusEx, 24);
}

TEST_F(CardDisarmRequests, BlackListedKeyAlarmsOnlyAGuardedOrAlarmedCard) {
  struct TCase {
    std::int32_t State;
    bool Alarm;
    const char* Write;
  };
  for (const TCase c : {TCase{2, true, "set CUSTSTATUS=7,CUSTSTATUSEX=86"}, TCase{7, true, "set CUSTSTATUS=7,CUSTSTATUSEX=86"},
                        TCase{3, false, "set CUSTSTATUS=3,CUSTSTATUSEX=86"}}) {
    SCOPED_TRACE(c.State);
    for (const TAlarmRec& a : StandingAlarms()) LocalAlarmTable()->DeleteAlarmById(a.id);
    TKrnMsgHandlerRec r = Msg(198, c.State, 0, 198);
    Examine(r);
    EXPECT_EQ(+r.Cust_StatusEx, 86);
    EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), c.Alarm ? 1u : 0u);
    EXPECT_THAT(Take().CardWrites, ElementsAre(TCardWrite{kDeviceCard, c.Write}));
  }
}

TEST_F(CardDisarmRequests, DisarmByMaskNeverLeavesAnAlarm) {
  for (const std::int32_t state : {7, 3, 2}) {
    SCOPED_TRACE(state);
    TKrnMsgHandlerRec r = Msg(74, state, 0, 74);
    Examine(r);
    const TCardEffects e = Take();
    if (state == 2) {
      EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=3,CUSTSTATUSEX=59"}));
    } else {
      EXPECT_EQ(+r.Cust_Status, state);
      EXPECT_THAT(e.CardWrites, IsEmpty());
    }
  }
}

TEST_F(CardDisarmRequests, AlarmDisarmIsAnUnsanctionedDisarm) {
  for (const bool branch : {false, true}) {
    SCOPED_TRACE(branch);
    for (const TAlarmRec& a : StandingAlarms()) LocalAlarmTable()->DeleteAlarmById(a.id);
    TKrnMsgHandlerRec r = Msg(78, 2, 0, 78);
    r.EventId = 0;
    r.IsBranchCard = branch;
    Examine(r);
    EXPECT_EQ(+r.Cust_Status, 7);
    EXPECT_EQ(+r.Cust_StatusEx, 29);
    EXPECT_EQ(+r.Cust_CurrentXoId, -1);
    const TCardEffects e = Take();
    EXPECT_THAT(Codes(e.Events), ElementsAre(311));
    EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), branch ? 0u : 1u);
    EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=29,CURRENTXOID=-1"}));
  }
  EXPECT_EQ(cocked.Fail2AlarmDrops.size(), 2u);
}

TEST_F(CardDisarmRequests, DisarmingFailedAnswersTheOperator) {
  TKrnMsgHandlerRec r = Msg(49, 2, 0, 49);
  r.IsOperatorCmdAnswer = true;
  r.QueryCmdCode = 2;
  Examine(r);
  EXPECT_EQ(+r.Cust_StatusEx, 73);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Status, 2);
  EXPECT_EQ(answers[0].StatusEx, 9);
  EXPECT_FALSE(answers[0].Good);
  EXPECT_EQ(cocked.BranchFailedDrops, (std::vector<std::vector<std::int32_t>>{{kDevice, -1}}));
  EXPECT_THAT(Take().CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=2,CUSTSTATUSEX=73"}));
}

TEST_F(CardDisarmRequests, CodeScanningIsAnAlarm) {
  TKrnMsgHandlerRec r = Msg(76, 2, 0, 76);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 22);
}

}  // namespace
}  // namespace qardoa::krn::testing
