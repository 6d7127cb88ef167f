#pragma once

#include <cstddef>
#include <cstdint>

#include "devcore/netnode/device_record.h"

// The protection of device packets: the scrambler over the whole packet, the
// AES-128 payload cipher in CFB mode, the TEA-based message authentication
// code and the key hierarchy. Every key is 16 raw bytes; the AES schedule is
// expanded once per call.
namespace qardoa::devcore::netnode {

constexpr std::size_t aes_block_size = 16;
constexpr std::size_t mac_size = 8;

// Which key of a key block serves which direction.
constexpr std::size_t kb_device_cipher = 0;   // payload of packets from the device
constexpr std::size_t kb_server_cipher = 16;  // payload of packets from the server
constexpr std::size_t kb_device_mac = 32;
constexpr std::size_t kb_server_mac = 48;

// One block encrypted with AES-128 (the only direction the packets use).
void aes128_encrypt_block(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]);

// The block n (32-bit little-endian, then twelve zero bytes) under the key.
void derive_key(uint8_t out[16], const uint8_t key[16], uint32_t counter);
key16 derive_key(const key16& key, uint32_t counter);
// The four keys of counters 1 to 4, in this order.
void derive_key_block(const key16& key, key_block64& block);

// CFB with full 128-bit feedback; the vector is 16 bytes. A final partial
// block uses the leading bytes of its keystream block.
void cfb_encrypt(uint8_t* data, std::size_t count, const uint8_t key[16], const uint8_t iv[16]);
void cfb_decrypt(uint8_t* data, std::size_t count, const uint8_t key[16], const uint8_t iv[16]);

// TEA (32 cycles) of one 8-byte block in place, words little-endian.
void tea_encrypt(uint8_t block[8], const uint8_t key[16]);

// The MAC of the bytes: 8-byte pieces folded into a TEA-encrypted state; a
// short last piece of n bytes puts i onto state byte i for i from n to 7.
void packet_mac(const uint8_t* bytes, std::size_t count, uint8_t out[8], const uint8_t key[16]);

// XORs the scrambler's stream, seeded by the packet's first 8 bytes, onto
// bytes 8 to the end; the same call undoes it. Packets shorter than 8 bytes
// are left alone.
void scramble(uint8_t* packet, std::size_t length);

// The mix of the low 32 bits of a device's transmit counter.
uint32_t mix_counter(uint32_t x);

}  // namespace qardoa::devcore::netnode
