#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// RC4 keystream: key scheduling over 256 steps with the key used cyclically,
// then one keystream byte XORed into each data byte.
namespace qardoa::devcore::bip {

class rc4 {
 public:
  // key_length 1 to 256.
  rc4(const uint8_t* key, std::size_t key_length);

  void apply(uint8_t* data, std::size_t length);

 private:
  std::array<uint8_t, 256> s_{};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

}  // namespace qardoa::devcore::bip
