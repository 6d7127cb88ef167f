#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/alarms/event_tape.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/buffer_broadcast.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

using TConfUpdate = std::pair<std::int32_t, std::int32_t>;

std::vector<TPendingCall> Named(const std::vector<TPendingCall>& Calls, const std::string& Name) {
  std::vector<TPendingCall> found;
  for (const TPendingCall& c : Calls)
    if (c.Name == Name) found.push_back(c);
  return found;
}

class ObjectReload : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    InitKrnCustsCache(16, 1);
    ASSERT_TRUE(InitLocalEventsTable());
    KrnAppObjId.store(1);
    fDm = Module();
    Clear();
  }
  void TearDown() override {
    fDm.reset();
    FreeLocalEventsTable();
    DisposeKrnTzCache();
    DoneKrnCustsCache();
    DoneKrnCache();
    ClearPendingAnswers();
    DataModuleTest::TearDown();
  }
  void Clear() {
    TakePendingCalls();
    TakeQueuedKrnQueries();
    TakeObjConfUpdateReqs();
    TakeSentClientBuffers();
    TakeSentClientXml();
    testing::TakeTapeEvents();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Row(int Id, int ParId, int Type, int Number, int Active = 1, int Cust = -1, int Ncn = 3) {
    Exec("insert into OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL, CUST_ID, ZONE_ID) values (" +
         std::to_string(Id) + ", " + std::to_string(ParId) + ", " + std::to_string(Type) + ", " +
         std::to_string(Number) + ", " + std::to_string(Ncn) + ", " + std::to_string(Active) + ", 'obj" +
         std::to_string(Id) + "', " + std::to_string(Cust) + ", 9)");
  }
  void SetColumn(int Id, const std::string& Assignment) {
    Exec("update OBJECTS set " + Assignment + " where ID=" + std::to_string(Id));
  }
  void States(int Id, int State) {
    Exec("insert into OBJECTS_STATES (ID, STATE, STATE_EX, STATE_HW, LASTPMCODE) values (" + std::to_string(Id) +
         ", " + std::to_string(State) + ", 6, 7, 41)");
  }
  // Caches the node as it is in the database.
  void Cache(int Id) {
    ASSERT_EQ(Reload("<ID>" + std::to_string(Id) + "</ID>"), Id);
    Clear();
  }
  std::int32_t Reload(const std::string& Notice, bool Instant = false) {
    return fDm->xObjectModifyOrAdd(Notice, true, "T;", Instant);
  }
  PKrnConfigTreeNodeRec2 Node(int Id) { return kc.load()->Get_ObjectById(Id, "T"); }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(ObjectReload, TheNoticeNamesTheObject) {
  Row(1012, -1, 152, 0);
  struct TCase {
    const char* Notice;
    std::int32_t Result;
    bool Cached;
    const char* Logged;
  } cases[] = {
      {"<IDOPER>5</IDOPER>", -1, false, nullptr},
      {"<ID>abc</ID>", -1, false, "mdm.xObjectModifyOrAdd(Неправильный ид) "},
      {"<ID>0</ID>", 0, false, nullptr},
      {"<ID>1099</ID>", 1099, false, "Функция(TDM_44.xObjectModifyOrAdd)  Ошибка:"},
      {"<ID> 1012 </ID>", 1012, true, nullptr},
  };
  for (const TCase& c : cases) {
    const std::string before = MainLogText("err");
    EXPECT_EQ(Reload(c.Notice), c.Result) << c.Notice;
    EXPECT_EQ(Node(1012) != nullptr, c.Cached) << c.Notice;
    const std::string logged = MainLogText("err").substr(before.size());
    if (c.Logged != nullptr) {
      EXPECT_THAT(logged, HasSubstr(c.Logged)) << c.Notice;
    }
    EXPECT_FALSE(fDm->xROQuery.Active()) << c.Notice;
  }
  EXPECT_THAT(MainLogText("err"), HasSubstr("'abc' is not a valid integer value\r\nВызовы:T;"));
  EXPECT_THAT(MainLogText("err"), HasSubstr(" Не найдена запись в Objects.ID=1099"));
  EXPECT_EQ(Node(1012)->GetLABEL_(), "obj1012");
}

TEST_F(ObjectReload, RowColumnsReplaceTheCachedOnesAndTheRestStays) {
  Row(1020, -1, 100, 3, 1, -1);
  States(1020, 5);
  Cache(1020);
  Node(1020)->LUID = 777;  // a field the row does not carry
  SetColumn(1020, "LABEL='новое', ZONE_ID=4");
  Exec("update OBJECTS_STATES set STATE=8, LASTPMCODE=42, PMCODEREPEATCOUNT=2 where ID=1020");
  EXPECT_EQ(Reload("<ID>1020</ID>"), 1020);
  EXPECT_EQ(Node(1020)->GetLABEL_(), "новое");
  EXPECT_EQ(Node(1020)->ZONE_ID, 4);
  EXPECT_EQ(Node(1020)->State, 8);
  EXPECT_EQ(Node(1020)->LastPmCode, 42);
  EXPECT_EQ(Node(1020)->LastPMCodeCount, 2);
  EXPECT_EQ(Node(1020)->LUID, 777);
}

TEST_F(ObjectReload, TheStateIsResetByKind) {
  Row(1001, -1, 157, 5);
  Row(1030, 1001, 152, 0);
  Row(1031, 1001, 162, 4);
  Row(1032, 1001, 162, 4);
  Row(1033, 1001, 157, 5);
  for (const int id : {1030, 1031, 1032, 1033}) States(id, 5);
  for (const int id : {1001, 1030, 1031, 1032, 1033}) Cache(id);
  SetColumn(1032, "NUMBER=11");  // the loop's subtype changed
  struct TCase {
    int Id;
    int State;
    bool Written;
  } cases[] = {{1030, 0, true}, {1031, 5, false}, {1032, 0, true}, {1033, 5, false}};
  for (const TCase& c : cases) {
    Node(c.Id)->State = 5;
    ASSERT_EQ(Reload("<ID>" + std::to_string(c.Id) + "</ID>"), c.Id);
    EXPECT_EQ(Node(c.Id)->State, c.State) << c.Id;
    const auto writes = testing::TakeStateWrites();
    if (c.Written) {
      ASSERT_EQ(writes.size(), 1u) << c.Id;
      EXPECT_EQ(writes[0].Args, (std::vector<std::int64_t>{c.Id, 0, -1, -1}));
    } else {
      EXPECT_TRUE(writes.empty()) << c.Id;
    }
  }
}

TEST_F(ObjectReload, ActivationAndTestModeOfADeviceAreEvents) {
  Row(1040, -1, 157, 5, 0, 12);
  Cache(1040);
  struct TCase {
    int Active;
    const char* Notice;
    std::vector<std::int64_t> Event;  // code, user, class
    std::string Text;
    const char* Status;
  } cases[] = {
      {1, "<ID>1040</ID>", {154, 1, 0x40000}, "", nullptr},
      {0x21, "<ID>1040</ID><IDOPER>5</IDOPER><IDAPP>8</IDAPP>", {213, 5, 0x40040000}, KrnAppCodeToStr(8, true, false),
       "1"},
      {0x01, "<ID>1040</ID><IDAPP>8</IDAPP>", {214, 1, 0x40000}, "", "0"},
      {0x00, "<ID>1040</ID>", {155, 1, 0x40000}, "", nullptr},
  };
  for (const TCase& c : cases) {
    SetColumn(1040, "ISACTIVE=" + std::to_string(c.Active));
    // A pending end of the test mode, which only leaving the test mode removes.
    ASSERT_TRUE(kc.load()->InfoTimerAction_UpdateRec(1040, 32, KrnNow() + 1));
    ASSERT_EQ(Reload(c.Notice), 1040);
    const auto events = testing::TakeTapeEvents();
    ASSERT_EQ(events.size(), 1u) << c.Notice;
    const std::vector<std::int64_t>& a = events[0].Args;
    EXPECT_EQ((std::vector<std::int64_t>{a[0], a[1], a[2], a[4], a[5], a[6]}),
              (std::vector<std::int64_t>{1040, c.Event[1], c.Event[0], c.Event[2], 12, -1}));
    EXPECT_EQ(events[0].Text, c.Text);
    const auto sent = TakeSentClientXml();
    TDateTime timerEnd = 0;
    const bool timerKept = kc.load()->InfoTimerAction_GetRec(1040, 32, timerEnd);
    if (c.Status == nullptr) {
      EXPECT_TRUE(sent.empty()) << c.Notice;
      continue;
    }
    const std::string notice = std::string("<SetStatusModeTest><Status>") + c.Status +
                               "</Status><Id>1040</Id></SetStatusModeTest>";
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].AcCode, 20);
    EXPECT_EQ(sent[1].AcCode, 8);
    EXPECT_EQ(sent[0].Xml, notice);
    EXPECT_EQ(timerKept, std::string(c.Status) != "0");
  }
  EXPECT_FALSE(KrnAppCodeToStr(8, true, false).empty());
}

