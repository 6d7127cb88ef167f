#include "devcore/core/net_ports.h"

#include <array>
#include <atomic>
#include <mutex>

#include "devcore/core/event_handlers.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr int kNone = -1;
constexpr int32_t kGenerationStep = 256;

// One record of the port table. Lookups by number take no lock: records never
// move, and the id check rejects stale numbers. Links are guarded by the lock.
struct net_port {
  int link = kNone;  // next port in use, or next free record
  std::atomic<net_driver*> driver{nullptr};
  std::atomic<void*> priv{nullptr};
  std::atomic<uint32_t> flags{0};
  std::array<std::atomic<uint32_t>, port_option_count> options{};
  std::atomic<int32_t> id{0};
  std::atomic<int64_t> start_time{0};
};

struct port_table {
  std::recursive_mutex lock;
  std::atomic<bool> exists{false};
  std::array<net_port, port_table_size> records;
  int used_head = kNone;  // newest first
  int free_head = kNone;
  int free_tail = kNone;
};

port_table& port_table_instance() {
  static port_table t;
  return t;
}

void clear_record(net_port& p) {
  p.driver = nullptr;
  p.priv = nullptr;
  p.flags = 0;
  for (auto& o : p.options) o = 0;
  p.start_time = 0;
}

void append_free(port_table& t, int slot) {
  t.records[static_cast<std::size_t>(slot)].link = kNone;
  if (t.free_tail == kNone)
    t.free_head = slot;
  else
    t.records[static_cast<std::size_t>(t.free_tail)].link = slot;
  t.free_tail = slot;
}

int take_free(port_table& t) {
  const int slot = t.free_head;
  if (slot == kNone) return kNone;
  t.free_head = t.records[static_cast<std::size_t>(slot)].link;
  if (t.free_head == kNone) t.free_tail = kNone;
  return slot;
}

// Takes the record out of the list of ports in use; false when it is not there.
bool unlink_used(port_table& t, int slot) {
  for (int* link = &t.used_head; *link != kNone;
       link = &t.records[static_cast<std::size_t>(*link)].link) {
    if (*link != slot) continue;
    *link = t.records[static_cast<std::size_t>(slot)].link;
    return true;
  }
  return false;
}

// The record of a port in use, or none.
net_port* find_port(int32_t port) {
  if (port <= 0 || (port & 0xFF) == 0xFF) return nullptr;
  port_table& t = port_table_instance();
  if (!t.exists) return nullptr;
  net_port& p = t.records[static_cast<std::size_t>(port & 0xFF)];
  if (p.id != port || !p.driver) return nullptr;
  return &p;
}

// The driver and private data of a port in use, read as one: the number is
// compared again after the reads, so a port deleted and its record reused in
// between gives nothing rather than another connection's data.
struct port_view {
  net_port* record = nullptr;
  net_driver* driver = nullptr;
  void* priv = nullptr;
};

bool read_port(int32_t port, port_view& view) {
  net_port* p = find_port(port);
  if (!p) return false;
  view = {p, p->driver.load(), p->priv.load()};
  return p->id.load() == port;
}

bool valid_option(int32_t index) { return index >= 0 && index < port_option_count; }

}  // namespace

void open_port_table() {
  port_table& t = port_table_instance();
  std::lock_guard guard(t.lock);
  t.used_head = t.free_head = t.free_tail = kNone;
  for (int i = 0; i < port_table_size; ++i) {
    net_port& p = t.records[static_cast<std::size_t>(i)];
    clear_record(p);
    p.id = i;
    if (i > 0) append_free(t, i);
  }
  t.exists = true;
}

