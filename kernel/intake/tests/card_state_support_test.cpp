// The card state support routines: the pots of the arm-check flags, the regime text, the
// awaited-command record of a message, the zone state of subtype-411 panels, the reset rule
// of a branch card's alarm, disarming after a restore command and the re-check of arming
// after a power-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/intake/card_state_support.h"
#include "kernel/intake/tests/card_cases_fixture.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::uint32_t Pots(std::initializer_list<std::uint32_t> Numbers) {
  std::uint32_t mask = 0;
  for (const std::uint32_t n : Numbers) mask |= KrnPotNumToMask(n);
  return mask;
}

TEST(CardStateSupport, PotMaskOfArmFlags) {
  EXPECT_EQ(PotMaskOfArmFlags(0x40), Pots({3}));
  EXPECT_EQ(PotMaskOfArmFlags(0x41 | 8), Pots({3}));
  EXPECT_EQ(PotMaskOfArmFlags(1), Pots({2, 3}));
  EXPECT_EQ(PotMaskOfArmFlags(8), Pots({2, 3, 4, 10}));
  EXPECT_EQ(PotMaskOfArmFlags(0), Pots({2, 3, 4}));
  EXPECT_EQ(PotMaskOfArmFlags(9), Pots({2, 3, 10}));
}

TEST(CardStateSupport, PrependRegimeText) {
  struct TCase {
    std::int32_t Flags;
    const char* In;
    const char* Out;
  };
  for (const TCase c : {TCase{4, "", "Не охраняется"}, TCase{6, "Шлейф 3", "Режимное время Шлейф 3"},
                        TCase{2, "", "Режимное время"}, TCase{4, "x", "Не охраняется x"}, TCase{1, "x", "x"},
                        TCase{0, "", ""}}) {
    std::string text = c.In;
    PrependRegimeText(c.Flags, text);
    EXPECT_EQ(text, c.Out) << c.Flags;
  }
}

class CardSupport : public CardCasesTest {};

TEST_F(CardSupport, EventSourceIsTheDeliveringDeviceElseTheApplication) {
  TKrnMsgHandlerRec r = Msg(14, 2, 0, 610);
  EXPECT_EQ(EventSourceId(r), kAppObjId);
  r.ComDevId = 333;
  EXPECT_EQ(EventSourceId(r), 333);
  EXPECT_EQ(EventSourceIdFor610(r), 333) << "not a control-panel family device";
  r.OPSubtype = 603;
  EXPECT_EQ(EventSourceIdFor610(r), kAppObjId);
  r.EventCode = 611;
  EXPECT_EQ(EventSourceIdFor610(r), 333);
}

TEST_F(CardSupport, FillEHRFromMHRClearsTheRecordFirst) {
  TKrnEventHandlerRec ehr;
  ehr.cmdCode = 61;
  ehr.aeEventCode = 9;
  TKrnMsgHandlerRec r = Msg(14, 7, 49, 619);
  r.Mask = 0x0C;
  r.AlarmViewParam = 0x404;
  FillEHRFromMHR(r, ehr);
  EXPECT_EQ(+ehr.cmdCode, 0);
  EXPECT_EQ(+ehr.aeEventCode, 0);
  EXPECT_EQ(+ehr.pmCode, 14);
  EXPECT_EQ(+ehr.EventCode, 619);
  EXPECT_EQ(+ehr.EventId, 900000u);
  EXPECT_EQ(+ehr.cust_id, kDeviceCard);
  EXPECT_EQ(+ehr.OP_id, kDevice);
  EXPECT_EQ(+ehr.ShleifId, kLoop1);
  EXPECT_EQ(+ehr.Cust_Status, 7);
  EXPECT_EQ(+ehr.Cust_StatusEx, 49);
  EXPECT_EQ(+ehr.Cust_CurrentXoId, 44);
  EXPECT_EQ(+ehr.Mask, 0x0Cu);
  EXPECT_EQ(+ehr.MsgId, 77);
  EXPECT_EQ(+ehr.AlarmViewParam, 0x404);
}

