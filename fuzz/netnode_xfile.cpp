// The host's file requests (xfile) of the netnode plug-in, run in place as mx 97 runs them,
// against a store that holds one complete file and an update for a device in session.
// Input: one byte giving the room of the request's block beyond its bytes, then the request.
// Invariants: the answer stays inside the block; a refusal is at least the 4-byte head; no
// packet buffer is lost to the pool.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/netnode_store_fixture.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::PrepareNetnodeStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::size_t room = Data[0];
  ++Data;
  --Size;
  qardoa::fuzz::NetnodeStore store;
  std::vector<std::uint8_t> block(Size + room);
  if (Size > 0) std::memcpy(block.data(), Data, Size);
  const std::int32_t n = run_xfile(block.data(), static_cast<std::int32_t>(Size),
                                   static_cast<std::int32_t>(block.size()));
  if (Size < 4) {
    Check(n == -1, "an answer to a request without its head");
  } else {
    Check(n >= 4 && static_cast<std::size_t>(n) <= block.size(), "an answer outside its block");
  }
  return 0;
}
