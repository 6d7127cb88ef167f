#pragma once

#include <cstdint>

#include "devcore/core/dev_drivers.h"

// The plug-in's shell: what its entry points do, the device-driver descriptor
// it registers, and the order in which it starts and stops its files,
// sockets, threads and timers.
namespace qardoa::devcore::netnode {

// The body of ravixInitializePlugin: the buffer pool, the device blocks, the
// descriptor registered. 0, or the negative result of register_dev.
int32_t netnode_initialize();
// The body of ravixTerminatePlugin.
void netnode_terminate();

// The descriptor's entries.
int32_t netnode_driver_init();  // 0; -1 when the configuration defines no server
void netnode_driver_exit();
int32_t netnode_driver_conf(const char* const* words);

void start_netnode();
void stop_netnode();
// 0 when it ran, -1 when resets are refused (option z).
int32_t netnode_reset();

// Wakes the transmit thread after a buffer was queued; nothing when it is
// not running.
void wake_transmitter();

dev_driver& netnode_descriptor();
bool server_thread_running();

// Back to a freshly loaded plug-in (tests).
void reset_netnode_state();

}  // namespace qardoa::devcore::netnode
