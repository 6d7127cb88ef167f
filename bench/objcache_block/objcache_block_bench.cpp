// The block of all nodes that workstations receive (50,000 nodes of 2,446 bytes): the
// cache's SaveAllObj2MS against a plain copy of the same packed records from one array
// into a block sized once. And the device of an incoming message's chain address
// (Get_DevOk_IdByBssIdAndChainAddress, every message of the main family) against finding
// the same device by bisection over (station LA, device LA) pairs in a sorted array.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/objcache/obj_cache.h"

namespace {

using namespace qardoa::krn;

constexpr std::int32_t kBlockNodes = 50000;
constexpr std::int32_t kStations = 64;
constexpr std::int32_t kDevicesPerStation = 32;

struct BlockTree {
  std::unique_ptr<TkrnObjCh> cache;
  std::vector<TKrnConfigTreeNodeRec2> records;
  std::vector<std::pair<std::uint32_t, std::int32_t>> routes;  // (station LA << 16 | device LA, id)

  BlockTree() : records(kBlockNodes) {
    cache = std::make_unique<TkrnObjCh>(false, 5000);
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    rec->id = 1;
    rec->objType = 164;
    cache->iAddObject(*rec, "bench");
    std::int32_t id = 2;
    for (std::int32_t s = 0; s < kStations; ++s, ++id) {
      const std::int32_t station = id;
      *rec = TKrnConfigTreeNodeRec2{};
      rec->id = station;
      rec->parID = 1;
      rec->objType = 154;
      rec->LA = s;
      cache->iAddObject(*rec, "bench");
      for (std::int32_t d = 0; d < kDevicesPerStation; ++d) {
        *rec = TKrnConfigTreeNodeRec2{};
        rec->id = ++id;
        rec->parID = station;
        rec->objType = 155;
        rec->LA = d;
        cache->iAddObject(*rec, "bench");
        routes.emplace_back(static_cast<std::uint32_t>(s) << 16 | static_cast<std::uint32_t>(d), id);
      }
    }
    for (; id <= kBlockNodes; ++id) {
      *rec = TKrnConfigTreeNodeRec2{};
      rec->id = id;
      rec->objType = 162;
      cache->iAddObject(*rec, "bench");
    }
    std::sort(routes.begin(), routes.end());
    for (std::int32_t i = 0; i < kBlockNodes; ++i) records[static_cast<std::size_t>(i)].id = i + 1;
  }
};

BlockTree& Tree() {
  static BlockTree tree;
  return tree;
}

void BM_SaveAllObj2MS(benchmark::State& state) {
  BlockTree& tree = Tree();
  std::vector<std::uint8_t> block;
  for (auto _ : state) {
    tree.cache->SaveAllObj2MS(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() * kBlockNodes * kObjBlockRecSize);
}
BENCHMARK(BM_SaveAllObj2MS)->Unit(benchmark::kMillisecond);

void BM_BaselineCopyPackedRecords(benchmark::State& state) {
  BlockTree& tree = Tree();
  std::vector<std::uint8_t> block;
  for (auto _ : state) {
    block.clear();
    block.resize(tree.records.size() * sizeof(TKrnConfigTreeNodeRec2));
    for (std::size_t i = 0; i < tree.records.size(); ++i) {
      std::memcpy(block.data() + i * sizeof(TKrnConfigTreeNodeRec2), &tree.records[i], sizeof(TKrnConfigTreeNodeRec2));
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() * kBlockNodes * kObjBlockRecSize);
}
BENCHMARK(BM_BaselineCopyPackedRecords)->Unit(benchmark::kMillisecond);

void BM_DeviceOfChainAddress(benchmark::State& state) {
  BlockTree& tree = Tree();
  addr_t route;
  route.size = 3;
  route.address[0] = 1;
  std::uint32_t i = 0;
  for (auto _ : state) {
    route.address[1] = static_cast<std::uint16_t>(i % kStations);
    route.address[2] = static_cast<std::uint16_t>((i * 7) % kDevicesPerStation);
    std::int32_t ok = -1;
    benchmark::DoNotOptimize(tree.cache->Get_DevOk_IdByBssIdAndChainAddress(1, route, ok, "bench"));
    benchmark::DoNotOptimize(ok);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceOfChainAddress);

void BM_BaselineSortedRoutes(benchmark::State& state) {
  BlockTree& tree = Tree();
  std::uint32_t i = 0;
  for (auto _ : state) {
    const std::uint32_t key = (i % kStations) << 16 | ((i * 7) % kDevicesPerStation);
    const auto at = std::lower_bound(tree.routes.begin(), tree.routes.end(), std::make_pair(key, 0));
    benchmark::DoNotOptimize(at != tree.routes.end() && at->first == key ? at->second : -1);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSortedRoutes);

}  // namespace

BENCHMARK_MAIN();
