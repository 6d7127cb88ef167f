#include "kernel/custcache/zone_key_cache.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <tuple>

#include "framework/base/format.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/krn_ulog.h"

namespace qardoa::krn {

std::atomic<TkrnZoneXoKeyCache*> krnZoneXoKeyCache{nullptr};

namespace {

constexpr std::int32_t kZoneXoKeyAddressable = 1048576;
// Both copies of a sanction.
constexpr std::int64_t kZoneXoKeyBytesInUse = 2 * sizeof(TKrnZoneXoKeyRec);

std::mutex gZoneSetupCs;
std::unique_ptr<TkrnZoneXoKeyCache> gZoneOwned;

void ZoneLog(const char* Pattern, std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2, bool Result) {
  ULog::TLog::saveToFile("logXoKey", Format(Pattern, Id_Zone, Id_Key, Id_Key2, Result ? "True" : "False"),
                         ULog::wmLog, true);
}

const TKrnZoneXoKeyRec& Rec(const void* P) { return *static_cast<const TKrnZoneXoKeyRec*>(P); }

std::int32_t Order(const std::tuple<std::int32_t, std::int32_t, std::int32_t>& A,
                   const std::tuple<std::int32_t, std::int32_t, std::int32_t>& B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

std::int32_t ZoneKeyCmp(const void* Element, const void* Key) {
  const TKrnZoneXoKeyRec& a = Rec(Element);
  const TKrnZoneXoKeyRec& b = Rec(Key);
  return Order({a.Id_Zone, a.Id_Key, a.Id_Key2}, {b.Id_Zone, b.Id_Key, b.Id_Key2});
}

std::int32_t ZoneOnlyCmp(const void* Element, const void* Key) {
  const std::int32_t a = Rec(Element).Id_Zone;
  const std::int32_t b = Rec(Key).Id_Zone;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// A search key whose zone is below 1 matches the pair in any zone.
std::int32_t KeyZoneCmp(const void* Element, const void* Key) {
  const TKrnZoneXoKeyRec& a = Rec(Element);
  const TKrnZoneXoKeyRec& b = Rec(Key);
  return Order({a.Id_Key, a.Id_Key2, b.Id_Zone < 1 ? 0 : a.Id_Zone},
               {b.Id_Key, b.Id_Key2, b.Id_Zone < 1 ? 0 : b.Id_Zone});
}

TKrnZoneXoKeyRec SearchKey(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2) {
  TKrnZoneXoKeyRec key;
  key.Id_Zone = Id_Zone;
  key.Id_Key = Id_Key;
  key.Id_Key2 = Id_Key2;
  return key;
}

// The key's PIN in the key cache now; 0 when it is not cached.
std::int64_t CurrentPin(TkrnPersonsKeysCache* Keys, std::int32_t Id_Key) {
  TKrnPersonKey key;
  if (Keys == nullptr || Id_Key == 0 || !Keys->Get_KeyById2(Id_Key, key)) return 0;
  return key.PIN;
}

// Both keys of the sanction are cached with the PINs it holds.
bool PinsAreCurrent(TkrnPersonsKeysCache* Keys, const TKrnZoneXoKeyRec& S) {
  if (S.Key1_PIN == 0 || CurrentPin(Keys, S.Id_Key) != S.Key1_PIN) return false;
  if (S.Id_Key2 == 0) return true;
  return S.Key2_PIN != 0 && CurrentPin(Keys, S.Id_Key2) == S.Key2_PIN;
}

}  // namespace

TkrnZoneXoKeyCache::TkrnZoneXoKeyCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnZoneXoKeyCache.InitZoneXoKeyIdx", false, [&] {
    fZoneXoKey.Reserve(InitialCapacity);
    fXoKeyZone.Reserve(InitialCapacity);
    return true;
  });
}

std::int32_t TkrnZoneXoKeyCache::Count() {
  const SyncReadGuard guard(fLock);
  return fZoneXoKey.Count;
}

std::int32_t TkrnZoneXoKeyCache::FirstOfZone(std::int32_t Id_Zone) const {
  std::int32_t at = fZoneXoKey.Find(SearchKey(Id_Zone, 0, 0), ZoneOnlyCmp);
  while (at > 0 && fZoneXoKey.At(at - 1).Id_Zone == Id_Zone) --at;
  return at;
}

