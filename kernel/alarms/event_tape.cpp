#include "kernel/alarms/event_tape.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "framework/base/format.h"
#include "kernel/globals/code_functions.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/requests/rights_model.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

constexpr std::int64_t kTapePageBytes =
    static_cast<std::int64_t>(TkrnLocalEventsTable::kRecsPerPage) * sizeof(TEventRec);
constexpr std::int64_t kTapeIndexBytes =
    3LL * TkrnLocalEventsTable::kEventsCapacity * 8;  // three arrays of 64-bit pointers
constexpr std::int32_t kTapePtrSize = sizeof(TEventRec*);
// Events of these classes go to every client whatever its rights.
constexpr std::int32_t kTapeEveryoneClass = 0x10000;
constexpr std::int32_t kTapeAllRightsProg = 99;

const TEventRec* TapeEntry(const void* Slot) { return *static_cast<TEventRec* const*>(Slot); }

std::int32_t TapeCmpIds(std::uint32_t A, std::uint32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

std::int32_t TapeCmpById(const void* Element, const void* Key) {
  return TapeCmpIds(TapeEntry(Element)->id, TapeEntry(Key)->id);
}

std::int32_t TapeCmpByObj(const void* Element, const void* Key) {
  const TEventRec* e = TapeEntry(Element);
  const TEventRec* k = TapeEntry(Key);
  if (e->obj_id != k->obj_id) return e->obj_id < k->obj_id ? -1 : 1;
  return TapeCmpIds(e->id, k->id);
}

std::int32_t TapeCmpByCust(const void* Element, const void* Key) {
  const TEventRec* e = TapeEntry(Element);
  const TEventRec* k = TapeEntry(Key);
  if (e->cardid != k->cardid) return e->cardid < k->cardid ? -1 : 1;
  return TapeCmpIds(e->id, k->id);
}

// Orders index entries against a bare card or device id.
struct TapeCardLess {
  bool operator()(const TEventRec* E, std::int32_t K) const { return E->cardid < K; }
  bool operator()(std::int32_t K, const TEventRec* E) const { return K < E->cardid; }
};
struct TapeDeviceLess {
  bool operator()(const TEventRec* E, std::int32_t K) const { return E->obj_id < K; }
  bool operator()(std::int32_t K, const TEventRec* E) const { return K < E->obj_id; }
};

// Removes the entry holding P from an index of Count entries (after a failed insertion
// elsewhere), so that the indexes keep one entry per event.
void TapeUnlink(TEventRec** Index, std::int32_t Count, TSortedArrayCompare Cmp, TEventRec* P) {
  const std::int32_t pos = SortedArrayFind(kTapePtrSize, Count, Cmp, Index, &P);
  if (pos >= 0) ArrayDeleteAt(kTapePtrSize, pos, Count, Index);
}

std::mutex LocalEventIdLock;
std::uint32_t LocalEventIdNext = 0;
std::uint32_t LocalEventIdReserved = 0;

std::unique_ptr<TkrnLocalEventsTable> TapeOwner;
std::atomic<TkrnLocalEventsTable*> TapeInstance{nullptr};

void ResetLocalEventIdBlock() {
  const std::lock_guard lock(LocalEventIdLock);
  LocalEventIdNext = 0;
  LocalEventIdReserved = 0;
}

std::string TapePlace(std::string_view Method) {
  return "TkrnLocalEventsTable." + std::string(Method);
}

}  // namespace

std::string GetEventRecAddInfo(const TEventRec& ER) { return ER.fADD_INFO.Get(); }

void SetEventRecAddInfo(TEventRec& ER, std::string_view Text) { ER.fADD_INFO.Set(Text); }

bool MergeEventLists(TEventSelection& A, const TEventSelection& B) {
  A.insert(A.end(), B.begin(), B.end());
  std::sort(A.begin(), A.end(), [](const TEventRec& X, const TEventRec& Y) { return X.id < Y.id; });
  return !A.empty();
}

bool FindEventRecById(std::uint32_t Id, const TEventSelection& List) {
  return std::any_of(List.begin(), List.end(), [Id](const TEventRec& E) { return E.id == Id; });
}

