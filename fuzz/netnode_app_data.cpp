// What an admitted session packet of an IP device carries, handed to the netnode plug-in's
// readers with a host connected: the DATA tag walk (messages, acknowledgements, DIOC
// messages, time tags) or a UDATA record, and the application message parser. Input: one byte
// choosing the reader (0 DATA, 1 UDATA, 2 the parser alone), then the packet from its session
// head on, without the MAC.
// Invariants: a parsed message lies inside its bytes; a reader keeps or queues the buffer it is
// given and no buffer is lost to the pool.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/netnode/application_data.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/requests.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  if (init_buffers(0, 0) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint8_t reader = Data[0] % 3;
  ++Data;
  --Size;

  if (reader == 2) {
    const app_message m = parse_app_msg(Data, Size);
    if (m.valid && m.length > 0)
      Check(m.data >= Data && m.data + m.length <= Data + Size, "a message's data outside its bytes");
    return 0;
  }

  static test::fake_net_driver net;
  if (net_init() != 0) std::abort();
  hmsg_use_manual_ticks(true);
  init_hmsg();
  const int32_t port = net.connect();
  Check(port > 0, "no port for the connection");
  set_port_option(port, port_option_hmsg_capable, 1);

  // A registered device in session, fresh for every input.
  state().table = std::make_unique<device_table>(4);
  key16 key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x10 + i);
  state().table->add_or_update(7, key, 0, nullptr);
  netnode_device& d = *state().table->find(7);
  d.session_key = key;
  derive_key_block(d.session_key, d.session_key_block);
  d.registered = 1;
  d.in_session = 1;
  d.session_id = 0x11223344u;

  buffer_pool& pool = *buffers();
  const std::size_t freeBefore = pool.free_count();
  pkt_buf* buf = pool.take();
  Check(buf != nullptr, "no free buffer");
  const std::size_t body = std::min<std::size_t>(Size, buf->capacity - pkt_head_size - mac_size);
  std::memset(buf->data, 0, pkt_head_size);
  store_le32(buf->data + pkt_off_id, 7);
  store_le16(buf->data + pkt_off_protocol, proto_protected);
  store_le16(buf->data + pkt_off_type, reader == 0 ? packet_type_data : packet_type_udata);
  store_le16(buf->data + pkt_off_length, static_cast<std::uint16_t>(body));
  if (body > 0) std::memcpy(buf->data + pkt_head_size, Data, body);
  std::memset(buf->data + pkt_head_size + body, 0, mac_size);
  buf->length = static_cast<std::uint32_t>(pkt_head_size + body + mac_size);
  buf->device = &d;

  const bool queued = reader == 0 ? receive_data(d, *buf) : receive_udata(d, *buf);
  if (queued) {
    pkt_buf* sent = pool.take_full();
    Check(sent == buf, "the queued buffer is not the received one");
  }
  pool.give_back(buf);
  Check(pool.free_count() == freeBefore && pool.full_count() == 0, "a buffer lost to the pool");

  hmsg_tick();
  exit_hmsg();
  net_exit();
  net.take_sent();
  reset_hmsg_state();
  state().table.reset();
  return 0;
}
