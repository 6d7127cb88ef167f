// The read operations of the reaction-alarm cache and the event-reference move.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/testing/test_files.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/tests/reaction_fixture.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<std::uint32_t> AlarmsOf(const T3I64A& List) {
  std::vector<std::uint32_t> ids;
  for (const auto& e : List) ids.push_back(static_cast<std::uint32_t>(e.I0));
  return ids;
}

class ReactQueries : public testing::ReactTest {
 protected:
  void SetUp() override {
    ReactTest::SetUp();
    Execs().Add(280, 11, 1, "Экипаж 11");
    Execs().Add(280, 12, 1, "Экипаж 12");
    Execs().Add(360, 21, 1, "Организация 21");
  }
};

TEST_F(ReactQueries, RuleATakesOnlyTheMobileObjectsOfTheDeviceRuleBAlsoTheObjectsOwn) {
  ASSERT_TRUE(Call(11, 0, 100, 200));                      // 5000
  ASSERT_TRUE(Call(11, 0, kMobileObjectCard, 300));        // 5001
  ASSERT_TRUE(Call(11, 0, kMobileObjectCard, 301));        // 5002
  T3I64A list;
  ASSERT_TRUE(Alarms().GetAllAlarmByCustIdAndDeviceId(kMobileObjectCard, 300, list, false, true, false));
  EXPECT_THAT(AlarmsOf(list), ElementsAre(5001u));
  ASSERT_TRUE(Alarms().GetAllAlarmByCustIdAndDeviceId(100, 999, list, false, true, false));
  EXPECT_THAT(AlarmsOf(list), ElementsAre(5000u));
  EXPECT_EQ(+list[0].I1, 11);
  EXPECT_EQ(+list[0].I2, 280);
  // Rule B: the card's alarm and the mobile-object alarm of the object.
  std::int32_t state = -1, action = -1;
  std::uint32_t alarm = 0;
  ASSERT_TRUE(Alarms().GetLatestAlarmActionInfo2(100, 300, state, action, alarm));
  EXPECT_EQ(alarm, 5001u);
  ASSERT_TRUE(Alarms().GetLatestAlarmActionInfo2(100, 999, state, action, alarm));
  EXPECT_EQ(alarm, 5000u);
  EXPECT_EQ(action, 780);
  // A mobile object's card alone does not match the other mobile objects.
  ASSERT_TRUE(Alarms().GetLatestAlarmActionInfo2(kMobileObjectCard, 300, state, action, alarm));
  EXPECT_EQ(alarm, 5001u);
  alarm = 77;
  EXPECT_FALSE(Alarms().GetLatestAlarmActionInfo2(kMobileObjectCard, 999, state, action, alarm));
  EXPECT_EQ(alarm, 77u);
}

TEST_F(ReactQueries, KindFlagsFilterAndBothFalseGiveNothing) {
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(21, 5000));
  T3I64A list;
  EXPECT_FALSE(Alarms().GetAllAlarmByCustIdAndDeviceId(100, 200, list, false, false, false));
  EXPECT_THAT(list, IsEmpty());
  ASSERT_TRUE(Alarms().GetAllAlarmByCustIdAndDeviceId(100, 200, list, true, false, false));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(+list[0].I1, 21);
  ASSERT_TRUE(Alarms().GetAllAlarmByCustIdAndDeviceId(100, 200, list, true, true, false));
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(ReactQueries, TheFourValueFormGivesTheNewestActionOrZero) {
  ASSERT_TRUE(Call(11));
  fDb.addOk = false;  // the second executor stays without actions
  ASSERT_TRUE(Call(12, 5000));
  ASSERT_TRUE(Act(5000, 11, 783));
  T4IA list;
  ASSERT_TRUE(Alarms().GetAllAlarmByCustIdAndDeviceId(100, 200, list, false, true, false));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(+list[0].I3, 783);
  EXPECT_EQ(+list[1].I1, 12);
  EXPECT_EQ(+list[1].I3, 0);
}

