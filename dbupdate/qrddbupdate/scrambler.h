// Stored template text is kept scrambled: two bytes per byte of text, the first a fixed
// base plus a random offset, the second the text byte minus that offset (modulo 256).
#pragma once

#include <string>
#include <string_view>

namespace qardoa::dbup {

// The base and the range of the offset, shared by both routines and by the build step that
// scrambles the carried templates; every first byte stays inside kScrambleBase ..
// kScrambleBase + kScrambleOffsets - 1.
inline constexpr unsigned kScrambleBase = 0x41;
inline constexpr unsigned kScrambleOffsets = 26;
static_assert(kScrambleBase + kScrambleOffsets <= 256);

std::string ScrambleText(std::string_view Text);
// Two bytes at a time; a trailing single byte is ignored.
std::string UnscrambleText(std::string_view Scrambled);

}  // namespace qardoa::dbup
