// Whether a text has the form of a key-holder identifier: a hexadecimal key code or a
// numeric PIN. Blanks and control characters around the text are ignored; an empty text
// passes; there is no length limit.
#pragma once

#include <string_view>

namespace qardoa::krn {

class TIdentificator {
 public:
  // 0 to 9 and A to F, either case.
  static bool keyIsValid(std::string_view aKey) noexcept;
  // 0 to 9.
  static bool pinIsValid(std::string_view aPin) noexcept;
};

}  // namespace qardoa::krn
