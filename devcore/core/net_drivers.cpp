#include "devcore/core/net_drivers.h"

#include <strings.h>

#include <array>
#include <atomic>
#include <mutex>

#include "devcore/core/net_ports.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

using net_slot_array = std::array<net_driver*, net_driver_slots>;

struct net_registry {
  std::mutex lock;
  net_slot_array slots{};
};

net_registry& net_registry_instance() {
  static net_registry r;
  return r;
}

// The slots as they are now; the drivers are called without the lock.
net_slot_array net_snapshot() {
  net_registry& r = net_registry_instance();
  std::lock_guard guard(r.lock);
  return r.slots;
}

// The runtime writes active while receiving threads may read it.
std::atomic_ref<int32_t> active(net_driver& d) { return std::atomic_ref<int32_t>(d.active); }

}  // namespace
}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t register_net(net_driver* driver) {
  if (!driver) return -1;
  net_registry& r = net_registry_instance();
  std::lock_guard guard(r.lock);
  for (std::size_t i = 0; i < r.slots.size(); ++i) {
    if (r.slots[i] == driver) return static_cast<int32_t>(i);
    if (!r.slots[i]) {
      r.slots[i] = driver;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

extern "C" int32_t unregister_net(net_driver* driver) {
  if (!driver) return -1;
  net_registry& r = net_registry_instance();
  std::lock_guard guard(r.lock);
  for (net_driver*& slot : r.slots) {
    if (slot == driver) {
      slot = nullptr;
      return 0;
    }
  }
  return -1;
}

extern "C" int32_t net_init(void) {
  for (net_driver* d : net_snapshot()) {
    if (!d || !d->init) continue;
    if (d->init() != 0) return -1;
    active(*d) = 1;
  }
  open_port_table();
  return 0;
}

extern "C" int32_t net_exit(void) {
  for (net_driver* d : net_snapshot()) {
    if (!d || !active(*d)) continue;
    if (d->exit) {
      log_printf(2, nullptr, "net exit %s\n", d->name ? d->name : "");
      d->exit();
    }
    active(*d) = 0;
  }
  close_port_table();
  log_printf(2, nullptr, "net_exit() done.\n");
  return 0;
}

extern "C" int32_t net_poll(void) {
  for (net_driver* d : net_snapshot()) {
    if (d && d->poll && active(*d)) d->poll();
  }
  return 0;
}

extern "C" int32_t net_conf(const char* const* words) {
  if (!words || !words[0]) return -1;
  for (net_driver* d : net_snapshot()) {
    if (!d) break;
    if (!d->name || strcasecmp(d->name, words[0]) != 0) continue;
    return d->conf ? d->conf(words + 1) : -1;
  }
  return -1;
}
