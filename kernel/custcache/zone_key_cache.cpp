#include "kernel/custcache/zone_key_cache.h"

namespace qardoa::krn {

std::atomic<TkrnZoneXoKeyCache*> krnZoneXoKeyCache{nullptr};

// pending: customer, key-holder and access-zone caches
void TkrnZoneXoKeyCache::DelZoneXoKeyByIdZone(std::int32_t) {}

}  // namespace qardoa::krn
