#include "kernel/objcache/forerunners.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

constexpr std::int16_t kOn = 0x01;
constexpr std::int16_t kOnTest = 0x21;

// A channel table in which the listed module holders have a valid current channel.
class ValidChannels : public TTrelxConTable {
 public:
  explicit ValidChannels(std::set<std::int32_t> Valid) : fValid(std::move(Valid)) {}
  bool IsCurComDevValid(std::int32_t ObjId, bool& IsTraditionalChannel, std::string_view) override {
    IsTraditionalChannel = false;
    return fValid.contains(ObjId);
  }

 private:
  std::set<std::int32_t> fValid;
};

class Forerunners : public CacheTest {
 protected:
  void TearDown() override {
    KrnUseOnlyOwnHw.store(false);
    KrnCompId.store(0);
  }

  static std::int32_t IdOf(PKrnConfigTreeNodeRec2 Node) { return Node ? Node->id : -1; }

  // loop 40 → device A 30 → device B 20 → computer 10, all active.
  void AddChain() {
    AddAll({Node(10).Type(152).Flags(kOn), Node(20).Par(10).Flags(kOn), Node(30).Par(20).Sub(5).Flags(kOn),
            Node(40).Par(30).Type(162).Sub(2).Flags(kOn)});
  }
};

TEST_F(Forerunners, NearestAndFarthestOfAType) {
  AddChain();
  EXPECT_EQ(IdOf(cache->Get_ForerunnerByType(40, 157, "t")), 30);
  EXPECT_EQ(IdOf(cache->Get_ForerunnerByTypeFirst(40, 157, "t")), 20);
  EXPECT_EQ(IdOf(cache->Get_ForerunnerByType(30, 157, "t")), 30);
  EXPECT_EQ(IdOf(cache->Get_ForerunnerByObjId(30, "t")), 20);
  EXPECT_EQ(cache->Get_ForerunnerByObjId(10, "t"), nullptr);
  EXPECT_EQ(cache->Get_ForerunnerIdByTypeSubtype(40, 157, 0, "t"), 20);
  EXPECT_EQ(cache->Get_ForerunnerIdByTypeSubtype(40, 157, -1, "t"), 30);
  EXPECT_EQ(cache->Get_ForerunnerIdByType(40, 152, "t"), 10);
  EXPECT_EQ(cache->Get_ForerunnerIdByType(40, 154, "t"), -1);
  EXPECT_EQ(cache->Get_ForerunnerByTypeFirst(0, 157, "t"), nullptr);
  EXPECT_EQ(cache->Get_ForerunnerByTypeFirst(40, 154, "t"), nullptr);
}

TEST_F(Forerunners, AncestryTests) {
  AddChain();
  EXPECT_TRUE(cache->Get_IsChildOf(5, 5, 0));
  EXPECT_FALSE(cache->Get_IsChildOf(40, 20, 1));
  EXPECT_TRUE(cache->Get_IsChildOf(40, 20, 2));
  EXPECT_TRUE(cache->Get_IsChildOf(40, 10, 100));
  EXPECT_FALSE(cache->Get_IsChildOf(-1, 10, 5));
  EXPECT_FALSE(cache->Get_IsForerunner(5, 5, "t"));
  EXPECT_FALSE(cache->Get_IsForerunner(30, 30, "t"));
  EXPECT_TRUE(cache->Get_IsForerunner(40, 10, "t"));
  EXPECT_FALSE(cache->Get_IsForerunner(10, 40, "t"));
}

