// Digests of whole byte streams as the kernel stores them beside the data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qardoa::krn {

// SHA-1 of the bytes as five groups of eight upper-case hexadecimal digits joined by
// blanks (44 characters).
std::string StreamSHA1Text(std::span<const std::uint8_t> Bytes);

}  // namespace qardoa::krn
