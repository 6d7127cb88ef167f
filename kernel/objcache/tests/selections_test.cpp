#include "kernel/objcache/object_selections.h"

#include <gtest/gtest.h>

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

class Selections : public CacheTest {
 protected:
  void TearDown() override { kcusts.store(nullptr); }

  static std::int32_t IdOf(PKrnConfigTreeNodeRec2 Node) { return Node ? Node->id : -1; }

  void AddServer(std::int32_t Id, std::int32_t Type, std::int16_t Sub, std::uint64_t Port, std::uint32_t Ip,
                 std::int16_t Flags = 1) {
    AddWith(Node(Id).Type(Type).Sub(Sub).Flags(Flags), [&](TKrnConfigTreeNodeRec2& r) {
      r.ObjInfo.ravixport = Port;
      r.ObjInfo.IPaddress = Ip;
    });
  }
};

TEST_F(Selections, ByTypeAndSubtype) {
  AddAll({Node(9).Type(162).Sub(2), Node(3).Sub(415), Node(8).Sub(412), Node(4).Sub(415), Node(1).Type(152),
          Node(7).Sub(412).Flags(1)});
  EXPECT_EQ(cache->Get_ObjectsIdsByTypeSubType(-1, -1, "t"), (Tabc{1, 7, 8, 3, 4, 9}));
  EXPECT_TRUE(cache->Get_ObjectsIdsByTypeSubType(157, -1, "t").empty());
  EXPECT_EQ(cache->Get_ObjectsIdsByTypeSubType(157, 412, "t"), (Tabc{7, 8}));
  EXPECT_EQ(cache->Get_ObjectsIdsByType(157, "t"), (Tabc{7, 8, 3, 4}));
  EXPECT_EQ(cache->Get_ObjectsIdsByTypeSubTypes(157, {415, 412}, "t"), (Tabc{3, 4, 7, 8}));
  EXPECT_TRUE(cache->Get_ObjectsIdsByTypeSubTypes(157, {}, "t").empty());
  EXPECT_EQ(cache->Get_ActiveObjIdsByTypeSubType(157, 412, "t"), (Tabc{7}));
  EXPECT_EQ(cache->Get_AllObjIds(), (Tabc{1, 3, 4, 7, 8, 9}));
  // A negative subtype is a value like any other.
  Add(Node(5).Sub(-3));
  EXPECT_EQ(cache->Get_ObjectsIdsByTypeSubType(157, -3, "t"), (Tabc{5}));
}

TEST_F(Selections, GsmDevicesMobileUnitsAndZones) {
  AddAll({Node(1).Sub(432).Flags(1), Node(2).Sub(414), Node(3).Sub(412).Flags(1), Node(4).Sub(413).Flags(1),
          Node(5).Sub(413), Node(6).Sub(999).Flags(1)});
  EXPECT_EQ(cache->Get_GSM_OPIds(false, "t"), (Tabc{3, 2, 1}));
  EXPECT_EQ(cache->Get_GSM_OPIds(true, "t"), (Tabc{3, 1}));
  EXPECT_EQ(cache->Get_MobTC_list(false, "t"), (Tabc{4, 5}));
  EXPECT_EQ(cache->Get_MobTC_list(true, "t"), (Tabc{4}));
  AddWith(Node(7), [](TKrnConfigTreeNodeRec2& r) { r.ZONE_ID = -4; });
  AddWith(Node(8), [](TKrnConfigTreeNodeRec2& r) { r.ZONE_ID = -4; });
  EXPECT_EQ(cache->Get_ObjectsIdsByZoneId(-4), (Tabc{7, 8}));
}

TEST_F(Selections, DevicesWithLuid) {
  AddAll({Node(3).Luid(2), Node(5).Luid(1), Node(9).Luid(4), Node(6)});
  Tabc ids = {7, 3};
  EXPECT_EQ(cache->Get_AllDevicesWithLUID(ids, true), 4);
  EXPECT_EQ(ids, (Tabc{7, 3, 5, 9}));
  ids = {7, 3};
  EXPECT_EQ(cache->Get_AllDevicesWithLUID(ids, false), 3);
  EXPECT_EQ(ids, (Tabc{5, 3, 9}));
  ids.clear();
  EXPECT_EQ(cache->Get_AllDevicesWithLUID(ids, true), 3);
}

TEST_F(Selections, TopLevelCardsAndProxies) {
  AddAll({Node(1).Type(152), Node(2).Par(1).Cust(20), Node(3).Par(2).Cust(30), Node(4).Par(1)});
  Tabc custs = {99};
  cache->Get_OpCustsIds(custs, "t");
  EXPECT_EQ(custs, (Tabc{20, 0}));
  AddWith(Node(10).Type(176).Sub(2), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.GPSSettings.Link = -1; });
  AddWith(Node(11).Type(176).Sub(2), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.GPSSettings.Link = 77; });
  EXPECT_EQ(IdOf(cache->Get_ProxyByLink(77)), 11);
  EXPECT_EQ(cache->Get_ProxyByLink(static_cast<std::uint64_t>(-1)), nullptr);
}

