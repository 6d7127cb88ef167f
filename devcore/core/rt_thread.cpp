#include "devcore/core/rt_thread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

// One deferred call (event control block).
struct ecb {
  rt_call target = nullptr;
  void* argument = nullptr;
  uint64_t posted = 0;  // tick count at posting
};

struct rt_runtime {
  std::mutex queue_lock;
  std::condition_variable wake;  // a call was posted or a stop requested
  std::array<ecb, rt_queue_size> queue{};
  int read = 0;   // guarded by queue_lock
  int write = 0;  // guarded by queue_lock
  int count = 0;  // guarded by queue_lock

  std::atomic<int32_t> state{rt_stopped};
  std::mutex state_mutex;
  std::condition_variable state_changed;

  std::mutex control;  // init_rt and shutdown_rt, one at a time
  std::thread thread;

  // A host that never called shutdown_rt: the thread ends with the library.
  ~rt_runtime() {
    if (!thread.joinable()) return;
    {
      std::lock_guard guard(queue_lock);
      state = rt_stop_requested;
    }
    wake.notify_all();
    thread.join();
  }
};

rt_runtime& runtime() {
  static rt_runtime rt;
  return rt;
}

void set_state(rt_runtime& rt, int32_t state) {
  {
    std::lock_guard guard(rt.state_mutex);
    rt.state = state;
  }
  rt.state_changed.notify_all();
}

// Runs the pending calls until none is left or a stop is requested. The slot
// of a running call stays taken until it returns.
void run_pending(rt_runtime& rt) {
  for (;;) {
    ecb entry;
    {
      std::lock_guard guard(rt.queue_lock);
      if (rt.count == 0 || rt.state == rt_stop_requested) return;
      entry = rt.queue[rt.read];
    }
    entry.target(entry.argument);
    std::lock_guard guard(rt.queue_lock);
    rt.read = (rt.read + 1) % rt_queue_size;
    --rt.count;
  }
}

void rt_thread_main(rt_runtime& rt) {
  set_state(rt, rt_running);
  log_printf(2, nullptr, "rt thread started\n");
  for (;;) {
    {
      std::unique_lock lock(rt.queue_lock);
      rt.wake.wait(lock, [&] { return rt.count > 0 || rt.state == rt_stop_requested; });
    }
    if (rt.state == rt_stop_requested) break;
    run_pending(rt);
  }
  log_printf(2, nullptr, "rt thread terminated\n");
  set_state(rt, rt_ended);
}

}  // namespace

int32_t rt_post(rt_call target, void* argument) {
  rt_runtime& rt = runtime();
  {
    std::lock_guard guard(rt.queue_lock);
    if (rt.count >= rt_queue_size || !target) {
      log_printf(2, nullptr, "post() error\n");
      return -1;
    }
    rt.queue[rt.write] = {target, argument, OS_GetTickCount()};
    rt.write = (rt.write + 1) % rt_queue_size;
    ++rt.count;
  }
  rt.wake.notify_one();
  return 0;
}

int32_t rt_state() { return runtime().state; }

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t init_rt(void) {
  rt_runtime& rt = runtime();
  std::lock_guard control(rt.control);
  if (rt.thread.joinable()) return 0;  // already running
  set_state(rt, rt_starting);
  try {
    rt.thread = std::thread(rt_thread_main, std::ref(rt));
  } catch (const std::system_error&) {
    log_printf(2, nullptr, "rt error 1\n");
    log_printf(2, nullptr, "rt error 2\n");
    set_state(rt, rt_stopped);
    return -1;
  }
  std::unique_lock lock(rt.state_mutex);
  rt.state_changed.wait(lock, [&] { return rt.state != rt_starting; });
  return 0;
}

extern "C" int32_t shutdown_rt(void) {
  rt_runtime& rt = runtime();
  std::lock_guard control(rt.control);
  if (rt.thread.joinable()) {
    {
      std::lock_guard guard(rt.queue_lock);
      set_state(rt, rt_stop_requested);
    }
    rt.wake.notify_all();
    rt.thread.join();
  }
  int pending = 0;
  {
    std::lock_guard guard(rt.queue_lock);
    pending = rt.count;
    rt.read = rt.write = rt.count = 0;
  }
  if (pending > 0) log_printf(2, nullptr, "ecb count %d\n", pending);
  return 0;
}
