// The operator-request table: every open operator request in memory, so that the request
// operations and the request packets find them without the database, and so that requests
// marked for automatic dropping are dropped when their time is up. A fixed block of 16,384
// record slots with a high-water mark and a free list of released slots, and one index of
// pointers sorted by id. The database stays the record of truth.
//
// Answers are copies taken under the read side of "ReqMREWS". Every change raises
// TableVersion, which makes a stored packed snapshot stale.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kernel/alarms/table_lock.h"
#include "kernel/types/handler_records.h"
#include "kernel/types/id_lists.h"

#include "kernel/alarms/zipped_snapshot.h"

namespace qardoa::krn {

// ReqClass bits: drop automatically, and the multiplier of the drop delay
// ((bits / 0x2000), 1 when clear: 1, 2, 4 or 6).
inline constexpr std::int32_t kReqClassAutoDrop = 0x40000;
inline constexpr std::int32_t kReqClassDelayBits = 0xC000;

class TkrnLocalRequestTable {
 public:
  static constexpr std::int32_t kMaxRequests = 16384;

  TkrnLocalRequestTable();
  ~TkrnLocalRequestTable();
  TkrnLocalRequestTable(const TkrnLocalRequestTable&) = delete;
  TkrnLocalRequestTable& operator=(const TkrnLocalRequestTable&) = delete;

  std::int32_t TableVersion() const noexcept { return fTableVersion.load(); }
  std::int32_t AllReqCount() const noexcept { return fCount.load(); }

  // The request's position in the id order, or -1 when the table is full. A request
  // whose id is held already replaces the held one in its slot.
  std::int32_t AddRequest(const TOperReqsRec& Req);
  bool DeleteReqById(std::int32_t ReqId);
  std::optional<TOperReqsRec> GetReqById(std::int32_t ReqId);
  bool GetReqDataById(std::int32_t ReqId, TOperReqsRec& ReqData);
  // The card's first open request of the type not marked for automatic dropping (any
  // with DoIgnoreAutoDrop), else its last marked one, else -1.
  std::int32_t GetReqIdByCustId(std::int32_t ReqType, std::int32_t CustId, bool DoIgnoreAutoDrop);
  // Requests of the type (0: any) of the key holder, the device or the card, in id order.
  Tabc GetReqIdsList(std::int32_t ReqType, std::int32_t XOId, std::int32_t ObjectId,
                     std::int32_t CustId, std::int32_t Tag);
  // Removes the auto-drop requests of the type whose delay (AutoDropDelayInSeconds times
  // the class multiplier) has passed since ReqDate; answers their ids.
  Tabc GetDropList(std::int32_t AutoDropDelayInSeconds, std::int32_t vReqType);

  // Every request in id order. Meant for a caller inside ToggleReqCS; a caller outside it
  // gets the read side for the copy.
  std::int32_t GeAllReqs(std::vector<TOperReqsRec>& AllReqRecs);
  void ToggleReqCS(bool GoInside);

  bool GetZippedReqs(std::vector<std::uint8_t>& Buf, std::int32_t& ZRsize, std::int32_t& ZRRawSize);
  // An empty buffer discards the stored snapshot and answers false.
  bool SetZippedReqs(std::span<const std::uint8_t> Buf, std::int32_t ZRRawSize, bool AcquireWrAcc);

  std::string GetMemInfo(std::int64_t& TotalInUse);

  std::int32_t GetReqIdByObjIdXOId(std::int32_t, std::int32_t) { return -1; }
  Tabc GetReqIdsListByObjId(std::int32_t, std::int32_t, std::int32_t) { return {}; }

  // Diagnostics: the high-water mark of slots and the released slots waiting for reuse.
  std::int32_t HighWaterMark();
  std::int32_t FreeSlotCount();

 private:
  TOperReqsRec* iGetReqTableFreeRecPtr();
  bool iFreeReqTableRecPtr(TOperReqsRec* Rec);
  bool iDeleteReqDataByIdx(std::int32_t Idx);
  std::int32_t FindById(std::int32_t ReqId) const;

  std::unique_ptr<TOperReqsRec[]> fSlots;
  std::int32_t fHighWater = 0;
  std::unique_ptr<std::int32_t[]> fFreeSlots;
  std::int32_t fFreeCount = 0;
  std::unique_ptr<TOperReqsRec*[]> fAllReqs;
  std::atomic<std::int32_t> fCount{0};
  std::atomic<std::int32_t> fTableVersion{0};

  TZippedSnapshot fZip;  // taken inside ReqMREWS, never around it

  TTableLock fReqMREWS{"ReqMREWS"};
};

// The kernel's one request table; null before InitLocalReqTable and after
// FreeLocalReqTable.
TkrnLocalRequestTable* LocalRequestTable() noexcept;
bool InitLocalReqTable();
void FreeLocalReqTable();

}  // namespace qardoa::krn
