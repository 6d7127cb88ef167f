#include "kernel/alarms/alarm_table.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kAlarmPtrSize = sizeof(TAlarmRec*);
constexpr std::int64_t kAlarmPageBytes =
    static_cast<std::int64_t>(TkrnLocalAlarmTable::kRecsPerPage) * sizeof(TAlarmRec);
constexpr std::int32_t kAlarmFreeStep = 8192;

const TAlarmRec* AlarmEntry(const void* Slot) { return *static_cast<TAlarmRec* const*>(Slot); }

std::int32_t AlarmCmpIds(std::uint32_t A, std::uint32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

std::int32_t AlarmCmpThenId(std::int32_t A, std::int32_t B, const TAlarmRec* X,
                            const TAlarmRec* Y) {
  if (A != B) return A < B ? -1 : 1;
  return AlarmCmpIds(X->id, Y->id);
}

std::int32_t AlarmCmpById(const void* Element, const void* Key) {
  return AlarmCmpIds(AlarmEntry(Element)->id, AlarmEntry(Key)->id);
}

std::int32_t AlarmCmpByPot(const void* Element, const void* Key) {
  const TAlarmRec* e = AlarmEntry(Element);
  const TAlarmRec* k = AlarmEntry(Key);
  return AlarmCmpThenId(e->id_Glass, k->id_Glass, e, k);
}

std::int32_t AlarmCmpByObj(const void* Element, const void* Key) {
  const TAlarmRec* e = AlarmEntry(Element);
  const TAlarmRec* k = AlarmEntry(Key);
  return AlarmCmpThenId(e->ObjId, k->ObjId, e, k);
}

std::int32_t AlarmCmpByCust(const void* Element, const void* Key) {
  const TAlarmRec* e = AlarmEntry(Element);
  const TAlarmRec* k = AlarmEntry(Key);
  return AlarmCmpThenId(e->CustId, k->CustId, e, k);
}

constexpr std::array<TSortedArrayCompare, 4> kAlarmCompares = {AlarmCmpById, AlarmCmpByPot,
                                                               AlarmCmpByObj, AlarmCmpByCust};
constexpr std::array<std::string_view, 4> kAlarmInsertPlaces = {
    "iAddAlarm - alarms!", "iAddAlarm - AlarmPotIdx!", "iAddAlarm - AlarmObjIdx!",
    "iAddAlarm - AlarmCustIdx!"};

// The key of an index other than the id index.
std::int32_t AlarmKey(std::size_t Which, const TAlarmRec* A) {
  switch (Which) {
    case 1:
      return A->id_Glass;
    case 2:
      return A->ObjId;
    default:
      return A->CustId;
  }
}

bool AlarmTagged(const TAlarmRec& A) { return (A.AlarmFact & kAlarmFactTagged) != 0; }
std::int32_t AlarmTag(const TAlarmRec& A) { return (A.AlarmFact >> 16) & 0xFF; }
bool AlarmPotValid(std::int32_t Pot) { return Pot >= 1 && Pot <= 31; }
bool AlarmTagValid(std::int32_t Tag) { return Tag >= 1 && Tag <= 255; }
bool InTaggedPots(std::int32_t Pot) {
  return std::find(TaggedAlarmPots.begin(), TaggedAlarmPots.end(), Pot) != TaggedAlarmPots.end();
}

bool AlarmMatchesMask(const TAlarmRec& A, std::uint32_t PotMask, bool DoCheckTempLongAlarm) {
  if ((KrnPotNumToMask(static_cast<std::uint32_t>(A.id_Glass)) & PotMask) != 0) return true;
  return DoCheckTempLongAlarm && A.id_Glass == 4 && (A.AlarmFact & kAlarmFactLongAlarm) != 0;
}

bool AlarmExcepted(const TAlarmRec& A, std::int32_t ExceptCases) {
  return (ExceptCases & 1) != 0 && A.id_Glass == 2 && AlarmTagged(A) && AlarmTag(A) != 0;
}

// Alarm log lines end with the name of the alarm's event code in quotes.
std::string WithCodeName(std::string Text, std::int32_t Code) {
  return Text + "\"" + KrnEventCodeToStr(Code) + "\"";
}

std::string AlarmAddLine(std::string_view Label, const TAlarmRec& A) {
  return WithCodeName(
      Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,MsgId=%d,"
             "OperActionId=%d,",
             Label, A.id, A.id_Glass, A.ObjId, A.CustId, A.AlarmFact, A.MsgId, A.OperActionId),
      A.AlarmStatus);
}

