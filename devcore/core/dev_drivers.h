#pragma once

#include <cstdint>

// Device drivers: what device plug-ins register, configured, started, polled
// and stopped through the runtime, and the receivers of device requests.
extern "C" {
struct rcb;

// The descriptor a device plug-in registers. The plug-in owns it; it must live
// while it is registered. Field order is part of the plug-in interface.
struct dev_driver {
  const char* name;                           // found by dev_conf, letter case ignored
  int32_t type;                               // device type of the requests it takes
  int32_t (*init)(void);                      // 0 = started
  void (*exit)(void);
  void (*poll)(void);
  int32_t (*conf)(const char* const* words);  // option words, ended by none; 0 = accepted
  // 0: the driver keeps the block and completes it later; otherwise the status
  // with which the runtime refuses the request.
  int32_t (*dioc)(rcb* request);
  void* reserved;
  int32_t flags;                              // set by the runtime
};

// The first empty slot, or -1 when all 256 are taken.
int32_t register_dev(dev_driver* driver);
// 0, or -1 when it is none or not registered.
int32_t unregister_dev(dev_driver* driver);
// The first word names the driver; the others go to its conf.
int32_t dev_conf(const char* const* words);
// Starts the host-message layer and the configured drivers; 0.
int32_t dev_init(void);
// Stops the drivers and the host-message layer; 0.
int32_t dev_exit(void);
int32_t dev_poll(void);
}

namespace qardoa::devcore {

constexpr int dev_driver_slots = 256;
constexpr int32_t dev_flag_configured = 1;
constexpr int32_t dev_flag_started = 2;

// The first configured or started driver of the device type, or none.
dev_driver* find_dev_driver(int32_t type);

}  // namespace qardoa::devcore