TEventTapeWriteBatch::TEventTapeWriteBatch(TkrnLocalEventsTable& Tape)
    : fTape(Tape), fGuard(Tape.fEvMREWS) {}

TkrnLocalEventsTable::TkrnLocalEventsTable()
    : fEvents(std::make_unique<TEventRec*[]>(kEventsCapacity)),
      fEventsObjIdx(std::make_unique<TEventRec*[]>(kEventsCapacity)),
      fEventsCustIdx(std::make_unique<TEventRec*[]>(kEventsCapacity)) {
  // The first page exists from the start.
  GetNextEventPtr(true);
}

TkrnLocalEventsTable::~TkrnLocalEventsTable() { FreeEventRecPools(); }

std::int32_t TkrnLocalEventsTable::EventsTapeCount() {
  return TableCallGuarded(TapePlace("EventsTapeCount"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    return fEventsCount;
  });
}

bool TkrnLocalEventsTable::EventsCacheIsInvalidated() {
  return TableCallGuarded(TapePlace("EventsCacheIsInvalidated"), false, [&] {
    const TTableReadGuard guard(fEvMREWS);
    return fCashIsInvalidated;
  });
}

void TkrnLocalEventsTable::SetEventsCacheIsInvalidated(bool Value) {
  TableCallGuarded(TapePlace("SetEventsCacheIsInvalidated"), false, [&] {
    const TTableWriteGuard guard(fEvMREWS);
    fCashIsInvalidated = Value;
    return true;
  });
}

std::int32_t TkrnLocalEventsTable::PagesAllocated() {
  return TableCallGuarded(TapePlace("PagesAllocated"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    return ERPCnt;
  });
}

std::int32_t TkrnLocalEventsTable::CurrentPage() {
  return TableCallGuarded(TapePlace("CurrentPage"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    return ERPidx;
  });
}

TEventRec* TkrnLocalEventsTable::GetNextEventPtr(bool DoCheck) {
  try {
    const bool needPage =
        ERPCnt == 0 || ERPidx >= ERPCnt || ERP[ERPidx].NextPoolIdx > kRecsPerPage - 1;
    if (needPage) {
      if (ERPCnt < kPoolPages) {
        ERPidx = ERPCnt;
        ERP[ERPidx].ERPool = std::make_unique<TEventRec[]>(kRecsPerPage);
        ERP[ERPidx].NextPoolIdx = 0;
        ++ERPCnt;
      } else {
        InvalidateEventsCache();  // every page handed out: start again from page 0
      }
    }
    TERPRec& page = ERP[ERPidx];
    TEventRec* slot = &page.ERPool[page.NextPoolIdx];
    if (!DoCheck) {
      ++page.NextPoolIdx;
      if (page.NextPoolIdx > kRecsPerPage - 1) ++ERPidx;
    }
    return slot;
  } catch (const std::exception& e) {
    KrnLogError("TkrnLocalEventsTable.", e.what());
    return nullptr;
  }
}

bool TkrnLocalEventsTable::ReturnLastBlock(const TEventRec* pER) {
  if (ERPidx >= ERPCnt) return false;
  TERPRec& page = ERP[ERPidx];
  if (page.NextPoolIdx < 1 || pER != &page.ERPool[page.NextPoolIdx - 1]) return false;
  --page.NextPoolIdx;
  return true;
}

void TkrnLocalEventsTable::InvalidateEventsCache() {
  std::fill_n(fEvents.get(), fEventsCount, nullptr);
  std::fill_n(fEventsObjIdx.get(), fEventsCount, nullptr);
  std::fill_n(fEventsCustIdx.get(), fEventsCount, nullptr);
  fEventsCount = 0;
  for (std::int32_t i = 0; i < ERPCnt; ++i) ERP[i].NextPoolIdx = 0;
  ERPidx = 0;
  fCashIsInvalidated = true;
}

void TkrnLocalEventsTable::FreeEventRecPools() {
  for (TERPRec& page : ERP) page = TERPRec{};
  ERPidx = 0;
  ERPCnt = 0;
}

