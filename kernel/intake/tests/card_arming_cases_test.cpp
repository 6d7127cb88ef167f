// The arming and disarming cases of the card state machine on the real caches, alarm table
// and event tape: the new card state, the events logged, the alarms raised or removed and
// the notices, for arming, disarming, arm requests and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/intake/tests/card_cases_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CardArming : public CardCasesTest {};

TEST_F(CardArming, PanicLoopArmedWithoutResetStaysInPanicAlarm) {
  TKrnMsgHandlerRec r = Msg(1, 7, 31, 312);
  r.IsTCShleif = true;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 96);
  EXPECT_EQ(+r.EventCode, 319);
  EXPECT_EQ(+r.AlarmViewParam, 1);
  const TCardEffects e = Take();
  ASSERT_EQ(e.Events.size(), 1u) << "logged anew";
  EXPECT_EQ(e.Events[0].Args[2], 319);
  EXPECT_EQ(e.Events[0].Args[0], kLoop1);
  EXPECT_EQ(e.Events[0].Args[1], kAppObjId);
  const auto pot2 = AlarmsIn(kDeviceCard, 2);
  ASSERT_EQ(pot2.size(), 1u);
  EXPECT_EQ(pot2[0].AlarmStatus, 319);
  EXPECT_EQ(e.CardWrites, (std::vector<TCardWrite>{{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=96,CURRENTXOID=44"}}));
}

TEST_F(CardArming, ResetRefusedWhileCrewActsGuardsTheCardWith501) {
  TKrnMsgHandlerRec r = Msg(1, 7, 48, 312);
  r.CanResetAlarm = true;
  r.IsGZActionInProgress = true;
  r.EventId = 0;
  Examine(r);
  EXPECT_FALSE(+r.CanResetAlarm);
  EXPECT_EQ(+r.Cust_Status, 2);
  EXPECT_EQ(+r.Cust_StatusEx, 0);
  EXPECT_EQ(+r.EventCode, 501);
  const TCardEffects e = Take();
  EXPECT_THAT(Codes(e.Events), ElementsAre(501));
  EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
}

TEST_F(CardArming, ArmingATriggeredCardIsAnAlarmWithItsOwnNotice) {
  parTriggerToAlarmOnArmCmd.store(true);
  TKrnMsgHandlerRec r = Msg(1, 2, 6, 301);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 49);
  EXPECT_EQ(+r.EventClass, 0x204400u);
  const TCardEffects e = Take();
  ASSERT_EQ(e.Events.size(), 1u) << "logged whatever EventId was";
  EXPECT_EQ(e.Events[0].Args[2], 312);
  EXPECT_EQ(e.Events[0].Args[4], 0x204400);
  EXPECT_EQ(e.Events[0].Text, "Сработка");
  EXPECT_EQ(+r.LoggedEventCount, 0);
  ASSERT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  EXPECT_EQ(AlarmsIn(kDeviceCard, 2)[0].AlarmFact & 0xFF, 4);
  EXPECT_EQ(ArgsOf(e.DeviceStates), (std::vector<std::vector<std::int64_t>>{{kLoop1, 7, 49, 2}}));
  ASSERT_EQ(notices.size(), 1u) << "none from the tail";
  EXPECT_EQ(notices[0].Func, "CustStatus(Alarm)");
  EXPECT_EQ(notices[0].Pm, 14);
  EXPECT_EQ(notices[0].Xo, -1);
  EXPECT_EQ(cocked.Drops, (std::vector<std::vector<std::int32_t>>{{kDeviceCard, 1, 0}}));
}

TEST_F(CardArming, HardwareArmingAnswersTheClientsAndDropsPot8) {
  PutAlarm(71, kDeviceCard, kDevice, 8, 318);
  TKrnMsgHandlerRec r = Msg(1, 3, 100, 312);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 2);
  EXPECT_EQ(+r.Cust_StatusEx, 0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Param1, "HWARMING");
  EXPECT_TRUE(answers[0].Good);
  EXPECT_EQ(answers[0].Status, 2);
  EXPECT_THAT(AlarmsIn(kDeviceCard, 8), IsEmpty());
}

TEST_F(CardArming, ArmingWithoutCommandRaisesPot9WithAFreshEvent) {
  parFixArmOrDisArmWithoutCmd.store(true);
  TKrnMsgHandlerRec r = Msg(1, 3, 0, 312);
  r.OPSubtype = 100;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 2);
  EXPECT_NE(+r.EventId, 900000u);
  EXPECT_NE(+r.EventId, 0u);
  const auto pot9 = AlarmsIn(kDeviceCard, 9);
  ASSERT_EQ(pot9.size(), 1u);
  EXPECT_EQ(pot9[0].id, +r.EventId);
  EXPECT_EQ(pot9[0].ObjId, kDevice) << "a one-zone device";

  // An awaited arming command, or the switch off, raises nothing.
  for (const bool awaited : {true, false}) {
    LocalAlarmTable()->DeleteAlarmById(pot9[0].id);
    parFixArmOrDisArmWithoutCmd.store(awaited);
    cocked.SupervisedCust = awaited ? kDeviceCard : -1;
    cocked.SupervisedCode = 0;
    TKrnMsgHandlerRec again = Msg(1, 3, 0, 312);
    again.OPSubtype = 100;
    Examine(again);
    EXPECT_THAT(AlarmsIn(kDeviceCard, 9), IsEmpty()) << awaited;
  }
}

