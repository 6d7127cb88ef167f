// The hung-trigger test of the alarm distribution thread: pot-1 triggers that outlive their
// limit become pot-2 alarms, on real object, card and alarm tables with a clock of the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/request_table.h"
#include "kernel/alarms/tests/tables_fixture.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/buffer_broadcast.h"

namespace qardoa::krn::hung_trigger_test {
namespace {

using ::testing::HasSubstr;

constexpr TDateTime kHungNow = 46005.5;
constexpr TDateTime kMinute = 1.0 / 1440;
constexpr std::int32_t kPanel = 40;
constexpr std::int32_t kCard = 30;

class HungTriggers : public testing::CacheTest {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    MakeCache();
    kc.store(cache.get());
    InitKrnCustsCache(16, 1);
    KrnSetManualClock(kHungNow);
    ASSERT_TRUE(InitLocalAlarmsTable());
    ASSERT_TRUE(InitLocalReqTable());
    testing::UseLocalEventIds();
    fSavedApp = KrnAppObjId.exchange(5);
    fSavedThreadLog = KrnLogThreadInfo.exchange(true);
    main = std::make_unique<TDM_44>("/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "mdm");
    handler = std::make_unique<TKrnAlarmsHandler>(
        *main, nullptr,
        [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
           const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); });
    ASSERT_NE(Add(testing::Node(kPanel).Cust(kCard).Flags(1)), nullptr);
    Card(kCard, 0);
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    handler.reset();
    KrnAppObjId.store(fSavedApp);
    KrnLogThreadInfo.store(fSavedThreadLog);
    testing::DropLocalEventIds();
    FreeLocalAlarmsTable();
    FreeLocalReqTable();
    DoneKrnCustsCache();
    kc.store(nullptr);
    KrnUseSystemClock();
    TakeQueuedKrnQueries();
    TakeSentClientBuffers();
  }

  static void Card(std::int32_t Id, std::int32_t StateEx) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    c.CustStatus = 2;
    c.CustStatusEx = StateEx;
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }
  static void Trigger(std::uint32_t Id, std::int32_t ObjId, std::int32_t CustId, double MinutesAgo) {
    TAlarmRec a = testing::Alarm(Id, 1, ObjId, CustId);
    a.AlarmDate = KrnNow() - MinutesAgo * kMinute;
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  }
  static std::vector<std::string> Standing() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    std::vector<std::string> out;
    for (const TAlarmRec& a : all) out.push_back(Format("%d:%d:%d:%d", a.id_Glass, a.ObjId, a.CustId, a.AlarmStatus));
    return out;
  }
  static std::int32_t CardState(std::int32_t Id) {
    std::int32_t s = 0, ex = 0, tz = 0;
    TDateTime at = 0;
    kcusts.load()->Get_CustStatesWithTZ(Id, s, ex, tz, at);
    return s;
  }
  // The thread's next cycle, a minute after the last test.
  void Cycle() {
    KrnAdvanceClock(61000);
    handler->DoCycle();
  }

  std::unique_ptr<TDM_44> main;
  std::unique_ptr<TKrnAlarmsHandler> handler;

 private:
  std::int32_t fSavedApp = 0;
  bool fSavedThreadLog = false;
};

TEST_F(HungTriggers, ATriggerOlderThanTwoMinutesBecomesAnOperativeAlarm) {
  Trigger(900, kPanel, kCard, 2.1);
  handler->DoCycle();

  const std::vector<TPendingCall> events = testing::TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  const TPendingCall& e = events[0];
  EXPECT_EQ(e.Args, (std::vector<std::int64_t>{kPanel, 5, 512, 0x0BADDEAD, 0x44000, kCard, -1}));
  EXPECT_EQ(e.Text, "Зависшая сработка");
  // The new alarm carries the event's id.
  std::vector<TAlarmRec> all;
  LocalAlarmTable()->GeAllAlarms(all);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id_Glass, 2);
  EXPECT_EQ(all[0].AlarmStatus, 512);
  EXPECT_EQ(all[0].ObjId, kPanel);
  EXPECT_EQ(all[0].CustId, kCard);
  EXPECT_EQ(all[0].id, testing::LastTakenTapeEventId());
  TKrnConfigTreeNodeRec2 node{};
  ASSERT_TRUE(cache->Get_ObjectById2(kPanel, &node, "test"));
  const std::int32_t state = node.State, hw = node.state_hw;
  EXPECT_EQ(state, 7);
  EXPECT_EQ(hw, 7);
  EXPECT_EQ(CardState(kCard), 7);
  EXPECT_THAT(test::ReadFile(GetDatedLogFileName("thread", "log", -1)),
              HasSubstr("   Всего сработок(зависших) в БД  1(1)"));
}

