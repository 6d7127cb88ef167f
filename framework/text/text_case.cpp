#include "framework/text/text_case.h"

#include <cstdint>

#include "framework/text/code_page.h"

namespace qardoa {

namespace {

// In these ranges upper and lower letters alternate: the upper one has an even code when
// UpperEven, else an odd one.
struct TAlternatingRange {
  char32_t First;
  char32_t Last;
  bool UpperEven;
};

constexpr TAlternatingRange kAlternating[] = {
    {0x0100, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x04FF, true},  {0x0500, 0x052F, true},
};

// A letter whose upper pair lies at a fixed distance below it.
struct TShiftedRange {
  char32_t First;
  char32_t Last;
  char32_t Shift;
};

constexpr TShiftedRange kShifted[] = {
    {U'a', U'z', 0x20},      {0x00E0, 0x00F6, 0x20}, {0x00F8, 0x00FE, 0x20},
    {0x03B1, 0x03C1, 0x20},  {0x03C3, 0x03CB, 0x20}, {0x03AD, 0x03AF, 0x25},
    {0x03CD, 0x03CE, 0x3F},  {0x0430, 0x044F, 0x20}, {0x0450, 0x045F, 0x50},
};

struct TSinglePair {
  char32_t Lower;
  char32_t Upper;
};

constexpr TSinglePair kSingles[] = {
    {0x00FF, 0x0178}, {0x03AC, 0x0386}, {0x03C2, 0x03A3}, {0x03CC, 0x038C}, {0x04CF, 0x04C0},
};

// Decodes one UTF-8 character at Text[Pos]; Length 0 for a malformed sequence.
char32_t DecodeAt(std::string_view Text, std::size_t Pos, std::size_t& Length) {
  const auto lead = static_cast<unsigned char>(Text[Pos]);
  Length = 0;
  std::size_t count = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    Length = 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    count = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (Pos + count > Text.size()) return 0;
  for (std::size_t i = 1; i < count; ++i) {
    const auto next = static_cast<unsigned char>(Text[Pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kMinimum[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  Length = count;
  return code;
}

}  // namespace

char32_t UpperCaseChar(char32_t Code) {
  if (Code < 0x80) return (Code >= U'a' && Code <= U'z') ? Code - 0x20 : Code;
  for (const auto& range : kShifted)
    if (Code >= range.First && Code <= range.Last) return Code - range.Shift;
  for (const auto& pair : kSingles)
    if (Code == pair.Lower) return pair.Upper;
  for (const auto& range : kAlternating) {
    if (Code < range.First || Code > range.Last) continue;
    const bool even = (Code % 2) == 0;
    return even == range.UpperEven ? Code : Code - 1;
  }
  return Code;
}

std::string UpperCaseText(std::string_view Text) {
  std::string result;
  result.reserve(Text.size());
  std::size_t pos = 0;
  while (pos < Text.size()) {
    std::size_t length = 0;
    const char32_t code = DecodeAt(Text, pos, length);
    if (length == 0) {
      result.push_back(Text[pos]);
      ++pos;
      continue;
    }
    if (length == 1) {
      result.push_back(static_cast<char>(UpperCaseChar(code)));
    } else {
      AppendUtf8(result, UpperCaseChar(code));
    }
    pos += length;
  }
  return result;
}

bool SameTextIgnoreCase(std::string_view A, std::string_view B) {
  return UpperCaseText(A) == UpperCaseText(B);
}

}  // namespace qardoa
