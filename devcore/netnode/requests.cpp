#include "devcore/netnode/requests.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <unordered_set>

#include "devcore/netnode/device_record.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/wake_signal.h"

namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t kTagCommand = 3;
constexpr std::size_t kCommandTagExtra = 5;  // 3, length, number, type … 0
constexpr uint8_t kXcmdCode = 22;
constexpr std::size_t kXcmdSmallest = 24;

// Places that answer an rcb, as the log line names them.
enum rcb_place : int {
  place_command_failed = 1,
  place_timeout = 2,
  place_discarded = 3,
  place_acknowledged = 4,
  place_reset = 5,
};

std::atomic<uint64_t> g_next_number{1};
std::atomic<uint32_t> g_count{0};



void* number_tag(const req& r) { return reinterpret_cast<void*>(static_cast<uintptr_t>(r.number)); }

struct request_lists {
  req_list commands;
  req_list waiting;
};

request_lists& lists() {
  static request_lists l;
  return l;
}

struct command_thread {
  std::atomic<bool> stop{false};
  wake_signal wake;
  std::thread thread;
};

command_thread& commands() {
  static command_thread c;
  return c;
}

device_table* table() { return state().table.get(); }

netnode_device* find_device(uint32_t id) {
  device_table* t = table();
  return t ? t->find(id) : nullptr;
}

// The first record of cmd_queue whose device has nothing in wait_list.
req_ptr pick_command() {
  std::lock_guard guard(request_lock());
  std::unordered_set<uint32_t> busy;
  for (const req* w = wait_list().first(); w; w = w->next) busy.insert(w->device_id);
  for (req* r = cmd_queue().first(); r; r = r->next) {
    if (busy.count(r->device_id)) continue;
    return cmd_queue().unlink(r);
  }
  return nullptr;
}

// 0 when the command went out; otherwise the failure code.
int32_t send_command(req& r) {
  netnode_device* d = find_device(r.device_id);
  if (!d) {
    nn_log("netnode_cmd(): device %u invalid\n", r.device_id);
    return code_device_unknown;
  }
  if (d->registered == 0) {
    nn_log("netnode_cmd(): device %u not registered\n", r.device_id);
    return code_no_session;
  }
  if (d->in_session == 0) {
    nn_log("netnode_cmd(): device %u session expired\n", r.device_id);
    return code_no_session;
  }
  buffer_pool* pool = buffers();
  pkt_buf* buf = pool ? pool->take() : nullptr;
  if (!buf) {
    nn_log("netnode_cmd(): busy: cannot get free buffer\n");
    return code_no_buffer;
  }
  // The tag's length byte counts number and type with the data; the packet
  // must hold the head, the tag and the MAC.
  const std::size_t tag = r.data.size() + kCommandTagExtra;
  if (r.data.size() + 2 > 0xFF ||
      tag + session_head_size + pkt_protected_extra > buf->capacity) {
    pool->give_back(buf);
    nn_log("netnode_cmd(): command too long (%u)\n", static_cast<unsigned>(r.data.size()));
    return code_malformed;
  }
  d->repeat_count = 0;
  buf->device = d;
  buf->server = d->last_server;
  buf->peer = d->peer();
  uint8_t* out = buf->data + pkt_head_size + session_head_size;
  out[0] = kTagCommand;
  out[1] = static_cast<uint8_t>(r.data.size() + 2);
  out[2] = r.cmd_number;
  out[3] = r.cmd_type;
  if (!r.data.empty()) std::memcpy(out + 4, r.data.data(), r.data.size());
  out[4 + r.data.size()] = 0;
  if (send_app(*d, buf, packet_type_data, out, static_cast<uint32_t>(tag)) != 0) {
    pool->give_back(buf);
    return code_no_session;
  }
  return code_done;
}

void fail_command(req_ptr r, int32_t code) {
  report_xcmd_result(*r, code);
  ::rcb* request = r->rcb;
  r.reset();
  if (request) answer_rcb(request, code, place_command_failed);
}

void execute_command(req_ptr r) {
  nn_log("execute_command(%p), rcb=%08x\n", number_tag(*r),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(r->rcb) & 0xFFFFFFFFu));
  if (!r->rcb) nn_log("netnode_cmd(): command rcb is zero\n");
  const int32_t code = send_command(*r);
  if (code != code_done) {
    fail_command(std::move(r), code);
    return;
  }
  r->sent_at = now_ms();
  std::lock_guard guard(request_lock());
  wait_list().append(std::move(r));
}

