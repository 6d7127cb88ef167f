#include "kernel/globals/checksums.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <future>
#include <random>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kCheck = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

Bytes RandomBytes(std::size_t Count, unsigned Seed) {
  std::mt19937 gen(Seed);
  Bytes bytes(Count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
  return bytes;
}

TEST(Checksums, PublishedCheckValues) {
  EXPECT_EQ(Crc8Maxim(kCheck), 0xA1);
  EXPECT_EQ(Crc32NoFinalBuf(kCheck), 0x340BC6D9u);
  EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, kCheck), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0x12345678u, {}), 0u);
  EXPECT_EQ(Crc32NoFinalBuf({}), 0xFFFFFFFFu);
  EXPECT_EQ(Crc8Maxim({}), 0);
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const Bytes bytes = RandomBytes(1000 + seed * 77, seed);
    const auto zlib = static_cast<std::uint32_t>(
        ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, bytes), zlib);
    EXPECT_EQ(~Crc32NoFinalBuf(bytes), zlib);
  }
  // The reflected 16-bit step: 0x04C1 in normal form.
  EXPECT_EQ(Crc16ReflBuf(0xFFFF, {}), 0xFFFF);
  EXPECT_NE(Crc16ReflBuf(0xFFFF, kCheck), Crc16ReflBuf(0, kCheck));
}

TEST(Checksums, Pearson) {
  EXPECT_EQ(PearsonTable()[0], 0x62);
  EXPECT_EQ(PearsonTable()[1], 0x06);
  EXPECT_EQ(PearsonTable()[255], 0xEF);
  EXPECT_EQ(PearsonHash8({}), 0);
  // h = len mod 256, then P[h xor byte]: one byte 0x01 gives P[1 xor 1] = P[0].
  EXPECT_EQ(PearsonHash8(Bytes{0x01}), 0x62);
}

TEST(Checksums, PhotoDigest) {
  EXPECT_EQ(PhotoDigestOfStream({}), "67452301 EFCDAB89 98BADCFE 10325476 C3D2E1F0");
  const Bytes abc = {'a', 'b', 'c'};
  const std::string digest = PhotoDigestOfStream(abc);
  EXPECT_EQ(digest.size(), 44u);
  EXPECT_NE(digest, "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D");  // published SHA-1
  for (const char c : digest) EXPECT_TRUE(c == ' ' || (std::isxdigit(c) && !std::islower(c)));

  const Bytes big = RandomBytes(200000, 9);
  const std::string serial1 = PhotoDigestOfStream(big);
  const std::string serial2 = PhotoDigestOfStream(abc);
  auto a = std::async(std::launch::async, [&] { return PhotoDigestOfStream(big); });
  auto b = std::async(std::launch::async, [&] { return PhotoDigestOfStream(abc); });
  EXPECT_EQ(a.get(), serial1);
  EXPECT_EQ(b.get(), serial2);
  EXPECT_NE(PhotoDigestOfStream(Bytes(65536, 7)), PhotoDigestOfStream(Bytes(65537, 7)));
}

TEST(Checksums, Sha1OfARange) {
  const std::string data = "xxabcyy";
  EXPECT_EQ(CalcSHA1FromMemIndy(&data, "sha", 2, 3),
            "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D");
  unsigned char hash[SHA_DIGEST_LENGTH];
  ::SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), hash);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%02X%02X%02X%02X %02X%02X%02X%02X", hash[0], hash[1],
                hash[2], hash[3], hash[4], hash[5], hash[6], hash[7]);
  EXPECT_EQ(CalcSHA1FromMemIndy(&data, "sha", 0, 100).substr(0, 17), expected);
  EXPECT_EQ(CalcSHA1FromMemIndy(nullptr, "sha", 0, 1), "");
  const std::string empty;
  EXPECT_EQ(CalcSHA1FromMemIndy(&empty, "sha", 0, 1), "");
}

const std::string kKey = "0123456789ABCDEF0011223344556677";

TEST(Cipher, Tean) {
  std::array<std::uint8_t, 8> block{};
  std::string nine = "123456789";
  tean(nine, block, true, kKey);
  EXPECT_EQ(nine, "123456789");
  EXPECT_EQ(block, (std::array<std::uint8_t, 8>{}));

  std::array<std::uint8_t, 8> first{};
  std::string text = "ABCDEFGH";
  tean(text, first, true, kKey);
  for (int i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 8> again{};
    std::string copy = "ABCDEFGH";
    tean(copy, again, true, kKey);
    EXPECT_EQ(again, first);
  }
  std::string plain = "x";
  tean(plain, first, false, kKey);
  EXPECT_EQ(plain, "ABCDEFGH");
}

TEST(Cipher, Tean2RoundTrip) {
  for (int round = 0; round < 50; ++round) {
    std::string text = "AB";
    tean2(text, true, kKey);
    ASSERT_EQ(text.size(), 16u);
    tean2(text, false, kKey);
    ASSERT_EQ(text.size(), 8u);
    EXPECT_EQ(text.substr(0, 2), "AB");
    for (const char c : text.substr(2)) {
      EXPECT_GE(c, '!');
      EXPECT_LE(c, '4');
      EXPECT_NE(c, '#');
      EXPECT_NE(c, '-');
    }
  }
}

TEST(Cipher, KeysAndFailures) {
  // No default key configured: an empty key text leaves the text alone.
  SetKrnCipherDefaultKey(std::nullopt);
  std::string text = "AB";
  tean2(text, true, "");
  EXPECT_EQ(text, "AB");
  tean2(text, true, "not hex");
  EXPECT_EQ(text, "AB");

  // The default key is used in reverse storage order.
  SetKrnCipherDefaultKey(std::array<std::uint32_t, 4>{0x44556677, 0x00112233, 0x89ABCDEF, 0x01234567});
  std::array<std::uint8_t, 8> byDefault{};
  std::array<std::uint8_t, 8> byText{};
  std::string a = "ABCDEFGH";
  std::string b = "ABCDEFGH";
  tean(a, byDefault, true, "");
  tean(b, byText, true, kKey);
  EXPECT_EQ(byDefault, byText);
  SetKrnCipherDefaultKey(std::nullopt);
}

}  // namespace
}  // namespace qardoa::krn
