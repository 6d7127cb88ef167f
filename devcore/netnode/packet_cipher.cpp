#include "devcore/netnode/packet_cipher.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "devcore/netnode/random_bytes.h"

namespace qardoa::devcore::netnode {
namespace {

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct cipher_ctx_free {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// One context per thread, made once, so that a packet allocates nothing.
EVP_CIPHER_CTX* thread_context() {
  thread_local std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("aes: no cipher context");
  return ctx.get();
}

// Fetched once: an implicit fetch on every key setup costs more than the cipher.
const EVP_CIPHER* aes128_ecb() {
  static const std::unique_ptr<EVP_CIPHER, void (*)(EVP_CIPHER*)> cipher(
      EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr), EVP_CIPHER_free);
  if (!cipher) throw std::runtime_error("aes: cipher not available");
  return cipher.get();
}

// The thread's context keyed once; then one call per block.
EVP_CIPHER_CTX* keyed_context(const uint8_t key[16]) {
  EVP_CIPHER_CTX* ctx = thread_context();
  if (EVP_EncryptInit_ex(ctx, aes128_ecb(), nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
    throw std::runtime_error("aes: key setup failed");
  return ctx;
}

void encrypt_with(EVP_CIPHER_CTX* ctx, const uint8_t in[16], uint8_t out[16]) {
  int produced = 0;
  if (EVP_EncryptUpdate(ctx, out, &produced, in, static_cast<int>(aes_block_size)) != 1 ||
      produced != static_cast<int>(aes_block_size))
    throw std::runtime_error("aes: block encryption failed");
}

}  // namespace

void aes128_encrypt_block(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  encrypt_with(keyed_context(key), in, out);
}

void derive_key(uint8_t out[16], const uint8_t key[16], uint32_t counter) {
  uint8_t block[16] = {};
  put32(block, counter);
  aes128_encrypt_block(key, block, out);
}

key16 derive_key(const key16& key, uint32_t counter) {
  key16 out{};
  derive_key(out.data(), key.data(), counter);
  return out;
}

void derive_key_block(const key16& key, key_block64& block) {
  for (uint32_t n = 1; n <= 4; ++n) derive_key(block.data() + 16 * (n - 1), key.data(), n);
}

void cfb_encrypt(uint8_t* data, std::size_t count, const uint8_t key[16], const uint8_t iv[16]) {
  if (count == 0) return;
  EVP_CIPHER_CTX* ctx = keyed_context(key);
  uint8_t feedback[16];
  uint8_t stream[16];
  std::memcpy(feedback, iv, sizeof feedback);
  for (std::size_t at = 0; at < count; at += aes_block_size) {
    encrypt_with(ctx, feedback, stream);
    const std::size_t n = std::min(aes_block_size, count - at);
    for (std::size_t i = 0; i < n; ++i) data[at + i] ^= stream[i];
    if (n == aes_block_size) std::memcpy(feedback, data + at, aes_block_size);
  }
}

void cfb_decrypt(uint8_t* data, std::size_t count, const uint8_t key[16], const uint8_t iv[16]) {
  if (count == 0) return;
  EVP_CIPHER_CTX* ctx = keyed_context(key);
  uint8_t feedback[16];
  uint8_t stream[16];
  std::memcpy(feedback, iv, sizeof feedback);
  for (std::size_t at = 0; at < count; at += aes_block_size) {
    encrypt_with(ctx, feedback, stream);
    const std::size_t n = std::min(aes_block_size, count - at);
    if (n == aes_block_size) std::memcpy(feedback, data + at, aes_block_size);
    for (std::size_t i = 0; i < n; ++i) data[at + i] ^= stream[i];
  }
}

void tea_encrypt(uint8_t block[8], const uint8_t key[16]) {
  constexpr uint32_t delta = 0x9E3779B9;
  uint32_t v0 = get32(block), v1 = get32(block + 4);
  const uint32_t k0 = get32(key), k1 = get32(key + 4), k2 = get32(key + 8), k3 = get32(key + 12);
  uint32_t sum = 0;
  for (int cycle = 0; cycle < 32; ++cycle) {
    sum += delta;
    v0 += ((v1 << 4) + k0) ^ (v1 + sum) ^ ((v1 >> 5) + k1);
    v1 += ((v0 << 4) + k2) ^ (v0 + sum) ^ ((v0 >> 5) + k3);
  }
  put32(block, v0);
  put32(block + 4, v1);
}

void packet_mac(const uint8_t* bytes, std::size_t count, uint8_t out[8], const uint8_t key[16]) {
  uint8_t state[mac_size] = {};
  for (std::size_t at = 0; at < count; at += mac_size) {
    const std::size_t n = std::min(mac_size, count - at);
    for (std::size_t i = 0; i < n; ++i) state[i] ^= bytes[at + i];
    for (std::size_t i = n; i < mac_size; ++i) state[i] ^= static_cast<uint8_t>(i);
    tea_encrypt(state, key);
  }
  std::memcpy(out, state, mac_size);
}

void scramble(uint8_t* packet, std::size_t length) {
  if (length < 8) return;
  random_state s{};
  std::memcpy(s.data(), packet, 8);
  for (std::size_t i = 8; i < length; ++i) packet[i] ^= random_step(s);
}

uint32_t mix_counter(uint32_t x) {
  x = x - (x << 15) - 1;
  x ^= x >> 10;
  x *= 9;
  x ^= x >> 6;
  x = x - (x << 11) - 1;
  x ^= x >> 16;
  return x;
}

}  // namespace qardoa::devcore::netnode
