#include "framework/text/integers.h"

#include <gtest/gtest.h>

#include <random>


namespace qardoa {
namespace {

using namespace HIntegers;

TEST(Integers, SortAndDistinct) {
  struct Case {
    TIntegers in;
    bool distinct;
    TIntegers out;
  } cases[] = {
      {{}, false, {}},
      {{5}, true, {5}},
      {{2, 1}, false, {1, 2}},
      {{3, 1, 3, 2, 1}, true, {1, 2, 3}},
      {{3, 1, 3, 2, 1}, false, {1, 1, 2, 3, 3}},
      {{9, -4, 0, 7, 7, -4, 100, 2}, false, {-4, -4, 0, 2, 7, 7, 9, 100}},
  };
  for (auto c : cases) {
    Sort(c.in, c.distinct);
    EXPECT_EQ(c.in, c.out);
  }
  std::mt19937 rng(3);
  for (int n = 0; n < 200; n += 7) {
    TIntegers a;
    for (int i = 0; i < n; ++i) a.push_back(static_cast<std::int32_t>(rng() % 50) - 25);
    TIntegers b = a;
    Sort(a, false);
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << n;
  }
}

TEST(Integers, FindMergeRemove) {
  TIntegers a{1, 3};
  SortedMerge(a, TIntegers{2, 2, 3});
  EXPECT_EQ(a, (TIntegers{1, 2, 2, 3}));

  TIntegers b{5, 1};
  SortAndMerge(b, TIntegers{4, 1, 0});
  EXPECT_EQ(b, (TIntegers{0, 1, 4, 5}));

  TIntegers c{4, 2};
  BruteMerge(c, TIntegers{2, 7, 7});
  EXPECT_EQ(c, (TIntegers{4, 2, 7, 7}));

  TIntegers d{1, 5, 9, 12};
  EXPECT_EQ(SortedFind(d, 9), 2);
  EXPECT_EQ(SortedFind(d, 4), -1);
  EXPECT_EQ(BruteFind(d, 12), 3);
  EXPECT_TRUE(Remove(d, 5, true));
  EXPECT_FALSE(Remove(d, 5, false));
  EXPECT_EQ(d, (TIntegers{1, 9, 12}));

  Delete(d, 1, 10);
  EXPECT_EQ(d, (TIntegers{1}));
  Delete(d, 3, 1);
  Delete(d, -1, 1);
  EXPECT_EQ(d, (TIntegers{1}));

  TIntegers e;
  Merge(e, TIntegers{1, 2, 3, 4}, [](std::int32_t v) { return v % 2 == 0; });
  EXPECT_EQ(e, (TIntegers{2, 4}));
  EXPECT_EQ(Filter(TIntegers{1, 2, 3}, [](std::int32_t v) { return v > 1; }), (TIntegers{2, 3}));
  EXPECT_EQ(Append(e, 9), 2);
  EXPECT_EQ(First(e), 2);
  EXPECT_EQ(Last(e), 9);
  EXPECT_THROW(First(TIntegers{}), EArgumentOutOfRangeException);
}

TEST(Integers, ParseRestoresOrKeepsAsSpecified) {
  TIntegers a{7};
  Parse(a, "1,$10,x,3", ',', true);
  EXPECT_EQ(a, (TIntegers{7, 1, 16, 3}));
  try {
    Parse(a, "4,5,bad,6", ',', false);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'bad' is not a valid integer value");
  }
  EXPECT_EQ(a, (TIntegers{7, 1, 16, 3}));  // restored

  const std::vector<std::string> texts{"1", "2", "z", "4"};
  TIntegers b{99};
  EXPECT_THROW(Parse(b, texts, false), EConvertError);
  EXPECT_EQ(b, (TIntegers{1, 2}));  // the values before the bad one stay
  Parse(b, texts, true);
  EXPECT_EQ(b, (TIntegers{1, 2, 4}));

  TIntegers c;
  SetFrom(c, std::vector<std::string>{"3", "1", "2"}, true);
  EXPECT_EQ(c, (TIntegers{1, 2, 3}));
  EXPECT_THROW(SetFrom(c, std::vector<std::string>{"1", ""}, false), EConvertError);
}

TEST(Integers, SetFromCopiesIntoPlace) {
  TIntegers a{1, 2, 3, 4};
  SetFrom(a, TIntegers{8, 9}, 1, -1);
  EXPECT_EQ(a, (TIntegers{1, 8, 9, 4}));
  SetFrom(a, TIntegers{5, 6, 7}, 3, 99);
  EXPECT_EQ(a, (TIntegers{1, 8, 9, 5, 6, 7}));
  SetFrom(a, TIntegers{0}, 0, -2);
  EXPECT_EQ(a, (TIntegers{1, 8, 9, 5, 6, 7}));
  SetFrom(a, TIntegers{0, 0}, 0, 1);
  EXPECT_EQ(a, (TIntegers{0, 8, 9, 5, 6, 7}));
  TIntegers src{4, 4};
  Copy(a, &src);
  EXPECT_EQ(a, src);
  SetOne(a, 3);
  EXPECT_EQ(a, (TIntegers{3}));
}

TEST(Integers, JoinAndBlocks) {
  EXPECT_EQ(Join(TIntegers{}, ','), "");
  EXPECT_EQ(Join(TIntegers{7}, ','), "7");
  EXPECT_EQ(Join(TIntegers{1, -2, 3}, ';'), "1;-2;3");
  EXPECT_EQ(Join(TIntegers{1, 2, 3, 4}, 1, 2, ','), "2,3");

  const TIntegers seven{1, 2, 3, 4, 5, 6, 7};
  std::int32_t index = 0;
  std::string block;
  std::vector<std::string> blocks;
  while (JoinBlock(seven, index, 3, block, ',')) blocks.push_back(block);
  EXPECT_EQ(blocks, (std::vector<std::string>{"1,2,3", "4,5,6", "7"}));
  EXPECT_EQ(index, 7);
  std::int32_t i2 = 5;
  EXPECT_EQ(JoinBlock(seven, i2, 3, ','), "6,7");
  EXPECT_EQ(JoinBlock(seven, i2, 3, ','), "");
  std::int32_t i3 = 0;
  EXPECT_FALSE(JoinBlock(seven, i3, 0, block, ','));
}

TEST(Integers, LinearSeriesEqualsReverse) {
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  EXPECT_TRUE(IsLinearSeries(TIntegers{10, 15, 20}, lo, hi, 5));
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 20);
  lo = hi = 0;
  EXPECT_FALSE(IsLinearSeries(TIntegers{10, 16}, lo, hi, 5));
  EXPECT_EQ(lo, 10);
  EXPECT_TRUE(IsLinearSeries(TIntegers{4}, lo, hi, 9));
  EXPECT_FALSE(IsLinearSeries(TIntegers{}, lo, hi, 1));