TEST_F(ReactQueries, ExecutorSearchWithTheIgnoreFlagSkipsAClosedOne) {
  ASSERT_TRUE(Call(11));         // 5000
  ASSERT_TRUE(Call(11, 5000));   // 5001, a new alarm of the same card
  ASSERT_TRUE(Call(12));         // 5002
  fDb.archiveOk = false;
  ASSERT_TRUE(Act(5000, 11, 1012, 3));
  EXPECT_EQ(Alarms().GetAlarmIdByCustIdAndDeviceIdAndExecId(100, 200, 11, false), 5000u);
  EXPECT_EQ(Alarms().GetAlarmIdByCustIdAndDeviceIdAndExecId(100, 200, 11, true), 5001u);
  ASSERT_TRUE(Act(5001, 11, 1012, 3));
  EXPECT_EQ(Alarms().GetAlarmIdByCustIdAndDeviceIdAndExecId(100, 200, 11, true), 0u);
  EXPECT_EQ(Alarms().GetAlarmIdByCustIdAndDeviceIdAndExecId(100, 200, 12, true), 5002u);
}

TEST_F(ReactQueries, LatestActionInfoOfACalledCrewAndOfItsActions) {
  fDb.addOk = false;  // called, nothing recorded yet
  ASSERT_TRUE(Call(11));
  std::string ev, aux, name;
  ASSERT_TRUE(Alarms().GetLatestAlarmActionInfo(100, 200, ev, aux, name, false));
  EXPECT_EQ(name, "Экипаж 11");
  EXPECT_EQ(ev, "Отрабатывается вызов ГЗ");
  EXPECT_EQ(aux, "");
  fDb.addOk = true;
  ASSERT_TRUE(Call(21));  // 5001, newer
  ASSERT_TRUE(Act(5001, 21, 1004, 3, "на месте"));
  ASSERT_TRUE(Alarms().GetLatestAlarmActionInfo(100, 200, ev, aux, name, false));
  EXPECT_EQ(name, "Организация 21");
  EXPECT_EQ(ev, KrnEventCodeToStr(1004));
  EXPECT_EQ(aux, "на месте");
  ASSERT_TRUE(Act(5001, 21, 1010, 3));
  EXPECT_FALSE(Alarms().GetLatestAlarmActionInfo(100, 200, ev, aux, name, true));
  EXPECT_EQ(name, "");
}

TEST_F(ReactQueries, SourceAlarmSearchFollowsRecordedEvents) {
  ASSERT_TRUE(Call(11));  // 5000 with event 9000
  T3I64A list;
  EXPECT_FALSE(Alarms().TryToFindSourceAlarmId(0, list));
  ASSERT_TRUE(Alarms().TryToFindSourceAlarmId(9000, list));
  EXPECT_THAT(AlarmsOf(list), ElementsAre(5000u));
  ASSERT_TRUE(Alarms().TryToFindSourceAlarmId(5000, list));
  std::uint32_t src = 1;
  EXPECT_FALSE(Alarms().TryToFindSourceAlarmId(0, 100, 0, src));
  EXPECT_EQ(src, 0u);
  ASSERT_TRUE(Alarms().TryToFindSourceAlarmId(9000, 100, 0, src));
  EXPECT_EQ(src, 5000u);
  EXPECT_FALSE(Alarms().TryToFindSourceAlarmId(9000, 101, 0, src));
  EXPECT_FALSE(Alarms().TryToFindSourceAlarmId(9000, 0, 201, src));
  Tabu events;
  ASSERT_TRUE(Alarms().TryToFindLatestAlarm(5000, events));
  EXPECT_THAT(events, ElementsAre(9000u));
  EXPECT_FALSE(Alarms().TryToFindLatestAlarm(4000, events));
}