TEST_F(ObjectReload, ANewDeviceWritesNoEvent) {
  Row(1041, -1, 157, 5, 0x21);
  ASSERT_EQ(Reload("<ID>1041</ID>"), 1041);
  EXPECT_TRUE(testing::TakeTapeEvents().empty());
}

TEST_F(ObjectReload, TheClientsAreToldQueuedOrAtOnce) {
  Row(1050, -1, 100, 0, 1, 12);
  Row(1051, -1, 360, 0, 1, -1);
  ASSERT_EQ(Reload("<ID>1050</ID>"), 1050);
  ASSERT_EQ(Reload("<ID>1051</ID>"), 1051);
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TConfUpdate{1050, 12}, TConfUpdate{-1, 12}, TConfUpdate{1051, -8}));
  EXPECT_TRUE(TakeSentClientBuffers().empty());

  ASSERT_EQ(Reload("<ID>1050</ID>", true), 1050);
  const auto sent = TakeSentClientBuffers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, 776);
  EXPECT_EQ(sent[0].EndTag, "<crrXMLDEV_MASSMODIFY/>");
  ASSERT_EQ(sent[0].Bytes.size(), sizeof(TKrnConfigTreeNodeRec2));
  TKrnConfigTreeNodeRec2 node;
  std::memcpy(&node, sent[0].Bytes.data(), sizeof node);
  const std::int32_t id = node.id;
  const std::int32_t card = node.cust_id;
  EXPECT_EQ(id, 1050);
  EXPECT_EQ(card, 12);
  const auto web = Named(TakePendingCalls(), "WardexNotyDevicesModify");
  ASSERT_EQ(web.size(), 1u);
  EXPECT_EQ(web[0].Args, (std::vector<std::int64_t>{1050}));
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TConfUpdate{-1, 12}));  // only the card's
}

