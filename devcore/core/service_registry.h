#pragma once

#include <cstdint>

// Services: components with configure, start, poll and stop entries that
// plug-ins register. The host configures them by name and starts, polls and
// stops the configured ones together.
extern "C" {
// Provided and owned by whoever registers it; field order is part of the
// plug-in interface. Any entry may be absent.
struct service_desc {
  const char* name;                           // matched with letter case ignored
  void* reserved;
  int32_t (*conf)(const char* const* words);  // the words after the name, ended by none
  void (*init)(void);
  void (*exit)(void);
  void (*poll)(void);
  uint32_t flags;                             // bit 0 set by a successful conf
};

// The slot index 0 to 15, or -1.
int32_t register_service(service_desc* service);
// 0, or -1 when it is not in the table.
int32_t unregister_service(service_desc* service);
// The service's name, then its words, ended by none: the conf entry's result;
// -1 when no such service is registered.
int32_t conf_service(const char* const* args);
int32_t init_services(void);
int32_t poll_services(void);
void exit_services(void);
}

namespace qardoa::devcore {

constexpr int service_slots = 16;
constexpr uint32_t service_configured = 1;

// Empties the table (tests).
void reset_service_registry();

}  // namespace qardoa::devcore
