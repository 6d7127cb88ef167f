#include "kernel/globals/compressed_frame.h"

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "framework/text/conversions.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

std::atomic<std::uint32_t> gCap{kKrnZFrameDefaultCap};

int ZlibLevel(TKrnCompressionLevel Level) {
  switch (Level) {
    case clNone: return 0;
    case clFastest: return 1;
    case clDefault: return Z_DEFAULT_COMPRESSION;
    case clMax: return 9;
  }
  return 1;
}

// A whole frame of In.
std::vector<std::uint8_t> MakeFrame(std::span<const std::uint8_t> In, TKrnCompressionLevel Level) {
  if (In.size() > 0xFFFFFFFFu) throw std::length_error("input too large for a frame");
  uLongf bound = ::compressBound(static_cast<uLong>(In.size()));
  std::vector<std::uint8_t> frame(4 + bound);
  const auto count = static_cast<std::uint32_t>(In.size());
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(count >> (8 * i));
  const int rc = ::compress2(frame.data() + 4, &bound, In.data(), static_cast<uLong>(In.size()),
                             ZlibLevel(Level));
  if (rc != Z_OK) throw std::runtime_error("zlib compression failed (" + std::to_string(rc) + ")");
  frame.resize(4 + bound);
  return frame;
}

// The uncompressed bytes of a frame; exactly the header's count or a failure.
std::vector<std::uint8_t> OpenFrame(std::span<const std::uint8_t> Frame) {
  if (Frame.size() < 4) throw std::runtime_error("frame shorter than its header");
  const std::uint32_t count = static_cast<std::uint32_t>(Frame[0]) |
                              (static_cast<std::uint32_t>(Frame[1]) << 8) |
                              (static_cast<std::uint32_t>(Frame[2]) << 16) |
                              (static_cast<std::uint32_t>(Frame[3]) << 24);
  if (count > gCap.load(std::memory_order_relaxed))
    throw std::length_error("frame of " + std::to_string(count) + " bytes exceeds the cap");
  std::vector<std::uint8_t> out(count);
  z_stream stream{};
  if (::inflateInit(&stream) != Z_OK) throw std::runtime_error("zlib inflate init failed");
  stream.next_in = const_cast<Bytef*>(Frame.data() + 4);
  stream.avail_in = static_cast<uInt>(Frame.size() - 4);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  while (stream.avail_out > 0 && rc == Z_OK) rc = ::inflate(&stream, Z_NO_FLUSH);
  const std::size_t produced = out.size() - stream.avail_out;
  ::inflateEnd(&stream);
  if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced == count))
    throw std::runtime_error("corrupt zlib data (" + std::to_string(rc) + ")");
  if (produced != count)
    throw std::runtime_error("frame yields " + std::to_string(produced) + " of " +
                             std::to_string(count) + " bytes");
  return out;
}

void PutFrame(std::unique_ptr<TKrnMemoryStream>& Dest, const std::vector<std::uint8_t>& Frame,
              bool Clear) {
  if (!Dest) Dest = std::make_unique<TKrnMemoryStream>();
  if (Clear) {
    Dest->Bytes.clear();
    Dest->Position = 0;
  }
  const std::size_t at = std::min(Dest->Position, Dest->Bytes.size());
  if (Dest->Bytes.size() < at + Frame.size()) Dest->Bytes.resize(at + Frame.size());
  std::memcpy(Dest->Bytes.data() + at, Frame.data(), Frame.size());
  Dest->Position = 0;
}

std::span<const std::uint8_t> AsBytes(std::string_view Text) {
  return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

bool FrameIntoBuf(std::span<const std::uint8_t> In, std::span<std::uint8_t> OutBuf,
                  std::int32_t& OutLen, TKrnCompressionLevel Level) {
  OutLen = 0;
  if (In.empty() || OutBuf.empty()) return false;
  try {
    const std::vector<std::uint8_t> frame = MakeFrame(In, Level);
    if (frame.size() > OutBuf.size()) throw std::length_error("no room for the frame");
    std::memcpy(OutBuf.data(), frame.data(), frame.size());
    OutLen = static_cast<std::int32_t>(frame.size());
    return true;
  } catch (const std::exception& E) {
    KrnLogError("CompressStr2Buf", E.what());
    return false;
  }
}

}  // namespace

void SetKrnZFrameCap(std::uint32_t Cap) { gCap.store(Cap, std::memory_order_relaxed); }
std::uint32_t KrnZFrameCap() { return gCap.load(std::memory_order_relaxed); }

bool CompressStr2Buf(std::span<const std::uint8_t> Bytes, std::span<std::uint8_t> OutBuf,
                     std::int32_t& OutLen, TKrnCompressionLevel Level) {
  return FrameIntoBuf(Bytes, OutBuf, OutLen, Level);
}