void close_port_table() {
  port_table& t = port_table_instance();
  std::lock_guard guard(t.lock);
  t.exists = false;
  for (net_port& p : t.records) clear_record(p);
  t.used_head = t.free_head = t.free_tail = kNone;
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t create_port(net_driver* driver, void* priv) {
  if (!driver) return -1;
  port_table& t = port_table_instance();
  int32_t id = 0;
  {
    std::lock_guard guard(t.lock);
    if (!t.exists) return -1;
    const int slot = take_free(t);
    if (slot == kNone) return -1;
    net_port& p = t.records[static_cast<std::size_t>(slot)];
    p.priv = priv;
    p.start_time = wall_now().seconds;
    p.driver = driver;
    p.link = t.used_head;
    t.used_head = slot;
    id = p.id;
  }
  log_printf(2, nullptr, "net: port %ld created\n", static_cast<long>(id));
  notify_event_handlers(event_port, port_event_created, id);
  return id;
}

extern "C" int32_t delete_port(int32_t port) {
  net_port* p = find_port(port);
  if (!p) {
    log_printf(2, nullptr, "net: delete_port(%d): invalid id\n", port);
    return -1;
  }
  port_table& t = port_table_instance();
  const int slot = port & 0xFF;
  {
    std::lock_guard guard(t.lock);
    if (!unlink_used(t, slot)) {
      log_printf(2, nullptr, "net: delete_port(%d) -- no such port!\n", port);
      return -1;
    }
  }
  log_printf(2, nullptr, "net: port %d deleted (priv=%p)\n", port, p->priv.load());
  notify_event_handlers(event_port, port_event_deleted, port);

  std::lock_guard guard(t.lock);
  if (!t.exists) return 0;  // the table went away meanwhile
  // The id moves on before the fields clear: a sender that still sees the old id then
  // also sees the old driver and data, never a half-cleared record.
  p->id = static_cast<int32_t>((static_cast<uint32_t>(port) + kGenerationStep) & 0x7FFFFFFFu);
  clear_record(*p);
  append_free(t, slot);
  return 0;
}

extern "C" int32_t enum_ports(port_enum_fn callback, void* context) {
  if (!callback) return 0;
  // The callbacks run on a copy of the list, so they may create and delete ports.
  std::array<int32_t, port_table_size> ids{};
  std::size_t count = 0;
  {
    port_table& t = port_table_instance();
    std::lock_guard guard(t.lock);
    for (int slot = t.used_head; slot != kNone && count < ids.size();
         slot = t.records[static_cast<std::size_t>(slot)].link)
      ids[count++] = t.records[static_cast<std::size_t>(slot)].id;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (callback(ids[i], context) != 0) return ids[i];
  }
  return 0;
}

extern "C" uint32_t get_port_flags(int32_t port) {
  net_port* p = find_port(port);
  return p ? p->flags.load() : 0;
}

extern "C" uint32_t set_port_flags(int32_t port, uint32_t flags) {
  net_port* p = find_port(port);
  return p ? p->flags.exchange(flags) : 0;
}

extern "C" uint32_t get_port_option(int32_t port, int32_t index) {
  net_port* p = find_port(port);
  if (!p || !valid_option(index)) return 0;
  return p->options[static_cast<std::size_t>(index)];
}

extern "C" int32_t set_port_option(int32_t port, int32_t index, uint32_t value) {
  net_port* p = find_port(port);
  if (!p || !valid_option(index)) return 0;
  p->options[static_cast<std::size_t>(index)] = value;
  return 1;
}

extern "C" int32_t get_port_name(int32_t port, char* buf, int32_t size, int32_t form) {
  port_view v;
  if (!read_port(port, v) || !v.driver || !v.driver->port_name) return -1;
  return v.driver->port_name(v.priv, buf, size, form);
}

extern "C" net_driver* get_port_driver(int32_t port) {
  net_port* p = find_port(port);
  return p ? p->driver.load() : nullptr;
}

extern "C" int32_t get_port_stime(int32_t port, int64_t* time) {
  net_port* p = find_port(port);
  if (time) *time = p ? p->start_time.load() : 0;
  return p ? 0 : -1;
}

extern "C" int32_t net_send(int32_t port, int32_t type, const void* data, int32_t length) {
  port_view v;
  if (!read_port(port, v)) {
    log_printf(2, nullptr, "net_send: port=0 id=%d\n", port);
    return -1;
  }
  if (!v.driver) {
    log_printf(2, nullptr, "net_send: driver=0\n");
    return -1;
  }
  if (!v.driver->send) {
    log_printf(2, nullptr, "net_send: driver.send=0\n");
    return -1;
  }
  const int32_t result = v.driver->send(v.priv, type, data, length);
  if (result != 0)
    log_printf(2, nullptr, "net_send(port %p(%ld), priv=%p, %i, %i)\n",
               static_cast<void*>(v.record), static_cast<long>(port), v.priv, type, length);
  return result;
}
