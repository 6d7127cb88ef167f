#include "devcore/bip/cipher_key.h"

#include <algorithm>

namespace qardoa::devcore::bip {
namespace {

uint32_t sextet(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

cipher_key decode_cipher_key(std::string_view base64) {
  std::array<uint8_t, cipher_key_buffer_size> buffer{};
  std::size_t out = 0;
  for (std::size_t at = 0; at < base64.size() && out + 3 <= buffer.size(); at += 4) {
    uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i)
      group = group << 6 | (at + i < base64.size() ? sextet(base64[at + i]) : 0);
    buffer[out++] = static_cast<uint8_t>(group >> 16);
    buffer[out++] = static_cast<uint8_t>(group >> 8);
    buffer[out++] = static_cast<uint8_t>(group);
  }
  cipher_key key{};
  std::copy_n(buffer.begin(), key.size(), key.begin());
  return key;
}

cipher_key block_key(const cipher_key& key) {
  cipher_key out{};
  for (std::size_t i = 0; i < key.size() && key[i] != 0; ++i) out[i] = key[i];
  return out;
}

}  // namespace qardoa::devcore::bip
