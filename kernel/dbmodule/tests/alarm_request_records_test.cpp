#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::DataModuleTest;

class RecordFills : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    InitKrnCustsCache(16);
    InitKrnPersonsCache(16);
    InitLocalEventsTable();
    ClearPendingAnswers();
    TakePendingCalls();
    fDm = Module();
  }
  void TearDown() override {
    fDm.reset();
    FreeLocalEventsTable();
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
    DoneKrnCache();
    ClearPendingAnswers();
    DataModuleTest::TearDown();
  }

  static void Node(std::int32_t Id, std::int32_t Par, std::int32_t Type, std::int32_t Sub,
                   const std::string& Label, std::int32_t La = 0, std::int32_t Cust = 0,
                   std::int32_t Zone = 0) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = Par;
    n.objType = Type;
    n.ObjSubtype = static_cast<std::int16_t>(Sub);
    n.LA = La;
    n.cust_id = Cust;
    n.ZONE_ID = Zone;
    n.isActive = 1;
    n.SetLABEL_(Label);
    ASSERT_TRUE(kc.load()->AddObject(n, "test"));
  }
  static void Card(std::int32_t Id, std::int32_t ObjId, const std::string& Name,
                   std::int32_t RangeId = 1, std::int32_t CategoryObjId = 0) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    c.CustNum = 1000 + Id;
    c.CustZoneNum = 3;
    c.ObjId = ObjId;
    c.RangeId = RangeId;
    c.ObjectCategoryId = CategoryObjId;
    c.SetCustName(Name);
    c.SetCustIndividualPassword("пароль");
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }
  static void Person(std::int32_t Id, std::int32_t Job = 0) {
    TKrnPersonInfo p{};
    p.Id_Person = Id;
    p.SetName1("Пётр");
    p.SetName2("Петрович");
    p.SetName3("Петров");
    p.JOB = Job;
    ASSERT_TRUE(kpersons.load()->AddPerson(p));
  }
  static void TapeEvent(std::uint32_t Id, std::int32_t ObjId, std::int32_t Code,
                        const std::string& Add) {
    TEventRec er{};
    er.id = Id;
    er.obj_id = ObjId;
    er.code = Code;
    SetEventRecAddInfo(er, Add);
    ASSERT_EQ(LocalEventsTable()->AddEvent(er), 1);
  }
  static TAlarmRec Alarm(std::int32_t ObjId, std::int32_t CustId) {
    TAlarmRec a{};
    a.id = 900;
    a.id_Glass = 4;
    a.ObjId = ObjId;
    a.CustId = CustId;
    a.AlarmDate = 45000.5;
    a.AlarmFact = 1;
    a.AlarmStatus = 503;
    a.MsgId = 77;
    a.OperActionId = 12;
    return a;
  }
  static TOperReqsRec Request(std::int32_t XoId, std::int64_t Pin) {
    TOperReqsRec r{};
    r.id = 901;
    r.ReqType = 1;
    r.ObjId = 10;
    r.XO_id = XoId;
    r.ReqEvCode = 47;
    r.PIN = Pin;
    return r;
  }
  std::string SqlLog() const { return test::ReadFile(GetDatedLogFileName("SQLlog", "log", -1)); }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(RecordFills, AlarmWithoutACardKeepsItsCardFieldsCleared) {
  Node(10, -1, 155, 1, "Прибор");
  for (const std::int32_t custId : {0, -3}) {
    TKrnAlarmRec ear{};
    ASSERT_TRUE(fDm->xFillInFullAlarmRec(Alarm(10, custId), ear, "T")) << custId;
    EXPECT_EQ(ear.custNum, -1);
    EXPECT_EQ(ear.CUSTZONENUM, -1);
    EXPECT_EQ(ear.fanAddress.Get(), "");
    EXPECT_EQ(ear.fPSWRD.Get(), "");
    EXPECT_EQ(ear.GetObjDescr(), "Прибор");
    EXPECT_EQ(ear.Id_Glass, 4);
    EXPECT_EQ(ear.Ev_ID, 900u);
    EXPECT_EQ(ear.operaction, 12);
    EXPECT_EQ(ear.EventsDate, 45000.5);
    EXPECT_EQ(ear.fStatus2.Get(), KrnEventCodeToStr(503, false));
    EXPECT_EQ(ear.ShleifId, -1);
  }
}

TEST_F(RecordFills, AlarmOfALoopNamesThatLoop) {
  Node(10, -1, 155, 1, "Прибор");
  Node(11, 10, 162, 1, "Шлейф 1", 1);
  Card(5, 10, "Склад");
  TKrnAlarmRec ear{};
  ASSERT_TRUE(fDm->xFillInFullAlarmRec(Alarm(11, 5), ear, "T"));
  EXPECT_EQ(ear.ShleifId, 11);
  EXPECT_EQ(ear.fShleif.Get(), "Шлейф 1");
  EXPECT_EQ(ear.custNum, 1005);
  EXPECT_EQ(ear.CUSTZONENUM, 3);
  EXPECT_EQ(ear.fPSWRD.Get(), "пароль");
  EXPECT_EQ(ear.GetObjDescr(), "Склад");
}

