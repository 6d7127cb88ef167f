#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>

#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/tests/device_codec.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;

bytes hex(const char* text) {
  bytes out;
  for (std::size_t i = 0; text[i] && text[i + 1]; i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(text + i, 2), nullptr, 16)));
  return out;
}

TEST(PacketCipher, AesBlockMatchesTheStandardsExample) {
  const bytes key = hex("000102030405060708090a0b0c0d0e0f");
  const bytes plain = hex("00112233445566778899aabbccddeeff");
  uint8_t out[16];
  aes128_encrypt_block(key.data(), plain.data(), out);
  EXPECT_EQ(bytes(out, out + 16), hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(PacketCipher, TeaOfZeroBlockUnderZeroKey) {
  uint8_t block[8] = {};
  const uint8_t key[16] = {};
  tea_encrypt(block, key);
  // 0x41ea3a0a, 0x94baa940 as little-endian words.
  EXPECT_EQ(bytes(block, block + 8), hex("0a3aea4140a9ba94"));
}

TEST(PacketCipher, KeyBlockHoldsTheFourDerivedKeys) {
  const key16 k = test::key_of(0x10);
  key_block64 block{};
  derive_key_block(k, block);
  for (uint32_t n = 1; n <= 4; ++n) {
    uint8_t in[16] = {static_cast<uint8_t>(n)};
    uint8_t expected[16];
    aes128_encrypt_block(k.data(), in, expected);
    EXPECT_EQ(bytes(block.begin() + 16 * (n - 1), block.begin() + 16 * n),
              bytes(expected, expected + 16))
        << n;
  }
}

// The MAC state after folding pieces by hand, as the layout describes it.
bytes mac_by_hand(const bytes& input, const uint8_t* key) {
  uint8_t state[8] = {};
  for (std::size_t at = 0; at < input.size(); at += 8) {
    const std::size_t n = std::min<std::size_t>(8, input.size() - at);
    for (std::size_t i = 0; i < n; ++i) state[i] ^= input[at + i];
    for (std::size_t i = n; i < 8; ++i) state[i] ^= static_cast<uint8_t>(i);
    tea_encrypt(state, key);
  }
  return bytes(state, state + 8);
}

TEST(PacketCipher, MacPadsOnlyAShortLastPiece) {
  const key16 key = test::key_of(0x30);
  uint8_t mac[8];

  // No payload: the 16 head bytes, two pieces, no padding piece.
  bytes head(16);
  for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<uint8_t>(0xA0 + i);
  packet_mac(head.data(), head.size(), mac, key.data());
  uint8_t s[8] = {};
  for (int i = 0; i < 8; ++i) s[i] = head[static_cast<std::size_t>(i)];
  tea_encrypt(s, key.data());
  for (int i = 0; i < 8; ++i) s[i] ^= head[8 + static_cast<std::size_t>(i)];
  tea_encrypt(s, key.data());
  EXPECT_EQ(bytes(mac, mac + 8), bytes(s, s + 8));

  // Five payload bytes: 21 input bytes, the last piece gets 5, 6, 7.
  bytes input = head;
  for (uint8_t b : {1, 2, 3, 4, 5}) input.push_back(b);
  packet_mac(input.data(), input.size(), mac, key.data());
  uint8_t t[8];
  std::memcpy(t, s, 8);
  for (int i = 0; i < 5; ++i) t[i] ^= input[16 + static_cast<std::size_t>(i)];
  t[5] ^= 5;
  t[6] ^= 6;
  t[7] ^= 7;
  tea_encrypt(t, key.data());
  EXPECT_EQ(bytes(mac, mac + 8), bytes(t, t + 8));
  EXPECT_EQ(bytes(mac, mac + 8), mac_by_hand(input, key.data()));
}

TEST(PacketCipher, CfbUsesTheSecondKeystreamBlockForTheSeventeenthByte) {
  const key16 key = test::key_of(0x50);
  bytes iv(16);
  for (std::size_t i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(i * 3);
  bytes plain(17);
  for (std::size_t i = 0; i < 17; ++i) plain[i] = static_cast<uint8_t>(0x40 + i);
  bytes data = plain;
  cfb_encrypt(data.data(), data.size(), key.data(), iv.data());

  uint8_t stream[16];
  aes128_encrypt_block(key.data(), iv.data(), stream);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(data[i], plain[i] ^ stream[i]) << i;
  aes128_encrypt_block(key.data(), data.data(), stream);  // the first ciphertext block
  EXPECT_EQ(data[16], plain[16] ^ stream[0]);

  cfb_decrypt(data.data(), data.size(), key.data(), iv.data());
  EXPECT_EQ(data, plain);
}

TEST(PacketCipher, ScramblerStreamStartsFromTheSeedAndUndoesItself) {
  bytes p = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
  scramble(p.data(), p.size());
  // First step: ((s7 << 1) | (s8 >> 7)) ^ s3 = (8 << 1) ^ 4.
  EXPECT_EQ(p[8], 0x14);
  EXPECT_EQ(bytes(p.begin(), p.begin() + 8), (bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  scramble(p.data(), p.size());
  EXPECT_EQ(p, (bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
}

TEST(PacketCipher, CounterMix) {
  const struct {
    uint32_t in, out;
  } cases[] = {{0, 0x4636B9C9}, {1, 0x62BAF5A0}, {0x12345678, 0x09237EFD}, {0xFFFFFFFF, 0xDC8B039A}};
  for (const auto& c : cases) EXPECT_EQ(mix_counter(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qardoa::devcore::netnode
