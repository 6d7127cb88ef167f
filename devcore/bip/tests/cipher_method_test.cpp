#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devcore/bip/cipher_key.h"
#include "devcore/bip/cipher_method.h"
#include "devcore/bip/rc4.h"
#include "devcore/bip/tea.h"

namespace qardoa::devcore::bip {
namespace {

using bytes = std::vector<uint8_t>;

bytes sequence_bytes(std::size_t n, uint8_t first = 0) {
  bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

TEST(Tea, PublishedDeltaGivesThePublishedVector) {
  const tea cipher({}, tea_published_delta);
  uint8_t block[8] = {};
  cipher.encrypt_block(block);
  // 0x41EA3A0A, 0x94BAA940, each half little-endian.
  EXPECT_EQ(bytes(block, block + 8), (bytes{0x0A, 0x3A, 0xEA, 0x41, 0x40, 0xA9, 0xBA, 0x94}));
  cipher.decrypt_block(block);
  EXPECT_EQ(bytes(block, block + 8), bytes(8, 0));
}

TEST(Tea, OwnDeltaDiffersAndRoundTrips) {
  std::array<uint8_t, 16> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  const tea own(key, bip_tea_delta);
  const tea published(key, tea_published_delta);
  bytes a = sequence_bytes(8, 1);
  bytes b = a;
  own.encrypt_block(a.data());
  published.encrypt_block(b.data());
  EXPECT_NE(a, b);
  own.decrypt_block(a.data());
  EXPECT_EQ(a, sequence_bytes(8, 1));
}

TEST(Rc4, SixteenByteKeyGivesTheReferenceKeystream) {
  const bytes key = sequence_bytes(16, 1);
  rc4 stream(key.data(), key.size());
  bytes data(16, 0);
  stream.apply(data.data(), data.size());
  EXPECT_EQ(data, (bytes{0x9a, 0xc7, 0xcc, 0x9a, 0x60, 0x9d, 0x1e, 0xf7, 0xb2, 0x93, 0x28, 0x99,
                         0xcd, 0xe4, 0x1b, 0x97}));
}

struct key_case {
  const char* text;
  bytes key;        // first bytes of the decoded key, the rest zero
  bytes block_key;  // first bytes of the block methods' key, the rest zero
};

bytes padded(bytes b) {
  b.resize(cipher_key_size, 0);
  return b;
}

TEST(CipherKey, DecodesBase64AndCutsTheBlockKeyAtTheFirstZero) {
  const key_case cases[] = {
      {"", {}, {}},
      {"QUJD", {'A', 'B', 'C'}, {'A', 'B', 'C'}},
      {"QQ==", {'A'}, {'A'}},
      {"QQ", {'A'}, {'A'}},                      // a short group is completed with zeros
      {"Q!==", {0x40}, {0x40}},                  // characters outside the alphabet count as 0
      {"QUJDAERF", {'A', 'B', 'C', 0, 'D', 'E'}, {'A', 'B', 'C'}},
      {"AAECAwQFBgcICQoLDA0ODw==", sequence_bytes(16), {}},
      {"//////////////////////////////", bytes(16, 0xFF), bytes(16, 0xFF)},  // 22 bytes, 16 kept
  };
  for (const key_case& c : cases) {
    const cipher_key key = decode_cipher_key(c.text);
    EXPECT_EQ(bytes(key.begin(), key.end()), padded(c.key)) << c.text;
    const cipher_key bk = block_key(key);
    EXPECT_EQ(bytes(bk.begin(), bk.end()), padded(c.block_key)) << c.text;
  }
}

TEST(CipherKey, TextLongerThanTheBufferIsCutWithoutHarm) {
  const std::string text(2000, 'Q');
  const cipher_key key = decode_cipher_key(text);
  EXPECT_EQ(key[0], 0x41);
}

TEST(CipherMethod, ServerPositionsAndClientIdsPickTheSameMethods) {
  const std::pair<int32_t, cipher_id> positions[] = {
      {0, cipher_none}, {1, cipher_block}, {2, cipher_chained_block}, {3, cipher_stream},
      {4, cipher_none}, {-1, cipher_none}};
  for (const auto& [position, id] : positions) EXPECT_EQ(cipher_from_position(position), id);
  const std::pair<int32_t, cipher_id> ids[] = {
      {0, cipher_none}, {1, cipher_block}, {2, cipher_chained_block}, {3, cipher_none},
      {4, cipher_stream}, {5, cipher_none}};
  for (const auto& [option, id] : ids) EXPECT_EQ(cipher_from_id(option), id);
  // The stream method: setting 3 on the server, option 4 on the client.
  EXPECT_EQ(cipher_from_position(3), cipher_from_id(4));
}

TEST(CipherMethod, LeadingZeroKeyByteZeroesTheBlockKeyButNotTheStreamKey) {
  const cipher_key key = decode_cipher_key("AAECAwQFBgcICQoLDA0ODw==");  // 00 01 02 ... 0f
  const bytes plain = sequence_bytes(16, 0x30);

  bytes block = plain;
  create_cipher(cipher_block, key)->encrypt(block.data(), block.size());
  bytes expected = plain;
  const tea zero_key({}, bip_tea_delta);
  zero_key.encrypt_block(expected.data());
  zero_key.encrypt_block(expected.data() + 8);
  EXPECT_EQ(block, expected);

  bytes stream = plain;
  create_cipher(cipher_stream, key)->encrypt(stream.data(), stream.size());
  bytes raw = plain;
  rc4(key.data(), key.size()).apply(raw.data(), raw.size());
  EXPECT_EQ(stream, raw);
}

TEST(CipherMethod, PadAlignsBlockMethodsOnly) {
  const cipher_key key = decode_cipher_key("QUJD");
  for (const cipher_id id : {cipher_none, cipher_stream}) {
    EXPECT_EQ(create_cipher(id, key)->pad(21), 21u);
  }
  for (const cipher_id id : {cipher_block, cipher_chained_block}) {
    const auto c = create_cipher(id, key);
    EXPECT_EQ(c->pad(21), 24u);
    EXPECT_EQ(c->pad(24), 24u);
    EXPECT_EQ(c->pad(8), 8u);
  }
}

// Two ends: what one encrypts, in frames, the other deciphers from a buffer
// that receives the bytes in odd pieces and loses taken frames at the front.
TEST(CipherMethod, EveryMethodRoundTripsAcrossFramesAndPieces) {
  const cipher_key key = decode_cipher_key("c2VjcmV0LWtleS0xMjM0NQ==");
  for (const cipher_id id : {cipher_none, cipher_block, cipher_chained_block, cipher_stream}) {
    const auto sender = create_cipher(id, key);
    const auto receiver = create_cipher(id, key);
    bytes wire;
    std::vector<bytes> frames;
    for (std::size_t n : {8u, 21u, 13u, 40u}) {
      bytes f = sequence_bytes(sender->pad(n), static_cast<uint8_t>(n));
      frames.push_back(f);
      sender->encrypt(f.data(), f.size());
      wire.insert(wire.end(), f.begin(), f.end());
    }
    if (id != cipher_none) {
      EXPECT_NE(wire[0], frames[0][0]);
    }

    bytes buffer;
    std::size_t plain = 0;
    std::size_t next_frame = 0;
    for (std::size_t at = 0; at < wire.size();) {
      const std::size_t piece = std::min<std::size_t>(5, wire.size() - at);
      buffer.insert(buffer.end(), wire.begin() + static_cast<long>(at),
                    wire.begin() + static_cast<long>(at + piece));
      at += piece;
      plain = receiver->decrypt(buffer.data(), buffer.size());
      while (next_frame < frames.size() && plain >= frames[next_frame].size()) {
        const std::size_t n = frames[next_frame].size();
        EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<long>(n)), frames[next_frame])
            << "method " << id << " frame " << next_frame;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(n));
        receiver->consume(n);
        plain -= n;
        ++next_frame;
      }
    }
    EXPECT_EQ(next_frame, frames.size()) << "method " << id;
  }
}

