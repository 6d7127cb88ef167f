#include "kernel/types/code_substitution.h"

#include <cstdio>

#include "framework/base/format.h"
#include "kernel/globals/checksums.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kSubstMaxArgument = 65535;
constexpr std::int32_t kSubstSearchFirst = 2000;
constexpr std::int32_t kSubstSearchMaxCount = 240;

// Placeholder until the installation's table is supplied: every argument maps to itself.
constexpr TCodeSubstWords MakeIdentitySubstWords() {
  TCodeSubstWords words{};
  for (std::size_t w = 0; w < kCodeSubstWords; ++w) {
    const auto odd = static_cast<std::uint32_t>(2 * w + 1);
    const std::uint32_t even = odd + 1 <= kSubstMaxArgument ? odd + 1 : 0;
    words[w] = odd | even << 16;
  }
  return words;
}

constexpr TCodeSubstWords kShippedSubstWords = MakeIdentitySubstWords();

}  // namespace

std::uint16_t TCodeSubstitution::Lookup(std::int32_t Argument) const noexcept {
  if (Argument < 1 || Argument > kSubstMaxArgument) return 0;
  const std::uint32_t word = fWords[static_cast<std::size_t>(Argument - 1) / 2];
  return static_cast<std::uint16_t>(Argument % 2 == 1 ? word & 0xFFFF : word >> 16);
}

bool TCodeSubstitution::Encode(std::int32_t Value, std::int32_t& Result) const noexcept {
  if (Value < 0 || Value >= kSubstMaxArgument) {
    Result = Value & 0xFFFF;
    return false;
  }
  Result = Lookup(Value);
  return true;
}

bool TCodeSubstitution::Decode(std::int32_t Code, std::int32_t& Result) const noexcept {
  for (std::int32_t i = 0; i <= kSubstMaxArgument; ++i) {
    if (Lookup(i) == Code) {
      Result = i;
      return true;
    }
  }
  Result = Code;
  return false;
}

bool TCodeSubstitution::Search(std::int32_t Code, std::int32_t& Result,
                               std::int32_t Count) const noexcept {
  Result = Code & 0xFFFF;
  if (Code < kSubstSearchFirst) return false;
  const std::int32_t wanted =
      Count <= 1 ? 1 : (Count >= 256 ? kSubstSearchMaxCount : Count);
  const auto low = static_cast<std::uint8_t>(Code & 0xFF);
  const auto high = static_cast<std::uint8_t>((Code >> 8) & 0xFF);
  std::int32_t found = 0;
  for (std::int32_t i = kSubstSearchFirst; i <= kSubstMaxArgument; ++i) {
    const std::uint16_t entry = Lookup(i);
    std::uint8_t crc = Crc8MaximByte(static_cast<std::uint8_t>(entry & 0xFF), low);
    crc = Crc8MaximByte(static_cast<std::uint8_t>(entry >> 8), crc);
    if (crc != high) continue;
    Result = i;
    if (++found == wanted) return true;
  }
  return found > 0;
}

const TCodeSubstitution& KernelCodeSubstitution() noexcept {
  static const TCodeSubstitution table(kShippedSubstWords);
  return table;
}

std::uint16_t Lookup(std::int32_t Argument) noexcept {
  return KernelCodeSubstitution().Lookup(Argument);
}
bool Encode(std::int32_t Value, std::int32_t& Result) noexcept {
  return KernelCodeSubstitution().Encode(Value, Result);
}
bool Decode(std::int32_t Code, std::int32_t& Result) noexcept {
  return KernelCodeSubstitution().Decode(Code, Result);
}
bool Search(std::int32_t Code, std::int32_t& Result, std::int32_t Count) noexcept {
  return KernelCodeSubstitution().Search(Code, Result, Count);
}

std::int32_t SubstSearchCount(std::int32_t CustomerNumber) noexcept {
  auto rest = static_cast<std::uint32_t>(CustomerNumber / 10);
  std::uint8_t crc = 0;
  for (int i = 0; i < 4; ++i) {
    crc = Crc8MaximByte(static_cast<std::uint8_t>(rest & 0xFF), crc);
    rest >>= 8;
    if (rest == 0) break;
  }
  return crc;
}

std::string SubstAutoTextVariant2(const TCodeSubstitution& Table, std::uint16_t Code,
                                  std::int32_t CustomerNumber) {
  std::int32_t number = 0;
  const bool found = Table.Search(Code, number, SubstSearchCount(CustomerNumber));
  if (found) return Format("%d", number) + "(P1V1)";
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Code));
  return std::string(hex) + "(P1V1)";
}

std::string SubstAutoTextVariant3(const TCodeSubstitution& Table, std::uint16_t Code) {
  std::int32_t number = 0;
  Table.Decode(Code, number);
  return Format("%d", number) + "(P2V2)";
}

}  // namespace qardoa::krn
