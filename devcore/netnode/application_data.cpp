#include "devcore/netnode/application_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "devcore/core/host_messages.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/rt_clock.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/video_files.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr std::size_t kDataAt = pkt_head_size + session_head_size;
constexpr uint8_t kTagMessage = 1, kTagMessageAck = 2, kTagCommandAck = 4, kTagDioc = 5,
                  kTagTime = 9;
constexpr uint8_t kTypeService = 0xA0, kTypeApplication = 0xA1;
constexpr uint8_t kEventService = 17, kEventShort = 21, kEventFlood = 31;
constexpr uint32_t kFloodValue = 9;
constexpr std::size_t kFloodData = 243;
constexpr uint8_t kRepeatLimit = 10;
constexpr int64_t kRepeatWindowS = 10;
constexpr uint16_t kUdataForward = 0xE106;
constexpr int32_t kForwardPacketType = 0xD106;
constexpr uint8_t kUdataNoAckWanted = 0x01;
constexpr uint8_t kUdataWaiting = 0x40;
constexpr uint8_t kUdataAckDue = 0x08;
constexpr std::size_t kUdataRecordHead = 8;
constexpr uint8_t kResultTemporary = 0x83;
constexpr int kMxUnnumbered = 1;

bool trace_m() { return state().settings.trace_messages; }
bool trace_c() { return state().settings.trace_commands; }


uint8_t next_number(uint8_t n) { return n == 255 ? 2 : static_cast<uint8_t>(n + 1); }

// The data of a session packet: from payload byte 8 to the MAC.
std::size_t data_length(const pkt_buf& buf) {
  const std::size_t total = std::min<std::size_t>(buf.length, buf.capacity);
  return total > kDataAt + mac_size ? total - kDataAt - mac_size : 0;
}

int32_t send_parts(const report_bytes& head, const uint8_t* data, std::size_t length,
                   const uint64_t* tag) {
  const auto address = report_source_address();
  hmsg_part parts[2] = {{head.data(), static_cast<uint32_t>(head.size())},
                        {data, static_cast<uint32_t>(length)}};
  return receive_hmsgxx(address.data(), parts, length > 0 ? 2 : 1, tag);
}

report_bytes message_head(uint32_t id, uint8_t type) {
  report_bytes b{0x12};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id >> (8 * i)));
  b.push_back(0xFF);
  b.push_back(type);
  return b;
}

int32_t send_event(uint32_t id, uint8_t kind, uint32_t value, const uint8_t* data,
                   std::size_t length) {
  return send_parts(device_event_report(id, kind, value, nullptr, 0), data, length, nullptr);
}

struct walk_state {
  bool has_time = false;
  uint64_t time_tag = 0;
};

void deliver_app_message(netnode_device& d, const uint8_t* data, std::size_t n) {
  const app_message m = parse_app_msg(data, n);
  if (!m.valid) return;
  const uint32_t id = static_cast<uint32_t>(d.id);
  if (m.short_form) {
    report_bytes head = device_event_report(id, kEventShort, 0, nullptr, 0);
    head.push_back(0);
    head.push_back(m.code);
    send_parts(head, nullptr, 0, nullptr);
    return;
  }
  const uint32_t value = static_cast<uint32_t>(m.code) | static_cast<uint32_t>(m.qualifier) << 8 |
                         static_cast<uint32_t>(m.zone) << 16;
  send_event(id, m.group, value, m.data, m.length);
}

void deliver_service_info(netnode_device& d, const uint8_t* data, std::size_t n) {
  if (n < 2) return;
  const uint8_t kind = data[0], value = data[1];
  const char* on_off = value == 1 ? "on" : value == 0 ? "off" : "unknown";
  switch (kind) {
    case 1: nn_log("netnode serv msg: mode changed to %d\n", value); break;
    case 2: nn_log("netnode serv msg: switched to %s channel\n", value == 0 ? "main" : "reserved"); break;
    case 3: nn_log("netnode serv msg: retr turned %s\n", on_off); break;
    case 4: nn_log("netnode serv msg: tamper %s\n", on_off); break;
    default: nn_log("netnode serv msg: unknown info %02x%02x\n", kind, value); break;
  }
  send_event(static_cast<uint32_t>(d.id), kEventService, 0, data, n);
}

