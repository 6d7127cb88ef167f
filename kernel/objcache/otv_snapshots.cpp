#include "kernel/objcache/otv_snapshots.h"

#include <map>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TOtvStates {
  std::int32_t State = 0;
  std::int32_t StateEx = 0;
  std::int32_t StateHw = 0;
};

struct TOtvStore {
  std::mutex Lock;
  std::map<std::pair<std::int32_t, std::uint64_t>, TOtvStates> Snapshots;
};

TOtvStore& Store() {
  static TOtvStore store;
  return store;
}

}  // namespace

// pending: Object configuration cache
bool TkrnOtvSnapshots::AddDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t State,
                                  std::int32_t StateEx, std::int32_t StateHw, bool DoReplaceExisting) {
  std::lock_guard lock(Store().Lock);
  const auto key = std::make_pair(DeviceId, ClientLink);
  if (!DoReplaceExisting && Store().Snapshots.contains(key)) return false;
  Store().Snapshots[key] = {State, StateEx, StateHw};
  return true;
}

// pending: Object configuration cache
bool TkrnOtvSnapshots::DelDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink) {
  std::lock_guard lock(Store().Lock);
  return Store().Snapshots.erase(std::make_pair(DeviceId, ClientLink)) > 0;
}

// pending: Object configuration cache
bool TkrnOtvSnapshots::GetDeviceInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t& State,
                                     std::int32_t& StateEx, std::int32_t& StateHw, bool DoDropInfo) {
  std::lock_guard lock(Store().Lock);
  const auto found = Store().Snapshots.find(std::make_pair(DeviceId, ClientLink));
  if (found == Store().Snapshots.end()) return false;
  State = found->second.State;
  StateEx = found->second.StateEx;
  StateHw = found->second.StateHw;
  if (DoDropInfo) Store().Snapshots.erase(found);
  return true;
}

// pending: Object configuration cache
void TkrnOtvSnapshots::Clear() {
  std::lock_guard lock(Store().Lock);
  Store().Snapshots.clear();
}

}  // namespace qardoa::krn
