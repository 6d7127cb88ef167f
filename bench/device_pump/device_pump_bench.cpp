// Device messages per second from a real devhost through ravix.so and the kernel's device
// message pump into recording channel queues: the simulator queues a batch of messages
// for a base-station server of the object cache; the pump reads them in its batches,
// finds the server by port and hands each record to the least-loaded of four main device
// channel threads (the record copied, as a queue does). BM_LibraryReceive takes the same
// messages with ravix_get_message_ex alone, in the same run: the ratio of the two is the
// cost of the pump. The pump's idle sleeps are left out so that the figure is its work.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/device_pump.h"
#include "kernel/intake/device_channels.h"
#include "kernel/objcache/obj_cache.h"
#include "platform/ravix/ravix.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/ravix/tests/simulator_protocol.h"

namespace {

using namespace std::chrono_literals;
using namespace qardoa::ravix::test;
using namespace qardoa::krn;

constexpr int kBatch = 4000;
constexpr int kWindow = 1024;
constexpr std::size_t kData = 16;

// A channel queue that keeps a copy of each record's bytes, as the real queue does.
class CountingChannel : public TKrnDEVMessageHandler {
 public:
  bool AddRavixMsg(const TkrnDEVPacketHandler& Packet) override {
    std::memcpy(fLast.data(), Packet.data, static_cast<std::size_t>(Packet.DataLen));
    Count.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  std::atomic<int> Count{0};

 private:
  std::array<std::uint8_t, 2048> fLast{};
};

struct Runtime {
  devhost_runtime host{kWindow};
  std::unique_ptr<runtime_port> port;
  bool Start() {
    if (!host.start()) return false;
    port = std::make_unique<runtime_port>(host.address());
    return port->wait_up() && ravix_enable_messages(port->handle(), 1) == 0;
  }
};

void BM_DevicePump(benchmark::State& state) {
  Runtime rt;
  if (!rt.Start()) {
    state.SkipWithError("no runtime link");
    return;
  }
  TkrnObjCh cache(false, 1000);
  cache.SetUpdateInProgress(false);
  TKrnConfigTreeNodeRec2 server{};
  server.id = 10;
  server.objType = 164;
  server.isActive = 1;
  server.ObjInfo.ravixport = rt.port->handle();
  cache.AddObject(server, "bench");
  kc.store(&cache);
  KrnDevMessagesStopped.store(false);
  std::vector<std::unique_ptr<CountingChannel>> channels;
  std::vector<TKrnDEVMessageHandler*> list;
  for (int i = 0; i < 4; ++i) {
    channels.push_back(std::make_unique<CountingChannel>());
    list.push_back(channels.back().get());
  }
  SetKrnDevMsgHandlerList(list);
  TRavixPump pump([](std::int32_t, bool) { std::this_thread::sleep_for(50us); }, [] { return false; });
  simulator sim(rt.port->handle());
  bytes data(kData, 0x5A);
  data[0] = 0x20;  // straight to a main channel thread
  int total = 0;
  for (auto _ : state) {
    if (sim.inject(kBatch, 0, {qardoa::ravix::sim::device_type, 0}, data) != kBatch) {
      state.SkipWithError("inject failed");
      break;
    }
    total += kBatch;
    auto delivered = [&] {
      int n = 0;
      for (const auto& c : channels) n += c->Count.load(std::memory_order_relaxed);
      return n;
    };
    while (delivered() < total) pump.Cycle();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  SetKrnDevMsgHandlerList({});
  kc.store(nullptr);
}
BENCHMARK(BM_DevicePump)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibraryReceive(benchmark::State& state) {
  Runtime rt;
  if (!rt.Start()) {
    state.SkipWithError("no runtime link");
    return;
  }
  simulator sim(rt.port->handle());
  bytes data(kData, 0x5A);
  data[0] = 0x20;
  uint8_t buffer[2048];
  for (auto _ : state) {
    if (sim.inject(kBatch, 0, {qardoa::ravix::sim::device_type, 0}, data) != kBatch) {
      state.SkipWithError("inject failed");
      return;
    }
    for (int taken = 0; taken < kBatch;) {
      int32_t length = sizeof buffer;
      ravix_addr_t address;
      ravix_stamp_t stamp;
      uint32_t ip = 0;
      uint64_t port = 0;
      if (ravix_get_message_ex(&port, &address, buffer, &length, &stamp, &ip) == 0)
        ++taken;
      else
        std::this_thread::sleep_for(50us);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LibraryReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
