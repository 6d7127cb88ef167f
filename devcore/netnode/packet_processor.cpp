#include "devcore/netnode/packet_processor.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devcore/core/host_messages.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_log.h"
#include "devcore/netnode/application_data.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/random_bytes.h"
#include "devcore/netnode/supervision_timer.h"
#include "devcore/netnode/udp_servers.h"
#include "devcore/netnode/update_protocol.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr uint8_t kPing = 0x20, kPingReply = 0x21, kProvisioning = 0x22, kNotRegistered = 0x31,
                  kRreq = 0x32, kRegistrationReply = 0x33, kNotInSession = 0x41, kSreq = 0x42,
                  kSack = 0x43, kSessionRefused = 0x44;
constexpr uint16_t kFirstSessionType = 0x45;
constexpr uint16_t kTypeData = 0x45, kTypeUdata = 0x49, kTypeSval = 0x4B;
constexpr std::size_t kRandomSize = 16;
constexpr std::size_t kSerialMax = 8;
constexpr uint32_t kPingChallengeKey = 5;
constexpr uint32_t kFlagServerId = 0x10000, kFlagNoUplink = 0x20000, kFlagLinkoff = 0x40000,
                   kFlagEcho = 0x100000, kFlagConfig = 0x200000;

struct processor {
  buffer_queue rx;
  wake_signal wake;
  std::atomic<bool> running{false};
  std::thread thread;
};

processor& shared_processor() {
  static processor p;
  return p;
}



std::size_t total_of(const pkt_buf& buf) { return std::min<std::size_t>(buf.length, buf.capacity); }

// The payload as the received total decides it.
std::size_t payload_length(const pkt_buf& buf) {
  const std::size_t total = total_of(buf);
  return total > pkt_protected_extra ? total - pkt_protected_extra : 0;
}

uint8_t* payload(pkt_buf& buf) { return buf.data + pkt_head_size; }

bool answer(pkt_buf& buf, netnode_device& d, uint16_t type, uint32_t length) {
  buf.device = &d;
  return send_pkt(&buf, type, length) == 0;
}

const char* type_name(uint16_t w, char (&other)[16]) {
  switch (w & 0xFF) {
    case kRreq: return "RREQ";
    case kSreq: return "SREQ";
    case kPing: return "PING";
    default: break;
  }
  switch (w) {
    case 0x45: return "DATA";
    case 0x47: return "BL";
    case 0x49: return "UDATA";
    case 0x4B: return "SVAL";
    case 0x55: return "UPD";
    default: break;
  }
  std::snprintf(other, sizeof other, "TYPE%d", w);
  return other;
}

void trace_delay(pkt_buf& buf, uint64_t delay) {
  nn_log("proc buf %p delay %ld\n", static_cast<void*>(&buf), static_cast<long>(delay));
  const uint64_t s = (delay + 500) / 1000;
  if (s < 1) return;
  const std::string bar = s < 40 ? std::string(s, '*') : std::string(38, '*') + ">";
  nn_log("DELAY %s\n", bar.c_str());
}

// The MAC of a copy, so that the buffer stays as received.
bool mac_valid(const pkt_buf& buf, const key_block64& keys) {
  thread_local std::vector<uint8_t> scratch;
  scratch.assign(buf.data, buf.data + total_of(buf));
  pkt_buf copy = buf;
  copy.data = scratch.data();
  copy.capacity = static_cast<uint32_t>(scratch.size());
  return open_packet_body(copy, keys);
}

uint32_t candidate_count(device_table& table) {
  uint32_t n = 0;
  table.for_each([&n](netnode_device& d) { n += d.candidate != 0 ? 1 : 0; });
  return n;
}

