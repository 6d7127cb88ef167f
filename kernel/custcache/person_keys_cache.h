// The key cache TkrnPersonsKeysCache: every key of the key holders, each record allocated
// by itself so that its address stays while it is cached, in a table in the order of
// addition, with an id index and a PIN index over the same records. One instance per
// process, `krnPersonsKeysCache`.
//
// Locks: the table's critical section before the index lock "krnKeysIdxAccessSynchronizer"
// (which also guards the contents of the records), the index lock before the key-holder
// cache's lock. Get_KeyById and Get_KeyByPIN hand out the cached record, which UpdKey may
// rewrite and DelKey frees; code running beside changes uses Get_KeyById2 and
// Get_KeyByPIN2, which copy under the lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/sorted_table.h"
#include "kernel/types/device_records.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

inline constexpr std::int32_t kKeysTableGrowStep = 131072;
inline constexpr std::int32_t kKeysIdxGrowStep = 4096;
inline constexpr std::int32_t kKeysIdxFirstCapacity = 32768;
// The entries of one controller key list.
inline constexpr std::int32_t kVekraKeysInList = 64;

using TVekraKeys = std::array<TVekraKeyRec, kVekraKeysInList>;
using PVekraKeys = TVekraKeys*;
using TVekraKeyAdds = std::array<TVekraKeyAdd, kVekraKeysInList>;
using PVekraKeyAdds = TVekraKeyAdds*;

struct TKrnKeyIdEntry {
  std::int32_t Id_Key = 0;
  TKrnPersonKey* Rec = nullptr;
};

struct TKrnKeyPinEntry {
  std::int64_t PIN = 0;
  std::int32_t Id_Key = 0;
  TKrnPersonKey* Rec = nullptr;
};

class TkrnPersonsKeysCache {
 public:
  explicit TkrnPersonsKeysCache(std::int32_t InitialCapacity);
  ~TkrnPersonsKeysCache();
  TkrnPersonsKeysCache(const TkrnPersonsKeysCache&) = delete;
  TkrnPersonsKeysCache& operator=(const TkrnPersonsKeysCache&) = delete;

  // A cached id is rewritten in place (one record per id), a new one appended and indexed.
  bool AddKey(const TKrnPersonKey& pers_key);
  // Rewrites a cached key; with an unchanged PIN it keeps the key's last pass. A key that
  // is not cached (or has no PIN) goes to AddKey.
  void UpdKey(const TKrnPersonKey& pers_key);
  bool DelKey(std::int32_t Id_Key);

  TKrnPersonKey* Get_KeyById(std::int32_t Id_Key);
  bool Get_KeyById2(std::int32_t Id_Key, TKrnPersonKey& tmpKey);
  // A code of 0 never matches.
  TKrnPersonKey* Get_KeyByPIN(std::int64_t pin);
  bool Get_KeyByPIN2(std::int64_t pin, TKrnPersonKey& tmpKey);
  // Copies of every key with the code (none for 0), taken under the lock.
  std::vector<TKrnPersonKey> Get_KeysByPIN2(std::int64_t pin);
  std::int32_t Get_IdXoByIdKey(std::int32_t Id_Key);
  // Key ids in PIN order.
  Tabc Get_KeysById_XoAndOwnerType(std::int32_t Id_Xo, std::int32_t Owner_Type);
  bool Check_XO_PIN(std::int32_t Id_Xo, std::int64_t pin);
  // As Check_XO_PIN, counting only keys that are not emergency keys.
  bool CheckXObyKeyPin(std::int32_t Id_Xo, std::int64_t pin_key);

  // Appends the codes of the access level's keys to the controller's access-control list
  // pKeysPACS after its first StartNumber entries, skipping codes of the main list
  // pKeysMain and codes already listed; the holders' names go to pAdds when given. The
  // number of entries added.
  std::int32_t GetAllPINForVekrabyAL(std::int32_t AL_id, std::int32_t MainCnt, const TVekraKeys* pKeysMain,
                                     PVekraKeys pKeysPACS, std::int32_t StartNumber, bool DoSkipTemporary,
                                     PVekraKeyAdds pAdds);
  // Appends each holder of the level's keys once; -1 for a level below 1.
  std::int32_t GetAllVekraXOsbyAL(std::int32_t AL_id, TArrPers2& AXoIds, std::int32_t StartNumber);
  // No key shows a last pass into the zone any more.
  bool ClearHistoryPassKeys_ByZoneAccessId(std::int32_t Id_Zone);
  // The key's last pass: the access zone it went into, through which reader and when;
  // false when the key is not cached.
  bool SetKeyCurrentZone(std::int32_t Id_Key, std::int32_t Id_Zone, std::int32_t Id_Reader, TDateTime When);

  std::string GetMemInfo(std::int64_t& TotalInUse);
  static constexpr std::int32_t KeyRecSize() noexcept { return sizeof(TKrnPersonKey); }

  // The ids of every indexed key, ascending; what a reload compares with the database.
  Tabc Get_AllKeyIds();
  std::int32_t Count();
  std::int32_t IdxCount();

 private:
  // The caller holds the index lock; -1 when the id or PIN is not indexed.
  std::int32_t FindId(std::int32_t Id_Key) const;
  std::int32_t FirstOfPin(std::int64_t pin) const;
  // The caller holds the index write lock.
  void GrowIdx();
  bool RemovePinEntryOfKey(std::int32_t Id_Key);
  bool InsertPinEntry(TKrnPersonKey* Rec);
  bool AddPersonsKeysIdx(TKrnPersonKey* Rec);
  bool DeletePersonsKeysIdx(std::int32_t Id_Key);
  void RebuildPersKeysIndex(TKrnPersonKey* Rec);
  // Some holder of the PIN: true when Accept takes one of its records.
  template <class F>
  bool AnyKeyOfPin(std::int64_t pin, F&& Accept);

  std::recursive_mutex fCs;
  std::vector<std::unique_ptr<TKrnPersonKey>> fTable;
  std::int32_t fCount = 0;

  TSyncMREW fIdxLock{"krnKeysIdxAccessSynchronizer"};
  TKrnSortedTable<TKrnKeyIdEntry> fIdIdx;
  TKrnSortedTable<TKrnKeyPinEntry> fPinIdx;
};

// The one instance; null before InitKrnPersonsKeysCache and after DisposeKrnPersonsKeysCache.
extern std::atomic<TkrnPersonsKeysCache*> krnPersonsKeysCache;

void InitKrnPersonsKeysCache(std::int32_t InitialCapacity);
void DisposeKrnPersonsKeysCache();

}  // namespace qardoa::krn
