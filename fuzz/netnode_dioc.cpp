// The host's device requests to the netnode plug-in, as its dioc entry gets them in a request
// block: the request code, the address and the data, with the server commands of codes 9 and
// 10 (device commands, extended commands, user data, queries, maintenance). A registered
// device 7 is in session. Input: the request code (1 byte), the address word count K (1 byte,
// signed), K little-endian words, then the request data.
// Requests that restart the plug-in, write the statistics, run the load test or start the file
// handler are left out: they start threads and files, not decoders.
// Invariants: every block is answered exactly once (a double answer frees it twice, a lost one
// leaks it); no request record is left behind; no packet buffer is lost to the pool.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devcore/core/dioc.h"
#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_requests.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/requests.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

namespace {

// The commands that start threads or write files of the runtime rather than decode bytes.
bool StartsWork(std::int32_t Code, const std::uint8_t* Data, std::size_t Size) {
  if (Code == 2 || Code == 5) return true;
  const std::uint8_t* Cmd = Data;
  std::size_t Length = Size;
  if (Code == 10 && Size > 0) {
    ++Cmd;
    --Length;
  } else if (Code != 9) {
    return false;
  }
  if (Length < 2 || Cmd[0] != 235) return false;
  return Cmd[1] == 10 || Cmd[1] == 11 || Cmd[1] == 12 || Cmd[1] == 20;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  if (init_buffers(0, 0) != 0) std::abort();
  state().table_path = qardoa::fuzz::ScratchFolder() + "/netnode.tab";
  state().started = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::int32_t Code = Data[0];
  const auto K = static_cast<std::int8_t>(Data[1]);
  const std::size_t Words = K > 0 ? static_cast<std::size_t>(K) : 0;
  if (Size < 2 + 2 * Words) return 0;
  const std::uint8_t* Body = Data + 2 + 2 * Words;
  const std::size_t BodySize = Size - 2 - 2 * Words;
  if (BodySize > 0xFFFF || StartsWork(Code, Body, BodySize)) return 0;

  state().table = std::make_unique<device_table>(4);
  key16 Key{};
  state().table->add_or_update(7, Key, 0, nullptr);
  netnode_device& D = *state().table->find(7);
  derive_key_block(Key, D.session_key_block);
  D.registered = 1;
  D.in_session = 1;
  D.numbered = 1;

  buffer_pool& Pool = *buffers();
  const std::size_t FreeBefore = Pool.free_count();

  // The block as the runtime makes it.
  auto* Request = static_cast<rcb*>(std::calloc(1, sizeof(rcb)));
  Request->cmd = Code;
  Request->addr = static_cast<std::int16_t*>(std::malloc((Words + 1) * 2));
  Request->addr[0] = K;
  for (std::size_t i = 0; i < Words; ++i)
    Request->addr[i + 1] = static_cast<std::int16_t>(Data[2 + 2 * i] | Data[3 + 2 * i] << 8);
  if (BodySize > 0) {
    Request->data = static_cast<std::uint8_t*>(std::malloc(BodySize));
    std::memcpy(Request->data, Body, BodySize);
  }
  Request->data_size = static_cast<std::int32_t>(BodySize);

  const std::int32_t Result = netnode_dioc(Request);
  if (Result != 0) complete_rcb(Request, Result);

  // What was queued goes out or is given up: commands to the device, then every request
  // still held is answered as a stop answers it.
  command_pass();
  while (pkt_buf* B = Pool.take_full()) Pool.give_back(B);
  complete_udata_queue(D, 133);
  reset_request_lists();
  state().table.reset();
  Check(req_count() == 0, "a request record left behind");
  Check(Pool.free_count() == FreeBefore, "a packet buffer lost");
  return 0;
}
