#pragma once

#include <cstdint>

// The 500 ms supervision timer: the host link, the server sockets and their
// state reports, command time-outs and retries, device sessions and
// availability, the availability timer and the udata of devices. Every time
// reading goes through the plug-in's millisecond clock, so tests move time by
// hand and run expiries directly.
namespace qardoa::devcore::netnode {

// One expiry thread, one expiry at a time, every 500 ms.
void create_supervision_timer();
void delete_supervision_timer();
// Starts the wait after which devices not heard since start-up are reported.
void arm_availability_timer();

// One expiry.
void supervision_expiry();

// What the packet processor answers devices with: the host link as seen
// through the linkoff grace, and whether the grace runs.
bool effective_uplink();
bool linkoff_active();

// Back to the state before the first expiry (tests and start-up).
void reset_supervision_state();

}  // namespace qardoa::devcore::netnode