TEST_F(ReactQueries, TryUpdateLastEventIdMovesTheNewestActionAfterTheLock) {
  ASSERT_TRUE(Call(11));                     // 780 with event 9000
  ASSERT_TRUE(Act(5000, 11, 783, 3));        // event 9001
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
  const bool ok = Alarms().TryUpdateLastEventId(9000, 9500, 0, [&](std::uint32_t A, std::uint32_t E) {
    // The lock is free again: a query from the callback answers.
    EXPECT_TRUE(Alarms().Get(5000));
    calls.emplace_back(A, E);
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_THAT(calls, ElementsAre(std::make_pair(5000u, 9500u)));
  const auto exec = Alarms().GetAlarmExec(5000, 11);
  EXPECT_EQ(+exec->actions[0].idEvent, 9000u);
  EXPECT_EQ(+exec->actions[1].idEvent, 9500u);
  EXPECT_FALSE(Alarms().TryUpdateLastEventId(1234, 9600, 0, [](std::uint32_t, std::uint32_t) { return true; }));
  EXPECT_FALSE(Alarms().TryUpdateLastEventId(0, 9600, 0, [](std::uint32_t, std::uint32_t) { return true; }));
}

TEST_F(ReactQueries, AlarmsOfAnExecutorAndTheCrewLinksOfTheWebClients) {
  ASSERT_TRUE(Call(11, 0, 100, 200));
  ASSERT_TRUE(Call(11, 0, kMobileObjectCard, 300));
  ASSERT_TRUE(Call(12, 0, 101, 201));
  T3I64A list;
  ASSERT_TRUE(Alarms().GetAllAlarmByExecId(11, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(+list[1].I1, kMobileObjectCard);
  EXPECT_EQ(+list[1].I2, 300);
  EXPECT_FALSE(Alarms().GetAllAlarmByExecId(99, list));
  fDb.archiveOk = false;
  ASSERT_TRUE(Act(5002, 12, 1012, 3));
  TArrReactInfoAlarm links;
  ASSERT_TRUE(Alarms().GetAllAlarmreacts4MpoWeb("test", links));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(+links[0].idAlarm, 5000u);
  Execs().UpdateYxolIdent(11, "KIT");
  ASSERT_TRUE(Alarms().GetAllCustByYxolIdent("KIT", links));
  EXPECT_EQ(links.size(), 2u);
  EXPECT_FALSE(Alarms().GetAllCustByYxolIdent("", links));
}

TEST_F(ReactQueries, ProcessRunsForOneAlarmOrAllInIdOrder) {
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(12));
  std::vector<std::uint32_t> seen;
  Alarms().ProcessAlarmreacts("test", [&](const TAlarmreact& A) { seen.push_back(A.idAlarm); }, 0);
  EXPECT_THAT(seen, ElementsAre(5000u, 5001u));
  seen.clear();
  Alarms().ProcessAlarmreacts("test", [&](const TAlarmreact& A) {
    seen.push_back(A.idAlarm);
    EXPECT_TRUE(Alarms().GetAlarmExec(A.idAlarm, 12));  // a read inside the walk
  }, 5001);
  EXPECT_THAT(seen, ElementsAre(5001u));
}

TEST_F(ReactQueries, TheCardDumpWritesHeaderAlarmsAndFooter) {
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Act(5000, 11, 783, 3, "прибыл"));
  EXPECT_FALSE(Alarms().DoLogAllAlarmActionInfo(100, "0042", "ReactDump"));
  EXPECT_FALSE(Alarms().DoLogAllAlarmActionInfo(555, "0555", "ReactDump"));
  const std::string text = test::ReadFile(GetDatedLogFileName("ReactDump", "log", Now()));
  EXPECT_THAT(text, HasSubstr(">>>>>> №0042 "));
  EXPECT_THAT(text, HasSubstr(" idAlarm=5000, \""));
  EXPECT_THAT(text, HasSubstr(",dtOffset=180,count(PAlarmreactExec)=1"));
  EXPECT_THAT(text, HasSubstr("  idExec=11,typeExec=280,state:=400,idRecord=0,Count(TAlarmreactExecAct)=2"));
  EXPECT_THAT(text, HasSubstr("    IsActibe=1,execType=280,name=\"Экипаж 11\",state=\"\",yxolIdent=\"\""));
  EXPECT_THAT(text, HasSubstr(",act=\"" + KrnEventCodeToStr(783) + "\",com=\"прибыл\",dtOffset=180,idOper=7"));
  EXPECT_THAT(text, HasSubstr("<<<<<< №0555 "));
  const std::size_t second = text.find(">>>>>> №0555");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("idAlarm=", second), std::string::npos);
}

}  // namespace
}  // namespace qardoa::krn
