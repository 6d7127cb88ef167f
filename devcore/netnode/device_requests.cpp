#include "devcore/netnode/device_requests.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devcore/core/net_ports.h"
#include "devcore/core/rt_clock.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/random_bytes.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/table_file.h"
#include "devcore/netnode/traffic_stats.h"
#include "devcore/netnode/udp_servers.h"
#include "devcore/netnode/video_files.h"

namespace qardoa::devcore::netnode {
namespace {

using dioc_clock = std::chrono::steady_clock;

// Places that answer an rcb here, as the log line names them.
constexpr int kPlaceParsed = 6;
constexpr int kPlaceUdata = 7;
constexpr int kPlacePlugin = 8;
constexpr int kPlaceServerCommand = 9;

constexpr int32_t kTableOffsetOption = 5;
constexpr std::size_t kHexShown = 512;
constexpr std::size_t kXcmdLeast = 31;
constexpr std::size_t kInnerSmallest = 7;
constexpr std::size_t kUdataSmallest = 10;
constexpr uint8_t kAvailNotUp = 0x81;  // reported unavailable, or not yet seen
constexpr uint8_t kServiceCommand = 17;
constexpr uint8_t kQueryServer = 17;
constexpr uint8_t kCmdTypeService = 0xA0;
constexpr uint8_t kCmdTypeApplication = 0xA1;

enum plugin_request : int32_t {
  pr_read_byte = 0,
  pr_write_byte = 1,
  pr_reload = 2,
  pr_reset = 5,
  pr_read = 6,
  pr_write = 7,
  pr_state = 8,
  pr_command = 9,
  pr_counted_command = 10,
};

std::string hex_of(const uint8_t* bytes, std::size_t count) {
  return hex_line("", bytes, count).substr(2);  // without the empty title's ": "
}

device_table* dr_table() { return state().table.get(); }

// Hands a copy of the bytes to the rcb as its answer and completes it; when
// the copy cannot be made the request is completed with 0 and no data.
void complete_with(rcb* request, int32_t status, const uint8_t* bytes, std::size_t size) {
  if (size > 0) {
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy) {
      std::memcpy(copy, bytes, size);
      request->resp_data = copy;
      request->resp_size = static_cast<int32_t>(size);
    } else {
      status = 0;
    }
  }
  answer_rcb(request, status, kPlacePlugin);
}

bool long_enough(std::size_t length, std::size_t needed, uint8_t code) {
  if (length >= needed) return true;
  nn_log("netnode cmd %02x too small\n", code);
  return false;
}

// ---- Request codes for the plug-in itself --------------------------------

int32_t plugin_itself(rcb* request) {
  const auto size = static_cast<std::size_t>(std::max(request->data_size, 0));
  const uint8_t* d = request->data;
  const auto words_needed = [&](std::size_t n) { return size >= 2 * n; };
  const uint64_t offset =
      (static_cast<uint64_t>(get_port_option(request->port, kTableOffsetOption)) << 16) |
      (words_needed(1) ? le16_at(d) : 0);
  const std::string& path = state().table_path;
  switch (request->cmd) {
    case pr_read_byte: {
      if (!words_needed(1)) return code_malformed;
      uint8_t byte = 0;
      if (read_table_bytes(path, offset, 1, &byte) != 0) {
        complete_with(request, -1, nullptr, 0);
      } else {
        complete_with(request, 0, &byte, 1);
      }
      return 0;
    }
    case pr_write_byte:
      if (size < 3) return code_malformed;
      complete_with(request, write_table_bytes(path, offset, 1, d + 2), nullptr, 0);
      return 0;
    case pr_reload:
      start_netnode();
      complete_with(request, 0, nullptr, 0);
      return 0;
    case pr_reset:
      complete_with(request, netnode_reset(), nullptr, 0);
      return 0;
    case pr_read: {
      if (!words_needed(2)) return code_malformed;
      const uint16_t count = le16_at(d + 2);
      if (count > dioc_max_response) {
        nn_log("netnode_dioc(): read of %u bytes exceeds an answer\n", count);
        complete_with(request, -1, nullptr, 0);
        return 0;
      }
      std::vector<uint8_t> bytes(count);
      if (read_table_bytes(path, offset, count, bytes.data()) != 0)
        complete_with(request, -1, nullptr, 0);
      else
        complete_with(request, 0, bytes.data(), bytes.size());
      return 0;
    }
    case pr_write: {
      if (!words_needed(2)) return code_malformed;
      const uint16_t count = le16_at(d + 2);
      if (count > size - 4) return code_malformed;
      complete_with(request, write_table_bytes(path, offset, count, d + 4), nullptr, 0);
      return 0;
    }
    case pr_state: {
      const uint8_t running = state().running ? 0 : 255;
      complete_with(request, 0, &running, 1);
      return 0;
    }
    default:
      return code_not_supported;
  }
}

// ---- Maintenance (server command 235) -------------------------------------

void list_devices_state() {
  device_table* t = dr_table();
  if (!t) return;
  const uint64_t now = now_ms();
  t->for_each([now](netnode_device& d) {
    const uint64_t since = d.session_since;
    nn_log("device id=%-8lu tick=%lu sf=%d time=%ld timer=%lu (tick-timer)=%ld registration=%d\n",
           static_cast<unsigned long>(d.id), static_cast<unsigned long>(now),
           static_cast<int>(d.in_session.load()), static_cast<long>(d.period),
           static_cast<unsigned long>(since), static_cast<long>(now - since),
           static_cast<int>(d.registered.load()));
  });
}

void list_files() {
  store_lock guard;
  log_ucb_list();
  nn_log("file list:\n");
  for (std::size_t i = 0; i < file_slot_count; ++i) {
    const file_record* f = files().slot(i);
    if (!f) continue;
    nn_log("\t%s %d (%d)\n", f->name.data(), static_cast<int>(f->file_id),
           static_cast<int>(f->users));
  }
}

void list_servers() {
  const server_list& servers = state().servers;
  const int64_t now = wall_now().seconds;
  for (int i = 0; i < servers.count; ++i) {
    const netnode_server* s = servers.at(i);
    if (!s) continue;
    const uint8_t st = s->state;
    std::string tail;
    if (st != 0) {
      char more[48];
      std::snprintf(more, sizeof more, " %d %lu", static_cast<int>(s->report_pending.load()),
                    static_cast<unsigned long>(now - s->last_activity));
      tail = more;
    }
    nn_log("server %u: %u%s\n", static_cast<unsigned>(i), static_cast<unsigned>(st), tail.c_str());
  }
}

void load_test(uint8_t thousands) {
  const uint32_t n = (thousands ? thousands : 1u) * 1000u;
  device_table* t = dr_table();
  uint32_t generated = 0;
  if (t && t->count() > 0) {
    for (uint32_t i = 0; i < n; ++i) {
      std::lock_guard guard(t->lock());
      const int count = t->count();
      if (count == 0) break;
      netnode_device* d = t->at(static_cast<int64_t>(i % static_cast<uint32_t>(count)));
      uint8_t b[6];
      for (uint8_t& x : b) x = random_byte();
      nn_log("dev %ld ip address changed to %d.%d.%d.%d:%u\n", static_cast<long>(d->id), b[0], b[1],
             b[2], b[3], static_cast<unsigned>(b[4] << 8 | b[5]));
      send_link_event(*d, link_address, b, sizeof b);
      ++generated;
    }
  }
  nn_log("generated %u messages.\n", generated);
}

// 0, or the refusal status of a sub-command shorter than what it reads.
int32_t maintenance(const uint8_t* cmd, std::size_t length) {
  if (!long_enough(length, 2, cmd[0])) return code_malformed;
  const uint8_t sub = cmd[1];
  nn_log("netnode: server cmd: 0x%02x\n", sub);
  const bool wants_byte2 = sub == 1 || sub == 11;
  if (wants_byte2 && !long_enough(length, 3, cmd[0])) return code_malformed;
  if (sub == 248 && !long_enough(length, 4, cmd[0])) return code_malformed;
  udp_counters& c = counters();
  switch (sub) {
    case 0: list_devices_state(); break;
    case 1:
      state().settings.verbosity = cmd[2];
      nn_log("verbose %d\n", cmd[2]);
      break;
    case 2: list_files(); break;
    case 3:
      nn_log("netnode: total rx %lu(%lu), tx %lu %lu %lu\n",
             static_cast<unsigned long>(c.received.load()),
             static_cast<unsigned long>(c.processed.load()), static_cast<unsigned long>(c.sent.load()),
             static_cast<unsigned long>(c.partial.load()),
             static_cast<unsigned long>(c.send_errors.load()));
      break;
    case 4:
      c.received = 0;
      c.processed = 0;
      c.sent = 0;
      c.partial = 0;
      c.send_errors = 0;
      break;
    case 5:
      if (buffer_pool* pool = buffers()) pool->report();
      break;
    case 6: list_servers(); break;
    case 9: {
      store_lock guard;
      log_download_list();
      break;
    }
    case 10: {
      nn_log("flush_stats()\n");
      rt_datetime now{};
      get_rt_datetime(&now);
      flush_stats(now);
      break;
    }
    case 11: load_test(cmd[2]); break;
    case 12:
    case 20: write_test_file(); break;
    case 248: nn_log("unregister_dev(%d) - not yet supported\n", cmd[3]); break;
    default: break;
  }
  return 0;
}

// ---- Device commands -------------------------------------------------------

uint32_t g_greatest_queue = 0;  // under the request-list lock

void queue_command(rcb* request, req_ptr r, netnode_device& d, dioc_clock::time_point start) {
  const uint8_t number = next_cmd_number(d.cmd_number);
  d.cmd_number = number;
  r->cmd_number = number;
  nn_log("parse_cmd(): type %02x num %02x len %02x [%s]\n", r->cmd_type, number,
         static_cast<unsigned>(r->data.size()), hex_of(r->data.data(), r->data.size()).c_str());
  r->mode = req_command;
  r->retries = 0;
  if (r->xcmd) {
    // Its outcome reaches the host later, as report 23, and only on failure.
    answer_rcb(request, code_done, kPlaceParsed);
  } else {
    nn_log("req=%p <- rcb=%p\n", reinterpret_cast<void*>(static_cast<uintptr_t>(r->number)),
           static_cast<void*>(request));
    r->rcb = request;
  }
  const auto queued = dioc_clock::now();
  std::lock_guard guard(request_lock());
  cmd_queue().append(std::move(r));
  post_commands();
  const auto done = dioc_clock::now();
  const auto ms = [](auto d) {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  nn_log("debug_cmd(): %u %u\n", ms(queued - start), ms(done - queued));
  const auto size = static_cast<uint32_t>(cmd_queue().size());
  nn_log("req_list bufs %d size %d max %d\n", static_cast<int>(req_count()), static_cast<int>(size),
         static_cast<int>(g_greatest_queue));
  g_greatest_queue = std::max(g_greatest_queue, size);
}

void set_data(req& r, uint8_t type, const uint8_t* data, std::size_t size) {
  r.cmd_type = type;
  r.data.assign(data, data + size);
}

// The state answers the plug-in gives itself: true when the command ends
// here (answered), false when it goes on to be sent.
bool state_answer(rcb* request, netnode_device& d, uint8_t c, uint8_t p, bool& to_step7) {
  const bool down = (d.avail & kAvailNotUp) != 0;
  switch (c) {
    case 1:
    case 3:
    case 4:
      send_command_state(d, down ? 7 : 1, p);
      answer_rcb(request, code_done, kPlaceParsed);
      return true;
    case 2:
      send_command_state(d, 8, p);
      answer_rcb(request, code_done, kPlaceParsed);
      return true;
    case 6:
      send_command_state(d, down ? 12 : 1, p);
      to_step7 = true;
      return false;
    default:  // 5
      to_step7 = true;
      return false;
  }
}

// The conversion of step 7: 0 with the req's type and data set, or 144/129.
int32_t convert_command(req& r, netnode_device& d, uint8_t t, const uint8_t* data, std::size_t m) {
  if (t != 1) {
    set_data(r, t, data, m);
    return 0;
  }
  const uint8_t c = data[0], z = data[2];
  if (c > 15) {
    if (c != kServiceCommand) return code_not_supported;
    if (m < 8) {
      nn_log("netnode cmd: too small\n");
      return code_malformed;
    }
    const uint8_t service[2] = {data[6], data[7]};
    set_data(r, kCmdTypeService, service, sizeof service);
    return 0;
  }
  if (d.numbered != 1) {
    nn_log("dev %d: convcmd: %d\n", static_cast<int>(d.id), static_cast<int>(d.numbered.load()));
    set_data(r, t, data, m);
    return 0;
  }
  std::vector<uint8_t> out;
  if (z < 16) {
    out.push_back(static_cast<uint8_t>(c * 16 + z));
  } else {
    out.push_back(static_cast<uint8_t>(c | 0xD0));
    out.push_back(z);
  }
  out.insert(out.end(), data + 6, data + m);
  r.cmd_type = kCmdTypeApplication;
  r.data = std::move(out);
  return 0;
}

// Entries [length][content] from data byte 5: a '5', 3 entry opens the
// address reports again.
void scan_entries(netnode_device& d, const uint8_t* data, std::size_t end) {
  for (std::size_t at = 5; at < end;) {
    const std::size_t n = data[at];
    if (at + 1 + n > end) break;
    if (n >= 2 && data[at + 1] == '5' && data[at + 2] == 3) {
      nn_log("startaddressportchangereport(%u)\n", static_cast<unsigned>(d.id));
      d.addr_report_countdown = 10;
    }
    at += 1 + n;
  }
}

void list_udata(const netnode_device& d) {
  std::lock_guard guard(request_lock());
  nn_log("====== List [%s]: ======\n", "dev udata req list");
  for (const req* q = d.udata_queue; q; q = q->next)
    nn_log("--->>> req(%p)\n", reinterpret_cast<void*>(static_cast<uintptr_t>(q->number)));
  nn_log("======\n");
}

int32_t queue_udata(const uint8_t* cmd, std::size_t length) {
  if (length < kUdataSmallest || le16_at(cmd + udata_field::length) > length - kUdataSmallest)
    return status_bad_address;
  device_table* t = dr_table();
  netnode_device* d = t ? t->find(le32_at(cmd + udata_field::id)) : nullptr;
  if (!d) return code_device_unknown;
  if (d->registered == 0 || d->in_session == 0) return code_no_session;
  req_ptr r = create_req(length - udata_field::type);
  if (!r) {
    nn_log("enqueue_udata(): busy: cannot get req buffer\n");
    return code_no_buffer;
  }
  std::memcpy(r->data.data(), cmd + udata_field::type, length - udata_field::type);
  r->mode = req_udata;
  r->device_id = static_cast<uint32_t>(d->id);
  append_udata(*d, std::move(r));
  nn_log("device %d req\n", static_cast<int>(d->id));
  if (state().settings.verbosity > 3) list_udata(*d);
  return code_done;
}

}  // namespace

uint8_t next_cmd_number(uint8_t current) {
  return current == 255 ? 2 : static_cast<uint8_t>(current + 1);
}

int32_t netnode_parse_cmd(rcb* request, const uint8_t* cmd, std::size_t length) {
  const auto start = dioc_clock::now();
  req_ptr r = create_req(length);
  if (!r) {
    nn_log("enqueue_cmd(): busy: cannot get req buffer\n");
    return code_no_buffer;
  }
  uint32_t id = 0;
  if (cmd[0] == sc_xcmd) {
    if (length < kXcmdLeast) {
      nn_log("netnode cmd %02x too small\n", cmd[0]);
      return code_malformed;
    }
    const uint32_t n = le32_at(cmd + xcmd_field::length);
    const uint8_t* inner = cmd + xcmd_field::inner;
    // The inner command lies inside the request, or the xcmd is refused.
    if (inner[0] != sc_device_command || n < kInnerSmallest || n > length - xcmd_field::inner) {
      nn_log("netnode xcmd %02x invalid\n", inner[0]);
      return code_malformed;
    }
    r->xcmd = 1;
    r->xcmd_copy.assign(cmd, cmd + length);
    r->cmdid = le32_at(cmd + xcmd_field::cmdid);
    r->max_retries = le32_at(cmd + xcmd_field::retries);
    r->timeout = le32_at(cmd + xcmd_field::timeout);
    id = le32_at(cmd + xcmd_field::id);
    cmd = inner;
    length = n;
  } else {
    if (length < dcmd_field::data) {
      nn_log("netnode cmd: too small\n");
      return code_malformed;
    }
    id = le32_at(cmd + dcmd_field::id);
  }
  r->device_id = id;

  device_table* t = dr_table();
  netnode_device* d = t ? t->find(id) : nullptr;
  if (!d) {
    nn_log("netnode_parse_cmd(): device %u invalid\n", id);
    return code_device_unknown;
  }
  if (d->registered == 0) {
    nn_log("netnode_parse_cmd(): device %u not registered\n", id);
    return code_no_session;
  }
  if (d->in_session == 0) {
    nn_log("netnode_parse_cmd(): device %u session expired\n", id);
    return code_no_session;
  }

  const uint8_t type = cmd[dcmd_field::type];
  const uint8_t* data = cmd + dcmd_field::data;
  const std::size_t m = length - dcmd_field::data;
  if (type == 0 && m >= 5 && data[0] == 'x' && data[1] == 1 && data[2] == 0 &&
      m >= static_cast<std::size_t>(data[4] * 256 + data[3]) + 5) {
    scan_entries(*d, data, static_cast<std::size_t>(data[4] * 256 + data[3]) + 5);
    set_data(*r, type, data, m);
  } else if (type >= 3) {
    set_data(*r, type, data, m);
  } else if (m <= 5) {
    nn_log("netnode cmd: too small\n");
    return code_malformed;
  } else {
    const uint8_t c = data[0], u = data[1], z = data[2], dd = data[3], p = data[5];
    if (state().settings.verbosity > 2)
      nn_log("netnode_parse_cmd(): c=0x%02x u=%d z=%d d=%d\n", c, u, z, dd);
    if (type == 2) {
      set_data(*r, 0, data, m);
    } else {
      bool to_step7 = type == 1;
      if (z == 0 && c >= 1 && c <= 6) {
        to_step7 = false;
        if (state_answer(request, *d, c, p, to_step7)) return 0;
      }
      if (to_step7) {
        if (const int32_t refused = convert_command(*r, *d, type, data, m); refused != 0)
          return refused;
      } else {
        set_data(*r, type, data, m);
      }
    }
  }
  queue_command(request, std::move(r), *d, start);
  return 0;
}

int32_t enqueue_udata(rcb* request, const uint8_t* cmd, std::size_t length) {
  const int32_t status = queue_udata(cmd, length);
  answer_rcb(request, status, kPlaceUdata);
  return 0;
}

int32_t server_command(rcb* request, const uint8_t* cmd, std::size_t length) {
  if (length == 0) {
    nn_log("netnode cmd: too small\n");
    return code_malformed;
  }
  nn_log("req(%s)\n", hex_of(cmd, std::min(length, kHexShown)).c_str());
  const uint8_t code = cmd[0];
  const std::size_t id_at = code == sc_xcmd ? xcmd_field::id : dcmd_field::id;
  if ((code == sc_device_command || code == sc_xcmd) && length >= id_at + 4)
    nn_log("device id: %d\n", static_cast<int>(le32_at(cmd + id_at)));
  switch (code) {
    case sc_reglament:
      if (!long_enough(length, 2, code)) return code_malformed;
      if (cmd[1] == 0) {
        nn_log("REGLAMENT20 STOP\n");
      } else if (cmd[1] == 1) {
        if (!long_enough(length, 3, code)) return code_malformed;
        nn_log("REGLAMENT20 START %u\n", (cmd[2] ? cmd[2] : 20u) * 60u);
      }
      answer_rcb(request, code_done, kPlaceServerCommand);
      return 0;
    case sc_query:
      if (length >= 2 && cmd[1] == kQueryServer) {
        if (!long_enough(length, 6, code)) return code_malformed;
        send_query_answer(cmd[5]);
        answer_rcb(request, code_done, kPlaceServerCommand);
        return 0;
      }
      break;
    case sc_device_command:
    case sc_xcmd:
      return netnode_parse_cmd(request, cmd, length);
    case sc_udata:
      return enqueue_udata(request, cmd, length);
    case sc_candidates:
      state().candidate_report_requested = true;
      nn_log("report_candidate_list command dispatched\n");
      answer_rcb(request, code_done, kPlaceServerCommand);
      return 0;
    case sc_maintenance:
      if (const int32_t refused = maintenance(cmd, length); refused != 0) return refused;
      answer_rcb(request, code_done, kPlaceServerCommand);
      return 0;
    default:
      break;
  }
  nn_log("netnode cmd: unknown code %02x\n", code);
  return code_malformed;
}

int32_t netnode_dioc(rcb* request) {
  if (!state().started) {
    nn_log("netnode_dioc(): not initialized\n");
    return status_not_initialised;
  }
  const int16_t* a = request->addr;
  const int16_t k = a ? a[0] : 0;
  if (k <= 1) {
    nn_log("netnode_dioc(): invalid address size\n");
    return status_foreign_address;
  }
  if (a[1] != static_cast<int16_t>(netnode_descriptor().type)) {
    nn_log("netnode_dioc(): invalid address\n");
    return status_foreign_address;
  }
  if (k == 6) {
    if (a[5] != 1) return status_not_initialised;
    req_ptr r = create_req(0);
    if (!r) {
      nn_log("enqueue_dioc(): busy: cannot get req buffer\n");
      return code_no_buffer;
    }
    r->mode = req_dioc;
    r->device_id = static_cast<uint32_t>(static_cast<uint16_t>(a[3])) |
                   static_cast<uint32_t>(static_cast<uint16_t>(a[4])) << 16;
    r->rcb = request;
    r->max_retries = 0;
    std::lock_guard guard(request_lock());
    cmd_queue().append(std::move(r));
    post_commands();
    return 0;
  }
  if (k != 2) return status_bad_address;
  if (a[2] != 0) {
    nn_log("netnode_dioc(): invalid address\n");
    return status_foreign_address;
  }
  const auto size = static_cast<std::size_t>(std::max(request->data_size, 0));
  const uint8_t* d = request->data;
  if (request->cmd == pr_command) return size && d ? server_command(request, d, size) : code_malformed;
  if (request->cmd == pr_counted_command) {
    if (!d || size < 1 || d[0] > size - 1) {
      nn_log("netnode cmd: too small\n");
      return code_malformed;
    }
    return server_command(request, d + 1, d[0]);
  }
  return plugin_itself(request);
}

}  // namespace qardoa::devcore::netnode