TEST_F(HungTriggers, AYoungTriggerStays) {
  Trigger(900, kPanel, kCard, 1.9);
  handler->DoCycle();
  EXPECT_EQ(Standing(), (std::vector<std::string>{"1:40:30:14"}));
  EXPECT_TRUE(testing::TakeTapeEvents().empty());
}

// An open door gives the trigger five minutes: the card's own, or that of the door loop of
// a panel with bit 0x08 of its NMTWS, when the card's loop is an ordinary guard loop.
TEST_F(HungTriggers, AnOpenDoorGivesFiveMinutes) {
  kcusts.load()->Get_CustById(kCard)->CustStatusEx = 50;
  Trigger(900, kPanel, kCard, 3);
  handler->DoCycle();
  EXPECT_EQ(Standing(), (std::vector<std::string>{"1:40:30:14"}));
  Cycle();  // 4 minutes
  EXPECT_EQ(Standing(), (std::vector<std::string>{"1:40:30:14"}));
  Cycle();  // 5 minutes and 2 seconds
  EXPECT_EQ(Standing().size(), 1u);
  EXPECT_EQ(Standing()[0].substr(0, 2), "2:");
}

TEST_F(HungTriggers, TheDoorLoopOfTheParentPanelCounts) {
  constexpr std::int32_t kDoorPanel = 50, kLoop = 51, kDoor = 52, kLoopCard = 60, kDoorCard = 61;
  ASSERT_NE(AddWith(testing::Node(kDoorPanel).Flags(1), [](TKrnConfigTreeNodeRec2& R) { R.ObjInfo.LayoutA.NMTWS = 0x08; }),
            nullptr);
  ASSERT_NE(Add(testing::Node(kLoop).Par(kDoorPanel).Type(162).Sub(1).Cust(kLoopCard).Flags(1)), nullptr);
  ASSERT_NE(Add(testing::Node(kDoor).Par(kDoorPanel).Type(162).Sub(14).Cust(kDoorCard).Flags(1)), nullptr);
  Card(kLoopCard, 0);
  Card(kDoorCard, 50);
  Trigger(900, kLoop, kLoopCard, 3);
  handler->DoCycle();
  EXPECT_EQ(Standing(), (std::vector<std::string>{"1:51:60:14"}));
  // Without the panel's bit the door does not count.
  cache->iGet_ObjectById(kDoorPanel)->ObjInfo.LayoutA.NMTWS = 0;
  Cycle();
  EXPECT_EQ(Standing().size(), 1u);
  EXPECT_EQ(Standing()[0].substr(0, 2), "2:");
}

// The first hung trigger takes all of its card's triggers; the second is only examined.
TEST_F(HungTriggers, TwoTriggersOfOneCardGiveOneAlarm) {
  Trigger(900, kPanel, kCard, 4);
  Trigger(901, kPanel, kCard, 3);
  handler->DoCycle();
  EXPECT_EQ(testing::TakeTapeEvents().size(), 1u);
  EXPECT_EQ(Standing().size(), 1u);
  EXPECT_THAT(test::ReadFile(GetDatedLogFileName("thread", "log", -1)),
              HasSubstr("   Всего сработок(зависших) в БД  2(1)"));
}

// No card, no device, or ids beyond what the caches hold: left alone.
TEST_F(HungTriggers, TriggersOutsideTheCachesStay) {
  Trigger(900, kPanel, 0, 10);
  Trigger(901, 0, kCard, 10);
  Trigger(902, kPanel, 100000, 10);
  Trigger(903, 100000, kCard, 10);
  handler->DoCycle();
  EXPECT_EQ(Standing().size(), 4u);
  EXPECT_TRUE(testing::TakeTapeEvents().empty());
}

}  // namespace
}  // namespace qardoa::krn::hung_trigger_test