// A factory identifier: provisioning when a configured device carries its
// hardware address suffix, else a candidate record. The request must carry a
// valid MAC under the factory keys first. The device, or none when the
// buffer was answered or is to be dropped; answered tells which.
netnode_device* factory_device(pkt_buf& buf, uint32_t id, bool& answered) {
  answered = false;
  device_table& table = *state().table;
  key16 key{};
  key_block64 keys{};
  if (!factory_keys(id, key, keys)) return nullptr;
  if (le16_at(buf.data + pkt_off_protocol) == proto_update ||
      le16_at(buf.data + pkt_off_protocol) == proto_reserved || !mac_valid(buf, keys)) {
    nn_log("factory id %08x: request refused\n", static_cast<unsigned>(id));
    return nullptr;
  }
  const uint32_t suffix = id & 0xFFFFFF;
  netnode_device* configured = nullptr;
  {
    std::lock_guard guard(table.lock());
    table.for_each([&](netnode_device& d) {
      if (configured || (d.id & factory_id_bit)) return;
      const uint32_t hw = static_cast<uint32_t>(d.hwaddr[3]) << 16 |
                          static_cast<uint32_t>(d.hwaddr[4]) << 8 | d.hwaddr[5];
      if (hw == suffix) configured = &d;
    });
  }
  if (configured) {
    uint8_t* p = payload(buf);
    store_le32(p, static_cast<uint32_t>(configured->id));
    std::memcpy(p + 4, configured->key.data(), configured->key.size());
    store_le32(p + 20, static_cast<uint32_t>(configured->period));
    buf.device = configured;
    answered = build_packet(&buf, id, keys, kProvisioning, 24) == 0;
    return nullptr;
  }
  if (candidate_count(table) >= state().settings.max_candidates) {
    nn_log("factory id %08x: candidate limit %u reached\n", static_cast<unsigned>(id),
           state().settings.max_candidates);
    return nullptr;
  }
  if (table.add_or_update(id, key, 0, nullptr) != device_added) {
    nn_log("factory id %08x: no free device record\n", static_cast<unsigned>(id));
    return nullptr;
  }
  netnode_device* d = table.find(id);
  if (d) d->candidate = 1;
  return d;
}

void save_registration(netnode_device& d) {
  key_record r;
  r.session_key = d.session_key;
  r.serial = d.serial;
  r.address = d.peer_address;
  r.port = d.peer_port;
  if (const int32_t e = state().keys.save_record(d.id, r); e != 0) nn_log("save_fram() error %d\n", e);
}

bool registration(netnode_device& d, pkt_buf& buf) {
  const std::size_t length = payload_length(buf);
  uint8_t* p = payload(buf);
  if (length < kRandomSize) {
    nn_log("netnode: dev %d: rreq too short (%d)\n", static_cast<int>(d.id), static_cast<int>(length));
    return false;
  }
  const std::size_t n = std::min(length - kRandomSize, kSerialMax);
  const uint32_t old_length = d.serial_len;
  if (n != old_length || std::memcmp(d.serial.data(), p + kRandomSize, n) != 0) {
    nn_log("netnode: dev %d: serial number change\n", static_cast<int>(d.id));
    log_hex_line("old", d.serial.data(), std::min<std::size_t>(old_length, kSerialMax));
    log_hex_line("new", p + kRandomSize, n);
    d.serial.fill(0);
    std::memcpy(d.serial.data(), p + kRandomSize, n);
    d.serial_len = static_cast<uint32_t>(n);
    if (old_length != 0) serial_change_report(d);
  }
  std::memcpy(d.device_random.data(), p, kRandomSize);
  for (uint8_t& b : d.server_random) b = random_byte();
  std::memcpy(p, d.server_random.data(), kRandomSize);
  std::memcpy(p + kRandomSize, state().server_id.data(), kRandomSize);
  const bool sent = answer(buf, d, kRegistrationReply, 32);
  aes128_encrypt_block(d.server_random.data(), d.device_random.data(), d.session_key.data());
  derive_key_block(d.session_key, d.session_key_block);
  d.registered = 1;
  save_registration(d);
  return sent;
}

