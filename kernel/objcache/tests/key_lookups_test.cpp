#include "kernel/objcache/key_lookups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

using testing::RecordingCustomerCache;

class KeyLookups : public CacheTest {
 protected:
  void TearDown() override { kcusts.store(nullptr); }

  std::int32_t IdOf(PKrnConfigTreeNodeRec2 Node) { return Node ? Node->id : -1; }
};

TEST_F(KeyLookups, CardLookupsTakeTheLowestIdOrTheFirstAccepted) {
  AddAll({Node(40).Type(162).Cust(9), Node(12).Type(157).Cust(9), Node(31).Type(182).Cust(9),
          Node(5).Cust(8), Node(50).Cust(10)});
  EXPECT_EQ(IdOf(cache->Get_ObjectByCustId(9, "t")), 12);
  EXPECT_EQ(cache->Get_ObjIdByCustId(9, "t"), 12);
  EXPECT_EQ(cache->Get_ObjIdByCustId(0, "t"), -1);
  const auto only182 = [](std::int32_t Type, std::int32_t) { return Type == 182; };
  EXPECT_EQ(IdOf(cache->Get_ObjectByCustIdAndFunc(9, only182, "t")), 31);
  EXPECT_EQ(cache->Get_ObjectByCustIdAndFunc(8, only182, "t"), nullptr);
  EXPECT_EQ(cache->Get_ObjectByCustIdAndFunc(9, nullptr, "t"), nullptr);
}

TEST_F(KeyLookups, TypeAndSubtypeOfAnId) {
  AddAll({Node(-112).Type(301).Sub(4), Node(6).Type(162).Sub(11)});
  std::int32_t type = 9;
  std::int16_t subtype = 9;
  EXPECT_FALSE(cache->Get_ObjTypeSubtype(77, type, subtype, "t"));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(subtype, 0);
  EXPECT_FALSE(cache->Get_ObjTypeSubtype(-112, type, subtype, "t"));
  EXPECT_EQ(cache->Get_ObjType(-112, "t"), 301);
  EXPECT_EQ(cache->Get_ObjType(-5, "t"), -1);
  EXPECT_TRUE(cache->Get_ObjTypeSubtype(6, type, subtype, "t"));
  EXPECT_EQ(type, 162);
  EXPECT_EQ(subtype, 11);
}

TEST_F(KeyLookups, ParentFormsAnswerTheParentAndTheGrandparent) {
  AddAll({Node(100).Type(157).Sub(703), Node(300).Par(200).Type(162).Sub(2)});
  AddWith(Node(200).Par(100).Type(185).Sub(2), [](TKrnConfigTreeNodeRec2& r) { r.isActive = 0; });
  const auto zoneGroup = [](std::int32_t Type, std::int32_t Subtype) { return Type == 185 && Subtype == 2; };
  EXPECT_EQ(IdOf(cache->Get_ParentObjectById(300, "t")), 200);
  EXPECT_EQ(cache->Get_ParentObjectById(100, "t"), nullptr);
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(300, zoneGroup, false, "t"), 200);
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(300, zoneGroup, true, "t"), -1);
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(300, 185, 2, "t"), 100);
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(300, 0, 0, "t"), 100);
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(300, 185, 3, "t"), -1);
  AddWith(Node(200).Par(100).Type(185).Sub(2), [](TKrnConfigTreeNodeRec2& r) { r.isActive = 0x09; });
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(300, zoneGroup, true, "t"), 200);
}

TEST_F(KeyLookups, AncestorOfATypeCountsTheNodeItself) {
  AddAll({Node(1).Type(152), Node(2).Par(1).Type(154), Node(3).Par(2).Type(157), Node(4).Par(3).Type(162),
          Node(9).Type(164)});
  EXPECT_EQ(IdOf(cache->Get_ParentObjectByNCN(4, 162, "t")), 4);
  EXPECT_EQ(IdOf(cache->Get_ParentObjectByNCN(4, 154, "t")), 2);
  EXPECT_EQ(IdOf(cache->Get_ParentObjectByNCN(4, 152, "t")), 1);
  EXPECT_EQ(cache->Get_ParentObjectByNCN(9, 152, "t"), nullptr);
  EXPECT_EQ(cache->Get_ParentObjectByNCN(0, 152, "t"), nullptr);
  Add(Node(5).Par(77).Type(162));
  EXPECT_EQ(cache->Get_ParentObjectByNCN(5, 152, "t"), nullptr);
}

