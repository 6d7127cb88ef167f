// Small texts of identifiers and addresses: hexadecimal words, MAC addresses, dashed
// numbers, byte comparison, Cyrillic detection and dotted IPv4 addresses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qardoa::krn {

// 32 hexadecimal characters with the byte order of each 32-bit word reversed; empty for
// any other length.
std::string SwapHexWords(std::string_view Text);
// -1, 0 or 1 by the first differing byte of the first Count bytes (unsigned).
std::int32_t CompareBytes(std::span<const std::uint8_t> A, std::span<const std::uint8_t> B,
                          std::size_t Count);
// 12, 16 or 17 hexadecimal digits and dashes; a valid text loses its dashes.
bool TryParseDashedNumber(std::string& Text);
// "AABBCCDDEEFF" as "AA-BB-CC-DD-EE-FF"; empty for any other length.
std::string FormatMacWithDashes(std::string_view Text);
// The six low bytes, lowest first, as upper-case pairs joined by "-".
std::string MacToText(std::uint64_t Value);
// A Cyrillic letter or a blank anywhere in the text.
bool HasCyrillicOrSpace(std::string_view Text);
// Four decimal parts 0..255 without leading zeros, joined by dots.
bool IsDottedIPv4(std::string_view Text);
// An empty host or a dotted IPv4 address as it is; a host name as its first IPv4 address.
// Empty, logged, when the name does not resolve.
std::string ResolveHostToIPv4Text(std::string& Text, std::string_view Host);

}  // namespace qardoa::krn
