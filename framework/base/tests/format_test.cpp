#include "framework/base/format.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/base/exceptions.h"

namespace qardoa {
namespace {

TEST(Format, ConversionsOfTheFramework) {
  EXPECT_EQ(Format("%s(%s) = %d", "open", "a,b", -1), "open(a,b) = -1");
  EXPECT_EQ(Format("0x%x", 255), "0xFF");
  EXPECT_EQ(Format("@%.10x", std::uint64_t{0xABC}), "@0000000ABC");
  EXPECT_EQ(Format("%u", -1), "4294967295");
  EXPECT_EQ(Format("%u", std::int64_t{-1}), "18446744073709551615");
  EXPECT_EQ(Format("%x", std::int16_t{-1}), "FFFF");
  EXPECT_EQ(Format("%.2d:%.02d", 5, 7), "05:07");
  EXPECT_EQ(Format("%.4d", 2024), "2024");
  EXPECT_EQ(Format("[%5s|%-5s]", "ab", "cd"), "[   ab|cd   ]");
  EXPECT_EQ(Format("%.3s", "abcdef"), "abc");
  EXPECT_EQ(Format("%*d", 4, 7), "   7");
  EXPECT_EQ(Format("[%*d]", -3, 7), "[7  ]");
  EXPECT_EQ(Format("(%s)", ""), "()");
  EXPECT_EQ(Format("%1:s %0:s", "a", "b"), "b a");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%.1f", 2.5), "2.5");
  EXPECT_EQ(Format("%f", 1.5), "1.50");
  EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
  EXPECT_EQ(Format("%d", std::uint32_t{4000000000u}), "4000000000");
  EXPECT_EQ(Format("%s", std::string("x")), "x");
}

TEST(Format, MismatchOrMissingArgumentRaises) {
  EXPECT_THROW(Format("%d", "text"), EFormatError);
  EXPECT_THROW(Format("%s", 5), EFormatError);
  EXPECT_THROW(Format("%d %d", 5), EFormatError);
  EXPECT_THROW(Format("%q", 5), EFormatError);
  EXPECT_THROW(Format("50%"), EFormatError);
}

}  // namespace
}  // namespace qardoa
