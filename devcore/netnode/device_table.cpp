#include "devcore/netnode/device_table.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "devcore/core/rt_clock.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/random_bytes.h"
#include "devcore/netnode/requests.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr uint8_t kAvailNotSeen = 0x80;
constexpr uint8_t kAvailReportedDown = 0x01;
constexpr uint32_t kReleasedCode = 133;
constexpr uint32_t kCountdownGate = 10;

std::string hex(const uint8_t* bytes, std::size_t count) {
  std::string line = hex_line("", bytes, count);
  return line.substr(2);  // without the empty title's ": "
}

const uint8_t kNoHwaddr[6] = {};

key_record key_record_of(const netnode_device& d) {
  key_record r;
  r.session_key = d.session_key;
  r.serial = d.serial;
  r.address = d.peer_address;
  r.port = d.peer_port;
  return r;
}

}  // namespace

uint64_t now_ms() { return OS_GetTickCount(); }

device_table::device_table(std::size_t capacity) {
  try {
    blocks_ = std::make_unique<netnode_device[]>(capacity);
    table_.reserve(capacity);
    capacity_ = capacity;
  } catch (const std::bad_alloc&) {
    blocks_.reset();
    capacity_ = 0;
  }
  // The last block is the head of the free list.
  for (std::size_t i = 0; i < capacity_; ++i) {
    blocks_[i].next = free_head_;
    free_head_ = &blocks_[i];
  }
}

int device_table::count() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(table_.size());
}

int device_table::free_blocks() const {
  std::lock_guard guard(lock_);
  int n = 0;
  for (const netnode_device* d = free_head_; d; d = d->next) ++n;
  return n;
}

int64_t device_table::index_locked(uint64_t id) const {
  const auto it = std::lower_bound(table_.begin(), table_.end(), id,
                                   [](const netnode_device* d, uint64_t v) { return d->id < v; });
  if (it == table_.end() || (*it)->id != id) return -1;
  return it - table_.begin();
}

int64_t device_table::find_index(uint64_t id) const {
  std::lock_guard guard(lock_);
  return index_locked(id);
}

netnode_device* device_table::find(uint64_t id) const {
  std::lock_guard guard(lock_);
  const int64_t i = index_locked(id);
  return i < 0 ? nullptr : table_[static_cast<std::size_t>(i)];
}

netnode_device* device_table::at(int64_t index) const {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int64_t>(table_.size())) return nullptr;
  return table_[static_cast<std::size_t>(index)];
}

int32_t device_table::remove_at(int64_t index) {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int64_t>(table_.size())) return -1;
  table_.erase(table_.begin() + index);
  return 0;
}

void device_table::for_each(const std::function<void(netnode_device&)>& fn) {
  std::lock_guard guard(lock_);
  for (netnode_device* d : table_) fn(*d);
}

netnode_device* device_table::next_matching(uint64_t after_id, device_filter filter) const {
  std::lock_guard guard(lock_);
  auto it = std::upper_bound(table_.begin(), table_.end(), after_id,
                             [](uint64_t v, const netnode_device* d) { return v < d->id; });
  for (; it != table_.end(); ++it) {
    const netnode_device& d = **it;
    const bool candidate = d.candidate != 0;
    if (filter.kind == 1 && !candidate) continue;
    if (filter.kind == 2 && candidate) continue;
    const bool in_session = d.in_session != 0;
    if (filter.session == 1 && !in_session) continue;
    if (filter.session == 2 && in_session) continue;
    return *it;
  }
  return nullptr;
}

netnode_device* device_table::take_block() {
  netnode_device* d = free_head_;
  if (d) {
    free_head_ = d->next;
    d->next = nullptr;
  }
  return d;
}

void device_table::initialise(netnode_device& d, uint64_t id, const key16& key, uint64_t period,
                              const uint8_t* hwaddr) {
  d.id = id;
  d.key = key;
  d.period = period ? period : state().settings.time;
  std::memcpy(d.hwaddr.data(), hwaddr ? hwaddr : kNoHwaddr, d.hwaddr.size());
  uint64_t counter = d.tx_counter.load() & ~uint64_t{0xFFFFFFFF};
  for (int i = 0; i < 4; ++i) counter |= static_cast<uint64_t>(random_byte()) << (8 * i);
  d.tx_counter = counter;
  derive_key_block(d.key, d.key_block);
  d.avail = kAvailNotSeen;
  d.avail_since = now_ms();
  const std::optional<key_record> stored = state().keys.find_record(id);
  if (!stored) return;
  d.session_key = stored->session_key;
  d.serial_len = 8;
  d.serial = stored->serial;
  d.peer_address = stored->address;
  d.peer_port = stored->port;
  derive_key_block(d.session_key, d.session_key_block);
  d.registered = 1;
}

