#include "devcore/netnode/packet_processor.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "devcore/netnode/log_formats.h"

namespace qardoa::devcore::netnode {
namespace {

struct processor {
  buffer_queue rx;
  wake_signal wake;
  std::atomic<bool> running{false};
  std::thread thread;
};

processor& shared_processor() {
  static processor p;
  return p;
}

// pending: Packet processor: intake, registration and sessions
void process(pkt_buf* buf) {
  if (buffer_pool* pool = buffers()) pool->give_back(buf);
}

}  // namespace

buffer_queue& rx_queue() { return shared_processor().rx; }
wake_signal& processor_wake() { return shared_processor().wake; }

void start_packet_processor() {
  processor& p = shared_processor();
  if (p.thread.joinable()) return;
  p.running = true;
  p.thread = std::thread([&p] {
    run_logged("netnode processor", [&p] {
      for (;;) {
        p.wake.wait(std::chrono::milliseconds(500));
        if (!p.running) return;
        while (pkt_buf* buf = p.rx.pop()) process(buf);
      }
    });
  });
}

void stop_packet_processor() {
  processor& p = shared_processor();
  if (!p.thread.joinable()) {
    nn_log("netnode: stop_receiver(): not running\n");
    return;
  }
  p.running = false;
  p.wake.post();
  p.thread.join();
  nn_log("OS_WAIT_THREAD(): %d\n", 0);
  // Buffers still queued go back to the pool so that none is lost.
  while (pkt_buf* buf = p.rx.pop()) process(buf);
}

bool packet_processor_running() { return shared_processor().thread.joinable(); }

}  // namespace qardoa::devcore::netnode
