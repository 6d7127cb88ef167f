// The zone-key cache: the key sanctions of access zones.
// pending: customer, key-holder and access-zone caches
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

class TkrnZoneXoKeyCache {
 public:
  virtual ~TkrnZoneXoKeyCache() = default;

  // Deletes every key sanction of the zone.
  virtual void DelZoneXoKeyByIdZone(std::int32_t ZoneId);
};

// The one instance; null while absent, and callers then skip it.
extern std::atomic<TkrnZoneXoKeyCache*> krnZoneXoKeyCache;

}  // namespace qardoa::krn