std::string AlarmShortLine(std::string_view Label, const TAlarmRec& A) {
  return WithCodeName(
      Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,", Label, A.id, A.id_Glass, A.ObjId, A.CustId),
      A.AlarmStatus);
}

void AlarmLog(const std::string& Text) { WriteAlarmsLog(Text); }
bool AlarmLogOn() { return KrnLogAlarm.load(); }

std::string AlarmPlace(std::string_view Method) {
  return "TkrnLocalAlarmTable." + std::string(Method);
}

std::unique_ptr<TkrnLocalAlarmTable> AlarmTableOwner;
std::atomic<TkrnLocalAlarmTable*> AlarmTableInstance{nullptr};

}  // namespace

TkrnLocalAlarmTable::TkrnLocalAlarmTable() {
  fPages[0] = std::make_unique<TAlarmRec[]>(kRecsPerPage);
  fLastPage = 0;
  fLastPageUsed = 0;
  for (auto& index : fIdx) index.assign(kRecsPerPage, nullptr);
  fFree.reserve(kAlarmFreeStep);
  fFreeCapacity = kAlarmFreeStep;
}

TkrnLocalAlarmTable::~TkrnLocalAlarmTable() = default;

TAlarmRec* TkrnLocalAlarmTable::GetAlarmRecPtr(bool& FromFreeList) {
  FromFreeList = false;
  if (!fFree.empty()) {
    TAlarmRec* rec = fFree.back();
    fFree.pop_back();
    *rec = TAlarmRec{};
    FromFreeList = true;
    return rec;
  }
  if (fLastPageUsed < kRecsPerPage) return &fPages[fLastPage][fLastPageUsed++];
  if (fLastPage + 1 >= kMaxPages) {
    KrnLogError("GetAlarmRecPtr",
                Format("Переполнение таблицы тревог!!!(Макс.значение - %d)", kMaxAlarms));
    return nullptr;
  }
  // Everything that can fail comes first, so a failure leaves the table as it was.
  auto page = std::make_unique<TAlarmRec[]>(kRecsPerPage);
  const std::size_t capacity = static_cast<std::size_t>(kRecsPerPage) * (fLastPage + 2);
  for (auto& index : fIdx) index.reserve(capacity);
  for (auto& index : fIdx) index.resize(capacity, nullptr);
  fPages[++fLastPage] = std::move(page);
  fLastPageUsed = 1;
  return &fPages[fLastPage][0];
}

void TkrnLocalAlarmTable::GiveSlotBack(TAlarmRec* Rec, bool FromFreeList) {
  if (FromFreeList) {
    fFree.push_back(Rec);  // it came from there, so there is room
  } else {
    --fLastPageUsed;
  }
}

std::int32_t TkrnLocalAlarmTable::FindById(std::uint32_t AlarmId) const {
  TAlarmRec key{};
  key.id = AlarmId;
  const TAlarmRec* k = &key;
  return SortedArrayFind(kAlarmPtrSize, fCount.load(), AlarmCmpById, Index(kIdxId), &k);
}

void TkrnLocalAlarmTable::KeyRange(TIdx Which, std::int32_t Key, std::int32_t& First,
                                   std::int32_t& Last) const {
  TAlarmRec* const* begin = Index(Which);
  TAlarmRec* const* end = begin + fCount.load();
  First = static_cast<std::int32_t>(
      std::partition_point(begin, end,
                           [&](const TAlarmRec* A) { return AlarmKey(Which, A) < Key; }) -
      begin);
  Last = static_cast<std::int32_t>(
      std::partition_point(begin, end,
                           [&](const TAlarmRec* A) { return AlarmKey(Which, A) <= Key; }) -
      begin);
}

