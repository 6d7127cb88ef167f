// One SynLZ block, as the report service's event index files hold them.
// Invariants: a decoded block is exactly the size its header states; the input compressed
// as a block decodes back to itself.
#include <cstdint>
#include <vector>

#include "framework/compress/synlz.h"
#include "fuzz/fuzz_support.h"

namespace synlz = qardoa::synlz;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const std::vector<std::uint8_t> plain = synlz::Decompress1(Data, Size);
    Check(plain.size() == synlz::DecompressedSize(Data, Size), "size differs from the header");
  } catch (const qardoa::ESynLzError&) {
  }

  std::vector<std::uint8_t> block(synlz::CompressBound(Size));
  const std::size_t length = synlz::Compress1(Data, Size, block.data());
  Check(length <= block.size(), "block over its bound");
  const std::vector<std::uint8_t> back = synlz::Decompress1(block.data(), length);
  Check(back == std::vector<std::uint8_t>(Data, Data + Size), "round trip differs");
  return 0;
}