TEST_F(Forerunners, ParentCycleEndsEveryWalk) {
  // The store refuses only a node that is its own parent; a longer cycle can come in.
  AddAll({Node(1).Par(2).Flags(kOn), Node(2).Par(1).Flags(kOn), Node(3).Par(1).Type(162).Flags(kOn)});
  EXPECT_EQ(cache->Get_ForerunnerByType(3, 152, "t"), nullptr);
  EXPECT_EQ(IdOf(cache->Get_ForerunnerByTypeFirst(3, 157, "t")), 2);
  EXPECT_FALSE(cache->Get_IsChildOf(3, 99, 2147483647));
  EXPECT_FALSE(cache->Get_IsForerunner(3, 99, "t"));
  EXPECT_FALSE(cache->Get_IsOurDevice(3, "t"));
  EXPECT_TRUE(cache->Get_IsOnlineDevice(3, true, "t"));
  EXPECT_EQ(cache->Get_DeviceComDevId(3), -1);
  EXPECT_EQ(cache->Get_BaseDevIdByDevId(3), 2);
  EXPECT_NE(testing::ErrorLog().find("Круговая ссылка в дереве объектов"), std::string::npos);
}

TEST_F(Forerunners, OurDevice) {
  AddChain();
  EXPECT_TRUE(cache->Get_IsOurDevice(40, "t"));
  KrnUseOnlyOwnHw.store(true);
  KrnCompId.store(11);
  EXPECT_FALSE(cache->Get_IsOurDevice(40, "t"));
  KrnCompId.store(10);
  EXPECT_TRUE(cache->Get_IsOurDevice(40, "t"));
  Add(Node(20).Par(10));
  EXPECT_FALSE(cache->Get_IsOurDevice(40, "t"));
  Add(Node(20).Par(10).Flags(kOn));
  Add(Node(10).Type(152));
  EXPECT_FALSE(cache->Get_IsOurDevice(40, "t"));
  // Without a computer above, nothing is ours.
  Add(Node(50).Flags(kOn));
  EXPECT_FALSE(cache->Get_IsOurDevice(50, "t"));
}

TEST_F(Forerunners, OnlineChecks) {
  MakeCache([] {
    TObjCacheParts parts;
    parts.TrelxConTable = std::make_unique<ValidChannels>(std::set<std::int32_t>{20});
    return parts;
  }());
  AddAll({Node(10).Type(152).Flags(kOn), Node(15).Par(10).Type(160), Node(30).Par(20).Type(162).Flags(kOn)});
  const auto holder = [&](std::int32_t Luid, std::int16_t StateHw) {
    AddWith(Node(20).Par(15).Luid(Luid).Flags(kOn), [&](TKrnConfigTreeNodeRec2& r) { r.state_hw = StateHw; });
  };
  holder(7, 0);
  // The inactive 160 node is passed over.
  EXPECT_TRUE(cache->Get_IsOnlineDevice(30, true, "t"));
  holder(7, 105);
  EXPECT_TRUE(cache->Get_IsOnlineDevice(30, false, "t"));
  EXPECT_FALSE(cache->Get_IsOnlineDevice(30, true, "t"));
  EXPECT_FALSE(cache->Get_IsOnlineDevice(99, false, "t"));
  // Offline in hardware, but the module holder has a valid current channel.
  EXPECT_TRUE(cache->Get_IsOnlineDevice2(30, "t"));
  holder(0, 105);
  EXPECT_FALSE(cache->Get_IsOnlineDevice2(30, "t"));
  EXPECT_FALSE(cache->Get_IsOnlineDevice2(0, "t"));
}

TEST_F(Forerunners, ActiveDeviceByCard) {
  AddAll({Node(1).Cust(5).Flags(kOn), Node(2).Type(162).Sub(3).Cust(6).Flags(kOn),
          Node(3).Type(162).Sub(5).Cust(7).Flags(kOn), Node(4).Cust(8)});
  EXPECT_TRUE(cache->Get_IsActiveDeviceByCustId(5, "t"));
  EXPECT_TRUE(cache->Get_IsActiveDeviceByCustId(6, "t"));
  EXPECT_FALSE(cache->Get_IsActiveDeviceByCustId(7, "t"));
  EXPECT_FALSE(cache->Get_IsActiveDeviceByCustId(8, "t"));
  EXPECT_FALSE(cache->Get_IsActiveDeviceByCustId(9, "t"));
}

