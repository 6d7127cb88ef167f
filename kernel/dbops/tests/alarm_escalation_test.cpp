#include "kernel/dbops/alarm_escalation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/dbops/tests/dbops_time_fixture.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn::alarm_escalation_test {
namespace {

using testing::Dec;
using testing::Node;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::int32_t kDev = 40;
constexpr std::int32_t kCard = 30;
constexpr TDateTime kMinute = 1.0 / 1440;

class AlarmEscalation : public testing::TimeFixture {
 protected:
  void SetUp() override {
    TimeFixture::SetUp();
    ASSERT_TRUE(InitLocalAlarmsTable());
    testing::UseLocalEventIds();
    fSavedApp = KrnAppObjId.exchange(5);
    ASSERT_NE(AddWith(Node(kDev).Cust(kCard).Flags(1), [](TKrnConfigTreeNodeRec2& R) { R.state_hw = 2; }), nullptr);
  }
  void TearDown() override {
    KrnAppObjId.store(fSavedApp);
    testing::DropLocalEventIds();
    FreeLocalAlarmsTable();
    TimeFixture::TearDown();
  }
  static void CardIn(std::int32_t State, std::int32_t StateEx) {
    Card(kCard, [&](TKrnCustRec& C) {
      C.CustStatus = State;
      C.CustStatusEx = StateEx;
    });
  }
  static void Standing(std::uint32_t Id, std::int32_t Pot, std::int32_t Status, double MinutesAgo,
                       std::int32_t Fact = 0) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = Pot;
    a.ObjId = kDev;
    a.CustId = kCard;
    a.AlarmStatus = Status;
    a.AlarmFact = Fact;
    a.AlarmDate = KrnNow() - MinutesAgo * kMinute;
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  }
  // pot:status:fact of the standing alarms.
  static std::vector<std::string> Alarms() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    std::vector<std::string> out;
    for (const TAlarmRec& a : all) out.push_back(Format("%d:%d:%X", a.id_Glass, a.AlarmStatus, a.AlarmFact));
    return out;
  }
  static std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const TPendingCall& e : testing::TakeTapeEvents())
      out.push_back(Format("%d:%d:%X:%s", static_cast<int>(e.Args[2]), static_cast<int>(e.Args[1]),
                           static_cast<unsigned>(e.Args[4]), e.Text.c_str()));
    return out;
  }
  static std::pair<std::int32_t, std::int32_t> CardState() {
    const PKrnCustRec c = kcusts.load()->Get_CustById(kCard);
    return {c->CustStatus, c->CustStatusEx};
  }

 private:
  std::int32_t fSavedApp = 0;
};

struct TArmRequestCase {
  const char* Name;
  std::int32_t Status;
  double MinutesAgo;
  std::int32_t CardState, CardStateEx;
  bool DoSetAlarm;
  std::vector<std::string> After;
  bool Escalated;
};

class ArmRequests : public AlarmEscalation, public ::testing::WithParamInterface<TArmRequestCase> {};

