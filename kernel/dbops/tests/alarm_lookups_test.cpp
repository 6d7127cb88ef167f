#include "kernel/dbops/alarm_lookups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TAlarmRec LookupAlarm(std::uint32_t Id, std::int32_t Pot, std::int32_t ObjId, std::int32_t CustId,
                      std::int32_t Fact = 0) {
  TAlarmRec a{};
  a.id = Id;
  a.id_Glass = Pot;
  a.ObjId = ObjId;
  a.CustId = CustId;
  a.AlarmFact = Fact;
  a.AlarmStatus = 100 + static_cast<std::int32_t>(Id);
  return a;
}

class AlarmLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    ASSERT_TRUE(InitLocalAlarmsTable());
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    FreeLocalAlarmsTable();
    TakeQueuedKrnQueries();
    parLineFailAlarmsAsNew.store(false);
  }
  void Add(const TAlarmRec& A) { ASSERT_TRUE(LocalAlarmTable()->AddAlarm(A)); }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
};

TEST_F(AlarmLookups, CodesAttributesAndDevices) {
  Add(LookupAlarm(5, 2, 40, 30, 0x400));
  std::int32_t code = -1;
  std::int32_t attrs = -1;
  EXPECT_EQ(xGetAlarmIdAndEvCodeByCustID2(dm, 30, 2, code, attrs), 5U);
  EXPECT_EQ(code, 105);
  EXPECT_EQ(attrs, 0x400);
  EXPECT_EQ(xGetAlarmIdAndEvCodeByCustID(dm, 30, 3, code), 0U);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(xGetAlarmObjIdByAlarmId(dm, 5), 40);
  EXPECT_EQ(xGetAlarmObjIdByAlarmId(dm, 6), -1);
  std::int32_t cust = 0;
  std::int32_t pot = 0;
  EXPECT_TRUE(xGetAlarmParamsByAlarmId(dm, 5, cust, pot, code));
  EXPECT_EQ(cust, 30);
  EXPECT_EQ(pot, 2);
  EXPECT_FALSE(xGetAlarmParamsByAlarmId2(dm, 7, cust, pot, code, attrs));
  std::uint32_t spec = 9;
  EXPECT_TRUE(xGetSpecAlarmByType(dm, 30, 2, 0, spec));  // tagged with tag 0
  EXPECT_EQ(spec, 5U);
  std::vector<std::uint32_t> pot2;
  xGetAlarmsByGlassId(dm, 2, [&](const TAlarmRec& A) { pot2.push_back(std::uint32_t{A.id}); });
  EXPECT_THAT(pot2, ElementsAre(5));
}

TEST_F(AlarmLookups, AlarmedLoopPrefersTheOperativePot) {
  Add(LookupAlarm(5, 4, 41, 30));
  std::int32_t loop = 0;
  EXPECT_TRUE(xGetAlarmedShleif(dm, 30, loop, ""));
  EXPECT_EQ(loop, 41);
  Add(LookupAlarm(6, 2, 42, 30));
  EXPECT_TRUE(xGetAlarmedShleif(dm, 30, loop, ""));
  EXPECT_EQ(loop, 42);
  Add(LookupAlarm(7, 3, 43, 31));
  EXPECT_FALSE(xGetAlarmedShleif(dm, 31, loop, ""));
}

TEST_F(AlarmLookups, NewAlarmMark) {
  Add(LookupAlarm(5, 2, 40, 30));
  Add(LookupAlarm(6, 5, 41, 31, 0x400 | (3 << 16)));
  struct Case {
    std::int32_t cust, dev, pot, avp;
    std::uint32_t srcMask;
    bool checkFlag, asNew;
  };
  const std::vector<Case> cases = {
      {30, 0, 3, 0, 0, false, true},                   // no alarm of the card in pot 3
      {30, 0, 2, 0, 0, false, false},                  // the pot-2 alarm stands
      {31, 0, 5, 0x400 | (3 << 16), 0, false, false},  // same tag
      {31, 0, 5, 0x400 | (4 << 16), 0, false, true},   // another tag
      {0, 40, 2, 0, 0, false, false},                  // by device
      {30, 0, 3, 0, 1U << 1, false, false},            // the source pots hold the pot-2 alarm
      {0, 0, 3, 0, 0, false, false},
      {30, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    std::int32_t avp = c.avp;
    EXPECT_EQ(xCheckAlarmAsNewParam(dm, c.cust, c.dev, c.pot, avp, c.srcMask, c.checkFlag), c.asNew)
        << c.cust << "/" << c.dev << "/" << c.pot;
    EXPECT_EQ(avp, c.asNew ? c.avp | kAlarmViewNew : c.avp);
  }
  parLineFailAlarmsAsNew.store(true);
  std::int32_t avp = 0;
  EXPECT_FALSE(xCheckAlarmAsNewParam(dm, 30, 0, 3, avp, 0, true));
  EXPECT_TRUE(xCheckAlarmAsNewParam(dm, 30, 0, 3, avp, 0, false));
}

TEST_F(AlarmLookups, NoKeyboardAlarmsNoSingleAlarmMode) {
  std::uint32_t id = 7;
  EXPECT_FALSE(xGetKbdAlarm(dm, 1, 1, id));
  EXPECT_EQ(id, 7U);
  std::int32_t dev = 0;
  std::int32_t cust = 0;
  EXPECT_FALSE(xCheckSingleAlarmMode(dm, 1, dev, cust));
  EXPECT_EQ(dev, -1);
  EXPECT_EQ(cust, -1);
}

TEST_F(AlarmLookups, FewPotsRemovalQueuesOneDeleteOrNothing) {
  EXPECT_EQ(xRmAlaByCustIdFromFewPots(dm, 30, 1U << 1, false, 0), 0);
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  Add(LookupAlarm(5, 2, 40, 30));
  Add(LookupAlarm(6, 3, 40, 30));
  Add(LookupAlarm(7, 5, 40, 30));
  EXPECT_EQ(xRmAlaByCustIdFromFewPots(dm, 30, (1U << 1) | (1U << 2), false, 0), 2);
  const auto queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 1U);
  EXPECT_EQ(queued[0].Sql, "delete from alarms where id in (5,6)");
  EXPECT_EQ(LocalAlarmTable()->AllAlarmCount(), 1);
}

TEST_F(AlarmLookups, LongIdListsAreDeletedInPieces) {
  for (std::uint32_t id = 1; id <= 1600; ++id) Add(LookupAlarm(id, 2, 40, 30));
  EXPECT_EQ(xRmAlaByCustIdFromFewPots(dm, 30, 1U << 1, false, 0), 1600);
  const auto queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 2U);
  EXPECT_EQ(queued[0].Sql.rfind("delete from alarms where id in (1,2,", 0), 0U);
  EXPECT_EQ(queued[1].Sql.rfind("delete from alarms where id in (1501,", 0), 0U);
  EXPECT_EQ(queued[1].Sql.substr(queued[1].Sql.size() - 6), ",1600)");
}

}  // namespace
}  // namespace qardoa::krn
