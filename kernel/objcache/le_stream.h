// Little-endian writes into the byte streams the object cache hands to clients.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

inline void AppendLe32(std::vector<std::uint8_t>& ms, std::int32_t Value) {
  const auto v = static_cast<std::uint32_t>(Value);
  for (int shift = 0; shift < 32; shift += 8) ms.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace qardoa::krn
