// A UDP datagram from an IP device opened as the netnode plug-in opens it: the head
// (size, unscrambling, the echo probe, the length check), then the body with a known
// device key block (payload cipher and MAC).
// Invariants: the opener reads and writes only the datagram's bytes; an echo probe goes back
// as a queued reply of the probe's own size; a buffer is never lost to the pool.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

namespace {

// The key the seeds are protected with: bytes 0x10 to 0x1F.
key_block64 DeviceKeys() {
  key16 key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x10 + i);
  key_block64 block{};
  derive_key_block(key, block);
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  if (init_buffers(0, 0) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const key_block64 keys = DeviceKeys();
  buffer_pool& pool = *buffers();
  const std::size_t freeBefore = pool.free_count();
  pkt_buf* buf = pool.take();
  Check(buf != nullptr, "no free buffer");
  const std::size_t length = std::min<std::size_t>(Size, buf->capacity);
  if (length > 0) std::memcpy(buf->data, Data, length);
  buf->length = static_cast<std::uint32_t>(length);

  const open_step step = open_packet_head(*buf);
  if (step == open_step::echoed) {
    pkt_buf* reply = pool.take_full();
    Check(reply == buf, "the echo reply is not the probe's buffer");
    Check(reply->length == length, "the echo reply differs in size from the probe");
  } else if (step == open_step::go_on) {
    Check(length >= pkt_head_size + le16_at(buf->data + pkt_off_length), "a short packet let through");
    open_packet_body(*buf, keys);
  }
  pool.give_back(buf);
  Check(pool.free_count() == freeBefore && pool.full_count() == 0, "a buffer lost to the pool");
  return 0;
}
