// The shape of the kernel's code-to-text tables: written down as (code, text) pairs, kept
// as a dense array indexed by the code, so a lookup is one bounds check and one read.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qardoa::krn {

struct TCodeText {
  std::uint32_t Code;
  std::string_view Text;
};

// Texts of the codes First..First+N-1; a slot without text holds an empty view. Built at
// compile time: a code outside the range, listed twice or with an empty text fails the
// build.
template <std::uint32_t First, std::size_t N>
class TDenseCodeTable {
 public:
  consteval explicit TDenseCodeTable(std::span<const TCodeText> List) {
    for (const TCodeText& entry : List) {
      if (entry.Code < First || entry.Code - First >= N) throw "code outside its table";
      std::string_view& slot = fTexts[entry.Code - First];
      if (!slot.empty() || entry.Text.empty()) throw "code listed twice or without text";
      slot = entry.Text;
      ++fCount;
    }
  }

  // The code is unsigned, so a negative code that the caller casts lands far outside.
  constexpr std::string_view Find(std::uint32_t Code) const noexcept {
    if (Code < First || Code - First >= N) return {};
    return fTexts[Code - First];
  }

  constexpr std::size_t Count() const noexcept { return fCount; }

 private:
  std::array<std::string_view, N> fTexts{};
  std::size_t fCount = 0;
};

// Prefix, the number in signed decimal, Suffix: the fallback texts of codes without text.
inline std::string TextWithNumber(std::string_view Prefix, std::int64_t Number,
                                  std::string_view Suffix = {}) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, Number).ptr;
  std::string text;
  text.reserve(Prefix.size() + static_cast<std::size_t>(end - digits) + Suffix.size());
  text.append(Prefix).append(digits, static_cast<std::size_t>(end - digits)).append(Suffix);
  return text;
}

}  // namespace qardoa::krn