// Without zones under the card's object, a device alarm names the first loop of its only
// child; a device with no or several children would name itself, which clears the loop.
TEST_F(RecordFills, DeviceAlarmWithoutZonesTakesTheLoopOfItsOnlyChild) {
  Node(10, -1, 155, 1, "Прибор");
  Card(5, 10, "Склад");
  Node(20, 10, 157, 1, "Один", 1);
  Node(21, 20, 170, 1, "Модуль", 1);
  Node(23, 21, 162, 1, "Шлейф 2", 2);
  Node(22, 21, 162, 1, "Шлейф 1", 1);
  Node(30, 10, 157, 1, "Пусто", 2);
  Node(40, 10, 157, 1, "Два", 3);
  Node(41, 40, 162, 1, "А", 1);
  Node(42, 40, 162, 1, "Б", 2);
  const struct {
    std::int32_t Device, Loop;
    const char* Label;
  } cases[] = {{20, 22, "Шлейф 1"}, {30, -1, ""}, {40, -1, ""}};
  for (const auto& c : cases) {
    TKrnAlarmRec ear{};
    ASSERT_TRUE(fDm->xFillInFullAlarmRec(Alarm(c.Device, 5), ear, "T")) << c.Device;
    EXPECT_EQ(ear.ShleifId, c.Loop) << c.Device;
    EXPECT_EQ(ear.fShleif.Get(), c.Label) << c.Device;
  }
}

// The card's object carries loops of two zones, and its card is of the category whose
// category object has LA 1.
TEST_F(RecordFills, DeviceAlarmWithZonesTakesTheLoopOfItsEvent) {
  Node(10, -1, 155, 1, "Прибор", 0, 5, 2);
  Node(22, 10, 162, 1, "Шлейф 1", 1, 5, 2);
  Node(23, 10, 162, 1, "Шлейф 2", 2, 5, 4);
  Node(900, -1, 190, 0, "Категория", 1);
  Card(5, 10, "Склад", 1, 900);
  TapeEvent(900, 22, 503, "подробности");
  TKrnAlarmRec ear{};
  ASSERT_TRUE(fDm->xFillInFullAlarmRec(Alarm(10, 5), ear, "T"));
  EXPECT_EQ(ear.ShleifId, 22);
  EXPECT_EQ(ear.fShleif.Get(), "Шлейф 1");
  EXPECT_EQ(ear.fAddInfo.Get(), "подробности");
  EXPECT_EQ(ear.AlarmFact, 1 | 0x1000);
}

TEST_F(RecordFills, BlankCardNameLeavesTheObjectLabel) {
  Node(10, -1, 155, 1, "Прибор");
  Card(5, 10, "   ");
  TKrnAlarmRec ear{};
  ASSERT_TRUE(fDm->xFillInFullAlarmRec(Alarm(10, 5), ear, "T"));
  EXPECT_EQ(ear.GetObjDescr(), "Прибор");
  EXPECT_EQ(ear.custNum, 1005);
}