TEST_P(ArmRequests, BecomeAlarmsOnlyForCardsStillDisarmed) {
  const TArmRequestCase& c = GetParam();
  CardIn(c.CardState, c.CardStateEx);
  Standing(900, 6, c.Status, c.MinutesAgo);
  xDoCheckArmReqPot(dm, 600, c.DoSetAlarm);
  EXPECT_EQ(Alarms(), c.After);
  if (c.Escalated) {
    EXPECT_THAT(Events(), ElementsAre("607:5:204000:"));
    EXPECT_EQ(CardState(), std::make_pair(7, 27));
  } else {
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_EQ(CardState().first, c.CardState);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArmRequests,
    ::testing::Values(TArmRequestCase{"ScheduleAlarm317", 317, 20, 3, 0, false, {"6:317:0"}, false},
                      TArmRequestCase{"ScheduleAlarm318", 318, 20, 3, 0, true, {"6:318:0"}, false},
                      TArmRequestCase{"ArmedByNow", 100, 20, 2, 0, false, {}, false},
                      TArmRequestCase{"StillDisarmed", 100, 20, 3, 0, false, {"2:607:4"}, true},
                      TArmRequestCase{"YoungRequest", 100, 5, 3, 9, false, {"6:100:0"}, false},
                      TArmRequestCase{"YoungNotArmedAsked", 100, 5, 3, 9, true, {"2:607:4"}, true},
                      TArmRequestCase{"YoungOtherStateAsked", 100, 5, 3, 0, true, {"6:100:0"}, false}),
    [](const ::testing::TestParamInfo<TArmRequestCase>& I) { return std::string(I.param.Name); });

TEST_F(AlarmEscalation, StaleOperativeAlarmsOfTheStateAreCleared) {
  CardIn(7, 30);
  Standing(900, 2, 512, 20);
  EXPECT_EQ(xDoRefreshAlarms(dm, 31, 600), 0);
  EXPECT_EQ(Alarms(), std::vector<std::string>{"2:512:0"});
  EXPECT_EQ(xDoRefreshAlarms(dm, 30, 1800), 0);
  EXPECT_EQ(Alarms(), std::vector<std::string>{"2:512:0"});
  EXPECT_EQ(xDoRefreshAlarms(dm, 30, 600), 0);
  EXPECT_THAT(Alarms(), IsEmpty());
  EXPECT_EQ(CardState(), std::make_pair(2, 0));
  TKrnConfigTreeNodeRec2 n{};
  ASSERT_TRUE(cache->Get_ObjectById2(kDev, &n, "test"));
  const std::int32_t state = n.State;
  EXPECT_EQ(state, 2);
}

TEST_F(AlarmEscalation, ClearingASimErrorWithoutItsBitsChangesNothing) {
  CardIn(2, 140);
  Standing(900, 14, 137, 1, kAlarmFactTagged | (3 << 16));
  ClearSIMError(dm, kDev);
  EXPECT_EQ(Alarms().size(), 1u);
  EXPECT_EQ(CardState(), std::make_pair(2, 140));
  cache->iGet_ObjectById(kDev)->DevChnPriority = 0x800001;
  ClearSIMError(dm, kDev);
  EXPECT_THAT(Alarms(), IsEmpty());
  EXPECT_EQ(CardState(), std::make_pair(2, 0));
  const std::int32_t priority = cache->iGet_ObjectById(kDev)->DevChnPriority;
  EXPECT_EQ(priority, 1);
}

TEST_F(AlarmEscalation, ATroubledCardBecomesAnAlarmAfterThePoll) {
  CardIn(2, 6);
  Standing(900, 1, 14, 1);
  xSetAlarmOnTroubleCusts(dm, kCard, false, "Опрос", false);
  EXPECT_THAT(Events(), ElementsAre("512:5:104000:Опрос"));
  EXPECT_EQ(Alarms(), std::vector<std::string>{"2:512:0"});
  EXPECT_EQ(CardState(), std::make_pair(7, 56));
}

TEST_F(AlarmEscalation, AnUntroubledCardStays) {
  CardIn(2, 0);
  xSetAlarmOnTroubleCusts(dm, kCard, true, "Опрос", true);
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_THAT(Alarms(), IsEmpty());
}


// A message after a missed test: a panel whose loops are armed again leaves its alarm; one
// without loops keeps it, marked as answered.
TEST_F(AlarmEscalation, ALateTestMessage) {
  CardIn(7, 0);
  Standing(900, 3, 460, 10);
  ASSERT_NE(AddWith(Node(41).Par(kDev).Type(162).Sub(1).Flags(1), [](TKrnConfigTreeNodeRec2& R) { R.State = 2; }),
            nullptr);
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = kDev;
  mhr.OPType = 157;
  mhr.cust_id = kCard;
  mhr.MsgCode = 5;
  xUpdateAlarmNoTestMsg(dm, mhr);
  EXPECT_THAT(Alarms(), IsEmpty());
  EXPECT_EQ(CardState(), std::make_pair(2, 0));
  EXPECT_THAT(Events(), ElementsAre("482:5:40400:после пропуска теста"));
  const std::uint32_t eventId = mhr.EventId;
  EXPECT_EQ(eventId, testing::LastTakenTapeEventId());

  ASSERT_NE(Add(Node(42).Cust(31).Flags(1)), nullptr);
  Card(31, [](TKrnCustRec& C) { C.CustStatus = 7; });
  TAlarmRec a{};
  a.id = 901;
  a.id_Glass = 3;
  a.ObjId = 42;
  a.CustId = 31;
  a.AlarmStatus = 460;
  a.AlarmDate = KrnNow();
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  mhr.OP_id = 42;
  mhr.cust_id = 31;
  mhr.Cust_Status = 2;
  mhr.Cust_StatusEx = 0;
  mhr.ComDevId = 77;
  mhr.MsgCode = 322;
  xUpdateAlarmNoTestMsg(dm, mhr);
  EXPECT_EQ(Alarms(), std::vector<std::string>{"3:482:1"});
  EXPECT_EQ(kcusts.load()->Get_CustById(31)->CustStatus, 2);
  EXPECT_THAT(Events(), IsEmpty());
}

// A failed direction behind device kDev: loops 41 and 42 of cards 31 and 32, the fire loop 43
// of the device's own card and partition 44 with card 33, every card armed.
class DirectionFailure : public AlarmEscalation {
 protected:
  void SetUp() override {
    AlarmEscalation::SetUp();
    fSavedDamage = parDamage2Alarm.exchange(true);
    const auto armed = [](TKrnConfigTreeNodeRec2& R) { R.State = 2; };
    for (const auto& [id, card] : {std::pair{41, 31}, std::pair{42, 32}, std::pair{43, kCard}}) {
      ASSERT_NE(AddWith(Node(id).Par(kDev).Type(162).Sub(id == 43 ? 3 : 1).Cust(card).Flags(1), armed), nullptr);
    }
    ASSERT_NE(AddWith(Node(44).Par(kDev).Type(157).Sub(1).Cust(33).Flags(1), armed), nullptr);
    for (const std::int32_t card : {31, 32, 33}) Card(card, [](TKrnCustRec& C) { C.CustStatus = 2; });
    CardIn(2, 0);
  }
  void TearDown() override {
    parDamage2Alarm.store(fSavedDamage);
    AlarmEscalation::TearDown();
  }
  void Drop(std::int32_t Id) { ASSERT_TRUE(cache->DelObject(Id, "test", "test")); }
  static TKrnMsgHandlerRec Failure() {
    TKrnMsgHandlerRec m{};
    m.OP_id = kDev;
    m.OPType = 157;
    m.cust_id = kCard;
    m.Cust_Status = 2;
    m.Cust_StatusEx = 30;
    m.EventCode = 433;
    m.MsgId = -1;
    m.ZoneCount = 1;
    m.ShleifCount = 3;
    return m;
  }
  // pot:status:object:card of the standing alarms.
  static std::vector<std::string> Raised() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    std::vector<std::string> out;
    for (const TAlarmRec& a : all) out.push_back(Format("%d:%d:%d:%d", a.id_Glass, a.AlarmStatus, a.ObjId, a.CustId));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::pair<std::int32_t, std::int32_t> NodeState(std::int32_t Id) {
    TKrnConfigTreeNodeRec2 n{};
    EXPECT_TRUE(cache->Get_ObjectById2(Id, &n, "test"));
    const std::int32_t state = n.State, stateEx = n.state_ex;
    return {state, stateEx};
  }
  static std::pair<std::int32_t, std::int32_t> StateOf(std::int32_t Card) {
    const PKrnCustRec c = kcusts.load()->Get_CustById(Card);
    return {c->CustStatus, c->CustStatusEx};
  }

 private:
  bool fSavedDamage = true;
};

TEST_F(DirectionFailure, WithTheParameterOffOnlyExtendedStatesChange) {
  parDamage2Alarm = false;
  TKrnMsgHandlerRec m = Failure();
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0, 0), 0);
  EXPECT_THAT(Raised(), IsEmpty());
  EXPECT_THAT(Events(), IsEmpty());
  for (const std::int32_t id : {41, 42, 44}) EXPECT_EQ(NodeState(id), std::make_pair(2, 30)) << id;
  for (const std::int32_t card : {31, 32, 33, kCard}) EXPECT_EQ(StateOf(card).first, 2) << card;
}

