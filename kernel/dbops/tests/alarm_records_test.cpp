#include "kernel/dbops/alarm_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/links/alarm_export.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/intake/state_updates.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

// The events the alarm records wrote, from the event tape, oldest first.
struct TLoggedEvent {
  std::int32_t ObjId, UserId, Code, CustId;
  std::uint32_t EvClass;
  std::string Text;
};
std::vector<TLoggedEvent> TakePendingLoggedEvents() {
  std::vector<TLoggedEvent> events;
  for (const TPendingCall& c : testing::TakeTapeEvents()) {
    events.push_back({static_cast<std::int32_t>(c.Args[0]), static_cast<std::int32_t>(c.Args[1]),
                      static_cast<std::int32_t>(c.Args[2]), static_cast<std::int32_t>(c.Args[5]),
                      static_cast<std::uint32_t>(c.Args[4]), c.Text});
  }
  return events;
}

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr TDateTime kRecNow = 45100.5;
constexpr std::int32_t kCard = 30;

TAlarmRec Standing(std::uint32_t Id, std::int32_t Pot, std::int32_t Fact = 0,
                   std::uint32_t OperActionId = 0) {
  TAlarmRec a{};
  a.id = Id;
  a.id_Glass = Pot;
  a.ObjId = 40;
  a.CustId = kCard;
  a.AlarmDate = 45000.0;
  a.AlarmFact = Fact;
  a.AlarmStatus = 100 + static_cast<std::int32_t>(Id);
  a.MsgId = 7;
  a.OperActionId = OperActionId;
  return a;
}

// The alarm records' own statements, without the rows of the events they wrote.
std::vector<std::string> RecSql() {
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
    if (q.Sql.rfind("insert into events(", 0) == 0 || q.Sql.rfind("update AnotherCust set LASTEVENTID=", 0) == 0)
      continue;
    texts.push_back(q.Sql);
  }
  return texts;
}

std::string InsertSql(std::int32_t ObjId, std::int32_t Fact, std::int32_t Status, std::int32_t Id,
                      std::int32_t Pot, std::uint32_t OperActionId = 0) {
  return Format(
      "insert into alarms(OBJID,CUSTID,ALARMDATE,ALARMFACT,ALARMSTATUS,ID,MSGID,ID_GLASS,"
      "OPERACTIONID) values(%d,%d,'%s',%d,%d,%d,%d,%d,%d)",
      ObjId, kCard, DateTimeToLogStr(kRecNow).c_str(), Fact, Status, Id, 0x0BADDEAD, Pot,
      static_cast<std::int32_t>(OperActionId));
}

std::string RecErrorLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(testing::TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

// (id, pot, status, fact) of every alarm standing, in id order.
std::vector<std::string> TableState() {
  std::vector<TAlarmRec> all;
  LocalAlarmTable()->GeAllAlarms(all);
  std::vector<std::string> out;
  for (const TAlarmRec& a : all) {
    out.push_back(Format("%u:%d:%d:%X", a.id, a.id_Glass, a.AlarmStatus, a.AlarmFact));
  }
  return out;
}

class AlarmRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnSetManualClock(kRecNow);
    ASSERT_TRUE(InitLocalAlarmsTable());
    testing::UseLocalEventIds();
    TakeQueuedKrnQueries();
    TakeAlarmExportNotices();
    TakePendingLoggedEvents();
  }
  void TearDown() override {
    testing::DropLocalEventIds();
    FreeLocalAlarmsTable();
    TakeQueuedKrnQueries();
    parLineFailToOperativeGlass.store(false);
    KrnUseSystemClock();
  }
  void Put(const TAlarmRec& A) { ASSERT_TRUE(LocalAlarmTable()->AddAlarm(A)); }
  void Raise(std::int32_t Pot, std::int32_t Status, std::int32_t View,
             std::int32_t ObjId = 41) {
    xSmartUpdateAlarmWithStatusTecCode(dm, ObjId, kCard, 20, Pot, 0, Status, View, "test");
  }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
};

