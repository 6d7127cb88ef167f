#include "kernel/custcache/person_keys_cache.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/krn_ulog.h"

namespace qardoa::krn {

std::atomic<TkrnPersonsKeysCache*> krnPersonsKeysCache{nullptr};

namespace {

// The key codes of the controller lists: the low 48 bits of the PIN.
constexpr std::size_t kVekraKeyCodeBytes = 6;
constexpr std::uint8_t kVekraPinKeyType = 4;
constexpr std::int32_t kVekraWhoIsXO = 64;
// A record and its table slot.
constexpr std::int64_t kKeyBytesInUse = sizeof(TKrnPersonKey) + sizeof(TKrnPersonKey*);
constexpr std::int32_t kKeysAddressable = 131072;

std::unique_ptr<TkrnPersonsKeysCache>& OwnedKeysCache() {
  static std::unique_ptr<TkrnPersonsKeysCache> owned;
  return owned;
}

void KeyLog(const std::string& Text) { ULog::TLog::saveToFile("logXoKey", Text, ULog::wmLog, true); }

const char* KeyBoolText(bool Value) { return Value ? "True" : "False"; }

template <class A, class B>
std::int32_t Cmp3(A a, B b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t IdCmp(const void* Element, const void* Key) {
  return Cmp3(static_cast<const TKrnKeyIdEntry*>(Element)->Id_Key, static_cast<const TKrnKeyIdEntry*>(Key)->Id_Key);
}

std::int32_t PinIdCmp(const void* Element, const void* Key) {
  const auto* a = static_cast<const TKrnKeyPinEntry*>(Element);
  const auto* b = static_cast<const TKrnKeyPinEntry*>(Key);
  if (a->PIN != b->PIN) return Cmp3(a->PIN, b->PIN);
  return Cmp3(a->Id_Key, b->Id_Key);
}

std::int32_t PinOnlyCmp(const void* Element, const void* Key) {
  return Cmp3(static_cast<const TKrnKeyPinEntry*>(Element)->PIN, static_cast<const TKrnKeyPinEntry*>(Key)->PIN);
}

TVekraKeyRec VekraKeyOfPin(std::int64_t Pin) {
  TVekraKeyRec rec;
  const auto bits = static_cast<std::uint64_t>(Pin);
  for (std::size_t i = 0; i < kVekraKeyCodeBytes; ++i) {
    rec.Key[i] = static_cast<std::uint8_t>(bits >> (8 * (kVekraKeyCodeBytes - 1 - i)));
  }
  rec.KeyType = kVekraPinKeyType;
  return rec;
}

// Sanctions hold the PINs of their keys: a key whose PIN changed refreshes them. Called with
// no lock of the key cache held (the sanction lock comes first).
void RefreshSanctionsOfKey(const TkrnPersonsKeysCache* Cache, std::int32_t Id_Key) {
  if (Cache != krnPersonsKeysCache.load()) return;
  if (TkrnZoneXoKeyCache* zones = krnZoneXoKeyCache.load()) zones->RefreshKeyPins(Id_Key);
}

}  // namespace

TkrnPersonsKeysCache::TkrnPersonsKeysCache(std::int32_t InitialCapacity) {
  const std::int32_t capacity = std::max(InitialCapacity, 0);
  fTable.resize(static_cast<std::size_t>(capacity));
  fIdIdx.Reserve(capacity);
  fPinIdx.Reserve(capacity);
}

TkrnPersonsKeysCache::~TkrnPersonsKeysCache() = default;

std::int32_t TkrnPersonsKeysCache::Count() {
  const std::lock_guard guard(fCs);
  return fCount;
}

std::int32_t TkrnPersonsKeysCache::IdxCount() {
  const SyncReadGuard guard(fIdxLock);
  return fIdIdx.Count;
}

std::int32_t TkrnPersonsKeysCache::FindId(std::int32_t Id_Key) const {
  TKrnKeyIdEntry key;
  key.Id_Key = Id_Key;
  return fIdIdx.Find(key, IdCmp);
}

std::int32_t TkrnPersonsKeysCache::FirstOfPin(std::int64_t pin) const {
  TKrnKeyPinEntry key;
  key.PIN = pin;
  std::int32_t at = fPinIdx.Find(key, PinOnlyCmp);
  while (at > 0 && fPinIdx.At(at - 1).PIN == pin) --at;
  return at;
}

void TkrnPersonsKeysCache::GrowIdx() {
  fIdIdx.GrowFor(kKeysIdxGrowStep, kKeysIdxFirstCapacity);
  fPinIdx.GrowFor(kKeysIdxGrowStep, kKeysIdxFirstCapacity);
}

bool TkrnPersonsKeysCache::RemovePinEntryOfKey(std::int32_t Id_Key) {
  for (std::int32_t i = 0; i < fPinIdx.Count; ++i) {
    if (fPinIdx.At(i).Id_Key == Id_Key) return fPinIdx.DeleteAt(i);
  }
  return false;
}

bool TkrnPersonsKeysCache::InsertPinEntry(TKrnPersonKey* Rec) {
  TKrnKeyPinEntry entry;
  entry.PIN = Rec->PIN;
  entry.Id_Key = Rec->Id_Key;
  entry.Rec = Rec;
  return fPinIdx.Insert(entry, PinIdCmp) >= 0;
}

bool TkrnPersonsKeysCache::AddPersonsKeysIdx(TKrnPersonKey* Rec) {
  return KrnGuarded("TkrnPersonsKeysCache.AddPersonsKeysIdx", false, [&] {
    const SyncWriteGuard guard(fIdxLock);
    GrowIdx();
    TKrnKeyIdEntry entry;
    entry.Id_Key = Rec->Id_Key;
    entry.Rec = Rec;
    // One entry per key id in both indexes, also when the id was indexed already.
    if (FindId(Rec->Id_Key) >= 0) RemovePinEntryOfKey(Rec->Id_Key);
    if (fIdIdx.Insert(entry, IdCmp) < 0) return false;
    return InsertPinEntry(Rec);
  });
}

bool TkrnPersonsKeysCache::DeletePersonsKeysIdx(std::int32_t Id_Key) {
  return KrnGuarded("TkrnPersonsKeysCache.DeletePersonsKeysIdx", false, [&] {
    const SyncWriteGuard guard(fIdxLock);
    const std::int32_t at = FindId(Id_Key);
    if (at < 0 || fIdIdx.At(at).Rec == nullptr) return false;
    RemovePinEntryOfKey(Id_Key);
    return fIdIdx.DeleteAt(at);
  });
}

void TkrnPersonsKeysCache::RebuildPersKeysIndex(TKrnPersonKey* Rec) {
  RemovePinEntryOfKey(Rec->Id_Key);
  InsertPinEntry(Rec);
}

bool TkrnPersonsKeysCache::AddKey(const TKrnPersonKey& pers_key) {
  bool pinChanged = false;
  bool added = false;
  {
    const std::lock_guard guard(fCs);
    added = KrnGuarded("TkrnPersonsKeysCache.AddKey", false, [&] {
      bool cached = false;
      {
        const SyncWriteGuard idx(fIdxLock);
        const std::int32_t at = FindId(pers_key.Id_Key);
        if (at >= 0 && fIdIdx.At(at).Rec != nullptr) {
          TKrnPersonKey* rec = fIdIdx.At(at).Rec;
          pinChanged = rec->PIN != pers_key.PIN;
          *rec = pers_key;
          if (pinChanged) RebuildPersKeysIndex(rec);
          cached = true;
        }
      }
      bool indexed = true;
      if (!cached) {
        if (fCount + 1 > static_cast<std::int32_t>(fTable.size())) fTable.resize(fTable.size() + kKeysTableGrowStep);
        auto rec = std::make_unique<TKrnPersonKey>(pers_key);
        TKrnPersonKey* raw = rec.get();
        fTable[static_cast<std::size_t>(fCount)] = std::move(rec);
        ++fCount;
        indexed = AddPersonsKeysIdx(raw);
        pinChanged = true;
      }
      KeyLog(Format("Добавление ключа к ХО, idKey=%d, idXo=%d, кол-во=%d", pers_key.Id_Key, pers_key.Id_Person,
                    fCount));
      KeyLog(Format("Добавление ключа в индекс, idKey=%d, idXo=%d, результат %s", pers_key.Id_Key,
                    pers_key.Id_Person, KeyBoolText(indexed)));
      return indexed;
    });
  }
  if (pinChanged) RefreshSanctionsOfKey(this, pers_key.Id_Key);
  return added;
}

void TkrnPersonsKeysCache::UpdKey(const TKrnPersonKey& pers_key) {
  bool toAdd = false;
  bool pinChanged = false;
  KrnGuarded("TkrnPersonsKeysCache.UpdKey", false, [&] {
    const SyncWriteGuard guard(fIdxLock);
    const std::int32_t at = FindId(pers_key.Id_Key);
    TKrnPersonKey* rec = at >= 0 ? fIdIdx.At(at).Rec : nullptr;
    const std::int64_t stored = rec != nullptr ? rec->PIN : 0;
    if (stored <= 0) {
      toAdd = true;
      return true;
    }
    const std::int32_t zone = rec->Curr_Zone_id;
    const std::int32_t reader = rec->Curr_Reader_id;
    const TDateTime passed = rec->Curr_Zone_DT;
    *rec = pers_key;
    if (pers_key.PIN == stored) {
      rec->Curr_Zone_id = zone;
      rec->Curr_Reader_id = reader;
      rec->Curr_Zone_DT = passed;
    } else {
      RebuildPersKeysIndex(rec);
      pinChanged = true;
    }
    return true;
  });
  if (toAdd) {
    AddKey(pers_key);
  } else if (pinChanged) {
    RefreshSanctionsOfKey(this, pers_key.Id_Key);
  }
}

bool TkrnPersonsKeysCache::DelKey(std::int32_t Id_Key) {
  const bool removed = DeletePersonsKeysIdx(Id_Key);
  KeyLog(Format("Удаление ключа из индекса, idKey=%d, результат %s", Id_Key, KeyBoolText(removed)));
  const std::lock_guard guard(fCs);
  KrnGuarded("TkrnPersonsKeysCache.DelKey", false, [&] {
    for (std::int32_t i = 0; i < fCount; ++i) {
      const TKrnPersonKey* rec = fTable[static_cast<std::size_t>(i)].get();
      if (rec == nullptr || rec->Id_Key != Id_Key) continue;
      const std::int32_t idXo = rec->Id_Person;
      const auto slot = fTable.begin() + i;
      slot->reset();
      std::move(slot + 1, fTable.begin() + fCount, slot);
      --fCount;
      KeyLog(Format("Удаление ключа из кэша, idKey=%d, idXo=%d", Id_Key, idXo));
      return true;
    }
    return false;
  });
  return removed;
}

TKrnPersonKey* TkrnPersonsKeysCache::Get_KeyById(std::int32_t Id_Key) {
  return KrnGuarded("TkrnPersonsKeysCache.Get_KeyById", static_cast<TKrnPersonKey*>(nullptr),
                    [&]() -> TKrnPersonKey* {
    const SyncReadGuard guard(fIdxLock);
    const std::int32_t at = FindId(Id_Key);
    return at < 0 ? nullptr : fIdIdx.At(at).Rec;
  });
}

bool TkrnPersonsKeysCache::Get_KeyById2(std::int32_t Id_Key, TKrnPersonKey& tmpKey) {
  return KrnGuarded("TkrnPersonsKeysCache.Get_KeyById", false, [&] {
    const SyncReadGuard guard(fIdxLock);
    const std::int32_t at = FindId(Id_Key);
    if (at < 0 || fIdIdx.At(at).Rec == nullptr) return false;
    tmpKey = *fIdIdx.At(at).Rec;
    return true;
  });
}

TKrnPersonKey* TkrnPersonsKeysCache::Get_KeyByPIN(std::int64_t pin) {
  if (pin == 0) return nullptr;
  return KrnGuarded("TkrnPersonsKeysCache.Get_KeyByPIN", static_cast<TKrnPersonKey*>(nullptr),
                    [&]() -> TKrnPersonKey* {
    const SyncReadGuard guard(fIdxLock);
    const std::int32_t at = FirstOfPin(pin);
    return at < 0 ? nullptr : fPinIdx.At(at).Rec;
  });
}

bool TkrnPersonsKeysCache::Get_KeyByPIN2(std::int64_t pin, TKrnPersonKey& tmpKey) {
  tmpKey = TKrnPersonKey{};
  if (pin == 0) return false;
  return KrnGuarded("TkrnPersonsKeysCache.Get_KeyByPIN", false, [&] {
    const SyncReadGuard guard(fIdxLock);
    const std::int32_t at = FirstOfPin(pin);
    if (at < 0 || fPinIdx.At(at).Rec == nullptr) return false;
    tmpKey = *fPinIdx.At(at).Rec;
    return true;
  });
}

std::int32_t TkrnPersonsKeysCache::Get_IdXoByIdKey(std::int32_t Id_Key) {
  return KrnGuarded("TkrnPersonsKeysCache.Get_IdXoByIdKey", -1, [&] {
    const SyncReadGuard guard(fIdxLock);
    const std::int32_t at = FindId(Id_Key);
    if (at < 0 || fIdIdx.At(at).Rec == nullptr) return -1;
    return fIdIdx.At(at).Rec->Id_Person;
  });
}

Tabc TkrnPersonsKeysCache::Get_KeysById_XoAndOwnerType(std::int32_t Id_Xo, std::int32_t Owner_Type) {
  return KrnGuarded("TkrnPersonsKeysCache.Get_KeysById_Xo", Tabc(), [&] {
    const SyncReadGuard guard(fIdxLock);
    Tabc ids;
    for (std::int32_t i = 0; i < fPinIdx.Count; ++i) {
      const TKrnPersonKey* rec = fPinIdx.At(i).Rec;
      if (rec != nullptr && rec->Id_Person == Id_Xo && rec->OWNER_TYPE == Owner_Type) ids.push_back(rec->Id_Key);
    }
    return ids;
  });
}

template <class F>
bool TkrnPersonsKeysCache::AnyKeyOfPin(std::int64_t pin, F&& Accept) {
  if (pin == 0) return false;
  const SyncReadGuard guard(fIdxLock);
  for (std::int32_t i = FirstOfPin(pin); i >= 0 && i < fPinIdx.Count && fPinIdx.At(i).PIN == pin; ++i) {
    const TKrnPersonKey* rec = fPinIdx.At(i).Rec;
    if (rec != nullptr && Accept(*rec)) return true;
  }
  return false;
}

bool TkrnPersonsKeysCache::Check_XO_PIN(std::int32_t Id_Xo, std::int64_t pin) {
  return KrnGuarded("TkrnPersonsKeysCache.Check_XO_PIN", false, [&] {
    return AnyKeyOfPin(pin, [&](const TKrnPersonKey& Rec) { return Rec.Id_Person == Id_Xo; });
  });
}

std::vector<TKrnPersonKey> TkrnPersonsKeysCache::Get_KeysByPIN2(std::int64_t pin) {
  std::vector<TKrnPersonKey> keys;
  KrnGuarded("TkrnPersonsKeysCache.Get_KeysByPIN2", false, [&] {
    return AnyKeyOfPin(pin, [&](const TKrnPersonKey& Rec) {
      keys.push_back(Rec);
      return false;
    });
  });
  return keys;
}

bool TkrnPersonsKeysCache::CheckXObyKeyPin(std::int32_t Id_Xo, std::int64_t pin_key) {
  return KrnGuarded("TkrnPersonsKeysCache.CheckXObyKeyPin", false, [&] {
    return AnyKeyOfPin(pin_key,
                       [&](const TKrnPersonKey& Rec) { return Rec.Id_Person == Id_Xo && Rec.IsEmergencyKey == 0; });
  });
}

std::int32_t TkrnPersonsKeysCache::GetAllPINForVekrabyAL(std::int32_t AL_id, std::int32_t MainCnt,
                                                         const TVekraKeys* pKeysMain, PVekraKeys pKeysPACS,
                                                         std::int32_t StartNumber, bool DoSkipTemporary,
                                                         PVekraKeyAdds pAdds) {
  if (pKeysPACS == nullptr) return 0;
  if (StartNumber < 1) {
    StartNumber = 0;
    pKeysPACS->fill(TVekraKeyRec{});
  }
  StartNumber = std::min(StartNumber, kVekraKeysInList);
  const std::int32_t mainCount = pKeysMain == nullptr ? 0 : std::clamp(MainCnt, 0, kVekraKeysInList);
  const std::int32_t permanent = SinglePassTypeId1.load();
  const std::lock_guard guard(fCs);
  return KrnGuarded("TkrnPersonsKeysCache.GetAllPINForVekrabyAL", 0, [&] {
    const SyncReadGuard idx(fIdxLock);
    TkrnPersonsCache* persons = kpersons.load();
    std::int32_t added = 0;
    for (std::int32_t i = 0; i < fCount; ++i) {
      const TKrnPersonKey* key = fTable[static_cast<std::size_t>(i)].get();
      if (key == nullptr || key->id_level != AL_id) continue;
      if (StartNumber + added > kVekraKeysInList - 1) break;
      const TVekraKeyRec candidate = VekraKeyOfPin(key->PIN);
      if (DoSkipTemporary && !(key->isActive && key->Pass_type == permanent)) continue;
      bool skip = false;
      for (std::int32_t m = 0; m < mainCount && !skip; ++m) {
        skip = KrnVekraKeyCodeEqual((*pKeysMain)[static_cast<std::size_t>(m)], candidate);
      }
      for (std::int32_t p = 0; p < StartNumber + added && !skip; ++p) {
        skip = KrnVekraKeyRecEqual((*pKeysPACS)[static_cast<std::size_t>(p)], candidate);
      }
      if (skip) continue;
      const auto slot = static_cast<std::size_t>(StartNumber + added);
      (*pKeysPACS)[slot] = candidate;
      if (pAdds != nullptr) (*pAdds)[slot].SetFIO(persons != nullptr ? persons->Get_PersonFIO(key->Id_Person) : "");
      ++added;
    }
    return added;
  });
}

std::int32_t TkrnPersonsKeysCache::GetAllVekraXOsbyAL(std::int32_t AL_id, TArrPers2& AXoIds, std::int32_t StartNumber) {
  StartNumber = std::max(StartNumber, 0);
  if (AL_id < 1) return -1;
  const std::lock_guard guard(fCs);
  return KrnGuarded("TkrnPersonsKeysCache.GetAllVekraXOsbyAL", 0, [&] {
    const SyncReadGuard idx(fIdxLock);
    std::int32_t added = 0;
    for (std::int32_t i = 0; i < fCount; ++i) {
      const TKrnPersonKey* key = fTable[static_cast<std::size_t>(i)].get();
      if (key == nullptr || key->id_level != AL_id) continue;
      const bool listed = std::any_of(AXoIds.begin(), AXoIds.end(),
                                      [&](const TPersPL2& p) { return p.Id_Person == key->Id_Person; });
      if (listed) continue;
      const auto at = static_cast<std::size_t>(StartNumber + added);
      AXoIds.resize(at + 1);
      AXoIds[at] = TPersPL2{key->Id_Person, 0, kVekraWhoIsXO};
      ++added;
    }
    return added;
  });
}

bool TkrnPersonsKeysCache::SetKeyCurrentZone(std::int32_t Id_Key, std::int32_t Id_Zone, std::int32_t Id_Reader,
                                             TDateTime When) {
  return KrnGuarded("TkrnPersonsKeysCache.SetKeyCurrentZone", false, [&] {
    const SyncWriteGuard guard(fIdxLock);
    const std::int32_t at = FindId(Id_Key);
    TKrnPersonKey* rec = at >= 0 ? fIdIdx.At(at).Rec : nullptr;
    if (rec == nullptr) return false;
    rec->Curr_Zone_id = Id_Zone;
    rec->Curr_Reader_id = Id_Reader;
    rec->Curr_Zone_DT = When;
    return true;
  });
}

bool TkrnPersonsKeysCache::ClearHistoryPassKeys_ByZoneAccessId(std::int32_t Id_Zone) {
  return KrnGuarded("TkrnPersonsKeysCache.ClearHistoryPassKeys_ByZoneAccessId", false, [&] {
    const SyncWriteGuard guard(fIdxLock);
    for (std::int32_t i = 0; i < fIdIdx.Count; ++i) {
      TKrnPersonKey* rec = fIdIdx.At(i).Rec;
      if (rec == nullptr || rec->Curr_Zone_id != Id_Zone) continue;
      rec->Curr_Zone_id = -1;
      rec->Curr_Reader_id = -1;
      rec->Curr_Zone_DT = 0;
    }
    return true;
  });
}

std::string TkrnPersonsKeysCache::GetMemInfo(std::int64_t& TotalInUse) {
  std::int32_t count = 0;
  {
    const std::lock_guard guard(fCs);
    count = fCount;
    TotalInUse = static_cast<std::int64_t>(fTable.size()) * kKeyBytesInUse;
  }
  return Format("Связки ХО и ключа: %d из %d, всего памяти %d", count, kKeysAddressable, TotalInUse);
}

Tabc TkrnPersonsKeysCache::Get_AllKeyIds() {
  return KrnGuarded("TkrnPersonsKeysCache.Get_AllKeyIds", Tabc(), [&] {
    const SyncReadGuard guard(fIdxLock);
    Tabc ids;
    ids.reserve(static_cast<std::size_t>(fIdIdx.Count));
    for (std::int32_t i = 0; i < fIdIdx.Count; ++i) ids.push_back(fIdIdx.At(i).Id_Key);
    return ids;
  });
}

void InitKrnPersonsKeysCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnPersonsKeysCache.InitKrnPersonsKeysCache", false, [&] {
    auto& owned = OwnedKeysCache();
    if (owned) return true;
    owned = std::make_unique<TkrnPersonsKeysCache>(InitialCapacity);
    krnPersonsKeysCache.store(owned.get());
    return true;
  });
}

void DisposeKrnPersonsKeysCache() {
  krnPersonsKeysCache.store(nullptr);
  OwnedKeysCache().reset();
}

}  // namespace qardoa::krn
