#include "kernel/custcache/access_level_cache.h"

namespace qardoa::krn {

std::atomic<TkrnTzCache*> ktz{nullptr};

// pending: customer, key-holder and access-zone caches
bool TkrnTzCache::GetAccLevelByIdAndAzId(std::int32_t, std::int32_t, TAccLevelZones& Zones, bool) {
  Zones.clear();
  return false;
}

}  // namespace qardoa::krn
