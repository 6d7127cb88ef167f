#include "kernel/objcache/mixor_sarnix_addresses.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

std::vector<std::uint8_t> Head(const TBA& Buf, std::int32_t Count) {
  return {Buf.begin(), Buf.begin() + Count};
}

class MixorSarnix : public CacheTest {
 protected:
  PKrnConfigTreeNodeRec2 Unit(std::int32_t Id, std::int32_t Par, std::int32_t La, std::int32_t Serial,
                              std::int16_t Flags = 1) {
    return AddWith(Node(Id).Par(Par).La(La).Flags(Flags),
                   [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SerialNum = Serial; });
  }
};

TEST_F(MixorSarnix, CommunicationTableOfAController) {
  Add(Node(1).Type(159).Sub(7));
  Unit(2, 1, 5, 0x5A6B);
  Unit(3, 1, 1, 0x0102);
  Unit(4, 1, 3, 0x00FF);
  Unit(5, 1, 2, 0x7777, 0);
  TBA table;
  table.fill(0xEE);
  std::int32_t count = -1;
  std::int32_t port = -1;
  ASSERT_TRUE(cache->Get_MixorCommTable(1, table, count, port, false, "t"));
  EXPECT_EQ(Head(table, count), (std::vector<std::uint8_t>{0x22, 7, 1, 0x02, 0x01, 3, 0xFF, 0x00, 5, 0x6B, 0x5A, 0, 0}));
  EXPECT_EQ(count, 13);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(table[13], 0);
  ASSERT_TRUE(cache->Get_MixorCommTable(1, table, count, port, true, "t"));
  EXPECT_EQ(Head(table, count), (std::vector<std::uint8_t>{0x22, 7, 0, 0}));
  EXPECT_FALSE(cache->Get_MixorCommTable(99, table, count, port, false, "t"));
  EXPECT_EQ(count, 3);
}

TEST_F(MixorSarnix, CommunicationTableBelowAPort) {
  AddAll({Node(1).Type(164), Node(2).Type(163).Par(1).La(0x10004), Node(3).Par(2).La(6), Node(4).Type(163).La(2),
          Node(5).Par(4).La(6)});
  TBA table;
  std::int32_t count = 0;
  std::int32_t port = 0;
  ASSERT_TRUE(cache->Get_MixorCommTable(3, table, count, port, true, "t"));
  EXPECT_EQ(port, 4);
  EXPECT_EQ(Head(table, count), (std::vector<std::uint8_t>{0x22, 7, 0, 6, 1}));
  EXPECT_FALSE(cache->Get_MixorCommTable(5, table, count, port, true, "t"));
  EXPECT_EQ(port, 2);
  // A port node itself.
  EXPECT_TRUE(cache->Get_MixorCommTable(4, table, count, port, true, "t"));
  // Without a port above, no table.
  Add(Node(6).La(1));
  EXPECT_FALSE(cache->Get_MixorCommTable(6, table, count, port, true, "t"));
}

TEST_F(MixorSarnix, TableThatWouldNotFitIsRefused) {
  Add(Node(1).Type(159).Sub(7));
  // 84 entries take bytes 2 to 253, the end byte 254 and the chain byte 255; one more does
  // not fit.
  for (std::int32_t i = 0; i < 84; ++i) Unit(100 + i, 1, i, i);
  TBA table;
  std::int32_t count = 0;
  std::int32_t port = 0;
  ASSERT_TRUE(cache->Get_MixorCommTable(1, table, count, port, false, "t"));
  EXPECT_EQ(count, 256);
  Unit(300, 1, 200, 1);
  EXPECT_FALSE(cache->Get_MixorCommTable(1, table, count, port, false, "t"));
}

TEST_F(MixorSarnix, ReceivedMixorAddress) {
  AddAll({Node(1).Type(156), Node(2).Par(1).La(0x31), Node(3).Par(2).La(0x42), Node(4).Par(1).La(0x42)});
  std::int32_t obj = 77;
  TBA ba{};
  ba[0] = 1;
  EXPECT_FALSE(cache->Get_MixorChainAddress(1, ba, obj, "t"));
  EXPECT_EQ(obj, 77);
  ba[0] = 0;
  EXPECT_FALSE(cache->Get_MixorChainAddress(1, ba, obj, "t"));
  EXPECT_EQ(obj, 77);
  // [3, a, b, 2]: first the child at b, then its child at a.
  ba = TBA{3, 0x42, 0x31, 2};
  EXPECT_TRUE(cache->Get_MixorChainAddress(1, ba, obj, "t"));
  EXPECT_EQ(obj, 3);
  ba = TBA{3, 0x42, 0x55, 2};
  EXPECT_FALSE(cache->Get_MixorChainAddress(1, ba, obj, "t"));
  // A count beyond its index is refused.
  ba = TBA{2, 0x42, 5};
  obj = 77;
  EXPECT_FALSE(cache->Get_MixorChainAddress(1, ba, obj, "t"));
  ba = TBA{255};
  ba[255] = 255;
  EXPECT_FALSE(cache->Get_MixorChainAddress(1, ba, obj, "t"));
  EXPECT_EQ(obj, 77);
}

