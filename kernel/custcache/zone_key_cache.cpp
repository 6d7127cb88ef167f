#include "kernel/custcache/zone_key_cache.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TkrnZoneXoKeyCache*> krnZoneXoKeyCache{nullptr};

// pending: customer, key-holder and access-zone caches
void TkrnZoneXoKeyCache::DelZoneXoKeyByIdZone(std::int32_t) {}

// pending: customer, key-holder and access-zone caches
bool TkrnZoneXoKeyCache::AddZoneXoKey(const TKrnZoneXoKeyRec& Rec) {
  NotePendingCall("AddZoneXoKey", {Rec.Id_Zone, Rec.Id_Key, Rec.Id_Key2, Rec.Key1_PIN, Rec.Key2_PIN});
  return PendingAnswer("AddZoneXoKey", 1).Value != 0;
}

}  // namespace qardoa::krn
