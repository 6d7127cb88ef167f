#include "framework/base/str_array.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qardoa {
namespace {

TEST(Strarr, AddCountFirstLast) {
  TStrarr a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.First("def"), "def");
  EXPECT_EQ(a.Last("def"), "def");
  a.Add("x");
  a.Add(TStrarr{"y", "z"});
  a.Add("n=%d", 5);
  EXPECT_EQ(a, (TStrarr{"x", "y", "z", "n=5"}));
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(a.First(), "x");
  EXPECT_EQ(a.Last(), "n=5");
  StrarrAppend("w", a);
  EXPECT_EQ(a.Last(), "w");
  EXPECT_TRUE(a.Contains("z"));
  EXPECT_FALSE(a.Contains("Z"));
  EXPECT_EQ(a.Find("y"), 1);
  EXPECT_EQ(a.Find("q"), -1);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
}

TEST(Strarr, Get) {
  const TStrarr a{"a", "b", "c"};
  struct Case {
    int index;
    const char* expected;
  };
  for (const Case& c : {Case{0, "a"}, Case{2, "c"}, Case{3, "D"}, Case{-1, "c"}, Case{-3, "a"},
                        Case{-4, "D"}, Case{100, "D"}}) {
    EXPECT_EQ(a.Get(c.index, "D"), c.expected) << c.index;
  }
  EXPECT_EQ(TStrarr{}.Get(0, "D"), "D");
}

TEST(Strarr, Join) {
  struct Case {
    TStrarr items;
    bool notEmpty;
    const char* expected;
  };
  const Case cases[] = {
      {{"", "a"}, false, "a"},          {{"a", "", "b"}, false, "a,,b"},
      {{"a", "", "b"}, true, "a,b"},    {{"a", ""}, false, "a,"},
      {{}, false, ""},                  {{"", ""}, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.items.Join(",", c.notEmpty), c.expected);
  EXPECT_EQ((TStrarr{"a", "b"}).WrapAndJoin("\"", "\"", ", "), "\"a\", \"b\"");
  EXPECT_EQ(TStrarr{}.WrapAndJoin("(", ")", ","), "()");
}

TEST(Strarr, EqualsAndStartsWith) {
  const TStrarr a{"cmd", "any", "x"};
  EXPECT_TRUE(a.Equals({"any", "x"}, 1));
  EXPECT_TRUE(a.Equals({"*", "x"}, 1, true));
  EXPECT_FALSE(a.Equals({"*", "x"}, 1, false));
  EXPECT_FALSE(a.Equals({"*", "x"}, 0, true));  // lengths differ
  EXPECT_TRUE((TStrarr{"q", "x"}).Equals({"*", "x"}, 0, true));
  EXPECT_TRUE(a.Equals({}, 3));
  EXPECT_FALSE(a.Equals({}, 0));
  EXPECT_FALSE(a.Equals({"x"}, 5));

  EXPECT_TRUE(a.StartsWith({}));
  EXPECT_TRUE(TStrarr{}.StartsWith({}));
  EXPECT_TRUE(a.StartsWith({"cmd", "any"}));
  EXPECT_FALSE(a.StartsWith({"cmd", "x"}));
  EXPECT_FALSE((TStrarr{"cmd"}).StartsWith({"cmd", "any"}));
}

// Out-of-range starts and indices answer false or the default and never read outside the
// array, whatever the sizes of the two arrays.
TEST(Strarr, IndexArgumentsOutOfRange) {
  const TStrarr a{"a", "b", "c"};
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  struct EqualsCase {
    TStrarr arr;
    int start;
    bool expected;
  };
  const EqualsCase equals[] = {
      {{"z", "a", "b", "c"}, -1, false},  // count matches: 4 == 3 - (-1)
      {{"*", "a", "b", "c"}, -1, false},
      {TStrarr(5), -2, false},
      {{}, -1, false},
      {{}, 3, true},
      {{}, 4, false},
      {{"c"}, 2, true},
      {{"c"}, 3, false},
      {{}, kMax, false},
      {{}, kMin, false},
      {{"a"}, kMin, false},
  };
  for (const EqualsCase& c : equals) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(a.Equals(c.arr, c.start), c.expected);
    EXPECT_EQ(a.Equals(c.arr, c.start, true), c.expected);
  }
  const std::pair<int, std::string> gets[] = {{-1, "c"}, {-3, "a"}, {-4, "def"}, {3, "def"},
                                              {kMin, "def"}, {kMax, "def"}};
  for (const auto& [index, expected] : gets) EXPECT_EQ(a.Get(index, "def"), expected) << index;
  EXPECT_EQ(a.Sub(kMin, 1), (TStrarr{"a"}));
  EXPECT_EQ(a.Sub(kMax, 2), (TStrarr{"", ""}));
  EXPECT_EQ(a.Sub(kMax, -1), TStrarr{});
  EXPECT_EQ(a.Sub(kMin, kMin), a);
}

