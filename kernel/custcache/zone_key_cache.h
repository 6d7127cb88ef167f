// The zone-key sanctions TkrnZoneXoKeyCache: which key, or pair of keys presented together,
// may pass into which access zone. Every sanction is kept whole twice, in zone order
// (ZoneXoKey: zone, key, second key) and in key order (XoKeyZone: key, second key, zone),
// both under the lock "krnZonesIdxAccessSynchronizer". One instance per process,
// `krnZoneXoKeyCache`.
//
// A sanction carries the PINs its keys had in the key cache, and their exclusive-or, which
// a presented code is compared with. The pass decision never rests on a stale PIN: a
// sanction of a key that is not cached never matches, a hit is checked against the keys'
// current PINs, and a PIN change in the key cache refreshes the sanctions of that key.
// Lock order: this cache's lock before the key cache's index lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/custcache/sorted_table.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TKrnZoneXoKeyRec {
  std::int32_t Id_Zone = 0;
  std::int32_t Id_Key = 0;
  std::int32_t Id_Key2 = 0;  // 0 for a single key
  std::int64_t Key1_PIN = 0;  // 0 when the key was not cached
  std::int64_t Key2_PIN = 0;
  std::int64_t XOR_PIN = 0;  // Key1_PIN xor Key2_PIN, set by the cache
};
static_assert(sizeof(TKrnZoneXoKeyRec) == 36);
static_assert(offsetof(TKrnZoneXoKeyRec, Key1_PIN) == 12);
static_assert(offsetof(TKrnZoneXoKeyRec, XOR_PIN) == 28);
#pragma pack(pop)

using TZxkArr = std::vector<TZxk>;
using TXOZoneKeys = std::vector<TXOZoneKeyParams>;

inline constexpr std::int32_t kZoneXoKeyGrowStep = 4096;
inline constexpr std::int32_t kZoneXoKeyFirstCapacity = 32768;

class TkrnZoneXoKeyCache {
 public:
  explicit TkrnZoneXoKeyCache(std::int32_t InitialCapacity);
  TkrnZoneXoKeyCache(const TkrnZoneXoKeyCache&) = delete;
  TkrnZoneXoKeyCache& operator=(const TkrnZoneXoKeyCache&) = delete;

  // An equal sanction is replaced; a zone id below 1 is refused.
  bool AddZoneXoKey(const TKrnZoneXoKeyRec& zone_xo_key);
  bool DelZoneXoKey(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2);
  bool DelZoneXoKeyByIdZone(std::int32_t Id_Zone);
  // Also the sanctions in which the key is the second one.
  bool DelZoneXoKeyByIdKey(std::int32_t Id_Key);
  bool Get_ZoneXoKey(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2);
  // The pass decision: 1 with the keys of the first sanction of the zone that the
  // presented code (one key's PIN, or the exclusive-or of a pair's) satisfies, else -1 with
  // the out values untouched. A code of 0 never matches.
  std::int32_t Get_ResByIdZoneAndXOR_PIN(std::int32_t Id_Zone, std::int64_t XOR_PIN, std::int32_t& Id_Key,
                                         std::int32_t& Id_Key2);
  // The sanctions of the zone whose first key belongs to the holder.
  TZxkArr Get_ZoneXoKeyByIdZoneAndId_Xo(std::int32_t Id_Zone, std::int32_t Id_Xo);
  std::int32_t Get_ZoneXOKeysCount(std::int32_t Id_Zone);
  // The cached keys of the zone's sanctions; -1 when the zone has none.
  std::int32_t Get_AllZoneXOKeys(std::int32_t Id_Zone, TXOZoneKeys& XOZoneKeys);
  // The zones of the key pair, ascending.
  std::int32_t Get_AllZonesByXOKeys(std::int32_t Id_Key, std::int32_t Id_Key2, Tabc& Zones);
  std::string GetMemInfo(std::int64_t& TotalInUse);

  // Takes the key's current PIN from the key cache into every sanction naming it.
  void RefreshKeyPins(std::int32_t Id_Key);
  // Every sanction in zone order; what a reload compares with the database.
  TZxkArr Get_AllSanctions();
  std::int32_t Count();

 private:
  // The caller holds the lock; -1 when absent.
  std::int32_t FirstOfZone(std::int32_t Id_Zone) const;
  bool DeleteZoneXoKeyIdx(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2);

  TSyncMREW fLock{"krnZonesIdxAccessSynchronizer"};
  TKrnSortedTable<TKrnZoneXoKeyRec> fZoneXoKey;
  TKrnSortedTable<TKrnZoneXoKeyRec> fXoKeyZone;
};

// The one instance; null while absent, and callers then skip it.
extern std::atomic<TkrnZoneXoKeyCache*> krnZoneXoKeyCache;

void InitKrnZoneXoKeyCache(std::int32_t InitialCapacity);
void DisposeKrnZoneXoKeyCache();

}  // namespace qardoa::krn