TEST_F(ObjectReload, TheCardOfTheObjectIsReloaded) {
  Row(1060, -1, 100, 0, 1, 12);
  Exec("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME, OBJID, RANGEID) values (12, 300, 1, 'Склад', 1060, 1)");
  ASSERT_EQ(Reload("<ID>1060</ID>"), 1060);
  const PKrnCustRec card = kcusts.load()->Get_CustById(12);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetCustName(), "Склад");
}

TEST_F(ObjectReload, AVehicleTakesThePortOfItsSerialUnitAndItsLastParameters) {
  Row(1070, -1, 168, 1);
  Row(1071, 1070, 169, 6);
  Cache(1070);
  Node(1070)->ObjInfo.GPSBASESettings.comport = 4;
  ASSERT_EQ(Reload("<ID>1071</ID>"), 1071);
  EXPECT_EQ(static_cast<std::int32_t>(Node(1071)->ObjInfo.GPSDATA.IdxLast), 4);
  const auto calls = TakePendingCalls();
  const auto last = Named(calls, "xGetLastObjParamsFromFiles");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].Args, (std::vector<std::int64_t>{-1, 1071, 0}));
  // The daily vehicle statistics were rebuilt with the reloaded unit in them.
  const std::vector<TSMSGPRSInfo> cars = CarListStatCopy();
  EXPECT_TRUE(std::any_of(cars.begin(), cars.end(), [](const TSMSGPRSInfo& c) { return c.OBJID == 1071; }));
}

TEST_F(ObjectReload, AnAccessZoneRebindsItsReaders) {
  InitKrnTzCache(8);
  TkrnTzCache& tz = *krnTzCache.load();
  ASSERT_TRUE(tz.UpdateAccZone(1080, 5));
  Row(1080, -1, 221, 0);
  Exec("insert into ACCESSZONES (ID, READERID) values (1080, 6)");
  ASSERT_EQ(Reload("<ID>1080</ID>"), 1080);
  Tabc readers;
  tz.GetAZReaders(1080, readers);
  EXPECT_THAT(readers, ElementsAre(6));
}

TEST_F(ObjectReload, ADeletedObjectLeavesTheCacheAndItsCardIsReloaded) {
  Row(1090, -1, 100, 0, 1, 12);
  Cache(1090);
  Exec("delete from OBJECTS where ID=1090");
  Exec("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME) values (12, 300, 1, 'Склад')");
  EXPECT_EQ(fDm->xObjectDelete("<ID>1090</ID>", 2), 1090);
  EXPECT_EQ(Node(1090), nullptr);
  const auto removed = Named(TakePendingCalls(), "delObjectFromKC");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].Args, (std::vector<std::int64_t>{1090, 2}));
  ASSERT_NE(kcusts.load()->Get_CustById(12), nullptr);
  EXPECT_EQ(kcusts.load()->Get_CustById(12)->GetCustName(), "Склад");
}

TEST_F(ObjectReload, ADeleteNoticeWithoutAUsableIdAnswersMinusOne) {
  EXPECT_EQ(fDm->xObjectDelete("<X>1</X>", 1), -1);
  const std::string before = MainLogText("err");
  EXPECT_EQ(fDm->xObjectDelete("<ID>1x</ID>", 1), -1);
  EXPECT_THAT(MainLogText("err").substr(before.size()), HasSubstr("mdm.xObjectDelete(Неправильный ид) "));
  EXPECT_TRUE(Named(TakePendingCalls(), "delObjectFromKC").empty());
}

}  // namespace
}  // namespace qardoa::krn
