#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/db_server_host.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {
namespace {

using testing::MakeRec;
using testing::Node;

constexpr std::int32_t kDev = 60;
constexpr std::int32_t kCust = 12;

TEventRec TapeEvent(std::uint32_t Id, std::int32_t Card) {
  TEventRec er{};
  er.id = Id;
  er.date_time = 45000;
  er.code = 130;
  er.obj_id = kDev;
  er.cardid = Card;
  SetEventRecAddInfo(er, "на ленте");
  return er;
}

class EventsReadBack : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("thr2");
    ASSERT_TRUE(InitLocalEventsTable());
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    ASSERT_NE(fCache->iAddObject(*MakeRec(Node(kDev).Type(157).Cust(kCust).Label("Прибор 1")), "t"), nullptr);
    ASSERT_NE(fCache->iAddObject(*MakeRec(Node(-112).Type(152).Label("Веб")), "t"), nullptr);
    InitKrnCustsCache(16, 1);
    TKrnCustRec card{};
    card.ID_CUST = kCust;
    card.CustNum = 301;
    card.CustZoneNum = 2;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "t"));
    InitKrnPersonsCache(8);
    TKrnPersonInfo person{};
    person.Id_Person = 7;
    person.SetName3("Иванов");
    person.SetName1("Иван");
    ASSERT_TRUE(kpersons.load()->AddPerson(person));
    ClearPendingAnswers();
    TakePendingCalls();
  }
  void TearDown() override {
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
    kc.store(nullptr);
    FreeLocalEventsTable();
    ClearPendingAnswers();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }

  TEventFullInfoRecord Full(std::uint32_t EvClass, std::int32_t User, std::int32_t Code = 130,
                            const std::string& AddInfo = "") {
    TEventRec er = TapeEvent(1, kCust);
    er.ev_class = static_cast<std::int32_t>(EvClass);
    er.user_id = User;
    er.code = Code;
    er.XO_id = 7;
    SetEventRecAddInfo(er, AddInfo);
    TEventFullInfoRecord eer{};
    EXPECT_TRUE(fDm->xFillInFullEventRec(er, eer, "T"));
    return eer;
  }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

TEST_F(EventsReadBack, TapeHitRunsNoStatement) {
  ASSERT_EQ(LocalEventsTable()->AddEvent(TapeEvent(500, kCust)), 1);
  const std::int64_t before = SqlStatementCount.load();
  const auto er = fDm->xGetEventRecById(500, "T");
  ASSERT_TRUE(er);
  EXPECT_EQ(fDm->xGetEventInfoById(500, "T"), "на ленте");
  EXPECT_EQ(SqlStatementCount.load(), before);
}

TEST_F(EventsReadBack, RowOnlyInTheTableIsReadAndJoinsTheTape) {
  Exec("insert into events (ID, DATE_TIME, EV_CLASS, CODE, OBJ_ID, USER_ID, MSG_ID, CARDID, XO_ID, ADD_INFO) "
       "values (-1294967296, '2024-03-05 14:07:09.123', 256, 130, 60, 5, 9, 12, 7, 'из базы')");
  const auto er = fDm->xGetEventRecById(3000000000u, "T");
  ASSERT_TRUE(er);
  EXPECT_EQ(er->id, 3000000000u);
  EXPECT_EQ(er->msg_id, 9);
  EXPECT_EQ(GetEventRecAddInfo(*er), "из базы");
  EXPECT_TRUE(LocalEventsTable()->GetEventById(3000000000u));
  EXPECT_FALSE(fDm->xGetEventRecById(4242, "T"));
  EXPECT_EQ(fDm->xGetEventInfoById(4242, "T"), "");
  EXPECT_EQ(LocalEventsTable()->EventsTapeCount(), 1);
}

TEST_F(EventsReadBack, LastEventOfACard) {
  std::uint32_t last = 0;
  const std::int64_t before = SqlStatementCount.load();
  EXPECT_FALSE(fDm->xGetLastEventRecByCustId(kCust, last, "T"));
  EXPECT_EQ(SqlStatementCount.load(), before);
  last = 77;
  EXPECT_FALSE(fDm->xGetLastEventRecByCustId(kCust, last, "T"));
  EXPECT_EQ(last, 0u);
  Exec("insert into events (ID, DATE_TIME, CODE, CARDID) values (78, current_timestamp, 130, 99)");
  last = 78;
  const auto er = fDm->xGetLastEventRecByCustId(kCust, last, "T");
  ASSERT_TRUE(er);
  EXPECT_EQ(er->cardid, 99);  // the row is not compared with the card
  EXPECT_EQ(last, 78u);
}

TEST_F(EventsReadBack, ClassesChooseTheNames) {
  EXPECT_EQ(Full(0, 60).GetOBJ_NAME(), "Прибор 1");
  EXPECT_EQ(Full(0, 60).CUSTNUM, 301);
  EXPECT_EQ(Full(0, 60).GetXO_NAME(), "Иванов Иван");
  EXPECT_EQ(Full(0, 60).GetUSER_NAME(), "Прибор 1");
  EXPECT_EQ(Full(0, -112).GetUSER_NAME(), "Веб");
  EXPECT_EQ(Full(0x40000000, 7).GetUSER_NAME(), "Иванов Иван");
  EXPECT_EQ(Full(0x40000000, 0).GetUSER_NAME(), "");
  ASSERT_GE(kc.load()->Scripts_AddScript(4, "", "Сценарий"), 0);
  EXPECT_EQ(Full(0x10000000, 4).GetUSER_NAME(), "Сценарий");
  EXPECT_EQ(Full(0x10000000, 0).GetUSER_NAME(), "");
  EXPECT_EQ(Full(0, 0, 503, "Проверка 0A1B2C").GetADD_INFO2(), "0a1b2c");
  EXPECT_EQ(Full(0, 0, 504, "ПРОВЕРКА  ff ").GetADD_INFO2(), "ff");
  EXPECT_EQ(Full(0, 0, 503, "Проверка Ж1").GetADD_INFO2(), "");
  EXPECT_EQ(Full(0, 0, 130, "").GetEv_Name(), Full(0, 0, 130, "   ").GetEv_Name());
  EXPECT_EQ(Full(0, 0, 130, "x").GetEv_Name(), Full(0, 0, 130, "").GetCODE_NAME() + " (x)");
}

TEST_F(EventsReadBack, VehicleAndClientMarks) {
  SetPendingAnswer("xGetCarLabel", 0, "А123ВС");
  const TEventFullInfoRecord car = Full(0x80000000, 0);
  EXPECT_EQ(car.GetADD_INFO2(), "А123ВС");
  EXPECT_EQ(car.ID_CUST, kCust);  // the card of the event's object
  EXPECT_EQ(Full(0x80400000, 0).GetADD_INFO2(), "Клиент");
  EXPECT_EQ(Full(0x00400000, 0, 503, "Проверка 0a").GetADD_INFO2(), "Клиент");
}

}  // namespace
}  // namespace qardoa::krn
