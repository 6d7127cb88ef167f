// The fixed 16-bit substitution through which some devices of the main protocol family
// encode 16-bit codes in their messages, and through which the kernel encodes such codes
// for controller programs.
//
// The table holds 65,535 entries for the arguments 1 to 65,535, two per 32-bit word: the
// entry of an odd argument in the low half of its word, the entry of the following even
// argument in the high half (32,768 words; the high half of the last is unused). The
// argument 0 maps to 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qardoa::krn {

inline constexpr std::size_t kCodeSubstWords = 32768;
using TCodeSubstWords = std::array<std::uint32_t, kCodeSubstWords>;

class TCodeSubstitution {
 public:
  explicit TCodeSubstitution(const TCodeSubstWords& Words) noexcept : fWords(Words) {}

  // The entry of 1 .. 65,535; 0 for 0 and for anything outside.
  std::uint16_t Lookup(std::int32_t Argument) const noexcept;
  // Value 0 .. 65,534: its lookup and true; anything else: its low 16 bits and false.
  bool Encode(std::int32_t Value, std::int32_t& Result) const noexcept;
  // The smallest argument 0 .. 65,535 whose lookup is Code, with true; Code and false
  // when none is.
  bool Decode(std::int32_t Code, std::int32_t& Result) const noexcept;
  // The Count-th argument i of 2,000 .. 65,535 whose lookup, fed low byte then high byte
  // into a CRC-8/MAXIM started from Code's low byte, ends in Code's high byte (Count 0 or 1
  // the first, 256 and more the 240th, the last when fewer exist), with true. A code below
  // 2,000, or no match, gives Code's low 16 bits and false.
  bool Search(std::int32_t Code, std::int32_t& Result, std::int32_t Count) const noexcept;

 private:
  const TCodeSubstWords& fWords;
};

// The kernel's table. The values belong to the devices that use it and are supplied with
// the installation; until then the shipped table maps every argument to itself.
const TCodeSubstitution& KernelCodeSubstitution() noexcept;

std::uint16_t Lookup(std::int32_t Argument) noexcept;
bool Encode(std::int32_t Value, std::int32_t& Result) noexcept;
bool Decode(std::int32_t Code, std::int32_t& Result) noexcept;
bool Search(std::int32_t Code, std::int32_t& Result, std::int32_t Count) noexcept;

// The parser's uses for automatic messages of kind 21. Variant 2: the search count is the
// CRC-8/MAXIM chain from 0 over the bytes of CustomerNumber / 10, low byte first, at most
// four, stopping when no higher byte is left.
std::int32_t SubstSearchCount(std::int32_t CustomerNumber) noexcept;
// Variant 2: the found number in decimal, else the code as four hex digits; then "(P1V1)".
std::string SubstAutoTextVariant2(const TCodeSubstitution& Table, std::uint16_t Code,
                                  std::int32_t CustomerNumber);
// Variant 3: the decoded number (the code itself when nothing maps to it), then "(P2V2)".
std::string SubstAutoTextVariant3(const TCodeSubstitution& Table, std::uint16_t Code);

}  // namespace qardoa::krn