bool session_request(netnode_device& d, pkt_buf& buf, uint16_t w, uint64_t t) {
  const uint8_t f = static_cast<uint8_t>(w >> 8);
  if (d.in_session && t - d.last_sreq_at < d.period * 1000 / 4) d.quick_sreq = d.quick_sreq + 1;
  d.sreq = d.sreq + 1;
  d.last_sreq_at = t;
  if (!d.registered) {
    nn_log("netnode: dev %ld no registration and sending sreq!\n", static_cast<long>(d.id));
    return answer(buf, d, kNotRegistered, 0);
  }
  if (payload_length(buf) < 4) {
    nn_log("netnode: dev %ld sreq too short\n", static_cast<long>(d.id));
    return false;
  }
  uint8_t mode = 2;
  bool accept = false;
  if (!(f & 1)) {
    d.ext_session = 0;
    if (d.in_session) {
      mode = 3;
      d.numbered = 1;
      accept = effective_uplink();
    } else {
      accept = canreceivemessages() != 0;
    }
  } else {
    d.ext_session = 1;
    if (f & 2) {
      if (!d.in_session) return answer(buf, d, kSessionRefused, 0);
      mode = 3;
    }
    if (f & 0x0C) mode = static_cast<uint8_t>(mode & ~2);
    accept = (mode & 1) ? effective_uplink() : canreceivemessages() != 0;
  }
  if (!accept) return answer(buf, d, kSessionRefused, 0);

  const uint32_t sender = buf.peer.sin_addr.s_addr;
  if (!state().settings.no_addr_reports && ((sender ^ d.peer_address) & 0xFF) != 0) {
    netnode_device moved;
    moved.id = d.id;
    moved.peer_address = sender;
    moved.peer_port = ntohs(buf.peer.sin_port);
    send_address_change(moved);
  }
  d.last_server = buf.server;
  d.peer_address = sender;
  d.peer_port = ntohs(buf.peer.sin_port);
  uint32_t sid = 0;
  for (int i = 0; i < 4; ++i) sid |= static_cast<uint32_t>(random_byte()) << (8 * i);
  d.session_id = sid;
  d.rx_number = static_cast<uint16_t>((random_byte() | random_byte() << 8) & 0x7FFF);
  d.tx_number = static_cast<uint16_t>((random_byte() | random_byte() << 8) & 0x7FFF);
  d.session_since = now_ms();
  if (f & 0x10) {
    mode |= 4;
    d.session_mode = mode;
  } else {
    d.session_mode = mode;
    session_start(d);
  }

  uint8_t* p = payload(buf);
  uint8_t challenge[4];
  std::memcpy(challenge, p, 4);
  store_le32(p, d.session_id);
  store_le32(p + 4, static_cast<uint32_t>(d.period));
  store_le16(p + 8, d.tx_number);
  store_le16(p + 10, d.rx_number);
  std::memcpy(p + 12, challenge, 4);
  uint32_t length = 16;
  uint16_t type = kSack;
  if (d.ext_session) {
    encode_rt_datetime(rt_datetime_from(wall_now()), p + 16);
    length = 24;
    type = (mode & 4) ? 0x1443 : 0x0443;
  }
  if (state().settings.verbosity > 1)
    nn_log("device %d SACK SESSION %08x sec %d sn %04x rn %04x\n", static_cast<int>(d.id),
           static_cast<unsigned>(d.session_id), static_cast<int>(d.period),
           static_cast<unsigned>(d.tx_number), static_cast<unsigned>(d.rx_number));
  if (buf.server) {
    buf.server->report_pending = 1;
    buf.server->last_activity = wall_now().seconds;
  }
  return answer(buf, d, type, length);
}

// Texts of the device information: four zero-terminated texts that must end
// inside the block; false when one does not.
bool read_texts(const uint8_t* at, std::size_t room, std::array<std::string, 4>& texts,
                std::size_t& used) {
  used = 0;
  for (std::string& t : texts) {
    const void* end = std::memchr(at + used, 0, room - used);
    if (!end) return false;
    const std::size_t n = static_cast<const uint8_t*>(end) - (at + used);
    t.assign(reinterpret_cast<const char*>(at + used), n);
    used += n + 1;
  }
  return true;
}

template <std::size_t N>
void store_text(std::array<char, N>& out, const std::string& text) {
  out.fill(0);
  std::memcpy(out.data(), text.data(), std::min(text.size(), N));
}

