#pragma once

#include <array>
#include <cstdint>

// TEA block cipher: 8-byte blocks as two little-endian 32-bit halves, a
// 16-byte key as four little-endian words, 32 cycles. The delta is a parameter
// because the transport uses its own value rather than the published one.
namespace qardoa::devcore::bip {

constexpr std::size_t tea_block_size = 8;
constexpr std::size_t tea_key_size = 16;
constexpr uint32_t tea_published_delta = 0x9E3779B9u;

class tea {
 public:
  tea(const std::array<uint8_t, tea_key_size>& key, uint32_t delta);

  void encrypt_block(uint8_t block[tea_block_size]) const;
  void decrypt_block(uint8_t block[tea_block_size]) const;

 private:
  std::array<uint32_t, 4> k_{};
  uint32_t delta_;
};

}  // namespace qardoa::devcore::bip
