#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/sorted_table.h"

#include <exception>
#include <stdexcept>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {

std::atomic<TkrnPhonesCache*> krnPhonesCache{nullptr};

namespace {

struct TKrnPhonesIdxRec {
  std::int32_t ID_OWNER = 0;
  std::int16_t OWNER_TYPE = 0;
  std::int32_t ID_PHONE = 0;
  TKrnPhoneRec* PhoneInfo = nullptr;
};

struct TKrnPhonesIdx : TKrnSortedTable<TKrnPhonesIdxRec> {
  TSyncMREW Lock{"krnPhonesIdxAccessSynchronizer"};
};

std::mutex gPhonesIdxSetupCs;
std::unique_ptr<TKrnPhonesIdx> gPhonesIdx;
std::unique_ptr<TkrnPhonesCache> gPhonesOwned;

TKrnPhonesIdx& PhonesIdx() {
  if (!gPhonesIdx) throw std::runtime_error("the phone owner index does not exist");
  return *gPhonesIdx;
}

std::int32_t PhIdxCmp(const void* Element, const void* Key) {
  const auto* a = static_cast<const TKrnPhonesIdxRec*>(Element);
  const auto* b = static_cast<const TKrnPhonesIdxRec*>(Key);
  if (a->ID_OWNER != b->ID_OWNER) return a->ID_OWNER < b->ID_OWNER ? -1 : 1;
  if (a->OWNER_TYPE != b->OWNER_TYPE) return a->OWNER_TYPE < b->OWNER_TYPE ? -1 : 1;
  if (a->ID_PHONE != b->ID_PHONE) return a->ID_PHONE < b->ID_PHONE ? -1 : 1;
  return 0;
}

std::int32_t PhIdxCmpOwner(const void* Element, const void* Key) {
  const auto* a = static_cast<const TKrnPhonesIdxRec*>(Element);
  const auto* b = static_cast<const TKrnPhonesIdxRec*>(Key);
  if (a->ID_OWNER != b->ID_OWNER) return a->ID_OWNER < b->ID_OWNER ? -1 : 1;
  if (a->OWNER_TYPE != b->OWNER_TYPE) return a->OWNER_TYPE < b->OWNER_TYPE ? -1 : 1;
  return 0;
}

void InitPhonesIdx(std::int32_t Capacity) {
  KrnGuarded("TkrnPhonesCache.InitPhonesIdx", false, [&] {
    const std::lock_guard guard(gPhonesIdxSetupCs);
    if (gPhonesIdx) return true;
    auto idx = std::make_unique<TKrnPhonesIdx>();
    idx->Reserve(Capacity);
    gPhonesIdx = std::move(idx);
    return true;
  });
}

void DisposePhonesIdx() {
  KrnGuarded("TkrnPhonesCache.DisposePhonesIdx", false, [&] {
    const std::lock_guard guard(gPhonesIdxSetupCs);
    gPhonesIdx.reset();
    return true;
  });
}

// The caller holds the index write lock.
bool PhIdxInsert(TKrnPhonesIdx& idx, TKrnPhoneRec* Rec) {
  idx.GrowFor(kPhonesIdxGrowStep, kPhonesIdxFirstCapacity);
  const TKrnPhonesIdxRec entry{Rec->ID_OWNER, Rec->OWNER_TYPE, Rec->ID_PHONE, Rec};
  return idx.Insert(entry, PhIdxCmp) >= 0;
}

// The index is ordered by owner, so a phone id is found by a scan; the caller holds the
// index write lock.
bool PhIdxRemoveByPhone(TKrnPhonesIdx& idx, std::int32_t ID_PHONE) {
  for (std::int32_t i = 0; i < idx.Count; ++i) {
    if (idx.At(i).ID_PHONE == ID_PHONE) {
      idx.DeleteAt(i);
      idx.At(idx.Count) = TKrnPhonesIdxRec{};
      return true;
    }
  }
  return false;
}

// Calls Fn with every index entry of the owner, in index order, until it answers false;
// the caller holds the index read lock.
template <class F>
void PhForOwner(const TKrnPhonesIdx& idx, std::int32_t ID_OWNER, std::int16_t OWNER_TYPE, F&& Fn) {
  TKrnPhonesIdxRec key{ID_OWNER, OWNER_TYPE, 0, nullptr};
  std::int32_t at = idx.Find(key, PhIdxCmpOwner);
  if (at < 0) return;
  while (at > 0 && idx.At(at - 1).ID_OWNER == ID_OWNER) --at;
  for (std::int32_t i = at; i < idx.Count && idx.At(i).ID_OWNER == ID_OWNER; ++i) {
    if (!Fn(idx.At(i))) return;
  }
}

}  // namespace

TkrnPhonesCache::TkrnPhonesCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnPhonesCache.Create", false, [&] {
    const std::int32_t capacity = InitialCapacity > 0 ? InitialCapacity : 0;
    fPhonesTable.resize(static_cast<std::size_t>(capacity));
    fKrnPhonesTableCount.store(capacity);
    InitPhonesIdx(capacity);
    return true;
  });
}

