#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tests/cust_fixture.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

using testing::CustCacheTest;

TKrnAdressTableRec Address(std::int32_t Id, std::int32_t Owner, std::int32_t OwnerType = 1,
                           std::int32_t AddressType = 5) {
  TKrnAdressTableRec rec;
  rec.ID_ADDRESS = Id;
  rec.ID_OWNER = Owner;
  rec.OWNER_TYPE = OwnerType;
  rec.ADDRESS_TYPE = AddressType;
  rec.ID_STREET = -1;
  rec.ID_SETTL = -1;
  rec.SetHOUSE_NUM(std::to_string(Id));
  rec.SetBUILDING("1");  // in the text even without the object cache
  return rec;
}

TKrnDogRec Dog(std::int32_t Id, std::string_view Number = "Д-1") {
  TKrnDogRec rec;
  rec.ID_DOG = Id;
  rec.DOGNUM = -1;
  rec.CUSTSTARTDATE = 45000;
  rec.SetSTRDOGNUM(Number);
  return rec;
}

using CustSideTables = CustCacheTest;

TEST_F(CustSideTables, GroupsComeOutSortedAndReAddOverwrites) {
  for (const std::int32_t id : {10, 5, 20}) EXPECT_TRUE(custs->Add_SCG(id, id * 100, "г" + std::to_string(id), "t"));
  TKrnSoftCustGroupTableRec group;
  const std::int32_t expected[] = {5, 10, 20};
  for (std::int32_t idx = 0; idx < 3; ++idx) {
    ASSERT_TRUE(custs->Get_SCG_ByIdx(idx, group, "t"));
    EXPECT_EQ(group.ID_GROUP, expected[idx]);
  }
  EXPECT_FALSE(custs->Get_SCG_ByIdx(3, group, "t"));
  EXPECT_TRUE(custs->Add_SCG(10, 7, "другая", "t"));
  EXPECT_EQ(custs->SCGCount(), 3);
  ASSERT_TRUE(custs->Get_SCG_ById(10, group, "t"));
  EXPECT_EQ(group.ID_BASECUST, 7);
  EXPECT_EQ(group.GetLABEL_(), "другая");
  ASSERT_TRUE(custs->Get_SCG_ByBaseCustId(2000, group, "t"));
  EXPECT_EQ(group.ID_GROUP, 20);
  EXPECT_EQ(custs->Get_SCG_IdxByGroupId(0), -1);
  EXPECT_FALSE(custs->Get_SCG_ById(0, group, "t"));
}

TEST_F(CustSideTables, LongGroupLabelKeepsOneHundredBytes) {
  const std::string label(150, 'x');
  ASSERT_TRUE(custs->Add_SCG(1, 1, label, "t"));
  TKrnSoftCustGroupTableRec group;
  ASSERT_TRUE(custs->Get_SCG_ById(1, group, "t"));
  EXPECT_EQ(group.GetLABEL_(), label.substr(0, 100));
}

TEST_F(CustSideTables, GroupUpdateAndDeleteWithMembers) {
  custs->Add_SCG(3, 30, "a", "t");
  for (const std::int32_t cust : {9, 4, 7}) EXPECT_TRUE(custs->Add_SCG_Member(3, cust, "t"));
  EXPECT_FALSE(custs->Add_SCG_Member(0, 5, "t"));
  custs->Add_SCG_Member(8, 4, "t");
  Tabc members;
  EXPECT_TRUE(custs->Get_SCGM_AllMembers(3, members, "t"));
  EXPECT_EQ(members, (Tabc{4, 7, 9}));

  TKrnSoftCustGroupTableRec changed;
  changed.ID_GROUP = 3;
  changed.ID_BASECUST = 31;
  EXPECT_TRUE(custs->Upd_SCG(changed, "t"));
  changed.ID_GROUP = 4;
  EXPECT_FALSE(custs->Upd_SCG(changed, "t"));

  const std::uint32_t version = custs->FSCG_Version;
  EXPECT_TRUE(custs->Del_SCG(3, true, "t"));
  EXPECT_NE(custs->FSCG_Version, version);
  EXPECT_FALSE(custs->Get_SCGM_AllMembers(3, members, "t"));
  EXPECT_TRUE(members.empty());
  EXPECT_EQ(custs->SCGMCount(), 1);  // the other group's member stays
  EXPECT_FALSE(custs->Del_SCG(3, true, "t"));
  EXPECT_FALSE(custs->Del_SCG(0, true, "t"));
}

