#pragma once

#include <cstdint>

// The runtime thread: a worker that runs deferred calls one at a time, in
// posting order. The host starts it once and stops it at the end.
extern "C" {
// 0 when the thread runs, -1 when it could not be started.
int32_t init_rt(void);
// Stops the thread; calls still pending are dropped and counted in the log.
int32_t shutdown_rt(void);
}

namespace qardoa::devcore {

enum rt_state_code : int32_t {
  rt_stopped = 0,
  rt_starting = 1,
  rt_running = 2,
  rt_stop_requested = 3,
  rt_ended = 4,
};

constexpr int rt_queue_size = 1024;

using rt_call = void (*)(void* argument);

// Queues a call for the runtime thread; 0, or -1 when 1024 calls are pending.
int32_t rt_post(rt_call target, void* argument);
int32_t rt_state();

}  // namespace qardoa::devcore
