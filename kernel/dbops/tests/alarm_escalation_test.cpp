#include "kernel/dbops/alarm_escalation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/dbops/tests/dbops_time_fixture.h"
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

}  // namespace
}  // namespace qardoa::krn::alarm_escalation_test