TEST_F(CustSideTables, CardInTwoGroupsGivesOneMembership) {
  custs->Add_SCG_Member(6, 12, "t");
  custs->Add_SCG_Member(2, 12, "t");
  custs->Add_SCG_Member(2, 11, "t");
  TKrnSoftCustGroupMemberTableRec member;
  ASSERT_TRUE(custs->Get_SCGM_ById(12, member, "t"));
  EXPECT_EQ(member.ID_CUST, 12);
  EXPECT_TRUE(member.ID_GROUP == 2 || member.ID_GROUP == 6);
  EXPECT_FALSE(custs->Get_SCGM_ById(13, member, "t"));
  EXPECT_FALSE(custs->Get_SCGM_ById(0, member, "t"));
  // Members sort by card, then group, whatever order they came in.
  for (std::int32_t idx = 0; idx < 3; ++idx) {
    ASSERT_TRUE(custs->Get_SCGM_ByIdx(idx, member, "t"));
    const std::pair<std::int32_t, std::int32_t> expected[] = {{11, 2}, {12, 2}, {12, 6}};
    EXPECT_EQ(std::pair(member.ID_CUST, member.ID_GROUP), expected[idx]);
  }
  EXPECT_TRUE(custs->Del_SCG_Member(6, 12, "t"));
  EXPECT_FALSE(custs->Del_SCG_Member(6, 12, "t"));
  EXPECT_TRUE(custs->Del_SCG_Member(0, 11, "t"));  // any group of the card
  EXPECT_EQ(custs->SCGMCount(), 1);
}

TEST_F(CustSideTables, ContractsInDescendingIdsAreAllFound) {
  for (std::int32_t id = 5000; id >= 1; --id) ASSERT_TRUE(custs->AddDog(Dog(id), "t"));
  EXPECT_EQ(custs->DogsCount(), 5000);
  TKrnDogRec dog;
  for (const std::int32_t id : {1, 2500, 4096, 5000}) {
    ASSERT_TRUE(custs->Get_Dog(id, dog));
    EXPECT_EQ(dog.ID_DOG, id);
    EXPECT_EQ(custs->Get_DogIdxByIdDog(id), id - 1);
  }
  EXPECT_FALSE(custs->Get_Dog(0, dog));
  EXPECT_EQ(dog.ID_DOG, 0);
  EXPECT_FALSE(custs->Get_Dog(5001, dog));
  EXPECT_TRUE(custs->DelDog(2500, "t"));
  EXPECT_FALSE(custs->DelDog(2500, "t"));
  EXPECT_EQ(custs->Get_DogIdxByIdDog(2500), -1);
}

TEST_F(CustSideTables, ContractUpdateOnlyWhenChangedOrForced) {
  custs->AddDog(Dog(7, "A-7"), "t");
  const std::uint32_t version = custs->FDogsVersion;
  TKrnDogRec same = Dog(7, "A-7");
  same.DOGNUM = 99;  // not compared
  EXPECT_EQ(custs->UpdDog(same, "t", false), nullptr);
  EXPECT_EQ(custs->FDogsVersion, version + 1);
  TKrnDogRec stored;
  ASSERT_TRUE(custs->Get_Dog(7, stored));
  EXPECT_EQ(stored.DOGNUM, -1);

  const std::lock_guard holdTables(custs->SideTablesLock());
  const PKrnDogRec forced = custs->UpdDog(same, "t", true);
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(forced->DOGNUM, 99);

  TKrnDogRec paused = same;
  paused.CONTRACTISPAUSED = 1;
  TKrnDogRec copy;
  EXPECT_TRUE(custs->UpdDogCopy(paused, false, copy));
  EXPECT_EQ(copy.CONTRACTISPAUSED, 1);
  EXPECT_FALSE(custs->UpdDogCopy(Dog(8), true, copy));
}

