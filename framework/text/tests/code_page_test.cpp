#include "framework/text/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qardoa {
namespace {

std::string Bytes(std::initializer_list<int> Values) {
  std::string out;
  for (const int v : Values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(CodePage, LangSelectsTheAnsiCodePage) {
  const std::vector<std::pair<const char*, int>> cases = {
      {nullptr, 1252},          {"", 1252},
      {"C", 1252},              {"POSIX", 1252},
      {"en_US.UTF-8", 1252},    {"de_DE", 1252},
      {"ru_RU.UTF-8", 1251},    {"RU_RU", 1251},
      {"ru", 1251},             {"uk_UA.UTF-8", 1251},
      {"be_BY", 1251},          {"bg_BG", 1251},
      {"kk_KZ", 1251},          {"mk_MK", 1251},
      {"sr_RS", 1251},          {"sr_RS@latin", 1250},
      {"uz_UZ@cyrillic", 1251}, {"uz_UZ", 1254},
      {"az_AZ", 1254},          {"pl_PL.UTF-8", 1250},
      {"cs_CZ", 1250},          {"hr_HR", 1250},
      {"sq_AL", 1250},          {"el_GR", 1253},
      {"tr_TR", 1254},          {"he_IL", 1255},
      {"fa_IR", 1256},          {"lv_LV", 1257},
      {"vi_VN", 1258},          {"th_TH", 874},
      {"ja_JP.UTF-8", 932},     {"ko_KR", 949},
      {"zh_CN.UTF-8", 936},     {"zh_TW.UTF-8", 950},
      {"zh_HK", 950},           {"zh", 936},
      // Only what stands before the first "." names the language.
      {"en_US.ru_RU", 1252},
  };
  for (const auto& [lang, page] : cases) {
    EXPECT_EQ(AnsiCodePageOfLang(lang), page) << (lang ? lang : "(unset)");
  }
}

TEST(CodePage, PagesWithoutTableFallBackToWindows1252) {
  EXPECT_EQ(CodePageFromNumber(1251), CodePage::Cp1251);
  EXPECT_EQ(CodePageFromNumber(1250), CodePage::Cp1250);
  EXPECT_EQ(CodePageFromNumber(866), CodePage::Cp866);
  EXPECT_EQ(CodePageFromNumber(1253), CodePage::Cp1252);
  EXPECT_EQ(CodePageFromNumber(932), CodePage::Cp1252);
}

TEST(CodePage, KernelPageFollowsRussianLocale) {
  EXPECT_EQ(KernelCodePage(), CodePage::Cp1251);
}

// Every defined byte survives decode and encode; each page's table is one-to-one.
TEST(CodePage, EveryDefinedByteRoundTrips) {
  const std::vector<std::pair<CodePage, std::vector<int>>> pages = {
      {CodePage::Cp866, {}},
      {CodePage::Cp1250, {0x81, 0x83, 0x88, 0x90, 0x98}},
      {CodePage::Cp1251, {0x98}},
      {CodePage::Cp1252, {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
  };
  for (const auto& [page, undefined] : pages) {
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string text = DecodeBytes(byte, page);
      const bool isUndefined = std::find(undefined.begin(), undefined.end(), b) != undefined.end();
      if (isUndefined) {
        EXPECT_EQ(text, "\xEF\xBF\xBD") << static_cast<int>(page) << " byte " << b;
        EXPECT_EQ(EncodeText(text, page), "?");
      } else {
        EXPECT_EQ(Utf8CharCount(text), 1u);
        EXPECT_EQ(EncodeText(text, page), byte) << static_cast<int>(page) << " byte " << b;
      }
    }
  }
}

TEST(CodePage, KnownCharacters) {
  EXPECT_EQ(EncodeText("Тест", CodePage::Cp1251), Bytes({0xD2, 0xE5, 0xF1, 0xF2}));
  EXPECT_EQ(EncodeText("Ёё№", CodePage::Cp1251), Bytes({0xA8, 0xB8, 0xB9}));
  EXPECT_EQ(EncodeText("Тест", CodePage::Cp866), Bytes({0x92, 0xA5, 0xE1, 0xE2}));
  EXPECT_EQ(EncodeText("Łódź", CodePage::Cp1250), Bytes({0xA3, 0xF3, 0x64, 0x9F}));
  EXPECT_EQ(EncodeText("café €", CodePage::Cp1252), Bytes({0x63, 0x61, 0x66, 0xE9, 0x20, 0x80}));
  EXPECT_EQ(DecodeBytes(Bytes({0xC0, 0xE1, 0xE2}), CodePage::Cp1251), "Абв");
  EXPECT_EQ(DecodeBytes(Bytes({0x80, 0xEF}), CodePage::Cp866), "Ая");
}

TEST(CodePage, UnmappableAndMalformedTextBecomesQuestionMarks) {
  // A character outside the page, a character outside the BMP, a lone lead byte, an
  // overlong form, an encoded surrogate and a stray continuation byte.
  EXPECT_EQ(EncodeText("aΩb", CodePage::Cp1251), "a?b");
  EXPECT_EQ(EncodeText("a\xF0\x9F\x98\x80" "b", CodePage::Cp1251), "a?b");
  EXPECT_EQ(EncodeText("a\xD0", CodePage::Cp1251), "a?");
  EXPECT_EQ(EncodeText("\xC0\xAF", CodePage::Cp1252), "??");
  EXPECT_EQ(EncodeText("\xED\xA0\x80", CodePage::Cp1252), "???");
  EXPECT_EQ(EncodeText("\x80z", CodePage::Cp1252), "?z");
  EXPECT_EQ(EncodedLength("a\xF0\x9F\x98\x80", CodePage::Cp1251), 2u);
  EXPECT_EQ(EncodedLength("a\xF0\x9F\x98\x80", CodePage::Utf8), 5u);
}

TEST(CodePage, Utf8BytesAreCheckedWhenDecoded) {
  EXPECT_EQ(DecodeBytes("Ж\xD0", CodePage::Utf8), "Ж\xEF\xBF\xBD");
  EXPECT_EQ(DecodeBytes("a\xFF" "b", CodePage::Utf8), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(DecodeBytes("\xF0\x9F\x98\x80", CodePage::Utf8), "\xF0\x9F\x98\x80");
  EXPECT_EQ(DecodeBytes(std::string("a\0b", 3), CodePage::Utf8), std::string("a\0b", 3));
}

TEST(CodePage, EncodeIntoCutsAtTheLimit) {
  std::uint8_t dest[3] = {0xAA, 0xAA, 0xAA};
  EXPECT_EQ(EncodeInto("Тест", CodePage::Cp1251, dest, 2), 2u);
  EXPECT_EQ(dest[0], 0xD2);
  EXPECT_EQ(dest[1], 0xE5);
  EXPECT_EQ(dest[2], 0xAA);
  // UTF-8 is cut on bytes.
  EXPECT_EQ(EncodeInto("Тест", CodePage::Utf8, dest, 3), 3u);
  EXPECT_EQ(dest[2], 0xD0);
}

}  // namespace
}  // namespace qardoa
