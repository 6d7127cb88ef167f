#include "devcore/netnode/supervision_timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "devcore/core/host_messages.h"
#include "devcore/core/rt_clock.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kReopenEveryMs = 30000;
constexpr uint32_t kIdleSocketMs = 120000;
constexpr int kSessionDevicesPerExpiry = 5;
constexpr uint64_t kLostGraceMs = 10000;
constexpr int64_t kAvailabilityWaitS = 300;
constexpr uint64_t kUdataRetryMs = 10000;
constexpr uint32_t kUdataMaxRetries = 6;

constexpr uint8_t kAvailDown = 0x01;
constexpr uint8_t kAvailNotSeen = 0x80;
constexpr uint8_t kUdataCompleteNow = 0x01;
constexpr uint8_t kUdataAckDue = 0x08;
constexpr uint8_t kUdataWaiting = 0x40;
constexpr uint16_t kUdataNoAckType = 0x0100;
constexpr uint8_t kUdataRecordType = 3;
constexpr std::size_t kUdataRecordHead = 8;

struct supervision {
  std::atomic<int> last_uplink{0};
  std::atomic<uint32_t> uplink_ups{0};
  std::atomic<bool> effective{false};
  std::atomic<bool> linkoff{false};
  std::atomic<int64_t> linkoff_since{0};  // seconds
  std::atomic<uint64_t> last_reopen{0};
  std::atomic<int64_t> session_cursor{0};
  std::atomic<int64_t> udata_cursor{0};
};

supervision& sv() {
  static supervision s;
  return s;
}

struct timer_thread {
  std::mutex lock;
  std::condition_variable cv;
  bool stop = false;
  std::thread thread;
};

timer_thread& timer() {
  static timer_thread t;
  return t;
}

int64_t now_s() { return wall_now().seconds; }

void watch_uplink() {
  supervision& s = sv();
  const int up = canreceivemessages() ? 1 : 0;
  const int last = s.last_uplink.exchange(up);
  const uint32_t grace = state().settings.offtimeout;
  if (up != last && up == 0) {
    nn_log("uplink down\n");
    if (grace > 0) {
      nn_log("linkoff start %d\n", static_cast<int>(grace / 60));
      s.linkoff = true;
      s.linkoff_since = now_s();
    } else {
      s.effective = false;
    }
  } else if (up != last) {
    nn_log("uplink up #%u\n", s.uplink_ups.fetch_add(1) + 1);
    if (s.linkoff) nn_log("linkoff break\n");
    s.linkoff = false;
    s.effective = true;
  } else if (s.linkoff && now_s() - s.linkoff_since >= static_cast<int64_t>(grace)) {
    nn_log("linkoff end\n");
    s.linkoff = false;
    s.effective = up == 1;
  }
}

void reopen_servers() {
  supervision& s = sv();
  const uint64_t now = now_ms();
  if (now - s.last_reopen.load() < kReopenEveryMs) return;
  s.last_reopen = now;
  plugin_state& p = state();
  for (int i = 0; i < p.servers.count; ++i) {
    netnode_server* server = p.servers.at(i);
    if (!server || server->socket >= 0) continue;
    if (server->adapter >= 0 && server->adapter < p.adapters.count) {
      const netnode_adapter& a = p.adapters.entries[static_cast<std::size_t>(server->adapter)];
      const uint32_t up = a.up;
      nn_log("flags %p\n", reinterpret_cast<void*>(static_cast<uintptr_t>(up)));
      if (!up) continue;
    }
    nn_log("trying to open server %d (port %d)\n", static_cast<int>(server->number),
           static_cast<int>(server->port));
    nn_log(open_server_socket(*server, false) == 0 ? "ok\n" : "error\n");
  }
}

// Retries go back to cmd_queue; the given-up records are answered after the
// lock is released.
void command_timeouts() {
  req_list given_up;
  bool retried = false;
  {
    std::lock_guard guard(request_lock());
    const uint64_t now = now_ms();
    while (req* head = wait_list().first()) {
      if (now - head->sent_at < head->timeout) break;
      req_ptr r = wait_list().take_head();
      if (r->retries < r->max_retries) {
        ++r->retries;
        nn_log("netnode req command retry %d\n", r->retries);
        if (r->xcmd) {
          nn_log("cmdid %d\n", static_cast<int>(r->cmdid));
          cmd_queue().push_front(std::move(r));
        } else {
          cmd_queue().append(std::move(r));
        }
        retried = true;
      } else {
        given_up.append(std::move(r));
      }
    }
  }
  if (retried) post_commands();
  if (given_up.empty()) return;
  while (req_ptr r = given_up.take_head()) {
    report_xcmd_result(*r, code_no_ack);
    ::rcb* request = r->rcb;
    const bool xcmd = r->xcmd != 0;
    const uint32_t cmdid = r->cmdid;
    r.reset();
    if (!request) continue;
    nn_log("netnode rcb timeout\n");
    if (xcmd) nn_log("cmdid %d\n", static_cast<int>(cmdid));
    answer_rcb(request, code_no_ack, 2);
  }
  post_commands();
}