TEST_F(CardArming, UnchangedArmingLogsNothingWhenAskedTo) {
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip);
    TKrnMsgHandlerRec r = Msg(1, 7, 49, 312);
    r.EventId = 0;
    Examine(r, skip);
    EXPECT_EQ(+r.Cust_StatusEx, 49);
    const TCardEffects e = Take();
    EXPECT_EQ(e.Events.size(), skip ? 0u : 1u);
    EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), skip ? 0u : 1u);
    EXPECT_EQ(e.CardWrites.size(), 1u) << "the state is written all the same";
  }
}

TEST_F(CardArming, AnswerToAPollCountsForTheBranchCheck) {
  for (const std::int64_t alt : {0, 1}) {
    SetPendingAnswer("IsAltDevice", alt);
    cocked.BranchCounts.clear();
    TKrnMsgHandlerRec r = Msg(1, 3, 0, 312);
    r.IsOperatorCmdAnswer = true;
    r.QueryCmdCode = 4;
    Examine(r);
    EXPECT_EQ(cocked.BranchCounts, (std::vector<std::vector<std::int32_t>>{{kDevice, 320, alt ? 2 : 1}}));
  }
}

class CardDisarming : public CardCasesTest {};

TEST_F(CardDisarming, DisarmReportedAsAlarmPutsTheCardInAlarm) {
  struct TCase {
    std::int32_t State, EventCode, CmdCode, StateEx;
  };
  for (const TCase c : {TCase{2, 609, 0, 29}, TCase{2, 2, 61, 29}, TCase{3, 311, 0, 48}, TCase{3, 609, 0, 29}}) {
    SCOPED_TRACE(c.EventCode * 100 + c.CmdCode);
    for (const TAlarmRec& a : StandingAlarms()) LocalAlarmTable()->DeleteAlarmById(a.id);
    TKrnMsgHandlerRec r = Msg(2, c.State, 0, c.EventCode);
    r.cmdCode = c.CmdCode;
    r.AlarmViewParam = 2;
    Examine(r);
    EXPECT_EQ(+r.Cust_Status, 7);
    EXPECT_EQ(+r.Cust_StatusEx, c.StateEx);
    EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  }
}

TEST_F(CardDisarming, DuressCardStaysInAlarmWithItsOwnNotice) {
  TKrnMsgHandlerRec r = Msg(2, 7, 24, 2);
  r.EventId = 0;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 24);
  EXPECT_EQ(+r.EventCode, 311);
  EXPECT_EQ(+r.AlarmViewParam, 0x104);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].Func, "CustStatus(Otv)");
  EXPECT_EQ(notices[0].Pm, 116);
  EXPECT_EQ(notices[0].Xo, 44);
  EXPECT_EQ(notices[0].XoNum, 4);
  const TCardEffects e = Take();
  EXPECT_THAT(Codes(e.Events), ElementsAre(311));
  ASSERT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  EXPECT_EQ(AlarmsIn(kDeviceCard, 2)[0].AlarmFact & 0xFF, 4) << "0x104 carries the new-alarm kind";
}

TEST_F(CardDisarming, ResetDisarmMakesTheCardNotGuarded) {
  PutAlarm(72, kDeviceCard, kDevice, 2, 312);
  TKrnMsgHandlerRec r = Msg(2, 7, 48, 2);
  r.CanResetAlarm = true;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 3);
  EXPECT_EQ(+r.Cust_StatusEx, 0);
  EXPECT_EQ(+r.Cust_CurrentXoId, -1);
  EXPECT_THAT(Take().CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=3,CUSTSTATUSEX=0,CURRENTXOID=-1"}));
  EXPECT_THAT(AlarmsIn(kDeviceCard, 2), IsEmpty());
  EXPECT_EQ(cocked.Drops, (std::vector<std::vector<std::int32_t>>{{kDeviceCard, 1, 0}}));
}

TEST_F(CardDisarming, AnswerToAZonePollKeepsTheAlarms) {
  PutAlarm(73, kDeviceCard, kDevice, 2, 312);
  TKrnMsgHandlerRec r = Msg(2, 7, 48, 2);
  r.CanResetAlarm = true;
  r.IsOperatorCmdAnswer = true;
  r.QueryCmdCode = 5;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 3);
  EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  EXPECT_THAT(cocked.Drops, IsEmpty());
}