void TkrnLocalEventsTable::LogFailedInsert(std::string_view Place, const TEventRec& ER) {
  KrnLogError(Place,
              Format("(id=%d,date_time=%s,ev_class=%d,code=%d,obj_id=%d,user_id=%d,msg_id=%d,"
                     "cardid=%d,XO_id=%d,ADD_INFO=%s)",
                     ER.id, DateTimeToLogStr(ER.date_time), ER.ev_class, ER.code, ER.obj_id,
                     ER.user_id, ER.msg_id, ER.cardid, ER.XO_id, GetEventRecAddInfo(ER)));
  const std::int32_t nextRec = ERPidx < ERPCnt ? ERP[ERPidx].NextPoolIdx : 0;
  KrnLogError(
      "EventsCacheState :->",
      Format("Capacity=%d,Count=%d,PoolPages=%d,AllocPoolPages=%d,CurPoolPage=%d,"
             "RecsPerPage=%d,NextRecIdx=%d",
             fEventsCapacity, fEventsCount, kPoolPages, ERPCnt, ERPidx, kRecsPerPage, nextRec));
}

std::int32_t TkrnLocalEventsTable::AddEvent(const TEventRec& ER, TEventRec* Stored) {
  return TableCallGuarded(TapePlace("events_AddEvent"), 0, [&] {
    const TTableWriteGuard guard(fEvMREWS);
    return iAddEvent(ER, Stored);
  });
}

std::int32_t TkrnLocalEventsTable::events_AddEvent(const TEventTapeWriteBatch& Batch,
                                                   const TEventRec& ER, TEventRec* Stored) {
  if (&Batch.fTape != this) {
    KrnLogError(TapePlace("events_AddEvent"), "batch of another tape");
    return 0;
  }
  return TableCallGuarded(TapePlace("events_AddEvent"), 0, [&] { return iAddEvent(ER, Stored); });
}

std::int32_t TkrnLocalEventsTable::iAddEvent(const TEventRec& ER, TEventRec* Stored) {
  if (fEventsCount >= kClearAt) {
    KrnLogInfo("Кэш ленты событий заполнен. Очищаем...");
    InvalidateEventsCache();
    KrnLogInfo("Очистили кэш ленты событий...");
  }
  TEventRec* p = GetNextEventPtr(false);
  if (p == nullptr) return 0;
  *p = ER;

  if (fEventsCount == 0) {
    fEvents[0] = p;
    fEventsObjIdx[0] = p;
    fEventsCustIdx[0] = p;
    fEventsCount = 1;
    MaxVisibleEventId.store(ER.id);
  } else {
    std::int32_t mainCount = fEventsCount;
    if (ER.id > fEvents[mainCount - 1]->id) {
      fEvents[mainCount++] = p;
    } else {
      const std::int32_t held =
          SortedArrayFind(kTapePtrSize, mainCount, TapeCmpById, fEvents.get(), &p);
      if (held >= 0) {
        ReturnLastBlock(p);
        if (Stored != nullptr) *Stored = *fEvents[held];
        return 2;
      }
      if (SortedArrayInsert(kTapePtrSize, mainCount, fEventsCapacity, TapeCmpById, fEvents.get(),
                            &p) < 0) {
        LogFailedInsert("events_AddEvent(Update Events):->", ER);
        ReturnLastBlock(p);
        return 0;
      }
    }
    std::int32_t objCount = fEventsCount;
    if (SortedArrayInsert(kTapePtrSize, objCount, fEventsCapacity, TapeCmpByObj,
                          fEventsObjIdx.get(), &p) < 0) {
      LogFailedInsert("events_AddEvent(Update ObjIdx):->", ER);
      TapeUnlink(fEvents.get(), mainCount, TapeCmpById, p);
      ReturnLastBlock(p);
      return 0;
    }
    std::int32_t custCount = fEventsCount;
    if (SortedArrayInsert(kTapePtrSize, custCount, fEventsCapacity, TapeCmpByCust,
                          fEventsCustIdx.get(), &p) < 0) {
      LogFailedInsert("events_AddEvent(Update CustIdx):->", ER);
      TapeUnlink(fEvents.get(), mainCount, TapeCmpById, p);
      TapeUnlink(fEventsObjIdx.get(), objCount, TapeCmpByObj, p);
      ReturnLastBlock(p);
      return 0;
    }
    ++fEventsCount;
  }

  if (ER.msg_id != InternalEventMsgId && ER.id > MaxVisibleEventId.load()) {
    MaxVisibleEventId.store(ER.id);
  }
  if (ER.id > MaxEventId.load()) MaxEventId.store(ER.id);
  if (Stored != nullptr) *Stored = *p;
  return 1;
}