bool TkrnLocalAlarmTable::AddAlarm(const TAlarmRec& AR) {
  if (AlarmLogOn()) AlarmLog(AlarmAddLine("Добавляем тревогу_", AR));
  return TableCallGuarded(AlarmPlace("AddAlarm"), false, [&] {
    const TTableWriteGuard guard(fAlaMREWS);
    return iAddAlarm(AR);
  });
}

bool TkrnLocalAlarmTable::iAddAlarm(const TAlarmRec& AR) {
  if (AlarmLogOn()) AlarmLog(AlarmAddLine("Добавляем тревогу__", AR));
  bool fromFree = false;
  TAlarmRec* rec = GetAlarmRecPtr(fromFree);
  if (rec == nullptr) return false;
  *rec = AR;
  const std::int32_t count = fCount.load();
  const auto capacity = static_cast<std::int32_t>(fIdx[kIdxId].size());

  std::array<std::int32_t, kIdxCount> counts;
  counts.fill(count);
  // Undoes the insertions made so far and gives the slot back.
  const auto fail = [&](std::size_t Done) {
    for (std::size_t i = 0; i < Done; ++i) {
      const std::int32_t pos =
          SortedArrayFind(kAlarmPtrSize, counts[i], kAlarmCompares[i], fIdx[i].data(), &rec);
      if (pos < 0) continue;
      ArrayDeleteAt(kAlarmPtrSize, pos, counts[i], fIdx[i].data());
      fIdx[i][counts[i]] = nullptr;
    }
    GiveSlotBack(rec, fromFree);
    return false;
  };

  if (count > 0 && AR.id <= fIdx[kIdxId][count - 1]->id) {
    if (SortedArrayFind(kAlarmPtrSize, count, AlarmCmpById, fIdx[kIdxId].data(), &rec) >= 0) {
      const TAlarmRec& last = *fIdx[kIdxId][count - 1];
      KrnLogError("iAddAlarm - Ид уже есть!",
                  WithCodeName(Format("%s: id=%d,PotId=%d,ObjId=%d,CustId=%d,AlarmFact=%X,"
                                      "PrevId=%d,PrevAlaFact=%X,",
                                      "Добавляем тревогу", AR.id, AR.id_Glass, AR.ObjId, AR.CustId,
                                      AR.AlarmFact, last.id, last.AlarmFact),
                               AR.AlarmStatus));
      return fail(0);
    }
  }
  for (std::size_t i = 0; i < kIdxCount; ++i) {
    std::int32_t pos = -1;
    if (i == kIdxId && (count == 0 || AR.id > fIdx[kIdxId][count - 1]->id)) {
      fIdx[kIdxId][counts[i]++] = rec;  // the common case: a new, higher id
      pos = count;
    } else {
      pos = SortedArrayInsert(kAlarmPtrSize, counts[i], capacity, kAlarmCompares[i], fIdx[i].data(),
                              &rec);
    }
    if (pos < 0) {
      KrnLogError(kAlarmInsertPlaces[i],
                  WithCodeName(Format("%s: id=%d,PotId=%d,ObjId=%d,CustId=%d,", "Добавляем тревогу",
                                      AR.id, AR.id_Glass, AR.ObjId, AR.CustId),
                               AR.AlarmStatus));
      return fail(i);
    }
  }
  fCount.store(count + 1);
  fTableVersion.fetch_add(1);
  if (AlarmLogOn()) AlarmLog(AlarmAddLine("Добавили тревогу__", AR));
  return true;
}

bool TkrnLocalAlarmTable::DeleteAlarmById(std::uint32_t AlarmId) {
  return TableCallGuarded(AlarmPlace("DeleteAlarmById"), false, [&] {
    const TTableWriteGuard guard(fAlaMREWS);
    return iDeleteAlarmById(AlarmId);
  });
}