TEST_F(KeyLookups, SectionedAncestor) {
  class Sectioned : public TVekraSections {
   public:
    bool Contains(std::int32_t AId) override { return AId == 2; }
  };
  TObjCacheParts parts;
  parts.VekraSections = std::make_unique<Sectioned>();
  MakeCache(std::move(parts));
  AddAll({Node(1), Node(2).Par(1), Node(3).Par(2), Node(4).Par(3), Node(8)});
  EXPECT_EQ(cache->Get_ParentIdWithSections(4, "t"), 2);
  EXPECT_EQ(cache->Get_ParentIdWithSections(2, "t"), 2);
  EXPECT_EQ(cache->Get_ParentIdWithSections(8, "t"), 0);
  EXPECT_EQ(cache->Get_ParentIdWithSections(0, "t"), 0);
}

TEST_F(KeyLookups, PhoneWithoutItsPlusFindsTheStoredPlusNumber) {
  AddWith(Node(7), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetGPSPhone("+79161234567"); });
  AddWith(Node(8), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetGPSPhone("79031112233"); });
  EXPECT_EQ(IdOf(cache->Get_ObjectByPhone("79161234567")), 7);
  EXPECT_EQ(IdOf(cache->Get_ObjectByPhone("+79161234567")), 7);
  EXPECT_EQ(cache->Get_ObjectByPhone("+79031112233"), nullptr);
  EXPECT_EQ(IdOf(cache->Get_ObjectByPhone("79031112233")), 8);
}

TEST_F(KeyLookups, ConnectionIndexNeedsAConnection) {
  AddWith(Node(3), [](TKrnConfigTreeNodeRec2& r) { r.Socket.dt = 0; r.Socket.addr64 = 0; });
  AddWith(Node(4), [](TKrnConfigTreeNodeRec2& r) { r.Socket.dt = 45000.5; r.Socket.addr64 = 0x700000000; });
  AddWith(Node(5), [](TKrnConfigTreeNodeRec2& r) { r.Socket.dt = 45000.5; r.Socket.addr64 = 0xFFFFFFFF; });
  EXPECT_EQ(IdOf(cache->Get_ObjectByQZEPHIndex(0)), 4);
  EXPECT_EQ(cache->Get_ObjectByQZEPHIndex(-1), nullptr);
  cache->Get_ObjectById(4, "t")->Socket.addr64 = 12;
  EXPECT_EQ(cache->Get_ObjectByQZEPHIndex(0), nullptr);
  EXPECT_EQ(IdOf(cache->Get_ObjectByQZEPHIndex(12)), 4);
}

TEST_F(KeyLookups, AddressAndPortRules) {
  const std::uint32_t address = 0x0100A8C0;  // 192.168.0.1
  AddWith(Node(1), [&](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.IPaddress = address;
    r.ObjInfo.LayoutA.RemotePort = 5000;
  });
  AddWith(Node(2), [&](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.IPaddress = address;
    r.ObjInfo.LayoutA.RemotePort = 0;
  });
  const auto ip = static_cast<std::int32_t>(address);
  EXPECT_EQ(IdOf(cache->Get_ObjectByIP(ip, false)), 1);
  EXPECT_EQ(cache->Get_ObjectBySocket(ip, 0, false), cache->Get_ObjectByIP(ip, false));
  EXPECT_EQ(IdOf(cache->Get_ObjectBySocket(ip, 5000, false)), 1);
  EXPECT_EQ(IdOf(cache->Get_ObjectBySocket(ip, 6000, false)), 2);
  EXPECT_EQ(cache->Get_ObjectByIP(0, false), nullptr);
  EXPECT_EQ(cache->Get_ObjectByIP(ip + 1, false), nullptr);
  // Only the 011 units: neither node is one.
  EXPECT_EQ(cache->Get_ObjectByIP(ip, true), nullptr);
}

TEST_F(KeyLookups, OnlyUnitsOf011ByAddress) {
  const std::uint32_t address = 0x0200000A;
  AddWith(Node(1).Type(157).Sub(412), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.IPaddress = address; });
  AddWith(Node(9).Type(157).Sub(415), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.IPaddress = address; });
  AddWith(Node(5).Type(157).Sub(414), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.IPaddress = address; });
  EXPECT_EQ(IdOf(cache->Get_ObjectByIP(static_cast<std::int32_t>(address), false)), 1);
  EXPECT_EQ(IdOf(cache->Get_ObjectByIP(static_cast<std::int32_t>(address), true)), 5);
}

TEST_F(KeyLookups, AllDigitGpsIdIsTriedAsALuidFirst) {
  AddWith(Node(3).Type(169), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.GPSDATA.GPSID.SetValue("77"); });
  AddWith(Node(4).Type(157).Sub(413), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.GPSDATA.GPSID.SetValue("A77"); });
  EXPECT_EQ(IdOf(cache->Get_ObjectByGPSID("77")), 3);
  Add(Node(8).Type(162).Luid(77));
  EXPECT_EQ(IdOf(cache->Get_ObjectByGPSID("77")), 8);
  EXPECT_EQ(IdOf(cache->Get_ObjectByGPSID("A77")), 4);
  EXPECT_EQ(cache->Get_ObjectByGPSID(""), nullptr);
  EXPECT_EQ(IdOf(cache->Get_ObjectByCarId("A77")), 4);
}

