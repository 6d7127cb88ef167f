#include "framework/text/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// Every page the language map names has its own codec page; only others fall back.
TEST(CodePage, EveryMappedPageHasItsOwnCodecPage) {
  for (const int number : {866, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256,
                           1257, 1258, 65001})
    EXPECT_EQ(static_cast<int>(CodePageFromNumber(number)), number);
  for (const int number : {0, 437, 1200, 1259, 20127, -1})
    EXPECT_EQ(CodePageFromNumber(number), CodePage::Cp1252) << number;
}

// One text per page in its own letters survives the round trip, byte for byte.
TEST(CodePage, LettersOfEveryLanguagePageRoundTrip) {
  const struct {
    CodePage page;
    const char* text;
    std::string bytes;
  } cases[] = {
      {CodePage::Cp1253, "Ελληνικά", Bytes({0xC5, 0xEB, 0xEB, 0xE7, 0xED, 0xE9, 0xEA, 0xDC})},
      {CodePage::Cp1254, "Türkçe ğış", Bytes({0x54, 0xFC, 0x72, 0x6B, 0xE7, 0x65, 0x20, 0xF0, 0xFD, 0xFE})},
      {CodePage::Cp1255, "עברית", Bytes({0xF2, 0xE1, 0xF8, 0xE9, 0xFA})},
      {CodePage::Cp1256, "العربية", Bytes({0xC7, 0xE1, 0xDA, 0xD1, 0xC8, 0xED, 0xC9})},
      {CodePage::Cp1257, "Lietuvių ąčę", Bytes({0x4C, 0x69, 0x65, 0x74, 0x75, 0x76, 0x69, 0xF8, 0x20, 0xE0, 0xE8, 0xE6})},
      {CodePage::Cp1258, "Đơn", Bytes({0xD0, 0xF5, 0x6E})},
      {CodePage::Cp874, "ภาษาไทย", Bytes({0xC0, 0xD2, 0xC9, 0xD2, 0xE4, 0xB7, 0xC2})},
      {CodePage::Cp932, "日本語テキスト", Bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x83, 0x65, 0x83, 0x4C, 0x83, 0x58, 0x83, 0x67})},
      {CodePage::Cp936, "中文测试", Bytes({0xD6, 0xD0, 0xCE, 0xC4, 0xB2, 0xE2, 0xCA, 0xD4})},
      {CodePage::Cp949, "한국어 시험", Bytes({0xC7, 0xD1, 0xB1, 0xB9, 0xBE, 0xEE, 0x20, 0xBD, 0xC3, 0xC7, 0xE8})},
      {CodePage::Cp950, "中文測試", Bytes({0xA4, 0xA4, 0xA4, 0xE5, 0xB4, 0xFA, 0xB8, 0xD5})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.page));
    EXPECT_EQ(EncodeText(c.text, c.page), c.bytes);
    EXPECT_EQ(EncodedLength(c.text, c.page), c.bytes.size());
    EXPECT_EQ(DecodeBytes(c.bytes, c.page), c.text);
  }
}

// A lead byte cut by the end, a lead byte with an invalid trail and an undefined single
// byte each give U+FFFD; the decoder stops at the count it was given.
TEST(CodePage, InvalidMultiByteSequencesDecodeAsReplacement) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string lead = Bytes({0x93, 0xFA, 0x93});  // 日 then half of the next letter
  EXPECT_EQ(DecodeBytes(lead, CodePage::Cp932), "日" + replacement);
  std::vector<std::uint8_t> heap(lead.begin(), lead.end());  // exact size: ASan sees any overread
  EXPECT_EQ(DecodeBytes(heap.data(), heap.size(), CodePage::Cp932), "日" + replacement);
  EXPECT_EQ(DecodeBytes(Bytes({0x81, 0x20, 0x41}), CodePage::Cp936), replacement + " A");
  EXPECT_EQ(DecodeBytes(Bytes({0xFF, 0x41}), CodePage::Cp949), replacement + "A");
  EXPECT_EQ(DecodeBytes(Bytes({0xA4}), CodePage::Cp950), replacement);
  EXPECT_EQ(EncodeText("aก\xD0" "b", CodePage::Cp949), "a?" "?b");
  std::uint8_t dest[3] = {0xAA, 0xAA, 0xAA};
  EXPECT_EQ(EncodeInto("日本", CodePage::Cp932, dest, 3), 3u);  // cut on bytes
  EXPECT_EQ(dest[2], 0x96);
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
      {CodePage::Cp874, {0x81, 0x82, 0x83, 0x84, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C,
                         0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,
                         0x9F, 0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF}},
      {CodePage::Cp1253, {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C,
                          0x9D, 0x9E, 0x9F, 0xAA, 0xD2, 0xFF}},
      {CodePage::Cp1254, {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}},
      {CodePage::Cp1255, {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E,
                          0x9F, 0xCA, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF}},
      {CodePage::Cp1256, {}},
      {CodePage::Cp1257, {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5}},
      {CodePage::Cp1258, {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E}},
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