int32_t device_table::add_or_update(uint64_t id, const key16& key, uint64_t period,
                                    const uint8_t* hwaddr) {
  std::lock_guard guard(lock_);
  if (netnode_device* d = find(id)) {
    // A period of 0 stands for the configured time, so it is compared as such.
    const uint64_t effective = period ? period : state().settings.time;
    const uint8_t* mac = hwaddr ? hwaddr : kNoHwaddr;
    int32_t changes = device_unchanged;
    if (d->period != effective) {
      nn_log("  modifying %d (time %d -> %d)\n", static_cast<int>(id), static_cast<int>(d->period),
             static_cast<int>(effective));
      changes |= device_period_changed;
    }
    if (d->key != key) {
      nn_log("  modifying %d (key %s -> %s)\n", static_cast<int>(id),
             hex(d->key.data(), d->key.size()).c_str(), hex(key.data(), key.size()).c_str());
      changes |= device_key_changed;
    }
    if (std::memcmp(d->hwaddr.data(), mac, d->hwaddr.size()) != 0) {
      nn_log("  modifying %d (mac %s -> %s)\n", static_cast<int>(id),
             hex(d->hwaddr.data(), d->hwaddr.size()).c_str(), hex(mac, d->hwaddr.size()).c_str());
      changes |= device_hwaddr_changed;
    }
    if (changes == device_unchanged) return device_unchanged;
    initialise(*d, id, key, period, hwaddr);
    if (changes & device_key_changed) d->registered = 0;
    return changes;
  }
  netnode_device* d = take_block();
  if (!d) {
    nn_log("netnode: no free device block for %lu\n", static_cast<unsigned long>(id));
    return -2;
  }
  initialise(*d, id, key, period, hwaddr);
  const auto it = std::lower_bound(table_.begin(), table_.end(), id,
                                   [](const netnode_device* e, uint64_t v) { return e->id < v; });
  table_.insert(it, d);
  return device_added;
}

void device_table::release(netnode_device* device) {
  if (!device) return;
  complete_udata_queue(*device, kReleasedCode);
  std::lock_guard guard(lock_);
  *device = netnode_device{};
  device->next = free_head_;
  free_head_ = device;
}

uint32_t device_table::remove_candidates() {
  std::lock_guard guard(lock_);
  uint32_t removed = 0;
  for (std::size_t i = 0; i < table_.size();) {
    netnode_device* d = table_[i];
    if (d->candidate == 0) {
      ++i;
      continue;
    }
    remove_at(static_cast<int64_t>(i));
    release(d);
    ++removed;
  }
  nn_log("removed candidates: %u.\n", removed);
  return removed;
}

int device_table::remove_all() {
  int removed = 0;
  for (;;) {
    std::lock_guard guard(lock_);
    if (table_.empty()) return removed;
    netnode_device* d = table_.back();
    table_.pop_back();
    release(d);
    ++removed;
  }
}

void session_start(netnode_device& d) {
  const uint8_t mode = d.session_mode;
  if (!(mode & 1)) {
    nn_log("dev %ld session started\n", static_cast<long>(d.id));
    if (d.in_session == 1)
      nn_log("dev %ld session start again\n", static_cast<long>(d.id));
    else
      send_session_on(d);
    d.cmd_number = 0;
    d.msg_first = 0;
    d.msg_count = 0;
    d.acked_first = 0;
    d.acked_count = 0;
    d.udata_flags = 0;
    d.udata_tx_number = 0;
    d.udata_rx_number = 0;
  } else if (state().settings.verbosity > 1) {
    nn_log("dev %ld session continuation\n", static_cast<long>(d.id));
  }
  d.numbered = (mode >> 1) & 1;
  const uint8_t avail = d.avail;
  d.avail = (avail & kAvailReportedDown) ? 0 : static_cast<uint8_t>(avail & ~kAvailNotSeen);
  const uint64_t now = now_ms();
  d.avail_since = now;
  d.session_since = now;
  d.in_session = 1;
  d.lost = 0;
}

void session_end(netnode_device& d, int32_t code) {
  send_session_off(d);
  d.in_session = 0;
  complete_udata_queue(d, code);
}

int32_t address_change(netnode_device& d, const pkt_buf& packet) {
  const uint32_t address = packet.peer.sin_addr.s_addr;
  const uint16_t port = ntohs(packet.peer.sin_port);
  const uint32_t old_address = d.peer_address;
  const uint16_t old_port = d.peer_port;
  if (address == old_address && port == old_port) return 0;

  d.addr_changes.fetch_add(1);
  d.last_server = packet.server;
  d.peer_address = address;
  d.peer_port = port;
  if (const int32_t r = state().keys.save_record(d.id, key_record_of(d)); r != 0)
    nn_log("save_fram() error %d\n", r);
  if (state().settings.no_addr_reports) return 0;

  // The first byte of the address in network order.
  const bool first_byte_changed = ((address ^ old_address) & 0xFF) != 0;
  bool report = first_byte_changed;
  if (!first_byte_changed && d.addr_report_countdown < kCountdownGate) {
    d.addr_report_countdown = d.addr_report_countdown - 1;  // 0 wraps to the gate's far side
    report = address != old_address || !state().settings.no_port_reports;
  }
  if (!report) return 1;
  nn_log("dev %ld ip address changed to %s:%u\n", static_cast<long>(d.id), dotted(address).c_str(),
         port);
  send_address_change(d);
  return 1;
}

void serial_change_report(netnode_device& d) {
  const uint32_t length = std::min<uint32_t>(d.serial_len, static_cast<uint32_t>(d.serial.size()));
  const std::string serial = length ? hex(d.serial.data(), length) : "<none>";
  nn_log("dev %ld ip serial number changed to %s\n", static_cast<long>(d.id), serial.c_str());
  send_serial_change(d);
}

}  // namespace qardoa::devcore::netnode