TEST_F(RecordFills, AnAlarmEventMissingFromTheTapeIsReadFromTheDatabase) {
  Node(10, -1, 155, 1, "Прибор");
  ASSERT_TRUE(fDm->xExecSQL("insert into events (ID, DATE_TIME, CODE, OBJ_ID, MSG_ID, ADD_INFO) "
                            "values (900, '2024-01-02 03:04:05', 503, 10, 1, 'из базы')",
                            "", "T"));
  TKrnAlarmRec ear{};
  ASSERT_TRUE(fDm->xFillInFullAlarmRec(Alarm(10, 0), ear, "T"));
  EXPECT_EQ(ear.fAddInfo.Get(), "из базы");
  ASSERT_TRUE(LocalEventsTable()->GetEventById(900).has_value());
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(RecordFills, MobileAlarmOfAGoneObjectIsFilledAndAnswersFalse) {
  Node(10, -1, 159, 8, "Машина");
  TmpoAlarmRec ar{};
  ar.id = 900;
  ar.Id_Glass = 4;
  ar.objId = 11;
  ar.AlarmStatus = 503;
  ar.SetINFO("у вокзала");
  TKrnAlarmRec ear{};
  EXPECT_FALSE(fDm->xFillInMPOAlarmRec(ar, ear, "T"));
  EXPECT_EQ(ear.Id_Glass, 11);
  EXPECT_EQ(ear.custID, -1);
  EXPECT_EQ(ear.MsgId, -1);
  EXPECT_EQ(ear.fanAddress.Get(), "у вокзала");
  EXPECT_EQ(ear.fStatus2.Get(), KrnEventCodeToStr(503, false));
  ar.objId = 10;
  EXPECT_TRUE(fDm->xFillInMPOAlarmRec(ar, ear, "T"));
  EXPECT_EQ(ear.GetObjDescr(), "Машина");
}

TEST_F(RecordFills, RequestOfAnotherTypeLeavesTheTargetUntouched) {
  TOperReqsRec rr = Request(0, 0);
  rr.ReqType = 2;
  TReqRecType1 rre;
  std::memset(static_cast<void*>(&rre), 0xAB, sizeof rre);
  TReqRecType1 before = rre;
  EXPECT_FALSE(fDm->xFillInFullReqRec(rr, rre, "T"));
  EXPECT_EQ(std::memcmp(&rre, &before, sizeof rre), 0);
}

TEST_F(RecordFills, RepeatedPassRequestRenamesOnlyTheFirstRequestWord) {
  Node(10, -1, 155, 1, "Дверь", 0, 5);
  Card(5, 10, "Склад");
  TapeEvent(901, 10, 47, "Запрос ключа");
  TOperReqsRec rr = Request(0, 0);
  rr.ReqClass = 0x00400000;
  TReqRecType1 rre{};
  ASSERT_TRUE(fDm->xFillInFullReqRec(rr, rre, "T"));
  EXPECT_EQ(KrnEventCodeToStr(47, false), "Запрос на проход");
  EXPECT_EQ(rre.GetReqStatus(), "Повторный запрос на проход (Запрос ключа)");
  EXPECT_EQ(rre.id, 901);
  EXPECT_EQ(rre.custID, 5);
  EXPECT_EQ(rre.custNum, 1005);
  EXPECT_EQ(rre.fObjName.Get(), "Дверь");
  rr.ReqClass = 0;
  ASSERT_TRUE(fDm->xFillInFullReqRec(rr, rre, "T"));
  EXPECT_EQ(rre.GetReqStatus(), "Запрос на проход (Запрос ключа)");
}

TEST_F(RecordFills, UnknownHolderShowsThePinInHex) {
  const struct {
    std::int64_t Pin;
    const char* Name;
  } cases[] = {{0x1A, "0000001A"}, {0, ""}, {0x1234ABCDEF, "1234ABCDEF"}};
  for (const auto& c : cases) {
    TReqRecType1 rre{};
    ASSERT_TRUE(fDm->xFillInFullReqRec(Request(44, c.Pin), rre, "T"));
    EXPECT_EQ(rre.GetXO_Name(), c.Name);
  }
}

TEST_F(RecordFills, HolderPassportAndZoneTexts) {
  Node(60, -1, 221, 1, "Зона А");
  Node(61, -1, 300, 1, "Охранник");
  Person(7, 61);
  Person(8);
  ASSERT_TRUE(fDm->xExecSQL("insert into labels (ID, LABEL) values (77, 'ОВД')", "", "T"));
  // The access zone's label is read from the database.
  ASSERT_TRUE(fDm->xExecSQL("insert into objects (ID, LABEL) values (60, 'Зона А')", "", "T"));
  const struct {
    const char* Series;
    const char* Agency;
    const char* Text;
  } cases[] = {{"'AB'", "77", "AB №123 выдан  ОВД "},
               {"'AB'", "null", "AB №123 выдан   "},
               {"''", "77", ""}};
  for (const auto& c : cases) {
    ASSERT_TRUE(fDm->xExecSQL("delete from xo", "", "T"));
    ASSERT_TRUE(fDm->xExecSQL(std::string("insert into xo (ID_XO, CERTIFICATESERIES, CERTIFICATENUM, "
                                          "CERTIFICATEAGENCY) values (7, ") +
                                  c.Series + ", '123', " + c.Agency + ")",
                              "", "T"));
    TOperReqsRec rr = Request(7, 0x1A);
    rr.Tag1 = 60;
    rr.Tag2 = 8;
    TReqRecType1 rre{};
    ASSERT_TRUE(fDm->xFillInFullReqRec(rr, rre, "T"));
    EXPECT_EQ(rre.fXO_PassInfo.Get(), c.Text) << c.Series << c.Agency;
    EXPECT_EQ(rre.GetXO_Name(), "Петров Пётр Петрович");
    EXPECT_EQ(rre.fXO_Job.Get(), "Охранник");
    EXPECT_EQ(rre.GetAddInfo(), "Зона А{Петров Пётр Петрович}");
  }
}

TEST_F(RecordFills, DefragmentationSkipsThePassportStatement) {
  Person(7);
  KrnDBDefragmenting.store(true);
  TReqRecType1 rre{};
  const bool filled = fDm->xFillInFullReqRec(Request(7, 0), rre, "T");
  KrnDBDefragmenting.store(false);
  ASSERT_TRUE(filled);
  EXPECT_EQ(rre.fXO_PassInfo.Get(), "Недоступны из-за дефрагментации базы данных.");
  EXPECT_THAT(SqlLog(), Not(HasSubstr("CERTIFICATESERIES")));
}

}  // namespace
}  // namespace qardoa::krn
