#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The transport's cipher key: a base64 text (the "pwd" setting) decoded into a
// zeroed 264-byte buffer, of which the first 16 bytes are the key.
namespace qardoa::devcore::bip {

constexpr std::size_t cipher_key_size = 16;
constexpr std::size_t cipher_key_buffer_size = 264;
constexpr std::size_t cipher_key_text_max = 199;

using cipher_key = std::array<uint8_t, cipher_key_size>;

// Every character outside the base64 alphabet ("=" included) counts as 0; each
// group of up to four characters gives three bytes.
cipher_key decode_cipher_key(std::string_view base64);

// The key of the block methods: the bytes before the first zero byte, the rest
// zero. (The stream method uses the 16 bytes as they are.)
cipher_key block_key(const cipher_key& key);

}  // namespace qardoa::devcore::bip
