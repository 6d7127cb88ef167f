// The map regions (routes and zones) with their route points, and which car is bound to
// which region. Filled by the start-up load; the vehicle threads ask it.
// pending: vehicles, maps and miscellaneous database operations
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qardoa::krn {

// One point of a region outline: the 16 bytes of the stored outline, two little-endian
// doubles.
struct TMapPoint {
  double X = 0;
  double Y = 0;
};
inline constexpr std::size_t kMapPointBytes = 16;

struct TWayPoint {
  std::int32_t id = 0;
  std::int32_t Region_Id = 0;
  std::int32_t Point_Number = 0;
  double StartTime = 0;
  double EndTime = 0;
  std::int32_t Dist = 0;
  std::int32_t DeltaTime = 0;
  std::int32_t param1 = 0;
  std::int32_t param2 = 0;
  std::string Name;  // at most 100 characters
};

struct TRegionPath {
  std::int32_t id = 0;
  std::string Name;  // at most 64 characters
  std::int32_t color = 0;
  std::int32_t pallette = 0;
  std::int64_t flags = 0;
  std::int32_t Dist = 0;
  std::int32_t group = 0;
  std::int32_t param1 = 0;
  std::int32_t param2 = 0;
  std::vector<TMapPoint> Path;
  std::vector<TWayPoint> WayPoints;
};

// A car late at a point of its route or zone.
struct TWayLocalList {
  std::int32_t CarWayNum = 0;  // car object id
  std::int32_t RegionNum = 0;  // route or zone id
  std::int32_t PointNum = 0;   // point id
};

// The whole points the outline bytes hold; a partial last point is dropped.
std::vector<TMapPoint> MapPointsFromBytes(const std::string& Bytes);

class TKrnMapObjs {
 public:
  void ClearMapObjects();
  // False for an id held already.
  bool AddMapObject(const TRegionPath& Region);
  std::int32_t GetCount();
  std::int32_t GetWPCount();
  // 1 when the car is now bound to the region, 0 when no region has that id.
  std::int32_t JoinCarMapObj(std::int32_t CarId, std::int32_t RegionId, bool Synchronize);
  bool AddWayPoint(std::int32_t RegionId, const TWayPoint& Point);
  std::optional<TRegionPath> GetMapObject(std::int32_t RegionId);
  // The point of the region; its id is -1 when there is none.
  TWayPoint GetWayPoint(std::int32_t RegionId, std::int32_t PointId);
  // True with the cars late at their route points at Now.
  bool CheckLocalListAlarm(double Now, std::vector<TWayLocalList>& List);
  // The region the car is bound to, -1 when none.
  std::int32_t CarRegion(std::int32_t CarId);

 private:
  TRegionPath* Find(std::int32_t RegionId);
  std::mutex fLock;
  std::vector<TRegionPath> fRegions;
  std::map<std::int32_t, std::int32_t> fCars;
  std::int32_t fWayPoints = 0;
};

// The kernel's one map store; null before InitKrnMapObjs and after FreeKrnMapObjs.
extern std::atomic<TKrnMapObjs*> KrnMapObjs;
void InitKrnMapObjs();
void FreeKrnMapObjs();
// The id a new region takes: the region load leaves it 5 above the largest loaded id.
extern std::atomic<std::int32_t> KrnMapNextRegionId;

}  // namespace qardoa::krn
