#include "devcore/core/host_messages.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "devcore/bip/frame_format.h"
#include "devcore/bip/le_bytes.h"
#include "devcore/core/dioc.h"
#include "devcore/core/event_handlers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr std::size_t kBufferStep = 256;
// What a host's frame receiver takes; a larger message could never be
// confirmed and would hold up the queue for good.
constexpr std::size_t kMaxPacket = bip::max_received_payload;
constexpr auto kTickPeriod = std::chrono::milliseconds(50);

// One queued message, owned by the queue from enqueue until it is confirmed.
struct hmsg {
  uint64_t tag = 0;
  uint32_t address_length = 0;  // 2 x count + 2
  uint32_t data_length = 0;
  std::vector<uint8_t> bytes;   // the data, then the sender address
};

struct hmsg_layer {
  // The ring: producers fill the head slot under enqueue_lock; the tail moves
  // only under send_lock. One slot always stays free.
  std::mutex enqueue_lock;
  std::array<std::unique_ptr<hmsg>, hmsg_queue_slots> slots;
  std::atomic<std::size_t> head{0};
  std::atomic<std::size_t> tail{0};
  std::atomic<std::size_t> max_msg{0};

  // Master and numbering. Changed by port events and option settings on their
  // own threads, never while a packet is being sent.
  std::recursive_mutex state_lock;
  std::atomic<uint32_t> master{0};
  uint16_t next_number = 0;  // number of the tail record
  uint16_t sent_up_to = 0;   // one past the last number of the latest burst
  bool waiting = false;
  uint64_t burst_time = 0;

  // One send pass at a time; confirmations wait for it.
  std::mutex send_lock;
  std::vector<uint8_t> buffer;  // guarded by send_lock; only grows

  std::atomic<uint64_t> ticks{0};
  std::atomic<uint64_t> skipped_ticks{0};

  std::mutex control;  // init, exit and reset
  std::atomic<bool> manual_ticks{false};
  void* registration = nullptr;
  std::mutex timer_mutex;
  std::condition_variable_any timer_wake;
  std::jthread timer;
};

hmsg_layer& layer() {
  static hmsg_layer l;
  return l;
}

std::size_t queued_in(const hmsg_layer& l) {
  return (l.head.load() + hmsg_queue_slots - l.tail.load()) % hmsg_queue_slots;
}

bool queue_full(const hmsg_layer& l) {
  return (l.head.load() + 1) % hmsg_queue_slots == l.tail.load();
}

std::unique_ptr<hmsg> create_hmsg(const int16_t* address, const hmsg_part* parts, int32_t count,
                                  std::size_t data_length, std::size_t address_length,
                                  const uint64_t* tag) {
  auto record = std::make_unique<hmsg>();
  record->bytes.resize(data_length + address_length);
  record->data_length = static_cast<uint32_t>(data_length);
  record->address_length = static_cast<uint32_t>(address_length);
  record->tag = tag ? *tag : 0;
  uint8_t* out = record->bytes.data();
  for (int32_t i = 0; i < count; ++i) {
    if (parts[i].length == 0) continue;
    std::memcpy(out, parts[i].data, parts[i].length);
    out += parts[i].length;
  }
  for (std::size_t w = 0; w * 2 < address_length; ++w, out += 2)
    put_le16(out, static_cast<uint16_t>(address[w]));
  return record;
}