TEST(CipherMethod, ChainedBlocksDifferAndResetStartsAgain) {
  const cipher_key key = decode_cipher_key("QUJDREVGR0g=");
  const auto chained = create_cipher(cipher_chained_block, key);
  bytes twice(16, 0x55);
  chained->encrypt(twice.data(), twice.size());
  EXPECT_NE(bytes(twice.begin(), twice.begin() + 8), bytes(twice.begin() + 8, twice.end()));

  chained->reset();
  bytes again(16, 0x55);
  chained->encrypt(again.data(), again.size());
  EXPECT_EQ(again, twice);

  const auto plain_block = create_cipher(cipher_block, key);
  bytes same(16, 0x55);
  plain_block->encrypt(same.data(), same.size());
  EXPECT_EQ(bytes(same.begin(), same.begin() + 8), bytes(same.begin() + 8, same.end()));
}

TEST(ChainRegister, StepFollowsTheShiftAndFeedback) {
  chain_register r;
  // s7 = 0xD1, s8 = 0x0D, s3 = 0x1F: ((0xD1 << 1) & 0xFF | 0) ^ 0x1F = 0xBD.
  EXPECT_EQ(r.next(), 0xBD);
  // Now s0..s8 = BD 3A C5 96 1F E2 4B 78 D1: ((0x78 << 1) | 1) ^ 0x96 = 0x67.
  EXPECT_EQ(r.next(), 0x67);
}

}  // namespace
}  // namespace qardoa::devcore::bip