struct TPotCase {
  const char* Name;
  std::vector<TAlarmRec> Before;
  bool FailureKeep;
  std::int32_t Pot, Status, View;
  std::vector<std::string> After;
  std::vector<std::string> Sql;
};

TEST_F(AlarmRecords, PotRules) {
  const std::string del10 = "delete from alarms where id=10";
  const std::vector<TPotCase> cases = {
      {"triggering over operative", {Standing(10, 2)}, false, 1, 555, 0, {"20:2:110:0"},
       {del10, InsertSql(41, 0, 110, 20, 2)}},
      {"triggering over long-term", {Standing(10, 4)}, false, 1, 555, 0, {"20:4:110:0"},
       {del10, InsertSql(41, 0, 110, 20, 4)}},
      {"operative over long-term", {Standing(10, 4)}, false, 2, 555, 0, {"20:4:555:0"},
       {del10, InsertSql(41, 0, 555, 20, 4)}},
      {"operative over held long-term", {Standing(10, 4, 0x800)}, false, 2, 555, 0,
       {"20:2:555:0"}, {del10, InsertSql(41, 0, 555, 20, 2)}},
      {"failure kept", {Standing(10, 3)}, true, 3, 555, 0, {"10:3:110:0"}, {}},
      {"failure replaced", {Standing(10, 3)}, false, 3, 555, 0, {"20:3:555:0"},
       {del10, InsertSql(41, 0, 555, 20, 3)}},
      {"failure dropped", {Standing(10, 3)}, false, 3, 555, AlarmViewDropFailure, {}, {del10}},
      {"update only without alarms", {}, false, 2, 555, AlarmViewUpdateOnly, {}, {}},
      {"update only beside a triggering", {Standing(10, 1)}, false, 2, 555, AlarmViewUpdateOnly,
       {"20:2:555:0"}, {del10, InsertSql(41, 0, 555, 20, 2)}},
      {"pot 11 beside an alarm", {Standing(10, 1)}, false, 11, 555, 0, {"10:1:110:0"}, {}},
      {"pot 12 beside an alarm", {Standing(10, 5)}, false, 12, 555, 0, {"10:5:110:0"}, {}},
      {"pot 11 alone", {}, false, 11, 555, 0, {"20:11:555:0"}, {InsertSql(41, 0, 555, 20, 11)}},
      {"fire code 568", {}, false, 5, 568, 1, {"20:5:568:4001"},
       {InsertSql(41, 0x4001, 568, 20, 5)}},
      {"fire code 601", {}, false, 5, 601, 0, {"20:5:601:4000"},
       {InsertSql(41, 0x4000, 601, 20, 5)}},
      {"fire carried over", {Standing(10, 5, 0x4000)}, false, 5, 555, 0, {"20:5:555:4000"},
       {del10, InsertSql(41, 0x4000, 555, 20, 5)}},
      {"checked takes the device", {Standing(10, 8)}, false, 8, 555, 0, {"20:8:555:0"},
       {del10, InsertSql(40, 0, 555, 20, 8)}},
  };
  for (const TPotCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    parLineFailToOperativeGlass.store(c.FailureKeep);
    for (const TAlarmRec& a : c.Before) Put(a);
    TakeQueuedKrnQueries();
    Raise(c.Pot, c.Status, c.View);
    EXPECT_THAT(TableState(), ElementsAreArray(c.After));
    EXPECT_THAT(RecSql(), ElementsAreArray(c.Sql));
  }
}

TEST_F(AlarmRecords, MissingArgumentsChangeNothing) {
  xSmartUpdateAlarmWithStatusTecCode(dm, 41, kCard, 0, 2, 0, 555, 0, "caller0");
  xSmartUpdateAlarmWithStatusTecCode(dm, 41, kCard, 20, 0, 0, 555, 0, "caller1");
  xSmartUpdateAlarmWithStatusTecCode(dm, 0, 0, 20, 2, 0, 555, 0, "caller2");
  EXPECT_THAT(TableState(), IsEmpty());
  EXPECT_THAT(RecSql(), IsEmpty());
  EXPECT_THAT(RecErrorLog(),
              HasSubstr(".xSmartUpdateAlarmWithStatusTecCode(вызов из caller2) - Недостаточно "
                        "параметров. {ObjId=0,CustId=0,AlarmId=20,GlassId=2"));
}

