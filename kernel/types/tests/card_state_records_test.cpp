#include "kernel/types/card_state_records.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace qardoa::krn {
namespace {

std::uint32_t StatePacketLe(const std::vector<std::uint8_t>& P, std::size_t At, int Width) {
  std::uint32_t v = 0;
  for (int i = Width - 1; i >= 0; --i) v = v << 8 | P[At + static_cast<std::size_t>(i)];
  return v;
}

TEST(CardStateRecords, SizesAndTexts) {
  EXPECT_EQ(sizeof(TCardStatusRec), 195u);
  EXPECT_EQ(sizeof(TUpdateStatePacket), 41996u);
  TCardStatusRec card{};
  card.Setpassword(std::string(40, 'p'));
  EXPECT_EQ(card.password(), std::string(32, 'p'));
  TAlarmFullInfoRecord alarm{};
  alarm.SetanAddress("ул. Ленина, 1");
  EXPECT_EQ(alarm.anAddress(), "ул. Ленина, 1");
  alarm.SetCUSTNUM("123456789");
  EXPECT_EQ(alarm.CUSTNUM(), "12345678");
}

TEST(CardStateRecords, StatePacketMovesCardsDownAndSums) {
  std::vector<std::vector<std::uint8_t>> sent;
  TUpdateStatePacketBuilder builder(
      [&sent](std::span<const std::uint8_t> P) { sent.emplace_back(P.begin(), P.end()); },
      "TUpdateStatePacket");
  TObjStateUpdateRec1 obj{};
  obj.ObjId = 7;
  builder.AddRemoved(obj);
  obj.ObjId = 8;
  builder.AddRemoved(obj);
  TCustStateUpdateRec1 cust{};
  cust.CustId = 99;
  cust.XOid = 5;
  builder.AddRecord(cust);
  ASSERT_TRUE(builder.Finalize());
  ASSERT_EQ(sent.size(), 1u);
  const auto& p = sent[0];
  ASSERT_EQ(p.size(), 12u + 32 * 2 + 50);
  EXPECT_EQ(StatePacketLe(p, 0, 4), p.size());
  EXPECT_EQ(StatePacketLe(p, 8, 2), 2u);
  EXPECT_EQ(StatePacketLe(p, 10, 2), 1u);
  EXPECT_EQ(StatePacketLe(p, 12 + 32, 4), 8u);
  EXPECT_EQ(StatePacketLe(p, 12 + 64, 4), 99u);  // the card right after the devices
  EXPECT_EQ(StatePacketLe(p, 12 + 64 + 46, 4), 5u);
  std::vector<std::uint8_t> zeroed = p;
  std::memset(zeroed.data() + 4, 0, 4);
  EXPECT_EQ(StatePacketLe(p, 4, 4),
            static_cast<std::uint32_t>(crc32(0, zeroed.data(), static_cast<uInt>(zeroed.size()))));
  EXPECT_FALSE(builder.Finalize());  // nothing left

  for (int i = 0; i < 512; ++i) builder.AddRecord(cust);  // a full part goes at once
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].size(), 12u + 50 * 512);
}

}  // namespace
}  // namespace qardoa::krn
