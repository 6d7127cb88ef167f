// What the kernel reads of an operator's server-connection request: the JSON list of slots.
// Input: the request text as the workstation sends it.
// Invariants: a read that succeeds gives at least one slot; a failed read leaves none.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/hardware/server_conn_params.h"

using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string json(reinterpret_cast<const char*>(Data), Size);
  std::vector<qardoa::krn::TCSParamsRec> list;
  const bool ok = qardoa::krn::ReadCSParamsJson(json, list);
  Check(ok == !list.empty(), "result and slots agree");
  for (const auto& slot : list) Check(slot.GetIPAddress().size() <= 255, "address within its field");
  return 0;
}
