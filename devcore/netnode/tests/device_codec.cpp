#include "devcore/netnode/tests/device_codec.h"

#include <cstring>

#include "devcore/netnode/packet_cipher.h"

namespace qardoa::devcore::netnode::test {
namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(get16(p)) | static_cast<uint32_t>(get16(p + 2)) << 16;
}

// The scrambler: a 9-byte register seeded with bytes 0-7 and a zero.
void scramble_from_8(bytes& p) {
  uint8_t s[9] = {};
  std::memcpy(s, p.data(), 8);
  for (std::size_t i = 8; i < p.size(); ++i) {
    const uint8_t t = static_cast<uint8_t>((((s[7] << 1) | (s[8] >> 7)) & 0xFF) ^ s[3]);
    std::memmove(s + 1, s, 8);
    s[0] = t;
    p[i] ^= t;
  }
}

// CFB-128 with the head bytes 8-23 as vector.
void cfb(uint8_t* data, std::size_t n, const uint8_t* key, const uint8_t* iv, bool decrypt) {
  uint8_t feedback[16];
  std::memcpy(feedback, iv, 16);
  for (std::size_t at = 0; at < n; at += 16) {
    uint8_t stream[16];
    aes128_encrypt_block(key, feedback, stream);
    const std::size_t k = std::min<std::size_t>(16, n - at);
    if (decrypt && k == 16) std::memcpy(feedback, data + at, 16);
    for (std::size_t i = 0; i < k; ++i) data[at + i] ^= stream[i];
    if (!decrypt && k == 16) std::memcpy(feedback, data + at, 16);
  }
}

bytes mac_of(const uint8_t* data, std::size_t n, const uint8_t* key) {
  uint8_t state[8] = {};
  for (std::size_t at = 0; at < n; at += 8) {
    const std::size_t k = std::min<std::size_t>(8, n - at);
    for (std::size_t i = 0; i < k; ++i) state[i] ^= data[at + i];
    for (std::size_t i = k; i < 8; ++i) state[i] ^= static_cast<uint8_t>(i);
    tea_encrypt(state, key);
  }
  return bytes(state, state + 8);
}

void write_head(bytes& p, const device_head& h, std::size_t length) {
  put32(&p[8], h.id);
  put16(&p[12], h.protocol);
  put16(&p[14], h.type);
  put16(&p[16], static_cast<uint16_t>(length));
  put16(&p[18], h.random);
  put32(&p[20], h.counter);
}

}  // namespace

bytes device_packet(const device_head& head, const bytes& payload, const key_block64& keys,
                    const std::array<uint8_t, 8>& seed) {
  bytes p(24 + payload.size() + 8);
  std::memcpy(p.data(), seed.data(), 8);
  write_head(p, head, payload.size());
  std::copy(payload.begin(), payload.end(), p.begin() + 24);
  const bytes mac = mac_of(&p[8], 16 + payload.size(), keys.data() + 32);
  std::copy(mac.begin(), mac.end(), p.begin() + 24 + static_cast<long>(payload.size()));
  cfb(&p[24], payload.size(), keys.data() + 0, &p[8], false);
  scramble_from_8(p);
  return p;
}

bytes device_clear_packet(const device_head& head, const bytes& payload,
                          const std::array<uint8_t, 8>& seed) {
  bytes p(24 + payload.size());
  std::memcpy(p.data(), seed.data(), 8);
  write_head(p, head, payload.size());
  std::copy(payload.begin(), payload.end(), p.begin() + 24);
  scramble_from_8(p);
  return p;
}

bytes unscrambled(bytes datagram) {
  if (datagram.size() >= 8) scramble_from_8(datagram);
  return datagram;
}

std::optional<server_packet> open_server_packet(bytes p, const key_block64& keys) {
  if (p.size() < 32) return std::nullopt;
  scramble_from_8(p);
  server_packet out;
  out.head.id = get32(&p[8]);
  out.head.protocol = get16(&p[12]);
  out.head.type = get16(&p[14]);
  out.length = get16(&p[16]);
  out.head.random = get16(&p[18]);
  out.head.counter = get32(&p[20]);
  if (p.size() != out.length + 32u) return std::nullopt;
  cfb(&p[24], out.length, keys.data() + 16, &p[8], true);
  const bytes mac = mac_of(&p[8], 16 + out.length, keys.data() + 48);
  if (!std::equal(mac.begin(), mac.end(), p.end() - 8)) return std::nullopt;
  out.payload.assign(p.begin() + 24, p.end() - 8);
  return out;
}

}  // namespace qardoa::devcore::netnode::test