bool TkrnZoneXoKeyCache::AddZoneXoKey(const TKrnZoneXoKeyRec& zone_xo_key) {
  const bool added = KrnGuarded("TkrnZoneXoKeyCache.AddZoneXoKey", false, [&] {
    // In the key order a zone below 1 stands for any zone.
    if (zone_xo_key.Id_Zone < 1) return false;
    TKrnZoneXoKeyRec rec = SearchKey(zone_xo_key.Id_Zone, zone_xo_key.Id_Key, zone_xo_key.Id_Key2);
    rec.Key1_PIN = zone_xo_key.Key1_PIN;
    rec.Key2_PIN = zone_xo_key.Key2_PIN;
    rec.XOR_PIN = rec.Key1_PIN ^ rec.Key2_PIN;
    const SyncWriteGuard guard(fLock);
    fZoneXoKey.GrowFor(kZoneXoKeyGrowStep, kZoneXoKeyFirstCapacity);
    fXoKeyZone.GrowFor(kZoneXoKeyGrowStep, kZoneXoKeyFirstCapacity);
    if (fZoneXoKey.Insert(rec, ZoneKeyCmp) < 0) return false;
    return fXoKeyZone.Insert(rec, KeyZoneCmp) >= 0;
  });
  ZoneLog("Добавление санкций на ключ idZone=%d, idKey=%d, idKey2=%d, результат %s", zone_xo_key.Id_Zone,
          zone_xo_key.Id_Key, zone_xo_key.Id_Key2, added);
  return added;
}

bool TkrnZoneXoKeyCache::DeleteZoneXoKeyIdx(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2) {
  const bool removed = KrnGuarded("TkrnZoneXoKeyCache.DelZoneXoKey", false, [&] {
    if (Id_Zone < 1) return false;
    const TKrnZoneXoKeyRec key = SearchKey(Id_Zone, Id_Key, Id_Key2);
    const SyncWriteGuard guard(fLock);
    const std::int32_t byZone = fZoneXoKey.Find(key, ZoneKeyCmp);
    const std::int32_t byKey = fXoKeyZone.Find(key, KeyZoneCmp);
    if (byZone < 0 || byKey < 0) return false;
    const bool zoneDone = fZoneXoKey.DeleteAt(byZone);
    return fXoKeyZone.DeleteAt(byKey) && zoneDone;
  });
  ZoneLog("Удаление санкций на ключ idZone=%d, idKey=%d, idKey2=%d, результат %s", Id_Zone, Id_Key, Id_Key2,
          removed);
  return removed;
}

bool TkrnZoneXoKeyCache::DelZoneXoKey(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2) {
  return DeleteZoneXoKeyIdx(Id_Zone, Id_Key, Id_Key2);
}

bool TkrnZoneXoKeyCache::DelZoneXoKeyByIdZone(std::int32_t Id_Zone) {
  const TZxkArr pairs = KrnGuarded("TkrnZoneXoKeyCache.DelZoneXoKeyByIdZone", TZxkArr(), [&] {
    const SyncReadGuard guard(fLock);
    TZxkArr found;
    for (std::int32_t i = FirstOfZone(Id_Zone); i >= 0 && i < fZoneXoKey.Count; ++i) {
      const TKrnZoneXoKeyRec& s = fZoneXoKey.At(i);
      if (s.Id_Zone != Id_Zone) break;
      found.push_back(TZxk{s.Id_Zone, s.Id_Key, s.Id_Key2});
    }
    return found;
  });
  for (const TZxk& p : pairs) {
    if (p.Id_Key > 0) DeleteZoneXoKeyIdx(p.Id_Zone, p.Id_Key, p.id_key2);
  }
  return !pairs.empty();
}

bool TkrnZoneXoKeyCache::DelZoneXoKeyByIdKey(std::int32_t Id_Key) {
  // A second key id of 0 marks a single-key sanction, never a key.
  if (Id_Key == 0) return false;
  const TZxkArr named = KrnGuarded("TkrnZoneXoKeyCache.DelZoneXoKeyByIdKey", TZxkArr(), [&] {
    const SyncReadGuard guard(fLock);
    TZxkArr found;
    for (std::int32_t i = 0; i < fZoneXoKey.Count; ++i) {
      const TKrnZoneXoKeyRec& s = fZoneXoKey.At(i);
      if (s.Id_Key == Id_Key || s.Id_Key2 == Id_Key) found.push_back(TZxk{s.Id_Zone, s.Id_Key, s.Id_Key2});
    }
    return found;
  });
  for (const TZxk& s : named) DeleteZoneXoKeyIdx(s.Id_Zone, s.Id_Key, s.id_key2);
  return !named.empty();
}

