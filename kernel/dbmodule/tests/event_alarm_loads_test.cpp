#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/alarms/request_table.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/card_state_records.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::DataModuleTest;
using testing::MainLogText;

class EventAlarmLoads : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    InitKrnCustsCache(16);
    InitLocalEventsTable();
    InitLocalAlarmsTable();
    InitLocalReqTable();
    TakePendingCalls();
    fDm = Module();
  }
  void TearDown() override {
    fDm.reset();
    FreeLocalReqTable();
    FreeLocalAlarmsTable();
    FreeLocalEventsTable();
    DoneKrnCustsCache();
    DoneKrnCache();
    krnOpsTypes.clear();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Event(std::int64_t Id, std::int32_t MsgId = 1) {
    Exec("insert into events (ID, DATE_TIME, CODE, MSG_ID) values (" + std::to_string(Id) +
         ", '2024-01-02 03:04:05', 503, " + std::to_string(MsgId) + ")");
  }
  static void TapeEvent(std::uint32_t Id) {
    TEventRec er{};
    er.id = Id;
    ASSERT_EQ(LocalEventsTable()->AddEvent(er), 1);
  }
  static void Card(std::int32_t Id, std::int32_t RangeId) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    c.ObjId = 1;
    c.RangeId = RangeId;
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }
  static std::string SqlLog() { return test::ReadFile(GetDatedLogFileName("SQLlog", "log", -1)); }
  std::vector<std::uint32_t> AlarmIds() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    std::vector<std::uint32_t> ids;
    for (const TAlarmRec& a : all) ids.push_back(a.id);
    return ids;
  }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(EventAlarmLoads, LatestEventsStartWithinTwoThousandOfTheGenerator) {
  const struct {
    std::uint32_t TapeLast;
    std::int64_t Generator;
    std::int64_t From;
    const char* Where;
  } cases[] = {{0, 5000, 3000, " where ID>3000 order by id"},
               {0, 1999, 0, " where ID>0 order by id"},
               {4500, 5000, 4500, " where ID>4500 order by id"},
               {2000, 5000, 3000, " where ID>3000 order by id"}};
  for (const auto& c : cases) {
    FreeLocalEventsTable();
    InitLocalEventsTable();
    if (c.TapeLast > 0) TapeEvent(c.TapeLast);
    Exec("delete from events");
    Exec("SET GENERATOR EVENTS_GEN TO " + std::to_string(c.Generator));
    const std::int64_t from = c.From;
    Event(from);
    Event(from + 1);
    const std::size_t before = SqlLog().size();
    EXPECT_TRUE(fDm->xKrnGetSomeLatestEvents("SetDBConnection")) << c.Where;
    EXPECT_THAT(SqlLog().substr(before), HasSubstr(c.Where));
    EXPECT_TRUE(LocalEventsTable()->GetEventById(static_cast<std::uint32_t>(from + 1)).has_value());
    EXPECT_EQ(LocalEventsTable()->GetEventById(static_cast<std::uint32_t>(from)).has_value(),
              c.TapeLast != 0 && from == c.TapeLast)
        << c.Where;
    EXPECT_FALSE(fDm->xROQuery.Active());
  }
}

