// xapi requests from a host connection, as the packet intake hands them over. Input: a
// sequence of packets, each a 16-bit little-endian length and the bytes. mx 1 answers with
// as many bytes as its first two data bytes ask (more than the block holds, too); mx 2 fails.
// Invariants: every reply is its 12-byte header plus the length it states, at most 1,012
// data bytes, with the tag and mx number of a request that was taken; every taken request
// gets one reply; nothing reads or writes outside the request block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/xapi_service.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using qardoa::fuzz::Check;

namespace {

int32_t SizedReplyMx(void* Data, int32_t Length) {
  auto* p = static_cast<std::uint8_t*>(Data);
  std::uint32_t sum = 0;
  for (int32_t i = 0; i < Length; ++i) sum += p[i];  // reads every byte it was promised
  const int32_t wanted = Length >= 2 ? get_le16(p) : static_cast<int32_t>(sum & 0xFF);
  std::memset(p, 0x5A, static_cast<std::size_t>(std::min<int32_t>(wanted, xapi_max_data)));
  return wanted;
}

int32_t FailingMx(void*, int32_t) { return -7; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  create_mx(1, nullptr, SizedReplyMx);
  create_mx(2, nullptr, FailingMx);
  if (init_xapi() != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static test::fake_net_driver net;
  if (net_init() != 0) std::abort();
  const int32_t port = net.connect();
  Check(port > 0, "no port for the connection");

  std::multimap<std::pair<std::uint32_t, std::uint32_t>, int> taken;  // tag and mx
  std::size_t at = 0;
  while (Size - at >= 2) {
    std::size_t length = Data[at] | (Data[at + 1] << 8);
    at += 2;
    length = std::min(length, Size - at);
    const std::vector<std::uint8_t> packet(Data + at, Data + at + length);
    at += length;
    if (net.receive(port, packet_type_xapi, packet) == 0)
      taken.emplace(std::make_pair(get_le32(packet.data()), get_le32(packet.data() + 4)), 0);
  }
  Check(net.wait_sent(taken.size()), "a taken request got no reply");
  const auto sent = net.take_sent();
  Check(sent.size() == taken.size(), "more replies than requests");
  for (const test::sent_packet& p : sent) {
    Check(p.type == packet_type_xapi && p.port == port, "a reply of another type or port");
    Check(p.bytes.size() >= xapi_header_size, "a reply shorter than its header");
    const std::uint32_t n = get_le32(p.bytes.data() + 8);
    Check(n <= xapi_max_data, "a reply beyond the request block");
    Check(p.bytes.size() == xapi_header_size + n, "a reply with a wrong data length");
    const auto match = taken.find({get_le32(p.bytes.data()), get_le32(p.bytes.data() + 4)});
    Check(match != taken.end(), "a reply to no request");
    taken.erase(match);
  }
  net_exit();
  return 0;
}
