#include "kernel/custcache/cust_store.h"

#include <cstdint>
#include <string>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kCustIdEntrySize = sizeof(TKrnCustIdIdxRec);
constexpr std::int32_t kCustNumEntrySize = sizeof(TKrnCustNumIdxRec);

std::int32_t CustCmpInts(std::int32_t A, std::int32_t B) noexcept { return A < B ? -1 : (A > B ? 1 : 0); }

const TKrnCustIdIdxRec& CustIdEntry(const void* P) noexcept { return *static_cast<const TKrnCustIdIdxRec*>(P); }
const TKrnCustNumIdxRec& CustNumEntry(const void* P) noexcept { return *static_cast<const TKrnCustNumIdxRec*>(P); }

// Element: an id entry; key: a card id.
std::int32_t CustCmpIdKey(const void* Element, const void* Key) {
  return CustCmpInts(CustIdEntry(Element).ID_CUST, *static_cast<const std::int32_t*>(Key));
}

std::int32_t CustCmpIdEntry(const void* Element, const void* Key) {
  return CustCmpInts(CustIdEntry(Element).ID_CUST, CustIdEntry(Key).ID_CUST);
}

// Element and key: number entries, by the whole key.
std::int32_t CustCmpNumEntry(const void* Element, const void* Key) {
  const TKrnCustNumIdxRec& e = CustNumEntry(Element);
  const TKrnCustNumIdxRec& k = CustNumEntry(Key);
  if (const std::int32_t c = CustCmpInts(e.CustNum, k.CustNum)) return c;
  if (const std::int32_t c = CustCmpInts(e.CustZoneNum, k.CustZoneNum)) return c;
  return CustCmpInts(e.ID_CUST, k.ID_CUST);
}

// Key: a number entry whose id is not compared.
std::int32_t CustCmpNumZoneKey(const void* Element, const void* Key) {
  const TKrnCustNumIdxRec& e = CustNumEntry(Element);
  const TKrnCustNumIdxRec& k = CustNumEntry(Key);
  if (const std::int32_t c = CustCmpInts(e.CustNum, k.CustNum)) return c;
  return CustCmpInts(e.CustZoneNum, k.CustZoneNum);
}

// Key: a customer number.
std::int32_t CustCmpNumKey(const void* Element, const void* Key) {
  return CustCmpInts(CustNumEntry(Element).CustNum, *static_cast<const std::int32_t*>(Key));
}

// Read holds of the calling thread on card stores.
thread_local std::int32_t tCustReadDepth = 0;

}  // namespace

TCustReadGuard::TCustReadGuard(TCustStore& Store) : fStore(Store) {
  if (tCustReadDepth == 0) {
    for (std::int32_t waiting = fStore.fWritersWaiting.load(); waiting > 0;
         waiting = fStore.fWritersWaiting.load()) {
      fStore.fWritersWaiting.wait(waiting);
    }
  }
  fStore.fLock.BeginRead();
  ++tCustReadDepth;
}

TCustReadGuard::~TCustReadGuard() {
  --tCustReadDepth;
  try {
    fStore.fLock.EndRead();
  } catch (...) {  // the hold is gone either way
  }
}

TCustWriteGuard::TCustWriteGuard(TCustStore& Store) : fStore(Store) {
  ++fStore.fWritersWaiting;
  try {
    fStore.fLock.BeginWrite();
  } catch (...) {
    --fStore.fWritersWaiting;
    fStore.fWritersWaiting.notify_all();
    throw;
  }
  --fStore.fWritersWaiting;
  fStore.fWritersWaiting.notify_all();
}

TCustWriteGuard::~TCustWriteGuard() {
  try {
    fStore.fLock.EndWrite();
  } catch (...) {  // the hold is gone either way
  }
}

TCustStore::TCustStore(std::int32_t MaxPages)
    : fMaxPages(MaxPages < 1 ? 1 : (MaxPages > kCustMaxPages ? kCustMaxPages : MaxPages)) {
  fIdxById.assign(kCustPageSlots, TKrnCustIdIdxRec{});
  fIdxByNum.assign(kCustPageSlots, TKrnCustNumIdxRec{});
  fIdxCapacity = kCustPageSlots;
  OpenPage(0);
}

TCustStore::~TCustStore() = default;

std::mutex& TCustStore::CardMutex(const TKrnCustRec* Card) noexcept {
  const auto slot = reinterpret_cast<std::uintptr_t>(Card) / sizeof(TKrnCustRec);
  return fCardStripes[slot % kCardStripes];
}

void TCustStore::OpenPage(std::int32_t PageNo) {
  fPages[static_cast<std::size_t>(PageNo)] = std::make_unique<TKrnCustRec[]>(kCustPageSlots);
  fPageNo = PageNo;
  fPageUsed = 0;
}