int32_t enqueue(const int16_t* address, const hmsg_part* parts, int32_t count,
                const uint64_t* tag) {
  hmsg_layer& l = layer();
  if (queue_full(l)) return -1;
  // A message that cannot be carried would block the queue for good.
  if (!address || address[0] < 0 || count < 0 || (count > 0 && !parts)) {
    log_printf(2, nullptr, "receive_hmsg(): bad message\n");
    return -1;
  }
  std::size_t data_length = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!parts[i].data && parts[i].length) {
      log_printf(2, nullptr, "receive_hmsg(): bad message\n");
      return -1;
    }
    data_length += parts[i].length;
  }
  const std::size_t address_length = 2 * static_cast<std::size_t>(address[0]) + 2;
  if (data_length + address_length + hmsg_packet_overhead > kMaxPacket) {
    log_printf(2, nullptr, "receive_hmsg(): message too long (%zu bytes, at most %zu)\n",
               data_length, kMaxPacket - hmsg_packet_overhead - address_length);
    return -1;
  }

  std::unique_ptr<hmsg> record;
  try {
    record = create_hmsg(address, parts, count, data_length, address_length, tag);
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "HMSG no memory in create_hmsg\n");
    return -1;
  }

  std::lock_guard guard(l.enqueue_lock);
  if (queue_full(l)) return -1;
  const std::size_t h = l.head.load();
  l.slots[h] = std::move(record);
  l.head.store((h + 1) % hmsg_queue_slots);
  const std::size_t depth = queued_in(l);
  if (depth > l.max_msg) l.max_msg = depth;
  return 0;
}

// Rank of a port when the master is re-evaluated.
int64_t port_rank(uint32_t port) {
  if (port == 0) return -2;
  const auto id = static_cast<int32_t>(port);
  if (get_port_option(id, port_option_hmsg_capable) == 0) return -1;
  return static_cast<int32_t>(get_port_option(id, port_option_hmsg_rank));
}

struct master_choice {
  int32_t preferred = 0;
  int32_t capable = 0;
};

int32_t consider_port(int32_t port, void* context) {
  auto& choice = *static_cast<master_choice*>(context);
  if (get_port_option(port, port_option_hmsg_capable) == 0) return 0;
  if (!choice.capable) choice.capable = port;
  if (get_port_option(port, port_option_hmsg_rank) == 0) return 0;
  choice.preferred = port;
  return 1;
}

// Newest port first: the first capable and preferred one, else the first
// capable one, else none.
uint32_t hmsg_select_master() {
  master_choice choice;
  enum_ports(consider_port, &choice);
  return static_cast<uint32_t>(choice.preferred ? choice.preferred : choice.capable);
}

// Both run under state_lock.
void hmsg_enable(hmsg_layer& l, uint32_t port) {
  l.master = port;
  l.next_number = 0;
  l.waiting = false;
  log_printf(2, nullptr, "HMSG ENABLED (port %lu)\n", static_cast<unsigned long>(port));
}

void hmsg_disable(hmsg_layer& l) {
  l.master = 0;
  l.next_number = 0;
  l.waiting = false;
  log_printf(2, nullptr, "HMSG DISABLED\n");
  if (const uint32_t port = hmsg_select_master()) {
    log_printf(2, nullptr, "HMSG: port %ld selected as master\n", static_cast<long>(port));
    hmsg_enable(l, port);
  }
}

void hmsg_net_event(int32_t type, int32_t code, intptr_t value) {
  log_printf(2, nullptr, "hmsg.net_event(%p,%p,%p)\n", reinterpret_cast<void*>(intptr_t{type}),
             reinterpret_cast<void*>(intptr_t{code}), reinterpret_cast<void*>(value));
  if (code != port_event_deleted) return;
  hmsg_layer& l = layer();
  std::lock_guard guard(l.state_lock);
  if (l.master != 0 && static_cast<intptr_t>(l.master.load()) == value) hmsg_disable(l);
}

