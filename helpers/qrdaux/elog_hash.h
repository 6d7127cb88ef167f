// The SHA-1 digest that seals a journal.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qardoa::helpers {

class ElogHash {
 public:
  using Digest = std::array<std::uint8_t, 20>;
  static const ElogHash& Instance();
  // A fresh digest of all of Bytes (which may be empty).
  Digest calc(std::string_view Bytes) const;

 private:
  ElogHash() = default;
};

}  // namespace qardoa::helpers