bool TCustStore::GetFreeCustRecPtr(PKrnCustRec& Slot) {
  Slot = nullptr;
  if (fPageUsed >= kCustPageSlots) {
    if (fPageNo + 1 >= fMaxPages) {
      KrnLogError("GetFreeCustRecPtr", "Внимание! Максимальное количество поддерживаемых карточек - " +
                                           std::to_string(kCustMaxCards) + "!!!");
      return false;
    }
    const auto capacity = static_cast<std::size_t>(kCustPageSlots) * static_cast<std::size_t>(fPageNo + 2);
    fIdxById.resize(capacity, TKrnCustIdIdxRec{});
    fIdxByNum.resize(capacity, TKrnCustNumIdxRec{});
    fIdxCapacity = static_cast<std::int32_t>(capacity);
    OpenPage(fPageNo + 1);
  }
  Slot = &fPages[static_cast<std::size_t>(fPageNo)][static_cast<std::size_t>(fPageUsed)];
  ++fPageUsed;
  return true;
}

bool TCustStore::InsertById(PKrnCustRec Card, std::int32_t& Count) {
  const TKrnCustIdIdxRec entry{Card->ID_CUST, Card};
  return SortedArrayInsert(kCustIdEntrySize, Count, fIdxCapacity, CustCmpIdEntry, fIdxById.data(),
                           &entry) >= 0;
}

bool TCustStore::InsertByNum(PKrnCustRec Card, std::int32_t& Count) {
  const TKrnCustNumIdxRec entry{Card->CustNum, Card->CustZoneNum, Card->ID_CUST, Card};
  return SortedArrayInsert(kCustNumEntrySize, Count, fIdxCapacity, CustCmpNumEntry,
                           fIdxByNum.data(), &entry) >= 0;
}

bool TCustStore::AddCustIdx(const TKrnCustRec& Cust) {
  const TCustWriteGuard guard(*this);
  const std::int32_t pos = FindById(Cust.ID_CUST);
  if (pos >= 0) {
    const PKrnCustRec card = ById(pos);
    std::int32_t oldNum = 0;
    std::int32_t oldZone = 0;
    {
      const std::lock_guard cardGuard(CardMutex(card));
      oldNum = card->CustNum;
      oldZone = card->CustZoneNum;
      *card = Cust;
    }
    if (oldNum != Cust.CustNum || oldZone != Cust.CustZoneNum) ResortByNum(card, oldNum, oldZone);
    return true;
  }
  PKrnCustRec slot = nullptr;
  if (!GetFreeCustRecPtr(slot)) return false;
  {
    const std::lock_guard cardGuard(CardMutex(slot));
    *slot = Cust;
  }
  std::int32_t idCount = fCount;
  std::int32_t numCount = fCount;
  const bool stored = InsertById(slot, idCount) && InsertByNum(slot, numCount);
  fCount = idCount;
  return stored;
}

std::int32_t TCustStore::FindNumEntry(PKrnCustRec Card, std::int32_t Num, std::int32_t Zone) const {
  const TKrnCustNumIdxRec key{Num, Zone, Card->ID_CUST, nullptr};
  const std::int32_t pos =
      SortedArrayFind(kCustNumEntrySize, fCount, CustCmpNumEntry, fIdxByNum.data(), &key);
  if (pos >= 0 && ByNum(pos) == Card) return pos;
  for (std::int32_t i = 0; i < fCount; ++i) {
    if (ByNum(i) == Card) return i;
  }
  return -1;
}

void TCustStore::ResortByNum(PKrnCustRec Card, std::int32_t OldNum, std::int32_t OldZone) {
  const std::int32_t pos = FindNumEntry(Card, OldNum, OldZone);
  if (pos < 0) return;
  std::int32_t count = fCount;
  ArrayDeleteAt(kCustNumEntrySize, pos, count, fIdxByNum.data());
  InsertByNum(Card, count);
}

void TCustStore::UpdateCustNumIdx(std::int32_t ID_CUST, std::int32_t OldCustNum,
                                  std::int32_t OldCustZoneNum) {
  // One write hold for the whole re-sort: between a search under the read side and the
  // write, another writer could move the entry found.
  const TCustWriteGuard guard(*this);
  const std::int32_t pos = FindById(ID_CUST);
  if (pos < 0) return;
  const PKrnCustRec card = ById(pos);
  {
    const std::lock_guard cardGuard(CardMutex(card));
    if (card->CustNum == OldCustNum && card->CustZoneNum == OldCustZoneNum) return;
  }
  ResortByNum(card, OldCustNum, OldCustZoneNum);
}

std::int32_t TCustStore::FindById(std::int32_t Id) const {
  return SortedArrayFind(kCustIdEntrySize, fCount, CustCmpIdKey, fIdxById.data(), &Id);
}

std::int32_t TCustStore::FindByNumAndZone(std::int32_t Num, std::int32_t Zone) const {
  const TKrnCustNumIdxRec key{Num, Zone, 0, nullptr};
  return SortedArrayFind(kCustNumEntrySize, fCount, CustCmpNumZoneKey, fIdxByNum.data(), &key);
}

std::int32_t TCustStore::FindFirstByNum(std::int32_t Num) const {
  std::int32_t pos = SortedArrayFind(kCustNumEntrySize, fCount, CustCmpNumKey, fIdxByNum.data(), &Num);
  while (pos > 0 && NumEntry(pos - 1).CustNum == Num) --pos;
  return pos;
}

}  // namespace qardoa::krn
