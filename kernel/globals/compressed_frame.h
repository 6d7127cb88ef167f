// The kernel's compressed frame (KrnZFrame), in which large replies, documents and
// stored blobs travel:
//
//   0  u32 LE  number of uncompressed bytes
//   4          one zlib stream (RFC 1950) at the requested level
//
// Producers never frame an empty input. Consumers check the count against a cap before
// they allocate, and fail unless the stream yields exactly that many bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

// A growable in-memory byte stream with a read/write position.
struct TKrnMemoryStream {
  std::vector<std::uint8_t> Bytes;
  std::size_t Position = 0;
};

// none, fastest, default, maximum: zlib 0, 1, 6, 9.
enum TKrnCompressionLevel : std::uint8_t { clNone, clFastest, clDefault, clMax };

inline constexpr std::uint32_t kKrnZFrameDefaultCap = 64u << 20;
// The largest uncompressed count a consumer accepts; kKrnZFrameDefaultCap at start.
void SetKrnZFrameCap(std::uint32_t Cap);
std::uint32_t KrnZFrameCap();

// The frame of Bytes into OutBuf; false for empty input or too little room.
bool CompressStr2Buf(std::span<const std::uint8_t> Bytes, std::span<std::uint8_t> OutBuf,
                     std::int32_t& OutLen, TKrnCompressionLevel Level);
// The frame of Text's UTF-16 bytes (two per character; the count says so).
bool CompressStr2Buf(std::string_view Text, std::span<std::uint8_t> OutBuf, std::int32_t& OutLen,
                     TKrnCompressionLevel Level);
// The frame of Source's whole content at the fastest level into Dest (created when
// absent, cleared first with Clear), at its position; Dest ends positioned at 0.
bool Compress(const TKrnMemoryStream& Source, std::unique_ptr<TKrnMemoryStream>& Dest, bool Clear);
bool Compress2(std::span<const std::uint8_t> Buf, std::unique_ptr<TKrnMemoryStream>& Dest,
               bool Clear);

// The frame's bytes decoded from the kernel's code page; false for 4 bytes or fewer.
bool DeCompressBuf2Str2(std::span<const std::uint8_t> Buf, std::string& Text);
// The frame's bytes appended to Dest (cleared first with Clear); Dest ends at 0.
bool DeCompressBuf(std::span<const std::uint8_t> Buf, TKrnMemoryStream& Dest, bool Clear);
// The frame held by Source into Dest (cleared with Clear, else appended at its end); the
// header leaves Source on success, and Source is whole again after a failure.
bool DeCompress2(TKrnMemoryStream& Source, TKrnMemoryStream& Dest, bool Clear);
// Stream's frame replaced by its uncompressed content.
bool DeCompressMS(TKrnMemoryStream& Stream);
bool DeCompressStr(std::string& Bytes);
// Text whose characters are the frame's bytes in the kernel's code page.
bool DeCompressCpStr(std::string& Text);
// The same with a cap of its own: a frame claiming more than Cap bytes fails; S is left
// as it was on any failure.
bool ZDecompressStrInPlace(std::string& S, std::uint32_t Cap);

}  // namespace qardoa::krn
