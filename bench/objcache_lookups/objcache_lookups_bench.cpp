// Lookups per second in an object cache of 50,000 nodes: by id (the lookup every device
// message makes), by customer card, and the children of a device. BM_Baseline* find the
// same ids by bisection in a plain sorted array under std::shared_mutex, in the same run:
// the ratio of the two is the cost of the store's indices, lock and diagnostics.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <vector>

#include "kernel/objcache/obj_cache.h"

namespace {

using namespace qardoa::krn;

constexpr std::int32_t kNodes = 50000;
constexpr std::int32_t kChildrenPerDevice = 16;

struct BenchTree {
  std::unique_ptr<TkrnObjCh> cache;
  std::vector<std::int32_t> probes;
  std::vector<std::int32_t> sortedIds;
  std::vector<const void*> sortedNodes;
  std::shared_mutex baselineLock;

  BenchTree() {
    cache = std::make_unique<TkrnObjCh>(false, 5000);
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    for (std::int32_t id = 1; id <= kNodes; ++id) {
      const bool device = (id - 1) % (kChildrenPerDevice + 1) == 0;
      rec->id = id * 3;
      rec->parID = device ? 0 : (id - (id - 1) % (kChildrenPerDevice + 1)) * 3;
      rec->objType = device ? 157 : 162;
      rec->LA = id % 100;
      rec->cust_id = id / 4 + 1;
      cache->iAddObject(*rec, "bench");
      sortedIds.push_back(id * 3);
      sortedNodes.push_back(cache->Get_ObjectById(id * 3, "bench"));
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> pick(1, kNodes);
    for (int i = 0; i < 4096; ++i) probes.push_back(pick(random) * 3);
  }
};

BenchTree& Tree() {
  static BenchTree tree;
  return tree;
}

void BM_GetObjectById(benchmark::State& state) {
  BenchTree& tree = Tree();
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.cache->Get_ObjectById(tree.probes[i++ & 4095], "bench"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetObjectById)->Threads(1)->Threads(4)->UseRealTime();

void BM_BaselineSortedIdsUnderSharedMutex(benchmark::State& state) {
  BenchTree& tree = Tree();
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) {
    const std::int32_t id = tree.probes[i++ & 4095];
    const std::shared_lock lock(tree.baselineLock);
    const auto at = std::lower_bound(tree.sortedIds.begin(), tree.sortedIds.end(), id);
    benchmark::DoNotOptimize(at != tree.sortedIds.end() && *at == id
                                 ? tree.sortedNodes[static_cast<std::size_t>(at - tree.sortedIds.begin())]
                                 : nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSortedIdsUnderSharedMutex)->Threads(1)->Threads(4)->UseRealTime();

void BM_GetObjectByCustId(benchmark::State& state) {
  BenchTree& tree = Tree();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.cache->Get_ObjectByCustId(tree.probes[i++ & 4095] / 12 + 1, "bench"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetObjectByCustId);

void BM_GetChildsIdsByObjID(benchmark::State& state) {
  BenchTree& tree = Tree();
  std::int32_t device = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.cache->Get_ChildsIdsByObjID(device * 3, state.range(0) != 0, "bench"));
    device = device + kChildrenPerDevice + 1 > kNodes ? 1 : device + kChildrenPerDevice + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetChildsIdsByObjID)->Arg(0)->Arg(1)->ArgName("sorted");

}  // namespace

BENCHMARK_MAIN();
