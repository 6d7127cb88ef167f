// UTF-16 texts of library boundaries and the UTF-8 text inside.
#include <gtest/gtest.h>

#include <string>

#include "framework/text/utf8_chars.h"

namespace qardoa {
namespace {

TEST(BoundaryText, Utf16ToUtf8) {
  struct TCase {
    const char* What;
    std::u16string Text;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"plain", u"База a.fdb", "База a.fdb"},
      {"pair", u"\U0001F525", "\xF0\x9F\x94\xA5"},
      {"lone high", std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},
      {"lone low", std::u16string{u'x', 0xDD25}, "x\xEF\xBF\xBD"},
      {"high at the end", std::u16string{u'x', 0xD83D}, "x\xEF\xBF\xBD"},
      {"reversed pair", std::u16string{0xDD25, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Utf16ToUtf8(C.Text.c_str()), C.Expected) << C.What;
  EXPECT_EQ(Utf16ToUtf8(nullptr), "");
}

TEST(BoundaryText, Utf8ToUtf16) {
  EXPECT_EQ(Utf8ToUtf16("База \xF0\x9F\x94\xA5"), u"База \U0001F525");
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b\xD0"), (std::u16string{u'a', 0xFFFD, u'b', 0xFFFD}));
}

}  // namespace
}  // namespace qardoa
