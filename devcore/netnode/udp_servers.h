#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "devcore/netnode/wake_signal.h"

// The UDP side of the plug-in: the configured servers, the local interfaces
// they may be bound to, the receiver that drains their sockets into the packet
// processor's queue and the transmitter that sends the filled buffers.
namespace qardoa::devcore::netnode {

class buffer_pool;
class buffer_queue;

// One "server" line. Written by the start-up, the receiver and the
// supervision timer, hence the atomics.
struct netnode_server {
  uint32_t number = 0;   // 0-based position in the configuration
  uint16_t port = 0;
  uint32_t bind = 0;     // network byte order; 0 = all interfaces
  uint32_t rcvbuf = 0;   // kilobytes; 0 = system default
  uint32_t sndbuf = 0;
  uint32_t dead_time = 0;  // seconds
  int32_t adapter = -1;
  std::atomic<int32_t> socket{-1};
  std::atomic<uint8_t> state{1};           // last reported: 1 up, 0 down
  std::atomic<uint8_t> report_pending{0};
  std::atomic<int64_t> last_activity{0};   // seconds
  std::atomic<uint64_t> last_rx{0};        // millisecond clock
};

constexpr int max_servers = 16;

struct server_list {
  std::array<std::unique_ptr<netnode_server>, max_servers> slots;
  int count = 0;

  netnode_server* at(int i) const { return slots[static_cast<std::size_t>(i)].get(); }
  void clear();
};

struct netnode_adapter {
  uint32_t address = 0;  // network byte order
  std::atomic<uint32_t> up{0};
  char name[16] = {};
};

constexpr int max_adapters = 32;

struct adapter_list {
  std::array<netnode_adapter, max_adapters> entries;
  int count = 0;

  // Index of the first adapter with the address, or -1 (also for address 0).
  int32_t index_of(uint32_t address) const;
};

// Interfaces 0 to 255 whose name and IPv4 address can be read, at most 32.
void enumerate_adapters(int query_socket, adapter_list& adapters);
// The interface's up flag from the system; -1 when it cannot be read.
int query_adapter_up(int query_socket, const netnode_adapter& adapter);

// 0 or -1; the socket is stored in the server.
int32_t open_server_socket(netnode_server& server, bool report_errors);
void close_server_socket(netnode_server& server);

struct udp_counters {
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> processed{0};  // buffers the packet processor took
  std::atomic<uint64_t> sent{0};
  std::atomic<uint64_t> partial{0};
  std::atomic<uint64_t> send_errors{0};
};
udp_counters& counters();

// What the receiver works on; the owner keeps all of it alive while it runs.
struct receiver_context {
  const server_list* servers = nullptr;
  adapter_list* adapters = nullptr;
  const std::atomic<int>* query_socket = nullptr;
  buffer_pool* pool = nullptr;
  buffer_queue* rx_queue = nullptr;
  wake_signal* processor_wake = nullptr;
  const std::atomic<bool>* trace_buffers = nullptr;  // option trace p
};

class receiver {
 public:
  explicit receiver(receiver_context context) : c_(context) {}
  ~receiver() { stop(); }

  void start();
  void stop();
  bool running() const { return thread_.joinable(); }
  // One pass: true when sockets were waited on (tests call it directly).
  bool pass();

 private:
  bool takes_part(const netnode_server& server);
  void drain(netnode_server& server);

  receiver_context c_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class transmitter {
 public:
  explicit transmitter(buffer_pool& pool) : pool_(pool) {}
  ~transmitter() {
    if (running()) stop();
  }

  // Logs the two start-up lines of the semaphore and the thread.
  void start();
  void stop();
  bool running() const { return thread_.joinable(); }
  void wake() { wake_.post(); }
  // Sends every queued buffer and returns each to the pool.
  void send_queued();

 private:
  buffer_pool& pool_;
  std::atomic<bool> running_{false};
  wake_signal wake_;
  std::thread thread_;
};

}  // namespace qardoa::devcore::netnode