void server_reports() {
  plugin_state& p = state();
  for (int i = 0; i < p.servers.count; ++i) {
    netnode_server* server = p.servers.at(i);
    if (!server || server->dead_time == 0) continue;
    if (server->report_pending.exchange(0) != 0 && server->state == 0) {
      if (send_server_state(*server, 1) == 0) server->state = 1;
      continue;
    }
    if (server->state == 1 &&
        now_s() - server->last_activity >= static_cast<int64_t>(server->dead_time)) {
      if (send_server_state(*server, 0) == 0) server->state = 0;
    }
  }
}

void close_idle_sockets() {
  plugin_state& p = state();
  for (int i = 0; i < p.servers.count; ++i) {
    netnode_server* server = p.servers.at(i);
    if (!server) continue;
    const uint64_t now = now_ms();
    if (static_cast<uint32_t>(now) - static_cast<uint32_t>(server->last_rx.load()) < kIdleSocketMs)
      continue;
    server->last_rx = now;
    close_server_socket(*server);
    nn_log("server %d closed socket\n", static_cast<int>(server->number));
  }
}

void supervise_session(netnode_device& d, bool uplink) {
  if (d.period == 0 || d.in_session == 0) return;
  if (!uplink) {
    d.session_uplink_down = static_cast<uint8_t>(d.session_uplink_down | 1);
  } else if (d.session_uplink_down & 1) {
    // Time while the host link was down does not count.
    d.session_uplink_down = static_cast<uint8_t>(d.session_uplink_down & ~1);
    d.session_since = now_ms();
  } else if (now_ms() - d.session_since >= d.period * 1000) {
    nn_log("dev <%u> session time out.\n", static_cast<unsigned>(d.id));
    session_end(d, code_no_session);
  }
}

void supervise_availability(netnode_device& d, bool uplink) {
  if (d.avail & (kAvailDown | kAvailNotSeen)) return;
  if (!uplink) {
    d.avail_uplink_down = 1;
  } else if (d.avail_uplink_down) {
    d.avail_uplink_down = 0;
    d.avail_since = now_ms();
  } else if (now_ms() - d.avail_since >= d.period * 1000) {
    d.avail = static_cast<uint8_t>(d.avail | kAvailDown);
    d.avail_since = 0;
  }
}

void supervise_lost_registration(netnode_device& d) {
  if (!d.lost || now_ms() - d.lost_at < kLostGraceMs) return;
  d.lost = 0;
  session_end(d, code_registration_lost);
}

void supervise_devices(device_table& table) {
  std::lock_guard guard(table.lock());
  const int64_t count = table.count();
  if (count == 0) return;
  int64_t at = sv().session_cursor;
  for (int n = 0; n < kSessionDevicesPerExpiry && n < count; ++n) {
    if (at >= count) at = 0;
    netnode_device* d = table.at(at++);
    if (!d) continue;
    supervise_session(*d, canreceivemessages() != 0);
    supervise_availability(*d, canreceivemessages() != 0);
    supervise_lost_registration(*d);
  }
  sv().session_cursor = at >= count ? 0 : at;
}

// False when the expiry ends here because the table is empty.
bool availability_timer(device_table& table) {
  plugin_state& p = state();
  if (p.availability_armed && now_s() - p.availability_since > kAvailabilityWaitS - 1) {
    p.availability_armed = false;
    nn_log("netnode: availability timer alarmed.\n");
    unsigned reported = 0;
    table.for_each([&reported](netnode_device& d) {
      if (d.in_session != 0) return;
      send_session_off(d);
      ++reported;
    });
    nn_log("netnode: devices reported as unavailable: %u.\n", reported);
  }
  return table.count() > 0;
}

uint8_t next_udata_number(uint8_t n) { return n == 255 ? 2 : static_cast<uint8_t>(n + 1); }

