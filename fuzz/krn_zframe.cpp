// The kernel's compressed-frame consumers over any bytes, as replies, documents and
// stored blobs reach them.
// Invariants: the consumers agree with each other; a decoded frame is never larger than
// the cap; re-framing what was decoded decodes to the same bytes; a failed DeCompress2
// leaves its source whole.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/compressed_frame.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {
constexpr std::uint32_t kCap = 1u << 20;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  krn::SetKrnZFrameCap(kCap);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::span<const std::uint8_t> frame(Data, Size);

  krn::TKrnMemoryStream plain;
  const bool ok = krn::DeCompressBuf(frame, plain, true);
  if (ok) {
    Check(plain.Bytes.size() <= kCap, "a frame decoded beyond the cap");
    Check(plain.Position == 0, "a decoded stream not at its start");
  }

  krn::TKrnMemoryStream source;
  source.Bytes.assign(Data, Data + Size);
  krn::TKrnMemoryStream dest;
  const bool ok2 = krn::DeCompress2(source, dest, true);
  Check(ok2 == ok, "DeCompress2 and DeCompressBuf disagree");
  if (ok2) {
    Check(dest.Bytes == plain.Bytes, "DeCompress2 and DeCompressBuf decode apart");
  } else {
    Check(source.Bytes.size() == Size &&
              std::equal(source.Bytes.begin(), source.Bytes.end(), Data),
          "a failed DeCompress2 changed its source");
  }

  krn::TKrnMemoryStream whole;
  whole.Bytes.assign(Data, Data + Size);
  Check(krn::DeCompressMS(whole) == ok, "DeCompressMS and DeCompressBuf disagree");
  if (ok) Check(whole.Bytes == plain.Bytes, "DeCompressMS decodes apart");

  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  Check(krn::DeCompressStr(bytes) == ok, "DeCompressStr and DeCompressBuf disagree");

  std::string text;
  (void)krn::DeCompressBuf2Str2(frame, text);
  std::string cp(reinterpret_cast<const char*>(Data), Size);
  (void)krn::DeCompressCpStr(cp);

  if (ok && !plain.Bytes.empty()) {
    std::unique_ptr<krn::TKrnMemoryStream> again;
    Check(krn::Compress2(plain.Bytes, again, true), "decoded bytes that cannot be framed again");
    krn::TKrnMemoryStream round;
    Check(krn::DeCompressBuf(again->Bytes, round, true), "a new frame that does not decode");
    Check(round.Bytes == plain.Bytes, "a new frame that decodes otherwise");
  }
  return 0;
}
