#include "kernel/objcache/tree_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

class TreeQueries : public CacheTest {
 protected:
  std::int32_t IdOf(PKrnConfigTreeNodeRec2 Node) { return Node ? Node->id : -1; }
};

TEST_F(TreeQueries, ChildByAddress) {
  AddAll({Node(1), Node(14).Par(1).La(8), Node(12).Par(1).La(9), Node(13).Par(1).La(3), Node(30).Par(2).La(3)});
  EXPECT_EQ(cache->Get_ChildByLa(1, -2, "t"), 12);
  EXPECT_EQ(cache->Get_ChildByLa(1, 3, "t"), 13);
  EXPECT_EQ(cache->Get_ChildByLa(1, 4, "t"), -1);
  EXPECT_EQ(IdOf(cache->Get_ChildByLa2(1, 8, "t")), 14);
  EXPECT_EQ(cache->Get_ChildByLa2(1, -2, "t"), nullptr);
  EXPECT_EQ(cache->Get_ChildCount(1, "t"), 3);
  EXPECT_EQ(cache->Get_ChildCount(14, "t"), 0);
  // Roots are nobody's children.
  EXPECT_EQ(cache->Get_ChildCount(0, "t"), 0);
  EXPECT_EQ(cache->Get_ChildsIdsByObjID(0, false, "t"), Tabc{});
  EXPECT_EQ(IdOf(cache->Get_ChildNextBy(1, 12, "t")), 13);
  EXPECT_EQ(cache->Get_ChildNextBy(1, 14, "t"), nullptr);
  EXPECT_EQ(cache->Get_ChildNextBy(1, 30, "t"), nullptr);
}

TEST_F(TreeQueries, ChildBySiblingIndex) {
  struct Case {
    std::vector<std::int32_t> addresses;
    std::int32_t siblIdx;
    std::int32_t expectedLA;  // -1: none
  };
  const std::vector<Case> cases = {
      {{3, 4, 5}, 1, 3}, {{3, 4, 5}, 3, 5}, {{3, 4, 5}, 4, -1}, {{3, 4, 5}, 0, -1},
      {{3, 5}, 2, -1},   {{3, 5}, 3, 5},    {{}, 1, -1},
  };
  for (const Case& c : cases) {
    MakeCache();
    Add(Node(1));
    std::int32_t id = 10;
    for (const std::int32_t la : c.addresses) Add(Node(id++).Par(1).La(la));
    const PKrnConfigTreeNodeRec2 child = cache->Get_ChildBySiblIdx(1, c.siblIdx, 1, "t");
    EXPECT_EQ(child ? child->LA : -1, c.expectedLA) << c.addresses.size() << "/" << c.siblIdx;
  }
}

TEST_F(TreeQueries, EqualAddressesPickByIdAsEachQuerySays) {
  AddAll({Node(1), Node(20).Par(1).Type(162).Sub(2).La(6), Node(21).Par(1).Type(162).Sub(2).La(6),
          Node(22).Par(1).Type(162).Sub(2).La(-1), Node(23).Par(1).Type(162).Sub(3).La(2)});
  EXPECT_EQ(IdOf(cache->Get_ChildByTypeWithMaxLA(1, 162, 2, "t")), 21);
  EXPECT_EQ(IdOf(cache->Get_ChildByTypeWithMaxLA(1, 162, -1, "t")), 21);
  EXPECT_EQ(IdOf(cache->Get_LowestLAChild(1, 162, 2, "t")), 22);
  EXPECT_EQ(IdOf(cache->Get_FirstChildByType(1, 162, 3, "t")), 23);
  Add(Node(22).Par(1).Type(162).Sub(2).La(6));
  EXPECT_EQ(IdOf(cache->Get_LowestLAChild(1, 162, 2, "t")), 20);
  EXPECT_EQ(IdOf(cache->Get_FirstChildByType(1, 162, 2, "t")), 20);

  MakeCache();
  AddAll({Node(1), Node(5).Par(1).Type(162).La(-1)});
  EXPECT_EQ(cache->Get_ChildByTypeWithMaxLA(1, 162, -1, "t"), nullptr);
  Add(Node(6).Par(1).Type(162).La(INT_MAX));
  EXPECT_EQ(IdOf(cache->Get_LowestLAChild(1, -1, -1, "t")), 5);
  Add(Node(5).Par(1).Type(162).La(INT_MAX));
  EXPECT_EQ(cache->Get_LowestLAChild(1, -1, -1, "t"), nullptr);
}

