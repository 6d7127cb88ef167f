// The zone-key cache: the key sanctions of access zones.
// pending: customer, key-holder and access-zone caches
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qardoa::krn {

#pragma pack(push, 1)
// A zone-key sanction: one key, or a pair of keys together, admitted to an access zone.
struct TKrnZoneXoKeyRec {
  std::int32_t Id_Zone = 0;
  std::int32_t Id_Key = 0;
  std::int32_t Id_Key2 = 0;
  std::int64_t Key1_PIN = 0;
  std::int64_t Key2_PIN = 0;
  std::int64_t XOR_PIN = 0;
};
static_assert(sizeof(TKrnZoneXoKeyRec) == 36);
#pragma pack(pop)

class TkrnZoneXoKeyCache {
 public:
  virtual ~TkrnZoneXoKeyCache() = default;

  // Deletes every key sanction of the zone.
  virtual void DelZoneXoKeyByIdZone(std::int32_t ZoneId);
  // Stores a sanction; true when it was taken.
  virtual bool AddZoneXoKey(const TKrnZoneXoKeyRec& zone_xo_key);
};

// The one instance; null while absent, and callers then skip it.
extern std::atomic<TkrnZoneXoKeyCache*> krnZoneXoKeyCache;

}  // namespace qardoa::krn