void handle(req_ptr r) {
  if (r->mode == req_command) {
    execute_command(std::move(r));
    return;
  }
  nn_log("netnode: req mode %d\n", static_cast<int>(r->mode));
  // A discarded host request is still answered, so that the host never waits.
  ::rcb* request = r->rcb;
  r.reset();
  if (request) answer_rcb(request, code_not_supported, place_discarded);
}

}  // namespace

void req_deleter::operator()(req* r) const {
  uint32_t n = g_count.load();
  while (n > 0 && !g_count.compare_exchange_weak(n, n - 1)) {
  }
  if (state().settings.verbosity > 3) nn_log("req(%p) deleted\n", number_tag(*r));
  delete r;
}

req_ptr create_req(std::size_t data_size) {
  req_ptr r(new (std::nothrow) req);
  if (!r) return nullptr;
  try {
    r->data.resize(data_size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  r->number = g_next_number.fetch_add(1);
  g_count.fetch_add(1);
  if (state().settings.verbosity > 3) nn_log("req(%p) created\n", number_tag(*r));
  return r;
}

uint32_t req_count() { return g_count.load(); }

void req_list::append(req_ptr r) {
  req* raw = r.release();
  raw->next = nullptr;
  if (tail_)
    tail_->next = raw;
  else
    head_ = raw;
  tail_ = raw;
}

void req_list::push_front(req_ptr r) {
  req* raw = r.release();
  raw->next = head_;
  head_ = raw;
  if (!tail_) tail_ = raw;
}

req_ptr req_list::take_head() {
  req* r = head_;
  if (!r) return nullptr;
  head_ = r->next;
  if (!head_) tail_ = nullptr;
  r->next = nullptr;
  return req_ptr(r);
}

req_ptr req_list::unlink(req* r) {
  req* before = nullptr;
  for (req* at = head_; at; before = at, at = at->next) {
    if (at != r) continue;
    (before ? before->next : head_) = at->next;
    if (tail_ == at) tail_ = before;
    at->next = nullptr;
    return req_ptr(at);
  }
  return nullptr;
}

std::size_t req_list::size() const {
  std::size_t n = 0;
  for (const req* r = head_; r; r = r->next) ++n;
  return n;
}

void req_list::clear() {
  while (req_ptr r = take_head()) {
  }
}

std::recursive_mutex& request_lock() { return state().request_lock; }
req_list& cmd_queue() { return lists().commands; }
req_list& wait_list() { return lists().waiting; }

void append_udata(netnode_device& device, req_ptr r) {
  std::lock_guard guard(request_lock());
  req* raw = r.release();
  raw->next = nullptr;
  req** at = &device.udata_queue;
  while (*at) at = &(*at)->next;
  *at = raw;
}

std::size_t udata_queue_size(netnode_device& device) {
  std::lock_guard guard(request_lock());
  std::size_t n = 0;
  for (const req* r = device.udata_queue; r; r = r->next) ++n;
  return n;
}

namespace {
req_ptr take_udata_head(netnode_device& device) {
  std::lock_guard guard(request_lock());
  req* r = device.udata_queue;
  if (!r) return nullptr;
  device.udata_queue = r->next;
  r->next = nullptr;
  return req_ptr(r);
}
}  // namespace

void complete_udata_req(netnode_device& device, req_ptr r, int32_t code) {
  nn_log("req(%p) completed w/code %d\n", number_tag(*r), static_cast<int>(code));
  const uint16_t type = r->data.size() >= 2 ? le16_at(r->data.data()) : 0;
  send_udata_completion(static_cast<uint32_t>(device.id), type, static_cast<uint16_t>(code));
  device.udata_flags = 0;
}

bool complete_udata_head(netnode_device& device, int32_t code) {
  req_ptr head = take_udata_head(device);
  if (!head) return false;
  complete_udata_req(device, std::move(head), code);
  return true;
}

int32_t acknowledge_udata(netnode_device& device) {
  std::lock_guard guard(request_lock());
  if (udata_queue_size(device) == 0) {
    nn_log("dev %d udata ack no req\n", static_cast<int>(device.id));
    return -1;
  }
  nn_log("dev %d udata ack\n", static_cast<int>(device.id));
  complete_udata_head(device, code_done);
  return 0;
}

void complete_udata_queue(netnode_device& device, int32_t code) {
  while (req_ptr r = take_udata_head(device)) complete_udata_req(device, std::move(r), code);
}

int32_t report_xcmd_result(const req& r, int32_t code) {
  if (!r.xcmd) return -1;
  nn_log("cmdid %d result %02x\n", static_cast<int>(r.cmdid), static_cast<unsigned>(code));
  if (code == code_done) {
    nn_log("req_complete(): not reporting successful completion\n");
    return 0;
  }
  if (r.xcmd_copy.empty()) {
    nn_log("req_complete(): cmd buf is null!\n");
    return -1;
  }
  if (r.xcmd_copy[0] != kXcmdCode || r.xcmd_copy.size() < kXcmdSmallest) {
    nn_log("req_complete(): unsupported cmd code\n");
    return -1;
  }
  const int32_t result = send_xcmd_failure(r.xcmd_copy, static_cast<uint8_t>(code));
  nn_log("req_complete(): receive_hmsg(): %d\n", static_cast<int>(result));
  return result;
}

int32_t send_app(netnode_device& device, pkt_buf* buf, uint8_t type, const uint8_t* data,
                 uint32_t length) {
  if (device.registered == 0) {
    nn_log("netnode.send_app(%ld): no registration\n", static_cast<long>(device.id));
    return -1;
  }
  if (device.in_session == 0) {
    nn_log("netnode.send_app(%ld): not in session\n", static_cast<long>(device.id));
    return -1;
  }
  if (!buf || buf->capacity < pkt_protected_extra + session_head_size ||
      length > buf->capacity - pkt_protected_extra - session_head_size) {
    nn_log("netnode.send_app(%ld): data too long\n", static_cast<long>(device.id));
    return -1;
  }
  uint8_t* payload = buf->data + pkt_head_size;
  const uint16_t tx = static_cast<uint16_t>(device.tx_number + 1);
  device.tx_number = tx;
  store_le32(payload, device.session_id);
  store_le16(payload + 4, tx);
  store_le16(payload + 6, device.rx_number);
  if (length > 0 && data != payload + session_head_size) std::memmove(payload + session_head_size, data, length);
  return send_pkt(buf, type, length + static_cast<uint32_t>(session_head_size));
}

void answer_rcb(::rcb* request, int32_t code, int place) {
  nn_log("complete_rcb(%p,%d,%d)\n", static_cast<void*>(request), static_cast<int>(code), place);
  complete_rcb(request, code);
}

bool complete_command_ack(netnode_device& device, uint8_t number, int32_t result) {
  req_ptr r;
  {
    std::lock_guard guard(request_lock());
    for (req* w = wait_list().first(); w; w = w->next) {
      if (w->mode == req_command && w->device_id == device.id && w->cmd_number == number) {
        r = wait_list().unlink(w);
        break;
      }
    }
  }
  if (!r) {
    nn_log("dev %u cmd ack %02x missed\n", static_cast<unsigned>(device.id), number);
    return false;
  }
  nn_log("dev %u cmd %02x complete: retry %d time %ld/%ld\n", static_cast<unsigned>(device.id),
         number, r->retries, static_cast<long>(now_ms() - r->sent_at),
         static_cast<long>(r->timeout));
  report_xcmd_result(*r, result);
  ::rcb* request = r->rcb;
  const uint64_t tag = r->number;
  r.reset();
  if (request)
    answer_rcb(request, result, place_acknowledged);
  else
    nn_log("dev %u cmd complete with no rcb (req=%p)\n", static_cast<unsigned>(device.id),
           reinterpret_cast<void*>(static_cast<uintptr_t>(tag)));
  post_commands();
  return true;
}

void command_pass() {
  while (req_ptr r = pick_command()) handle(std::move(r));
}

void post_commands() { commands().wake.post(); }

void start_command_thread() {
  command_thread& c = commands();
  if (c.thread.joinable()) return;
  c.stop = false;
  c.thread = std::thread([&c] {
    nn_log("commands thread starting\n");
    for (;;) {
      c.wake.wait(5000ms);
      if (c.stop) break;
      run_logged("netnode commands", [] { command_pass(); });
    }
    nn_log("commands thread terminating\n");
  });
}

void stop_command_thread() {
  command_thread& c = commands();
  if (!c.thread.joinable()) return;
  c.stop = true;
  c.wake.post();
  c.thread.join();
}

void end_request_lists(int32_t code) {
  std::lock_guard guard(request_lock());
  for (req_list* l : {&cmd_queue(), &wait_list()}) {
    while (req_ptr r = l->take_head())
      if (r->rcb) answer_rcb(r->rcb, code, place_reset);
  }
}

void reset_request_lists() { end_request_lists(code_not_supported); }

}  // namespace qardoa::devcore::netnode