bool TkrnLocalAlarmTable::iDeleteAlarmById(std::uint32_t AlarmId) {
  const std::int32_t idPos = FindById(AlarmId);
  if (idPos < 0) {
    if (AlarmLogOn()) {
      TAlarmRec none{};
      none.id = AlarmId;
      AlarmLog(AlarmShortLine("Нет такой тревоги", none));
    }
    return false;
  }
  TAlarmRec* rec = fIdx[kIdxId][idPos];
  const std::int32_t count = fCount.load();
  if (AlarmLogOn()) {
    AlarmLog(WithCodeName(Format("%s(%d): id=%u,PotId=%d,ObjId=%d,CustId=%d,", "Удаляем тревогу",
                                 count, rec->id, rec->id_Glass, rec->ObjId, rec->CustId),
                          rec->AlarmStatus));
  }
  // Every entry is found before any is removed, so the indexes stay alike.
  std::array<std::int32_t, kIdxCount> positions;
  positions[kIdxId] = idPos;
  bool allFound = true;
  for (std::size_t i = kIdxPot; i < kIdxCount; ++i) {
    positions[i] = SortedArrayFind(kAlarmPtrSize, count, kAlarmCompares[i], fIdx[i].data(), &rec);
    allFound = allFound && positions[i] >= 0 && fIdx[i][positions[i]] == rec;
  }
  if (!allFound) {
    if (AlarmLogOn()) AlarmLog(AlarmShortLine("Ошибка удаления тревоги", *rec));
    return false;
  }
  for (std::size_t i = 0; i < kIdxCount; ++i) {
    std::int32_t n = count;
    ArrayDeleteAt(kAlarmPtrSize, positions[i], n, fIdx[i].data());
    fIdx[i][n] = nullptr;
  }
  fCount.store(count - 1);
  fTableVersion.fetch_add(1);
  if (AlarmLogOn()) AlarmLog(AlarmShortLine("Удалили тревогу", *rec));
  if (static_cast<std::int32_t>(fFree.size()) + 1 >= fFreeCapacity) {
    fFreeCapacity += kAlarmFreeStep;
    fFree.reserve(static_cast<std::size_t>(fFreeCapacity));
  }
  fFree.push_back(rec);
  return true;
}

bool TkrnLocalAlarmTable::UpdateAlarmAttrs(std::uint32_t AlarmId, std::int32_t AlarmAttrs,
                                           std::int32_t AlarmEventCode) {
  return TableCallGuarded(AlarmPlace("UpdateAlarmAttrs"), false, [&] {
    const TTableWriteGuard guard(fAlaMREWS);
    const std::int32_t pos = FindById(AlarmId);
    if (pos < 0) return false;
    TAlarmRec& rec = *fIdx[kIdxId][pos];
    if (AlarmLogOn()) {
      AlarmLog(WithCodeName(
          Format("%s: id=%u,PotId=%d,CustId=%d,AlaFact=%d,", "LocalAlarmTable.UpdateAlarmAttrs",
                 rec.id, rec.id_Glass, rec.CustId, AlarmAttrs),
          AlarmEventCode));
    }
    rec.AlarmStatus = AlarmEventCode;
    rec.AlarmFact = AlarmAttrs;
    fTableVersion.fetch_add(1);
    return true;
  });
}

std::optional<TAlarmRec> TkrnLocalAlarmTable::GetAlarmIdById(std::uint32_t AlarmId) {
  return TableCallGuarded(AlarmPlace("GetAlarmIdById"), std::optional<TAlarmRec>{}, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    const std::int32_t pos = FindById(AlarmId);
    return pos < 0 ? std::optional<TAlarmRec>{} : std::optional<TAlarmRec>{*fIdx[kIdxId][pos]};
  });
}

bool TkrnLocalAlarmTable::GetAlarmDataById(std::uint32_t AlarmId, TAlarmRec& AlarmData) {
  const std::optional<TAlarmRec> rec = GetAlarmIdById(AlarmId);
  if (rec) AlarmData = *rec;
  return rec.has_value();
}

