// A short-string field of a packed kernel record: a length byte and N bytes of text in the
// kernel's single-byte code page. Reading takes at most N bytes whatever the length byte
// says; writing cuts the text to what fits without a mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/text/conversions.h"

namespace qardoa::krn {

template <std::size_t N>
struct TShortStr {
  static constexpr std::size_t kFieldSize = N + 1;

  // No initialiser, so records that overlay layouts can hold it; records zero it with {}.
  std::array<std::uint8_t, kFieldSize> Bytes;

  std::string Get() const { return ShortStrToStr(Bytes); }

  // Fields of 256 bytes and more hold at most 255 characters.
  void Set(std::string_view Text) {
    if constexpr (kFieldSize >= 256) {
      StrToShortStrClamped(Text, Bytes.data(), static_cast<std::int32_t>(kFieldSize));
    } else {
      StrToShortStr(Text, std::span<std::uint8_t>(Bytes));
    }
  }

  std::uint8_t Length() const noexcept { return Bytes[0]; }
};

}  // namespace qardoa::krn