// The sub-code 3 packet of one record in the send buffer; false when the
// buffer cannot grow.
bool build_packet(hmsg_layer& l, const hmsg& r, uint16_t number, std::size_t& size) {
  size = r.bytes.size() + hmsg_packet_overhead;
  if (l.buffer.size() < size) {
    std::size_t grown = l.buffer.size();
    while (grown < size) grown += kBufferStep;
    try {
      std::vector<uint8_t> fresh(grown);
      l.buffer.swap(fresh);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  uint8_t* p = l.buffer.data();
  put_le16(p, static_cast<uint16_t>(size - 8));
  put_le16(p + 2, dioc_host_message);
  put_le16(p + 4, number);
  put_le16(p + 6, static_cast<uint16_t>(r.data_length));
  std::memcpy(p + 8, r.bytes.data(), r.bytes.size());
  put_le64(p + 8 + r.bytes.size(), r.tag);
  return true;
}

// Sends up to a window of records from the tail; the count sent. changed is
// set when the master changed during the burst.
std::size_t send_burst(hmsg_layer& l, uint32_t master, uint16_t first, bool& changed) {
  const auto port = static_cast<int32_t>(master);
  std::size_t window = get_port_option(port, port_option_hmsg_window);
  if (window == 0) window = 1;
  const std::size_t available = queued_in(l);
  const std::size_t tail = l.tail.load();
  std::size_t i = 0;
  while (i < window && i < available) {
    if (l.master != master) {
      changed = true;
      break;
    }
    const std::size_t slot = (tail + i) % hmsg_queue_slots;
    const hmsg* r = l.slots[slot].get();
    if (!r) {
      log_printf(2, nullptr, "send_hmsg(): msg[%d]==null\n", static_cast<int>(slot));
      ++i;
      continue;
    }
    std::size_t size = 0;
    if (!build_packet(l, *r, static_cast<uint16_t>(first + i), size)) {
      log_printf(2, nullptr, "send_hmsg(): no memory\n");
      break;
    }
    if (net_send(port, packet_type_dioc, l.buffer.data(), static_cast<int32_t>(size)) != 0) {
      log_printf(2, nullptr, "send_hmsg(): net_send() error\n");
      break;
    }
    ++i;
  }
  return i;
}

// The send pass, with send_lock held.
void send_hmsg(hmsg_layer& l) {
  uint32_t master = 0;
  uint16_t first = 0;
  {
    std::lock_guard guard(l.state_lock);
    if (l.waiting) {
      if (OS_GetTickCount() - l.burst_time < hmsg_resend_ms) return;
      l.waiting = false;
    }
    master = l.master;
    first = l.next_number;
  }
  if (queued_in(l) == 0 || master == 0) return;
  for (;;) {
    bool changed = false;
    const std::size_t sent = send_burst(l, master, first, changed);
    std::lock_guard guard(l.state_lock);
    if (changed) {
      log_printf(2, nullptr, "send_msg(): master changed\n");
      master = l.master;
      first = l.next_number;
      if (master == 0) return;
      continue;
    }
    if (l.master != master) return;  // a new master starts afresh
    l.sent_up_to = static_cast<uint16_t>(first + sent);
    l.burst_time = OS_GetTickCount();
    l.waiting = true;
    return;
  }
}

void timer_main(std::stop_token stop) {
  hmsg_layer& l = layer();
  auto next = std::chrono::steady_clock::now() + kTickPeriod;
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(l.timer_mutex);
      l.timer_wake.wait_until(lock, stop, next, [] { return false; });
    }
    if (stop.stop_requested()) break;
    hmsg_tick();
    next += kTickPeriod;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + kTickPeriod;
  }
}

void stop_timer(hmsg_layer& l) {
  if (!l.timer.joinable()) return;
  l.timer.request_stop();
  l.timer.join();
}

}  // namespace

void hmsg_tick() {
  hmsg_layer& l = layer();
  ++l.ticks;
  std::unique_lock lock(l.send_lock, std::try_to_lock);
  if (!lock.owns_lock()) {
    ++l.skipped_ticks;
    return;
  }
  send_hmsg(l);
}

int32_t hmsg_confirm(int32_t port, const uint8_t body[4]) {
  const uint16_t number = get_le16(body);
  const uint16_t status = get_le16(body + 2);
  hmsg_layer& l = layer();
  std::lock_guard send(l.send_lock);
  std::lock_guard state(l.state_lock);
  // Only the master's host may discard what is meant for it.
  if (port <= 0 || static_cast<uint32_t>(port) != l.master) {
    log_printf(2, nullptr, "Message #%d confirmation from port %ld ignored (master port %lu)\n",
               number, static_cast<long>(port), static_cast<unsigned long>(l.master.load()));
    return -1;
  }
  if (number != l.next_number || status != 0 || queued_in(l) == 0) return -1;

  const std::size_t t = l.tail.load();
  l.slots[t].reset();
  l.tail.store((t + 1) % hmsg_queue_slots);
  log_printf(2, nullptr, "Message #%d confirmed (port %ld)\n", number, static_cast<long>(port));
  ++l.next_number;
  if (l.next_number == l.sent_up_to) l.waiting = false;
  return 0;
}

