// The lookups that read the database, on a copy of the creation-script database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbops/access_checks.h"
#include "kernel/dbops/catalogue_numbers.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::lookups_database_test {
namespace {

using testing::MakeRec;
using testing::Node;

constexpr std::int64_t kLongCode = (std::int64_t{1} << 32) + 5;

class LookupsDatabase : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("mdm");
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    KrnSetManualClock(EncodeDateTime(2026, 12, 14, 10, 0, 0, 0));
    TakePendingCalls();
  }
  void TearDown() override {
    KrnUseSystemClock();
    kc.store(nullptr);
    fDm.reset();
    TakePendingCalls();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) {
    try {
      TFbAttachment att = Open();
      TFbTransaction tra = att.StartTransaction();
      tra.Execute(Sql, {});
      tra.Commit();
    } catch (const std::exception& E) {
      ADD_FAILURE() << Sql << ": " << E.what();
    }
  }
  void Child(std::int32_t Id, std::int32_t Parent, std::int32_t Zone) {
    auto rec = MakeRec(Node(Id).Par(Parent).Type(162).Flags(1));
    rec->ZONE_ID = Zone;
    ASSERT_NE(fCache->iAddObject(*rec, "test"), nullptr);
  }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

// A 64-bit code is matched whole; with no zone the children's zones are tried in order,
// a zone met again not twice.
TEST_F(LookupsDatabase, KeyHolderOfACodeInAZone) {
  Exec("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY) values (1, 10, " + std::to_string(kLongCode) + ")");
  Exec("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY) values (2, 11, 5)");
  Exec("insert into ZONE_XO_KEY (ID_ZONE, ID_KEY) values (7, 1)");
  Exec("insert into ZONE_XO_KEY (ID_ZONE, ID_KEY) values (7, 2)");
  ASSERT_NE(fCache->iAddObject(*MakeRec(Node(100).Flags(1)), "test"), nullptr);
  Child(101, 100, 5);
  Child(102, 100, 5);
  Child(103, 100, 7);
  EXPECT_EQ(xGetXO_ID(*fDm, -1, 7, kLongCode), 10);
  EXPECT_EQ(xGetXO_ID(*fDm, -1, 7, 5), 11);
  EXPECT_EQ(xGetXO_ID(*fDm, -1, 5, 5), -1);
  EXPECT_EQ(xGetXO_ID(*fDm, 100, 0, kLongCode), 10);
  EXPECT_EQ(xGetXO_ID(*fDm, 100, 0, 6), -1);
  EXPECT_EQ(xGetXO_ID(*fDm, 0, 0, 5), -1);
}

TEST_F(LookupsDatabase, NextCatalogueNumbers) {
  EXPECT_EQ(xGetCatNextNumber(*fDm, 4321), 1) << "a kind without entries";
  EXPECT_EQ(xGetCatNextNumberLabels(*fDm, 4321), 1);
  Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (9001, 9000, 1, 'a', 4321, 4)");
  Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (9002, -1, 1, 'b', 4322, 90000)");
  Exec("insert into LABELS (ID, NCNTYPE, NCN, LABEL) values (9003, 4321, 8, 'c')");
  EXPECT_EQ(xGetCatNextNumber(*fDm, 4321), 5);
  EXPECT_EQ(xGetCatNextNumberLabels(*fDm, 4321), 9);
  EXPECT_GE(xGetCatNextNumberForRoot(*fDm), 90001);
  TKrnQuery& q = fDm->xROQuery2;
  fDm->StartTransaction(q);
  EXPECT_EQ(xGetCatNextNumber(*fDm, q, 4321), 5);
  EXPECT_EQ(xGetCatNextNumberLabels(*fDm, q, 4321), 9);
  fDm->CommitTransaction(q);
}

TEST_F(LookupsDatabase, CardTextsAndPlans) {
  Exec("insert into ANOTHERCUST (ID_CUST, CUSTNAME) values (90, 'Склад №2')");
  Exec("insert into ANOTHERCUST_EXT (ID_CUST, OBJHARDWARE) values (90, 'Прибор, датчики')");
  Exec("insert into PLANS (ID_PLAN, PLANNAME) values (3, 'план')");
  {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute("update PLANS set PLAN2D = ? where ID_PLAN = 3", {TFbValue::Bytes(std::string("\x01\x00\x02plan", 7))});
    tra.Commit();
  }
  Exec("insert into PLANCUSTS (ID_CUST, ID_PLAN) values (90, 3)");
  std::string text = "old";
  xGetCustDescription(*fDm, 90, text);
  EXPECT_EQ(text, "Склад №2");
  xGetCustObjHardware(*fDm, 90, text);
  EXPECT_EQ(text, "Прибор, датчики");
  xGetCustDescription(*fDm, 0, text);
  EXPECT_EQ(text, "");

  TKrnMemoryStream plan;
  plan.Bytes = {9, 9};
  plan.Position = 2;
  EXPECT_FALSE(xLoadPlanByCustId(*fDm, 91, plan));
  EXPECT_TRUE(plan.Bytes.empty());
  ASSERT_TRUE(xLoadPlanByCustId(*fDm, 90, plan));
  EXPECT_EQ(std::string(plan.Bytes.begin(), plan.Bytes.end()), std::string("\x01\x00\x02plan", 7));
  EXPECT_EQ(plan.Position, 0u);
}

