// Random numbers from the operating system's random source, for secrets such as
// generated passwords. Never a clock-seeded generator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qardoa {

// Fills Buffer from the kernel's random source; raises ESystemException when it fails.
void SecureRandomBytes(void* Buffer, std::size_t Size);

// A uniform number from 0 to Range - 1 (0 when Range is 0).
std::uint32_t SecureRandom(std::uint32_t Range);

}  // namespace qardoa
