// The card store: pages of card slots and two sorted indices of card pointers over them,
// by card id and by (number, zone number, id), both with one entry per card and one shared
// entry count, guarded by the lock "krnCustIdxAccessSynchronizer". Slots are never moved
// or freed before the store goes, so a card pointer stays valid for the store's life.
//
// The index lock guards the store's structure, not a card's fields. Those are guarded per
// card by a striped mutex (CardMutex), taken after the index lock and never before it.
// Hold the index lock through TCustReadGuard and TCustWriteGuard: the lock itself prefers
// readers, and the guards keep a steady stream of lookups from shutting a writer out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/custcache/cust_record.h"

namespace qardoa::krn {

inline constexpr std::int32_t kCustPageSlots = 0x4000;
inline constexpr std::int32_t kCustMaxPages = 20;
inline constexpr std::int32_t kCustMaxCards = kCustPageSlots * kCustMaxPages;

// Index entries carry their keys beside the card pointer, so a search reads one compact
// array instead of a card per step.
struct TKrnCustIdIdxRec {
  std::int32_t ID_CUST = 0;
  PKrnCustRec CustInfo = nullptr;
};

// The key is the card's (number, zone) when the entry was sorted in.
struct TKrnCustNumIdxRec {
  std::int32_t CustNum = 0;
  std::int32_t CustZoneNum = 0;
  std::int32_t ID_CUST = 0;
  PKrnCustRec CustInfo = nullptr;
};

class TCustStore {
 public:
  // Creates the lock, the first page and both indices (InitCustsIdx). MaxPages is lowered
  // by tests only.
  explicit TCustStore(std::int32_t MaxPages = kCustMaxPages);
  // Frees every page and both indices (DisposeCustsIdx).
  ~TCustStore();
  TCustStore(const TCustStore&) = delete;
  TCustStore& operator=(const TCustStore&) = delete;

  // The mutex that guards the fields of one card.
  std::mutex& CardMutex(const TKrnCustRec* Card) noexcept;

  // The caller holds the lock for writing.
  // The next unused slot; false (logged) when every page is full.
  bool GetFreeCustRecPtr(PKrnCustRec& Slot);

  // Take the lock for writing themselves.
  // Stores a copy of Cust; a card whose id is cached is overwritten in place and sorted
  // again by its number. False when no slot was left.
  bool AddCustIdx(const TKrnCustRec& Cust);
  // Sorts the card again in the number index after its number or zone changed in place.
  void UpdateCustNumIdx(std::int32_t ID_CUST, std::int32_t OldCustNum, std::int32_t OldCustZoneNum);

  // The caller holds the lock (either side). Positions, -1 when none.
  std::int32_t FindById(std::int32_t Id) const;
  // Some entry of the pair, not necessarily the first.
  std::int32_t FindByNumAndZone(std::int32_t Num, std::int32_t Zone) const;
  // The first entry of the number.
  std::int32_t FindFirstByNum(std::int32_t Num) const;
  PKrnCustRec ById(std::int32_t Pos) const noexcept { return fIdxById[static_cast<std::size_t>(Pos)].CustInfo; }
  PKrnCustRec ByNum(std::int32_t Pos) const noexcept { return fIdxByNum[static_cast<std::size_t>(Pos)].CustInfo; }
  const TKrnCustNumIdxRec& NumEntry(std::int32_t Pos) const noexcept {
    return fIdxByNum[static_cast<std::size_t>(Pos)];
  }

  std::int32_t Count() const noexcept { return fCount; }
  std::int32_t PageNo() const noexcept { return fPageNo; }
  std::int32_t PageUsed() const noexcept { return fPageUsed; }
  std::int32_t IdxCapacity() const noexcept { return fIdxCapacity; }
  std::int32_t WritersWaiting() const noexcept { return fWritersWaiting.load(); }

 private:
  friend class TCustReadGuard;
  friend class TCustWriteGuard;
  using TPage = std::unique_ptr<TKrnCustRec[]>;
  static constexpr std::size_t kCardStripes = 256;

  void OpenPage(std::int32_t PageNo);
  bool InsertById(PKrnCustRec Card, std::int32_t& Count);
  bool InsertByNum(PKrnCustRec Card, std::int32_t& Count);
  // The number-index entry of Card: by the pair it was sorted in under, else by a scan for
  // the pointer.
  std::int32_t FindNumEntry(PKrnCustRec Card, std::int32_t Num, std::int32_t Zone) const;
  void ResortByNum(PKrnCustRec Card, std::int32_t OldNum, std::int32_t OldZone);

  TSyncMREW fLock{"krnCustIdxAccessSynchronizer"};
  // Writers asking for the lock; new readers wait while there are any.
  std::atomic<std::int32_t> fWritersWaiting{0};
  std::array<std::mutex, kCardStripes> fCardStripes;

  const std::int32_t fMaxPages;
  std::array<TPage, kCustMaxPages> fPages;
  std::int32_t fPageNo = 0;
  std::int32_t fPageUsed = 0;

  std::vector<TKrnCustIdIdxRec> fIdxById;
  std::vector<TKrnCustNumIdxRec> fIdxByNum;
  std::int32_t fIdxCapacity = 0;
  std::int32_t fCount = 0;
};

// Holds the index lock for reading. A thread's first read hold waits while a writer waits;
// a hold nested inside it takes the lock at once (the lock lets a reader read again while a
// writer waits), so a lookup called back under a read hold cannot hang its own thread.
class TCustReadGuard {
 public:
  explicit TCustReadGuard(TCustStore& Store);
  ~TCustReadGuard();
  TCustReadGuard(const TCustReadGuard&) = delete;
  TCustReadGuard& operator=(const TCustReadGuard&) = delete;

 private:
  TCustStore& fStore;
};

class TCustWriteGuard {
 public:
  explicit TCustWriteGuard(TCustStore& Store);
  ~TCustWriteGuard();
  TCustWriteGuard(const TCustWriteGuard&) = delete;
  TCustWriteGuard& operator=(const TCustWriteGuard&) = delete;

 private:
  TCustStore& fStore;
};

}  // namespace qardoa::krn
