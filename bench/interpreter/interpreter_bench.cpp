// Messages per second through xQardoMessageHandler on one thread, over 3,000 devices with
// two loops each in the object cache (devices without a link unit, so the communication-
// device table is not consulted): codes without a handler, repeats counted by the
// repeat filter (an alarm every 101st), and a re-entry chain (31 re-entering as 32).
// BM_Baseline looks the same devices up and dispatches the same codes through a plain
// switch: the ratio of the two is the cost of the frame (lookups, filter, table update,
// dispatch table, common tail).
// BM_Armed, BM_Disarmed and BM_Alarm run codes 1, 2 and 14 on the first loop of a device
// with its card, each through its whole handler (zone checks, states, card and the event
// through the data module's event writer); BM_PlainEventWrite is that writer called alone
// for the same events, so the ratio is the cost of the handler around its event row.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/interpreter/message_catalogue.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/objcache/obj_cache.h"

namespace {

using namespace qardoa::krn;

constexpr std::int32_t kDevices = 3000;
constexpr std::int32_t kFirstDevice = 1000;
constexpr std::int32_t kFirstLoopCard = 200000;

struct BenchKernel {
  std::unique_ptr<TkrnObjCh> cache;
  std::unique_ptr<TDM_44> dm;
  std::vector<std::int32_t> devices;