// The repeat filter: false when the message is not to be delivered.
bool passes_repeat_filter(netnode_device& d, uint8_t type, const uint8_t* data, std::size_t n) {
  const uint32_t crc = crc_register(data, n);
  const int64_t now = wall_now().seconds;
  const bool same = now - static_cast<int64_t>(d.repeat_at.load()) < kRepeatWindowS &&
                    d.repeat_type == type && d.repeat_len == static_cast<uint8_t>(n) &&
                    d.repeat_crc == crc;
  if (!same) {
    d.repeat_at = static_cast<uint64_t>(now);
    d.repeat_crc = crc;
    d.repeat_len = static_cast<uint8_t>(n);
    d.repeat_type = type;
    d.repeat_count = 0;
    return true;
  }
  if (d.repeat_count >= kRepeatLimit) return false;
  d.repeat_count = static_cast<uint8_t>(d.repeat_count + 1);
  if (d.repeat_count < kRepeatLimit) return true;
  send_event(static_cast<uint32_t>(d.id), kEventFlood, kFloodValue, data, std::min(n, kFloodData));
  return false;
}

struct unnumbered_hook {
  uint64_t zero = 0;
  uint64_t device_id = 0;
  uint32_t type = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

void message_tag(netnode_device& d, const uint8_t* tag, std::size_t length, walk_state& w) {
  if (length < 2) {
    nn_log("msg tag too short\n");
    return;
  }
  const uint8_t num = tag[0], type = tag[1];
  const uint8_t* data = tag + 2;
  const std::size_t n = length - 2;
  if (trace_m()) {
    char title[16];
    std::snprintf(title, sizeof title, "msg %02x", type);
    log_hex_line(title, data, n);
  }
  if (num == 0) {
    unnumbered_hook hook{0, d.id, type, data, static_cast<uint32_t>(n)};
    nn_log("hook_unnumbered_msg(): %d\n", invoke_mx(kMxUnnumbered, &hook, sizeof hook));
    return;
  }
  if (canreceivemessages() == 0) return;
  if (d.msg_count == 0) {
    d.msg_first = num;
  } else if (num != d.msg_next) {
    nn_log("netnode: msg num %02x != %02x\n", num, static_cast<unsigned>(d.msg_next));
    return;
  }
  d.msg_next = next_number(num);
  d.msg_count = d.msg_count + 1;

  if (!(num == 1 && d.ext_session == 0)) {
    uint32_t window = d.acked_count;
    if (static_cast<uint32_t>(d.acked_first) + d.acked_count > 255) window += 2;
    if (static_cast<uint8_t>(num - d.acked_first) < window) {
      nn_log("netnode: duplicate msg #%02x ack %02x count %02x\n", num,
             static_cast<unsigned>(d.acked_first), static_cast<unsigned>(d.acked_count));
      if (trace_m()) log_hex_line("      msg", data, n);
      return;
    }
  }
  if (!passes_repeat_filter(d, type, data, n)) return;

  if (type == kTypeService) {
    deliver_service_info(d, data, n);
  } else if (type == kTypeApplication) {
    deliver_app_message(d, data, n);
  } else {
    send_parts(message_head(static_cast<uint32_t>(d.id), type), data, n,
               w.has_time ? &w.time_tag : nullptr);
  }
  w.has_time = false;
}

void command_ack_tag(netnode_device& d, const uint8_t* tag, std::size_t length) {
  if (length < 2) return;
  bool waiting = false;
  {
    std::lock_guard guard(request_lock());
    waiting = !wait_list().empty();
  }
  if (!waiting) {
    nn_log("cmd ack %02x - wait list is empty\n", 0);
    return;
  }
  const uint8_t first = tag[0];
  uint8_t result = tag[1];
  const unsigned count = length == 2 ? 1 : tag[2];
  if (trace_c()) nn_log("cmd ack %02x %02x\n", first, result);
  if (result == kResultTemporary) {
    if (trace_c()) nn_log("temporary: replacing with 00\n");
    result = 0;
  }
  for (unsigned i = 0; i < count; ++i)
    complete_command_ack(d, static_cast<uint8_t>(first + i), result);
}

void dioc_ack(const uint8_t* tag, std::size_t length) {
  if (length < 4) return;
  const uint8_t number = tag[1], result = tag[2];
  if (trace_c()) nn_log("dioc ack %02x %02x\n", number, result);
  req_ptr r;
  {
    std::lock_guard guard(request_lock());
    if (wait_list().empty()) return;
    for (req* w = wait_list().first(); w; w = w->next) {
      if (w->mode != req_dioc || w->cmd_number != number) continue;
      if (!w->rcb) {
        nn_log("req->rcb==0\n");
        continue;
      }
      r = wait_list().unlink(w);
      break;
    }
  }
  if (!r) {
    nn_log("dioc ack %02x missing\n", number);
    return;
  }
  ::rcb* request = r->rcb;
  r.reset();
  const std::size_t reply = length - 4;
  if (reply > 0) {
    request->resp_data = static_cast<uint8_t*>(std::malloc(reply));
    if (!request->resp_data) {
      nn_log("mallocx() error\n");
      answer_rcb(request, 141, 6);
      return;
    }
    std::memcpy(request->resp_data, tag + 3, reply);
    request->resp_size = static_cast<int32_t>(reply);
  }
  answer_rcb(request, result, 6);
}

void dioc_message(netnode_device& d, const uint8_t* tag, std::size_t length) {
  if (length < 3) return;
  const uint8_t number = tag[1], type = tag[2];
  const uint8_t* data = tag + 3;
  const std::size_t n = length - 3;
  if (trace_m()) {
    char title[16];
    std::snprintf(title, sizeof title, "dioc msg %02x", type);
    log_hex_line(title, data, n);
  }
  if (canreceivemessages() == 0) {
    nn_log("netnode dioc: cannot accept msg - can not receive messages\n");
    return;
  }
  const uint8_t st = d.dioc_state;
  if (st == 1) {
    nn_log("netnode dioc: cannot accept msg - previous msg not yet confirmed by user\n");
    return;
  }
  if (st == 0 || (st == 2 && number != d.dioc_number)) {
    const int16_t address[7] = {6,
                                report_source_address()[1],
                                1,
                                static_cast<int16_t>(d.id & 0xFF),
                                static_cast<int16_t>((d.id >> 8) & 0xFF),
                                1,
                                type};
    const hmsg_part part{data, static_cast<uint32_t>(n)};
    const int32_t r = receive_hmsgx(address, &part, 1);
    if (r != 0) {
      nn_log("netnode dioc: cannot accept msg - parse_dioc_msg() returned %d\n", r);
      return;
    }
  }
  d.dioc_number = number;
  d.dioc_state = 1;
}

void dioc_tag(netnode_device& d, const uint8_t* tag, std::size_t length) {
  if (length < 1) return;
  if (tag[0] == 2) dioc_ack(tag, length);
  if (tag[0] == 3) dioc_message(d, tag, length);
}

// Acknowledgements into the same buffer; true when it was sent.
bool send_msg_acks(netnode_device& d, pkt_buf& buf) {
  if (d.in_session == 0) {
    nn_log("netnode send_msg_acks: session flag zero\n");
    return false;
  }
  if (!d.last_server) {
    nn_log("netnode send_msg_acks: dev server = NULL\n");
    return false;
  }
  uint8_t acks[16];
  std::size_t n = 0;
  if (d.msg_count != 0) {
    const uint8_t first = d.msg_first;
    const uint8_t count = static_cast<uint8_t>(d.msg_count & 0xFF);
    for (uint8_t b : {kTagMessageAck, uint8_t{3}, first, uint8_t{0}, count}) acks[n++] = b;
    d.acked_first = first;
    d.acked_count = d.msg_count;
    d.msg_count = 0;
  }
  if (d.dioc_state == 1) {
    for (uint8_t b : {kTagDioc, uint8_t{2}, uint8_t{4}, static_cast<uint8_t>(d.dioc_number)})
      acks[n++] = b;
    d.dioc_state = 2;
  }
  if (n == 0) return false;
  acks[n++] = 0;
  buf.device = &d;
  return send_app(d, &buf, packet_type_data, acks, static_cast<uint32_t>(n)) == 0;
}

}  // namespace

