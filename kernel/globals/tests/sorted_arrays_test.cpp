#include "kernel/globals/sorted_arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

struct SortedRec {
  std::int32_t Key;
  std::int32_t Payload;
};

std::int32_t CompareSortedRec(const void* Element, const void* Key) {
  const auto a = static_cast<const SortedRec*>(Element)->Key;
  const auto b = static_cast<const SortedRec*>(Key)->Key;
  return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(SortedArrays, InsertFindAndDelete) {
  std::array<SortedRec, 5> recs{};
  std::int32_t count = 0;
  const SortedRec r10{10, 1};
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), count, 5, CompareSortedRec, recs.data(), &r10),
            0);
  EXPECT_EQ(count, 1);
  const SortedRec r30{30, 3};
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), count, 5, CompareSortedRec, recs.data(), &r30),
            1);  // above all: index count, nothing moved
  EXPECT_EQ(recs[0].Key, 10);
  const SortedRec r20{20, 2};
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), count, 5, CompareSortedRec, recs.data(), &r20),
            1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(recs[2].Key, 30);

  bool found = false;
  const SortedRec again{20, 9};
  EXPECT_EQ(SortedArrayInsertOrFind(sizeof(SortedRec), count, 5, found, CompareSortedRec,
                                    recs.data(), &again),
            1);
  EXPECT_TRUE(found);
  EXPECT_EQ(recs[1].Payload, 2);
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), count, 5, CompareSortedRec, recs.data(), &again),
            1);
  EXPECT_EQ(recs[1].Payload, 9);
  EXPECT_EQ(count, 3);

  EXPECT_EQ(SortedArrayFind(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r30), 2);
  const SortedRec r25{25, 0};
  const SortedRec r5{5, 0};
  const SortedRec r99{99, 0};
  EXPECT_EQ(SortedArrayFind(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r25), -1);
  EXPECT_EQ(SortedArrayFindNext(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r25), 2);
  EXPECT_EQ(SortedArrayFindNext(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r5), 0);
  EXPECT_EQ(SortedArrayFindNext(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r10), 1);
  EXPECT_EQ(SortedArrayFindNext(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r99), -1);
  EXPECT_EQ(SortedArrayFindNext(sizeof(SortedRec), count, CompareSortedRec, recs.data(), &r30), -1);
  EXPECT_EQ(SortedArrayFind(sizeof(SortedRec), 0, CompareSortedRec, recs.data(), &r10), -1);
  EXPECT_EQ(SortedArrayFind(0, count, CompareSortedRec, recs.data(), &r10), -1);
  EXPECT_EQ(SortedArrayFind(sizeof(SortedRec), count, nullptr, recs.data(), &r10), -1);

  recs[3].Key = 77;
  EXPECT_TRUE(ArrayDeleteAt(sizeof(SortedRec), 2, count, recs.data()));  // the last
  EXPECT_EQ(count, 2);
  EXPECT_EQ(recs[2].Key, 30);  // untouched
  EXPECT_TRUE(ArrayDeleteAt(sizeof(SortedRec), 0, count, recs.data()));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(recs[0].Key, 20);
  EXPECT_FALSE(ArrayDeleteAt(sizeof(SortedRec), 1, count, recs.data()));
  EXPECT_FALSE(ArrayDeleteAt(sizeof(SortedRec), -1, count, recs.data()));
}

TEST(SortedArrays, FullArrayRefusesInsertAndStaysAsItWas) {
  std::array<SortedRec, 3> recs{{{1, 0}, {3, 0}, {99, 99}}};
  std::int32_t count = 2;
  const SortedRec r2{2, 0};
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), count, 2, CompareSortedRec, recs.data(), &r2), -1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(recs[1].Key, 3);
  EXPECT_EQ(recs[2].Key, 99);
  // An equal element is still found (or overwritten) when full.
  const SortedRec r3{3, 5};
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), count, 2, CompareSortedRec, recs.data(), &r3), 1);
  EXPECT_EQ(recs[1].Payload, 5);
  std::int32_t empty = 0;
  EXPECT_EQ(SortedArrayInsert(sizeof(SortedRec), empty, 0, CompareSortedRec, recs.data(), &r2), -1);
  EXPECT_EQ(empty, 0);
}

TEST(SortedArrays, FindAllGivesEveryEqualInOrder) {
  const std::array<SortedRec, 7> recs{{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {4, 0}}};
  const SortedRec r2{2, 0};
  EXPECT_EQ(SortedArrayFindAll(sizeof(SortedRec), 7, CompareSortedRec, recs.data(), &r2),
            (std::vector<std::int32_t>{1, 2, 3, 4}));
  const SortedRec r9{9, 0};
  EXPECT_TRUE(SortedArrayFindAll(sizeof(SortedRec), 7, CompareSortedRec, recs.data(), &r9).empty());
}