// A reader's zone and label answer the same from the access-zone cache and the database.
TEST_F(LookupsDatabase, ReaderZoneFromTheCacheAndTheDatabase) {
  Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (40, 1, 1, 'Вход', 200, 1)");
  Exec("insert into ACCESSZONES (ID, READERID) values (40, 500)");
  EXPECT_EQ(GetAZIdByReaderID(*fDm, 500), 40);
  EXPECT_EQ(GetAZIdByReaderID(*fDm, 501), -1);
  EXPECT_EQ(GetAZLabelById(*fDm, 40), "Вход");

  std::int32_t zone = 0;
  std::string label;
  ASSERT_TRUE(GetAzLabelAndId_ByReaderId(*fDm, 500, zone, label));
  const std::pair<std::int32_t, std::string> fromDatabase{zone, label};
  EXPECT_TRUE(GetAzLabelAndId_ByReaderId(*fDm, 501, zone, label));
  EXPECT_EQ(zone, 0);

  InitKrnTzCache(4);
  krnTzCache.load()->UpdateAccZone(40, 500);
  auto node = MakeRec(Node(40).Type(200).Label("Вход"));
  ASSERT_NE(fCache->iAddObject(*node, "test"), nullptr);
  ASSERT_TRUE(GetAzLabelAndId_ByReaderId(*fDm, 500, zone, label));
  EXPECT_EQ(std::make_pair(zone, label), fromDatabase);
  EXPECT_FALSE(GetAzLabelAndId_ByReaderId(*fDm, 501, zone, label));
  DisposeKrnTzCache();
}

// At start rows already due are recomputed; the others go into the timetable as stored.
TEST_F(LookupsDatabase, ReserveTimetableFilledAtStart) {
  Exec("insert into ARMED_IN_OUTREZTIME (OBJID, DT, CUSTID, TYPEWORK) values (301, '2026-12-14 09:00:00', 90, 1)");
  Exec("insert into ARMED_IN_OUTREZTIME (OBJID, DT, CUSTID, TYPEWORK) values (302, '2026-12-14 18:00:00', 91, 0)");
  xFillArmedInOutRezTimeFromDB(*fDm);
  const auto calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Name, "xSetFlagArmedInOutRezTimeEx");
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{301, 90, 6, 1, 0}));
  TArmedWithOutRezTimeRec rec{};
  ASSERT_TRUE(fCache->krnArmedOutRezTime_GetRecByObjId(rec, 302));
  EXPECT_EQ(rec.custId, 91);
  EXPECT_EQ(rec.typeWork, 0);
  EXPECT_EQ(MilliSecondsBetween(EncodeDateTime(2026, 12, 14, 18, 0, 0, 0), rec.dt), 0);
  EXPECT_FALSE(fCache->krnArmedOutRezTime_GetRecByObjId(rec, 301));
}

TEST_F(LookupsDatabase, KeyHolderListOfACard) {
  InitKrnACustsXOCache(4);
  InitKrnPersonsCache(4);
  for (const auto& [xo, number, name] : std::vector<std::tuple<std::int32_t, std::int64_t, std::string>>{
           {10, 1, "Иванов"}, {11, 2, "Петров"}}) {
    TKrnACustsXORec r{90, xo, number, 0};
    ASSERT_TRUE(krnACustsXoCache.load()->AddACustsXo(r));
    TKrnPersonInfo p{};
    p.Id_Person = xo;
    p.SetName1(name);
    ASSERT_TRUE(kpersons.load()->AddPerson(p));
  }
  std::string list = "old";
  EXPECT_EQ(xGetXo_IdByCustIdAndXo_Num2(*fDm, 90, 2, list), 11);
  const std::string first = kpersons.load()->Get_PersonFIO_Thrsafe(10);
  const std::string second = kpersons.load()->Get_PersonFIO_Thrsafe(11);
  EXPECT_EQ(list, "  №1(XO_id=10) \"" + first + "\"  №2(XO_id=11) \"" + second + "\"");
  EXPECT_EQ(xGetXo_IdByCustIdAndXo_Num2(*fDm, -1, 2, list), -1);
  EXPECT_EQ(list, "");
  EXPECT_EQ(xGetXo_IdByCustIdAndXo_Num(*fDm, 90, 1), 10);
  EXPECT_EQ(xGetXo_IdByCustIdAndXo_Num(*fDm, -1, 1), -1);
  DisposeKrnPersonsCache();
  DisposeKrnACustsXOCache();
}

}  // namespace
}  // namespace qardoa::krn::lookups_database_test
