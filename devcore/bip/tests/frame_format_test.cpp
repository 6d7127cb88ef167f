#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devcore/bip/frame_format.h"

namespace qardoa::devcore::bip {
namespace {

using bytes = std::vector<uint8_t>;

TEST(FrameFormat, HeaderFieldsAreLittleEndianInOrder) {
  uint8_t out[frame_header_size] = {};
  encode_frame_header({0x0105, 0x0203, 0xFFFE, 0x0010}, out);
  EXPECT_EQ(bytes(out, out + 8), (bytes{0x05, 0x01, 0x03, 0x02, 0xFE, 0xFF, 0x10, 0x00}));
  const frame_header h = decode_frame_header(out);
  EXPECT_EQ(h.type, 0x0105);
  EXPECT_EQ(h.number, 0x0203);
  EXPECT_EQ(h.sequence, 0xFFFE);
  EXPECT_EQ(h.length, 0x0010);
}

TEST(FrameFormat, CountersAdvanceByOneFrameAndByThePayloadModulo65536) {
  frame_counters c{0xFFFF, 0xFFF0};
  const frame_header first = c.next(5, 0x20);
  EXPECT_EQ(first.number, 0xFFFF);
  EXPECT_EQ(first.sequence, 0xFFF0);
  EXPECT_EQ(c.number, 0);
  EXPECT_EQ(c.sequence, 0x0010);
}

TEST(FrameFormat, MethodZeroSendsTheFrameAsBuilt) {
  const auto cipher = create_cipher(cipher_none, {});
  frame_counters c;
  const bytes payload = {1, 2, 3};
  bytes frame;
  ASSERT_TRUE(build_frame(*cipher, c, 5, payload.data(), payload.size(), frame));
  EXPECT_EQ(frame, (bytes{5, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3}));
  ASSERT_TRUE(build_frame(*cipher, c, 0, nullptr, 0, frame));
  EXPECT_EQ(frame, (bytes{0, 0, 1, 0, 3, 0, 0, 0}));
}

TEST(FrameFormat, BlockMethodPadsA13BytePayloadTo24Bytes) {
  const cipher_key key = decode_cipher_key("QUJDREVGR0g=");
  const auto sender = create_cipher(cipher_block, key);
  frame_counters c;
  const bytes payload(13, 0x77);
  bytes frame;
  ASSERT_TRUE(build_frame(*sender, c, 9, payload.data(), payload.size(), frame));
  ASSERT_EQ(frame.size(), 24u);
  const auto receiver = create_cipher(cipher_block, key);
  EXPECT_EQ(receiver->decrypt(frame.data(), frame.size()), 24u);
  EXPECT_EQ(bytes(frame.begin(), frame.begin() + 8), (bytes{9, 0, 0, 0, 0, 0, 13, 0}));
  EXPECT_EQ(bytes(frame.begin() + 8, frame.begin() + 21), payload);
}

TEST(FrameFormat, PayloadOver65535BytesIsRefused) {
  const auto cipher = create_cipher(cipher_none, {});
  frame_counters c;
  const bytes payload(65536, 1);
  bytes frame = {42};
  EXPECT_FALSE(build_frame(*cipher, c, 5, payload.data(), payload.size(), frame));
  EXPECT_EQ(frame, bytes{42});
  EXPECT_EQ(c.number, 0);
  ASSERT_TRUE(build_frame(*cipher, c, 5, payload.data(), 65535, frame));
  EXPECT_EQ(frame.size(), 65535u + 8u);
}

TEST(FrameFormat, DumpMarksTheEndOfTheHeader) {
  const bytes b = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB, 0xCD};
  EXPECT_EQ(dump_bytes(b.data(), b.size()), "0001020304050607-abcd");
  EXPECT_EQ(dump_bytes(b.data(), 8), "0001020304050607");
}

}  // namespace
}  // namespace qardoa::devcore::bip