TEST_F(MixorSarnix, BuiltMixorAddressAndCommunicatingEquipment) {
  AddAll({Node(1).Type(156), Node(2).Par(1).La(0x131), Node(3).Par(2).La(0x42), Node(4).La(7)});
  TBA ba;
  std::uint8_t len = 99;
  ASSERT_TRUE(cache->Build_MixorChainAddress(2, ba, len, "t"));
  EXPECT_EQ(len, 1);
  EXPECT_EQ(ba[0], 0x31);
  ASSERT_TRUE(cache->Build_MixorChainAddress(3, ba, len, "t"));
  EXPECT_EQ(len, 2);
  EXPECT_EQ(Head(ba, 2), (std::vector<std::uint8_t>{0x42, 0x31}));
  ASSERT_TRUE(cache->Build_MixorChainAddress(1, ba, len, "t"));
  EXPECT_EQ(len, 0);
  len = 99;
  EXPECT_FALSE(cache->Build_MixorChainAddress(4, ba, len, "t"));
  EXPECT_EQ(len, 99);

  std::int32_t steps = 0;
  EXPECT_EQ(cache->Get_MixorCommunicationDeviceId(cache->Get_ObjectById(3, "t"), steps), 1);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(cache->Get_MixorCommunicationDeviceId(nullptr, steps), -1);
  EXPECT_EQ(steps, -1);
  std::int32_t comDev = 0;
  std::int32_t la0 = -5;
  TBA chain;
  chain.fill(0xEE);
  cache->Get_MixorChainAdrByReceiverId(cache->Get_ObjectById(2, "t"), comDev, la0, chain, steps);
  EXPECT_EQ(comDev, 1);
  EXPECT_EQ(la0, 0x31);
  EXPECT_EQ(Head(chain, 4), (std::vector<std::uint8_t>{0x31, 1, 0, 0}));
}

TEST_F(MixorSarnix, SarnixAddressThereAndBack) {
  // receiver R 4 → board B 3 (156/22) → station S 2 (159/9) → port 1.
  AddAll({Node(1).Type(163), Node(2).Type(159).Sub(9).Par(1).La(9), Node(3).Type(156).Sub(22).Par(2).La(0x21),
          Node(4).Par(3).La(5)});
  TBA buf;
  buf.fill(0xEE);
  std::uint8_t len = 0;
  ASSERT_TRUE(cache->Get_SarnixChainAdrByReceiverId(4, buf, len, "t"));
  EXPECT_EQ(len, 3);
  EXPECT_EQ(Head(buf, 4), (std::vector<std::uint8_t>{0, 0x21, 0x05, 0}));
  std::int32_t obj = 0;
  EXPECT_TRUE(cache->Get_SarnixSourceIdByChainAddr(2, buf, len, obj, "t"));
  EXPECT_EQ(obj, 4);
  len = 1;
  EXPECT_FALSE(cache->Get_SarnixSourceIdByChainAddr(2, buf, len, obj, "t"));
  len = 0;
  EXPECT_TRUE(cache->Get_SarnixSourceIdByChainAddr(2, buf, len, obj, "t"));
  EXPECT_EQ(obj, 2);
  // Without a station the route ends below a 172 node.
  AddAll({Node(10).Type(172), Node(11).Type(156).Sub(21).Par(10).La(3), Node(12).Par(11).La(4)});
  ASSERT_TRUE(cache->Get_SarnixChainAdrByReceiverId(12, buf, len, "t"));
  EXPECT_EQ(Head(buf, len), (std::vector<std::uint8_t>{3, 4}));
  Add(Node(20).La(1));
  len = 7;
  EXPECT_FALSE(cache->Get_SarnixChainAdrByReceiverId(20, buf, len, "t"));
  EXPECT_EQ(len, 0);
}

TEST_F(MixorSarnix, SarnixBoards) {
  AddAll({Node(1).Type(156).Sub(22), Node(2).Par(1), Node(3).Type(156).Sub(24), Node(4).Par(3),
          Node(5).Type(162).Par(1)});
  EXPECT_TRUE(cache->IsSarnixDevice(1));
  EXPECT_TRUE(cache->IsSarnixDevice(2));
  EXPECT_FALSE(cache->IsSarnixDevice(3));
  EXPECT_FALSE(cache->IsSarnixDevice(4));
  EXPECT_FALSE(cache->IsSarnixDevice(5));
  EXPECT_FALSE(cache->IsSarnixDevice(99));
}

}  // namespace
}  // namespace qardoa::krn
