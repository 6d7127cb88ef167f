#include "kernel/globals/device_connectivity.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace qardoa::krn {
namespace {

std::shared_mutex gConnectivityLock;
std::vector<TDeviceConnectivityListRec> gConnectivity;

bool KindBefore(const TDeviceConnectivityListRec& A, const TDeviceConnectivityListRec& B) {
  if (A.TypeId != B.TypeId) return A.TypeId < B.TypeId;
  return A.SubtypeId < B.SubtypeId;
}

}  // namespace

void SetDeviceConnectivityList(std::vector<TDeviceConnectivityListRec> List) {
  std::stable_sort(List.begin(), List.end(), KindBefore);
  const std::unique_lock<std::shared_mutex> lock(gConnectivityLock);
  gConnectivity = std::move(List);
}

std::size_t DeviceConnectivityCount() {
  const std::shared_lock<std::shared_mutex> lock(gConnectivityLock);
  return gConnectivity.size();
}

std::int32_t FindOpByRelNum(std::int32_t TypeId, std::int32_t SubtypeId) {
  const std::shared_lock<std::shared_mutex> lock(gConnectivityLock);
  TDeviceConnectivityListRec key;
  key.TypeId = TypeId;
  key.SubtypeId = SubtypeId;
  const auto [from, to] =
      std::equal_range(gConnectivity.begin(), gConnectivity.end(), key, KindBefore);
  std::int32_t most = -1;
  for (auto entry = from; entry != to; ++entry)
    most = std::max<std::int32_t>(most, entry->MaxDevCount);
  return most;
}

}  // namespace qardoa::krn
