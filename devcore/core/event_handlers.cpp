#include "devcore/core/event_handlers.h"

#include <list>
#include <mutex>
#include <new>

namespace qardoa::devcore {
namespace {

struct event_registration {
  int32_t type = 0;
  event_handler_fn handler = nullptr;
  void* context = nullptr;
};

struct event_list {
  std::mutex lock;
  std::list<event_registration> registrations;  // newest first
};

event_list& events() {
  static event_list list;
  return list;
}

}  // namespace

void notify_event_handlers(int32_t type, int32_t code, intptr_t value) {
  event_list& list = events();
  std::lock_guard guard(list.lock);
  for (const event_registration& r : list.registrations) {
    if (r.type == 0 || r.type == type) r.handler(type, code, value);
  }
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" void* register_event_handler(int32_t type, event_handler_fn handler, void* context) {
  if (!handler) return nullptr;
  event_list& list = events();
  std::lock_guard guard(list.lock);
  try {
    list.registrations.push_front({type, handler, context});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &list.registrations.front();
}

extern "C" int32_t unregister_event_handler(void* handle) {
  event_list& list = events();
  std::lock_guard guard(list.lock);
  for (auto it = list.registrations.begin(); it != list.registrations.end(); ++it) {
    if (&*it == handle) {
      list.registrations.erase(it);
      return 0;
    }
  }
  return -1;
}