std::uint32_t TkrnLocalAlarmTable::GetAlarmIdByCustIdGlassId(std::int32_t CustId,
                                                             std::int32_t GlassId) {
  if (CustId < 1 || !AlarmPotValid(GlassId)) return 0;
  return TableCallGuarded(AlarmPlace("GetAlarmIdByCustIdGlassId"), 0U, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    std::int32_t first = 0;
    std::int32_t last = 0;
    KeyRange(kIdxCust, CustId, first, last);
    for (std::int32_t i = first; i < last; ++i) {
      if (fIdx[kIdxCust][i]->id_Glass == GlassId) return fIdx[kIdxCust][i]->id;
    }
    return 0U;
  });
}

std::uint32_t TkrnLocalAlarmTable::GetAlarmIdByObjIdGlassId(std::int32_t ObjId,
                                                            std::int32_t GlassId) {
  if (ObjId < 1 || !AlarmPotValid(GlassId)) return 0;
  return TableCallGuarded(AlarmPlace("GetAlarmIdByObjIdGlassId"), 0U, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    std::int32_t first = 0;
    std::int32_t last = 0;
    KeyRange(kIdxObj, ObjId, first, last);
    for (std::int32_t i = first; i < last; ++i) {
      if (fIdx[kIdxObj][i]->id_Glass == GlassId) return fIdx[kIdxObj][i]->id;
    }
    return 0U;
  });
}

std::uint32_t TkrnLocalAlarmTable::FindByTag(TIdx Which, std::int32_t Key, std::int32_t GlassId,
                                             std::int32_t Tag, bool DoGetUntagged,
                                             bool AnyTagCounts) const {
  std::int32_t first = 0;
  std::int32_t last = 0;
  KeyRange(Which, Key, first, last);
  const bool tagCounts = AnyTagCounts || AlarmTagValid(Tag);
  std::uint32_t answer = 0;
  for (std::int32_t i = first; i < last; ++i) {
    const TAlarmRec& a = *fIdx[Which][i];
    if (GlassId != -1 && a.id_Glass != GlassId) continue;
    if (AlarmTagged(a) && tagCounts) {
      if (AlarmTag(a) == Tag) return a.id;
      continue;
    }
    if (DoGetUntagged) answer = a.id;
  }
  return answer;
}

std::uint32_t TkrnLocalAlarmTable::GetAlarmIdByCustIdGlassIdTag(std::int32_t CustId,
                                                                std::int32_t GlassId,
                                                                std::int32_t Tag,
                                                                bool DoGetUntagged) {
  if (CustId < 1 || (GlassId != -1 && !AlarmPotValid(GlassId))) return 0;
  return TableCallGuarded(AlarmPlace("GetAlarmIdByCustIdGlassIdTag"), 0U, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    return FindByTag(kIdxCust, CustId, GlassId, Tag, DoGetUntagged, true);
  });
}

std::uint32_t TkrnLocalAlarmTable::GetAlarmIdByObjIdGlassIdTag(std::int32_t ObjId,
                                                               std::int32_t GlassId,
                                                               std::int32_t Tag,
                                                               bool DoGetUntagged) {
  if (ObjId < 1 || (GlassId != -1 && !AlarmPotValid(GlassId))) return 0;
  return TableCallGuarded(AlarmPlace("GetAlarmIdByObjIdGlassIdTag"), 0U, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    return FindByTag(kIdxObj, ObjId, GlassId, Tag, DoGetUntagged, false);
  });
}