TEST_F(DirectionFailure, ALoopOfAnotherArmedCardGetsItsOwnAlarm) {
  Drop(42);
  TKrnMsgHandlerRec m = Failure();
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0, 0), 2);
  EXPECT_EQ(Raised(), (std::vector<std::string>{"2:433:41:31", "2:433:44:33"}));
  EXPECT_THAT(Events(), ElementsAre("433:5:44000:", "433:5:44000:"));
  EXPECT_EQ(+m.LoggedEventCount, 2);
  EXPECT_EQ(NodeState(41), std::make_pair(7, 30));
  EXPECT_EQ(StateOf(31), std::make_pair(7, 30));
  EXPECT_EQ(StateOf(33), std::make_pair(7, 30));
  // The raised loop of another owner keeps the device's own card out of alarm.
  EXPECT_EQ(StateOf(kCard), std::make_pair(2, 0));
}

TEST_F(DirectionFailure, TwoLoopsOfOtherOwnersSetTheCardBackToArmed) {
  Drop(44);
  CardIn(7, 30);
  TKrnMsgHandlerRec m = Failure();
  m.Cust_Status = 7;
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0x01, 0), 2);
  EXPECT_EQ(Raised(), (std::vector<std::string>{"2:433:41:31", "2:433:42:32"}));
  EXPECT_EQ(StateOf(kCard), std::make_pair(2, 0));
  EXPECT_EQ(NodeState(kDev).first, 2);
}

