// Adds per second to the event tape, the path of every event the kernel logs, with events
// spread over 3,000 devices and cards; BM_BaselineAppend stores the same records in a
// plain vector under std::shared_mutex, in the same run: the ratio is the cost of the
// tape's pages, three indexes and lock.
//
// Packing of one alarm packet of 512 records (code 1338) by the alarm thread's cycle from
// queued ids; BM_BaselinePack copies 512 records of 711 bytes into a block and takes its
// zlib crc32: the ratio is the cost of the look-ups, the record fills and the packet frame.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/transport/buffer_broadcast.h"

namespace {

using namespace qardoa::krn;

constexpr std::int32_t kKeys = 3000;
// Adds per round before the tape is built anew, below its clearing point.
constexpr std::uint32_t kAddsPerRound = 200000;

TEventRec BenchEvent(std::uint32_t Id) {
  TEventRec e{};
  e.id = Id;
  e.date_time = 45000.5;
  e.code = 1;
  e.obj_id = static_cast<std::int32_t>(Id * 7919 % kKeys) + 1;
  e.cardid = static_cast<std::int32_t>(Id * 104729 % kKeys) + 1;
  e.msg_id = 7;
  return e;
}

void BM_TapeAdd(benchmark::State& state) {
  auto tape = std::make_unique<TkrnLocalEventsTable>();
  std::uint32_t id = 0;
  for (auto _ : state) {
    if (++id > kAddsPerRound) {
      state.PauseTiming();
      tape = std::make_unique<TkrnLocalEventsTable>();
      id = 1;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(tape->AddEvent(BenchEvent(id)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapeAdd);

void BM_BaselineAppend(benchmark::State& state) {
  std::vector<TEventRec> events;
  events.reserve(kAddsPerRound);
  std::shared_mutex lock;
  std::uint32_t id = 0;
  for (auto _ : state) {
    if (++id > kAddsPerRound) {
      events.clear();
      id = 1;
    }
    const std::unique_lock guard(lock);
    events.push_back(BenchEvent(id));
    benchmark::DoNotOptimize(events.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineAppend);

void BM_PackAlarmPacket(benchmark::State& state) {
  InitLocalAlarmsTable();
  for (std::uint32_t id = 1; id <= 512; ++id) {
    TAlarmRec a{};
    a.id = id;
    a.id_Glass = 2;
    a.ObjId = static_cast<std::int32_t>(id);
    a.CustId = static_cast<std::int32_t>(id);
    LocalAlarmTable()->AddAlarm(a);
  }
  const TDM_44 main("/nonexistent/bench.fdb", "SYSDBA", "masterkey", "bench");
  TKrnAlarmsHandler handler(
      main, nullptr,
      [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
         const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); });
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint32_t id = 1; id <= 512; ++id) {
      TAlarmRec a{};
      a.id = id;
      handler.AddAlarmToList(a);
    }
    state.ResumeTiming();
    handler.DoCycle();
    state.PauseTiming();
    benchmark::DoNotOptimize(TakeSentClientBuffers());
    state.ResumeTiming();
  }
  FreeLocalAlarmsTable();
}
BENCHMARK(BM_PackAlarmPacket)->Unit(benchmark::kMicrosecond);

void BM_BaselinePack(benchmark::State& state) {
  std::vector<TKrnAlarmRec> records(512);
  std::vector<std::uint8_t> block(12 + 512 * sizeof(TKrnAlarmRec));
  for (auto _ : state) {
    std::memcpy(block.data() + 12, records.data(), 512 * sizeof(TKrnAlarmRec));
    benchmark::DoNotOptimize(
        ::crc32(::crc32(0L, Z_NULL, 0), block.data(), static_cast<uInt>(block.size())));
  }
}
BENCHMARK(BM_BaselinePack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