TEST(Strarr, Sub) {
  const TStrarr ab{"a", "b"};
  EXPECT_EQ(ab.Sub(1, 5), (TStrarr{"b", "", "", "", ""}));
  EXPECT_EQ(ab.Sub(0, -1), ab);
  EXPECT_EQ(ab.Sub(-3, 1), (TStrarr{"a"}));
  EXPECT_EQ(ab.Sub(7, 2), (TStrarr{"", ""}));
  EXPECT_EQ(ab.Sub(5, -1), TStrarr{});
  EXPECT_EQ(ab.Sub(1, 0), TStrarr{});
}

TEST(StringPairs, ToStringSetOrAddJoin) {
  EXPECT_EQ((TStringPair{"", "v"}).ToString("="), "v");
  EXPECT_EQ((TStringPair{"k", ""}).ToString("="), "k=");
  TStringPairs pairs;
  EXPECT_TRUE(pairs.IsEmpty());
  EXPECT_EQ(pairs.Join("=", "&"), "");
  pairs.Add("a", "1");
  pairs.Add("b", "2");
  pairs.Add("a", "3");
  pairs.SetOrAdd("a", "9");
  EXPECT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs.Join("=", "&"), "a=9&b=2&a=9");
  pairs.SetOrAdd("A", "x");
  EXPECT_EQ(pairs.Join(": ", "\n"), "a: 9\nb: 2\na: 9\nA: x");
  pairs.Clear();
  EXPECT_TRUE(pairs.IsEmpty());
}

TEST(StringList, PrependAppend) {
  std::vector<std::string> list{"a"};
  HStringList::Prepend(list, std::vector<std::string>{"x", "y"});
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y", "a"}));
  HStringList::Prepend(list, "p");
  HStringList::Append(list, "z");
  EXPECT_EQ(list, (std::vector<std::string>{"p", "x", "y", "a", "z"}));
  std::deque<std::string> other;
  HStringList::Prepend(other, TStrarr{"1", "2"});
  EXPECT_EQ(other, (std::deque<std::string>{"1", "2"}));
}

TEST(StrHelpers, Unquote) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"\"\"", "\"\""}, Case{"\"a'", "a"}, Case{"'abc'", "abc"},
                        Case{"\"a", "\"a"}, Case{"a\"", "a\""}, Case{"", ""},
                        Case{"'''", "'"}, Case{"xay", "xay"}}) {
    EXPECT_EQ(Unquote(c.in), c.out) << c.in;
  }
}

TEST(StrHelpers, SplitForEach) {
  std::vector<std::string> seen;
  auto collect = [&](std::string_view piece) {
    seen.emplace_back(piece);
    return piece != "b";
  };
  EXPECT_FALSE(SplitForEach("a,,b,", ",", collect));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "", "b"}));

  seen.clear();
  EXPECT_TRUE(SplitForEach("a,,c,", ",", collect));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "", "c"}));  // no empty trailing piece

  seen.clear();
  EXPECT_TRUE(SplitForEach("", ",", collect));
  EXPECT_TRUE(seen.empty());

  seen.clear();
  EXPECT_FALSE(SplitForEach("b,x", ",", collect));
  EXPECT_EQ(seen, (std::vector<std::string>{"b"}));

  seen.clear();
  EXPECT_TRUE(SplitForEach("a,b", "", collect));
  EXPECT_EQ(seen, (std::vector<std::string>{"a,b"}));

  seen.clear();
  EXPECT_TRUE(SplitForEach(",a::c", "::", collect));
  EXPECT_EQ(seen, (std::vector<std::string>{",a", "c"}));
}

TEST(StrHelpers, StrEquals) {
  EXPECT_TRUE(StrEquals("Abc", "Abc", true));
  EXPECT_FALSE(StrEquals("Abc", "abc", true));
  EXPECT_TRUE(StrEquals("Abc", "aBC", false));
  EXPECT_FALSE(StrEquals("Abc", "Abcd", false));
  EXPECT_FALSE(StrEquals("Я", "я", false));  // only ASCII letters fold
}

// Bytes outside ASCII never fold, whatever the locale would say of them.
TEST(StrHelpers, SameTextAsciiFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameTextAscii("LocalHost", "localhost"));
  EXPECT_FALSE(SameTextAscii("localhost", "localhost."));
  EXPECT_FALSE(SameTextAscii("Ж", "ж"));
  EXPECT_FALSE(SameTextAscii("\xC6", "\xE6"));  // Ж and ж in Windows-1251
  EXPECT_FALSE(SameTextAscii("@[", "`{"));         // neighbours of the letter ranges
  EXPECT_TRUE(SameTextAscii("", ""));
}

}  // namespace
}  // namespace qardoa