Tabu TkrnLocalAlarmTable::GetAlarmIdsList(std::int32_t CustId, std::int32_t ObjId,
                                          std::int32_t GlassId, std::int32_t Tag,
                                          bool DoAddUntagged) {
  if (CustId < 1 && ObjId < 1 && GlassId < 1) return {};
  return TableCallGuarded(AlarmPlace("GetAlarmIdsList"), Tabu{}, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    Tabu list;
    const bool logOn = AlarmLogOn();
    // Whether an alarm of a card or device is listed: where its tag counts, the tag
    // decides; otherwise untagged ones (or, by device, any) with Tag below 1, or all with
    // DoAddUntagged.
    const auto listed = [&](const TAlarmRec& A, bool ByDevice) {
      if (AlarmTagged(A) && InTaggedPots(A.id_Glass) && AlarmTagValid(Tag)) {
        return AlarmTag(A) == Tag;
      }
      return DoAddUntagged || (Tag < 1 && (ByDevice || !AlarmTagged(A)));
    };
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (CustId >= 1) {
      KeyRange(kIdxCust, CustId, first, last);
      for (std::int32_t i = first; i < last; ++i) {
        const TAlarmRec& a = *fIdx[kIdxCust][i];
        const auto line = [&](std::string_view Label) {
          return WithCodeName(Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,MsgId=%d,"
                                     "OperActionId=%d,Tag=%d,AddUntagged=%d,",
                                     Label, a.id, a.id_Glass, a.ObjId, a.CustId, a.AlarmFact,
                                     a.MsgId, a.OperActionId, Tag, DoAddUntagged ? 1 : 0),
                              a.AlarmStatus);
        };
        if (logOn) AlarmLog(line("Поиск тревоги по карточке"));
        if (ObjId >= 1 && a.ObjId != ObjId) continue;
        if (GlassId >= 1 && a.id_Glass != GlassId) continue;
        if (!listed(a, false)) continue;
        list.push_back(std::uint32_t{a.id});
        if (logOn) AlarmLog(line("Добавление тревоги в список(карточка)"));
      }
    } else if (ObjId >= 1) {
      KeyRange(kIdxObj, ObjId, first, last);
      for (std::int32_t i = first; i < last; ++i) {
        const TAlarmRec& a = *fIdx[kIdxObj][i];
        const auto line = [&](std::string_view Label) {
          return WithCodeName(Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,MsgId=%d,"
                                     "OperActionId=%d,Tag=%d,",
                                     Label, a.id, a.id_Glass, a.ObjId, a.CustId, a.AlarmFact,
                                     a.MsgId, a.OperActionId, Tag),
                              a.AlarmStatus);
        };
        if (logOn) AlarmLog(line("Поиск тревоги по устройству"));
        if (GlassId >= 1 && a.id_Glass != GlassId) continue;
        if (!listed(a, true)) continue;
        list.push_back(std::uint32_t{a.id});
        if (logOn) AlarmLog(line("Добавление тревоги в список(устройство)"));
      }
    } else {
      KeyRange(kIdxPot, GlassId, first, last);
      for (std::int32_t i = first; i < last; ++i) {
        const TAlarmRec& a = *fIdx[kIdxPot][i];
        if (logOn) {
          AlarmLog(WithCodeName(Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,Tag=%d,",
                                       "Поиск тревог по стакану", a.id, a.id_Glass, a.ObjId,
                                       a.CustId, a.AlarmFact, Tag),
                                a.AlarmStatus));
        }
        list.push_back(std::uint32_t{a.id});
      }
    }
    return list;
  });
}

std::uint32_t TkrnLocalAlarmTable::iGetExistedByPotMask(std::int32_t CustId, std::uint32_t PotMask,
                                                        bool DoCheckTempLongAlarm,
                                                        std::int32_t ExceptCases) const {
  std::int32_t first = 0;
  std::int32_t last = 0;
  KeyRange(kIdxCust, CustId, first, last);
  for (std::int32_t i = first; i < last; ++i) {
    const TAlarmRec& a = *fIdx[kIdxCust][i];
    if (AlarmMatchesMask(a, PotMask, DoCheckTempLongAlarm) && !AlarmExcepted(a, ExceptCases)) {
      return a.id;
    }
  }
  return 0;
}

std::uint32_t TkrnLocalAlarmTable::GetExistedAlarmByCustIdPotMask(std::int32_t CustId,
                                                                  std::uint32_t PotMask,
                                                                  bool DoCheckTempLongAlarm,
                                                                  std::int32_t ExceptCases) {
  if (CustId < 1 || PotMask == 0) return 0;
  return TableCallGuarded(AlarmPlace("GetExistedAlarmByCustIdPotMask"), 0U, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    return iGetExistedByPotMask(CustId, PotMask, DoCheckTempLongAlarm, ExceptCases);
  });
}

