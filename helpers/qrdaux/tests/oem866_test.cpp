#include "helpers/qrdaux/oem866.h"

#include <gtest/gtest.h>

#include <string>

namespace qardoa::helpers {
namespace {

const OEM866& Codec() { return OEM866::Instance(); }

TEST(OEM866Test, DecodesThePublishedPageButFFAsPlainSpace) {
  const std::string bytes("\x80\x9F\xA0\xB0\xE0\xF0\xFC\xFE\xFF\x0A\x0D", 11);
  EXPECT_EQ(Codec().decode(bytes),
            (std::u16string{0x0410, 0x042F, 0x0430, 0x2591, 0x0440, 0x0401, 0x2116, 0x25A0,
                            0x0020, 0x000A, 0x000D}));
  EXPECT_EQ(Codec().encode(Codec().decode("\xFF")), " ");
}

TEST(OEM866Test, EncodesCharactersOutsideThePageAsQuestionMarks) {
  struct Case {
    char16_t Unit;
    char Byte;
  };
  const Case cases[] = {{0x0401, '\xF0'}, {0x2116, '\xFC'}, {0x20AC, '?'}, {0x00A0, '?'},
                        {0x0020, ' '},    {0xD83D, '?'},    {0x0410, '\x80'}};
  for (const Case& c : cases)
    EXPECT_EQ(Codec().encode(std::u16string(1, c.Unit)), std::string(1, c.Byte)) << static_cast<int>(c.Unit);
}

TEST(OEM866Test, EveryByteButFFSurvivesTheRoundTrip) {
  std::string bytes;
  for (int b = 0; b < 0xFF; ++b) bytes += static_cast<char>(b);
  const std::u16string text = Codec().decode(bytes);
  ASSERT_EQ(text.size(), bytes.size());
  EXPECT_EQ(Codec().encode(text), bytes);
  EXPECT_TRUE(Codec().decode("").empty());
  EXPECT_TRUE(Codec().encode(u"").empty());
}

}  // namespace
}  // namespace qardoa::helpers
