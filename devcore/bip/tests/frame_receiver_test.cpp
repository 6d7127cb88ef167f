#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "devcore/bip/frame_receiver.h"

namespace qardoa::devcore::bip {
namespace {

using bytes = std::vector<uint8_t>;

const cipher_key kKey = decode_cipher_key("dGVzdC1rZXktMDAx");

// Hands bytes to the receiver as a socket would.
void deliver(frame_receiver& rx, const bytes& b) {
  ASSERT_LE(b.size(), rx.room());
  std::memcpy(rx.space(), b.data(), b.size());
  rx.received(b.size());
}

bytes frame_of(cipher_method& cipher, frame_counters& c, uint16_t type, const bytes& payload) {
  bytes f;
  build_frame(cipher, c, type, payload.data(), payload.size(), f);
  return f;
}

TEST(FrameReceiver, BlockBytesBecomePlaintextOnlyInWholeBlocks) {
  const auto sender = create_cipher(cipher_block, kKey);
  const auto cipher = create_cipher(cipher_block, kKey);
  frame_counters c;
  const bytes frame = frame_of(*sender, c, 5, bytes(13, 0x42));
  ASSERT_EQ(frame.size(), 24u);
  frame_receiver rx(*cipher);
  frame_header h;
  const uint8_t* payload = nullptr;

  deliver(rx, bytes(frame.begin(), frame.begin() + 5));
  EXPECT_EQ(rx.plaintext(), 0u);
  EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::incomplete);
  deliver(rx, bytes(frame.begin() + 5, frame.begin() + 16));
  EXPECT_EQ(rx.plaintext(), 16u);
  EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::incomplete);
  deliver(rx, bytes(frame.begin() + 16, frame.end()));
  EXPECT_EQ(rx.plaintext(), 24u);
  ASSERT_EQ(rx.peek(h, payload), frame_receiver::result::frame);
  EXPECT_EQ(h.length, 13);
  EXPECT_EQ(bytes(payload, payload + 13), bytes(13, 0x42));
  rx.take();
  EXPECT_EQ(rx.held(), 0u);
  EXPECT_EQ(rx.expected_number(), 1);
  EXPECT_EQ(rx.expected_sequence(), 13);
}

TEST(FrameReceiver, TwoFramesInOneReceiveAreBothTakenInOrder) {
  for (const cipher_id id : {cipher_none, cipher_block, cipher_chained_block, cipher_stream}) {
    const auto sender = create_cipher(id, kKey);
    const auto cipher = create_cipher(id, kKey);
    frame_counters c;
    bytes wire = frame_of(*sender, c, 5, {1, 2, 3});
    const bytes second = frame_of(*sender, c, 7, {9, 9});
    wire.insert(wire.end(), second.begin(), second.end());
    frame_receiver rx(*cipher);
    deliver(rx, wire);

    frame_header h;
    const uint8_t* payload = nullptr;
    ASSERT_EQ(rx.peek(h, payload), frame_receiver::result::frame) << id;
    EXPECT_EQ(h.type, 5);
    EXPECT_EQ(bytes(payload, payload + 3), (bytes{1, 2, 3}));
    rx.take();
    ASSERT_EQ(rx.peek(h, payload), frame_receiver::result::frame) << id;
    EXPECT_EQ(h.type, 7);
    EXPECT_EQ(h.number, 1);
    EXPECT_EQ(h.sequence, 3);
    EXPECT_EQ(bytes(payload, payload + 2), (bytes{9, 9}));
    rx.take();
    EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::incomplete);
    EXPECT_EQ(rx.held(), 0u);
  }
}

TEST(FrameReceiver, WrongNumberOrSequenceIsReportedOnceTheFrameIsWhole) {
  const auto cipher = create_cipher(cipher_none, kKey);
  frame_receiver rx(*cipher);
  frame_counters c;
  for (int i = 0; i < 4; ++i) {
    deliver(rx, frame_of(*cipher, c, 0, {}));
    frame_header h;
    const uint8_t* payload = nullptr;
    ASSERT_EQ(rx.peek(h, payload), frame_receiver::result::frame);
    rx.take();
  }
  frame_header h;
  const uint8_t* payload = nullptr;
  frame_counters skipped{5, 0};
  const bytes five = frame_of(*cipher, skipped, 0, {1});
  deliver(rx, bytes(five.begin(), five.begin() + 8));
  EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::incomplete);
  deliver(rx, bytes(five.begin() + 8, five.end()));
  EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::bad_number);
  EXPECT_EQ(h.number, 5);
  EXPECT_EQ(rx.expected_number(), 4);

  rx.clear();
  frame_counters wrong_seq{0, 7};
  deliver(rx, frame_of(*cipher, wrong_seq, 0, {}));
  EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::bad_sequence);
}

TEST(FrameReceiver, HeaderOfAFrameThatCannotFitIsReportedAtOnce) {
  for (const cipher_id id : {cipher_none, cipher_block}) {
    const auto sender = create_cipher(id, kKey);
    const auto cipher = create_cipher(id, kKey);
    frame_counters c;
    // 2,040 payload bytes fit exactly; 2,041 cannot (and 2,033 aligns to 2,048 with method 1).
    const bytes fits = frame_of(*sender, c, 5, bytes(frame_receiver::capacity - 8, 1));
    frame_receiver rx(*cipher);
    deliver(rx, fits);
    frame_header h;
    const uint8_t* payload = nullptr;
    ASSERT_EQ(rx.peek(h, payload), frame_receiver::result::frame) << id;
    rx.take();
    const bytes too_long = frame_of(*sender, c, 5, bytes(frame_receiver::capacity - 7, 1));
    deliver(rx, bytes(too_long.begin(), too_long.begin() + 8));
    EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::oversized) << id;
  }
}

TEST(FrameReceiver, SmallerLimitBoundsTheFrameAndTheRoom) {
  // A 1,032-byte buffer takes a 1,024-byte payload; one byte more never fits
  // (1,033 bytes unaligned, 1,040 with the block cipher).
  for (const cipher_id id : {cipher_none, cipher_block, cipher_stream}) {
    const auto sender = create_cipher(id, kKey);
    const auto cipher = create_cipher(id, kKey);
    frame_counters c;
    frame_receiver rx(*cipher, 1032);
    EXPECT_EQ(rx.room(), 1032u);
    deliver(rx, frame_of(*sender, c, 5, bytes(1024, 2)));
    frame_header h;
    const uint8_t* payload = nullptr;
    ASSERT_EQ(rx.peek(h, payload), frame_receiver::result::frame) << id;
    rx.take();
    const bytes too_long = frame_of(*sender, c, 5, bytes(1025, 2));
    deliver(rx, bytes(too_long.begin(), too_long.begin() + 8));
    EXPECT_EQ(rx.peek(h, payload), frame_receiver::result::oversized) << id;
  }
}

}  // namespace
}  // namespace qardoa::devcore::bip
