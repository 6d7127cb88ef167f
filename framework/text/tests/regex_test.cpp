#include "framework/text/regex.h"

#include <gtest/gtest.h>

namespace qardoa {
namespace {

TEST(Regex, GroupsThatTookNoPartAreNone) {
  const TRegex pattern("(\\d+)[.](\\d+)(?:[(](\\d+)[)])?(x)?");
  const auto with = pattern.SearchGroups("v 4.17(2)");
  ASSERT_TRUE(with.has_value());
  ASSERT_EQ(with->size(), 5u);
  EXPECT_EQ((*with)[0], "4.17(2)");
  EXPECT_EQ((*with)[3], "2");
  EXPECT_FALSE((*with)[4].has_value());
  const auto without = pattern.SearchGroups("4.17");
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE((*without)[3].has_value());
  EXPECT_FALSE(pattern.SearchGroups("417").has_value());
}

TEST(Regex, Utf8PatternsMatchByCharacter) {
  const TRegex cyrillic("[А-Яа-яЁё\\s]", false, true);
  EXPECT_TRUE(cyrillic.IsMatch("abcЖ"));
  EXPECT_TRUE(cyrillic.IsMatch("ё"));
  EXPECT_TRUE(cyrillic.IsMatch("a b"));
  EXPECT_FALSE(cyrillic.IsMatch("abc-1"));
  // Broken UTF-8 matches nowhere inside the broken bytes, and never fails.
  EXPECT_FALSE(cyrillic.IsMatch(std::string("\xD0\xD0x", 3)));
  EXPECT_TRUE(cyrillic.IsMatch(std::string("\xD0 ", 2)));
  // Without Utf8 the same class is a set of bytes.
  EXPECT_TRUE(TRegex("[А-Я]").IsMatch("\xD0"));
}

}  // namespace
}  // namespace qardoa