TEST_F(AlarmRecords, OperativeAlarmTellsTheExportServiceOnlyOfACachedCard) {
  Raise(2, 555, 0);
  EXPECT_THAT(TakeAlarmExportNotices(), IsEmpty());  // no card cache here
  xRemoveAlarm(dm, 20, false, 0, 0, false);
  const std::vector<TAlarmExportNotice> notices = TakeAlarmExportNotices();
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(notices[0].Kind, 'X');
  EXPECT_EQ(notices[0].AlarmId, 20U);
}

TEST_F(AlarmRecords, RemovalKeepsExceptedPotsAndStillDeletesUnknownIds) {
  Put(Standing(10, 2));
  Put(Standing(11, 3, 0x400 | (5 << 16)));
  Put(Standing(12, 3));
  xRemoveAlarm(dm, 10, true, KrnPotNumToMask(2), 0, false);
  xRemoveAlarm(dm, 11, true, 0, KrnPotNumToMask(3), false);
  EXPECT_THAT(RecSql(), IsEmpty());
  xRemoveAlarm(dm, 12, true, 0, KrnPotNumToMask(3), false);
  xRemoveAlarm(dm, 99, true, 0, 0, false);
  EXPECT_THAT(TableState(), ElementsAre("10:2:110:0", "11:3:111:50400"));
  EXPECT_THAT(RecSql(), ElementsAre("delete from alarms where id=12",
                                    "delete from alarms where id=99"));
  const std::vector<TLoggedEvent> events = TakePendingLoggedEvents();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].Code, 558);
  EXPECT_EQ(events[0].EvClass, 0x102000U);
  EXPECT_EQ(events[0].CustId, kCard);
}

TEST_F(AlarmRecords, GroupRemovals) {
  Put(Standing(10, 2));
  Put(Standing(11, 3));
  Put(Standing(12, 4));
  xRemoveAlarmByCust_id(dm, kCard, false, KrnPotNumToMask(2), 0);
  EXPECT_THAT(TableState(), ElementsAre("10:2:110:0"));
  Put(Standing(13, 5));
  xRemoveAlarmByCust_id_NotAlarms(dm, kCard, false);
  EXPECT_THAT(TableState(), ElementsAre("10:2:110:0"));
  Put(Standing(14, 5));
  xRmAlaByCustIdFromSpecPot(dm, kCard, 5, false);
  EXPECT_THAT(TableState(), ElementsAre("10:2:110:0"));
  Put(Standing(15, 6));
  xRmAlaByObjIdFromSpecPot(dm, 40, 6, false);
  xDropAlarm(dm, kCard, 0, 0, 2, false, 0, true);
  EXPECT_THAT(TableState(), IsEmpty());
  EXPECT_THAT(TakePendingLoggedEvents(), IsEmpty());
}