TEST(SortedArrays, QuickSortIntsSortsAnyInput) {
  std::mt19937 gen(7);
  for (const std::size_t n : {1u, 2u, 17u, 1000u}) {
    std::vector<std::int32_t> v(n);
    for (auto& x : v) x = static_cast<std::int32_t>(gen() % 50) - 25;
    auto expected = v;
    std::sort(expected.begin(), expected.end());
    QuickSortInts(v.data(), 0, static_cast<std::int32_t>(n) - 1);
    EXPECT_EQ(v, expected);
  }
  std::vector<std::int32_t> ascending(100000);
  for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] = static_cast<std::int32_t>(i % 3);
  QuickSortInts(ascending.data(), 0, static_cast<std::int32_t>(ascending.size()) - 1);
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  std::vector<std::int32_t> part{5, 4, 3, 2, 1};
  QuickSortInts(part.data(), 1, 3);
  EXPECT_EQ(part, (std::vector<std::int32_t>{5, 2, 3, 4, 1}));
}

TEST(SortedArrays, Tokens) {
  std::string source = "a;b;c";
  EXPECT_EQ(ExtractToken(";", source), "a");
  EXPECT_EQ(source, "b;c");
  source = ";x";
  EXPECT_EQ(ExtractToken(";", source), "");
  EXPECT_EQ(source, "x");
  source = "abc";
  EXPECT_EQ(ExtractToken(";", source), "");
  EXPECT_EQ(source, "abc");

  std::vector<std::string> parts;
  SplitByChars("a,b;;c", ",;", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "", "c"}));
  SplitByChars("", ",", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{""}));
  SplitByChars(",", ",", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"", ""}));
}

TEST(SortedArrays, StringTokenizer) {
  TStringTokenizer t("k1 = v1;k2;last", ";");
  EXPECT_EQ(t.fOriginalString, "k1 = v1;k2;last");
  std::string key;
  std::string value;
  TStringTokenizer kv(" k1 = v=1 ", "=");
  EXPECT_TRUE(kv.GetKeyAndValue(key, value));
  EXPECT_EQ(key, "k1");
  EXPECT_EQ(value, "v=1");
  EXPECT_EQ(kv.fWorkingString, " k1 = v=1 ");
  EXPECT_TRUE(t.HasMoreTokens());
  EXPECT_EQ(t.GetNextToken(), "k1 = v1");
  EXPECT_EQ(t.GetNextToken(), "k2");
  EXPECT_FALSE(t.HasMoreTokens());
  EXPECT_EQ(t.GetNextToken(), "");  // the last token has no delimiter after it
  EXPECT_EQ(t.fWorkingString, "last");
  EXPECT_FALSE(t.GetKeyAndValue(key, value));
}

TEST(SortedArrays, PackedBitSets) {
  std::array<std::uint8_t, 256> set{};
  SetBitInPackedSet(set.data(), 9);
  EXPECT_EQ(set[0], 2);
  EXPECT_EQ(set[2], 0x01);
  std::int32_t n = 0;
  EXPECT_TRUE(NextBitInPackedSet(set.data(), n));
  EXPECT_EQ(n, 9);
  EXPECT_FALSE(NextBitInPackedSet(set.data(), n));
  EXPECT_EQ(n, 9);
  n = -1;
  EXPECT_FALSE(NextBitInPackedSet(set.data(), n));
  EXPECT_TRUE(IsBitInPackedSet(set.data(), 9));
  EXPECT_FALSE(IsBitInPackedSet(set.data(), 8));
  EXPECT_FALSE(IsBitInPackedSet(set.data(), 0));
  EXPECT_FALSE(IsBitInPackedSet(nullptr, 9));
  SetBitInPackedSet(set.data(), 1);
  SetBitInPackedSet(set.data(), 2040);  // the last bit the set holds
  EXPECT_EQ(set[0], 255);
  EXPECT_EQ(set[255], 0x80);
  SetBitInPackedSet(set.data(), 2041);  // beyond the storage: ignored
  EXPECT_EQ(CountBitsInPackedSet(set.data()), 3);
  EXPECT_EQ(CountBitsInPackedSet(nullptr), 0);

  std::array<std::uint8_t, 256> dest{};
  SetBitInPackedSet(dest.data(), 3);
  std::array<std::uint8_t, 256> src{};
  SetBitInPackedSet(src.data(), 1);
  SetBitInPackedSet(src.data(), 17);
  UnionPackedSet(dest.data(), src.data());
  EXPECT_EQ(dest[0], 3);
  EXPECT_EQ(dest[1], 0x05);
  EXPECT_EQ(dest[3], 0x01);
}

}  // namespace
}  // namespace qardoa::krn
