#include "kernel/objcache/chain_addresses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

addr_t Route(std::initializer_list<std::uint16_t> Words) {
  addr_t a;
  std::size_t i = 0;
  for (const std::uint16_t w : Words) a.address[i++] = w;
  a.size = static_cast<std::uint16_t>(i);
  return a;
}

std::vector<std::uint16_t> Words(const addr_t& A) { return {A.address.begin(), A.address.begin() + A.size}; }

class ChainAddresses : public CacheTest {
 protected:
  PKrnConfigTreeNodeRec2 Station(std::int32_t Id, std::int32_t Par, std::int32_t La, std::int32_t Connect,
                                 std::int16_t ComPort = 0) {
    return AddWith(Node(Id).Type(154).Par(Par).La(La), [&](TKrnConfigTreeNodeRec2& r) {
      r.ObjInfo.BsConnectType = Connect;
      r.ObjInfo.GPSBASESettings.comport = ComPort;
    });
  }

  // The words built for DevId; empty when the build failed, which also leaves chain zero.
  std::vector<std::uint16_t> Built(std::int32_t DevId) {
    addr_t chain = Route({1, 2, 3});
    if (cache->Get_DevChainAddress(DevId, chain, "t")) {
      EXPECT_EQ(Words(cache->Get_ObjectById(DevId, "t")->ObjInfo.ChainAddress), Words(chain));
      return Words(chain);
    }
    EXPECT_TRUE(IsZero(chain));
    return {};
  }

  static bool IsZero(const addr_t& A) {
    if (A.size != 0) return false;
    for (const std::uint16_t w : A.address) {
      if (w != 0) return false;
    }
    return true;
  }

  std::int32_t DeviceOf(std::int32_t Bss, const addr_t& A, std::int32_t& OkId) {
    return cache->Get_DevOk_IdByBssIdAndChainAddress(Bss, A, OkId, "t");
  }
};

TEST_F(ChainAddresses, BaseStations) {
  Add(Node(1).Type(164));
  Station(2, 1, 3, 5);
  EXPECT_EQ(Built(2), (std::vector<std::uint16_t>{5, 3}));
  AddAll({Node(10).Type(176).La(9), Node(11).Type(164).Par(10)});
  Station(12, 11, 3, 5);
  EXPECT_EQ(Built(12), (std::vector<std::uint16_t>{14, 9, 5, 3}));
  Station(3, 1, 6, 70, 4);
  EXPECT_EQ(Built(3), (std::vector<std::uint16_t>{70, 4}));
  Station(4, 1, 6, 70, 0);
  EXPECT_EQ(Built(4), (std::vector<std::uint16_t>{70, 6}));
  Station(5, 1, 7, 128);
  EXPECT_EQ(Built(5), (std::vector<std::uint16_t>{10, 7}));
  Add(Node(6).Type(170).Sub(16).Par(5));
  EXPECT_EQ(Built(5), (std::vector<std::uint16_t>{8, 7}));
  Station(7, 1, 2, 4);
  EXPECT_TRUE(Built(7).empty());
  EXPECT_TRUE(Built(99).empty());
}

TEST_F(ChainAddresses, DevicesUnderBaseStations) {
  Add(Node(1).Type(164));
  Station(2, 1, 2, 1);
  Add(Node(3).Type(155).Par(2).La(7));
  EXPECT_EQ(Built(3), (std::vector<std::uint16_t>{1, 2, 7}));
  Station(4, 1, 2, 8);
  Add(Node(5).Type(155).Par(4).La(7));
  EXPECT_EQ(Built(5), (std::vector<std::uint16_t>{8, 2}));
  EXPECT_EQ(cache->Get_ObjectById(5, "t")->ObjInfo.BsConnectType, 8);
  // A device without a base station above has no route.
  Add(Node(6).Type(155).Par(1).La(7));
  EXPECT_TRUE(Built(6).empty());
}

TEST_F(ChainAddresses, ModemRouteWins) {
  AddAll({Node(1).Type(164), Node(2).Type(163).Sub(1).Par(1).La(4)});
  Station(3, 2, 5, 3);
  Add(Node(4).Type(155).Sub(100).Par(3).La(9));
  EXPECT_EQ(Built(4), (std::vector<std::uint16_t>{3, 4, 9}));
  // Without the modem the device's own kind decides.
  Station(13, 1, 5, 3);
  Add(Node(14).Type(155).Sub(100).Par(13).La(9));
  EXPECT_EQ(Built(14), (std::vector<std::uint16_t>{14, 9}));
  AddWith(Node(15).Type(155).Sub(4).Par(13).La(8), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.BsConnectType = 6; });
  EXPECT_EQ(Built(15), (std::vector<std::uint16_t>{6, 8}));
  Add(Node(16).Type(155).Sub(7).Par(13).La(8));
  EXPECT_TRUE(Built(16).empty());
}

