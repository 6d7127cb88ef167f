#include "kernel/objcache/otv_snapshots.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"

namespace qardoa::krn {

namespace {

struct TOtvStore {
  TSyncMREW fKrnOtvSync{"fKrnOtvSync"};
  // Ordered by DevId, then ClientLink.
  std::vector<std::unique_ptr<TOtvShlSnapshot>> fOtvSnapshots;
  std::int32_t fCapacity = kOtvSnapshotsFirstCapacity;

  TOtvStore() { fOtvSnapshots.reserve(static_cast<std::size_t>(fCapacity)); }

  using TIter = std::vector<std::unique_ptr<TOtvShlSnapshot>>::iterator;

  TIter LowerBound(std::int32_t DevId, std::uint64_t Link) {
    return std::lower_bound(fOtvSnapshots.begin(), fOtvSnapshots.end(), 0,
                            [&](const std::unique_ptr<TOtvShlSnapshot>& R, int) {
                              if (R->DevId != DevId) return R->DevId < DevId;
                              return R->ClientLink < Link;
                            });
  }
  TIter Find(std::int32_t DevId, std::uint64_t Link) {
    const TIter it = LowerBound(DevId, Link);
    if (it == fOtvSnapshots.end() || (*it)->DevId != DevId || (*it)->ClientLink != Link) return fOtvSnapshots.end();
    return it;
  }
  TIter FirstOfDevice(std::int32_t DevId) { return LowerBound(DevId, 0); }
};

// The store lives as long as the last call that took it.
std::mutex StoreLock;
std::shared_ptr<TOtvStore> Store;

std::shared_ptr<TOtvStore> TakeStore() {
  const std::lock_guard lock(StoreLock);
  return Store;
}

}  // namespace

void TkrnOtvSnapshots::Create() {
  auto made = std::make_shared<TOtvStore>();
  const std::lock_guard lock(StoreLock);
  Store = std::move(made);
}

void TkrnOtvSnapshots::Destroy() {
  std::shared_ptr<TOtvStore> old;
  const std::lock_guard lock(StoreLock);
  old.swap(Store);
}

bool TkrnOtvSnapshots::Exists() { return TakeStore() != nullptr; }

bool TkrnOtvSnapshots::AddDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t State,
                                  std::int32_t StateEx, std::int32_t StateHw, bool DoReplaceExisting) {
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return false;
  if (!DoReplaceExisting) {
    const SyncReadGuard guard(s->fKrnOtvSync);
    if (s->Find(DeviceId, ClientLink) != s->fOtvSnapshots.end()) return false;
  }
  auto rec = std::make_unique<TOtvShlSnapshot>();
  *rec = TOtvShlSnapshot{ClientLink, DeviceId, State, StateEx, StateHw, KrnNow()};
  const SyncWriteGuard guard(s->fKrnOtvSync);
  const auto it = s->LowerBound(DeviceId, ClientLink);
  if (it != s->fOtvSnapshots.end() && (*it)->DevId == DeviceId && (*it)->ClientLink == ClientLink) {
    *it = std::move(rec);
    return true;
  }
  // A full store grows by its first room rather than writing past it.
  if (static_cast<std::int32_t>(s->fOtvSnapshots.size()) >= s->fCapacity) {
    const auto at = it - s->fOtvSnapshots.begin();
    s->fCapacity += kOtvSnapshotsFirstCapacity;
    s->fOtvSnapshots.reserve(static_cast<std::size_t>(s->fCapacity));
    s->fOtvSnapshots.insert(s->fOtvSnapshots.begin() + at, std::move(rec));
    return true;
  }
  s->fOtvSnapshots.insert(it, std::move(rec));
  return true;
}

bool TkrnOtvSnapshots::DelDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink) {
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return false;
  const SyncWriteGuard guard(s->fKrnOtvSync);
  const auto it = s->Find(DeviceId, ClientLink);
  if (it == s->fOtvSnapshots.end()) return false;
  s->fOtvSnapshots.erase(it);
  return true;
}

bool TkrnOtvSnapshots::GetDeviceInfo(std::int32_t DeviceId, std::uint64_t ClientLink, TOtvShlSnapshot& Rec,
                                     bool DoDropInfo) {
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return false;
  bool found = false;
  {
    const SyncReadGuard guard(s->fKrnOtvSync);
    const auto it = s->Find(DeviceId, ClientLink);
    if (it != s->fOtvSnapshots.end()) {
      Rec = **it;
      found = true;
    }
  }
  if (DoDropInfo) DelDevInfo(DeviceId, ClientLink);
  return found;
}

bool TkrnOtvSnapshots::GetDeviceInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t& State,
                                     std::int32_t& StateEx, std::int32_t& StateHw, bool DoDropInfo) {
  TOtvShlSnapshot rec;
  if (!GetDeviceInfo(DeviceId, ClientLink, rec, DoDropInfo)) return false;
  State = rec.State;
  StateEx = rec.StateEx;
  StateHw = rec.StateHw;
  return true;
}

bool TkrnOtvSnapshots::UpdateAllRecsByDevId(std::int32_t ObjId, std::int32_t State, std::int32_t StateEx,
                                            std::int32_t StateHw) {
  if (ObjId <= 0) return false;
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return false;
  {
    const SyncReadGuard guard(s->fKrnOtvSync);
    const auto it = s->FirstOfDevice(ObjId);
    if (it == s->fOtvSnapshots.end() || (*it)->DevId != ObjId) return false;
  }
  const TDateTime now = KrnNow();
  const SyncWriteGuard guard(s->fKrnOtvSync);
  bool any = false;
  for (auto it = s->FirstOfDevice(ObjId); it != s->fOtvSnapshots.end() && (*it)->DevId == ObjId; ++it) {
    (*it)->State = State;
    (*it)->StateEx = StateEx;
    (*it)->StateHw = StateHw;
    (*it)->ExistsFrom = now;
    any = true;
  }
  return any;
}

void TkrnOtvSnapshots::WriteTableToFile(const std::string& FileName) {
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return;
  WriteToNamedLog(FileName, "************* " + FloatToKrnStr(KrnNow()) + " *************", false, 0);
  const SyncReadGuard guard(s->fKrnOtvSync);
  for (const auto& r : s->fOtvSnapshots)
    WriteToNamedLog(FileName,
                    Format("ClientLink=%d, DevId=%d, %s, st=%d,st_ex=%d, st_hw=%d",
                           static_cast<std::int64_t>(r->ClientLink), r->DevId, FloatToKrnStr(r->ExistsFrom),
                           r->State, r->StateEx, r->StateHw),
                    false, 0);
}

std::int32_t TkrnOtvSnapshots::Count() {
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return 0;
  const SyncReadGuard guard(s->fKrnOtvSync);
  return static_cast<std::int32_t>(s->fOtvSnapshots.size());
}

std::int32_t TkrnOtvSnapshots::Capacity() {
  const std::shared_ptr<TOtvStore> s = TakeStore();
  if (!s) return 0;
  const SyncReadGuard guard(s->fKrnOtvSync);
  return s->fCapacity;
}

}  // namespace qardoa::krn
