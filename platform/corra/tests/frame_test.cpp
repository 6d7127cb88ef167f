#include "platform/corra/frame.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qardoa::corra {
namespace {

Message Payload(std::size_t size, std::uint8_t seed) {
  Message payload(size);
  for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(seed + i * 7);
  return payload;
}

Message Concat(const std::vector<Message>& payloads) {
  Message stream;
  for (const Message& payload : payloads) {
    const Message frame = MakeFrame(payload.data(), static_cast<std::uint32_t>(payload.size()));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

TEST(FrameHeader, IsLittleEndianLength) {
  const Message frame = MakeFrame("abc", 3);
  ASSERT_EQ(frame.size(), 7u);
  EXPECT_EQ(frame[0], 3);
  EXPECT_EQ(frame[1], 0);
  EXPECT_EQ(frame[2], 0);
  EXPECT_EQ(frame[3], 0);
  std::uint8_t header[4];
  EncodeFrameHeader(0x01020304u, header);
  EXPECT_EQ(header[0], 0x04);
  EXPECT_EQ(header[3], 0x01);
  EXPECT_EQ(DecodeFrameHeader(header), 0x01020304u);
}

// Every way TCP may cut the stream gives the same payloads, empty ones included.
TEST(FrameReader, SplitsAtAnyBoundary) {
  const std::vector<Message> sent = {Payload(5, 1), Payload(0, 0), Payload(300, 9), Payload(1, 3)};
  const Message stream = Concat(sent);
  for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
    FrameReader reader(1000);
    std::vector<Message> got;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const std::size_t size = std::min(chunk, stream.size() - at);
      ASSERT_EQ(reader.Feed(stream.data() + at, size, got), FrameReader::Status::kOk);
    }
    EXPECT_EQ(got, sent) << "chunk " << chunk;
    EXPECT_EQ(reader.pending_bytes(), 0u);
  }
}

// The socket's way: the rest of a body under way straight into its message, the
// bytes after it through the scratch area; large bodies grow as they fill.
TEST(FrameReader, BodiesReadInPlaceGiveTheSamePayloads) {
  const std::vector<Message> sent = {Payload(3 << 20, 5), Payload(0, 0), Payload(7, 1), Payload(70000, 2),
                                     Payload(1, 3)};
  const Message stream = Concat(sent);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4096}, std::size_t{65536 + 3},
                                  std::size_t{1} << 22}) {
    FrameReader reader(4u << 20);
    std::vector<Message> got;
    std::size_t at = 0;
    while (at < stream.size()) {
      std::size_t size = std::min(chunk, stream.size() - at);
      const std::span<std::uint8_t> body = reader.BodySpace();
      const std::size_t direct = std::min(size, body.size());
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), direct, body.begin());
      reader.BodyFilled(direct, got);
      at += direct;
      size -= direct;
      ASSERT_EQ(reader.Feed(stream.data() + at, size, got), FrameReader::Status::kOk);
      at += size;
    }
    EXPECT_TRUE(got == sent) << "chunk " << chunk;
    EXPECT_EQ(reader.pending_bytes(), 0u);
  }
}

TEST(FrameReader, TakesTheCapAndRefusesOneMore) {
  const Message at_cap = Concat({Payload(100, 2)});
  FrameReader reader(100);
  std::vector<Message> got;
  EXPECT_EQ(reader.Feed(at_cap.data(), at_cap.size(), got), FrameReader::Status::kOk);
  ASSERT_EQ(got.size(), 1u);

  // The header alone is enough to refuse: the body is never waited for.
  std::uint8_t header[4];
  EncodeFrameHeader(101, header);
  got.clear();
  EXPECT_EQ(reader.Feed(header, sizeof header, got), FrameReader::Status::kOversize);
  EXPECT_EQ(reader.oversize_length(), 101u);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(reader.Feed(at_cap.data(), at_cap.size(), got), FrameReader::Status::kOversize);
  EXPECT_TRUE(got.empty());
}

TEST(FrameReader, DeliversFramesBeforeAnOversizeOne) {
  Message stream = Concat({Payload(10, 4)});
  std::uint8_t header[4];
  EncodeFrameHeader(0xFFFFFFFFu, header);
  stream.insert(stream.end(), header, header + 4);
  FrameReader reader(64u << 20);
  std::vector<Message> got;
  EXPECT_EQ(reader.Feed(stream.data(), stream.size(), got), FrameReader::Status::kOversize);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Payload(10, 4));
}

}  // namespace
}  // namespace qardoa::corra
