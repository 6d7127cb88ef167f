// The customer-card cache: adding 100,000 cards (time and resident memory), and the two
// lookups every device message makes, Get_CustById and Get_CustIdByNum, at 100,000 and
// 327,680 cards on one and eight threads. BM_Baseline* do the same work with plain
// containers in the same run: a hash map of cards for the adds, and bisection of sorted
// arrays under std::shared_mutex for the lookups. The ratios are the cost of the store's
// pages, indices and locks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/custcache/customer_cache.h"

namespace {

using namespace qardoa::krn;

constexpr std::int32_t kAddCards = 100000;
constexpr std::size_t kProbes = 4096;

// Resident memory of the process in bytes.
std::int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::int64_t>(resident) * 4096;
}

// Card n: ids spread out, numbers of four zones each.
TKrnCustRec BenchCard(std::int32_t N) {
  TKrnCustRec card;
  card.ID_CUST = N * 3 + 1;
  card.CustNum = N / 4 + 1000;
  card.CustZoneNum = N % 4;
  card.SetCustName("Объект охраны");
  card.SetCustIndividualPassword("пароль");
  return card;
}

struct BenchCards {
  std::unique_ptr<TkrnCustsCh> cache;
  std::vector<std::int32_t> idProbes;
  std::vector<std::pair<std::int32_t, std::int32_t>> numProbes;
  // The baseline: the same keys in sorted arrays.
  std::vector<std::int32_t> sortedIds;
  std::vector<std::pair<std::int32_t, std::int32_t>> sortedNums;
  std::vector<std::int32_t> idsByNum;
  std::shared_mutex baselineLock;

  explicit BenchCards(std::int32_t Count) {
    cache = std::make_unique<TkrnCustsCh>(4096);
    for (std::int32_t n = 0; n < Count; ++n) {
      const TKrnCustRec card = BenchCard(n);
      cache->AddCust(card, "bench");
      sortedIds.push_back(card.ID_CUST);
      sortedNums.emplace_back(card.CustNum, card.CustZoneNum);
      idsByNum.push_back(card.ID_CUST);
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> pick(0, Count - 1);
    for (std::size_t i = 0; i < kProbes; ++i) {
      const TKrnCustRec card = BenchCard(pick(random));
      idProbes.push_back(card.ID_CUST);
      numProbes.emplace_back(card.CustNum, card.CustZoneNum);
    }
  }
};

BenchCards& Cards(std::int64_t Count) {
  static std::mutex lock;
  static std::map<std::int64_t, std::unique_ptr<BenchCards>> built;
  const std::lock_guard guard(lock);
  auto& slot = built[Count];
  if (!slot) slot = std::make_unique<BenchCards>(static_cast<std::int32_t>(Count));
  return *slot;
}

void BM_AddCust100k(benchmark::State& state) {
  std::int64_t rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t before = ResidentBytes();
    auto cache = std::make_unique<TkrnCustsCh>(4096);
    state.ResumeTiming();
    for (std::int32_t n = 0; n < kAddCards; ++n) cache->AddCust(BenchCard(n), "bench");
    state.PauseTiming();
    rss = ResidentBytes() - before;
    cache.reset();
    state.ResumeTiming();
  }
  state.counters["rss_MB"] = static_cast<double>(rss) / (1024.0 * 1024.0);
  state.counters["card_bytes"] = sizeof(TKrnCustRec);
  state.SetItemsProcessed(state.iterations() * kAddCards);
}
BENCHMARK(BM_AddCust100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BaselineAddToHashMap100k(benchmark::State& state) {
  std::int64_t rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t before = ResidentBytes();
    auto cards = std::make_unique<std::unordered_map<std::int32_t, TKrnCustRec>>();
    cards->reserve(kAddCards);
    state.ResumeTiming();
    for (std::int32_t n = 0; n < kAddCards; ++n) {
      TKrnCustRec card = BenchCard(n);
      cards->insert_or_assign(card.ID_CUST, std::move(card));
    }
    state.PauseTiming();
    rss = ResidentBytes() - before;
    cards.reset();
    state.ResumeTiming();
  }
  state.counters["rss_MB"] = static_cast<double>(rss) / (1024.0 * 1024.0);
  state.SetItemsProcessed(state.iterations() * kAddCards);
}
BENCHMARK(BM_BaselineAddToHashMap100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GetCustById(benchmark::State& state) {
  BenchCards& cards = Cards(state.range(0));
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) benchmark::DoNotOptimize(cards.cache->Get_CustById(cards.idProbes[i++ % kProbes]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCustById)->Arg(100000)->Arg(327680)->Threads(1)->Threads(8)->UseRealTime();

void BM_BaselineSortedIdsUnderSharedMutex(benchmark::State& state) {
  BenchCards& cards = Cards(state.range(0));
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) {
    const std::int32_t id = cards.idProbes[i++ % kProbes];
    const std::shared_lock lock(cards.baselineLock);
    const auto at = std::lower_bound(cards.sortedIds.begin(), cards.sortedIds.end(), id);
    benchmark::DoNotOptimize(at != cards.sortedIds.end() && *at == id ? &*at : nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSortedIdsUnderSharedMutex)->Arg(100000)->Arg(327680)->Threads(1)->Threads(8)->UseRealTime();

void BM_GetCustIdByNum(benchmark::State& state) {
  BenchCards& cards = Cards(state.range(0));
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) {
    const auto& [num, zone] = cards.numProbes[i++ % kProbes];
    benchmark::DoNotOptimize(cards.cache->Get_CustIdByNum(num, zone));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCustIdByNum)->Arg(100000)->Arg(327680)->Threads(1)->Threads(8)->UseRealTime();

void BM_BaselineSortedNumbersUnderSharedMutex(benchmark::State& state) {
  BenchCards& cards = Cards(state.range(0));
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) {
    const auto key = cards.numProbes[i++ % kProbes];
    const std::shared_lock lock(cards.baselineLock);
    const auto at = std::lower_bound(cards.sortedNums.begin(), cards.sortedNums.end(), key);
    benchmark::DoNotOptimize(at != cards.sortedNums.end() && *at == key
                                 ? cards.idsByNum[static_cast<std::size_t>(at - cards.sortedNums.begin())]
                                 : -1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSortedNumbersUnderSharedMutex)->Arg(100000)->Arg(327680)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