TEST_F(CustSideTables, DeletesByOwnerRemoveOneAddressPerCall) {
  custs->AddAddress(Address(1, 40), "t");
  custs->AddAddress(Address(2, 40, 1, 6), "t");
  custs->AddAddress(Address(3, 41), "t");
  EXPECT_TRUE(custs->DelAddress_ByIdOwner(40, "t"));
  EXPECT_TRUE(custs->DelAddress_ByIdOwner(40, "t"));
  EXPECT_FALSE(custs->DelAddress_ByIdOwner(40, "t"));
  EXPECT_EQ(custs->AddressesCount(), 1);

  custs->AddAddress(Address(4, 50, 2), "t");
  custs->AddAddress(Address(5, 50, 1, 7), "t");
  EXPECT_FALSE(custs->DelAddress_ByIdOwnerOwnerType(50, 3, "t"));
  EXPECT_TRUE(custs->DelAddress_ByIdOwnerOwnerType(50, 2, "t"));
  EXPECT_FALSE(custs->DelAddress_ByIdOwnerOwnerTypeAddressType(50, 1, 5, "t"));
  EXPECT_TRUE(custs->DelAddress_ByIdOwnerOwnerTypeAddressType(50, 1, 7, "t"));
  EXPECT_TRUE(custs->DelAddress(3, "t"));
  EXPECT_FALSE(custs->DelAddress(3, "t"));
  EXPECT_EQ(custs->AddressesCount(), 0);
}

TEST_F(CustSideTables, AddressMovesToAnotherOwner) {
  custs->AddAddress(Address(11, 40), "t");
  custs->AddAddress(Address(12, 45), "t");
  EXPECT_NE(custs->Get_Address(40, 1, 5), "");
  EXPECT_TRUE(custs->UpdAddressParams(60, 1, 5, 11));
  EXPECT_EQ(custs->Get_Address(40, 1, 5), "");
  EXPECT_NE(custs->Get_Address(60, 1, 5), "");
  TKrnAdressTableRec moved;
  ASSERT_TRUE(custs->GetFirstAddressCopy(60, 1, 5, false, 0, moved));
  EXPECT_EQ(moved.ID_ADDRESS, 11);
  EXPECT_FALSE(custs->UpdAddressParams(60, 1, 5, 99));
}

TEST_F(CustSideTables, FirstAddressOfARunAndById) {
  for (const std::int32_t id : {30, 10, 20}) custs->AddAddress(Address(id, 7), "t");
  custs->AddAddress(Address(5, 8), "t");
  const std::lock_guard holdTables(custs->SideTablesLock());
  std::int32_t idx = -5;
  const PKrnAdressTableRec first = custs->GetFirstAddress(7, 1, 5, idx, false, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ID_ADDRESS, 10);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(custs->GetFirstAddress(7, 1, 5, idx, true, 30)->ID_ADDRESS, 30);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(custs->GetFirstAddress(7, 1, 5, idx, true, 5), nullptr);
  EXPECT_EQ(idx, -1);
  EXPECT_EQ(custs->GetAddress(20, "t")->ID_OWNER, 7);
  TKrnAdressTableRec copy;
  EXPECT_TRUE(custs->GetAddressCopy(5, copy));
  EXPECT_EQ(copy.ID_OWNER, 8);
  EXPECT_FALSE(custs->GetAddressCopy(6, copy));
}

TEST_F(CustSideTables, UpdAddressKeepsTheStoredId) {
  custs->AddAddress(Address(21, 9), "t");
  TKrnAdressTableRec update = Address(999, 9);
  update.SetFLAT_NUM("14");
  EXPECT_TRUE(custs->UpdAddress(update, "t"));
  EXPECT_EQ(update.ID_ADDRESS, 21);
  TKrnAdressTableRec stored;
  ASSERT_TRUE(custs->GetAddressCopy(21, stored));
  EXPECT_EQ(stored.GetFLAT_NUM(), "14");
  TKrnAdressTableRec other = Address(1, 10);
  EXPECT_FALSE(custs->UpdAddress(other, "t"));
}