TEST_F(AlarmRecords, TaggedParametersGetTheirOwnTags) {
  // Two parameters with one start tag.
  std::uint16_t first = 1;
  std::uint16_t second = 2;
  const auto start = [](std::uint16_t P) {
    const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(P & 0xFF),
                                        static_cast<std::uint8_t>(P >> 8)};
    return Crc8Table(b);
  };
  while (start(second) != start(first)) ++second;
  xUpdateTaggedAlarmByParam16(dm, 40, kCard, 20, 3, 0, 555, 0x11, first, "test");
  xUpdateTaggedAlarmByParam16(dm, 40, kCard, 21, 3, 0, 556, 0x11, second, "test");
  TAlarmRec a{};
  TAlarmRec b{};
  ASSERT_TRUE(LocalAlarmTable()->GetAlarmDataById(20, a));
  ASSERT_TRUE(LocalAlarmTable()->GetAlarmDataById(21, b));
  const std::int32_t tagA = (a.AlarmFact >> 16) & 0xFF;
  EXPECT_EQ(tagA, start(first));
  EXPECT_NE((b.AlarmFact >> 16) & 0xFF, tagA);
  EXPECT_EQ(a.AlarmFact & 0xFFFF, 0x411);
  EXPECT_EQ(b.OperActionId >> 16, second);
  TakeQueuedKrnQueries();
  xUpdateTaggedAlarmByParam16(dm, 40, kCard, 22, 3, 0, 557, 0, first, "test");
  EXPECT_THAT(TableState(), ElementsAre(Format("21:3:556:%X", b.AlarmFact),
                                        Format("22:3:557:%X", (tagA << 16) | 0x400)));
  EXPECT_THAT(RecSql(), ElementsAre("delete from alarms where id=20",
                                    InsertSql(40, (tagA << 16) | 0x400, 557, 22, 3,
                                              static_cast<std::uint32_t>(first) << 16)));
  xDropTaggedAlarmByParam(dm, kCard, 0, 3, second);
  EXPECT_THAT(TableState(), ElementsAre(Format("22:3:557:%X", (tagA << 16) | 0x400)));
}

TEST_F(AlarmRecords, AttributeChanges) {
  Put(Standing(10, 2, 1));
  EXPECT_FALSE(xDoUpdateAlarmAttrs(dm, kCard, 2, 1, 110, 0, true, false));
  EXPECT_THAT(RecSql(), IsEmpty());
  EXPECT_FALSE(xDoUpdateAlarmAttrs(dm, 0, 0, 1, 110, 0, false, false));
  xDoUpdateAlarmAttrs(dm, kCard, 2, 3, 777, 0, true, false);
  EXPECT_THAT(TableState(), ElementsAre("10:2:777:3"));
  Put(Standing(11, 4, 1));
  LocalAlarmTable()->UpdateAlarmAttrs(11, 1, 780);
  xDoUpdateAlarmAttrs(dm, 0, 0, -1, 555, 11, false, true);
  EXPECT_THAT(TableState(), ElementsAre("10:2:777:3", "11:4:780:1"));
  EXPECT_THAT(RecSql(), ElementsAre("update alarms set alarmfact=3,alarmstatus=777 where id=10",
                                    "update alarms set alarmfact=1,alarmstatus=780 where id=11"));
}

TEST_F(AlarmRecords, DeviceMessageRefreshesOperativeAndFailureAlarms) {
  Put(Standing(10, 2));
  Put(Standing(11, 5));
  TKrnMsgHandlerRec mhr{};
  mhr.cust_id = kCard;
  mhr.EventId = 20;
  mhr.ShleifId = -1;
  mhr.OP_id = 44;
  mhr.EventCode = 600;
  xSmartUpdateAlarmInGlasses(dm, mhr);
  EXPECT_TRUE(mhr.SmartUpdateAlarmIsPresent);
  EXPECT_THAT(TableState(), ElementsAre("11:5:111:0", "20:2:600:0"));
  EXPECT_EQ(LocalAlarmTable()->GetAlarmIdById(20)->ObjId, 44);
  TKrnMsgHandlerRec none{};
  none.cust_id = kCard + 1;
  none.EventId = 21;
  xSmartUpdateAlarmInGlasses(dm, none);
  EXPECT_FALSE(none.SmartUpdateAlarmIsPresent);
}