bool CompressStr2Buf(std::string_view Text, std::span<std::uint8_t> OutBuf, std::int32_t& OutLen,
                     TKrnCompressionLevel Level) {
  std::vector<std::uint8_t> utf16;
  for (const char32_t c : Utf8ToChars(Text)) {
    const auto push = [&](char32_t Unit) {
      utf16.push_back(static_cast<std::uint8_t>(Unit & 0xFF));
      utf16.push_back(static_cast<std::uint8_t>(Unit >> 8));
    };
    if (c >= 0x10000) {
      push(0xD800 + ((c - 0x10000) >> 10));
      push(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      push(c);
    }
  }
  return FrameIntoBuf(utf16, OutBuf, OutLen, Level);
}

bool Compress(const TKrnMemoryStream& Source, std::unique_ptr<TKrnMemoryStream>& Dest, bool Clear) {
  if (Source.Bytes.empty()) return false;
  try {
    PutFrame(Dest, MakeFrame(Source.Bytes, clFastest), Clear);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("ii_aux.Compress", E.what());
    return false;
  }
}

bool Compress2(std::span<const std::uint8_t> Buf, std::unique_ptr<TKrnMemoryStream>& Dest,
               bool Clear) {
  if (Buf.empty()) return false;
  try {
    PutFrame(Dest, MakeFrame(Buf, clFastest), Clear);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("ii_aux.Compress2", E.what());
    return false;
  }
}

bool DeCompressBuf2Str2(std::span<const std::uint8_t> Buf, std::string& Text) {
  if (Buf.size() <= 4) return false;
  try {
    const std::vector<std::uint8_t> bytes = OpenFrame(Buf);
    Text = CodepageToStr(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         false);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("", "DeCompressBuf2Str2: \"" + std::string(E.what()) + "\"");
    return false;
  }
}

bool DeCompressBuf(std::span<const std::uint8_t> Buf, TKrnMemoryStream& Dest, bool Clear) {
  if (Buf.empty()) return false;
  try {
    if (Clear) Dest.Bytes.clear();
    const std::vector<std::uint8_t> bytes = OpenFrame(Buf);
    Dest.Bytes.insert(Dest.Bytes.end(), bytes.begin(), bytes.end());
    Dest.Position = 0;
    return true;
  } catch (const std::exception& E) {
    KrnLogError("ii_aux.DeCompressBuf", E.what());
    Dest.Position = 0;
    return false;
  }
}

bool DeCompress2(TKrnMemoryStream& Source, TKrnMemoryStream& Dest, bool Clear) {
  if (Source.Bytes.empty()) return false;
  int step = 1;
  try {
    if (Clear) {
      Dest.Bytes.clear();
      Dest.Position = 0;
    } else {
      Dest.Position = Dest.Bytes.size();
    }
    step = 2;
    const std::vector<std::uint8_t> bytes = OpenFrame(Source.Bytes);
    step = 3;
    Dest.Bytes.insert(Dest.Bytes.begin() + static_cast<std::ptrdiff_t>(Dest.Position), bytes.begin(),
                      bytes.end());
    Dest.Position = 0;
    step = 4;
    // The header leaves the source only once the frame was taken in.
    Source.Bytes.erase(Source.Bytes.begin(), Source.Bytes.begin() + 4);
    Source.Position = 0;
    return true;
  } catch (const std::exception& E) {
    KrnLogError("ii_aux.DeCompress2(" + std::to_string(step) + ")", E.what());
    Dest.Position = 0;
    return false;
  }
}

bool DeCompressMS(TKrnMemoryStream& Stream) {
  try {
    TKrnMemoryStream copy = Stream;
    TKrnMemoryStream out;
    if (!DeCompress2(copy, out, true)) return false;
    Stream = std::move(out);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("DeCompressMS", E.what());
    return false;
  }
}

bool DeCompressStr(std::string& Bytes) {
  if (Bytes.empty()) return false;
  try {
    const std::vector<std::uint8_t> bytes = OpenFrame(AsBytes(Bytes));
    Bytes.assign(bytes.begin(), bytes.end());
    return true;
  } catch (const std::exception& E) {
    KrnLogError("DeCompressStr", E.what());
    return false;
  }
}

bool DeCompressCpStr(std::string& Text) {
  try {
    std::string bytes;
    if (!TryStrToCodepage(Text, bytes, false)) return false;
    if (!DeCompressStr(bytes)) return false;
    Text = CodepageToStr(bytes, false);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("DeCompressCpStr", E.what());
    return false;
  }
}

bool ZDecompressStrInPlace(std::string& S, std::uint32_t Cap) {
  try {
    std::string bytes;
    if (!TryStrToCodepage(S, bytes, false) || bytes.size() <= 4) return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint32_t claim = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    if (claim > Cap) return false;
    if (!DeCompressStr(bytes)) return false;
    S = CodepageToStr(bytes, false);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("ZDecompressStrInPlace", E.what());
    return false;
  }
}

}  // namespace qardoa::krn