bool TkrnLocalAlarmTable::IsExistedAlarmByCustIdPotMask(std::int32_t CustId, std::uint32_t PotMask,
                                                        std::int32_t ExceptCases) {
  return GetExistedAlarmByCustIdPotMask(CustId, PotMask, false, ExceptCases) != 0;
}

std::int32_t TkrnLocalAlarmTable::RmAlarmByCustIdPotMask(std::int32_t CustId, std::uint32_t PotMask,
                                                         Tabu& ALaList, bool DoCheckTempLongAlarm,
                                                         std::int32_t ExceptCases) {
  if (CustId < 1) return 0;
  std::int32_t appended = 0;
  TableCallGuarded(AlarmPlace("RmAlarmByCustIdPotMask"), false, [&] {
    const TTableWriteGuard guard(fAlaMREWS);
    std::int32_t first = 0;
    std::int32_t last = 0;
    KeyRange(kIdxCust, CustId, first, last);
    std::int32_t pos = first;
    while (pos < fCount.load() && fIdx[kIdxCust][pos]->CustId == CustId) {
      const TAlarmRec& a = *fIdx[kIdxCust][pos];
      if (!AlarmMatchesMask(a, PotMask, DoCheckTempLongAlarm) || AlarmExcepted(a, ExceptCases)) {
        ++pos;
        continue;
      }
      const std::uint32_t id = a.id;
      ALaList.push_back(id);
      ++appended;
      if (iDeleteAlarmById(id)) continue;  // the next alarm now stands at pos
      KrnLogError("RmAlarmByCustIdPotMask",
                  Format("CustId=%d,AlarmId=%u,PotMask=0x%X", CustId, id, PotMask));
      ++pos;
    }
    return true;
  });
  return appended;
}

bool TkrnLocalAlarmTable::xCheckSpecAlarm(std::uint32_t AlarmId, std::uint32_t& PrcAlarmId,
                                          std::int32_t) {
  if (AlarmId == 0) return false;
  return TableCallGuarded(AlarmPlace("xCheckSpecAlarm"), false, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    if (fCount.load() == 0) return false;
    PrcAlarmId = 0;
    const std::int32_t pos = FindById(AlarmId);
    if (pos < 0) return false;
    const TAlarmRec& alarm = *fIdx[kIdxId][pos];
    if (alarm.CustId < 1) return false;
    std::int32_t first = 0;
    std::int32_t last = 0;
    KeyRange(kIdxCust, alarm.CustId, first, last);
    std::int32_t counted = 0;
    for (std::int32_t i = first; i < last && counted < 2; ++i) {
      const TAlarmRec& a = *fIdx[kIdxCust][i];
      if (a.id_Glass != alarm.id_Glass || a.ObjId != alarm.ObjId) break;
      if (a.id == alarm.id) continue;
      ++counted;
      if (!AlarmTagged(a)) PrcAlarmId = a.id;
    }
    return counted == 1;
  });
}

std::int32_t TkrnLocalAlarmTable::GeAllAlarms(std::vector<TAlarmRec>& AllAlarmRecs) {
  AllAlarmRecs.clear();
  return TableCallGuarded(AlarmPlace("GeAllAlarms"), 0, [&] {
    std::optional<TTableReadGuard> guard;
    if (!fAlaMREWS.HeldByThisThread()) guard.emplace(fAlaMREWS);
    const std::int32_t count = fCount.load();
    AllAlarmRecs.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) AllAlarmRecs.push_back(*fIdx[kIdxId][i]);
    return count;
  });
}

void TkrnLocalAlarmTable::ToggleAlarmsCS(bool GoInside) {
  TableCallGuarded(AlarmPlace("ToggleAlarmsCS"), false, [&] {
    if (GoInside) {
      fAlaMREWS.BeginRead();
    } else {
      fAlaMREWS.EndRead();
    }
    return true;
  });
}

void TkrnLocalAlarmTable::ToggleAlarmsWrCS(bool GoInside) {
  TableCallGuarded(AlarmPlace("ToggleAlarmsWrCS"), false, [&] {
    if (GoInside) {
      fAlaMREWS.BeginWrite();
    } else {
      fAlaMREWS.EndWrite();
    }
    return true;
  });
}

