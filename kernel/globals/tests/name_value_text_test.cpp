#include "kernel/globals/name_value_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(NameValueText, SplitAtTheBlankBeforeEquals) {
  std::string value = "kept";
  EXPECT_EQ(SplitNameValue("Key = 5", value), "Key");
  EXPECT_EQ(value, "= 5");
  EXPECT_EQ(SplitNameValue("Key   =5", value), "Key");
  EXPECT_EQ(value, "=5");
  value = "kept";
  EXPECT_EQ(SplitNameValue("Key=5", value), "Key=5");
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(SplitNameValue("Key=a b", value), "Key=a b");
  EXPECT_EQ(SplitNameValue("no equals here", value), "no equals here");
  EXPECT_EQ(value, "kept");
}

TEST(NameValueText, DigitRunsAndIntegers) {
  std::int32_t pos = 1;
  std::string run;
  EXPECT_TRUE(NextDigitRun("ab12cd345", pos, run));
  EXPECT_EQ(run, "12");
  EXPECT_EQ(pos, 5);
  EXPECT_TRUE(NextDigitRun("ab12cd345", pos, run));
  EXPECT_EQ(run, "345");
  EXPECT_EQ(pos, 10);
  EXPECT_FALSE(NextDigitRun("ab12cd345", pos, run));
  pos = 0;
  EXPECT_FALSE(NextDigitRun("none", pos, run));

  std::vector<std::int32_t> values = {9};
  EXPECT_EQ(ExtractIntegers("v3.8.12 (build 140)", values), 4);
  EXPECT_EQ(values, (std::vector<std::int32_t>{3, 8, 12, 140}));
  EXPECT_EQ(ExtractIntegers("", values), 0);
  EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace qardoa::krn