bool TkrnZoneXoKeyCache::Get_ZoneXoKey(std::int32_t Id_Zone, std::int32_t Id_Key, std::int32_t Id_Key2) {
  return KrnGuarded("TkrnZoneXoKeyCache.Get_ZoneXoKey", false, [&] {
    const SyncReadGuard guard(fLock);
    return fZoneXoKey.Find(SearchKey(Id_Zone, Id_Key, Id_Key2), ZoneKeyCmp) >= 0;
  });
}

std::int32_t TkrnZoneXoKeyCache::Get_ResByIdZoneAndXOR_PIN(std::int32_t Id_Zone, std::int64_t XOR_PIN,
                                                           std::int32_t& Id_Key, std::int32_t& Id_Key2) {
  if (XOR_PIN == 0) return -1;
  return KrnGuarded("TkrnZoneXoKeyCache.Get_ResByIdZoneAndXOR_PIN", -1, [&] {
    const SyncReadGuard guard(fLock);
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    for (std::int32_t i = FirstOfZone(Id_Zone); i >= 0 && i < fZoneXoKey.Count; ++i) {
      const TKrnZoneXoKeyRec& s = fZoneXoKey.At(i);
      if (s.Id_Zone != Id_Zone) break;
      if (s.XOR_PIN != XOR_PIN || !PinsAreCurrent(keys, s)) continue;
      Id_Key = s.Id_Key;
      Id_Key2 = s.Id_Key2;
      return 1;
    }
    return -1;
  });
}

TZxkArr TkrnZoneXoKeyCache::Get_ZoneXoKeyByIdZoneAndId_Xo(std::int32_t Id_Zone, std::int32_t Id_Xo) {
  return KrnGuarded("TkrnZoneXoKeyCache.Get_ZoneXoKeyByIdZoneAndId_Xo", TZxkArr(), [&] {
    const SyncReadGuard guard(fLock);
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    TZxkArr found;
    if (keys == nullptr) return found;
    for (std::int32_t i = FirstOfZone(Id_Zone); i >= 0 && i < fZoneXoKey.Count; ++i) {
      const TKrnZoneXoKeyRec& s = fZoneXoKey.At(i);
      if (s.Id_Zone != Id_Zone) break;
      if (keys->Get_IdXoByIdKey(s.Id_Key) == Id_Xo) found.push_back(TZxk{s.Id_Zone, s.Id_Key, s.Id_Key2});
    }
    return found;
  });
}

std::int32_t TkrnZoneXoKeyCache::Get_ZoneXOKeysCount(std::int32_t Id_Zone) {
  return KrnGuarded("TkrnZoneXoKeyCache.Get_XOKeysCount", -1, [&] {
    const SyncReadGuard guard(fLock);
    std::int32_t count = 0;
    for (std::int32_t i = FirstOfZone(Id_Zone); i >= 0 && i < fZoneXoKey.Count; ++i) {
      if (fZoneXoKey.At(i).Id_Zone != Id_Zone) break;
      ++count;
    }
    return count;
  });
}

std::int32_t TkrnZoneXoKeyCache::Get_AllZoneXOKeys(std::int32_t Id_Zone, TXOZoneKeys& XOZoneKeys) {
  XOZoneKeys.clear();
  return KrnGuarded("TkrnZoneXoKeyCache.Get_AllZoneXOKeys", -1, [&] {
    const SyncReadGuard guard(fLock);
    const std::int32_t first = FirstOfZone(Id_Zone);
    if (first < 0) return -1;
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    for (std::int32_t i = first; i < fZoneXoKey.Count; ++i) {
      const TKrnZoneXoKeyRec& s = fZoneXoKey.At(i);
      if (s.Id_Zone != Id_Zone) break;
      TKrnPersonKey key;
      if (keys == nullptr || !keys->Get_KeyById2(s.Id_Key, key)) continue;
      TXOZoneKeyParams entry;
      entry.IdXO = key.Id_Person;
      entry.IdZone = Id_Zone;
      entry.KeyType = KrnIsEmergencyKeyType(key.KEY_TYPE, key.IsEmergencyKey > 0) ? 1 : 0;
      entry.PIN = key.PIN;
      XOZoneKeys.push_back(entry);
    }
    return static_cast<std::int32_t>(XOZoneKeys.size());
  });
}