TEST_F(DirectionFailure, AnOperativeAlarmKeepsTheCardInAlarm) {
  Drop(44);
  CardIn(7, 30);
  Standing(900, 2, 512, 1);
  TKrnMsgHandlerRec m = Failure();
  m.Cust_Status = 7;
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0x01, 0), 2);
  EXPECT_EQ(StateOf(kCard), std::make_pair(7, 30));
  // Without bit 0x01 the card is left as it was as well.
  CardIn(7, 30);
  ASSERT_TRUE(LocalAlarmTable()->DeleteAlarmById(900));
  TKrnMsgHandlerRec again = Failure();
  again.Cust_Status = 7;
  xSetAlarmOnArmedZones(dm, again, 0, 0);
  EXPECT_EQ(StateOf(kCard), std::make_pair(7, 30));
}

TEST_F(DirectionFailure, AChannelDeviceWithAnArmedFireLoopGoesToAlarm) {
  for (const std::int32_t id : {41, 42, 44}) Drop(id);
  TKrnMsgHandlerRec m = Failure();
  m.QardoType = 24;
  m.Cust_StatusEx = 0;
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0, 0), 1);
  EXPECT_EQ(Raised(), std::vector<std::string>{"2:433:40:30"});
  EXPECT_THAT(Events(), ElementsAre("433:5:44000:"));
  EXPECT_EQ(+m.EventId, testing::LastTakenTapeEventId());
  EXPECT_EQ(StateOf(kCard), std::make_pair(7, 30));
  EXPECT_EQ(NodeState(43).first, 7);
  EXPECT_EQ(NodeState(kDev).first, 7);
}

TEST_F(DirectionFailure, AnOrdinaryDeviceWithADisarmedFireLoopNamesTheCount) {
  for (const std::int32_t id : {41, 42, 44}) Drop(id);
  CardIn(3, 0);
  TKrnMsgHandlerRec m = Failure();
  m.Cust_Status = 3;
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0, 0), 0);
  // A top-level panel raises nothing itself, but its event and card state are written.
  EXPECT_THAT(Raised(), IsEmpty());
  EXPECT_THAT(Events(), ElementsAre("433:5:44000:TC/ПС - 1"));
  EXPECT_EQ(StateOf(kCard), std::make_pair(7, 30));
  EXPECT_EQ(NodeState(43).first, 7);
}

struct TSingleDeviceCase {
  const char* Name;
  std::int32_t CardState;
  std::int32_t ActionMode;
  std::int32_t Result;
  std::vector<std::string> After;
};

class SingleDevice : public AlarmEscalation, public ::testing::WithParamInterface<TSingleDeviceCase> {};

TEST_P(SingleDevice, RaisesOnlyWhenTheDeviceIsArmed) {
  const TSingleDeviceCase& c = GetParam();
  // A childless panel of this model is armed exactly when its card is.
  cache->iGet_ObjectById(kDev)->ObjSubtype = 411;
  CardIn(c.CardState, 0);
  TKrnMsgHandlerRec m{};
  m.OP_id = kDev;
  m.cust_id = kCard;
  m.Cust_StatusEx = 6;
  m.EventCode = 130;
  m.EventClass = 0x40000;
  m.ComDevId = 77;
  EXPECT_EQ(xSetAlarmOnArmedZones(dm, m, 0, c.ActionMode), c.Result);
  EXPECT_EQ(Alarms(), c.After);
  if (c.Result > 0) {
    EXPECT_THAT(Events(), ElementsAre("130:77:40000:"));
    EXPECT_EQ(CardState(), std::make_pair(7, 6));
    EXPECT_EQ(+m.LoggedEventCount, 1);
  } else {
    EXPECT_THAT(Events(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleDevice,
    ::testing::Values(TSingleDeviceCase{"Disarmed", 3, 0x09, -1, {}},
                      TSingleDeviceCase{"ArmedPot3", 2, 0x09, 1, {"3:130:0"}},
                      TSingleDeviceCase{"ArmedPot2", 2, 0x19, 1, {"2:130:0"}}),
    [](const ::testing::TestParamInfo<TSingleDeviceCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace qardoa::krn::alarm_escalation_test
