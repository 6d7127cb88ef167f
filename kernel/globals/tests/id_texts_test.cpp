#include "kernel/globals/id_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

TEST(IdTexts, HexWordsAndMacs) {
  EXPECT_EQ(SwapHexWords("00112233445566778899AABBCCDDEEFF"),
            "3322110077665544BBAA9988FFEEDDCC");
  EXPECT_EQ(SwapHexWords("0011"), "");
  EXPECT_EQ(FormatMacWithDashes("AABBCCDDEEFF"), "AA-BB-CC-DD-EE-FF");
  EXPECT_EQ(FormatMacWithDashes("AABBCCDDEEF"), "");
  EXPECT_EQ(MacToText(0x0000665544332211ull), "11-22-33-44-55-66");
  EXPECT_EQ(MacToText(0xFFFF0000000000ABull), "AB-00-00-00-00-00");

  struct TCase {
    const char* Text;
    bool Valid;
    const char* After;
  };
  const TCase cases[] = {
      {"AA-BB-CC-DD-EE-FF", true, "AABBCCDDEEFF"},
      {"aabbccddeeff", true, "aabbccddeeff"},
      {"0123456789abcdef", true, "0123456789abcdef"},
      {"AA-BB-CC-DD-EE-F", true, "AABBCCDDEEF"},  // 16 characters
      {"AABBCCDDEEFF0", false, "AABBCCDDEEFF0"},
      {"AA:BB:CC:DD:EE:FF", false, "AA:BB:CC:DD:EE:FF"},
      {"GGBBCCDDEEFF", false, "GGBBCCDDEEFF"},
  };
  for (const TCase& c : cases) {
    std::string text = c.Text;
    EXPECT_EQ(TryParseDashedNumber(text), c.Valid) << c.Text;
    EXPECT_EQ(text, c.After) << c.Text;
  }
}

TEST(IdTexts, ByteComparison) {
  const std::array<std::uint8_t, 3> a = {1, 0x80, 3};
  const std::array<std::uint8_t, 3> b = {1, 0x7F, 9};
  EXPECT_EQ(CompareBytes(a, b, 3), 1);
  EXPECT_EQ(CompareBytes(b, a, 3), -1);
  EXPECT_EQ(CompareBytes(a, b, 1), 0);
  EXPECT_EQ(CompareBytes(a, b, 0), 0);
  EXPECT_EQ(CompareBytes(a, a, 100), 0);
}

TEST(IdTexts, CyrillicAndSpaces) {
  EXPECT_TRUE(HasCyrillicOrSpace("abcЖ"));
  EXPECT_TRUE(HasCyrillicOrSpace("ёлка"));
  EXPECT_TRUE(HasCyrillicOrSpace("a\tb"));
  EXPECT_FALSE(HasCyrillicOrSpace("login_1"));
  EXPECT_FALSE(HasCyrillicOrSpace(""));
  EXPECT_FALSE(HasCyrillicOrSpace("\xD0"));  // a broken character is no letter
}

TEST(IdTexts, DottedAddresses) {
  for (const char* valid : {"192.168.1.1", "0.0.0.0", "255.255.255.255", "10.0.100.9"})
    EXPECT_TRUE(IsDottedIPv4(valid)) << valid;
  for (const char* invalid : {"192.168.01.1", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3",
                              "1.2.3.", "a.b.c.d", "+1.2.3.4", "1.2.3.1000", ""})
    EXPECT_FALSE(IsDottedIPv4(invalid)) << invalid;
}

TEST(IdTexts, HostResolution) {
  (void)testing::TestLogFolder();
  std::string text;
  EXPECT_EQ(ResolveHostToIPv4Text(text, ""), "");
  EXPECT_EQ(ResolveHostToIPv4Text(text, "10.1.2.3"), "10.1.2.3");
  EXPECT_EQ(ResolveHostToIPv4Text(text, "localhost"), "127.0.0.1");
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_EQ(ResolveHostToIPv4Text(text, "no-such-host.invalid"), "");
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace qardoa::krn