bool TkrnLocalEventsTable::updateEvents(std::uint32_t EventId, std::string_view Text) {
  if (EventId == 0) return false;
  TableCallGuarded(TapePlace("updateEvents"), false, [&] {
    const TTableWriteGuard guard(fEvMREWS);
    TEventRec key{};
    key.id = EventId;
    const TEventRec* k = &key;
    const std::int32_t pos =
        SortedArrayFind(kTapePtrSize, fEventsCount, TapeCmpById, fEvents.get(), &k);
    if (pos >= 0) SetEventRecAddInfo(*fEvents[pos], Text);
    return false;
  });
  return false;
}

std::optional<TEventRec> TkrnLocalEventsTable::GetEventById(std::uint32_t EventId) {
  return TableCallGuarded(TapePlace("GetEventById"), std::optional<TEventRec>{}, [&] {
    const TTableReadGuard guard(fEvMREWS);
    TEventRec key{};
    key.id = EventId;
    const TEventRec* k = &key;
    const std::int32_t pos =
        SortedArrayFind(kTapePtrSize, fEventsCount, TapeCmpById, fEvents.get(), &k);
    return pos < 0 ? std::optional<TEventRec>{} : std::optional<TEventRec>{*fEvents[pos]};
  });
}

void TkrnLocalEventsTable::CustRange(std::int32_t CustId, std::int32_t& First,
                                     std::int32_t& Last) const {
  TEventRec* const* begin = fEventsCustIdx.get();
  const auto range = std::equal_range(begin, begin + fEventsCount, CustId, TapeCardLess{});
  First = static_cast<std::int32_t>(range.first - begin);
  Last = static_cast<std::int32_t>(range.second - begin);
}

void TkrnLocalEventsTable::ObjRange(std::int32_t ObjId, std::int32_t& First,
                                    std::int32_t& Last) const {
  TEventRec* const* begin = fEventsObjIdx.get();
  const auto range = std::equal_range(begin, begin + fEventsCount, ObjId, TapeDeviceLess{});
  First = static_cast<std::int32_t>(range.first - begin);
  Last = static_cast<std::int32_t>(range.second - begin);
}

std::int32_t TkrnLocalEventsTable::FirstAbove(std::uint32_t Id) const {
  TEventRec* const* begin = fEvents.get();
  TEventRec* const* pos =
      std::upper_bound(begin, begin + fEventsCount, Id,
                       [](std::uint32_t Key, const TEventRec* E) { return Key < E->id; });
  return static_cast<std::int32_t>(pos - begin);
}

std::optional<TEventRec> TkrnLocalEventsTable::GetLastEventByCustId(std::int32_t CustId) {
  return TableCallGuarded(TapePlace("GetLastEventByCustId"), std::optional<TEventRec>{}, [&] {
    const TTableReadGuard guard(fEvMREWS);
    std::int32_t first = 0;
    std::int32_t last = 0;
    CustRange(CustId, first, last);
    if (first == last) return std::optional<TEventRec>{};
    return std::optional<TEventRec>{*fEventsCustIdx[last - 1]};
  });
}

std::int32_t TkrnLocalEventsTable::GetCacheCustEventCount(std::int32_t CustId) {
  return TableCallGuarded(TapePlace("GetCacheCustEventCount"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    std::int32_t first = 0;
    std::int32_t last = 0;
    CustRange(CustId, first, last);
    return last - first;
  });
}

