#include "kernel/globals/base64_text.h"

#include <cstdint>

namespace qardoa::krn {

std::string Base64EncodeStr(std::string_view Text) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((Text.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= Text.size(); at += 3) {
    const std::uint32_t v = static_cast<std::uint8_t>(Text[at]) << 16 |
                            static_cast<std::uint8_t>(Text[at + 1]) << 8 |
                            static_cast<std::uint8_t>(Text[at + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = Text.size() - at;
  if (rest == 0) return out;
  std::uint32_t v = static_cast<std::uint8_t>(Text[at]) << 16;
  if (rest == 2) v |= static_cast<std::uint8_t>(Text[at + 1]) << 8;
  out += kAlphabet[v >> 18 & 63];
  out += kAlphabet[v >> 12 & 63];
  out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
  out += '=';
  return out;
}

}  // namespace qardoa::krn
