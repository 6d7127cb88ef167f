#include "kernel/objcache/range_table.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace qardoa::krn {

void TObjRanges::Ranges_Replace(std::vector<TRangeTableRec> Ranges) {
  std::unique_lock lock(fLock);
  fRanges = std::move(Ranges);
}

void TObjRanges::Ranges_ClearAllRanges() {
  std::unique_lock lock(fLock);
  fRanges.clear();
  fLabels.clear();
}

bool TObjRanges::Ranges_AddRange(std::int32_t fID, std::int32_t RootObjId, std::int32_t ParentRangeId,
                                 std::int32_t PrimaryRootId, std::int32_t StartNumber, std::int32_t width,
                                 std::int16_t CardsPerBranch, const std::string& RangeLabel) {
  if (fID <= 0) return false;
  std::unique_lock lock(fLock);
  const auto at = std::lower_bound(fRanges.begin(), fRanges.end(), fID,
                                   [](const TRangeTableRec& r, std::int32_t id) { return r.id < id; });
  if (at != fRanges.end() && at->id == fID) return false;
  fLabels.push_back(std::make_unique<std::string>(RangeLabel));
  TRangeTableRec rec;
  rec.id = fID;
  rec.RootObjId = RootObjId;
  rec.ParentRangeId = ParentRangeId;
  rec.PrimaryRootId = PrimaryRootId;
  rec.StartNumber = StartNumber;
  rec.width = width;
  rec.CardsPerBranch = CardsPerBranch;
  rec.RangeLabel = fLabels.back().get();
  fRanges.insert(at, rec);
  return true;
}

std::int32_t TObjRanges::Ranges_Count() const {
  std::shared_lock lock(fLock);
  return static_cast<std::int32_t>(fRanges.size());
}

bool TObjRanges::Ranges_GetRangeByCustNum(std::int32_t CustNum, TRangeTableRec& RTR) const {
  std::shared_lock lock(fLock);
  const TRangeTableRec* found = nullptr;
  for (const TRangeTableRec& r : fRanges) {
    const std::int64_t end = std::int64_t{r.StartNumber} + r.width;
    if (CustNum < r.StartNumber || CustNum >= end) continue;
    if (found == nullptr || r.width < found->width) found = &r;
  }
  if (found == nullptr) return false;
  RTR = *found;
  return true;
}

bool TObjRanges::Ranges_GetRangeByRootObjId(std::int32_t RootObjId, TRangeTableRec& RTR) const {
  std::shared_lock lock(fLock);
  const auto it = std::find_if(fRanges.begin(), fRanges.end(),
                               [&](const TRangeTableRec& r) { return r.RootObjId == RootObjId; });
  if (it == fRanges.end()) return false;
  RTR = *it;
  return true;
}

bool TObjRanges::Ranges_GetRangeById(std::int32_t Id, TRangeTableRec& RTR) const {
  std::shared_lock lock(fLock);
  const auto it =
      std::find_if(fRanges.begin(), fRanges.end(), [&](const TRangeTableRec& r) { return r.id == Id; });
  if (it == fRanges.end()) return false;
  RTR = *it;
  return true;
}

std::int32_t TObjRanges::Ranges_MaxWidth() const {
  std::shared_lock lock(fLock);
  std::int32_t widest = 0;
  for (const TRangeTableRec& r : fRanges) widest = std::max(widest, r.width);
  return widest;
}

}  // namespace qardoa::krn