bool TkrnLocalEventsTable::PassesRights(const TEventRec& ER, std::int32_t idUser,
                                        std::int32_t progType) const {
  if (ER.obj_id < 0 && ER.cardid < 0) return true;
  if ((ER.ev_class & kTapeEveryoneClass) != 0) return true;
  if (progType == kTapeAllRightsProg) return true;
  const std::shared_ptr<TRightUsers> rights = KrnUsersRights.load();
  return rights != nullptr && rights->CheckRight(idUser, progType, ER.obj_id, ER.cardid, 1);
}

std::int32_t TkrnLocalEventsTable::GetLatestEvents(std::uint32_t PrevEventId,
                                                   TEventSelection& EventSet, std::int32_t idUser,
                                                   std::int32_t progType, std::int32_t cntEvent,
                                                   std::uint32_t& lastEventId) {
  EventSet.clear();
  return TableCallGuarded(TapePlace("GetLatestEvents"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    const auto examine = [&](const TEventRec& ER) {
      if (ER.id > lastEventId) lastEventId = ER.id;
      if (PassesRights(ER, idUser, progType)) EventSet.push_back(ER);
    };
    if (cntEvent < 1) {
      const std::int32_t start = PrevEventId == 0 ? 0 : FirstAbove(PrevEventId);
      for (std::int32_t i = start; i < fEventsCount; ++i) examine(*fEvents[i]);
    } else {
      for (std::int32_t i = fEventsCount - 1;
           i >= 0 && static_cast<std::int32_t>(EventSet.size()) < cntEvent; --i) {
        examine(*fEvents[i]);
      }
      std::reverse(EventSet.begin(), EventSet.end());
    }
    return static_cast<std::int32_t>(EventSet.size());
  });
}

std::int32_t TkrnLocalEventsTable::GetLatestEventNumber(
    std::int32_t id, std::int32_t EventsNumber, TEventSelection& EventSet, std::int32_t typeQuery,
    std::int32_t filter, TDateTime StartDT, TDateTime EndDT, std::int32_t shortHistory,
    std::span<const TKrnCodeValue> arrTecCodeShortHistory, std::int32_t ReqApp) {
  EventSet.clear();
  if (typeQuery < 0 || typeQuery > 3) return 0;
  return TableCallGuarded(TapePlace("GetLatestEventNumber"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    const bool byCard = typeQuery <= 1;
    const bool inPeriod = typeQuery == 1 || typeQuery == 3;
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (byCard) {
      CustRange(id, first, last);
    } else {
      ObjRange(id, first, last);
    }
    if (first == last) return 0;
    const TEventRec* const* index = byCard ? fEventsCustIdx.get() : fEventsObjIdx.get();
    const std::int32_t wanted = EventsNumber < 1 ? last - first : EventsNumber;
    // The short history keeps the codes the workstation kind lists as short.
    const auto shortOk = [&](std::int32_t Code) {
      if (shortHistory == 0) return true;
      return shortHistory == 1 && KrnIsEventCodeHidden(arrTecCodeShortHistory, Code, ReqApp);
    };
    for (std::int32_t i = last - 1;
         i >= first && static_cast<std::int32_t>(EventSet.size()) < wanted; --i) {
      const TEventRec& ER = *index[i];
      const bool take = byCard
                            ? !IsCodeInFlagMask(ER.code, filter) && shortOk(ER.code)
                            : filter == 0 || ((ER.ev_class & filter) == filter && shortOk(ER.code));
      if (!take) continue;
      if (inPeriod && (ER.date_time < StartDT || ER.date_time > EndDT)) continue;
      EventSet.push_back(ER);
    }
    std::reverse(EventSet.begin(), EventSet.end());
    return static_cast<std::int32_t>(EventSet.size());
  });
}

std::int32_t TkrnLocalEventsTable::GetLatestEventNumberByXOId(std::int32_t XOId,
                                                              std::int32_t EventsNumber,
                                                              TEventSelection& EventSet,
                                                              std::int32_t) {
  EventSet.clear();
  if (XOId < 1 || EventsNumber < 1) return 0;
  return TableCallGuarded(TapePlace("GetLatestEventNumberByXOId"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    for (std::int32_t i = 0;
         i < fEventsCount && static_cast<std::int32_t>(EventSet.size()) < EventsNumber; ++i) {
      const TEventRec& ER = *fEvents[i];
      if (ER.XO_id == XOId && ER.code >= 0 && ER.code <= 50) EventSet.push_back(ER);
    }
    return static_cast<std::int32_t>(EventSet.size());
  });
}

