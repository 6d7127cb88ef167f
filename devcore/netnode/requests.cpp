#include "devcore/netnode/requests.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "devcore/netnode/device_record.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/wake_signal.h"

namespace qardoa::devcore::netnode {
namespace {

struct command_thread {
  std::atomic<bool> stop{false};
  wake_signal wake;
  std::thread thread;
};

command_thread& commands() {
  static command_thread c;
  return c;
}

}  // namespace

// pending: Requests, command queue and command thread
void complete_udata_queue(netnode_device&, int32_t) {}

void start_command_thread() {
  command_thread& c = commands();
  if (c.thread.joinable()) return;
  c.stop = false;
  c.thread = std::thread([&c] {
    run_logged("netnode commands", [&c] {
      while (!c.stop) c.wake.wait(std::chrono::milliseconds(500));
    });
    nn_log("commands thread terminating\n");
  });
}

void stop_command_thread() {
  command_thread& c = commands();
  if (!c.thread.joinable()) return;
  c.stop = true;
  c.wake.post();
  c.thread.join();
}

}  // namespace qardoa::devcore::netnode
