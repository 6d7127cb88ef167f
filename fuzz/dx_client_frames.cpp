// Bytes a DX client receives from a server, on each of the four cipher methods, in pieces as
// the socket might deliver them. Input: a byte choosing the method (low 2 bits) and the size
// of the pieces (the rest), then the bytes of the connection. Invariants: every packet the
// handlers get is at most 1,024 bytes, lies wholly in readable memory and has a type other
// than 0; after the host closed for a bad frame nothing more is delivered.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devcore/core/dx_client.h"
#include "devcore/core/runtime_log.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using qardoa::fuzz::Check;

namespace {

volatile std::uint32_t gSink = 0;
int gPackets = 0;

void CountPacket(int32_t Event, int32_t, void* Argument) {
  if (Event != dx_event_packet) return;
  const auto* e = static_cast<const dx_event*>(Argument);
  Check(e->type > 0 && e->type <= 0xFFFF, "a keep-alive or bad type delivered");
  Check(e->length >= 0 && e->length <= 1024, "a packet longer than the buffer holds");
  const auto* p = static_cast<const std::uint8_t*>(e->data);
  std::uint32_t sum = 0;
  for (int32_t i = 0; i < e->length; ++i) sum += p[i];
  gSink = gSink + sum;
  ++gPackets;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  DXInstallEventHandler(CountPacket);
  // Host i speaks cipher method i (ids 0, 1, 2, 4) with one key; the client thread never
  // runs, so nothing connects.
  const char* methods[] = {"E0", "E1", "E2", "E4"};
  for (int i = 0; i < 4; ++i) {
    const std::string index = std::to_string(i);
    const char* args[] = {index.c_str(), "127.0.0.1:9", methods[i], "K=c2VlZC1rZXktMDEyMzQ1Ng==",
                          nullptr};
    if (create_host(args) != 0) std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const int32_t host = Data[0] & 3;
  const std::size_t piece = (Data[0] >> 2) + 1;
  bool fresh = true;
  for (std::size_t at = 1; at < Size;) {
    const std::size_t n = std::min(piece, Size - at);
    const int32_t taken = dx_receive_bytes(host, Data + at, n, fresh);
    fresh = false;
    Check(taken >= 0 && static_cast<std::size_t>(taken) <= n, "more bytes taken than given");
    if (static_cast<std::size_t>(taken) < n) {
      // Closed for a bad frame: what follows is never read.
      const int Packets = gPackets;
      Check(DXStatus(host) == 0, "a connected host that stopped taking bytes");
      Check(dx_receive_bytes(host, Data + at, n, false) == 0, "bytes taken after the close");
      Check(gPackets == Packets, "a packet delivered after the close");
      break;
    }
    at += n;
  }
  return 0;
}
