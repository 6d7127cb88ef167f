// What ravix.so reads of the runtime's DIOC packets: responses to device requests and
// host messages. Input: one packet as it arrives in a frame's payload.
// Invariants: a decoded packet lies within the input; a host message keeps at most 22
// address words and its count as sent; a response's data is exactly its length field.
#include <cstdint>
#include <cstring>

#include "devcore/bip/le_bytes.h"
#include "fuzz/fuzz_support.h"
#include "platform/ravix/runtime_packets.h"

namespace ravix = qardoa::ravix;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const auto subcode = ravix::dioc_subcode(Data, Size);
  if (!subcode) return 0;
  const std::size_t total = qardoa::devcore::get_le16(Data);
  Check(total <= Size, "length field within the packet");
  if (const auto r = ravix::decode_response(Data, Size)) {
    Check(r->data.size() + 10 == total, "response data is its length");
    Check(r->status >= -32768 && r->status <= 32767, "status from 16 bits");
    if (!r->data.empty()) Check(std::memcmp(r->data.data(), Data + 10, r->data.size()) == 0, "response bytes");
  }
  if (const auto m = ravix::decode_host_message(Data, Size)) {
    Check(m->data.size() + 8 + 2 + 2 * std::size_t{m->address_count} == total, "message lengths agree");
    Check(total + 8 <= Size, "tag within the packet");
    Check(std::memcmp(m->tag, Data + total, 8) == 0, "tag after the message");
  }
  return 0;
}
