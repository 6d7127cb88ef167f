// The device-message handler of the main family over a real object cache of 1,000 panels
// with 8 loops each (four controllers of 250 panels) and a base-station server with eight
// stations, fed a mix of messages: RT messages of a communicator relayed by a controller
// (decoded down to the interpreter), base-station link messages (lost and restored in turn,
// each with its event and alarm) and messages for a device not in the cache (device log
// only). The neighbours not built yet are the pending no-op bodies; the interpreter, object
// cache, customer cache, alarm table and event tape are real; the data module never connects
// (events take ids from a local block).
//
// Every benchmark runs pinned to one CPU (sched_setaffinity), the handler thread with it.
//   BM_QueueFullRecord    baseline: the queue as a copy of the whole 16 KB packet record
//   BM_AddRavixMsg        the handler's queue: the record's head and its bytes
//   BM_DecodeOnCaller     baseline: the queued batches decoded on the benchmark's thread
//   BM_QueueToDecoded     queue to decoded through the running handler thread (its batches
//                         of 50 and its 1 ms sleeps between them)
//   BM_DecodeM7OnCaller   the M7 mix (protocol 0xC8) decoded on the benchmark's thread: arming
//                         and loop alarms ($01), loop states ($09) and service loop alarms
//                         ($0E) of the same panels
// The ratios AddRavixMsg/QueueFullRecord and QueueToDecoded/DecodeOnCaller are the figures;
// DecodeM7OnCaller gives the M7 decoder's messages per second beside DecodeOnCaller.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr std::int32_t kControllers = 4;
constexpr std::int32_t kPanelsPerController = 250;
constexpr std::int32_t kLoops = 8;
constexpr std::int32_t kCommunicator = 100;
constexpr std::int32_t kProgram = 101;
constexpr std::int32_t kBsServer = 200;
constexpr std::int32_t kFirstController = 300;
constexpr std::int32_t kFirstPanel = 10000;
constexpr std::int32_t kMessages = 1000;

std::unique_ptr<TDM_44> UnconnectedModule(void*, const std::string& Db, const std::string& User,
                                          const std::string& Pswd, const std::string& Name) {
  return std::make_unique<TDM_44>(Db, User, Pswd, Name);
}

void PinToOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  int cpu = -1;
  for (int i = CPU_SETSIZE - 1; i >= 0 && cpu < 0; --i)
    if (CPU_ISSET(i, &allowed)) cpu = i;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
}

struct BenchIntake {
  std::unique_ptr<TkrnObjCh> cache = std::make_unique<TkrnObjCh>(false, 20000);
  TDM_44 main{"", "", "", "bench"};
  std::vector<std::unique_ptr<TkrnDEVPacketHandler>> mix;
  std::vector<std::unique_ptr<TkrnDEVPacketHandler>> m7mix;

  void Add(std::int32_t Id, std::int32_t Parent, std::int32_t Type, std::int16_t Subtype, std::int32_t La,
           std::int32_t Cust, std::int16_t Qardo = 0, std::int32_t ConnectType = 0) {
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    rec->id = Id;
    rec->parID = Parent;
    rec->objType = Type;
    rec->ObjSubtype = Subtype;
    rec->LA = La;
    rec->cust_id = Cust;
    rec->ZONE_ID = Cust > 0 ? 1 : 0;
    rec->isActive = 1;
    rec->ObjInfo.QardoType = Qardo;
    rec->ObjInfo.BsConnectType = ConnectType;
    rec->SetLABEL_("Объект " + std::to_string(Id));
    cache->iAddObject(*rec, "bench");
  }

  BenchIntake() {
    PinToOneCpu();
    Add(kCommunicator, 0, 155, 1, 0, 0);
    Add(kProgram, kCommunicator, 170, 0, 1, 0, 5);
    Add(kBsServer, 0, 164, 0, 0, 0);
    for (std::int32_t s = 1; s <= 8; ++s) Add(kBsServer + s, kBsServer, 154, 0, s, 0);
    for (std::int32_t c = 0; c < kControllers; ++c) {
      const std::int32_t controller = kFirstController + c;
      Add(controller, 0, 159, 7, 0, 0, 0, 7);
      for (std::int32_t p = 0; p < kPanelsPerController; ++p) {
        const std::int32_t panel = kFirstPanel + (c * kPanelsPerController + p) * 10;
        Add(panel, controller, 157, 110, p + 1, 500000 + panel);
        for (std::int32_t l = 1; l <= kLoops; ++l) Add(panel + l, panel, 162, 1, l, 500000 + panel + l);
      }
    }
    cache->SetUpdateInProgress(false);
    kc.store(cache.get());
    KrnAppObjId.store(9001);
    KrnUseStateUpdQueue.store(false);
    DevTraceOn.store(false);
    KrnLogDev.store(false);
    InitKrnCustsCache(1024);
    InitLocalAlarmsTable();
    InitLocalEventsTable();
    SetLocalEventIdBlock(1, 0x7FFFFFFF);
    EventIdPoolActive.store(true);
    KrnThreadsDBAllowed.store(false);

    // Three RT messages, one base-station message and one for an unknown device, in turn.
    for (std::int32_t i = 0; i < kMessages; ++i) {
      auto p = std::make_unique<TkrnDEVPacketHandler>();
      const std::int32_t kind = i % 5;
      if (kind < 3) {
        const std::int32_t c = i % kControllers;
        const std::uint8_t codes[] = {0x02, 0x03, 0x0C};
        const std::uint8_t bytes[] = {0x01, codes[kind], 0x00, static_cast<std::uint8_t>(1 + i % kLoops),
                                      static_cast<std::uint8_t>(1 + (i / 5) % kPanelsPerController), 0, 0};
        std::memcpy(p->data, bytes, sizeof bytes);
        p->DataLen = sizeof bytes;
        p->MHR.ComDevId = kFirstController + c;
        p->MHR.OK_id = kCommunicator;
      } else if (kind == 3) {
        const std::uint8_t bytes[] = {0x20, static_cast<std::uint8_t>((i / 5) % 2), 0x33, 0x44};
        std::memcpy(p->data, bytes, sizeof bytes);
        p->DataLen = sizeof bytes;
        p->MHR.ComDevId = kBsServer;
        p->ad.size = 2;
        p->ad.address[0] = 1;
        p->ad.address[1] = static_cast<std::uint16_t>(1 + (i / 5) % 8);
      } else {
        const std::uint8_t bytes[] = {0x05, 0x05, 0x06, 0x07, 0x08, 0x09};
        std::memcpy(p->data, bytes, sizeof bytes);
        p->DataLen = sizeof bytes;
        p->MHR.OK_id = 99999999;
      }
      mix.push_back(std::move(p));
    }
    // The M7 mix: four kinds in turn, each from a panel and loop of the controllers.
    for (std::int32_t i = 0; i < kMessages; ++i) {
      auto p = std::make_unique<TkrnDEVPacketHandler>();
      p->ptype = 0xC8;
      const std::int32_t c = i % kControllers;
      const auto loop = static_cast<std::uint8_t>(1 + i % kLoops);
      const auto panel = static_cast<std::uint8_t>(1 + (i / 4) % kPanelsPerController);
      const std::uint8_t heads[][2] = {{0x01, 0x01}, {0x01, 0x88}, {0x09, loop}, {0x0E, loop}};
      const std::uint8_t bytes[] = {heads[i % 4][0], heads[i % 4][1], 0x00, loop, panel, 0, 16};
      std::memcpy(p->data, bytes, sizeof bytes);
      p->DataLen = sizeof bytes;
      p->MHR.ComDevId = kFirstController + c;
      m7mix.push_back(std::move(p));
    }
  }

