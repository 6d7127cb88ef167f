#include "devcore/bip/tea.h"

namespace qardoa::devcore::bip {
namespace {

constexpr int kCycles = 32;

uint32_t get_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

tea::tea(const std::array<uint8_t, tea_key_size>& key, uint32_t delta) : delta_(delta) {
  for (std::size_t i = 0; i < k_.size(); ++i) k_[i] = get_le32(key.data() + 4 * i);
}

void tea::encrypt_block(uint8_t block[tea_block_size]) const {
  uint32_t v0 = get_le32(block);
  uint32_t v1 = get_le32(block + 4);
  uint32_t sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    sum += delta_;
    v0 += ((v1 << 4) + k_[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k_[1]);
    v1 += ((v0 << 4) + k_[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k_[3]);
  }
  put_le32(block, v0);
  put_le32(block + 4, v1);
}

void tea::decrypt_block(uint8_t block[tea_block_size]) const {
  uint32_t v0 = get_le32(block);
  uint32_t v1 = get_le32(block + 4);
  uint32_t sum = delta_ * static_cast<uint32_t>(kCycles);
  for (int i = 0; i < kCycles; ++i) {
    v1 -= ((v0 << 4) + k_[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k_[3]);
    v0 -= ((v1 << 4) + k_[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k_[1]);
    sum -= delta_;
  }
  put_le32(block, v0);
  put_le32(block + 4, v1);
}

}  // namespace qardoa::devcore::bip
