#include "kernel/types/ansi_string.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/base/exceptions.h"
#include "framework/testing/test_files.h"

namespace qardoa::krn {
namespace {

TEST(AnsiString, WholeFileRoundTripCreatesTheFolder) {
  test::TempFolder temp;
  const std::string path = temp.Path() + "/a/b/data.bin";
  const std::string bytes("\xC8\x00\xFFz", 4);
  TAnsiStringHelper::toFile(bytes, path);
  EXPECT_EQ(test::ReadFile(path), bytes);
  EXPECT_EQ(TAnsiStringHelper::fromFile(path), bytes);
  TAnsiStringHelper::toFile("x", path);
  EXPECT_EQ(TAnsiStringHelper::fromFile(path), "x");
  EXPECT_EQ(TAnsiStringHelper::fromFile(temp.Path() + "/missing"), "");
}

TEST(AnsiString, WriteFailureRaisesItsText) {
  test::TempFolder temp;
  const std::string blocker = temp.Path() + "/file";
  TAnsiStringHelper::toFile("x", blocker);
  try {
    TAnsiStringHelper::toFile("y", blocker + "/under-a-file");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Ошибка в методе toFile класса AnsiString");
  }
  EXPECT_EQ(TAnsiStringHelper::fromFile(blocker), "x");
}

TEST(AnsiString, SmallTests) {
  EXPECT_TRUE(TAnsiStringHelper::startsWith("abc", "ab"));
  EXPECT_TRUE(TAnsiStringHelper::startsWith("abc", ""));
  EXPECT_FALSE(TAnsiStringHelper::startsWith("ab", "abc"));
  EXPECT_TRUE(TAnsiStringHelper::lastCharWith("ab/", '/'));
  EXPECT_FALSE(TAnsiStringHelper::lastCharWith("", '\0'));
  EXPECT_TRUE(TAnsiStringHelper::isEmpty(""));
  EXPECT_FALSE(TAnsiStringHelper::isEmpty(std::string(1, '\0')));
}

}  // namespace
}  // namespace qardoa::krn
