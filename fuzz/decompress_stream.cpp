// A compressed stream as the archive and backup readers get it. Input: one byte picking
// the kind (cQrdgz, cZip, cSynLz), then the stream.
// Invariants: damaged input raises one of the stated errors; the source compressed with
// cQrdgz or cSynLz decompresses back to itself.
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/base/exceptions.h"
#include "framework/compress/compressors.h"
#include "framework/compress/synlz.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const auto kind = static_cast<TCompressor>(Data[0] % 3);
  const std::string source(reinterpret_cast<const char*>(Data + 1), Size - 1);
  {
    std::istringstream in(source);
    std::ostringstream out;
    try {
      DecompressStream(in, out, kind);
    } catch (const Exception&) {
    } catch (const ESynLzError&) {
    }
  }
  if (kind == cZip) return 0;  // written as plain zlib, read as a ZIP archive
  std::istringstream plain(source);
  std::stringstream packed;
  if (!CompressStream(plain, packed, kind)) {
    Check(source.empty() && kind == cQrdgz, "a non-empty source not compressed");
    return 0;
  }
  std::ostringstream back;
  packed.seekg(0);
  Check(DecompressStream(packed, back, kind), "own stream refused");
  Check(back.str() == source, "round trip differs");
  return 0;
}
