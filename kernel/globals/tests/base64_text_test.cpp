#include "kernel/globals/base64_text.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(Base64Text, PaddingByLength) {
  EXPECT_EQ(Base64EncodeStr(""), "");
  EXPECT_EQ(Base64EncodeStr("f"), "Zg==");
  EXPECT_EQ(Base64EncodeStr("fo"), "Zm8=");
  EXPECT_EQ(Base64EncodeStr("foo"), "Zm9v");
  EXPECT_EQ(Base64EncodeStr("foobar"), "Zm9vYmFy");
}

TEST(Base64Text, EveryByteValueTravels) {
  EXPECT_EQ(Base64EncodeStr("mdm"), "bWRt");
  EXPECT_EQ(Base64EncodeStr(std::string("\xFF\xFE\x00<", 4)), "//4APA==");
  EXPECT_EQ(Base64EncodeStr("Ж"), "0JY=");
}

}  // namespace
}  // namespace qardoa::krn
