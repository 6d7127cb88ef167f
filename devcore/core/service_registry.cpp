#include "devcore/core/service_registry.h"

#include <strings.h>

#include <array>
#include <mutex>

#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

using service_table = std::array<service_desc*, service_slots>;

struct service_registry {
  std::mutex lock;
  service_table slots{};
};

service_registry& registry() {
  static service_registry r;
  return r;
}

// The entries run without the lock, so a service may register others.
service_table snapshot() {
  service_registry& r = registry();
  std::lock_guard guard(r.lock);
  return r.slots;
}

const char* name_of(const service_desc* s) { return s->name ? s->name : ""; }

}  // namespace

void reset_service_registry() {
  service_registry& r = registry();
  std::lock_guard guard(r.lock);
  r.slots.fill(nullptr);
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t register_service(service_desc* service) {
  if (!service) {
    log_printf(2, nullptr, "register_service(%p) failed.\n", static_cast<void*>(service));
    return -1;
  }
  service_registry& r = registry();
  {
    std::lock_guard guard(r.lock);
    for (std::size_t i = 0; i < r.slots.size(); ++i) {
      if (r.slots[i]) continue;
      r.slots[i] = service;
      return static_cast<int32_t>(i);
    }
  }
  log_printf(2, nullptr, "register_service(%s) error.\n", name_of(service));
  return -1;
}

// A descriptor registered twice leaves with both of its slots: nothing may
// point to it once its owner is gone.
extern "C" int32_t unregister_service(service_desc* service) {
  if (!service) return -1;
  service_registry& r = registry();
  std::lock_guard guard(r.lock);
  int32_t result = -1;
  for (service_desc*& slot : r.slots) {
    if (slot != service) continue;
    slot = nullptr;
    result = 0;
  }
  return result;
}

extern "C" int32_t conf_service(const char* const* args) {
  if (!args || !args[0]) return -1;
  for (service_desc* s : snapshot()) {
    if (!s || !s->name || strcasecmp(s->name, args[0]) != 0) continue;
    if (!s->conf) {
      log_printf(2, nullptr, "service '%s' config failed.\n", args[0]);
      return 0;
    }
    const int32_t result = s->conf(args + 1);
    if (result == 0) s->flags |= service_configured;
    return result;
  }
  log_printf(2, nullptr, "service '%s' not registered.\n", args[0]);
  return -1;
}

extern "C" int32_t init_services(void) {
  for (service_desc* s : snapshot())
    if (s && s->flags && s->init) s->init();
  return 0;
}

extern "C" int32_t poll_services(void) {
  for (service_desc* s : snapshot())
    if (s && s->flags && s->poll) s->poll();
  return 0;
}

extern "C" void exit_services(void) {
  const service_table slots = snapshot();
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
    service_desc* s = *it;
    if (s && s->flags && s->exit) s->exit();
  }
}
