#include "devcore/core/dev_drivers.h"

#include <strings.h>

#include <array>
#include <atomic>
#include <mutex>

#include "devcore/core/host_messages.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

using driver_slots = std::array<dev_driver*, dev_driver_slots>;

struct dev_registry {
  std::mutex lock;
  driver_slots slots{};
};

dev_registry& registry() {
  static dev_registry r;
  return r;
}

// The slots as they are now; the drivers are called without the lock. Every
// walk ends at the first empty slot.
driver_slots snapshot() {
  dev_registry& r = registry();
  std::lock_guard guard(r.lock);
  return r.slots;
}

// The runtime writes the flags while request threads read them.
std::atomic_ref<int32_t> flags(dev_driver& d) { return std::atomic_ref<int32_t>(d.flags); }

const char* name_of(const dev_driver& d) { return d.name ? d.name : ""; }

}  // namespace

dev_driver* find_dev_driver(int32_t type) {
  for (dev_driver* d : snapshot()) {
    if (!d) break;
    if (flags(*d) != 0 && d->type == type) return d;
  }
  return nullptr;
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t register_dev(dev_driver* driver) {
  if (!driver) return -1;
  dev_registry& r = registry();
  std::lock_guard guard(r.lock);
  for (std::size_t i = 0; i < r.slots.size(); ++i) {
    if (!r.slots[i]) {
      r.slots[i] = driver;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

extern "C" int32_t unregister_dev(dev_driver* driver) {
  if (!driver) return -1;
  dev_registry& r = registry();
  std::lock_guard guard(r.lock);
  for (dev_driver*& slot : r.slots) {
    if (slot == driver) {
      slot = nullptr;
      return 0;
    }
  }
  return -1;
}

extern "C" int32_t dev_conf(const char* const* words) {
  log_printf(2, nullptr, "dev_conf parameters:\n");
  if (!words || !words[0]) return -1;
  for (int i = 0; words[i]; ++i) log_printf(2, nullptr, "dev_conf[%i]: '%s'\n", i, words[i]);

  dev_driver* found = nullptr;
  for (dev_driver* d : snapshot()) {
    if (!d) break;
    if (d->name && strcasecmp(d->name, words[0]) == 0) {
      found = d;
      break;
    }
  }
  if (!found) {
    log_printf(2, nullptr, "dev_conf(): not found '%s'\n", words[0]);
    return -1;
  }
  if (!found->conf) {
    log_printf(2, nullptr, "dev_conf(): not conf '%s'\n", words[0]);
    return -1;
  }
  const int32_t result = found->conf(words + 1);
  if (result == 0) flags(*found) |= dev_flag_configured;
  return result;
}

extern "C" int32_t dev_init(void) {
  init_hmsg();
  for (dev_driver* d : snapshot()) {
    if (!d) break;
    if (flags(*d) != dev_flag_configured) continue;
    if (!d->init) {
      flags(*d) = 0;
      continue;
    }
    const int32_t result = d->init();
    if (result == 0)
      flags(*d) |= dev_flag_started;
    else
      flags(*d) &= ~dev_flag_started;
    log_printf(2, nullptr, "dev init %s: %i\n", name_of(*d), result);
  }
  return 0;
}

extern "C" int32_t dev_exit(void) {
  for (dev_driver* d : snapshot()) {
    if (!d) break;
    if (flags(*d) != 0 && d->exit) {
      log_printf(2, nullptr, "dev exit %s\n", name_of(*d));
      d->exit();
    }
    flags(*d) = 0;
  }
  exit_hmsg();
  log_printf(2, nullptr, "dev_exit() done.\n");
  return 0;
}

extern "C" int32_t dev_poll(void) {
  for (dev_driver* d : snapshot()) {
    if (!d) break;
    if (flags(*d) != 0 && d->poll) d->poll();
  }
  return 0;
}