// A row the reader cannot convert ends the load: the rows before it stay on the tape, the
// tape's lock is released and the error reaches the caller.
TEST_F(EventAlarmLoads, LatestEventsReadErrorReleasesTheTapeAndReachesTheCaller) {
  Exec("alter table events alter column EV_CLASS type varchar(20)");
  Exec("SET GENERATOR EVENTS_GEN TO 5000");
  for (const char* row : {"3001, '7'", "3002, 'семь'", "3003, '7'"}) {
    Exec(std::string("insert into events (ID, EV_CLASS, DATE_TIME, CODE, MSG_ID) values (") + row +
         ", '2024-01-02 03:04:05', 503, 1)");
  }
  try {
    fDm->xKrnGetSomeLatestEvents("SetDBConnection");
    ADD_FAILURE() << "the unreadable row was not reported";
  } catch (const std::exception& E) {
    EXPECT_THAT(E.what(), HasSubstr("EV_CLASS"));
  }
  TkrnLocalEventsTable& tape = *LocalEventsTable();
  EXPECT_EQ(tape.GetEventById(3001)->ev_class, 7);
  EXPECT_FALSE(tape.GetEventById(3002).has_value());
  EXPECT_FALSE(tape.GetEventById(3003).has_value());
  EXPECT_FALSE(fDm->xROQuery.Active());
  // Another thread can write to the tape; detached so that a held lock fails the test, not hangs it.
  std::promise<std::int32_t> added;
  std::future<std::int32_t> result = added.get_future();
  std::thread([&tape, done = std::move(added)]() mutable {
    TEventRec er{};
    er.id = 9000;
    done.set_value(tape.AddEvent(er));
  }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_TRUE(tape.GetEventById(9000).has_value());
}

TEST_F(EventAlarmLoads, ForeignEventsSkipOwnOnesAndReadMaskedIds) {
  Event(2);
  Event(4, InternalEventMsgId);
  Event(0x100000005LL);
  Event(6, 12);
  EXPECT_TRUE(fDm->xKrnGetForeignEventsWithGreaterId(3, "TKrnAlarmsHandler.Execute"));
  TkrnLocalEventsTable& tape = *LocalEventsTable();
  EXPECT_FALSE(tape.GetEventById(2).has_value());
  EXPECT_FALSE(tape.GetEventById(4).has_value());
  EXPECT_TRUE(tape.GetEventById(5).has_value());
  EXPECT_EQ(tape.GetEventById(6)->msg_id, 12);
  EXPECT_FALSE(fDm->xKrnGetForeignEventsWithGreaterId(6, "TKrnAlarmsHandler.Execute"));
}

TEST_F(EventAlarmLoads, AlarmsOfCardsWithoutRangeAreDroppedAfterACompleteCardLoad) {
  Card(5, 0);
  Card(6, 1);
  const char* rows[] = {"1, 2, 5", "2, 3, 5", "3, 10, 6", "4, 2, 7", "5, 2, 0"};
  for (const char* r : rows)
    Exec(std::string("insert into alarms (ID, ID_GLASS, CUSTID, OBJID, ALARMDATE) values (") + r +
         ", 9, '2024-01-02 03:04:05')");
  fDm->fCustsLoaded = true;
  EXPECT_TRUE(fDm->xKrnFillInLocalAlarmsTable("SetDBConnection"));
  EXPECT_THAT(AlarmIds(), ElementsAre(2u, 3u, 5u));
  EXPECT_EQ(Count("select count(*) from alarms"), 3);
  EXPECT_EQ(Count("select count(*) from alarms where id in (1, 4)"), 0);
  EXPECT_THAT(MainLogText("err"),
              HasSubstr("Удаляем тревоги по карточкам не привязаным к оборудованию. CustIds = [5, 7]."));
  EXPECT_THAT(MainLogText("app"), HasSubstr("  Заполнили локальную таблицу тревог и индексы. Всего записей: 3"));
}

TEST_F(EventAlarmLoads, AFailedCardLoadKeepsTheAlarms) {
  Exec("insert into alarms (ID, ID_GLASS, CUSTID, OBJID) values (1, 2, 5, 9)");
  fDm->fCustsLoaded = false;
  EXPECT_TRUE(fDm->xKrnFillInLocalAlarmsTable("SetDBConnection"));
  EXPECT_THAT(AlarmIds(), ElementsAre(1u));
  EXPECT_EQ(Count("select count(*) from alarms"), 1);
  EXPECT_THAT(MainLogText("err"), HasSubstr("тревога оставлена. Id = 1, CustId = 5"));
  // The card load of the start sets the mark only once its cards are read.
  fDm->xKrnFillInMemCusts3("SetDBConnection");
  EXPECT_TRUE(fDm->fCustsLoaded);
}

TEST_F(EventAlarmLoads, ManyDroppedAlarmsAreDeletedInChunks) {
  Exec("execute block as declare i integer = 1; begin while (i <= 3100) do begin "
       "insert into alarms (ID, ID_GLASS, CUSTID, OBJID) values (:i, 2, 5, 9); i = i + 1; end end");
  fDm->fCustsLoaded = true;
  // One list of 3,100 ids is more than the server takes in one "in (...)".
  EXPECT_TRUE(fDm->xKrnFillInLocalAlarmsTable("SetDBConnection"));
  EXPECT_EQ(Count("select count(*) from alarms"), 0);
}

TEST_F(EventAlarmLoads, RequestsLoadUntilTheTableRefuses) {
  Exec("insert into OperReqs (ID, REQTYPE, OBJID, CUSTID, XO_ID, REQEVCODE, PIN, REQDATE, REQCLASS, TAG1, TAG2, "
       "OPERACTIONID) values (7, 1, 10, 5, 3, 47, 4294967296, '2024-01-02 03:04:05', 64, 8, 9, 2)");
  EXPECT_TRUE(fDm->xKrnFillInLocalRequestsTable("SetDBConnection"));
  const std::optional<TOperReqsRec> r = LocalRequestTable()->GetReqById(7);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->InitialId, 7);
  EXPECT_EQ(r->PIN, 4294967296LL);
  EXPECT_EQ(r->XO_id, 3);
  EXPECT_EQ(r->Tag2, 9);
  EXPECT_EQ(r->OperActionId, 2);
  Exec("execute block as declare i integer = 100; begin while (i < 100 + 16400) do begin "
       "insert into OperReqs (ID, OBJID, REQDATE) values (:i, 1, '2024-01-02'); i = i + 1; end end");
  FreeLocalReqTable();
  InitLocalReqTable();
  EXPECT_TRUE(fDm->xKrnFillInLocalRequestsTable("SetDBConnection"));
  EXPECT_EQ(LocalRequestTable()->AllReqCount(), TkrnLocalRequestTable::kMaxRequests);
  EXPECT_THAT(MainLogText("app"), HasSubstr("Всего записей: 16384"));
}