  BenchKernel() {
    cache = std::make_unique<TkrnObjCh>(false, 20000);
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    for (std::int32_t i = 0; i < kDevices; ++i) {
      const std::int32_t id = kFirstDevice + i * 3;
      *rec = TKrnConfigTreeNodeRec2{};
      rec->id = id;
      rec->objType = 157;
      rec->ObjSubtype = 5;
      rec->cust_id = 100000 + i;
      rec->isActive = 1;
      cache->iAddObject(*rec, "bench");
      for (std::int32_t loop = 1; loop <= 2; ++loop) {
        *rec = TKrnConfigTreeNodeRec2{};
        rec->id = id + loop;
        rec->parID = id;
        rec->objType = 162;
        rec->LA = loop;
        rec->cust_id = kFirstLoopCard + i * 2 + loop;
        rec->isActive = 1;
        cache->iAddObject(*rec, "bench");
      }
      devices.push_back(id);
    }
    kc.store(cache.get());
    dm = std::make_unique<TDM_44>("", "", "", "bench");
    KrnUseStateUpdQueue.store(false);
    DevTraceOn.store(false);
  }
};

BenchKernel& Kernel() {
  static BenchKernel kernel;
  return kernel;
}

// The journal of the neighbours still pending grows with every call; it is emptied as the
// real neighbours would have taken the work.
void DrainPending(std::int64_t Iteration) {
  if ((Iteration & 1023) != 0) return;
  TakePendingCalls();
  TakeQueuedKrnRequests();
}

void RunMessages(benchmark::State& State, std::int32_t Code, bool SameDevice) {
  BenchKernel& kernel = Kernel();
  std::int64_t n = 0;
  for (auto _ : State) {
    TKrnMsgHandlerRec rec{};
    const std::int32_t device =
        kernel.devices[SameDevice ? 0 : static_cast<std::size_t>(n % kDevices)];
    rec.MsgCode = Code;
    rec.OP_id = device;
    rec.cust_id = 100000 + (device - kFirstDevice) / 3;
    benchmark::DoNotOptimize(xQardoMessageHandler(rec, *kernel.dm, 0, 0, nullptr));
    DrainPending(++n);
  }
  State.SetItemsProcessed(State.iterations());
}

void BM_FrameCodeWithoutHandler(benchmark::State& State) { RunMessages(State, 7, false); }
void BM_FrameFilteredRepeat(benchmark::State& State) { RunMessages(State, 14, true); }

TMHEnd BenchReEnter(TMHFrame& F) {
  F.Result = ReEnter(F, F.MHR, 32);
  return TMHEnd::Stop;
}

TMHEnd BenchFinish(TMHFrame&) { return TMHEnd::Finish; }

void BM_FrameReEntryChain(benchmark::State& State) {
  static const TMsgCatalogue table = [] {
    TMsgCatalogue t = KrnMsgCatalogue();
    t[31] = {BenchReEnter, "pmAccumFail"};
    t[32] = {BenchFinish, "pmAccumRecovery"};
    return t;
  }();
  SetMsgDispatchTable(&table);
  RunMessages(State, 31, false);
  SetMsgDispatchTable(nullptr);
}

// The same devices looked up and the same codes dispatched by a plain switch.
__attribute__((noinline)) std::int32_t PlainHandler(TKrnMsgHandlerRec& Rec) { return Rec.MsgCode; }

__attribute__((noinline)) std::int32_t PlainDispatch(TKrnMsgHandlerRec& Rec) {
  const PKrnConfigTreeNodeRec2 node = kc.load()->Get_ObjectById(Rec.OP_id, "bench");
  if (node) {
    Rec.OPType = node->objType;
    Rec.OPSubtype = node->ObjSubtype;
  }
  switch (Rec.MsgCode) {
    case 7: return 0;
    case 14: case 31: return PlainHandler(Rec);
    default: return -1;
  }
}

void BM_Baseline(benchmark::State& State) {
  BenchKernel& kernel = Kernel();
  std::int64_t n = 0;
  for (auto _ : State) {
    TKrnMsgHandlerRec rec{};
    rec.MsgCode = (n & 1) ? 7 : 14;
    rec.OP_id = kernel.devices[static_cast<std::size_t>(n % kDevices)];
    benchmark::DoNotOptimize(PlainDispatch(rec));
    ++n;
  }
  State.SetItemsProcessed(State.iterations());
}

// One message of the code on the first loop of each device in turn, its card in State.
void RunLoopMessages(benchmark::State& State, std::int32_t Code, std::int32_t CardState) {
  BenchKernel& kernel = Kernel();
  std::int64_t n = 0;
  for (auto _ : State) {
    TKrnMsgHandlerRec rec{};
    const std::size_t i = static_cast<std::size_t>(n % kDevices);
    rec.MsgCode = Code;
    rec.MsgId = 1;
    rec.OP_id = kernel.devices[i];
    rec.ShleifId = rec.OP_id + 1;
    rec.ShleifNum = 1;
    rec.cust_id = kFirstLoopCard + static_cast<std::int32_t>(i) * 2 + 1;
    rec.Cust_Status = CardState;
    benchmark::DoNotOptimize(xQardoMessageHandler(rec, *kernel.dm, 0, 0, nullptr));
    DrainPending(++n);
  }
  State.SetItemsProcessed(State.iterations());
}

void BM_Armed(benchmark::State& State) { RunLoopMessages(State, 1, 3); }
void BM_Disarmed(benchmark::State& State) { RunLoopMessages(State, 2, 2); }
void BM_Alarm(benchmark::State& State) { RunLoopMessages(State, 14, 3); }

// The same event rows written by the data module's event writer alone.
void BM_PlainEventWrite(benchmark::State& State) {
  BenchKernel& kernel = Kernel();
  std::int64_t n = 0;
  for (auto _ : State) {
    const std::size_t i = static_cast<std::size_t>(n % kDevices);
    benchmark::DoNotOptimize(kernel.dm->xLogEvent(kernel.devices[i] + 1, 9001, 501, 1, 0x41000,
                                                  kFirstLoopCard + static_cast<std::int32_t>(i) * 2 + 1,
                                                  -1, std::string()));
    DrainPending(++n);
  }
  State.SetItemsProcessed(State.iterations());
}

BENCHMARK(BM_Baseline);
BENCHMARK(BM_PlainEventWrite);
BENCHMARK(BM_Armed);
BENCHMARK(BM_Disarmed);
BENCHMARK(BM_Alarm);
BENCHMARK(BM_FrameCodeWithoutHandler);
BENCHMARK(BM_FrameFilteredRepeat);
BENCHMARK(BM_FrameReEntryChain);

}  // namespace

BENCHMARK_MAIN();