TEST_F(Forerunners, TestMode) {
  // loop 4 → module 3 (157/705) → panel 2 (157/0) → computer 1.
  AddAll({Node(1).Type(152), Node(2).Par(1).Flags(kOnTest), Node(3).Par(2).Sub(705).Flags(kOn),
          Node(4).Par(3).Type(162).Cust(44)});
  EXPECT_TRUE(cache->Get_IsInTestMode(4, 0));
  EXPECT_TRUE(cache->Get_IsInTestMode(0, 44));
  EXPECT_FALSE(cache->Get_IsInTestMode(0, 0));
  Add(Node(2).Par(1).Flags(kOn));
  Add(Node(3).Par(2).Sub(705).Flags(kOnTest));
  EXPECT_FALSE(cache->Get_IsInTestMode(4, 0));
  // A 700 module's own bit counts, and the walk ends there.
  Add(Node(3).Par(2).Sub(700).Flags(kOnTest));
  EXPECT_TRUE(cache->Get_IsInTestMode(4, 0));
  Add(Node(3).Par(2).Sub(700).Flags(kOn));
  Add(Node(2).Par(1).Flags(kOnTest));
  EXPECT_FALSE(cache->Get_IsInTestMode(4, 0));
}

TEST_F(Forerunners, TestModeReadsSixteenNodes) {
  // A chain of modules 101..116 under panel 100 in test mode: from 116 the panel is the
  // seventeenth node.
  Add(Node(100).Flags(kOnTest));
  for (std::int32_t id = 101; id <= 116; ++id) Add(Node(id).Par(id - 1).Sub(705).Flags(kOn));
  EXPECT_TRUE(cache->Get_IsInTestMode(115, 0));
  EXPECT_FALSE(cache->Get_IsInTestMode(116, 0));
}

TEST_F(Forerunners, TestModeStopsAtAPairOfSubtypesThreeAndFour) {
  AddAll({Node(1).Flags(kOnTest), Node(2).Par(1).Sub(4), Node(3).Par(2).Sub(3), Node(4).Par(3).Type(162)});
  EXPECT_FALSE(cache->Get_IsInTestMode(4, 0));
  Add(Node(2).Par(1).Sub(5));
  EXPECT_TRUE(cache->Get_IsInTestMode(4, 0));
}

TEST_F(Forerunners, CommunicationDevice) {
  AddAll({Node(1).Type(164), Node(2).Par(1), Node(3).Par(2).Type(162)});
  EXPECT_EQ(cache->Get_DeviceComDevId(3), 1);
  AddWith(Node(10).Sub(433), [](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.SetTrelxPhone("+79001112233");
    r.ObjInfo.SetTrelxPhone2("+79004445566");
  });
  Add(Node(11).Par(10).Type(162));
  EXPECT_EQ(cache->Get_DeviceComDevId(11), kComDevBothPhones);
  AddWith(Node(10).Sub(433), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetTrelxPhone("+79001112233"); });
  EXPECT_EQ(cache->Get_DeviceComDevId(11), -1);
  AddAll({Node(20).Type(159).Sub(8), Node(21).Par(20).Type(162)});
  EXPECT_EQ(cache->Get_DeviceComDevId(21), 20);
  EXPECT_EQ(cache->Get_DeviceComDevId(99), -1);
}

TEST_F(Forerunners, BaseDevice) {
  // loop 4 → panel P 3 → radio module R 2 (157/709) → panel Q 1.
  AddAll({Node(1), Node(2).Par(1).Sub(709), Node(3).Par(2), Node(4).Par(3).Type(162)});
  EXPECT_EQ(cache->Get_BaseDevIdByDevId(4), 1);
  // A tracker counts only when no device came before it, and ends the walk.
  AddAll({Node(10).Type(152), Node(11).Par(10).Type(159).Sub(8), Node(12).Par(11).Type(162),
          Node(13).Par(11), Node(14).Par(13).Type(182)});
  EXPECT_EQ(cache->Get_BaseDevIdByDevId(12), 11);
  EXPECT_EQ(cache->Get_BaseDevIdByDevId(14), 13);
  EXPECT_EQ(cache->Get_BaseDevIdByDevId(10), -1);
}

}  // namespace
}  // namespace qardoa::krn