TEST_F(CardDisarming, AnswerToAnArmingCommandGivesExtendedState9) {
  for (const std::int32_t cmd : {1, 3, 196, 201, 7}) {
    SCOPED_TRACE(cmd);
    TKrnMsgHandlerRec r = Msg(2, 2, 0, 2);
    r.IsOperatorCmdAnswer = true;
    r.QueryCmdCode = cmd;
    Examine(r);
    EXPECT_EQ(+r.Cust_Status, 3);
    EXPECT_EQ(+r.Cust_StatusEx, cmd == 7 ? 0 : 9);
  }
}

class CardArmRequests : public CardCasesTest {};

TEST_F(CardArmRequests, RequestWithoutSanction) {
  // In alarm: extended 23, the state time stays.
  TKrnMsgHandlerRec inAlarm = Msg(3, 7, 49, 491);
  inAlarm.Cust_StatusUpdated = 45000.5;
  Examine(inAlarm);
  EXPECT_EQ(+inAlarm.Cust_StatusEx, 23);
  EXPECT_EQ(+inAlarm.Cust_StatusUpdated, 45000.5);
  EXPECT_THAT(Take().CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=23"}));

  // Outside alarm: the stored status stays, a pot-2 alarm is raised.
  TKrnMsgHandlerRec guarded = Msg(3, 3, 0, 491);
  guarded.EventId = 0;
  guarded.AlarmViewParam = 4;
  Examine(guarded);
  const TCardEffects e = Take();
  EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUSEX=23"}));
  EXPECT_THAT(Codes(e.Events), ElementsAre(491));
  EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);

  TKrnMsgHandlerRec other = Msg(3, 2, 0, 490);
  Examine(other);
  EXPECT_EQ(+other.Cust_Status, 2);
  EXPECT_EQ(+other.Cust_StatusEx, 51);
}

TEST_F(CardArmRequests, NotArmedPanicLoopNamesItsKind) {
  struct TCase {
    std::int16_t Subtype;
    const char* Text;
  };
  for (const TCase c : {TCase{21, "Шлейф КТЛ снят?"}, TCase{3, "Шлейф ПС снят?"}, TCase{1, "Шлейф ТС снят?"}}) {
    SCOPED_TRACE(c.Text);
    NodeOf(kLoop1)->ObjSubtype = c.Subtype;
    TKrnMsgHandlerRec r = Msg(8, 2, 0, 314);
    r.IsTCShleif = true;
    r.EventId = 0;
    Examine(r);
    EXPECT_EQ(+r.Cust_Status, 7);
    EXPECT_EQ(+r.Cust_StatusEx, 9);
    const TCardEffects e = Take();
    ASSERT_EQ(e.Events.size(), 1u);
    EXPECT_EQ(e.Events[0].Text, c.Text);
    EXPECT_EQ(e.Events[0].Args[0], kLoop1);
    EXPECT_EQ(e.Events[0].Args[4], 0x204400);
    EXPECT_EQ(ArgsOf(e.DeviceStates), (std::vector<std::vector<std::int64_t>>{{kLoop1, 7, 9, 7}}));
  }
  // A card already 7/9 logs nothing more.
  TKrnMsgHandlerRec again = Msg(8, 7, 9, 314);
  again.IsTCShleif = true;
  again.EventId = 0;
  Examine(again);
  EXPECT_THAT(Take().Events, IsEmpty());
}

TEST_F(CardArmRequests, ArmingFailedOnAnAskingCardIsAnAlarm) {
  NodeOf(kDevice)->ObjInfo.LayoutA.NMTWS = 0x40;
  TKrnMsgHandlerRec r = Msg(9, 2, 51, 9);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 9);
  EXPECT_EQ(+r.EventCode, 314);
  const TCardEffects e = Take();
  EXPECT_THAT(Codes(e.Events), ElementsAre(314));
  EXPECT_EQ(e.Events[0].Args[4], 0x204400);
  ASSERT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  EXPECT_EQ(cocked.Drops, (std::vector<std::vector<std::int32_t>>{{kDeviceCard, 1, 0}}));
}

TEST_F(CardArmRequests, ArmingFailedWithoutAlarmLeavesTheCardNotGuarded) {
  TKrnMsgHandlerRec r = Msg(9, 2, 0, 9);
  r.IsOperatorCmdAnswer = true;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 3);
  EXPECT_EQ(+r.Cust_StatusEx, 9);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].Good);
  EXPECT_EQ(answers[0].StatusEx, 9);
  EXPECT_THAT(AlarmsIn(kDeviceCard, 2), IsEmpty());
}

TEST_F(CardArmRequests, RefreshRewritesTheCardForTheClients) {
  TKrnMsgHandlerRec r = Msg(195, 7, 48, 0);
  r.Cust_StatusUpdated = 45000.5;
  EXPECT_TRUE(Examine(r));
  EXPECT_EQ(+r.Cust_StatusUpdated, 45000.5);
  EXPECT_EQ(probe->TakeCards().size(), 2u) << "the write's notice and the tail's";
  EXPECT_THAT(Take().CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=48"}));
}

}  // namespace
}  // namespace qardoa::krn::testing
