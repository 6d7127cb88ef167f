// Memorable passwords: a word from a built-in list, a few digits and one special
// character in a random order. Every draw comes from the operating system's random source.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"

namespace qardoa {

// The word list is missing, empty or has no usable length.
class EPwdGenException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EPwdGenException)
  using Exception::Exception;
};

// Words by their length in bytes.
using TPwdWordMap = std::map<std::int32_t, std::vector<std::string>>;

// The built-in word-list block ("PWDGENDATA").
std::span<const std::uint8_t> PwdGenDataBlock();

// The map of a word-list block (groups of one length joined); none when the block is
// empty or malformed.
std::optional<TPwdWordMap> LoadPwdWordMap(std::span<const std::uint8_t> Block);

// A password of Length characters (held to 8..15) built from the built-in list; raises
// EPwdGenException when the list cannot be used.
std::string GenerateMemorablePassword(std::int32_t Length);
// The same from the given list (none counts as missing).
std::string GenerateMemorablePassword(const TPwdWordMap* Words, std::int32_t Length);

}  // namespace qardoa
