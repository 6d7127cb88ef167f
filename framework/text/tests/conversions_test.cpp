#include "framework/text/conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qardoa {
namespace {

std::string Cp1251Bytes(std::initializer_list<int> Values) {
  std::string out;
  for (const int v : Values) out.push_back(static_cast<char>(v));
  return out;
}

std::string Repeat(std::string_view Piece, int Times) {
  std::string out;
  for (int i = 0; i < Times; ++i) out += Piece;
  return out;
}

// Bytes 1..L of a short-string field.
std::string Stored(const std::vector<std::uint8_t>& Field) {
  return std::string(Field.begin() + 1, Field.begin() + 1 + Field[0]);
}

// 300 Cyrillic letters, cycling through the alphabet.
std::string CyrillicText() {
  const std::string alphabet = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
  std::string text;
  for (int i = 0; i < 300; ++i) text += alphabet.substr(static_cast<std::size_t>(i % 64) * 2, 2);
  return text;
}

TEST(ShortStr, CutsLongTextToTheFieldWithoutTouchingWhatFollows) {
  const std::string text = CyrillicText();
  std::vector<std::uint8_t> buffer(102, 0xAA);  // a 101-byte field and one byte behind it
  StrToShortStr(text, buffer.data(), 101);
  EXPECT_EQ(buffer[0], 100);
  EXPECT_EQ(Stored(buffer), EncodeText(text.substr(0, 200), CodePage::Cp1251));
  EXPECT_EQ(buffer[101], 0xAA);
  EXPECT_EQ(ShortStrToStr(std::span(buffer).first(101)), text.substr(0, 200));
}

TEST(ShortStr, CyrillicIntoTwoCharacterField) {
  std::uint8_t field[3] = {};
  StrToShortStr("АБВ", field, sizeof field);
  EXPECT_EQ(field[0], 2);
  EXPECT_EQ(field[1], 0xC0);
  EXPECT_EQ(field[2], 0xC1);
}

TEST(ShortStr, ShorterTextLeavesTheOldTailBehind) {
  std::uint8_t field[11] = {};
  StrToShortStr("abcdef", field, sizeof field);
  StrToShortStr("abc", field, sizeof field);
  EXPECT_EQ(field[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 6), "abcdef");
  EXPECT_EQ(ShortStrToStr(field), "abc");
}

TEST(ShortStr, FieldSizesAtTheEnds) {
  const std::string text = Repeat("x", 300);
  struct Case {
    const char* Name;
    std::int32_t Size;
    bool Clamped;
    int Expected;
  };
  const Case cases[] = {
      {"8-bit 256 arrives as 0", 256, false, 255}, {"8-bit 101", 101, false, 100},
      {"8-bit 1", 1, false, 0},                    {"clamped 512", 512, true, 255},
      {"clamped 0", 0, true, 255},                 {"clamped -3", -3, true, 255},
      {"clamped 256", 256, true, 255},             {"clamped 1", 1, true, 0},
      {"clamped 7", 7, true, 6},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer(257, 0xAA);
    if (c.Clamped) {
      StrToShortStrClamped(text, buffer.data(), c.Size);
    } else {
      StrToShortStr(text, buffer.data(), static_cast<std::uint8_t>(c.Size));
    }
    EXPECT_EQ(buffer[0], c.Expected) << c.Name;
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.Expected) + 1], 0xAA) << c.Name;
  }
}

TEST(ShortStr, SpanWriterStaysInsideTheField) {
  std::vector<std::uint8_t> field(5, 0);
  StrToShortStr("abcdefgh", std::span(field));
  EXPECT_EQ(Stored(field), "abcd");
  std::vector<std::uint8_t> big(300, 0);
  StrToShortStr(Repeat("y", 400), std::span(big));
  EXPECT_EQ(big[0], 255);
  StrToShortStr("abc", std::span<std::uint8_t>());  // an empty field receives nothing
}

TEST(ShortStr, LengthByteAboveCapacityNeverReadsOutsideTheField) {
  // Heap buffers of the exact field size, so that a read past them is an ASan report.
  std::vector<std::uint8_t> field = {200, 'a', 'b', 'c'};
  EXPECT_EQ(ShortStrToStr(field), "abc");
  std::vector<std::uint8_t> onlyLength = {9};
  EXPECT_EQ(ShortStrToStr(onlyLength), "");
  EXPECT_EQ(ShortStrToStr(std::span<const std::uint8_t>()), "");
}