TEST_F(CustSideTables, AddressWithoutRecordGivesEmptyTextAndNoIds) {
  custs->AddAddress(Address(1, 3), "t");
  std::int32_t settlement = 9, street = 9;
  std::string s = "x", st = "x", house = "x", flat = "x", fias = "x";
  std::int64_t gar = 9;
  EXPECT_EQ(custs->Get_Address(4, 1, 5, settlement, street, s, st, house, flat, gar, fias), "");
  EXPECT_EQ(settlement, -1);
  EXPECT_EQ(street, -1);
  EXPECT_EQ(gar, 0);
  EXPECT_EQ(s + st + house + flat + fias, "");
  EXPECT_EQ(custs->Get_Address(0, 1, 5), "");
  EXPECT_EQ(custs->Get_Address_Settlement(4, 1, 5), -1);
  std::string a = "x", b = "x", c = "x", d = "x", e = "x", f = "x", g = "x";
  EXPECT_FALSE(custs->Get_AddressParts(4, 1, 5, a, b, c, d, e, f, g));
  EXPECT_EQ(a + b + c + d + e + f + g, "");
}

// Street and settlement names come from the object cache.
class CustAddressTexts : public CustCacheTest {
 protected:
  void SetUp() override {
    CustCacheTest::SetUp();
    objects = std::make_unique<TkrnObjCh>(false, 64);
    AddLabel(501, "Тверская");
    AddLabel(502, "Москва");
    kc.store(objects.get());
  }
  void TearDown() override { kc.store(nullptr); }

  void AddLabel(std::int32_t Id, std::string_view Label) {
    TKrnConfigTreeNodeRec2 node{};
    node.id = Id;
    node.objType = 250;
    node.SetLABEL_(Label);
    ASSERT_NE(objects->iAddObject(node, "t"), nullptr);
  }

  std::unique_ptr<TkrnObjCh> objects;
};

TEST_F(CustAddressTexts, TextAndPartsOfACardsAddress) {
  TKrnAdressTableRec rec = Address(1, 77);
  rec.ID_STREET = 501;
  rec.ID_SETTL = 502;
  rec.SetHOUSE_NUM("12");
  rec.SetKORPUS("2");
  rec.SetFLAT_NUM("40");
  rec.GAR_ID = 123456789012;
  rec.SetFIAS_ID("0c5b2444-70a0-4932-980c-b4dc0d3f02b5");
  custs->AddAddress(rec, "t");

  std::int32_t settlement = 0, street = 0;
  std::string s, st, house, flat, fias;
  std::int64_t gar = 0;
  const std::string text = custs->Get_Address(77, 1, 5, settlement, street, s, st, house, flat, gar, fias);
  EXPECT_EQ(text, MakeAddressText("Москва", "Тверская", "12", "1", "2", "", "40"));
  EXPECT_NE(text.find("Тверская"), std::string::npos);
  EXPECT_EQ(std::tuple(settlement, street, s, st, house, flat), std::tuple(502, 501, "Москва", "Тверская", "12", "40"));
  EXPECT_EQ(gar, 123456789012);
  EXPECT_EQ(fias, "0c5b2444-70a0-4932-980c-b4dc0d3f02b5");
  EXPECT_EQ(custs->Get_Address_Settlement(77, 1, 5), 502);

  std::string pStreet = "-", pHouse = "-", pFlat = "-", bs = "-", korpus = "-", building = "-", pSettl = "-";
  EXPECT_TRUE(custs->Get_AddressParts(77, 1, 5, pStreet, pHouse, pFlat, bs, korpus, building, pSettl));
  EXPECT_EQ(std::tuple(pStreet, pHouse, pFlat, bs, korpus, building, pSettl),
            std::tuple("Тверская", "12", "40", "", "2", "1", "Москва"));
}

}  // namespace
}  // namespace qardoa::krn