void send_udata(netnode_device& d) {
  d.udata_checked_at = now_ms();
  nn_log("sending udata packet!\n");
  buffer_pool* pool = buffers();
  pkt_buf* buf = pool ? pool->take() : nullptr;
  if (!buf) {
    nn_log("send_udata(): no buffer.\n");
    return;
  }
  nn_log("device %d udata tx\n", static_cast<int>(d.id));
  buf->device = &d;
  buf->server = d.last_server;
  buf->peer = d.peer();
  d.udata_flags = static_cast<uint8_t>(d.udata_flags & ~kUdataAckDue);

  uint8_t* record = buf->data + pkt_head_size + session_head_size;
  const std::size_t room = buf->capacity - pkt_head_size - session_head_size - mac_size - kUdataRecordHead;
  uint16_t type = 0;
  std::size_t length = 0;
  {
    std::lock_guard guard(request_lock());
    if (req* head = d.udata_queue) {
      const std::vector<uint8_t>& data = head->data;
      type = data.size() >= 2 ? le16_at(data.data()) : 0;
      const std::size_t stated = data.size() >= 4 ? le16_at(data.data() + 2) : 0;
      length = std::min({stated, data.size() >= 4 ? data.size() - 4 : 0, room});
      if (length) std::memcpy(record + kUdataRecordHead, data.data() + 4, length);
      log_hex_block("tx udata", record + kUdataRecordHead, length);
      if (!(d.udata_flags & kUdataWaiting)) {
        d.udata_tx_number = next_udata_number(d.udata_tx_number);
        if (type & kUdataNoAckType) {
          d.udata_flags = static_cast<uint8_t>(d.udata_flags | kUdataCompleteNow);
        } else {
          d.udata_flags = static_cast<uint8_t>(d.udata_flags | kUdataWaiting);
          d.udata_retries = 0;
        }
      }
    } else {
      nn_log("tx udata ack\n");
      type = d.udata_ack_type;
    }
  }
  d.udata_sent_at = now_ms();
  record[0] = kUdataRecordType;
  record[1] = 0;
  record[2] = d.udata_tx_number;
  record[3] = d.udata_rx_number;
  store_le16(record + 4, type);
  store_le16(record + 6, static_cast<uint16_t>(length));
  if (send_app(d, buf, packet_type_udata, record,
               static_cast<uint32_t>(kUdataRecordHead + length)) != 0)
    pool->give_back(buf);
  if (d.udata_flags & kUdataCompleteNow) {
    d.udata_flags = static_cast<uint8_t>(d.udata_flags & ~kUdataCompleteNow);
    acknowledge_udata(d);
  }
}

// The head record's number, as the log lines show records.
void* udata_head_tag(netnode_device& d) {
  std::lock_guard guard(request_lock());
  const req* head = d.udata_queue;
  return head ? reinterpret_cast<void*>(static_cast<uintptr_t>(head->number)) : nullptr;
}

void decide_udata(netnode_device& d) {
  const uint64_t now = now_ms();
  if (now - d.udata_checked_at < state().settings.delay) {
    nn_log("* timer *\n");
    return;
  }
  const uint8_t flags = d.udata_flags;
  const bool ack_due = (flags & kUdataAckDue) != 0;
  if (ack_due) {
    nn_log("dev->udata.flags: %02x\n", flags);
    send_udata(d);
    return;
  }
  if (udata_queue_size(d) == 0) return;
  if (!(flags & kUdataWaiting)) {
    send_udata(d);
    return;
  }
  if (now - d.udata_sent_at < kUdataRetryMs) return;
  const uint32_t retries = d.udata_retries + 1;
  d.udata_retries = retries;
  if (retries <= kUdataMaxRetries) {
    nn_log("dev %d req(%p) udata retry %d\n", static_cast<int>(d.id), udata_head_tag(d),
           static_cast<int>(retries));
    send_udata(d);
    return;
  }
  nn_log("dev %d req(%p) udata no more retry\n", static_cast<int>(d.id), udata_head_tag(d));
  d.udata_retries = 0;
  complete_udata_head(d, code_no_ack);
  if (udata_queue_size(d) > 0 || ack_due) send_udata(d);
}

void supervise_udata(device_table& table) {
  std::lock_guard guard(table.lock());
  const int64_t count = table.count();
  if (count == 0) return;
  int64_t at = sv().udata_cursor;
  if (at >= count) at = 0;
  netnode_device* d = table.at(at);
  sv().udata_cursor = at + 1 >= count ? 0 : at + 1;
  if (d) decide_udata(*d);
}

}  // namespace

void supervision_expiry() {
  device_table* table = state().table.get();
  if (table && table->busy() != 0) return;
  watch_uplink();
  reopen_servers();
  command_timeouts();
  server_reports();
  close_idle_sockets();
  if (!table) return;
  supervise_devices(*table);
  if (!availability_timer(*table)) return;
  supervise_udata(*table);
}

bool effective_uplink() { return sv().effective; }
bool linkoff_active() { return sv().linkoff; }

void reset_supervision_state() {
  supervision& s = sv();
  s.last_uplink = 0;
  s.uplink_ups = 0;
  s.effective = false;
  s.linkoff = false;
  s.linkoff_since = 0;
  s.last_reopen = now_ms();
  s.session_cursor = 0;
  s.udata_cursor = 0;
}

void create_supervision_timer() {
  timer_thread& t = timer();
  if (t.thread.joinable()) return;
  reset_supervision_state();
  t.stop = false;
  t.thread = std::thread([&t] {
    std::unique_lock guard(t.lock);
    for (;;) {
      if (t.cv.wait_for(guard, 500ms, [&t] { return t.stop; })) return;
      guard.unlock();
      run_logged("netnode timer", [] { supervision_expiry(); });
      guard.lock();
    }
  });
}

void delete_supervision_timer() {
  timer_thread& t = timer();
  if (!t.thread.joinable()) return;
  {
    std::lock_guard guard(t.lock);
    t.stop = true;
  }
  t.cv.notify_all();
  t.thread.join();
}

void arm_availability_timer() {
  plugin_state& p = state();
  p.availability_since = wall_now().seconds;
  p.availability_armed = true;
}

}  // namespace qardoa::devcore::netnode