bool ping(netnode_device& d, pkt_buf& buf) {
  const std::size_t length = payload_length(buf);
  uint8_t* p = payload(buf);
  uint8_t in[36] = {};
  std::memcpy(in, p, std::min<std::size_t>(length, 20));
  const bool changed = length > 19 && le32_at(in + 16) != d.conf_version;
  const uint32_t flags = le32_at(in + 4);
  if (flags & kFlagConfig) d.conf_version = le32_at(in + 16);
  if (flags & kFlagConfig && length >= 20 + 15) {
    const uint8_t* info = p + 20;
    std::array<std::string, 4> texts;
    std::size_t used = 0;
    if (read_texts(info + 14, length - 20 - 14, texts, used) && used + 14 <= length - 20) {
      d.info1 = le32_at(info);
      d.info2 = le32_at(info + 4);
      std::memcpy(d.hwaddr.data(), info + 8, 6);
      store_text(d.text1, texts[0]);
      store_text(d.text2, texts[1]);
      store_text(d.text3, texts[2]);
      store_text(d.text4, texts[3]);
      if (d.candidate == 1 && send_candidate(d) == 0) d.candidate = 2;
    }
  }
  uint32_t out_flags = 0;
  uint32_t out_length = 20;
  uint8_t out[36] = {};
  std::memcpy(out, in, 4);
  std::memcpy(out + 16, in + 16, 4);
  if (flags & kFlagServerId) {
    std::memcpy(out + 20, state().server_id.data(), 16);
    out_flags = kFlagServerId;
    if (!effective_uplink()) out_flags |= kFlagNoUplink;
    if (linkoff_active()) out_flags |= kFlagLinkoff;
    out_length = 36;
  }
  out_flags |= flags & kFlagEcho;
  if (changed) out_flags |= kFlagConfig;
  store_le32(out + 4, out_flags);
  out[4] = d.registered ? (d.in_session ? 2 : 1) : 0;
  if (d.registered) {
    const key16 k5 = derive_key(d.key, kPingChallengeKey);
    uint8_t input[32];
    std::memcpy(input, out, 8);
    std::memcpy(input + 8, d.session_key.data(), 16);
    std::memcpy(input + 24, in + 8, 8);
    packet_mac(input, sizeof input, out + 8, k5.data());
  }
  std::memcpy(p, out, out_length);
  return answer(buf, d, kPingReply, out_length);
}

bool session_packet(netnode_device& d, pkt_buf& buf, uint16_t w) {
  if (!d.registered) {
    nn_log("netnode: dev %ld not registered and sending data!\n", static_cast<long>(d.id));
    return answer(buf, d, kNotRegistered, 0);
  }
  if (!d.in_session && !(w == kTypeSval && (d.session_mode & 4))) {
    nn_log("netnode: dev %ld not in session and sending data!\n", static_cast<long>(d.id));
    return answer(buf, d, kNotInSession, 0);
  }
  address_change(d, buf);
  address_change(d, buf);
  const uint8_t* p = payload(buf);
  if (payload_length(buf) < 8) {
    nn_log("netnode: dev %ld session head missing\n", static_cast<long>(d.id));
    return false;
  }
  const uint32_t sid = le32_at(p);
  if (sid != d.session_id) {
    nn_log("netnode: PKT SID EXPECTED %08x RECEIVED %08x\n", static_cast<unsigned>(d.session_id),
           static_cast<unsigned>(sid));
    return false;
  }
  const uint16_t sn = le16_at(p + 4);
  if (sn < d.rx_number) {
    nn_log("netnode: PKT NUM EXPECTED %08x RECEIVED %08x\n", static_cast<unsigned>(d.rx_number),
           static_cast<unsigned>(sn));
    return false;
  }
  d.rx_number = sn;
  if (state().settings.verbosity > 1) {
    nn_log("netnode: dev %ld rx sid %08lX rn %04X sn %04X\n", static_cast<long>(d.id),
           static_cast<unsigned long>(sid), le16_at(p + 6), sn);
    const std::size_t total = total_of(buf);
    log_hex_line("rx", p + 8, total > 40 ? total - 40 : 0);
  }
  switch (w) {
    case kTypeData: return receive_data(d, buf);
    case kTypeUdata: return receive_udata(d, buf);
    case kTypeSval: receive_sval(d); return false;
    default:
      nn_log("pkt type %02x find_handler(): %p\n", static_cast<unsigned>(w),
             static_cast<void*>(nullptr));
      return false;
  }
}

// Result of one packet: whether it was processed (the server's receive time
// moves), and whether the buffer went to the transmit queue.
struct outcome {
  bool processed = false;
  bool queued = false;
};