std::int32_t TkrnZoneXoKeyCache::Get_AllZonesByXOKeys(std::int32_t Id_Key, std::int32_t Id_Key2, Tabc& Zones) {
  Zones.clear();
  return KrnGuarded("TkrnZoneXoKeyCache.Get_AllZonesByXOKeys", 0, [&] {
    const SyncReadGuard guard(fLock);
    std::int32_t at = fXoKeyZone.Find(SearchKey(-1, Id_Key, Id_Key2), KeyZoneCmp);
    if (at < 0) return 0;
    while (at > 0 && fXoKeyZone.At(at - 1).Id_Key == Id_Key && fXoKeyZone.At(at - 1).Id_Key2 == Id_Key2) --at;
    for (; at < fXoKeyZone.Count; ++at) {
      const TKrnZoneXoKeyRec& s = fXoKeyZone.At(at);
      if (s.Id_Key != Id_Key || s.Id_Key2 != Id_Key2) break;
      Zones.push_back(s.Id_Zone);
    }
    return static_cast<std::int32_t>(Zones.size());
  });
}

std::string TkrnZoneXoKeyCache::GetMemInfo(std::int64_t& TotalInUse) {
  std::int32_t count = 0;
  {
    const SyncReadGuard guard(fLock);
    count = fZoneXoKey.Count;
    TotalInUse = static_cast<std::int64_t>(fZoneXoKey.Capacity()) * kZoneXoKeyBytesInUse;
  }
  return Format("Связки ХО,ключа и зоны: %d из %d, всего памяти %d", count, kZoneXoKeyAddressable, TotalInUse);
}

void TkrnZoneXoKeyCache::RefreshKeyPins(std::int32_t Id_Key) {
  if (Id_Key == 0) return;
  KrnGuarded("TkrnZoneXoKeyCache.RefreshKeyPins", false, [&] {
    const SyncWriteGuard guard(fLock);
    const std::int64_t pin = CurrentPin(krnPersonsKeysCache.load(), Id_Key);
    for (TKrnSortedTable<TKrnZoneXoKeyRec>* table : {&fZoneXoKey, &fXoKeyZone}) {
      for (std::int32_t i = 0; i < table->Count; ++i) {
        TKrnZoneXoKeyRec& s = table->At(i);
        if (s.Id_Key != Id_Key && s.Id_Key2 != Id_Key) continue;
        if (s.Id_Key == Id_Key) s.Key1_PIN = pin;
        if (s.Id_Key2 == Id_Key) s.Key2_PIN = pin;
        s.XOR_PIN = s.Key1_PIN ^ s.Key2_PIN;
      }
    }
    return true;
  });
}

TZxkArr TkrnZoneXoKeyCache::Get_AllSanctions() {
  return KrnGuarded("TkrnZoneXoKeyCache.Get_AllSanctions", TZxkArr(), [&] {
    const SyncReadGuard guard(fLock);
    TZxkArr all;
    all.reserve(static_cast<std::size_t>(fZoneXoKey.Count));
    for (std::int32_t i = 0; i < fZoneXoKey.Count; ++i) {
      const TKrnZoneXoKeyRec& s = fZoneXoKey.At(i);
      all.push_back(TZxk{s.Id_Zone, s.Id_Key, s.Id_Key2});
    }
    return all;
  });
}

void InitKrnZoneXoKeyCache(std::int32_t InitialCapacity) {
  KrnGuarded("InitKrnZoneXoKeyCache", false, [&] {
    const std::lock_guard guard(gZoneSetupCs);
    if (gZoneOwned) return true;
    gZoneOwned = std::make_unique<TkrnZoneXoKeyCache>(InitialCapacity);
    krnZoneXoKeyCache.store(gZoneOwned.get());
    return true;
  });
}

void DisposeKrnZoneXoKeyCache() {
  const std::lock_guard guard(gZoneSetupCs);
  krnZoneXoKeyCache.store(nullptr);
  gZoneOwned.reset();
}

}  // namespace qardoa::krn
