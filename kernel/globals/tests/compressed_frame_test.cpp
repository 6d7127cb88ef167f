#include "kernel/globals/compressed_frame.h"

#include <gtest/gtest.h>

#include "framework/text/conversions.h"

#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sample(std::size_t Count) {
  Bytes bytes(Count);
  for (std::size_t i = 0; i < Count; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 13 + 'a');
  return bytes;
}

std::uint32_t Header(const Bytes& Frame) {
  return Frame[0] | (Frame[1] << 8) | (Frame[2] << 16) | (static_cast<std::uint32_t>(Frame[3]) << 24);
}

Bytes FrameOf(const Bytes& Data, TKrnCompressionLevel Level = clFastest) {
  Bytes out(Data.size() + 64);
  std::int32_t length = 0;
  EXPECT_TRUE(CompressStr2Buf(std::span<const std::uint8_t>(Data), out, length, Level));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

TEST(CompressedFrame, ProducersRefuseEmptyInput) {
  Bytes out(64);
  std::int32_t length = -1;
  EXPECT_FALSE(CompressStr2Buf(std::span<const std::uint8_t>(), out, length, clFastest));
  EXPECT_FALSE(CompressStr2Buf(std::string_view(), out, length, clFastest));
  std::unique_ptr<TKrnMemoryStream> dest;
  EXPECT_FALSE(Compress(TKrnMemoryStream{}, dest, true));
  EXPECT_FALSE(Compress2({}, dest, true));
  EXPECT_EQ(dest, nullptr);
  Bytes tiny(5);
  EXPECT_FALSE(CompressStr2Buf(std::span<const std::uint8_t>(Sample(1000)), tiny, length, clNone));
}

TEST(CompressedFrame, RoundTripsAtEveryLevel) {
  const Bytes data = Sample(5000);
  for (const auto level : {clNone, clFastest, clDefault, clMax}) {
    const Bytes frame = FrameOf(data, level);
    EXPECT_EQ(Header(frame), 5000u);
    EXPECT_EQ(frame[4], 0x78);  // zlib stream header
    TKrnMemoryStream out;
    ASSERT_TRUE(DeCompressBuf(frame, out, true)) << int(level);
    EXPECT_EQ(out.Bytes, data);
  }
  std::unique_ptr<TKrnMemoryStream> dest;
  ASSERT_TRUE(Compress2(data, dest, true));
  EXPECT_EQ(dest->Position, 0u);
  std::string bytes(dest->Bytes.begin(), dest->Bytes.end());
  ASSERT_TRUE(DeCompressStr(bytes));
  EXPECT_EQ(bytes, std::string(data.begin(), data.end()));

  TKrnMemoryStream source;
  source.Bytes = data;
  ASSERT_TRUE(Compress(source, dest, true));
  ASSERT_TRUE(DeCompressMS(*dest));
  EXPECT_EQ(dest->Bytes, data);
}

TEST(CompressedFrame, TextFormCountsTwoBytesPerCharacter) {
  Bytes out(128);
  std::int32_t length = 0;
  ASSERT_TRUE(CompressStr2Buf(std::string_view("Жук"), out, length, clDefault));
  out.resize(static_cast<std::size_t>(length));
  EXPECT_EQ(Header(out), 6u);
  TKrnMemoryStream plain;
  ASSERT_TRUE(DeCompressBuf(out, plain, true));
  EXPECT_EQ(plain.Bytes, (Bytes{0x16, 0x04, 0x43, 0x04, 0x3A, 0x04}));

  const Bytes cp1251 = {0xC6, 0xF3, 0xEA};  // "Жук" in the kernel's code page
  std::string text;
  EXPECT_FALSE(DeCompressBuf2Str2(Bytes(4), text));
  ASSERT_TRUE(DeCompressBuf2Str2(FrameOf(cp1251), text));
  EXPECT_EQ(text, "Жук");
}

TEST(CompressedFrame, CountAboveTheStreamFails) {
  Bytes frame = FrameOf(Sample(100));
  frame[0] = 101;
  TKrnMemoryStream out;
  EXPECT_FALSE(DeCompressBuf(frame, out, true));
  std::string bytes(frame.begin(), frame.end());
  EXPECT_FALSE(DeCompressStr(bytes));

  Bytes corrupt = FrameOf(Sample(100));
  corrupt[8] ^= 0xFF;
  EXPECT_FALSE(DeCompressBuf(corrupt, out, true));

  // A count above the cap is refused before anything is allocated.
  Bytes huge = FrameOf(Sample(100));
  huge[3] = 0x7F;
  EXPECT_FALSE(DeCompressBuf(huge, out, true));
  SetKrnZFrameCap(50);
  EXPECT_FALSE(DeCompressBuf(FrameOf(Sample(100)), out, true));
  SetKrnZFrameCap(kKrnZFrameDefaultCap);
}

TEST(CompressedFrame, DeCompress2AppendsAndRestoresItsSourceOnFailure) {
  const Bytes data = Sample(300);
  TKrnMemoryStream source;
  source.Bytes = FrameOf(data);
  TKrnMemoryStream dest;
  dest.Bytes = {1, 2, 3};
  dest.Position = 1;
  ASSERT_TRUE(DeCompress2(source, dest, false));
  EXPECT_EQ(dest.Position, 0u);
  ASSERT_EQ(dest.Bytes.size(), 303u);
  EXPECT_EQ(Bytes(dest.Bytes.begin(), dest.Bytes.begin() + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(Bytes(dest.Bytes.begin() + 3, dest.Bytes.end()), data);
  EXPECT_EQ(source.Bytes.size(), FrameOf(data).size() - 4);

  TKrnMemoryStream broken;
  broken.Bytes = FrameOf(data);
  broken.Bytes[0] = 0xFF;
  const Bytes before = broken.Bytes;
  EXPECT_FALSE(DeCompress2(broken, dest, true));
  EXPECT_EQ(broken.Bytes, before);
  EXPECT_FALSE(DeCompress2(source = TKrnMemoryStream{}, dest, true));
}

TEST(CompressedFrame, CodePageText) {
  const Bytes frame = FrameOf(Bytes{0xC6, 0xF3, 0xEA});
  // The frame's bytes as characters of the kernel's code page.
  std::string text = CodepageToStr(
      std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()), false);
  ASSERT_TRUE(DeCompressCpStr(text));
  EXPECT_EQ(text, "Жук");
}

}  // namespace
}  // namespace qardoa::krn
