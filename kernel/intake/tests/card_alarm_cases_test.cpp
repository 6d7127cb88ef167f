// The alarm cases of the card state machine: intrusion alarms and their repeats, special
// alarms of key-holder devices, panic buttons, patrol marks and loop recovery, on the real
// caches, alarm table and event tape.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/intake/tests/card_cases_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CardAlarms : public CardCasesTest {
 protected:
  TKrnMsgHandlerRec Special(std::int32_t Kind, std::int32_t Button, std::int32_t State = 2) {
    TKrnMsgHandlerRec r = Msg(189, State, 0, 0);
    r.ShleifId = 0;
    r.EventId = 0;
    r.AER = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Kind << 8 | Button));
    return r;
  }
};

TEST_F(CardAlarms, RepeatedAlarmBecomesARepeatUnlessACrewIsAssigned) {
  for (const bool crew : {false, true}) {
    SCOPED_TRACE(crew);
    SetLastCmdCode(kDeviceCard, crew ? 12 : 0);
    TKrnMsgHandlerRec r = Msg(14, 7, 48, 14);
    Examine(r);
    EXPECT_EQ(+r.Cust_StatusEx, crew ? 48 : 39);
    EXPECT_EQ(+r.EventCode, 619);
    EXPECT_EQ(+r.AlarmViewParam & 0xFF, 3);
    EXPECT_EQ(+CardOf(kDeviceCard).LastCmdCode, crew ? 12 : -1) << "a crew on its way keeps its reaction";
    Take();
  }
}

TEST_F(CardAlarms, NewAlarmTakesItsKindFromTheTechnicalCode) {
  struct TCase {
    std::int32_t TecCode, OldState, UTSubtype, StateEx, EventCode;
  };
  for (const TCase c : {TCase{617, 2, 0, 37, 617}, TCase{614, 2, 0, 34, 614}, TCase{0, 3, 9, 71, 314},
                        TCase{0, 2, 9, 0, 14}, TCase{0, 3, 0, 0, 14}}) {
    SCOPED_TRACE(c.TecCode * 1000 + c.OldState * 10 + c.UTSubtype);
    TKrnMsgHandlerRec r = Msg(14, c.OldState, 0, 14);
    r.AlarmtecCode = c.TecCode;
    r.UTSubtype = c.UTSubtype;
    Examine(r);
    EXPECT_EQ(+r.Cust_Status, 7);
    EXPECT_EQ(+r.Cust_StatusEx, c.StateEx);
    EXPECT_EQ(+r.EventCode, c.EventCode);
    EXPECT_EQ(+r.AlarmViewParam, 4);
    const TCardEffects e = Take();
    EXPECT_EQ(Codes(e.Events), c.EventCode == 314 ? std::vector<std::int64_t>{314} : std::vector<std::int64_t>{})
        << "a new event only for the not-armed alarm";
  }
}

TEST_F(CardAlarms, AlarmOfABranchPanelDropsItsAwaitedBranchCommands) {
  for (const std::int32_t subtype : {5, 7}) {
    cocked.BranchFailedA.clear();
    TKrnMsgHandlerRec r = Msg(14, 2, 0, 14);
    r.OPSubtype = subtype;
    Examine(r);
    if (subtype == 5) {
      EXPECT_THAT(cocked.BranchFailedA, ElementsAre(kDevice));
      EXPECT_THAT(cocked.BranchFailedACodes, ElementsAre(4, 199, 61));
    } else {
      EXPECT_THAT(cocked.BranchFailedA, IsEmpty());
    }
  }
}

TEST_F(CardAlarms, SpecialAlarmByKind) {
  TKrnMsgHandlerRec r = Special(3, 1);
  EXPECT_TRUE(Examine(r));
  EXPECT_EQ(+r.EventCode, 125);
  EXPECT_EQ(+r.Cust_StatusEx, 190);
  EXPECT_EQ(+r.Cust_Status, 2);
  TCardEffects e = Take();
  EXPECT_THAT(e.CardWrites, IsEmpty());
  ASSERT_EQ(e.Events.size(), 1u);
  EXPECT_EQ(e.Events[0].Text, "Сообщение от ХО");
  EXPECT_EQ(e.Events[0].Args[4], 0x4000);
  const auto pot2 = AlarmsIn(kDeviceCard, 2);
  ASSERT_EQ(pot2.size(), 1u);
  EXPECT_EQ((pot2[0].AlarmFact >> 16) & 0xFF, 3) << "tagged with the kind";

  TKrnMsgHandlerRec repeat = Special(3, 1);
  Examine(repeat);
  e = Take();
  ASSERT_EQ(e.Events.size(), 1u);
  EXPECT_EQ(e.Events[0].Text, "Сообщение от ХО (повторно)");
}