TEST_F(KeyLookups, EqualLabelsListedInAscendingId) {
  AddAll({Node(30).Label("Пост 1"), Node(10).Label("Пост 1"), Node(20).Label("Пост 1"), Node(5).Label("Пост")});
  Tabc matches = {99};
  EXPECT_EQ(IdOf(cache->Get_ObjectByName("Пост 1", matches, true)), 10);
  EXPECT_EQ(matches, (Tabc{10, 20, 30}));
  EXPECT_EQ(IdOf(cache->Get_ObjectByName("Пост 1", matches, false)), 10);
  EXPECT_EQ(matches, (Tabc{10}));
  EXPECT_EQ(cache->Get_ObjectByName("пост 1", matches, true), nullptr);
  EXPECT_TRUE(matches.empty());
}

TEST_F(KeyLookups, IndexLookupsByLuidAccountTypeAndAddress) {
  AddAll({Node(2).Type(157).Sub(411).La(1234), Node(3).Type(157).Sub(411).La(1234), Node(6).Luid(15),
          Node(10).Type(162).Sub(2).La(4).Par(6), Node(11).Type(162).Sub(2).La(5).Par(6),
          Node(12).Type(182).La(5).Par(6)});
  EXPECT_EQ(IdOf(cache->Get_ObjectByLUID(15, "t")), 6);
  EXPECT_EQ(cache->Get_ObjectByLUID(0, "t"), nullptr);
  EXPECT_EQ(IdOf(cache->Get_ObjectByAccNum(1234, "t")), 2);
  EXPECT_EQ(cache->Get_ObjectByAccNum(0, "t"), nullptr);
  EXPECT_EQ(IdOf(cache->Get_CIdDeviceByAccount(1234)), 2);
  EXPECT_EQ(cache->Get_CIdDeviceByAccount(99), nullptr);
  EXPECT_EQ(cache->Get_FirstObjIdByTypeSubtypeLA(162, 2, 5, "t"), 11);
  EXPECT_EQ(cache->Get_FirstObjIdByTypeSubtypeLA(162, -1, 5, "t"), -1);
  EXPECT_EQ(IdOf(cache->Get_ObjectByLaAndType(6, 5, 182, "t")), 12);
  EXPECT_EQ(cache->Get_ObjIdByLaAndType(6, 5, 162, "t"), 11);
  EXPECT_EQ(cache->Get_ObjIdByLaAndType(6, 7, 162, "t"), -1);
}

TEST_F(KeyLookups, CardNumberTexts) {
  AddAll({Node(1).Label("Склад"), Node(2).Cust(44).Label("Офис")});
  EXPECT_EQ(cache->Get_ObjCardNumOrName(77), "Unknown device");
  EXPECT_EQ(cache->Get_ObjCardNumOrName(1), "\"Склад\"");
  EXPECT_EQ(cache->Get_ObjectByIdInfoStr(77), "\"Id=77\"");
  // Without a customer cache the card's label stands in.
  EXPECT_EQ(cache->Get_ObjectByIdInfoStr(2), "\"Офис\"");
  EXPECT_EQ(cache->Get_ObjectCustNumStrById(2), "");
  EXPECT_EQ(cache->Get_ObjectByCustNum(120), nullptr);

  RecordingCustomerCache custs;
  custs.idByNum[120] = 44;
  custs.numById[44] = "120.3";
  kcusts.store(&custs);
  EXPECT_EQ(cache->Get_ObjectByIdInfoStr(2), "\"120.3\"");
  EXPECT_EQ(cache->Get_ObjectByIdInfoStr(1), "\"Склад\"");
  EXPECT_EQ(cache->Get_ObjectCustNumStrById(2), "120.3");
  EXPECT_EQ(IdOf(cache->Get_ObjectByCustNum(120)), 2);
  EXPECT_EQ(cache->Get_ObjectByCustNum(121), nullptr);
  EXPECT_EQ(custs.asked.front(), std::make_pair(120, -1));
}

TEST_F(KeyLookups, CardNumberOrNameWithTheCardsNumber) {
  RecordingCustomerCache custs;
  custs.numAndZoneById[44] = {120, 3};
  kcusts.store(&custs);
  AddAll({Node(2).Cust(44).Label("Офис")});
  EXPECT_EQ(cache->Get_ObjCardNumOrName(2), "П.Н.120.3 \"Офис\"");
}

}  // namespace
}  // namespace qardoa::krn