TEST_F(AlarmRecords, OperatorMovesAnAlarmBetweenPots) {
  Put(Standing(10, 1, 3));
  xChangeAlaPotAndStatusByCustId(dm, kCard, 1, 2, 999, 6, 0, "host", 0);
  std::vector<TLoggedEvent> events = TakePendingLoggedEvents();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].Code, 552);
  EXPECT_EQ(events[0].UserId, 6);
  EXPECT_EQ(events[0].EvClass, 0x40100000U);
  std::vector<TAlarmRec> all;
  LocalAlarmTable()->GeAllAlarms(all);
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].id_Glass, 2);
  EXPECT_EQ(all[0].AlarmStatus, 110);  // the old alarm's code wins over NewStatus
  EXPECT_EQ(all[0].AlarmFact, 5);
  EXPECT_EQ(all[0].ObjId, 40);

  const std::uint32_t moved = all[0].id;
  xChangeAlaPotAndStatusByCustId(dm, kCard, 2, 5, 999, 6, moved, "host", 0);
  events = TakePendingLoggedEvents();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].Code, 554);
  EXPECT_EQ(events[0].Text, "Оп. тревоги->Патруль");
  LocalAlarmTable()->GeAllAlarms(all);
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].id_Glass, 5);
  EXPECT_EQ(all[0].AlarmFact, 5);

  xChangeAlaPotAndStatusByCustId(dm, kCard, 5, 4, 999, 6, all[0].id, "host", 1);
  events = TakePendingLoggedEvents();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].Code, 473);
  LocalAlarmTable()->GeAllAlarms(all);
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].id_Glass, 4);
  EXPECT_EQ(all[0].AlarmFact, 5 | 0x800);
}

TEST_F(AlarmRecords, SpecialAlarmTakesItsTwinOnARadioPanel) {
  // Device 40 reports hardware state 2 as a radio panel; device 41 is an ordinary one.
  auto objects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
  for (const auto& [id, sub] : {std::pair{40, 708}, std::pair{41, 5}}) {
    auto rec = testing::MakeRec(testing::Node(id).Type(157).Sub(static_cast<std::int16_t>(sub)).Cust(kCard));
    rec->state_hw = 2;
    ASSERT_NE(objects->iAddObject(*rec, "test"), nullptr);
  }
  kc.store(objects.get());
  InitKrnCustsCache(16, 1);
  TKrnCustRec card{};
  card.ID_CUST = kCard;
  card.CustStatus = 7;
  ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  testing::StateUpdateProbe notices;
  TakePendingCalls();

  Put(Standing(10, 3));
  Put(Standing(11, 3));
  TAlarmRec other = Standing(12, 3);
  other.ObjId = 41;
  Put(other);
  TAlarmRec otherTwin = Standing(13, 3);
  otherTwin.ObjId = 41;
  Put(otherTwin);
  xDropSpecAlarm(dm, kCard, 40, 0);
  EXPECT_EQ(TableState().size(), 4U);
  xDropSpecAlarm(dm, kCard, 41, 12);
  EXPECT_THAT(TableState(), ElementsAre("10:3:110:0", "11:3:111:0", "13:3:113:0"));
  EXPECT_EQ(RecSql(), std::vector<std::string>{"delete from alarms where id=12"});
  xDropSpecAlarm(dm, kCard, 40, 11);
  EXPECT_THAT(TableState(), ElementsAre("13:3:113:0"));
  // The device's state row and the card's state go back to 2 between the two removals.
  EXPECT_THAT(RecSql(), ElementsAre("delete from alarms where id=10",
                                    AllOf(HasSubstr("update objects_states set STATE=2,"),
                                          HasSubstr("STATE_EX=0 where id=40")),
                                    HasSubstr("set CUSTSTATUS=2,CUSTSTATUSEX=0"),
                                    "delete from alarms where id=11"));
  std::int32_t state = 0;
  std::int32_t ext = 0;
  TDateTime at = 0;
  ASSERT_TRUE(kcusts.load()->Get_CustStates(kCard, state, ext, at));
  EXPECT_EQ(state, 2);
  EXPECT_THAT(notices.TakeCards(), IsEmpty());  // no notice to the clients
  EXPECT_EQ(objects->Get_ObjectById(40, "test")->State, 2);
  DoneKrnCustsCache();
  kc.store(nullptr);
}

}  // namespace
}  // namespace qardoa::krn
