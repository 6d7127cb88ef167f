// pending: vehicles, maps and miscellaneous database operations
#include "kernel/vehicles/map_objects.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

std::int32_t TKrnMapObjs::CarRegion(std::int32_t CarId) {
  const std::lock_guard lock(fLock);
  const auto at = fCars.find(CarId);
  return at != fCars.end() ? at->second : -1;
}

}  // namespace qardoa::krn
