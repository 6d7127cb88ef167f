#include "devcore/netnode/packet_format.h"

#include <arpa/inet.h>

#include <cstring>

#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/random_bytes.h"

namespace qardoa::devcore::netnode {
namespace {

bool debug_bit(uint32_t bit) { return (state().settings.debug & bit) != 0; }

int32_t queue_and_wake(pkt_buf* buf) {
  buffer_pool* pool = buffers();
  if (!pool) return -1;
  const int32_t r = pool->queue_for_sending(buf);
  wake_transmitter();
  return r;
}

void random_seed(uint8_t* packet) {
  for (std::size_t i = 0; i < 8; ++i) packet[i] = random_byte();
}

}  // namespace

uint16_t le16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void store_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void store_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t send_pkt(pkt_buf* buf, uint16_t type, uint32_t length) {
  if (!buf || !buf->device) {
    nn_log("send_pkt(): device not set in buffer\n");
    return -1;
  }
  netnode_device& d = *buf->device;
  const bool session = (type & type_session_keyed) && d.registered != 0;
  const key_block64& keys = session ? d.session_key_block : d.key_block;
  const uint64_t counter = d.tx_counter.fetch_add(1) + 1;
  if (buf->capacity >= pkt_head_size)
    store_le32(buf->data + pkt_off_counter, mix_counter(static_cast<uint32_t>(counter)));
  return build_packet(buf, static_cast<uint32_t>(d.id), keys, type, length);
}

int32_t build_packet(pkt_buf* buf, uint32_t device_id, const key_block64& keys, uint16_t type,
                     uint32_t length) {
  if (!buf) return -1;
  // The payload and its MAC must fit the buffer and the 16-bit length field.
  if (length > 0xFFFF || buf->capacity < pkt_protected_extra ||
      length > buf->capacity - pkt_protected_extra) {
    nn_log("send_pkt(): payload too long (%u)\n", static_cast<unsigned>(length));
    return -1;
  }
  uint8_t* p = buf->data;
  store_le32(p + pkt_off_id, device_id);
  store_le16(p + pkt_off_protocol, proto_protected);
  store_le16(p + pkt_off_type, type);
  p[pkt_off_random] = random_byte();
  p[pkt_off_random + 1] = random_byte();
  store_le16(p + pkt_off_length, static_cast<uint16_t>(length));
  if (debug_bit(debug_packet_dumps)) log_hex_block("tx pkt", p + pkt_off_id, 16 + length);

  const std::size_t end = pkt_head_size + length;
  packet_mac(p + pkt_off_id, end - pkt_off_id, p + end, keys.data() + kb_server_mac);
  if (length > 0) cfb_encrypt(p + pkt_head_size, length, keys.data() + kb_server_cipher, p + pkt_off_id);
  random_seed(p);
  buf->length = static_cast<uint32_t>(end + mac_size);
  scramble(p, buf->length);
  if (debug_bit(debug_udp_dumps)) log_hex_block("tx udp", p, buf->length);
  return queue_and_wake(buf);
}

int32_t build_light_packet(pkt_buf* buf, uint32_t length) {
  if (!buf) return -1;
  if (length > 0xFFFF || buf->capacity < pkt_head_size || length > buf->capacity - pkt_head_size) {
    nn_log("send_pkt(): payload too long (%u)\n", static_cast<unsigned>(length));
    return -1;
  }
  uint8_t* p = buf->data;
  store_le16(p + pkt_off_length, static_cast<uint16_t>(length));
  p[pkt_off_random] = random_byte();
  p[pkt_off_random + 1] = random_byte();
  random_seed(p);
  buf->length = static_cast<uint32_t>(pkt_head_size + length);
  scramble(p, buf->length);
  return queue_and_wake(buf);
}

open_step open_packet_head(pkt_buf& buf) {
  const std::size_t total = std::min<std::size_t>(buf.length, buf.capacity);
  uint8_t* p = buf.data;
  if (total < pkt_head_size) {
    nn_log("packet too small\n");
    return open_step::drop;
  }
  scramble(p, total);
  if (debug_bit(debug_packet_dumps)) log_hex_block("rx pkt", p + pkt_off_id, total - pkt_off_id);

  if (le16_at(p + pkt_off_protocol) == proto_echo) {
    nn_log("[DW ECHO %s:%u]\n", dotted(buf.peer.sin_addr.s_addr).c_str(),
           static_cast<unsigned>(ntohs(buf.peer.sin_port)));
    if (le16_at(p + pkt_off_type) != 0) return open_step::drop;
    return build_light_packet(&buf, static_cast<uint32_t>(total - pkt_head_size)) == 0
               ? open_step::echoed
               : open_step::drop;
  }
  const std::size_t length = le16_at(p + pkt_off_length);
  if (total < length + pkt_head_size) {
    nn_log("packet size invalid: %04x %04x\n", static_cast<unsigned>(total),
           static_cast<unsigned>(length));
    return open_step::drop;
  }
  return open_step::go_on;
}

bool open_packet_body(pkt_buf& buf, const key_block64& keys) {
  const std::size_t total = std::min<std::size_t>(buf.length, buf.capacity);
  uint8_t* p = buf.data;
  const std::size_t length = le16_at(p + pkt_off_length);
  const uint32_t id = le32_at(p + pkt_off_id);
  // The head checks let through totals of 24 and more; below 32 there is no
  // room for a payload, and the MAC then covers what precedes the last 8.
  if (total != length + pkt_protected_extra)
    nn_log("packet size mismatch: %d/%d (id=%lu)\n", static_cast<int>(length),
           static_cast<int>(total) - static_cast<int>(pkt_protected_extra),
           static_cast<unsigned long>(id));
  if (total > pkt_protected_extra)
    cfb_decrypt(p + pkt_head_size, total - pkt_protected_extra, keys.data() + kb_device_cipher,
                p + pkt_off_id);
  if (debug_bit(debug_udp_dumps) && total > pkt_head_size)
    log_hex_block("rx dec", p + pkt_head_size, total - pkt_head_size);
  uint8_t mac[mac_size];
  packet_mac(p + pkt_off_id, total - mac_size - pkt_off_id, mac, keys.data() + kb_device_mac);
  if (std::memcmp(mac, p + total - mac_size, mac_size) != 0) {
    nn_log("mac invalid (id %lu)\n", static_cast<unsigned long>(id));
    return false;
  }
  return true;
}

bool factory_keys(uint32_t factory_id, key16& key, key_block64& block) {
  const std::optional<key16> master = state().master_key();
  if (!master) {
    nn_log("netnode: no master key, factory id %08x refused\n", static_cast<unsigned>(factory_id));
    return false;
  }
  key = derive_key(*master, factory_id);
  derive_key_block(key, block);
  return true;
}

}  // namespace qardoa::devcore::netnode