TEST_F(CardSupport, ZoneStateOf411) {
  NodeOf(kDevice)->ObjSubtype = 411;
  NodeOf(kDevice)->state_ex = 55;
  struct TCase {
    bool Reset;
    std::int32_t CardState, NodeState, StateOut, StateExOut, View;
  };
  for (const TCase c : {TCase{true, 7, 3, 3, 55, 0}, TCase{false, 7, 2, 7, 49, 2}, TCase{false, 7, 3, 7, 48, 4},
                        TCase{false, 7, 5, 7, 55, 0}, TCase{false, 2, 3, 2, 1, 0}}) {
    SCOPED_TRACE(c.NodeState * 10 + c.Reset);
    NodeOf(kDevice)->State = c.NodeState;
    TKrnMsgHandlerRec r = Msg(14, c.CardState, 1, 0);
    r.OPSubtype = 411;
    r.CanResetAlarm = c.Reset;
    r.AlarmViewParam = 0;
    EXPECT_TRUE(ApplyZoneStateOf411(r));
    EXPECT_EQ(+r.Cust_Status, c.StateOut);
    EXPECT_EQ(+r.Cust_StatusEx, c.StateExOut);
    EXPECT_EQ(+r.AlarmViewParam, c.View);
  }
  TKrnMsgHandlerRec other = Msg(14, 7, 1, 0);
  EXPECT_FALSE(ApplyZoneStateOf411(other)) << "another model";
  other.OPSubtype = 411;
  other.OP_id = 4242;
  EXPECT_FALSE(ApplyZoneStateOf411(other)) << "no node";
}

TEST_F(CardSupport, BranchAlarmResetRule) {
  struct TCase {
    std::uint32_t Options;
    std::int32_t CrewCode, Fact, State, StateEx;
    bool Known, Expected;
  };
  const std::uint32_t on = 0x6F, noReset = 0x6F & ~0x04u;
  for (const TCase c : {TCase{on, 0, 2, 7, 30, true, true}, TCase{on, 0, 4, 7, 30, true, false},
                        TCase{on, 0, 0x804, 7, 30, true, true}, TCase{on, 0, 4, 7, 30, false, true},
                        TCase{noReset, 0, 2, 7, 30, true, false}, TCase{on, 12, 2, 7, 30, true, false},
                        TCase{on, 0, 2, 7, 50, true, false}}) {
    SCOPED_TRACE(std::to_string(c.Options) + " " + std::to_string(c.CrewCode) + " " + std::to_string(c.Fact) + " " +
                 std::to_string(c.StateEx) + " " + std::to_string(c.Known));
    KrnOptionFlags.store(c.Options);
    SetLastCmdCode(kDeviceCard, c.CrewCode);
    for (const TAlarmRec& a : StandingAlarms()) LocalAlarmTable()->DeleteAlarmById(a.id);
    if (c.Known) PutAlarm(91, kDeviceCard, kDevice, 2, 301, c.Fact);
    TKrnMsgHandlerRec r = Msg(42, c.State, c.StateEx, 0);
    std::int32_t count = 0;
    EXPECT_EQ(CanResetBranchAlarm(r, 91, count, DM), c.Expected);
  }
}

TEST_F(CardSupport, BranchAlarmResetRulePollsTheZonesWhenAsked) {
  KrnLogAOT.store(true);
  struct TCase {
    std::int32_t AutoCheck;
    std::uint32_t Options;
    std::int32_t Subtype;
    bool Polls;
  };
  for (const TCase c : {TCase{1, 0x2F, 5, true}, TCase{0, 0x2F, 5, false}, TCase{1, 0x6F, 5, false},
                        TCase{1, 0x2F, 411, false}}) {
    SCOPED_TRACE(c.AutoCheck * 1000 + c.Subtype);
    parAutoHandleAlarmsAfterLineFix.store(c.AutoCheck);
    KrnOptionFlags.store(c.Options);
    const std::size_t from = AotLog().size();
    TKrnMsgHandlerRec r = Msg(42, 7, 30, 0);
    r.OPSubtype = c.Subtype;
    std::int32_t count = 0;
    CanResetBranchAlarm(r, 0, count, DM);
    EXPECT_EQ(AotLog().substr(from).find("No armed zones(0)") != std::string::npos, c.Polls);
  }
}

