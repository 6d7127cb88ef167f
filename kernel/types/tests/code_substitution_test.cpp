#include "kernel/types/code_substitution.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qardoa::krn {
namespace {

// A synthetic table: argument i maps to (i * 2) mod 65,536, so no odd code has an argument.
std::unique_ptr<TCodeSubstWords> DoublingSubstWords() {
  auto words = std::make_unique<TCodeSubstWords>();
  for (std::size_t w = 0; w < kCodeSubstWords; ++w) {
    const std::uint32_t odd = 2 * w + 1;
    const std::uint32_t even = odd + 1;
    (*words)[w] = ((odd * 2) & 0xFFFF) | (even <= 65535 ? ((even * 2) & 0xFFFF) << 16 : 0);
  }
  return words;
}

// CRC-8/MAXIM, bit by bit, for the reference list of search matches.
std::uint8_t ReferenceCrc8(std::uint8_t Crc, std::uint8_t Byte) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool mix = ((Crc ^ Byte) & 1) != 0;
    Crc >>= 1;
    if (mix) Crc ^= 0x8C;
    Byte >>= 1;
  }
  return Crc;
}

std::vector<std::int32_t> ReferenceMatches(const TCodeSubstitution& Table, std::int32_t Code) {
  std::vector<std::int32_t> matches;
  for (std::int32_t i = 2000; i <= 65535; ++i) {
    const std::uint16_t entry = Table.Lookup(i);
    std::uint8_t crc = ReferenceCrc8(static_cast<std::uint8_t>(Code & 0xFF), entry & 0xFF);
    crc = ReferenceCrc8(crc, entry >> 8);
    if (crc == ((Code >> 8) & 0xFF)) matches.push_back(i);
  }
  return matches;
}

class CodeSubstitution : public ::testing::Test {
 protected:
  std::unique_ptr<TCodeSubstWords> fWords = DoublingSubstWords();
  TCodeSubstitution fTable{*fWords};
};

TEST_F(CodeSubstitution, LookupHalvesAndRange) {
  EXPECT_EQ(fTable.Lookup(0), 0);
  EXPECT_EQ(fTable.Lookup(-1), 0);
  EXPECT_EQ(fTable.Lookup(65536), 0);
  EXPECT_EQ(fTable.Lookup(1), 2);       // low half of word 0
  EXPECT_EQ(fTable.Lookup(2), 4);       // high half of word 0
  EXPECT_EQ(fTable.Lookup(65535), 65534);
  (*fWords)[0] = 0xBEEFCAFE;
  EXPECT_EQ(fTable.Lookup(1), 0xCAFE);
  EXPECT_EQ(fTable.Lookup(2), 0xBEEF);
}

TEST_F(CodeSubstitution, EncodeAndDecode) {
  std::int32_t result = -1;
  EXPECT_TRUE(fTable.Encode(5, result));
  EXPECT_EQ(result, 10);
  EXPECT_TRUE(fTable.Encode(0, result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fTable.Encode(65535, result));
  EXPECT_EQ(result, 65535);
  EXPECT_FALSE(fTable.Encode(-1, result));
  EXPECT_EQ(result, 0xFFFF);
  EXPECT_FALSE(fTable.Encode(0x12345, result));
  EXPECT_EQ(result, 0x2345);

  EXPECT_TRUE(fTable.Decode(10, result));
  EXPECT_EQ(result, 5);
  EXPECT_TRUE(fTable.Decode(0, result));  // 0 and 32,768 both map to 0: the smallest
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fTable.Decode(7, result));
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(fTable.Decode(-3, result));
  EXPECT_EQ(result, -3);
}

TEST_F(CodeSubstitution, SearchPicksTheCountedMatch) {
  std::int32_t result = 0;
  EXPECT_FALSE(fTable.Search(1999, result, 1));
  EXPECT_EQ(result, 1999);
  EXPECT_FALSE(fTable.Search(-5, result, 1));
  EXPECT_EQ(result, 0xFFFB);

  // A code with at least 240 matches.
  std::int32_t code = 2000;
  std::vector<std::int32_t> matches;
  for (; code < 65536; ++code) {
    matches = ReferenceMatches(fTable, code);
    if (matches.size() >= 240) break;
  }
  ASSERT_GE(matches.size(), 240u);
  const struct {
    std::int32_t Count;
    std::size_t Index;
  } cases[] = {{0, 0}, {1, 0}, {-4, 0}, {2, 1}, {239, 238}, {240, 239}, {256, 239}, {1000, 239}};
  for (const auto& c : cases) {
    EXPECT_TRUE(fTable.Search(code, result, c.Count)) << c.Count;
    EXPECT_EQ(result, matches[c.Index]) << c.Count;
  }
  if (matches.size() < 255) {
    EXPECT_TRUE(fTable.Search(code, result, 255));
    EXPECT_EQ(result, matches.back());
  }
}

TEST_F(CodeSubstitution, SearchWithoutMatchKeepsTheCode) {
  // Every entry is 0: the state after two zero bytes from the low byte is fixed, so a high
  // byte that differs from it never matches.
  auto zeros = std::make_unique<TCodeSubstWords>();
  const TCodeSubstitution table(*zeros);
  const std::uint8_t low = 0x34;
  const std::uint8_t reached = ReferenceCrc8(ReferenceCrc8(low, 0), 0);
  const std::int32_t miss = (static_cast<std::uint8_t>(reached + 1) << 8) | low;
  std::int32_t result = 0;
  EXPECT_FALSE(table.Search(miss | 0x10000, result, 1));
  EXPECT_EQ(result, miss);
  EXPECT_TRUE(table.Search((reached << 8) | low, result, 3));
  EXPECT_EQ(result, 2002);
}

TEST_F(CodeSubstitution, AutomaticMessageTexts) {
  EXPECT_EQ(SubstAutoTextVariant3(fTable, 10), "5(P2V2)");
  EXPECT_EQ(SubstAutoTextVariant3(fTable, 7), "7(P2V2)");
  auto zeros = std::make_unique<TCodeSubstWords>();
  const TCodeSubstitution table(*zeros);
  EXPECT_EQ(SubstAutoTextVariant2(table, 0x01AB, 1234), "01AB(P1V1)");
  // The count chain: 1234 / 10 = 123, one byte.
  EXPECT_EQ(SubstSearchCount(1234), ReferenceCrc8(0, 123));
  EXPECT_EQ(SubstSearchCount(5), ReferenceCrc8(0, 0));
  EXPECT_EQ(SubstSearchCount(700000), ReferenceCrc8(ReferenceCrc8(ReferenceCrc8(0, 0x70), 0x11), 0x01));
}

TEST(ShippedCodeSubstitution, PlaceholderMapsEveryArgumentToItself) {
  for (const std::int32_t arg : {1, 2, 3, 1000, 65534, 65535}) EXPECT_EQ(Lookup(arg), arg);
  std::int32_t result = 0;
  EXPECT_TRUE(Decode(4321, result));
  EXPECT_EQ(result, 4321);
  EXPECT_TRUE(Encode(17, result));
  EXPECT_EQ(result, 17);
}

}  // namespace
}  // namespace qardoa::krn