app_message parse_app_msg(const uint8_t* d, std::size_t n) {
  app_message m;
  if (n < 2) {
    nn_log("parse_app_msg(): invalid message length (%d)\n", static_cast<int>(n));
    return m;
  }
  m.valid = true;
  if (n == 2 && d[1] == 0xA1) {
    m.short_form = true;
    m.code = d[0];
    return m;
  }
  if (n == 2) {
    nn_log("parse_app_msg(): src=%02x%02x z=%d\n", d[0], d[1], d[1] & 0x0F);
    if ((d[1] & 0x0F) == 0) {
      m.group = 1;
      m.code = d[0];
      m.qualifier = 8;
      return m;
    }
  } else if ((d[0] & 0xF0) == 0xD0) {
    if (n >= 4 && (d[0] & 0x0F) == 0) {
      m.group = d[1];
      m.code = d[2];
      m.zone = d[3];
      m.data = d + 4;
      m.length = n - 4;
    } else {
      m.group = d[0] & 0x0F;
      m.code = d[1];
      m.zone = d[2];
      m.data = d + 3;
      m.length = n - 3;
    }
    return m;
  }
  m.group = static_cast<uint8_t>(d[1] >> 4) ? static_cast<uint8_t>(d[1] >> 4) : 1;
  m.code = d[0];
  m.zone = d[1] & 0x0F;
  m.data = d + 2;
  m.length = n - 2;
  return m;
}

