#include <gmock/gmock.h>
#include <cstring>
#include <gtest/gtest.h>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

constexpr std::int32_t kCamBit = 0x20000000;

class SingleRowReloads : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    InitKrnACustsXOCache(16);
    InitKrnPhonesCache(16);
    InitKrnCustsCache(16);
    objects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(objects.get());
  }
  void TearDown() override {
    kc.store(nullptr);
    DoneKrnCustsCache();
    DisposeKrnPhonesCache();
    DisposeKrnACustsXOCache();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Link(std::int32_t Id, std::int32_t Obj, std::int32_t Par, std::int32_t Cat, std::int32_t Type) {
    Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (" + std::to_string(Id) + ", " +
         std::to_string(Obj) + ", " + std::to_string(Par) + ", " + std::to_string(Cat) + ", " + std::to_string(Type) +
         ")");
  }
  // Card 12 with its object 40.
  void AddCardWithObject() {
    TKrnCustRec card;
    card.ID_CUST = 12;
    card.CustNum = 12;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "t"));
    TKrnConfigTreeNodeRec2 node{};
    node.id = 40;
    node.objType = 157;
    node.cust_id = 12;
    ASSERT_NE(objects->iAddObject(node, "t"), nullptr);
  }
  std::int32_t CardBits() {
    TKrnCustRec card;
    EXPECT_TRUE(kcusts.load()->Get_KrnCustRecById(12, &card));
    return card.DeltaTime;
  }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> objects;
};

TEST_F(SingleRowReloads, ACardsBindingsFollowTheTable) {
  TkrnACustsXoCache& cache = *krnACustsXoCache.load();
  Exec("insert into ANOTHERCUST_XO (ID_CUST, ID_XO, XO_NUMBER, WHO_IS_XO_HERE) values (12, 7, 3, 2)");
  Exec("insert into ANOTHERCUST_XO (ID_CUST, ID_XO, XO_NUMBER, WHO_IS_XO_HERE) values (12, 8, 4, 1)");
  Exec("insert into ANOTHERCUST_XO (ID_CUST, ID_XO, XO_NUMBER, WHO_IS_XO_HERE) values (13, 7, 5, 1)");
  EXPECT_EQ(fDm->xAddACustsXoByIdCust(12, "T"), 2);
  EXPECT_EQ(cache.Count(), 2);
  Exec("delete from ANOTHERCUST_XO where ID_CUST = 12 and ID_XO = 7");
  Exec("update ANOTHERCUST_XO set XO_NUMBER = 9 where ID_CUST = 12 and ID_XO = 8");
  EXPECT_EQ(fDm->xAddACustsXoByIdCust(12, "T"), 1);
  EXPECT_EQ(cache.Get_ByIdCustAndIdXo(12, 7), -1);
  EXPECT_EQ(cache.Get_XoNumByCustIdXoId(12, 8), 9);
  EXPECT_EQ(fDm->xAddACustsXoByIdCust(0, "T"), 0);
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(SingleRowReloads, PhonesFollowTheirRows) {
  TkrnPhonesCache& phones = *krnPhonesCache.load();
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, CODE) values (3, 12, 1, 1, '111', 0)");
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, CODE) values (4, 12, 1, 10, '222', 1)");
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, CODE) values (5, 12, 2, 1, '333', 0)");
  EXPECT_EQ(fDm->xAddPhoneByIdOwnerAdnOwnerType(12, 1, "T"), 2);
  EXPECT_EQ(phones.Count(), 2);
  EXPECT_EQ(fDm->xAddPhone(5), 12);
  EXPECT_EQ(phones.Count(), 3);

  Exec("delete from PHONES where ID_PHONE = 4");
  EXPECT_EQ(fDm->xAddPhone(4), 12);
  EXPECT_EQ(phones.Get_PhoneByID(4), nullptr);
  EXPECT_EQ(fDm->xAddPhone(4), -1);
  EXPECT_EQ(fDm->xDelPhone(3), 12);
  EXPECT_EQ(fDm->xDelPhone(3), -1);
}

TEST_F(SingleRowReloads, ACameraLinkMarksTheCardOfItsObject) {
  AddCardWithObject();
  EXPECT_FALSE(fDm->xUpdateObjLinkRec(77, "T"));
  Link(1, 40, -1, 5, 1);
  EXPECT_TRUE(fDm->xUpdateObjLinkRec(1, "T"));
  EXPECT_NE(CardBits() & kCamBit, 0);
  ASSERT_TRUE(objects->GetLinks_GetLinkInfoById(1).has_value());
  EXPECT_EQ(objects->GetLinks_GetLinkInfoById(1)->objId, 40);
}