bool TkrnLocalAlarmTable::GetZippedAlarms(std::vector<std::uint8_t>& Buf, std::int32_t& ZAsize,
                                          std::int32_t& ZARawSize) {
  Buf.clear();
  ZAsize = 0;
  ZARawSize = 0;
  return TableCallGuarded(AlarmPlace("GetZippedAlarms"), false, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    return fZip.Get(fTableVersion.load(), Buf, ZAsize, ZARawSize);
  });
}

bool TkrnLocalAlarmTable::SetZippedAlarms(std::span<const std::uint8_t> Buf, std::int32_t ZARawSize,
                                          bool AcquireWrAcc) {
  return TableCallGuarded(AlarmPlace("SetZippedAlarms"), false, [&] {
    std::optional<TTableWriteGuard> guard;
    if (AcquireWrAcc) guard.emplace(fAlaMREWS);
    return fZip.Set(Buf, ZARawSize, fTableVersion.load());
  });
}

std::string TkrnLocalAlarmTable::GetMemInfo(std::int64_t& TotalInUse) {
  TotalInUse = 0;
  return TableCallGuarded(AlarmPlace("GetMemInfo"), std::string{}, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    const std::int64_t zipped = fZip.Bytes();
    const std::int32_t pages = fLastPage + 1;
    TotalInUse = zipped + kAlarmPageBytes * pages +
                 32 * static_cast<std::int64_t>(fIdx[kIdxId].size()) + 8LL * fFreeCapacity;
    return Format(
        "Тревог: %d из %d,Страниц %d из %d, Всего памяти(Страницы+4 индекса+"
        "упакованный пакет) %d",
        fCount.load(), kMaxAlarms, pages, kMaxPages, TotalInUse);
  });
}

std::array<std::vector<std::uint32_t>, 4> TkrnLocalAlarmTable::IndexIds() {
  using TIds = std::array<std::vector<std::uint32_t>, 4>;
  return TableCallGuarded(AlarmPlace("IndexIds"), TIds{}, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    TIds ids;
    const std::int32_t count = fCount.load();
    for (std::size_t i = 0; i < kIdxCount; ++i) {
      for (std::int32_t k = 0; k < count; ++k) ids[i].push_back(std::uint32_t{fIdx[i][k]->id});
    }
    return ids;
  });
}

std::int32_t TkrnLocalAlarmTable::PagesInUse() {
  return TableCallGuarded(AlarmPlace("PagesInUse"), 0, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    return fLastPage + 1;
  });
}

std::int32_t TkrnLocalAlarmTable::FreeListSize() {
  return TableCallGuarded(AlarmPlace("FreeListSize"), 0, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    return static_cast<std::int32_t>(fFree.size());
  });
}

std::uintptr_t TkrnLocalAlarmTable::RecordAddress(std::uint32_t AlarmId) {
  return TableCallGuarded(AlarmPlace("RecordAddress"), std::uintptr_t{0}, [&] {
    const TTableReadGuard guard(fAlaMREWS);
    const std::int32_t pos = FindById(AlarmId);
    return pos < 0 ? std::uintptr_t{0} : reinterpret_cast<std::uintptr_t>(fIdx[kIdxId][pos]);
  });
}

TkrnLocalAlarmTable* LocalAlarmTable() noexcept { return AlarmTableInstance.load(); }

bool InitLocalAlarmsTable() {
  FreeLocalAlarmsTable();
  try {
    AlarmTableOwner = std::make_unique<TkrnLocalAlarmTable>();
    AlarmTableInstance.store(AlarmTableOwner.get());
  } catch (const std::exception& e) {
    KrnLogError("InitLocalAlarmsTable", e.what());
  }
  return AlarmTableInstance.load() != nullptr;
}

void FreeLocalAlarmsTable() {
  AlarmTableInstance.store(nullptr);
  AlarmTableOwner.reset();
}

}  // namespace qardoa::krn