TEST(ShortStr, Utf8FieldIsCutOnBytes) {
  std::uint8_t field[4] = {};
  StrToShortStr("ЖЖЖ", field, sizeof field, CodePage::Utf8);
  EXPECT_EQ(field[0], 3);
  EXPECT_EQ(ShortStrToStr(field, CodePage::Utf8), "Ж\xEF\xBF\xBD");
}

TEST(ShortStr, UndefinedByteDecodesToReplacement) {
  const std::uint8_t field[3] = {2, 0x98, 0xC0};
  EXPECT_EQ(ShortStrToStr(field), "\xEF\xBF\xBD" "А");
}

TEST(BufToShortStr, CopiesRawBytesUpToTheMaximum) {
  const std::vector<std::uint8_t> source(300, 0xE9);
  std::vector<std::uint8_t> field(256, 0);
  BufToShortStr(source.data(), 5, field.data(), 3);
  EXPECT_EQ(field[0], 3);
  EXPECT_EQ(field[1], 0xE9);
  // The length byte cannot hold more than 255, so no more is copied.
  BufToShortStr(source.data(), 300, field.data(), 300);
  EXPECT_EQ(field[0], 255);
  BufToShortStr(source.data(), -1, field.data(), 10);
  EXPECT_EQ(field[0], 0);
}

TEST(ByteBuffers, BufToStrTakesBytesAsCharacterCodes) {
  const std::uint8_t bytes[] = {0x41, 0x00, 0x42};
  EXPECT_EQ(BufToStr(bytes, 3), "A");
  const std::uint8_t e9[] = {0xE9, 0x41};
  EXPECT_EQ(BufToStr(e9, 1), "é");
  EXPECT_EQ(BufToStr(nullptr, 10), "");
}

TEST(ByteBuffers, BufToStrCodepageKeepsZeroBytes) {
  const std::uint8_t bytes[] = {0xC0, 0x00, 0xC1};
  EXPECT_EQ(BufToStrCodepage(bytes, 3), std::string("А\0Б", 5));
  EXPECT_EQ(BufToStrCodepage(bytes, 0), "");
  EXPECT_EQ(BufToStrCodepage(bytes, -5), "");
}

TEST(ByteBuffers, StrToBufCodepageStopsAtTheBufferEnd) {
  std::vector<std::uint8_t> room(10, 0);
  EXPECT_EQ(StrToBufCodepage(room.data(), room.size(), "Тест"), 4);
  EXPECT_EQ(std::string(room.begin(), room.begin() + 4), Cp1251Bytes({0xD2, 0xE5, 0xF1, 0xF2}));
  std::vector<std::uint8_t> small(2, 0);
  EXPECT_EQ(StrToBufCodepage(small.data(), small.size(), "Тест"), 2);
}

TEST(CodepageStrings, TryStrToCodepage) {
  std::string out = "old";
  EXPECT_TRUE(TryStrToCodepage("", out, false));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(TryStrToCodepage("Тест", out, false));
  EXPECT_EQ(out, Cp1251Bytes({0xD2, 0xE5, 0xF1, 0xF2}));
  EXPECT_TRUE(TryStrToCodepage("\xEF\xBB\xBF" "ab", out, true));
  EXPECT_EQ(out, "ab");
  EXPECT_TRUE(TryStrToCodepage("\xEF\xBB\xBF" "ab", out, false));
  EXPECT_EQ(out, "?ab");
  // A page where characters take several bytes does not round-trip one byte per character:
  // the text's own UTF-8 bytes are handed out with false.
  EXPECT_FALSE(TryStrToCodepage("Тест", out, false, CodePage::Utf8));
  EXPECT_EQ(out, "Тест");
  EXPECT_TRUE(TryStrToCodepage("Test", out, false, CodePage::Utf8));
}

TEST(CodepageStrings, CodepageToStr) {
  EXPECT_EQ(CodepageToStr(Cp1251Bytes({0xD2, 0xE5, 0xF1, 0xF2}), false), "Тест");
  EXPECT_EQ(CodepageToStr(Cp1251Bytes({0xD2, 0xE5, 0xF1, 0xF2}), true), "\xEF\xBB\xBFТест");
  EXPECT_EQ(CodepageToStr("", false), "");
}