TkrnPhonesCache::~TkrnPhonesCache() {
  KrnGuarded("TkrnPhonesCache.Destroy", false, [&] {
    const std::lock_guard guard(fCs);
    DisposePhonesIdx();
    fPhonesTable.clear();
    return true;
  });
}

std::int32_t TkrnPhonesCache::FindInTable(std::int32_t ID_PHONE) const {
  std::int32_t lo = 0;
  std::int32_t hi = fRealCount.load() - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::int32_t id = fPhonesTable[static_cast<std::size_t>(mid)]->ID_PHONE;
    if (id == ID_PHONE) return mid;
    if (id < ID_PHONE) lo = mid + 1; else hi = mid - 1;
  }
  return -(lo + 1);
}

bool TkrnPhonesCache::AddPhone(const TKrnPhoneRec& Phone) {
  return KrnGuarded("TkrnPhonesCache.AddPhone", false, [&] {
    const std::lock_guard guard(fCs);
    TKrnPhonesIdx& idx = PhonesIdx();
    const std::int32_t at = FindInTable(Phone.ID_PHONE);
    if (at >= 0) {
      // The record stays where it is, so no index entry ever points at a freed one.
      TKrnPhoneRec* rec = fPhonesTable[static_cast<std::size_t>(at)].get();
      const SyncWriteGuard lock(idx.Lock);
      PhIdxRemoveByPhone(idx, rec->ID_PHONE);
      *rec = Phone;
      return KrnGuarded("TkrnPhonesCache.AddPhonesIdx", false, [&] { return PhIdxInsert(idx, rec); });
    }
    std::int32_t count = fRealCount.load();
    if (count + 1 > fKrnPhonesTableCount.load()) {
      const std::int32_t grown = fKrnPhonesTableCount.load() + kPhonesTableGrowStep;
      fPhonesTable.resize(static_cast<std::size_t>(grown));
      fKrnPhonesTableCount.store(grown);
    }
    auto rec = std::make_unique<TKrnPhoneRec>(Phone);
    TKrnPhoneRec* raw = rec.get();
    const std::size_t pos = static_cast<std::size_t>(-(at + 1));
    for (std::size_t i = static_cast<std::size_t>(count); i > pos; --i) fPhonesTable[i] = std::move(fPhonesTable[i - 1]);
    fPhonesTable[pos] = std::move(rec);
    fRealCount.store(count + 1);
    return KrnGuarded("TkrnPhonesCache.AddPhonesIdx", false, [&] {
      const SyncWriteGuard lock(idx.Lock);
      return PhIdxInsert(idx, raw);
    });
  });
}

std::int32_t TkrnPhonesCache::DelPhone(std::int32_t ID_PHONE) {
  return KrnGuarded("TkrnPhonesCache.DelPhone", -1, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t at = FindInTable(ID_PHONE);
    KrnGuarded("TkrnPhonesCache.DeletePhonesIdx", false, [&] {
      TKrnPhonesIdx& idx = PhonesIdx();
      const SyncWriteGuard lock(idx.Lock);
      return PhIdxRemoveByPhone(idx, ID_PHONE);
    });
    if (at < 0) return -1;
    const std::int32_t owner = fPhonesTable[static_cast<std::size_t>(at)]->ID_OWNER;
    const std::int32_t count = fRealCount.load();
    for (std::int32_t i = at; i + 1 < count; ++i) {
      fPhonesTable[static_cast<std::size_t>(i)] = std::move(fPhonesTable[static_cast<std::size_t>(i + 1)]);
    }
    fPhonesTable[static_cast<std::size_t>(count - 1)].reset();
    fRealCount.store(count - 1);
    return owner;
  });
}

bool TkrnPhonesCache::UpdPhone(std::int32_t ID_PHONE, std::int16_t PHONE_TYPE, const std::string& Phone,
                               const std::string& COMMENT) {
  return KrnGuarded("TkrnPhonesCache.UpdPhone", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t at = FindInTable(ID_PHONE);
    if (at < 0) return false;
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncWriteGuard lock(idx.Lock);
    TKrnPhoneRec& rec = *fPhonesTable[static_cast<std::size_t>(at)];
    rec.PHONE_TYPE = PHONE_TYPE;
    rec.SetPhone(Phone);
    rec.SetCOMMENT(COMMENT);
    return true;
  });
}

PKrnPhoneRec TkrnPhonesCache::Get_PhoneByID(std::int32_t ID_PHONE) {
  return KrnGuarded("TkrnPhonesCache.Get_PhoneByID", PKrnPhoneRec{nullptr}, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t at = FindInTable(ID_PHONE);
    return at < 0 ? nullptr : fPhonesTable[static_cast<std::size_t>(at)].get();
  });
}

PKrnPhoneRec TkrnPhonesCache::Get_PhoneRec(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                           std::int16_t PHONE_TYPE) {
  return KrnGuarded("TkrnPhonesCache.Get_PhoneRec", PKrnPhoneRec{nullptr}, [&] {
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncReadGuard lock(idx.Lock);
    PKrnPhoneRec found = nullptr;
    PhForOwner(idx, ID_OWNER, OWNER_TYPE, [&](const TKrnPhonesIdxRec& e) {
      if (e.OWNER_TYPE == OWNER_TYPE && e.PhoneInfo->PHONE_TYPE == PHONE_TYPE) found = e.PhoneInfo;
      return found == nullptr;
    });
    return found;
  });
}