bool receive_data(netnode_device& d, pkt_buf& buf) {
  if (canreceivemessages() == 0) {
    session_end(d, code_no_session);
    buf.device = &d;
    return send_pkt(&buf, 0x44, 0) == 0;
  }
  const uint8_t* data = buf.data + kDataAt;
  const std::size_t length = data_length(buf);
  walk_state w;
  // A tag whose stated length runs past the data ends the walk.
  for (std::size_t at = 0; at + 2 <= length;) {
    const uint8_t type = data[at];
    if (type == 0) break;
    const std::size_t n = data[at + 1];
    if (at + 2 + n > length) break;
    const uint8_t* tag = data + at + 2;
    switch (type) {
      case kTagMessage: message_tag(d, tag, n, w); break;
      case kTagCommandAck: command_ack_tag(d, tag, n); break;
      case kTagDioc: dioc_tag(d, tag, n); break;
      case kTagTime:
        if (n == 8) {
          std::memcpy(&w.time_tag, tag, 8);
          w.has_time = true;
        }
        break;
      default: break;
    }
    at += 2 + n;
  }
  return send_msg_acks(d, buf);
}

bool receive_udata(netnode_device& d, pkt_buf& buf) {
  const uint8_t* rec = buf.data + kDataAt;
  const std::size_t length = data_length(buf);
  if (length < kUdataRecordHead) {
    nn_log("device %d udata too short (%d)\n", static_cast<int>(d.id), static_cast<int>(length));
    return false;
  }
  const uint8_t flags = rec[1], num = rec[2], last = rec[3];
  const uint16_t type = le16_at(rec + 4);
  const std::size_t size = le16_at(rec + 6);
  nn_log("device %d udata rx\n", static_cast<int>(d.id));
  nn_log("type %02x flags %02x num %02x/%02x type %04x size %d\n", rec[0], flags, num, last, type,
         static_cast<int>(size));
  if (size > length - kUdataRecordHead) {
    nn_log("device %d udata size %d beyond the packet\n", static_cast<int>(d.id),
           static_cast<int>(size));
    return false;
  }
  uint8_t* udata = buf.data + kDataAt + kUdataRecordHead;
  log_hex_block("rx udata", udata, size);
  nn_log("dev flags %02x rnum %02x snum %02x pkt snum %02x rnum %02x\n",
         static_cast<unsigned>(d.udata_flags), static_cast<unsigned>(d.udata_rx_number),
         static_cast<unsigned>(d.udata_tx_number), num, last);
  if ((d.udata_flags & kUdataWaiting) && last == d.udata_tx_number) {
    d.udata_flags = static_cast<uint8_t>(d.udata_flags & ~kUdataWaiting);
    acknowledge_udata(d);
  }
  if (size == 0) return false;

  bool deliver = true;
  if (num == d.udata_rx_number) {
    if (num == 1 || num == 0) {
      if (state().settings.verbosity > 0)
        nn_log(num == 1 ? "udata duplicate pkt %02x (special case)\n"
                        : "udata duplicate pkt %02x (don't know)\n",
               num);
    } else {
      if (state().settings.verbosity > 0) nn_log("udata duplicate pkt %02x\n", num);
      deliver = false;
    }
  }
  if (deliver) {
    d.udata_rx_number = num;
    const uint32_t id = static_cast<uint32_t>(d.id);
    if (type == kUdataForward) {
      int32_t r = 0;
      if (size < 8) {
        nn_log("packet too small (%d)\n", static_cast<int>(size));
      } else if (const uint64_t wanted = uint64_t{le32_at(udata + 4)} + 8; wanted > size) {
        nn_log("packet invalid (%d/%d)\n", static_cast<int>(size),
               static_cast<int>(le32_at(udata + 4)));
      } else {
        int32_t port = 0;
        enum_ports([](int32_t p, void* c) { *static_cast<int32_t*>(c) = p; return 1; }, &port);
        net_driver* driver = port > 0 ? get_port_driver(port) : nullptr;
        if (driver && driver->active) {
          store_le32(udata, id);
          r = net_send(port, kForwardPacketType, udata, static_cast<int32_t>(wanted));
        }
      }
      if (r < 0) nn_log("net_send(): %d\n", r);
      nn_log("filter_udata(%d %d %d): %d\n", static_cast<int>(id), kUdataForward,
             static_cast<int>(size), 0);
    } else {
      const int32_t f = filter_udata(d, type, udata, size);
      nn_log("filter_udata(%d %d %d): %d\n", static_cast<int>(id), type, static_cast<int>(size), f);
      if (f != 0) {
        report_bytes head{0x13};
        for (int i = 0; i < 4; ++i) head.push_back(static_cast<uint8_t>(id >> (8 * i)));
        head.push_back(0xFF);
        head.push_back(static_cast<uint8_t>(type));
        head.push_back(static_cast<uint8_t>(type >> 8));
        head.push_back(static_cast<uint8_t>(size));
        head.push_back(static_cast<uint8_t>(size >> 8));
        nn_log("device %d udata msg: %d\n", static_cast<int>(id),
               send_parts(head, udata, size, nullptr));
      }
    }
  }
  if (!(flags & kUdataNoAckWanted)) {
    if (state().settings.verbosity > 0) nn_log("must acknowledge\n");
    d.udata_ack_type = type;
    d.udata_flags = static_cast<uint8_t>(d.udata_flags | kUdataAckDue);
    nn_log("set udata ack #%02x\n", num);
  } else if (state().settings.verbosity > 0) {
    nn_log("no acknowledge\n");
  }
  return false;
}

void receive_sval(netnode_device& d) {
  if (d.session_mode & 4) {
    session_start(d);
    return;
  }
  nn_log("dev %ld mysterious handshake\n", static_cast<long>(d.id));
}

}  // namespace qardoa::devcore::netnode