TEST_F(TreeQueries, SingleChildrenByKind) {
  AddAll({Node(1), Node(2).Par(1).Type(162).Sub(7).La(1), Node(3).Par(1).Type(162).Sub(11).La(2),
          Node(4).Par(1).Type(162).Sub(2).La(3), Node(5).Par(1).Type(156).Sub(34).La(0)});
  EXPECT_EQ(IdOf(cache->Get_FirstEnabledShleif(1, false, "t")), 3);
  EXPECT_EQ(IdOf(cache->Get_FirstEnabledShleif(1, true, "t")), 4);
  EXPECT_EQ(cache->Get_ChildCountByTypeSubtype(1, 162, -1, "t"), 3);
  EXPECT_EQ(cache->Get_ChildCountByTypeSubtype(1, 162, 7, "t"), 1);
  EXPECT_EQ(IdOf(cache->Get_ChildByLaAndType(1, 2, 162, "t")), 3);
  EXPECT_EQ(IdOf(cache->Get_ChildByLaAndType(1, -1, 162, "t")), 2);
  EXPECT_EQ(IdOf(cache->Get_FirstChild(1, "t")), 5);
  EXPECT_EQ(cache->Get_FirstChild(5, "t"), nullptr);

  AddWith(Node(6).Par(1).Type(157).Sub(700), [](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.LayoutA.ExtModuleAdr = 3;
    r.ObjInfo.LayoutA.RemotePort = 7001;
    r.ZONE_ID = 40;
  });
  AddWith(Node(7).Par(1).Type(157).Sub(411), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.ExtModuleAdr = 4; });
  EXPECT_EQ(IdOf(cache->Get_ChildByExtModAdr(1, 3, "t")), 6);
  EXPECT_EQ(cache->Get_ChildByExtModAdr(1, 4, "t"), nullptr);
  EXPECT_EQ(IdOf(cache->Get_ChildByZoneId(1, 40, "t")), 6);
  EXPECT_EQ(IdOf(cache->Get_ChildByZoneId(1, 0, "t")), 2);
  EXPECT_EQ(IdOf(cache->Get_ChildByRemotePortAndTypeSubtype(1, 7001, 157, 700, "t")), 6);
  EXPECT_EQ(cache->Get_ChildByRemotePortAndTypeSubtype(1, 7001, 157, 701, "t"), nullptr);
}

TEST_F(TreeQueries, ChildIdListsInIdOrAddressOrder) {
  AddWith(Node(1), [](TKrnConfigTreeNodeRec2&) {});
  AddWith(Node(4).Par(1).Type(162).La(9), [](TKrnConfigTreeNodeRec2& r) { r.isActive = 1; });
  AddWith(Node(2).Par(1).Type(162).La(7), [](TKrnConfigTreeNodeRec2& r) { r.isActive = 0; });
  AddWith(Node(3).Par(1).Type(182).La(8), [](TKrnConfigTreeNodeRec2& r) { r.isActive = 9; });
  EXPECT_EQ(cache->Get_ChildsIdsByObjID(1, false, "t"), (Tabc{2, 3, 4}));
  EXPECT_EQ(cache->Get_ChildsIdsByObjID(1, true, "t"), (Tabc{2, 3, 4}));
  Add(Node(2).Par(1).Type(162).La(10));
  EXPECT_EQ(cache->Get_ChildsIdsByObjID(1, true, "t"), (Tabc{3, 4, 2}));
  {
    const SyncReadGuard guard(cache->Store().Lock());
    EXPECT_EQ(cache->Get_iChildsIdsByObjID(1, true), (Tabc{3, 4, 2}));
    EXPECT_EQ(cache->Get_iAllSiblings(4), (Tabc{2, 3}));
  }
  EXPECT_EQ(cache->Get_ChildsIdsByObjID2(1, true, true, "t", true), (Tabc{3, 4}));
  EXPECT_EQ(cache->Get_ChildsIdsByObjID2(1, false, false, "t", true), (Tabc{2, 3, 4}));
  EXPECT_EQ(cache->Get_ChildsByTypeSubtype(1, 162, -1, true, "t"), (Tabc{4, 2}));
  EXPECT_EQ(cache->Get_ChildsByTypeSubtype(1, 162, 5, true, "t"), Tabc{});
  const auto loops = [](std::int32_t Type, std::int32_t) { return Type == 162; };
  EXPECT_EQ(cache->Get_ChildsByFunction(1, loops, false, "t"), (Tabc{2, 4}));
  EXPECT_EQ(cache->Get_ChildsByFunction(1, nullptr, true, "t"), Tabc{});
  EXPECT_EQ(cache->Get_AllSiblings(3, "t"), (Tabc{2, 4}));
  EXPECT_EQ(cache->Get_AllSiblings(1, "t"), Tabc{});
  EXPECT_EQ(cache->Get_AllSiblings(0, "t"), Tabc{});
}

TEST_F(TreeQueries, SubtreeSearchesGoDepthFirstInAddressOrder) {
  AddAll({Node(1).Type(157), Node(2).Par(1).Type(185).La(2), Node(3).Par(1).Type(157).La(1),
          Node(4).Par(3).Type(162).Sub(2).La(5), Node(5).Par(2).Type(162).Sub(2).La(1),
          Node(6).Par(3).Type(157).La(1)});
  EXPECT_EQ(cache->Get_ChildsIdsByObjIDandType(1, 157, "t"), (Tabc{1, 3, 6}));
  EXPECT_EQ(cache->Get_ChildsIdsByObjIDandType(1, 162, "t"), (Tabc{4, 5}));
  EXPECT_EQ(cache->Get_ChildsIdsByObjIDandType(77, 162, "t"), Tabc{});
  EXPECT_EQ(IdOf(cache->Get_ChildByType(1, 162, 2, "t")), 4);
  EXPECT_EQ(IdOf(cache->Get_ChildByType(2, 162, 2, "t")), 5);
  EXPECT_EQ(cache->Get_ChildByType(1, 157, 0, "t")->id, 3);
  EXPECT_EQ(cache->Get_ChildByType(6, 157, 0, "t"), nullptr);
}