TEST_F(Selections, BaseStationServers) {
  AddServer(5, 159, 7, 12, 0x0100007F);
  AddServer(8, 164, 0, 12, 0x0200007F, 0);
  AddServer(9, 156, 34, 13, 0x0100007F);
  EXPECT_EQ(cache->Get_BssServerId(12, "t"), 8);
  EXPECT_EQ(cache->Get_BssServerList(12, "t"), (Tabc{8, 5}));
  EXPECT_EQ(cache->Get_BssServerId(-1, "t"), -1);
  EXPECT_TRUE(cache->Get_BssServerList(-1, "t").empty());
  EXPECT_EQ(cache->Get_BssServerId(14, "t"), -1);
  EXPECT_EQ(cache->Get_BSSServerIdByIP(0x0100007F, "t"), 5);
  EXPECT_EQ(cache->Get_AllravixServerList(false, "t"), (Tabc{8, 5, 9}));
  EXPECT_EQ(cache->Get_AllravixServerList(true, "t"), (Tabc{5, 9}));
}

TEST_F(Selections, AttributesOfOneObject) {
  AddAll({Node(1).La(6).Cust(44).Label("Пост"), Node(2).Type(162).Par(1).Label("Пост"), Node(3).Par(1).Luid(12),
          Node(4).Par(3), Node(5).Par(3).Type(162)});
  AddWith(Node(6).Type(182).Label("Реле"), [](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.SerialNum = 555;
    r.ZONE_ID = 8;
  });
  EXPECT_EQ(cache->Get_CustIdByObjId(1), 44);
  EXPECT_EQ(cache->Get_CustIdByObjId(99), -1);
  std::int32_t zone = 77;
  EXPECT_EQ(cache->Get_CustIdZoneIdByObjId(99, zone), -1);
  EXPECT_EQ(zone, 77);
  EXPECT_EQ(cache->Get_CustIdZoneIdByObjId(6, zone), 0);
  EXPECT_EQ(zone, 8);
  EXPECT_EQ(cache->Get_LaByObjId(1, "t"), 6);
  EXPECT_EQ(cache->Get_LaByObjId(99, "t"), -1);
  EXPECT_EQ(cache->Get_LabelByObjId(6), "Реле");
  EXPECT_EQ(cache->Get_LabelByObjId(99), "");
  EXPECT_EQ(cache->Get_ObjIdByLabel("Пост"), 1);
  EXPECT_EQ(cache->Get_ObjIdByLabel("пост"), -1);
  EXPECT_EQ(cache->Get_ObjIdByLabelAndNCN("Пост", 162), 2);
  EXPECT_EQ(cache->Get_ObjIdByLabelAndNCN("Пост", 182), -1);
  EXPECT_EQ(cache->Get_ObjIdBySerialNum(555), 6);
  EXPECT_EQ(cache->Get_ObjIdBySerialNum(556), -1);
  // A device climbs to the LUID of the device above; a loop does not.
  EXPECT_EQ(cache->Get_LUIDbyObjId(4, true), 12);
  EXPECT_EQ(cache->Get_LUIDbyObjId(4, false), -1);
  EXPECT_EQ(cache->Get_LUIDbyObjId(5, true), -1);
  EXPECT_EQ(cache->Get_LUIDbyObjId(3, false), 12);
}

TEST_F(Selections, CardNumbers) {
  AddAll({Node(1).Cust(44), Node(2).Cust(45), Node(3).Cust(46), Node(4)});
  EXPECT_EQ(cache->Get_CustNumByObjId(1), "");
  RecordingCustomerCache custs;
  custs.numAndZoneById[44] = {120, 3};
  custs.numAndZoneById[45] = {120, -1};
  kcusts.store(&custs);
  EXPECT_EQ(cache->Get_CustNumByObjId(1), "120.3");
  EXPECT_EQ(cache->Get_CustNumByObjId(2), "120");
  EXPECT_EQ(cache->Get_CustNumByObjId(3), "");
  EXPECT_EQ(cache->Get_CustNumByObjId(4), "");
  EXPECT_EQ(cache->Get_CustNumByCustId(44), "120.3");
  EXPECT_EQ(cache->Get_CustNumByCustId(0), "");
}

TEST_F(Selections, AnswerWaitOfAConnectionServer) {
  const auto server = [&](std::int32_t Id, std::int16_t Sub, std::int32_t Tactic, std::int32_t Nmtik) {
    return AddWith(Node(Id).Type(156).Sub(Sub), [&](TKrnConfigTreeNodeRec2& r) {
      r.ObjInfo.TACTIC = Tactic;
      r.ObjInfo.LayoutA.NMTIK = Nmtik;
    });
  };
  server(1, 34, 30, 100);
  server(2, 34, 0, 100);
  const PKrnConfigTreeNodeRec2 other = server(3, 35, 30, 100);
  server(4, 34, 2000000, 2000000);
  EXPECT_EQ(cache->Get_DevNMTWS(1, nullptr), 4);
  EXPECT_EQ(cache->Get_DevNMTWS(2, nullptr), 60);
  EXPECT_EQ(cache->Get_DevNMTWS(3, nullptr), 60);
  EXPECT_EQ(cache->Get_DevNMTWS(0, other), 60);
  EXPECT_EQ(cache->Get_DevNMTWS(0, cache->Get_ObjectById(1, "t")), 4);
  EXPECT_EQ(cache->Get_DevNMTWS(99, nullptr), 60);
  // A product past 32 bits wraps as signed arithmetic does; it never traps.
  const std::int32_t wrapped = cache->Get_DevNMTWS(4, nullptr);
  EXPECT_GE(wrapped, 1);
}

}  // namespace
}  // namespace qardoa::krn
