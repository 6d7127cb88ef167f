// Small text steps the kernel's helper routines share.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/text/conversions.h"

namespace qardoa::krn {

// Without leading and trailing blanks and control characters.
inline std::string_view TrimBlanks(std::string_view Text) noexcept {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return Text;
}

// A whole text as an integer by the framework's integer rule; false when it is none.
inline bool TryStrToInt32(std::string_view Text, std::int32_t& Value) {
  const std::int32_t first = StrToIntOrDefault(Text, 0);
  if (first != StrToIntOrDefault(Text, -1)) return false;
  Value = first;
  return true;
}

}  // namespace qardoa::krn
