// Packets from a device connection entering the runtime's intake, as a network driver
// hands them over: runtime and port information requests, DIOC requests, confirmations
// and options of the host-message layer. Input: a sequence of packets, each one byte of
// type (0-7), a 16-bit little-endian length and the bytes.
// Invariants: every DIOC response sent carries its own length, which is 10 + its data length;
// the port table and the host-message layer survive any packet.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/bip/le_bytes.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using qardoa::fuzz::Check;

namespace {

void CheckAnswers(test::fake_net_driver& Net) {
  for (const test::sent_packet& p : Net.take_sent()) {
    // Host messages (sub-code 3) leave their 8-byte tag out of the length.
    if (p.type != packet_type_dioc || p.bytes.size() < dioc_header_size ||
        get_le16(p.bytes.data() + 2) != dioc_response)
      continue;
    Check(get_le16(p.bytes.data()) == (p.bytes.size() & 0xFFFF), "a DIOC response with a wrong length");
    Check(p.bytes.size() == dioc_response_header_size + get_le16(p.bytes.data() + 8),
          "a DIOC response with a wrong data length");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static test::fake_net_driver net;
  if (net_init() != 0) std::abort();
  hmsg_use_manual_ticks(true);
  init_hmsg();
  const int32_t port = net.connect();
  Check(port > 0, "no port for the connection");
  set_port_option(port, port_option_hmsg_capable, 1);
  // A queued host message, so that confirmations and options meet a real queue.
  const std::int16_t address[] = {1, 7};
  receive_hmsg(address, "fuzz", 4);

  std::size_t at = 0;
  while (Size - at >= 3) {
    const int32_t type = Data[at] & 7;
    std::size_t length = Data[at + 1] | (Data[at + 2] << 8);
    at += 3;
    length = std::min(length, Size - at);
    const std::vector<std::uint8_t> packet(Data + at, Data + at + length);
    at += length;
    net.receive(port, type, packet);
    hmsg_tick();
    CheckAnswers(net);
  }
  exit_hmsg();
  net_exit();
  net.take_sent();
  reset_hmsg_state();
  return 0;
}
