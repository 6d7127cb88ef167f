// pending: vehicles, maps and miscellaneous database operations
#include "kernel/vehicles/map_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TKrnMapObjs*> KrnMapObjs{nullptr};
std::atomic<std::int32_t> KrnMapNextRegionId{0};

namespace {
std::unique_ptr<TKrnMapObjs>& OwnedMapObjs() {
  static std::unique_ptr<TKrnMapObjs> owned;
  return owned;
}
}  // namespace

void InitKrnMapObjs() {
  OwnedMapObjs() = std::make_unique<TKrnMapObjs>();
  KrnMapObjs.store(OwnedMapObjs().get());
}

void FreeKrnMapObjs() {
  KrnMapObjs.store(nullptr);
  OwnedMapObjs().reset();
}

std::vector<TMapPoint> MapPointsFromBytes(const std::string& Bytes) {
  std::vector<TMapPoint> points(Bytes.size() / kMapPointBytes);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::memcpy(&points[i].X, Bytes.data() + i * kMapPointBytes, sizeof(double));
    std::memcpy(&points[i].Y, Bytes.data() + i * kMapPointBytes + sizeof(double), sizeof(double));
  }
  return points;
}

TRegionPath* TKrnMapObjs::Find(std::int32_t RegionId) {
  const auto at = std::find_if(fRegions.begin(), fRegions.end(),
                               [&](const TRegionPath& R) { return R.id == RegionId; });
  return at != fRegions.end() ? &*at : nullptr;
}

void TKrnMapObjs::ClearMapObjects() {
  const std::lock_guard lock(fLock);
  fRegions.clear();
  fCars.clear();
  fWayPoints = 0;
}

bool TKrnMapObjs::AddMapObject(const TRegionPath& Region) {
  const std::lock_guard lock(fLock);
  if (Find(Region.id) != nullptr) return false;
  fRegions.push_back(Region);
  return true;
}

std::int32_t TKrnMapObjs::GetCount() {
  const std::lock_guard lock(fLock);
  return static_cast<std::int32_t>(fRegions.size());
}

std::int32_t TKrnMapObjs::GetWPCount() {
  const std::lock_guard lock(fLock);
  return fWayPoints;
}

std::int32_t TKrnMapObjs::JoinCarMapObj(std::int32_t CarId, std::int32_t RegionId, bool) {
  const std::lock_guard lock(fLock);
  if (Find(RegionId) == nullptr) return 0;
  fCars[CarId] = RegionId;
  return 1;
}

bool TKrnMapObjs::AddWayPoint(std::int32_t RegionId, const TWayPoint& Point) {
  const std::lock_guard lock(fLock);
  TRegionPath* region = Find(RegionId);
  if (region == nullptr) return false;
  region->WayPoints.push_back(Point);
  ++fWayPoints;
  return true;
}

std::optional<TRegionPath> TKrnMapObjs::GetMapObject(std::int32_t RegionId) {
  const std::lock_guard lock(fLock);
  const TRegionPath* region = Find(RegionId);
  if (region == nullptr) return std::nullopt;
  return *region;
}

TWayPoint TKrnMapObjs::GetWayPoint(std::int32_t RegionId, std::int32_t PointId) {
  const std::lock_guard lock(fLock);
  if (const TRegionPath* region = Find(RegionId)) {
    for (const TWayPoint& p : region->WayPoints)
      if (p.id == PointId) return p;
  }
  TWayPoint none;
  none.id = -1;
  return none;
}

// pending: vehicles, maps and miscellaneous database operations — the answer a test set
// is read as "car,region,point" entries separated by ";".
bool TKrnMapObjs::CheckLocalListAlarm(double, std::vector<TWayLocalList>& List) {
  List.clear();
  NotePendingCall("TKrnMapObjs.CheckLocalListAlarm", {});
  const TPendingAnswer answer = PendingAnswer("TKrnMapObjs.CheckLocalListAlarm");
  std::size_t at = 0;
  while (at < answer.Text.size()) {
    const std::size_t end = std::min(answer.Text.find(';', at), answer.Text.size());
    TWayLocalList entry;
    if (std::sscanf(answer.Text.substr(at, end - at).c_str(), "%d,%d,%d", &entry.CarWayNum, &entry.RegionNum,
                    &entry.PointNum) == 3)
      List.push_back(entry);
    at = end + 1;
  }
  return answer.Value != 0;
}

std::int32_t TKrnMapObjs::CarRegion(std::int32_t CarId) {
  const std::lock_guard lock(fLock);
  const auto at = fCars.find(CarId);
  return at != fCars.end() ? at->second : -1;
}

}  // namespace qardoa::krn