int32_t hmsg_set_option(int32_t port, const uint8_t body[4]) {
  const uint16_t index = get_le16(body);
  const uint16_t value = get_le16(body + 2);
  if (index >= port_option_count) return -1;
  set_port_option(port, index, value);

  hmsg_layer& l = layer();
  std::lock_guard guard(l.state_lock);
  const uint32_t candidate = hmsg_select_master();
  const uint32_t master = l.master;
  if (candidate == master) return 0;
  if (port_rank(master) < port_rank(candidate))
    hmsg_enable(l, candidate);
  else if (port_rank(master) < 0)
    hmsg_disable(l);
  return 0;
}

int32_t init_hmsg() {
  hmsg_layer& l = layer();
  std::lock_guard guard(l.control);
  if (!l.registration) l.registration = register_event_handler(event_port, hmsg_net_event, nullptr);
  if (l.manual_ticks || l.timer.joinable()) return 0;
  try {
    l.timer = std::jthread(timer_main);
  } catch (const std::system_error&) {
    log_printf(2, nullptr, "init_hmsg(): timer_create() failed.\n");
    return -1;
  }
  log_printf(2, nullptr, "init_hmsg(): timer created\n");
  log_printf(2, nullptr, "init_hmsg(): timer started\n");
  return 0;
}

void exit_hmsg() {
  hmsg_layer& l = layer();
  std::lock_guard guard(l.control);
  log_printf(2, nullptr, "exit_hmsg(): deleting timer(%lu,%lu)...\n",
             static_cast<unsigned long>(l.ticks.load()),
             static_cast<unsigned long>(l.skipped_ticks.load()));
  stop_timer(l);
  log_printf(2, nullptr, "exit_hmsg(): timer deleted\n");
  std::lock_guard send(l.send_lock);
  log_printf(2, nullptr, "hmsg: max msg %d\n", static_cast<int>(l.max_msg.load()));
  log_printf(2, nullptr, "hmsg: max pkt %d\n", static_cast<int>(l.buffer.size()));
  std::vector<uint8_t>().swap(l.buffer);
}

void hmsg_use_manual_ticks(bool manual) { layer().manual_ticks = manual; }

void reset_hmsg_state() {
  hmsg_layer& l = layer();
  std::lock_guard guard(l.control);
  stop_timer(l);
  if (l.registration) unregister_event_handler(l.registration);
  l.registration = nullptr;
  l.manual_ticks = false;
  std::lock_guard send(l.send_lock);
  std::lock_guard enqueue(l.enqueue_lock);
  std::lock_guard state(l.state_lock);
  for (auto& slot : l.slots) slot.reset();
  l.head = 0;
  l.tail = 0;
  l.max_msg = 0;
  l.master = 0;
  l.next_number = 0;
  l.sent_up_to = 0;
  l.waiting = false;
  l.burst_time = 0;
  std::vector<uint8_t>().swap(l.buffer);
  l.ticks = 0;
  l.skipped_ticks = 0;
}

std::size_t hmsg_queued() { return queued_in(layer()); }

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t receive_hmsgxx(const int16_t* address, const hmsg_part* parts, int32_t count,
                                  const uint64_t* tag) {
  return enqueue(address, parts, count, tag);
}

extern "C" int32_t receive_hmsgx(const int16_t* address, const hmsg_part* parts, int32_t count) {
  return enqueue(address, parts, count, nullptr);
}

extern "C" int32_t receive_hmsg(const int16_t* address, const void* data, uint32_t length) {
  const hmsg_part part{data, length};
  return enqueue(address, &part, 1, nullptr);
}

extern "C" int32_t canreceivemessages(void) {
  const hmsg_layer& l = layer();
  return l.master != 0 && !queue_full(l) ? 1 : 0;
}

extern "C" uint32_t hmsg_master_port(void) { return layer().master; }
