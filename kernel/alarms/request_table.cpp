#include "kernel/alarms/request_table.h"

#include <atomic>

#include "framework/base/format.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kReqPtrSize = sizeof(TOperReqsRec*);
// Slots, index and free list as the memory report counts them.
constexpr std::int64_t kReqFixedBytes = 1179648;
constexpr double kReqSecondsPerDay = 86400.0;

std::int32_t ReqCmpById(const void* Element, const void* Key) {
  const std::int32_t a = (*static_cast<TOperReqsRec* const*>(Element))->id;
  const std::int32_t b = (*static_cast<TOperReqsRec* const*>(Key))->id;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t ReqDelayMultiplier(std::int32_t ReqClass) {
  const std::int32_t bits = (ReqClass & kReqClassDelayBits) / 0x2000;
  return bits == 0 ? 1 : bits;
}

std::string ReqPlace(std::string_view Method) {
  return "TkrnLocalRequestTable." + std::string(Method);
}

std::unique_ptr<TkrnLocalRequestTable> ReqTableOwner;
std::atomic<TkrnLocalRequestTable*> ReqTableInstance{nullptr};

}  // namespace

TkrnLocalRequestTable::TkrnLocalRequestTable()
    : fSlots(std::make_unique<TOperReqsRec[]>(kMaxRequests)),
      fFreeSlots(std::make_unique<std::int32_t[]>(kMaxRequests)),
      fAllReqs(std::make_unique<TOperReqsRec*[]>(kMaxRequests)) {}

TkrnLocalRequestTable::~TkrnLocalRequestTable() = default;

TOperReqsRec* TkrnLocalRequestTable::iGetReqTableFreeRecPtr() {
  if (fFreeCount > 0) return &fSlots[fFreeSlots[--fFreeCount]];
  if (fHighWater >= kMaxRequests) {
    KrnLogError("iGetReqTableFreeRecPtr", "Переполнение таблицы запросов!!");
    return nullptr;
  }
  return &fSlots[fHighWater++];
}

bool TkrnLocalRequestTable::iFreeReqTableRecPtr(TOperReqsRec* Rec) {
  TOperReqsRec* const base = fSlots.get();
  if (Rec == nullptr || Rec < base || Rec >= base + kMaxRequests) return false;
  const auto slot = static_cast<std::int32_t>(Rec - base);
  *Rec = TOperReqsRec{};
  if (slot == fHighWater - 1) {
    --fHighWater;
  } else if (fFreeCount < kMaxRequests) {
    fFreeSlots[fFreeCount++] = slot;
  }
  if (fCount.load() == 0) {
    fFreeCount = 0;
    fHighWater = 0;
  }
  return true;
}

std::int32_t TkrnLocalRequestTable::FindById(std::int32_t ReqId) const {
  TOperReqsRec key{};
  key.id = ReqId;
  const TOperReqsRec* k = &key;
  return SortedArrayFind(kReqPtrSize, fCount.load(), ReqCmpById, fAllReqs.get(), &k);
}

std::int32_t TkrnLocalRequestTable::AddRequest(const TOperReqsRec& Req) {
  return TableCallGuarded(ReqPlace("AddRequest"), -1, [&] {
    const TTableWriteGuard guard(fReqMREWS);
    const std::int32_t held = FindById(Req.id);
    if (held >= 0) {
      *fAllReqs[held] = Req;  // the same slot takes the newer record
      fTableVersion.fetch_add(1);
      return held;
    }
    TOperReqsRec* rec = iGetReqTableFreeRecPtr();
    if (rec == nullptr) return -1;
    *rec = Req;
    std::int32_t count = fCount.load();
    const std::int32_t pos =
        SortedArrayInsert(kReqPtrSize, count, kMaxRequests, ReqCmpById, fAllReqs.get(), &rec);
    if (pos < 0) {
      iFreeReqTableRecPtr(rec);
      return -1;
    }
    fCount.store(count);
    fTableVersion.fetch_add(1);
    return pos;
  });
}

