#pragma once

#include <cstdint>

// Event handlers: parts of the runtime that want to hear of port events.
extern "C" {
// Called with the event type, a code and a value; the context stays with the
// registration and is not passed.
typedef void (*event_handler_fn)(int32_t type, int32_t code, intptr_t value);

// Type 0 hears every type. The registration is the handle for removal; none
// when memory runs out or no handler is given.
void* register_event_handler(int32_t type, event_handler_fn handler, void* context);
// 0, or -1 when the handle is not registered.
int32_t unregister_event_handler(void* handle);
}

namespace qardoa::devcore {

// Port events: the value is the port number.
constexpr int32_t event_port = 1;
constexpr int32_t port_event_deleted = 0;
constexpr int32_t port_event_created = 1;

// Calls the matching handlers, newest registration first. A handler must not
// register or remove handlers from inside the call.
void notify_event_handlers(int32_t type, int32_t code, intptr_t value);

}  // namespace qardoa::devcore
