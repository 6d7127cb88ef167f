#include "kernel/types/guid_text.h"

#include <cctype>

namespace qardoa::krn {

namespace {

// Byte index of each hex pair of the text, in text order.
constexpr int kByteOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kDashAfter[4] = {4, 6, 8, 10};  // text pairs after which a dash follows

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

std::string GuidToString(const TGuidBytes& Guid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "{";
  for (int pair = 0; pair < 16; ++pair) {
    for (const int dash : kDashAfter)
      if (pair == dash) text += '-';
    const std::uint8_t b = Guid[kByteOrder[pair]];
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text + "}";
}

std::optional<TGuidBytes> StringToGuid(std::string_view Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front()))) Text.remove_prefix(1);
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
  if (Text.size() != 38 || Text.front() != '{' || Text.back() != '}') return std::nullopt;
  TGuidBytes guid{};
  std::size_t at = 1;
  for (int pair = 0; pair < 16; ++pair) {
    for (const int dash : kDashAfter)
      if (pair == dash) {
        if (Text[at] != '-') return std::nullopt;
        ++at;
      }
    const int hi = HexDigit(Text[at]);
    const int lo = HexDigit(Text[at + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    guid[kByteOrder[pair]] = static_cast<std::uint8_t>(hi * 16 + lo);
    at += 2;
  }
  return guid;
}

}  // namespace qardoa::krn