TEST_F(CardSupport, RestoreCommandDisarmsOnlyWithoutAlarmedChildren) {
  NodeOf(kDevice)->ObjSubtype = 201;
  PutAlarm(51, kDeviceCard, kDevice, 5, 616);
  for (const bool alarmed : {true, false}) {
    SCOPED_TRACE(alarmed);
    NodeOf(kLoop2)->State = alarmed ? 25 : 2;
    TKrnMsgHandlerRec r = Msg(2, 7, 49, 0);
    r.OPSubtype = 201;
    r.IsOperatorCmdAnswer = true;
    r.QueryCmdCode = 9;
    EXPECT_EQ(TryDisarmAfterRestoreCmd(3, r, DM), !alarmed);
    EXPECT_EQ(+r.Cust_Status, alarmed ? 7 : 3);
    EXPECT_EQ(+r.Cust_StatusEx, alarmed ? 49 : 0);
    EXPECT_EQ(AlarmsIn(kDeviceCard, 5).size(), alarmed ? 1u : 0u);
  }
  TKrnMsgHandlerRec notRestore = Msg(2, 7, 49, 0);
  notRestore.OPSubtype = 201;
  notRestore.IsOperatorCmdAnswer = true;
  notRestore.QueryCmdCode = 4;
  EXPECT_FALSE(TryDisarmAfterRestoreCmd(3, notRestore, DM));
}

class PowerUp : public CardSupport {
 protected:
  static constexpr std::int32_t kLoop3 = 103;
  static constexpr std::int32_t kLoop3Card = 503;

  void SetUp() override {
    CardSupport::SetUp();
    AddAll({Node(kLoop3).Par(kDevice).Type(162).Sub(1).La(3).Cust(kLoop3Card)});
    AddCard(kLoop3Card);
    NodeOf(kLoop2)->ObjSubtype = 1;
    std::int32_t zone = 11;
    for (const std::int32_t id : {kLoop1, kLoop2, kLoop3}) {
      NodeOf(id)->isActive = 1;
      NodeOf(id)->ZONE_ID = zone++;
    }
    Take();
  }
  static void CardAt(std::int32_t Card, std::int32_t State, std::int32_t StateEx) {
    ASSERT_TRUE(kcusts.load()->Set_CustStates(Card, State, StateEx, false));
  }
};

TEST_F(PowerUp, ArmedZonesOfAMaskDeviceGetOneCommandWithTheirBits) {
  CardAt(kDeviceCard, 2, 0);
  CardAt(kLoop1Card, 2, 0);
  CardAt(kLoop2Card, 2, 6);
  CardAt(kLoop3Card, 2, 0);
  TKrnMsgHandlerRec r = Msg(33, 2, 0, 0);
  r.QardoType = 21;
  r.ShleifId = 0;
  RestoreOPStateAfterPowerUp(r, DM);
  const auto commands = CallsOf(Take().Calls, "KrnBuildAndRunCommand4");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[0], kDeviceCard);
  EXPECT_EQ(commands[0].Args[1], kDevice);
  EXPECT_EQ(commands[0].Args[2], 60);
  EXPECT_EQ(commands[0].Args[3], 0x05);
  EXPECT_EQ(+r.Mask, 0x05u);
}

TEST_F(PowerUp, ZonesOfAnotherKindGetTheirOwnCommands) {
  CardAt(kDeviceCard, 2, 0);
  CardAt(kLoop1Card, 2, 0);
  CardAt(kLoop2Card, 3, 0);
  CardAt(kLoop3Card, 2, 50);
  TKrnMsgHandlerRec r = Msg(33, 2, 0, 0);
  r.QardoType = 5;
  r.ShleifId = 0;
  RestoreOPStateAfterPowerUp(r, DM);
  const auto commands = CallsOf(Take().Calls, "KrnBuildAndRunCommand4");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[0], kLoop1Card);
  EXPECT_EQ(commands[0].Args[2], 60);
  EXPECT_EQ(commands[0].Args[3], 0);
}

TEST_F(PowerUp, NoArmedZoneSendsNothing) {
  CardAt(kDeviceCard, 2, 0);
  for (const std::int32_t card : {kLoop1Card, kLoop2Card, kLoop3Card}) CardAt(card, 3, 0);
  TKrnMsgHandlerRec r = Msg(33, 2, 0, 0);
  r.QardoType = 21;
  RestoreOPStateAfterPowerUp(r, DM);
  EXPECT_THAT(CallsOf(Take().Calls, "KrnBuildAndRunCommand4"), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::testing
