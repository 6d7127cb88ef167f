#pragma once

#include <cstdint>

// Network drivers: carriers of packets between the runtime and its peers.
extern "C" {
// The descriptor a driver registers. The driver owns it; it must live while it
// is registered. Field order is part of the plug-in interface.
struct net_driver {
  const char* name;                            // found by net_conf, letter case ignored
  int32_t (*init)(void);                       // 0 = started
  void (*exit)(void);
  void (*poll)(void);
  int32_t (*conf)(const char* const* words);   // option words, ended by none
  // 0 = sent
  int32_t (*send)(void* priv, int32_t type, const void* data, int32_t length);
  // Form 1 text, 0 raw address; the length written, -1 when there is no name.
  int32_t (*port_name)(void* priv, char* buf, int32_t size, int32_t form);
  void* reserved;
  int32_t active;                              // set by the runtime
};

// The slot index 0 to 255, or -1 when no slot is free.
int32_t register_net(net_driver* driver);
// 0, or -1 when it is not registered.
int32_t unregister_net(net_driver* driver);
// Starts the drivers and creates the port table; -1 when a driver's init fails.
int32_t net_init(void);
// Stops the drivers and releases the port table; 0.
int32_t net_exit(void);
int32_t net_poll(void);
// The first word names the driver; the others go to its conf. -1 when no such
// driver or it takes no configuration.
int32_t net_conf(const char* const* words);
}

namespace qardoa::devcore {
constexpr int net_driver_slots = 256;
}