std::int32_t TkrnLocalEventsTable::GetEventRangeByIds(std::uint32_t FirstId, std::uint32_t LastId,
                                                      TEventSelection& EventSet) {
  EventSet.clear();
  if (FirstId == 0 || LastId == 0 || FirstId > LastId) return 0;
  return TableCallGuarded(TapePlace("GetEventRangeByIds"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    for (std::int32_t i = FirstAbove(FirstId - 1); i < fEventsCount && fEvents[i]->id <= LastId;
         ++i) {
      EventSet.push_back(*fEvents[i]);
    }
    return static_cast<std::int32_t>(EventSet.size());
  });
}

TEventSelection TkrnLocalEventsTable::GetEvents(bool inverse, TDateTime dt1, TDateTime dt2,
                                                TIdxType idxtype,
                                                const std::vector<std::int32_t>* idfilter,
                                                const std::vector<std::int32_t>* codesorted,
                                                std::uint32_t startid, std::int32_t page,
                                                std::int32_t limit) {
  if (limit < 1) return {};
  if ((idxtype == TIdxType::idxNone) != (idfilter == nullptr)) return {};
  return TableCallGuarded(TapePlace("GetEvents"), TEventSelection{}, [&] {
    const TTableReadGuard guard(fEvMREWS);
    const std::int64_t skip = page < 1 ? 0 : static_cast<std::int64_t>(page - 1) * limit;
    const auto passes = [&](const TEventRec& ER) {
      if (startid != 0 && (inverse ? ER.id <= startid : ER.id >= startid)) return false;
      const TDateTime low = inverse ? dt1 : dt2;
      const TDateTime high = inverse ? dt2 : dt1;
      if (low > 0 && ER.date_time < low) return false;
      if (high > 0 && ER.date_time > high) return false;
      const std::int32_t code = ER.code;  // the record is packed: compare a copy
      return codesorted == nullptr ||
             std::binary_search(codesorted->begin(), codesorted->end(), code);
    };
    // One walk over positions [First, Last) of an index, in the direction asked.
    const auto walk = [&](const TEventRec* const* Index, std::int32_t First, std::int32_t Last) {
      TEventSelection taken;
      std::int64_t skipped = 0;
      const std::int32_t step = inverse ? 1 : -1;
      for (std::int32_t i = inverse ? First : Last - 1; i >= First && i < Last; i += step) {
        const TEventRec& ER = *Index[i];
        if (!passes(ER)) continue;
        if (skipped < skip) {
          ++skipped;
          continue;
        }
        taken.push_back(ER);
        if (static_cast<std::int32_t>(taken.size()) >= limit) break;
      }
      return taken;
    };
    TEventSelection result;
    if (idxtype == TIdxType::idxNone) {
      MergeEventLists(result, walk(fEvents.get(), 0, fEventsCount));
    } else {
      const bool byCard = idxtype == TIdxType::idxCust;
      const TEventRec* const* index = byCard ? fEventsCustIdx.get() : fEventsObjIdx.get();
      for (const std::int32_t id : *idfilter) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        if (byCard) {
          CustRange(id, first, last);
        } else {
          ObjRange(id, first, last);
        }
        MergeEventLists(result, walk(index, first, last));
      }
    }
    if (static_cast<std::int32_t>(result.size()) > limit) result.resize(limit);
    return result;
  });
}

bool TkrnLocalEventsTable::IsArmedNotLessThan(std::int32_t CustId, std::int32_t Duration) {
  return TableCallGuarded(TapePlace("IsArmedNotLessThan"), false, [&] {
    const TDateTime border = KrnNow() - Duration / 24.0;
    const TTableReadGuard guard(fEvMREWS);
    std::int32_t first = 0;
    std::int32_t last = 0;
    CustRange(CustId, first, last);
    std::int32_t seen = 0;
    std::int32_t youngArmings = 0;
    for (std::int32_t i = last - 1; i >= first; --i) {
      const TEventRec& ER = *fEventsCustIdx[i];
      ++seen;
      const std::int32_t direction = KrnEventArmEffect(ER.code);
      if (direction > 0) {
        if (ER.date_time < border) return true;
        ++youngArmings;
      } else if (direction < 0) {
        break;
      }
    }
    return seen > 0 && youngArmings == 0;
  });
}