TEST_F(SingleRowReloads, RemovingTheLastCameraClearsTheMark) {
  AddCardWithObject();
  Link(1, 40, -1, 5, 1);
  Link(2, 60, 1, 5, 1);
  Link(3, 61, 1, 5, 1);
  for (std::int32_t id : {1, 2, 3}) ASSERT_TRUE(fDm->xUpdateObjLinkRec(id, "T"));
  ASSERT_NE(CardBits() & kCamBit, 0);
  fDm->xDelInfoCamInCacheCust(3, "T");
  EXPECT_NE(CardBits() & kCamBit, 0) << "two cameras still linked";
  fDm->xDelInfoCamInCacheCust(77, "T");
  EXPECT_NE(CardBits() & kCamBit, 0);

  objects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
  kc.store(objects.get());
  TKrnConfigTreeNodeRec2 node{};
  node.id = 40;
  node.objType = 157;
  node.cust_id = 12;
  ASSERT_NE(objects->iAddObject(node, "t"), nullptr);
  for (std::int32_t id : {1, 2}) ASSERT_TRUE(fDm->xUpdateObjLinkRec(id, "T"));
  fDm->xDelInfoCamInCacheCust(2, "T");
  EXPECT_EQ(CardBits() & kCamBit, 0);
}

TEST_F(SingleRowReloads, AKeyHolderComesWithAllHisKeys) {
  InitKrnPersonsCache(16);
  InitKrnPersonsKeysCache(64);
  TkrnZoneXoKeyCache sanctions(64);
  krnZoneXoKeyCache.store(&sanctions);
  TakePendingCalls();
  Exec("insert into XO (ID_XO, TABNUM, NAME, PATRONYMIC, SURNAME, DEPARTMENT, JOB) "
       "values (7, ' 12 ', 'Иван', 'a<b>', 'Петров ', 3, 4)");
  for (int k = 1; k <= 7; ++k)
    Exec("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, ISACTIVE) values (" + std::to_string(k) + ", 7, " +
         std::to_string(1000 + k) + ", 1)");
  Exec("insert into KEYS_PASSES (ID_KEY, ID_AZ, ID_READER) values (2, 50, 51)");
  Exec("insert into ZONE_XO_KEY (ID_ZONE, ID_KEY, ID_KEY2, RIGHTS) values (9, 1, 0, 1)");
  Exec("insert into ZONE_XO_KEY (ID_ZONE, ID_KEY, ID_KEY2, RIGHTS) values (9, 3, 0, 0)");
  std::string xml = "<A/>";
  TKrnMemoryStream tm;
  ASSERT_TRUE(fDm->xAddPersonFromBD(7, xml, tm));
  EXPECT_EQ(xml, "<A/><UPDATECARDS><Action>Update</Action><id>7</id><tabnum>12</tabnum><name>Иван</name>"
                 "<patronymic>a&#060;b&#062;</patronymic><surname>Петров</surname><dep>3</dep><job>4</job>"
                 "</UPDATECARDS>");
  ASSERT_EQ(tm.Bytes.size(), sizeof(TKrnPersonInfo));
  TKrnPersonInfo sent{};
  std::memcpy(&sent, tm.Bytes.data(), sizeof sent);
  EXPECT_EQ(sent.keyscount, 5);
  EXPECT_EQ(sent.keys[4].PIN, 1005);
  EXPECT_EQ(sent.keys[1].Curr_Reader_id, 51);
  EXPECT_EQ(krnPersonsKeysCache.load()->Count(), 7);
  TKrnPersonKey seventh{};
  EXPECT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(7, seventh));
  EXPECT_EQ(kpersons.load()->Get_PersonFIO_Thrsafe(7).rfind("Петров", 0), 0u);
  // The zone's sanction carries key 1's PIN, so presenting it in zone 9 opens.
  EXPECT_EQ(sanctions.Count(), 1);
  std::int32_t key1 = 0;
  std::int32_t key2 = -1;
  EXPECT_EQ(sanctions.Get_ResByIdZoneAndXOR_PIN(9, 1001, key1, key2), 1);
  EXPECT_EQ(key1, 1);
  EXPECT_EQ(key2, 0);
  EXPECT_FALSE(fDm->xAddPersonFromBD(8, xml, tm));
  krnZoneXoKeyCache.store(nullptr);
  DisposeKrnPersonsKeysCache();
  DisposeKrnPersonsCache();
}

TEST_F(SingleRowReloads, RangesAreReadOneByOne) {
  const std::string before = MainLogText("app");
  std::int32_t root = -5;
  EXPECT_FALSE(fDm->xUpdateRangeRec(3, root, "T"));
  EXPECT_EQ(root, -5);
  EXPECT_THAT(MainLogText("app").substr(before.size()), HasSubstr("  Добавили записей - 0"));
  Exec("insert into PR_RANGES (ID, ROOTOBJID, PARENTRANGEID, PRIMARYROOTID, STARTNUMBER, WIDTH, CARDSPERBRANCH, LABEL) "
       "values (3, 40, 0, 40, 100, 50, 8, 'Север')");
  EXPECT_TRUE(fDm->xUpdateRangeRec(3, root, "T"));
  EXPECT_EQ(root, 40);
  TRangeTableRec range;
  ASSERT_TRUE(objects->Ranges_GetRangeById(3, range));
  EXPECT_EQ(range.StartNumber, 100);
  EXPECT_EQ(range.CardsPerBranch, 8);
  EXPECT_FALSE(fDm->xROQuery.Active());
}

}  // namespace
}  // namespace qardoa::krn
