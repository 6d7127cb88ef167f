// The time-zone and access-level cache: which time zones open an access zone to a level.
// pending: customer, key-holder and access-zone caches
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace qardoa::krn {

// (access zone, time zone) pairs of an access level, in order.
using TAccLevelZones = std::vector<std::pair<std::int32_t, std::int32_t>>;

class TkrnTzCache {
 public:
  virtual ~TkrnTzCache() = default;

  // The level's pairs for the access zone (with the entries valid everywhere when
  // WithEverywhere is set); false when the level does not apply to the zone.
  virtual bool GetAccLevelByIdAndAzId(std::int32_t LevelId, std::int32_t AzId,
                                      TAccLevelZones& Zones, bool WithEverywhere);
};

// The cache; null while the kernel starts.
extern std::atomic<TkrnTzCache*> ktz;

}  // namespace qardoa::krn