outcome open_and_answer(pkt_buf& buf, uint64_t t) {
  if (state().settings.debug & debug_udp_dumps) log_hex_block("rx udp", buf.data, total_of(buf));
  switch (open_packet_head(buf)) {
    case open_step::drop: return {};
    case open_step::echoed: return {true, true};
    case open_step::go_on: break;
  }
  device_table* table = state().table.get();
  if (!table) return {};
  const uint32_t id = lookup_identifier(le32_at(buf.data + pkt_off_id));
  netnode_device* d = table->find(id);
  if (!d && !(id & factory_id_bit)) {
    log_printf(0, nullptr, "device %d unknown (%s)\n", static_cast<int>(id),
               dotted(buf.peer.sin_addr.s_addr).c_str());
    return {};
  }
  if (!d) {
    bool answered = false;
    d = factory_device(buf, id, answered);
    if (!d) return {answered, answered};
  }
  d->rx_bytes.fetch_add(total_of(buf));
  buf.device = d;
  const uint16_t protocol = le16_at(buf.data + pkt_off_protocol);
  if (protocol == proto_update) {
    const bool kept = update_handler(&buf) == 0;
    return {kept, kept};
  }
  if (protocol == proto_reserved) return {true, false};

  const uint16_t w = le16_at(buf.data + pkt_off_type);
  const key_block64* keys = &d->key_block;
  bool keyed_by_device = false;
  if (w != kPing && (w & type_session_keyed)) {
    if (!d->registered) return {true, answer(buf, *d, kNotRegistered, 0)};
    keys = &d->session_key_block;
  } else if (w != kPing) {
    keyed_by_device = true;
  }
  if (!open_packet_body(buf, *keys)) return {};
  // Only an authenticated packet may take a device's registration away.
  if (keyed_by_device && d->registered) {
    d->registered = 0;
    nn_log("device %d unexpectedly lost registration\n", static_cast<int>(d->id));
    if (d->in_session) {
      d->lost = 1;
      d->lost_at = t;
      nn_log("device %d also lost session\n", static_cast<int>(d->id));
    }
  }
  if (state().settings.verbosity > 0) {
    char other[16];
    nn_log("[%s %lu] %s:%u\n", type_name(w, other), static_cast<unsigned long>(d->id),
           dotted(buf.peer.sin_addr.s_addr).c_str(), static_cast<unsigned>(ntohs(buf.peer.sin_port)));
  }
  switch (w & 0xFF) {
    case kRreq: return {true, registration(*d, buf)};
    case kSreq: return {true, session_request(*d, buf, w, t)};
    case kPing: return {true, ping(*d, buf)};
    default: break;
  }
  if (w < kFirstSessionType) return {true, false};
  return {true, session_packet(*d, buf, w)};
}

void process(pkt_buf* buf, uint64_t t0) {
  counters().processed.fetch_add(1);
  const uint64_t t = now_ms();
  const uint64_t delay = t - buf->received_at;
  plugin_state& s = state();
  if (s.settings.trace_buffers) trace_delay(*buf, delay);
  const uint32_t limit = s.settings.buffermaxdelay;
  outcome o;
  if (limit > 0 && delay >= limit) {
    log_printf(0, nullptr, "buffer %p timeout\n", static_cast<void*>(buf));
  } else {
    o = open_and_answer(*buf, t);
  }
  if (o.processed && buf->server) buf->server->last_rx = t0;
  if (!o.queued)
    if (buffer_pool* pool = buffers()) pool->give_back(buf);
}

}  // namespace

void process_packet(pkt_buf* buf) { process(buf, now_ms()); }

buffer_queue& rx_queue() { return shared_processor().rx; }
wake_signal& processor_wake() { return shared_processor().wake; }

void start_packet_processor() {
  processor& p = shared_processor();
  if (p.thread.joinable()) return;
  p.running = true;
  p.thread = std::thread([&p] {
    for (;;) {
      p.wake.wait(std::chrono::milliseconds(500));
      if (!p.running) return;
      const uint64_t t0 = now_ms();
      unsigned count = 0;
      while (pkt_buf* buf = p.rx.pop()) {
        run_logged("netnode processor", [buf, t0] { process(buf, t0); });
        ++count;
      }
      if (state().settings.trace_buffers && count > 0) {
        const uint64_t ms = now_ms() - t0;
        nn_log("process buffers: %u/%u = %u\n", static_cast<unsigned>(ms), count,
               static_cast<unsigned>(ms / count));
      }
    }
  });
}

void stop_packet_processor() {
  processor& p = shared_processor();
  if (!p.thread.joinable()) {
    nn_log("netnode: stop_receiver(): not running\n");
    return;
  }
  p.running = false;
  p.wake.post();
  p.thread.join();
  nn_log("OS_WAIT_THREAD(): %d\n", 0);
  // Buffers still queued go back to the pool so that none is lost.
  while (pkt_buf* buf = p.rx.pop())
    if (buffer_pool* pool = buffers()) pool->give_back(buf);
}

bool packet_processor_running() { return shared_processor().thread.joinable(); }

}  // namespace qardoa::devcore::netnode