  TIntegers a{1, 2, 3};
  Reverse(a);
  EXPECT_TRUE(Equals(a, TIntegers{3, 2, 1}));
  EXPECT_FALSE(Equals(a, TIntegers{3, 2}));
}

TEST(DynIntegers, GrowsByItsStep) {
  TDynIntegers d;
  for (int i = 0; i < 250; ++i) EXPECT_EQ(d.Append(i), i);
  EXPECT_EQ(d.Count(), 250);
  EXPECT_EQ(d.Capacity(), 300);
  TIntegers used;
  d.SliceTo(used);
  EXPECT_EQ(used.size(), 250u);
  EXPECT_EQ(used[249], 249);
  d.Slice();
  EXPECT_EQ(d.Capacity(), 250);

  TDynIntegers e;
  e.SetIncSize(4);
  EXPECT_EQ(e.Append(TIntegers{1, 2, 3, 4}, -1), 0);  // 4 >= 0 → 4, 4 >= 4 → 8
  EXPECT_EQ(e.Capacity(), 8);
  EXPECT_EQ(e.Append(TIntegers{5, 6, 7}, 2), 4);
  EXPECT_EQ(e.Append(e), 6);
  TIntegers all;
  e.SliceTo(all);
  EXPECT_EQ(all, (TIntegers{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
  e.Reset();
  EXPECT_EQ(e.Count(), 0);
  try {
    e.SetIncSize(0);
    FAIL();
  } catch (const EArgumentOutOfRangeException& ex) {
    EXPECT_STREQ(ex.what(), "IncSize <= 0");
  }
}

TEST(IntGen, Counts) {
  TIntGen g = TIntGen::Create(5);
  EXPECT_EQ(g.GetAndInc(), 5);
  EXPECT_EQ(g.IncAndGet(), 7);
  g.Reset();
  EXPECT_EQ(g.IncAndGet(), 1);
  TIntGen top = TIntGen::Create(2147483647);
  EXPECT_EQ(top.IncAndGet(), -2147483647 - 1);
}

TEST(Int64Rec, BitsAndTexts) {
  TInt64Rec r{1};
  EXPECT_EQ(r.ToBinString(), "1" + std::string(63, '0'));
  r.SetBit(63, true);
  EXPECT_TRUE(r.GetBit(63));
  EXPECT_EQ(r.ToHexString("0x"), "0x8000000000000001");
  EXPECT_EQ(r.i11(), -2147483647 - 1);
  EXPECT_EQ(r.i10(), 1);
  EXPECT_EQ(r.b(7), 0x80);
  r.SetBit(0, false);
  EXPECT_EQ(r.ToString(), "-9223372036854775808");
  try {
    r.GetBit(64);
    FAIL();
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_STREQ(e.what(), "64 not in [0, 64)");
  }
  EXPECT_THROW(r.SetBit(200, true), EArgumentOutOfRangeException);
}

TEST(Int48Rec, SixBytes) {
  const TInt48Rec all = TInt48Rec::From(-1);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(all.GetByte(i), 255);
  EXPECT_EQ(all.ToInt64(), 281474976710655LL);
  EXPECT_TRUE(all == 281474976710655LL);
  EXPECT_TRUE(all != -1);
  TInt48Rec r = TInt48Rec::From(0x0102030405A6LL);
  EXPECT_EQ(r.ToByteString(":"), "A6:05:04:03:02:01");
  EXPECT_EQ(r.ToHexString("$"), "$00000102030405A6");
  r.SetByte(6, 0xFF);
  EXPECT_EQ(r.Bytes(6), 0xFF);
  EXPECT_EQ(r.ToString(), std::to_string(0xFF02030405A6LL));
  EXPECT_THROW(r.GetByte(0), EArgumentOutOfRangeException);
  EXPECT_THROW(r.SetByte(7, 1), EArgumentOutOfRangeException);
}

TEST(Integers, IntegerOrDefault) {
  EXPECT_EQ(IntegerOrDefault("42", 7), 42);
  EXPECT_EQ(IntegerOrDefault("4x2", 7), 7);
  EXPECT_EQ(IntegerOrDefault("", -1), -1);
}

}  // namespace
}  // namespace qardoa