TEST_F(ChainAddresses, TrackersControllersAndCommunicationDevices) {
  AddAll({Node(1).Type(159).Sub(8), Node(2).Type(168).Sub(2).Par(1).La(5), Node(3).Type(168).Sub(2).La(5),
          Node(4).Sub(356), Node(5).Sub(357), Node(6).Type(156).Sub(34), Node(7).Type(156).Sub(27),
          Node(8).Type(159).Sub(13), Node(9).Type(159).Sub(11)});
  EXPECT_EQ(Built(1), (std::vector<std::uint16_t>{70, 0}));
  EXPECT_EQ(Built(2), (std::vector<std::uint16_t>{70, 5}));
  EXPECT_TRUE(Built(3).empty());
  EXPECT_EQ(Built(4), (std::vector<std::uint16_t>{18, 0}));
  EXPECT_EQ(Built(5), (std::vector<std::uint16_t>{19, 0}));
  EXPECT_EQ(Built(6), (std::vector<std::uint16_t>{21, 0}));
  EXPECT_EQ(Built(7), (std::vector<std::uint16_t>{22, 0}));
  EXPECT_EQ(Built(8), (std::vector<std::uint16_t>{72, 0}));
  EXPECT_TRUE(Built(9).empty());
}

TEST_F(ChainAddresses, DeviceOfARoute) {
  Add(Node(1).Type(164));
  Station(2, 1, 2, 1);
  AddAll({Node(3).Type(155).Par(2).La(9), Node(4).Type(155).Par(2).La(7), Node(5).Type(155).Par(2).La(8)});
  std::int32_t ok = 0;
  EXPECT_EQ(DeviceOf(1, Route({1, 2, 7}), ok), 0);
  EXPECT_EQ(ok, 4);
  EXPECT_EQ(DeviceOf(1, Route({5, 2}), ok), 0);
  EXPECT_EQ(ok, 4);
  EXPECT_EQ(DeviceOf(1, Route({5, 2, 9}), ok), 0);
  EXPECT_EQ(ok, 3);
  EXPECT_EQ(DeviceOf(1, Route({1, 3, 7}), ok), -1);
  EXPECT_EQ(ok, -1);
  EXPECT_EQ(DeviceOf(1, addr_t{}, ok), -105);
  EXPECT_EQ(DeviceOf(99, Route({1, 2, 7}), ok), -108);
  EXPECT_EQ(DeviceOf(1, Route({4, 2, 7}), ok), 0);
  EXPECT_EQ(ok, -1);
  // A route built for a device leads back to it.
  addr_t built;
  ASSERT_TRUE(cache->Get_DevChainAddress(5, built, "t"));
  EXPECT_EQ(DeviceOf(1, built, ok), 0);
  EXPECT_EQ(ok, 5);
}

TEST_F(ChainAddresses, ServersThatAnswerThemselves) {
  AddAll({Node(1).Sub(356), Node(2).Type(164), Node(3).Type(162).Par(2).La(4), Node(4).Sub(600).Par(2).La(1)});
  std::int32_t ok = 0;
  EXPECT_EQ(DeviceOf(1, Route({18, 0}), ok), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(DeviceOf(1, Route({7, 3}), ok), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(DeviceOf(2, Route({70, 4}), ok), 0);
  EXPECT_EQ(ok, 3);
  EXPECT_EQ(DeviceOf(2, Route({11, 0}), ok), 0);
  EXPECT_EQ(ok, 4);
  // Through a proxy: kind 14, the station's kind and LA, then the device.
  AddAll({Node(10).Type(164), Node(11).Type(154).Par(10).La(3), Node(12).Type(155).Par(11).La(6)});
  EXPECT_EQ(DeviceOf(10, Route({14, 9, 5, 3, 6}), ok), 0);
  EXPECT_EQ(ok, 12);
  EXPECT_EQ(DeviceOf(10, Route({14, 9, 4, 3, 6}), ok), -1);
  EXPECT_EQ(DeviceOf(10, Route({14, 9, 5}), ok), -1);
}

TEST_F(ChainAddresses, BaseStationOfARoute) {
  AddAll({Node(1).Type(176), Node(2).Type(164).Par(1), Node(3).Type(154).Par(2).La(2),
          Node(4).Type(163).Par(2).La(5), Node(5).Type(154).Par(4)});
  std::int32_t bs = 0;
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(2, Route({14, 0}), bs, "t"), 0);
  EXPECT_EQ(bs, 1);
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(2, Route({1, 2, 7}), bs, "t"), 0);
  EXPECT_EQ(bs, 3);
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(2, Route({6, 2}), bs, "t"), 0);
  EXPECT_EQ(bs, 3);
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(2, Route({3, 5, 1}), bs, "t"), 0);
  EXPECT_EQ(bs, 5);
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(2, Route({6, 5}), bs, "t"), -103);
  EXPECT_EQ(bs, -1);
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(2, addr_t{}, bs, "t"), -105);
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(99, Route({1, 2}), bs, "t"), -108);
}

TEST_F(ChainAddresses, ASizeFromOutsideBeyondTheWordsReadsNoFurther) {
  Add(Node(1).Type(164));
  addr_t a = Route({14, 9, 5, 3, 6});
  a.size = 0xFFFF;
  std::int32_t ok = 0;
  EXPECT_EQ(DeviceOf(1, a, ok), -1);
  std::int32_t bs = 0;
  EXPECT_EQ(cache->Get_BSidByBSSidAndChainAddress(1, a, bs, "t"), -103);
}

}  // namespace
}  // namespace qardoa::krn
