#include "kernel/custcache/identificator.h"

#include <exception>
#include <string>

#include "framework/text/utf8_chars.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

// The check of one text against a character set; a failure is logged under Place and the
// walk's result so far answered.
template <class TAccepts>
bool IdentCheck(std::string_view Text, std::string_view Place, TAccepts Accepts) noexcept {
  bool valid = true;
  try {
    const std::u32string chars = Utf8ToChars(Text);
    std::size_t first = 0;
    std::size_t last = chars.size();
    while (first < last && chars[first] <= 32) ++first;
    while (last > first && chars[last - 1] <= 32) --last;
    for (std::size_t i = first; i < last && valid; ++i) {
      char32_t c = chars[i];
      if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
      valid = c <= 255 && Accepts(c);
    }
  } catch (const std::exception& e) {
    KrnLogError(Place, e.what());
  }
  return valid;
}

}  // namespace

bool TIdentificator::keyIsValid(std::string_view aKey) noexcept {
  return IdentCheck(aKey, "TIdentificator.keyIsValid",
                    [](char32_t C) { return (C >= U'0' && C <= U'9') || (C >= U'A' && C <= U'F'); });
}

bool TIdentificator::pinIsValid(std::string_view aPin) noexcept {
  return IdentCheck(aPin, "TIdentificator.pinIsValid", [](char32_t C) { return C >= U'0' && C <= U'9'; });
}

}  // namespace qardoa::krn
