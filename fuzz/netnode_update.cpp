// The update and file-transfer messages (protocol 0x5501) of an IP device, handed to the
// netnode plug-in's update handler as the packet processor hands them, with a store that holds
// a complete file under update for the device and a download from it. Input: one byte (odd:
// the trailer is spoilt), then the message; the target adds head and CRC trailer.
// Invariants: an answer fits its buffer; a buffer the handler keeps is queued or back in the
// pool, one it leaves is released by the caller, and none is lost.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/update_protocol.h"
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
  const bool spoilt = Data[0] & 1;
  ++Data;
  --Size;
  qardoa::fuzz::NetnodeStore store;
  buffer_pool& pool = *buffers();
  const std::size_t freeBefore = pool.free_count();
  pkt_buf* buf = pool.take();
  Check(buf != nullptr, "no free buffer");
  const std::size_t length = std::min<std::size_t>(Size, buf->capacity - pkt_head_size - 4);
  std::memset(buf->data, 0, pkt_head_size);
  store_le32(buf->data + pkt_off_id, store.device_id());
  store_le16(buf->data + pkt_off_protocol, proto_update);
  store_le16(buf->data + pkt_off_length, static_cast<std::uint16_t>(length + 4));
  std::uint8_t* m = buf->data + pkt_head_size;
  if (length > 0) std::memcpy(m, Data, length);
  store_le32(m + length, crc_register(m, length) ^ (spoilt ? 1u : 0u));
  buf->length = static_cast<std::uint32_t>(pkt_head_size + length + 4);
  buf->device = store.device();
  buf->peer = store.device()->peer();

  if (update_handler(buf) != 0) pool.give_back(buf);
  while (pkt_buf* sent = pool.take_full()) {
    Check(sent->length <= sent->capacity, "an answer beyond its buffer");
    pool.give_back(sent);
  }
  Check(pool.free_count() == freeBefore, "a buffer lost to the pool");
  return 0;
}