TEST_F(CardAlarms, CallAlarmRepeatedKeepsItsOwnText) {
  PutAlarm(81, kDeviceCard, kDevice, 2, 512, 0x400 | (32 << 16) | 8);
  TKrnMsgHandlerRec r = Special(32, 0, 7);
  Examine(r);
  EXPECT_EQ(+r.EventCode, 619);
  EXPECT_EQ(+r.Cust_StatusEx, 182);
  const TCardEffects e = Take();
  ASSERT_EQ(e.Events.size(), 1u);
  EXPECT_EQ(e.Events[0].Text, "Звонок - другие каналы связи недоступны");
  EXPECT_EQ(e.Events[0].Args[2], 619);
}

TEST_F(CardAlarms, CallAlarmOnACardOutsideAlarmWritesIt) {
  TKrnMsgHandlerRec r = Special(32, 0, 3);
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  const TCardEffects e = Take();
  EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=182"}));
  EXPECT_EQ(ArgsOf(e.DeviceStates), (std::vector<std::vector<std::int64_t>>{{kDevice, 7, 182, -1}}));
}

TEST_F(CardAlarms, UnknownSpecialKindChangesNothing) {
  for (const std::int32_t kind : {0, 7, 8, 33, 255}) {
    TKrnMsgHandlerRec r = Special(kind, 1);
    const TKrnMsgHandlerRec before = r;
    EXPECT_FALSE(Examine(r)) << kind;
    EXPECT_EQ(+r.Cust_StatusEx, +before.Cust_StatusEx);
    EXPECT_EQ(+r.EventCode, +before.EventCode);
    EXPECT_EQ(+r.AlarmViewParam, +before.AlarmViewParam);
    const TCardEffects e = Take();
    EXPECT_THAT(e.Events, IsEmpty());
    EXPECT_THAT(e.CardWrites, IsEmpty());
    EXPECT_THAT(StandingAlarms(), IsEmpty());
  }
}

TEST_F(CardAlarms, RadioModuleShowsTheDetectorIndex) {
  TKrnMsgHandlerRec r = Special(2, 2);
  r.OPSubtype = 709;
  r.SlaveNum = 5;
  r.AlarmViewParam = 0x00AB0000;
  Examine(r);
  EXPECT_EQ(+r.AlarmViewParam, 8 | 0x400 | (68 << 16));
  const TCardEffects e = Take();
  ASSERT_EQ(e.Events.size(), 1u);
  EXPECT_EQ(e.Events[0].Text, "Извещатель 5 Кнопка 2");
  EXPECT_EQ(e.Events[0].Args[0], kDevice);
}

TEST_F(CardAlarms, PatrolMarkGoesToPot5OnlyWithTheSwitchOn) {
  TKrnMsgHandlerRec off = Msg(16, 2, 0, 16);
  Examine(off);
  EXPECT_THAT(StandingAlarms(), IsEmpty());

  parPutPatrolMarksIntoGlass.store(true);
  NodeOf(kLoop1)->LA = 3;
  TKrnMsgHandlerRec r = Msg(16, 2, 0, 16);
  r.ShleifNum = 0;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 2) << "the card's state stays";
  const auto pot5 = AlarmsIn(kDeviceCard, 5);
  ASSERT_EQ(pot5.size(), 1u);
  EXPECT_EQ(pot5[0].ObjId, kLoop1);
  EXPECT_EQ((pot5[0].AlarmFact >> 16) & 0xFF, 3);
  EXPECT_NE(pot5[0].AlarmFact & 0x400, 0);
  EXPECT_THAT(Take().CardWrites, IsEmpty());
}

TEST_F(CardAlarms, PanicButtonRaisesTheAlarmOnce) {
  TKrnMsgHandlerRec r = Msg(15, 2, 0, 15);
  r.EventId = 0;
  Examine(r);
  EXPECT_EQ(+r.Cust_Status, 7);
  EXPECT_EQ(+r.Cust_StatusEx, 31);
  EXPECT_EQ(+r.AlarmId, +r.EventId);
  TCardEffects e = Take();
  EXPECT_THAT(Codes(e.Events), ElementsAre(15));
  EXPECT_EQ(AlarmsIn(kDeviceCard, 2).size(), 1u);
  EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=31"}));

  TKrnMsgHandlerRec test = Msg(15, 2, 0, 690);
  test.CanResetAlarm = true;
  Examine(test);
  EXPECT_EQ(+test.Cust_StatusEx, 53);
  EXPECT_EQ(+test.AlarmViewParam, 1);
}

TEST_F(CardAlarms, LoopRecoveryOfAnAlarmedCard) {
  TKrnMsgHandlerRec skipped = Msg(13, 7, 48, 671);
  Examine(skipped);
  EXPECT_THAT(Take().CardWrites, IsEmpty());

  TKrnMsgHandlerRec r = Msg(13, 7, 48, 13);
  Examine(r);
  EXPECT_EQ(+r.AlarmViewParam, 0x201);
  EXPECT_EQ(+r.Cust_StatusEx, 49) << "a loop without a zone: security state 0";
  EXPECT_THAT(Take().CardWrites, ElementsAre(TCardWrite{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=49"}));
}

}  // namespace
}  // namespace qardoa::krn::testing
