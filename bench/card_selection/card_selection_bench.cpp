// Card selections over a full card cache (327,680 cards): GetCustsByRegimeAndFilter with
// every card past the field filters (each then asks the schedule and object caches and
// writes its card line), and GetAllCusts2Buf into the kernel's big buffer. Both hold the
// card read lock for the whole walk, so their time is how long writers of cards wait.
// BM_Baseline* do the same per-card work over a plain vector of the same cards without
// the caches' locks and lookups: the ratio is what the cache's structure costs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/median_reporter.h"
#include "framework/text/code_page.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/global_params.h"
#include "kernel/objcache/obj_cache.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr std::int32_t kCards = kCustMaxCards;
constexpr std::int32_t kAlwaysTz = 900;
constexpr std::int32_t kDeviceId = 1;

TKrnCustRec BenchCard(std::int32_t N) {
  TKrnCustRec card;
  card.ID_CUST = N + 1;
  card.CustNum = N + 1;
  card.CustZoneNum = -1;
  card.CustTZId = kAlwaysTz;
  card.CustStatus = 3;
  card.ObjId = 100 + N;
  card.RangeId = 5;
  card.CustClassId = 5;
  card.AnotherCust_Ext.latitude = 55750000;
  card.SetCustName("Объект охраны " + std::to_string(N));
  return card;
}

// The caches, built once: every card with its own loop under one open device.
struct BenchWorld {
  std::unique_ptr<TkrnCustsCh> cards;
  std::unique_ptr<TkrnObjCh> objects;
  std::vector<TKrnCustRec> plain;

  BenchWorld() {
    AlwaysTimeId = kAlwaysTz;
    NeverTimeId = 901;
    InitKrnPhonesCache(1024);
    InitKrnTzCache(64);
    CreateBigBufLock();
    cards = std::make_unique<TkrnCustsCh>(4096);
    objects = std::make_unique<TkrnObjCh>(kCards + 16, TObjCacheParts{});
    kc.store(objects.get());
    TKrnConfigTreeNodeRec2 device{};
    device.id = kDeviceId;
    device.objType = 157;
    device.ObjSubtype = 50;
    device.isActive = 0x09;
    objects->iAddObject(device, "bench");
    for (std::int32_t n = 0; n < kCards; ++n) {
      const TKrnCustRec card = BenchCard(n);
      cards->AddCust(card, "bench");
      plain.push_back(card);
      TKrnConfigTreeNodeRec2 loop{};
      loop.id = card.ObjId;
      loop.parID = kDeviceId;
      loop.objType = 162;
      loop.ObjSubtype = 1;
      loop.isActive = 1;
      loop.cust_id = card.ID_CUST;
      objects->iAddObject(loop, "bench");
    }
  }
};

BenchWorld& World() {
  static BenchWorld world;
  return world;
}

void PutLe(std::vector<std::uint8_t>& Out, std::int32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& Out, const std::string& Text) {
  const std::string bytes = EncodeText(Text, KernelCodePage());
  PutLe(Out, static_cast<std::int32_t>(bytes.size()));
  Out.insert(Out.end(), bytes.begin(), bytes.end());
}

void BM_GetCustsByRegimeAndFilter(benchmark::State& State) {
  BenchWorld& world = World();
  std::size_t bytes = 0;
  std::int32_t lines = 0;
  for (auto _ : State) {
    TKrnMemoryStream ms;
    lines = world.cards->GetCustsByRegimeAndFilter(1, "", "", "", &ms, [](std::int32_t) { return true; });
    bytes = ms.Position;
    benchmark::DoNotOptimize(ms.Bytes.data());
  }
  State.counters["lines"] = lines;
  State.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GetCustsByRegimeAndFilter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The same tests and line bytes per card over a vector: filters, status, the card's loop
// object taken as known, no locks.
void BM_BaselineRegimeLoop(benchmark::State& State) {
  BenchWorld& world = World();
  std::size_t bytes = 0;
  for (auto _ : State) {
    std::vector<std::uint8_t> out;
    for (const TKrnCustRec& card : world.plain) {
      if (card.CustTZId == 901 || card.RangeId != 5 || card.CustClassId != 5 || card.isPaused > 0) continue;
      if (card.CustStatus == 2) continue;
      PutLe(out, card.ID_CUST);
      PutLe(out, card.ObjId);
      PutText(out, card.GetCustName());
      PutText(out, std::string());
      PutText(out, std::string());
    }
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  State.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BaselineRegimeLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_GetAllCusts2Buf(benchmark::State& State) {
  BenchWorld& world = World();
  std::int32_t size = 0;
  InitBigBuf(kCards * static_cast<std::int32_t>(sizeof(TCustRecord)));
  for (auto _ : State) {
    std::uint8_t* buf = BigBuf();
    world.cards->GetAllCusts2Buf(buf, size);
    benchmark::DoNotOptimize(buf);
  }
  State.counters["MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GetAllCusts2Buf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The same client forms copied from a vector into a buffer of the same size.
void BM_BaselineFormsLoop(benchmark::State& State) {
  BenchWorld& world = World();
  std::vector<std::uint8_t> out(world.plain.size() * sizeof(TCustRecord));
  for (auto _ : State) {
    std::size_t at = 0;
    for (const TKrnCustRec& card : world.plain) {
      const TCustRecord form = MakeCustRecord(CardFormSource(card));
      std::memcpy(out.data() + at, &form, sizeof form);
      at += sizeof form;
    }
    benchmark::DoNotOptimize(out.data());
  }
  State.counters["MB"] = static_cast<double>(out.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BaselineFormsLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void PrintRatios(bench::MedianReporter::Medians& Medians) {
  std::printf("; %d cards\n", kCards);
  const auto ratio = [&](const char* Name, const std::string& Cache, const std::string& Base) {
    const double a = Medians[Cache + "ms"];
    const double b = Medians[Base + "ms"];
    if (b > 0)
      std::printf("%s: %.1f ms / %.1f ms = %.2f, %.1f MB written\n", Name, a, b, a / b, Medians[Cache + "MB"]);
  };
  ratio("GetCustsByRegimeAndFilter / plain loop (read lock held)", "BM_GetCustsByRegimeAndFilter",
        "BM_BaselineRegimeLoop");
  ratio("GetAllCusts2Buf / plain loop (read lock held)", "BM_GetAllCusts2Buf", "BM_BaselineFormsLoop");
}

// The median wall time of each function in milliseconds, as a counter the reporter keeps.
class MsReporter : public bench::MedianReporter {
 public:
  using bench::MedianReporter::MedianReporter;
  void ReportRuns(const std::vector<Run>& Runs) override {
    std::vector<Run> runs = Runs;
    for (Run& run : runs)
      if (run.aggregate_name == "median" && run.iterations > 0)
        run.counters["ms"] = benchmark::Counter(run.GetAdjustedRealTime());
    bench::MedianReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MsReporter reporter({"ms", "MB"}, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  qardoa::krn::kc.store(nullptr);
  return 0;
}