  // What the pending neighbours and the missing SQL thread would have taken.
  static void Drain() {
    TakePendingCalls();
    TakeQueuedKrnQueries();
  }
};

BenchIntake& Intake() {
  static BenchIntake intake;
  return intake;
}

void BM_QueueFullRecord(benchmark::State& State) {
  BenchIntake& b = Intake();
  TKrnDEVMessageHandler handler(b.main, nullptr, 0, &UnconnectedModule);
  for (auto _ : State) {
    for (const auto& m : b.mix) {
      auto copy = std::make_unique<TkrnDEVPacketHandler>();
      std::memcpy(static_cast<void*>(copy.get()), static_cast<const void*>(m.get()), sizeof(TkrnDEVPacketHandler));
      void* item = copy.release();
      if (!handler.PutGTMsgOntoBuffer(item)) State.SkipWithError("queue full");
    }
    void* item = nullptr;
    while (handler.GetGTMsgFromBuffer(item)) delete static_cast<TkrnDEVPacketHandler*>(item);
  }
  State.SetItemsProcessed(State.iterations() * kMessages);
}
BENCHMARK(BM_QueueFullRecord)->Unit(benchmark::kMicrosecond);

void BM_AddRavixMsg(benchmark::State& State) {
  BenchIntake& b = Intake();
  TKrnDEVMessageHandler handler(b.main, nullptr, 0, &UnconnectedModule);
  for (auto _ : State) {
    for (const auto& m : b.mix)
      if (!handler.AddRavixMsg(*m)) State.SkipWithError("queue full");
    void* item = nullptr;
    while (handler.GetGTMsgFromBuffer(item)) delete static_cast<TQueuedDevMessage*>(item);
  }
  State.SetItemsProcessed(State.iterations() * kMessages);
}
BENCHMARK(BM_AddRavixMsg)->Unit(benchmark::kMicrosecond);

void BM_DecodeOnCaller(benchmark::State& State) {
  BenchIntake& b = Intake();
  TKrnDEVMessageHandler handler(b.main, nullptr, 0, &UnconnectedModule);
  for (auto _ : State) {
    for (const auto& m : b.mix) handler.AddRavixMsg(*m);
    while (handler.DoBatch().Handled > 0) {
    }
    State.PauseTiming();
    BenchIntake::Drain();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kMessages);
}
BENCHMARK(BM_DecodeOnCaller)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeM7OnCaller(benchmark::State& State) {
  BenchIntake& b = Intake();
  TKrnDEVMessageHandler handler(b.main, nullptr, 0, &UnconnectedModule);
  for (auto _ : State) {
    for (const auto& m : b.m7mix) handler.AddRavixMsg(*m);
    while (handler.DoBatch().Handled > 0) {
    }
    State.PauseTiming();
    BenchIntake::Drain();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kMessages);
}
BENCHMARK(BM_DecodeM7OnCaller)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueueToDecoded(benchmark::State& State) {
  BenchIntake& b = Intake();
  auto thread = TThread::Create<TKrnDEVMessageHandler>(b.main, nullptr, 1, &UnconnectedModule);
  thread->SetEnableExecWoDBConnect(true);
  // Idle between batches: the positions the thread marks after a batch.
  const auto idle = [&] {
    const std::int32_t at = thread->ExecPosition();
    return thread->GetGTMsgBufferCount() == 0 && (at == 1 || at == 0 || at == 0x77777);
  };
  for (auto _ : State) {
    for (const auto& m : b.mix) thread->AddRavixMsg(*m);
    while (!idle()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    State.PauseTiming();
    BenchIntake::Drain();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kMessages);
  thread.reset();
}
BENCHMARK(BM_QueueToDecoded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
