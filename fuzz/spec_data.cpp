// The special-alarm SMS block a panel sends, read from the bytes a channel received.
// Invariants: a block is taken only when its size field covers the record and lies within
// the bytes, and zone states are read only for zones 1 to 128.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kernel/types/spec_data.h"

namespace krn = qardoa::krn;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  krn::TSpecData block;
  if (!krn::ReadSpecData(bytes, block)) return 0;
  Check(block.size >= sizeof(krn::TSpecData) && block.size <= Size, "block taken with a size that does not check out");
  Check(krn::SpecZoneState(block, 0) == 0 && krn::SpecZoneState(block, 129) == 0, "zone outside 1..128 read");
  for (std::int32_t zone = 1; zone <= 128; ++zone) (void)krn::SpecZoneState(block, zone);
  return 0;
}