TEST_F(TreeQueries, CustomersOnlyListsStopAtTheFirstChildWithoutACard) {
  AddAll({Node(1), Node(10).Par(1).Cust(5).La(3), Node(11).Par(1).Cust(0).La(2), Node(12).Par(1).Cust(7).La(1)});
  EXPECT_EQ(cache->Get_ChildsCustIdsByObjID(1), (Tabc{5}));
  EXPECT_EQ(cache->Get_ChildsIdsByObjID_WithCustsOnly(1, "t", false), (Tabc{10}));

  MakeCache();
  AddAll({Node(1), Node(10).Par(1).Type(162).Sub(2).Cust(5).La(2), Node(11).Par(1).Type(162).Sub(7).Cust(6).La(1),
          Node(12).Par(1).Type(157).Cust(8).La(0)});
  EXPECT_EQ(cache->Get_ChildsCustIdsByObjID(1), (Tabc{8, 6, 5}));
  EXPECT_EQ(cache->Get_ChildsCustIdByObjIDandType(1, 162, -1), Tabc{});
  EXPECT_EQ(cache->Get_ChildsCustIdByObjIDandType(1, 162, 0), (Tabc{5}));
  EXPECT_EQ(cache->Get_ChildsCustIdByObjIDandType(1, 162, 1), (Tabc{6, 5}));
  EXPECT_EQ(cache->Get_ChildsCustIdByObjIDandType(1, 157, 0), (Tabc{8}));
}

TEST_F(TreeQueries, PanelWithZorviZonesListsTheLoopsOfItsModules) {
  AddAll({Node(1).Type(157).Sub(610), Node(2).Par(1).Type(162).Sub(2).Cust(3),
          Node(3).Par(1).Type(162).Sub(11).Cust(3), Node(4).Par(1).Type(157).Sub(703).Cust(3),
          Node(5).Par(4).Type(162).Sub(1).Cust(3), Node(6).Par(4).Type(162).Sub(23).Cust(3),
          Node(7).Par(4).Type(185).Cust(3), Node(8).Par(7).Type(162).Sub(2).Cust(3),
          Node(9).Par(7).Type(162).Sub(7).Cust(3), Node(10).Par(7).Type(182).Cust(3),
          Node(11).Par(7).Type(162).Sub(2).Cust(3), Node(12).Par(4).Type(182).Cust(3),
          Node(13).Par(4).Type(162).Sub(2).Cust(3), Node(14).Par(1).Type(182).Cust(3)});
  EXPECT_EQ(cache->Get_ChildsIdsByObjID_WithCustsOnly(1, "t", true), (Tabc{2, 5, 8}));
  EXPECT_EQ(cache->Get_ChildsIdsByObjID_WithCustsOnly(1, "t", false), (Tabc{2, 3, 4, 14}));
  // Not a Vekra panel: the plain list.
  Add(Node(1).Type(157).Sub(5));
  EXPECT_EQ(cache->Get_ChildsIdsByObjID_WithCustsOnly(1, "t", true), (Tabc{2, 3, 4, 14}));
}

TEST_F(TreeQueries, AllCardsOfTheDeviceOfACard) {
  AddAll({Node(1).Type(157).Sub(5).Cust(3), Node(10).Par(1).Type(162).Sub(1).Cust(4),
          Node(11).Par(1).Type(162).Sub(2).Cust(4), Node(12).Par(1).Type(162).Sub(3).Cust(9),
          Node(13).Par(1).Type(162).Sub(9).Cust(6), Node(14).Par(1).Type(162).Sub(14).Cust(4),
          Node(15).Par(1).Type(182).Cust(8)});
  Tabc cards = {77};
  EXPECT_EQ(cache->Get_AllCustForDO(3, cards), 4);
  EXPECT_EQ(cards, (Tabc{3, 4, 6, 4}));
  EXPECT_EQ(cache->Get_AllCustForDO(6, cards), 4);  // a loop's card starts at its device
  EXPECT_EQ(cards, (Tabc{3, 4, 6, 4}));
  EXPECT_EQ(cache->Get_AllCustForDO(55, cards), -1);
  EXPECT_TRUE(cards.empty());

  // A loop's first card is listed even when it is the device's own.
  MakeCache();
  AddAll({Node(1).Type(157).Sub(700).Cust(3), Node(2).Par(1).Type(157).Sub(703).Cust(5),
          Node(10).Par(1).Type(162).Sub(1).Cust(3), Node(11).Par(1).Type(162).Sub(1).Cust(3)});
  EXPECT_EQ(cache->Get_AllCustForDO(5, cards), 2);
  EXPECT_EQ(cards, (Tabc{3, 3}));
}

}  // namespace
}  // namespace qardoa::krn