void TkrnLocalEventsTable::SaveDebugInfoToFile(const std::string& InfoStr) {
  TableCallGuarded(TapePlace("SaveDebugInfoToFile"), false, [&] {
    std::string text;
    if (!InfoStr.empty()) text += InfoStr + "\r\n";
    {
      // A read hold, so that a dump taken while adds run never reads a half-moved index.
      const TTableReadGuard guard(fEvMREWS);
      const auto dump = [&](std::string_view Header, const TEventRec* const* Index) {
        text += std::string(Header) + "\r\n";
        for (std::int32_t i = 0; i < fEventsCount; ++i) {
          const TEventRec* e = Index[i];
          text += Format("Id=%.08d Oid=%.08d Cid=%.08d Ptr=$%X", e->id, e->obj_id, e->cardid,
                         static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e))) +
                  "\r\n";
        }
      };
      dump("********* Главная таблица **************", fEvents.get());
      dump("********* Индекс по устройству *********", fEventsObjIdx.get());
      dump("********* Индекс по карточке ***********", fEventsCustIdx.get());
    }
    AppendToDatedLog("EventCache" + DateTimeToFileStamp(true, KrnNow()), "log", text);
    return true;
  });
}

std::string TkrnLocalEventsTable::GetMemInfo(std::int64_t& TotalInUse) {
  TotalInUse = 0;
  return TableCallGuarded(TapePlace("GetMemInfo"), std::string{}, [&] {
    const TTableReadGuard guard(fEvMREWS);
    TotalInUse = ERPCnt * kTapePageBytes + kTapeIndexBytes;
    return Format("Событий: %d из %d,Страниц %d из %d, Всего памяти(Страницы+3 индекса) %d",
                  fEventsCount, fEventsCapacity, ERPCnt, kPoolPages, TotalInUse);
  });
}

std::int32_t TkrnLocalEventsTable::GetLocEventsTapeParams(std::uint32_t& MaxEventId_) {
  MaxEventId_ = 0;
  return TableCallGuarded(TapePlace("GetLocEventsTapeParams"), 0, [&] {
    const TTableReadGuard guard(fEvMREWS);
    if (fEventsCount > 0) MaxEventId_ = fEvents[fEventsCount - 1]->id;
    return fEventsCount;
  });
}

TkrnLocalEventsTable* LocalEventsTable() noexcept { return TapeInstance.load(); }

bool InitLocalEventsTable() {
  FreeLocalEventsTable();
  try {
    TapeOwner = std::make_unique<TkrnLocalEventsTable>();
    TapeInstance.store(TapeOwner.get());
  } catch (const std::exception& e) {
    KrnLogError("InitLocalEventsTable", e.what());
  }
  return TapeInstance.load() != nullptr;
}

void FreeLocalEventsTable() {
  TapeInstance.store(nullptr);
  TapeOwner.reset();
  ResetLocalEventIdBlock();
}

std::uint32_t GetLocalNextEventId() {
  const std::lock_guard lock(LocalEventIdLock);
  if (LocalEventIdNext == 0) return 0;
  if (LocalEventIdNext == LocalEventIdReserved) LocalEventIdNext += 16;
  return LocalEventIdNext++;
}

void ChangeLocalEventIdBlock(
    const std::function<void(std::uint32_t& Next, std::uint32_t& Reserved)>& Change) {
  const std::lock_guard lock(LocalEventIdLock);
  Change(LocalEventIdNext, LocalEventIdReserved);
}

std::atomic<bool> EventIdPoolActive{false};
std::atomic<bool> EventIdPoolReserving{false};

void SetLocalEventIdBlock(std::uint32_t Next, std::uint32_t Reserved) {
  const std::lock_guard lock(LocalEventIdLock);
  LocalEventIdNext = Next;
  LocalEventIdReserved = Reserved;
}

}  // namespace qardoa::krn
