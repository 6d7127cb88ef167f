// The device table service of the netnode plug-in (mx 64), as xapi hands it a request: in a
// block of 1,012 bytes, zero past the received ones. Devices 3 (in session), 5 and a
// candidate 9 are in the table, and one server is configured.
// Input: the request.
// Invariants: the reply's length is -1 or lies inside the block; the table stays sorted.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/table_service.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  server_list& Servers = state().servers;
  Servers.slots[0] = std::make_unique<netnode_server>();
  Servers.slots[0]->port = 4000;
  Servers.count = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  state().table = std::make_unique<device_table>(8);
  device_table& T = *state().table;
  for (std::uint32_t Id : {3u, 5u, 9u}) T.add_or_update(Id, key16{}, 0, nullptr);
  T.find(3)->in_session = 1;
  T.find(9)->candidate = 1;

  // Exactly the block: a reply past it is a heap overflow.
  std::vector<std::uint8_t> Block(std::max(Size, table_service_block), 0);
  if (Size > 0) std::memcpy(Block.data(), Data, Size);
  const std::int32_t N = table_service(Block.data(), static_cast<std::int32_t>(Size));
  Check(N == -1 || (N >= 4 && static_cast<std::size_t>(N) <= table_service_block),
        "a reply outside its block");
  std::uint64_t Last = 0;
  for (int i = 0; i < T.count(); ++i) {
    Check(i == 0 || T.at(i)->id > Last, "the table out of order");
    Last = T.at(i)->id;
  }
  state().table.reset();
  return 0;
}