std::string TkrnPhonesCache::Get_PhoneNumber(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                             std::int16_t PHONE_TYPE, std::int16_t& PhoneType) {
  return KrnGuarded("TkrnPhonesCache.Get_PhoneNumber", std::string(), [&] {
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncReadGuard lock(idx.Lock);
    std::string number;
    PhForOwner(idx, ID_OWNER, OWNER_TYPE, [&](const TKrnPhonesIdxRec& e) {
      if (e.OWNER_TYPE != OWNER_TYPE || e.PhoneInfo->PHONE_TYPE != PHONE_TYPE) return true;
      number = e.PhoneInfo->GetPhone();
      PhoneType = e.PhoneInfo->PHONE_TYPE;
      return false;
    });
    return number;
  });
}

std::string TkrnPhonesCache::Get_FirstPhoneNumber(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                                  std::int16_t& PhoneType) {
  return KrnGuarded("TkrnPhonesCache.Get_FirstPhoneNumber", std::string(), [&] {
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncReadGuard lock(idx.Lock);
    std::string number;
    PhForOwner(idx, ID_OWNER, OWNER_TYPE, [&](const TKrnPhonesIdxRec& e) {
      if (e.OWNER_TYPE == OWNER_TYPE) {
        number = e.PhoneInfo->GetPhone();
        PhoneType = e.PhoneInfo->PHONE_TYPE;
      }
      return false;
    });
    return number;
  });
}

std::string TkrnPhonesCache::Get_FirstPhoneNumberObject(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                                        std::int16_t& PhoneType) {
  return KrnGuarded("TkrnPhonesCache.Get_FirstPhoneNumberObject", std::string(), [&] {
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncReadGuard lock(idx.Lock);
    std::string number;
    PhForOwner(idx, ID_OWNER, OWNER_TYPE, [&](const TKrnPhonesIdxRec& e) {
      if (e.OWNER_TYPE != OWNER_TYPE || e.PhoneInfo->PHONE_TYPE == kSmsNotifyPhoneType) return true;
      number = e.PhoneInfo->GetPhone();
      PhoneType = e.PhoneInfo->PHONE_TYPE;
      return false;
    });
    return number;
  });
}

TPhns TkrnPhonesCache::Get_Phones(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE) {
  return KrnGuarded("TkrnPhonesCache.Get_Phones", TPhns{}, [&] {
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncReadGuard lock(idx.Lock);
    TPhns out;
    PhForOwner(idx, ID_OWNER, OWNER_TYPE, [&](const TKrnPhonesIdxRec& e) {
      if (e.OWNER_TYPE == OWNER_TYPE) out.push_back(*e.PhoneInfo);
      return true;
    });
    return out;
  });
}

TPhns TkrnPhonesCache::Get_PhonesByType(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                        std::int16_t PHONE_TYPE) {
  return KrnGuarded("TkrnPhonesCache.Get_PhonesByType", TPhns{}, [&] {
    TKrnPhonesIdx& idx = PhonesIdx();
    const SyncReadGuard lock(idx.Lock);
    TPhns out;
    PhForOwner(idx, ID_OWNER, OWNER_TYPE, [&](const TKrnPhonesIdxRec& e) {
      if (e.OWNER_TYPE == OWNER_TYPE && e.PhoneInfo->PHONE_TYPE == PHONE_TYPE) out.push_back(*e.PhoneInfo);
      return true;
    });
    return out;
  });
}

std::string TkrnPhonesCache::GetMemInfo(std::int64_t& TotalInUse) {
  TotalInUse = static_cast<std::int64_t>(fKrnPhonesTableCount.load()) * 327;
  return Format("Телефонов: %d из %d, всего памяти %d", fRealCount.load(), 132768,
                static_cast<long long>(TotalInUse));
}

std::int32_t TkrnPhonesCache::IndexCapacity() {
  TKrnPhonesIdx& idx = PhonesIdx();
  const SyncReadGuard lock(idx.Lock);
  return idx.Capacity();
}

std::int32_t TkrnPhonesCache::IndexCount() {
  TKrnPhonesIdx& idx = PhonesIdx();
  const SyncReadGuard lock(idx.Lock);
  return idx.Count;
}

void InitKrnPhonesCache(std::int32_t CachePhonesStartVol) {
  KrnGuarded("TkrnPhonesCache.InitKrnPhonesCache", false, [&] {
    if (gPhonesOwned) return true;
    gPhonesOwned = std::make_unique<TkrnPhonesCache>(CachePhonesStartVol);
    krnPhonesCache.store(gPhonesOwned.get());
    return true;
  });
}

void DisposeKrnPhonesCache() {
  krnPhonesCache.store(nullptr);
  gPhonesOwned.reset();
}

}  // namespace qardoa::krn