TEST(Parsers, StrToIntOrDefault) {
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"42", 42},          {" 42", 42},          {"   12", 12},     {"42 ", 7},
      {"$1F", 31},         {"0x1F", 31},         {"0X1f", 31},      {"x1f", 31},
      {"X1F", 31},         {"12abc", 7},         {"", 7},           {"   ", 7},
      {"+5", 5},           {"-5", -5},           {"-$1F", -31},     {"+0x10", 16},
      {"$", 7},            {"0x", 7},            {"x", 7},          {"-", 7},
      {"--1", 7},          {"+-1", 7},           {"$+1", 7},        {"0x-1", 7},
      {"\t5", 7},          {"1e3", 7},           {"1.0", 7},        {"0042", 42},
      {"2147483647", 2147483647},                {"2147483648", 7},
      {"-2147483648", kMin},                     {"-2147483649", 7},
      {"$FFFFFFFF", -1},   {"$7FFFFFFF", 2147483647},               {"$100000000", 7},
      {"99999999999999999999999", 7},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(StrToIntOrDefault(text, 7), expected) << '"' << text << '"';
  }
}

TEST(Parsers, WiderAndNarrowerForms) {
  EXPECT_EQ(StrToUInt32OrDefault("4294967295", 9), 4294967295u);
  EXPECT_EQ(StrToUInt32OrDefault("4294967296", 9), 0u);
  EXPECT_EQ(StrToUInt32OrDefault("-1", 9), 4294967295u);
  EXPECT_EQ(StrToUInt32OrDefault("n/a", 9), 9u);

  EXPECT_EQ(StrToInt64OrDefault("9223372036854775807", 1), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(StrToInt64OrDefault("-9223372036854775808", 1), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(StrToInt64OrDefault("9223372036854775808", 1), 1);
  EXPECT_EQ(StrToInt64OrDefault("$FFFFFFFFFFFFFFFF", 1), -1);
  EXPECT_EQ(StrToInt64OrDefault("0x10000000000000000", 1), 1);
  EXPECT_EQ(StrToInt64OrDefault("21", 1, [](std::int64_t V) { return V * 2; }), 42);
  EXPECT_EQ(StrToInt64OrDefault("21", 1,
                                [](std::int64_t) -> std::int64_t {
                                  throw std::runtime_error("out of range");
                                }),
            1);
  EXPECT_EQ(StrToInt64OrDefault("oops", 1, [](std::int64_t V) { return V; }), 1);

  EXPECT_EQ(StrToWordOrDefault("70000", 3), 4464);
  EXPECT_EQ(StrToWordOrDefault("65536", 3), 0);
  EXPECT_EQ(StrToWordOrDefault("-1", 3), 65535);
  EXPECT_EQ(StrToWordOrDefault("$FFFF", 3), 65535);
  EXPECT_EQ(StrToWordOrDefault("5000000000", 3), 3);
  EXPECT_EQ(StrToWordOrDefault("w", 3), 3);
}

TEST(Parsers, StrToBoolOrDefault) {
  EXPECT_TRUE(StrToBoolOrDefault("yes", true));
  EXPECT_FALSE(StrToBoolOrDefault("yes", false));
  EXPECT_FALSE(StrToBoolOrDefault("0", true));
  EXPECT_TRUE(StrToBoolOrDefault("1", false));
  EXPECT_TRUE(StrToBoolOrDefault("7", false));
  EXPECT_TRUE(StrToBoolOrDefault("-1", false));
  EXPECT_FALSE(StrToBoolOrDefault("FALSE", true));
  EXPECT_FALSE(StrToBoolOrDefault("false", true));
  EXPECT_TRUE(StrToBoolOrDefault("True", false));
  EXPECT_TRUE(StrToBoolOrDefault("tRuE", false));
  EXPECT_TRUE(StrToBoolOrDefault("", true));
  EXPECT_FALSE(StrToBoolOrDefault(" true", false));
}

TEST(Addresses, IPv4ToStrPutsTheLowByteFirst) {
  EXPECT_EQ(IPv4ToStr(0x0100A8C0), "192.168.0.1");
  EXPECT_EQ(IPv4ToStr(0), "0.0.0.0");
  EXPECT_EQ(IPv4ToStr(0xFFFFFFFF), "255.255.255.255");
}

std::string Dump(const std::vector<std::uint8_t>& Data, std::uint8_t PerLine, std::uint32_t Limit,
                 bool Offsets) {
  return BytesToHexDump(Data.data(), static_cast<std::uint32_t>(Data.size()), false, PerLine,
                        Limit, Offsets, ' ');
}

std::vector<std::uint8_t> Sequence(int Count) {
  std::vector<std::uint8_t> data;
  for (int i = 0; i < Count; ++i) data.push_back(static_cast<std::uint8_t>(i));
  return data;
}

TEST(HexDump, PlainBytes) {
  EXPECT_EQ(Dump({0x00, 0xFF}, 0, 0, false), "00 FF ");
  EXPECT_EQ(Dump({0x41, 0x42, 0x43}, 0, 0, false), "41 42 43 ");
  const std::uint8_t ab[] = {0xAB, 0xCD};
  EXPECT_EQ(BytesToHexDump(ab, 2, false, 0, 0, false, ','), "AB,CD,");
  EXPECT_EQ(BytesToHexDump(ab, 0, false, 0, 0, false, ' '), "");
}

TEST(HexDump, LinesOffsetsAndLimits) {
  EXPECT_EQ(Dump(Sequence(10), 4, 0, false), "\n00 01 02 03 \n04 05 06 07 \n08 09 ");
  EXPECT_EQ(Dump(Sequence(3), 1, 0, false), "\n00 \n01 \n02 ");
  EXPECT_EQ(Dump(Sequence(4), 2, 0, true),
            "\n-----------00-01"
            "\n0000000000-00 01 "
            "\n0000000002-02 03 "
            "\n----------------");
  EXPECT_EQ(Dump(Sequence(5), 0, 2, false), "00 01 ...");
  EXPECT_EQ(Dump(Sequence(12), 4, 4, false), "\n00 01 02 03 \n .. .. .. ..\n08 09 0A 0B ");
  EXPECT_EQ(Dump(Sequence(12), 4, 4, true),
            "\n-----------00-01-02-03"
            "\n0000000000-00 01 02 03 "
            "\n.......... .. .. .. .."
            "\n0000000008-08 09 0A 0B "
            "\n----------------------");
  // A limit that falls on the last line skips nothing.
  EXPECT_EQ(Dump(Sequence(6), 4, 5, false), "\n00 01 02 03 \n04 05 ");
}

TEST(HexDump, AddressHeader) {
  const std::uint8_t data[] = {0x01, 0x02};
  char expected[64];
  std::snprintf(expected, sizeof expected, "0x%llX:2",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(data)));
  EXPECT_EQ(BytesToHexDump(data, 2, true, 0, 0, false, ' '), std::string(expected) + "01 02 ");
}

// Arbitrary bytes through every conversion: nothing raises, and under AddressSanitizer
// nothing reads or writes outside its buffer.
TEST(BadInput, ArbitraryBytesNeverRaiseOrOverrun) {
  std::mt19937 random(20261216);
  const std::string alphabet = std::string("0123456789abcdefxX$+- \t") + Cp1251Bytes({0x80, 0xBF, 0xC0, 0xD0, 0xE0, 0xED, 0xF0, 0xF4, 0xFF, 0x00});
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 14, '\0');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    EXPECT_NO_THROW({
      StrToIntOrDefault(text, 0);
      StrToUInt32OrDefault(text, 0);
      StrToInt64OrDefault(text, 0);
      StrToWordOrDefault(text, 0);
      StrToBoolOrDefault(text, false);
      std::string out;
      TryStrToCodepage(text, out, true);
      for (const CodePage page : {CodePage::Cp866, CodePage::Cp1250, CodePage::Cp1251,
                                  CodePage::Cp1252, CodePage::Utf8}) {
        DecodeBytes(EncodeText(text, page), page);
        std::vector<std::uint8_t> field(1 + random() % 6);
        StrToShortStr(text, std::span(field), page);
        field[0] = static_cast<std::uint8_t>(random());
        ShortStrToStr(field, page);
      }
    }) << round;
  }
}

}  // namespace
}  // namespace qardoa