bool TkrnLocalRequestTable::iDeleteReqDataByIdx(std::int32_t Idx) {
  std::int32_t count = fCount.load();
  TOperReqsRec* rec = Idx >= 0 && Idx < count ? fAllReqs[Idx] : nullptr;
  if (!ArrayDeleteAt(kReqPtrSize, Idx, count, fAllReqs.get())) return false;
  fAllReqs[count] = nullptr;
  fCount.store(count);
  const bool released = iFreeReqTableRecPtr(rec);
  fTableVersion.fetch_add(1);
  return released;
}

bool TkrnLocalRequestTable::DeleteReqById(std::int32_t ReqId) {
  return TableCallGuarded(ReqPlace("DeleteReqById"), false, [&] {
    const TTableWriteGuard guard(fReqMREWS);
    const std::int32_t pos = FindById(ReqId);
    return pos >= 0 && iDeleteReqDataByIdx(pos);
  });
}

std::optional<TOperReqsRec> TkrnLocalRequestTable::GetReqById(std::int32_t ReqId) {
  if (ReqId < 1) return std::nullopt;
  return TableCallGuarded(ReqPlace("GetReqById"), std::optional<TOperReqsRec>{}, [&] {
    const TTableReadGuard guard(fReqMREWS);
    const std::int32_t pos = FindById(ReqId);
    return pos < 0 ? std::optional<TOperReqsRec>{} : std::optional<TOperReqsRec>{*fAllReqs[pos]};
  });
}

bool TkrnLocalRequestTable::GetReqDataById(std::int32_t ReqId, TOperReqsRec& ReqData) {
  const std::optional<TOperReqsRec> rec = GetReqById(ReqId);
  if (rec) ReqData = *rec;
  return rec.has_value();
}

std::int32_t TkrnLocalRequestTable::GetReqIdByCustId(std::int32_t ReqType, std::int32_t CustId,
                                                     bool DoIgnoreAutoDrop) {
  if (ReqType < 1 || CustId < 1) return -1;
  return TableCallGuarded(ReqPlace("GetReqIdByCustId"), -1, [&] {
    const TTableReadGuard guard(fReqMREWS);
    std::int32_t lastMarked = -1;
    const std::int32_t count = fCount.load();
    for (std::int32_t i = 0; i < count; ++i) {
      const TOperReqsRec& r = *fAllReqs[i];
      if (r.ReqType != ReqType || r.CustId != CustId) continue;
      if (DoIgnoreAutoDrop || (r.ReqClass & kReqClassAutoDrop) == 0) return r.id;
      lastMarked = r.id;
    }
    return lastMarked;
  });
}

Tabc TkrnLocalRequestTable::GetReqIdsList(std::int32_t ReqType, std::int32_t XOId,
                                          std::int32_t ObjectId, std::int32_t CustId,
                                          std::int32_t) {
  if (ReqType < 0) return {};
  return TableCallGuarded(ReqPlace("GetReqIdsList"), Tabc{}, [&] {
    const TTableReadGuard guard(fReqMREWS);
    Tabc list;
    const std::int32_t count = fCount.load();
    for (std::int32_t i = 0; i < count; ++i) {
      const TOperReqsRec& r = *fAllReqs[i];
      if (ReqType != 0 && r.ReqType != ReqType) continue;
      if ((XOId >= 1 && r.XO_id == XOId) || (ObjectId >= 1 && r.ObjId == ObjectId) ||
          (CustId >= 1 && r.CustId == CustId)) {
        list.push_back(std::int32_t{r.id});
      }
    }
    return list;
  });
}

Tabc TkrnLocalRequestTable::GetDropList(std::int32_t AutoDropDelayInSeconds,
                                        std::int32_t vReqType) {
  if (AutoDropDelayInSeconds < 1 || vReqType < 1) return {};
  return TableCallGuarded(ReqPlace("GetDropList"), Tabc{}, [&] {
    const TTableWriteGuard guard(fReqMREWS);
    Tabc dropped;
    const TDateTime now = KrnNow();
    std::int32_t i = 0;
    while (i < fCount.load()) {
      const TOperReqsRec& r = *fAllReqs[i];
      const bool expired = r.ReqType == vReqType && (r.ReqClass & kReqClassAutoDrop) != 0 &&
                           now > r.ReqDate + static_cast<double>(AutoDropDelayInSeconds) *
                                                 ReqDelayMultiplier(r.ReqClass) / kReqSecondsPerDay;
      if (!expired) {
        ++i;
        continue;
      }
      const std::int32_t id = r.id;
      if (!iDeleteReqDataByIdx(i)) {
        ++i;
        continue;
      }
      dropped.push_back(id);  // the next request now stands at i
    }
    return dropped;
  });
}