TEST_F(EventAlarmLoads, EquipmentTypesTakeZoneCountsFromOpsType) {
  Exec("insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, COMMENT) values (155, 2, 'Прибор', 'к')");
  Exec("insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE) values (157, 1, 'Панель')");
  Exec("insert into OPS_TYPE (TYPE_, SUBTYPE_, ZONENUM) values (155, 2, 8)");
  EXPECT_TRUE(fDm->xKrnFillInOpsTypes("SetDBConnection"));
  ASSERT_EQ(krnOpsTypes.size(), 2u);
  EXPECT_EQ(krnOpsTypes[0].TYPE_, 157);
  EXPECT_EQ(krnOpsTypes[0].ZONECNT_, 0);
  EXPECT_EQ(krnOpsTypes[1].GetTITLE(), "Прибор");
  EXPECT_EQ(krnOpsTypes[1].GetCOMMENT(), "к");
  EXPECT_EQ(krnOpsTypes[1].ZONECNT_, 8);
  EXPECT_THAT(MainLogText("app"),
              HasSubstr("Кэш наименований оборудования заполнен. Количество добавленных записей в кэш: 2"));
}

class InfoModesLoad : public EventAlarmLoads {
 protected:
  void SetUp() override {
    EventAlarmLoads::SetUp();
    for (const auto& [id, flags] : {std::pair{70, 0x21}, std::pair{71, 0x01}}) {
      TKrnConfigTreeNodeRec2 n{};
      n.id = id;
      n.parID = -1;
      n.objType = 155;
      n.isActive = static_cast<std::int16_t>(flags);
      ASSERT_TRUE(kc.load()->AddObject(n, "test"));
    }
    for (const char* r : {"70, 32", "71, 32", "72, 32", "71, 33"})
      Exec(std::string("insert into INFO_MODES_WORK (ID_OBJ, CODE, DTEND) values (") + r +
           ", '2030-05-06 07:08:09')");
    TakePendingCalls();
  }
};

TEST_F(InfoModesLoad, TestModeTimersRestoreOrGo) {
  fDm->fObjectsLoaded = true;
  EXPECT_TRUE(fDm->xKrnFillInInfoModesWork("SetDBConnection"));
  TkrnObjCh& cache = *kc.load();
  EXPECT_EQ(cache.InfoTimerActions().Count(), 1);
  TDateTime end = 0;
  ASSERT_TRUE(cache.InfoTimerAction_GetRec(70, 32, end));
  EXPECT_EQ(FormatDT("yyyy-mm-dd hh:nn:ss", end), "2030-05-06 07:08:09");
  EXPECT_EQ(Count("select count(*) from INFO_MODES_WORK where CODE = 32"), 1);
  EXPECT_EQ(Count("select count(*) from INFO_MODES_WORK where ID_OBJ = 71 and CODE = 33"), 1);
}

TEST_F(InfoModesLoad, AFailedObjectLoadKeepsTheTimers) {
  fDm->fObjectsLoaded = false;
  EXPECT_TRUE(fDm->xKrnFillInInfoModesWork("SetDBConnection"));
  EXPECT_EQ(Count("select count(*) from INFO_MODES_WORK"), 4);
}

}  // namespace
}  // namespace qardoa::krn