std::int32_t TkrnLocalRequestTable::GeAllReqs(std::vector<TOperReqsRec>& AllReqRecs) {
  AllReqRecs.clear();
  return TableCallGuarded(ReqPlace("GeAllReqs"), 0, [&] {
    std::optional<TTableReadGuard> guard;
    if (!fReqMREWS.HeldByThisThread()) guard.emplace(fReqMREWS);
    const std::int32_t count = fCount.load();
    AllReqRecs.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) AllReqRecs.push_back(*fAllReqs[i]);
    return count;
  });
}

void TkrnLocalRequestTable::ToggleReqCS(bool GoInside) {
  TableCallGuarded(ReqPlace("ToggleReqCS"), false, [&] {
    if (GoInside) {
      fReqMREWS.BeginRead();
    } else {
      fReqMREWS.EndRead();
    }
    return true;
  });
}

bool TkrnLocalRequestTable::GetZippedReqs(std::vector<std::uint8_t>& Buf, std::int32_t& ZRsize,
                                          std::int32_t& ZRRawSize) {
  Buf.clear();
  ZRsize = 0;
  ZRRawSize = 0;
  return TableCallGuarded(ReqPlace("GetZippedReqs"), false, [&] {
    const TTableReadGuard guard(fReqMREWS);
    return fZip.Get(fTableVersion.load(), Buf, ZRsize, ZRRawSize);
  });
}

bool TkrnLocalRequestTable::SetZippedReqs(std::span<const std::uint8_t> Buf, std::int32_t ZRRawSize,
                                          bool AcquireWrAcc) {
  return TableCallGuarded(ReqPlace("SetZippedReqs"), false, [&] {
    std::optional<TTableWriteGuard> guard;
    if (AcquireWrAcc) guard.emplace(fReqMREWS);
    return fZip.Set(Buf, ZRRawSize, fTableVersion.load());
  });
}

std::string TkrnLocalRequestTable::GetMemInfo(std::int64_t& TotalInUse) {
  TotalInUse = 0;
  return TableCallGuarded(ReqPlace("GetMemInfo"), std::string{}, [&] {
    const TTableReadGuard guard(fReqMREWS);
    const std::int64_t zipped = fZip.Bytes();
    TotalInUse = zipped + kReqFixedBytes;
    return Format("Запросы: %d из %d, всего памяти %d", fCount.load(), kMaxRequests, TotalInUse);
  });
}

std::int32_t TkrnLocalRequestTable::HighWaterMark() {
  return TableCallGuarded(ReqPlace("HighWaterMark"), 0, [&] {
    const TTableReadGuard guard(fReqMREWS);
    return fHighWater;
  });
}

std::int32_t TkrnLocalRequestTable::FreeSlotCount() {
  return TableCallGuarded(ReqPlace("FreeSlotCount"), 0, [&] {
    const TTableReadGuard guard(fReqMREWS);
    return fFreeCount;
  });
}

TkrnLocalRequestTable* LocalRequestTable() noexcept { return ReqTableInstance.load(); }

bool InitLocalReqTable() {
  FreeLocalReqTable();
  try {
    ReqTableOwner = std::make_unique<TkrnLocalRequestTable>();
    ReqTableInstance.store(ReqTableOwner.get());
  } catch (const std::exception& e) {
    KrnLogError("InitLocalReqTable", e.what());
  }
  return ReqTableInstance.load() != nullptr;
}

void FreeLocalReqTable() {
  ReqTableInstance.store(nullptr);
  ReqTableOwner.reset();
}

}  // namespace qardoa::krn
