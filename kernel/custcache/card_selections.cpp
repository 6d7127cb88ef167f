// Selections over the whole card cache: client card dumps, the cards to arm or disarm now,
// the cards on long-term arming, the alarm-button zones, the cards of a number range or a
// list, branch members, the arm-state checker lists and the memory report.
//
// The card line stream, in which every integer is 32-bit little-endian and a text is its
// byte length L (4 bytes) and L bytes in the kernel's code page:
//   card id (4) | object id (4) | name or label (4 + L) | address (4 + L) | phone (4 + L)
// The address stream leaves the caller's first 12 bytes and then holds per card:
//   card id (4) | address (4 + L) | phone (4 + L)
#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int16_t kSelLongArmingBit = 0x1000;
constexpr std::int32_t kLoopType = 162;
constexpr std::int32_t kZoneDeviceType = 157;
constexpr std::int16_t kCardOwner = 1;
constexpr std::int32_t kObjectAddress = 5;
constexpr std::int32_t kCustRecordSize = sizeof(TCustRecord);
constexpr std::size_t kAddressStreamHead = 12;
constexpr std::size_t kCardListFirstId = 8;
constexpr const char* kThread = "TkrnCustsCh";

void PutBytes(TKrnMemoryStream& Ms, const void* Data, std::size_t Size) {
  if (Ms.Position + Size > Ms.Bytes.size()) Ms.Bytes.resize(Ms.Position + Size);
  if (Size > 0) std::memcpy(Ms.Bytes.data() + Ms.Position, Data, Size);
  Ms.Position += Size;
}

void PutInt(TKrnMemoryStream& Ms, std::int32_t Value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(Value), static_cast<std::uint8_t>(Value >> 8),
                                 static_cast<std::uint8_t>(Value >> 16), static_cast<std::uint8_t>(Value >> 24)};
  PutBytes(Ms, bytes, sizeof bytes);
}

void PutText(TKrnMemoryStream& Ms, const std::string& Utf8) {
  const std::string bytes = EncodeText(Utf8, KernelCodePage());
  PutInt(Ms, static_cast<std::int32_t>(bytes.size()));
  PutBytes(Ms, bytes.data(), bytes.size());
}

std::int32_t ReadLe32(const std::uint8_t* At) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(At[0]) | (static_cast<std::uint32_t>(At[1]) << 8) |
                                   (static_cast<std::uint32_t>(At[2]) << 16) |
                                   (static_cast<std::uint32_t>(At[3]) << 24));
}

std::string FirstPhone(std::int32_t CustId) {
  TkrnPhonesCache* phones = krnPhonesCache.load();
  if (phones == nullptr) return {};
  std::int16_t type = 0;
  return phones->Get_FirstPhoneNumberObject(CustId, kCardOwner, type);
}

// The card fields the selections test, read under the card's mutex.
struct TSelCard {
  std::int32_t Id = 0;
  std::int32_t ObjId = 0;
  std::int32_t RangeId = 0;
  std::int32_t ClassId = 0;
  std::int32_t TZId = 0;
  std::int32_t Status = 0;
  std::int32_t ZoneId = 0;
  std::int32_t DogId = 0;
  std::int16_t Paused = 0;
  std::int16_t AlwaysGuarded = 0;
  std::int16_t UtcZone = 0;
  TDateTime PauseStart = 0;
  TDateTime PauseFinish = 0;
};

TSelCard SelFields(const TKrnCustRec& C) {
  TSelCard s;
  s.Id = C.ID_CUST;
  s.ObjId = C.ObjId;
  s.RangeId = C.RangeId;
  s.ClassId = C.CustClassId;
  s.TZId = C.CustTZId;
  s.Status = C.CustStatus;
  s.ZoneId = C.ZoneId;
  s.DogId = C.ID_DOG;
  s.Paused = C.isPaused;
  s.AlwaysGuarded = C.CustAlwaysGuarded;
  s.UtcZone = C.Time_Zone_Id;
  s.PauseStart = C.PAUSESTARTDATE;
  s.PauseFinish = C.PAUSEFINISHDATE;
  return s;
}

// The range, class and pause filters of a selection.
struct TSelFilter {
  std::vector<std::int32_t> Ranges;
  std::vector<std::int32_t> Classes;
  bool SkipPaused = false;

  TSelFilter(const std::string& RangesFilter, const std::string& CategoryFilter,
             const std::string& CheckCustsPause) {
    GetIntValuesFromAngleBracketedList(RangesFilter, Ranges);
    GetIntValuesFromAngleBracketedList(CategoryFilter, Classes);
    std::int32_t pause = 1;
    try {
      std::size_t used = 0;
      pause = std::stoi(CheckCustsPause, &used);
      if (used != CheckCustsPause.size()) pause = 1;
    } catch (const std::exception&) {
      pause = 1;
    }
    SkipPaused = pause == 3;
  }
  static bool In(const std::vector<std::int32_t>& List, std::int32_t Value) {
    return List.empty() || std::find(List.begin(), List.end(), Value) != List.end();
  }
  bool Fields(const TSelCard& C) const { return In(Classes, C.ClassId) && In(Ranges, C.RangeId); }
};

}  // namespace

// The pause rules need the contract table; they run on this cache.
namespace {

bool PausedByDate(TkrnCustsCh& Cache, const TSelCard& C) {
  if (C.Paused > 0 && IsTodayInPeriod(C.PauseStart, C.PauseFinish)) return true;
  TKrnDogRec dog;
  return C.DogId > 0 && Cache.Get_Dog(C.DogId, dog) && dog.CONTRACTISPAUSED > 0 &&
         IsTodayInPeriod(dog.PAUSESTARTDATE, dog.PAUSEFINISHDATE);
}

bool PausedByFlag(TkrnCustsCh& Cache, const TSelCard& C) {
  if (C.Paused > 0) return true;
  TKrnDogRec dog;
  return C.DogId > 0 && Cache.Get_Dog(C.DogId, dog) && dog.CONTRACTISPAUSED > 0;
}

bool IsArmingLoop(std::int32_t Type, std::int32_t Subtype) {
  static constexpr std::int32_t kSubtypes[] = {1, 2, 9, 14, 18, 22, 24};
  return Type == kLoopType && std::find(std::begin(kSubtypes), std::end(kSubtypes), Subtype) != std::end(kSubtypes);
}

bool ModeAcceptsState(std::int32_t Mode, std::int32_t State) {
  if (Mode == 0) return true;
  if (Mode == 1) return State == 2;
  if (Mode == 2) return State != 2;
  return false;
}

}  // namespace

bool TkrnCustsCh::GetAllCusts2Buf(std::uint8_t*& pbuf, std::int32_t& DataSize) {
  if (pbuf == nullptr) return false;
  return Guarded("GetAllCusts2Buf", false, [&] {
    const TCustReadGuard guard(fStore);
    DataSize = fStore.Count() * kCustRecordSize;
    if (BigBufSize() < DataSize) {
      if (!InitBigBuf(DataSize) || BigBufSize() < DataSize) throw std::runtime_error("Not enough memory!");
      pbuf = BigBuf();
    }
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      TCustFormSource source;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        source = CardFormSource(*card);
      }
      const TCustRecord form = MakeCustRecord(source);
      std::memcpy(pbuf + static_cast<std::size_t>(pos) * kCustRecordSize, &form, sizeof form);
    }
    return true;
  });
}

bool TkrnCustsCh::GetAllCustIds(Tabc& AllCustIds) {
  return Guarded("GetAllCustIds", false, [&] {
    const TCustReadGuard guard(fStore);
    AllCustIds.resize(static_cast<std::size_t>(fStore.Count()));
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) AllCustIds[static_cast<std::size_t>(pos)] = fStore.ById(pos)->ID_CUST;
    return true;
  });
}

bool TkrnCustsCh::SaveAllCusts2MS(TKrnMemoryStream* ms) {
  if (ms == nullptr) return false;
  return Guarded("SaveAllCusts2MS", false, [&] {
    const TCustReadGuard guard(fStore);
    if (fStore.Count() == 0) return false;
    ms->Bytes.assign(static_cast<std::size_t>(fStore.Count()) * kKrnCustRecSize, 0);
    ms->Position = 0;
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      const std::lock_guard cardGuard(fStore.CardMutex(card));
      SaveCustRecFixed(*card, std::span<std::uint8_t, sizeof(TKrnCustRecFixed)>(ms->Bytes.data() + ms->Position,
                                                                               sizeof(TKrnCustRecFixed)));
      ms->Position += kKrnCustRecSize;
    }
    return true;
  });
}

void TkrnCustsCh::ProcessCusts(std::string_view, const TCustCacheProc& proc, std::int32_t idCust) {
  if (!proc) return;
  Guarded("ProcessCusts", 0, [&] {
    const TCustReadGuard guard(fStore);
    if (idCust < 1) {
      for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) proc(fStore.ById(pos));
    } else {
      const std::int32_t pos = fStore.FindById(idCust);
      if (pos >= 0) proc(fStore.ById(pos));
    }
    return 0;
  });
}

void TkrnCustsCh::ProcessCusts(std::string_view, const TCustCacheProc& proc, const Tabc& idsCust) {
  if (!proc) return;
  const Tabc ids = idsCust;
  Guarded("ProcessCusts", 0, [&] {
    const TCustReadGuard guard(fStore);
    for (const std::int32_t id : ids) {
      const std::int32_t pos = id < 1 ? -1 : fStore.FindById(id);
      proc(pos < 0 ? nullptr : fStore.ById(pos));
    }
    return 0;
  });
}

void TkrnCustsCh::ProcessContracts(std::string_view, const TContractCacheProc& proc, std::int32_t idContract) {
  if (!proc) return;
  Guarded("ProcessContracts", 0, [&] {
    const std::lock_guard guard(fCs);
    if (idContract < 1) {
      for (std::int32_t i = 0; i < fDogs.Count; ++i) proc(&fDogs.At(i));
    } else {
      const std::int32_t idx = FindDogIdx(idContract);
      if (idx >= 0) proc(&fDogs.At(idx));
    }
    return 0;
  });
}

std::int32_t TkrnCustsCh::GetCustsByDOandFilter(const std::string& RangesFilter, const std::string& CategoryFilter,
                                                const std::string& CheckCustsPause, TKrnMemoryStream* ms,
                                                const TFuncCheckId& funcCheck) {
  if (ms == nullptr || !funcCheck) return 0;
  std::int32_t lines = 0;
  Guarded("GetCustsByDOandFilter", 0, [&] {
    const TSelFilter filter(RangesFilter, CategoryFilter, CheckCustsPause);
    const TCustReadGuard guard(fStore);
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      TSelCard c;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        c = SelFields(*card);
      }
      if ((c.AlwaysGuarded & kSelLongArmingBit) == 0) continue;
      if (filter.SkipPaused && PausedByDate(*this, c)) continue;
      if (!filter.Fields(c) || !funcCheck(c.Id)) continue;
      WriteCardLine(*ms, card);
      ++lines;
    }
    return 0;
  });
  return lines;
}

std::int32_t TkrnCustsCh::GetCustsByRegimeAndFilter(std::int32_t Mode, const std::string& RangesFilter,
                                                    const std::string& CategoryFilter,
                                                    const std::string& CheckCustsPause, TKrnMemoryStream* ms,
                                                    const TFuncCheckId& funcCheck) {
  if (ms == nullptr || !funcCheck || (Mode != 1 && Mode != 2)) return 0;
  std::int32_t lines = 0;
  Guarded("GetCustsByRegimeAndFilter", 0, [&] {
    const TSelFilter filter(RangesFilter, CategoryFilter, CheckCustsPause);
    const TDateTime now = KrnNow();
    const std::int32_t never = NeverTimeId.load();
    TkrnTzCache* schedules = krnTzCache.load();
    TkrnObjCh* objects = kc.load();
    const TCustReadGuard guard(fStore);
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      TSelCard c;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        c = SelFields(*card);
      }
      if (c.TZId == never || !filter.Fields(c)) continue;
      if (filter.SkipPaused && PausedByFlag(*this, c)) continue;
      const bool inTime = schedules != nullptr && schedules->IsInTimeZone(now, c.TZId);
      if (Mode == 1 && !(inTime && c.Status != 2)) continue;
      if (Mode == 2 && !(!inTime && c.Status != 0 && c.Status != 3 && c.Status != 7)) continue;
      if (objects == nullptr || !objects->IsOpenedBranchDevice(c.ObjId)) continue;
      if (objects->Get_ObjectByCustIdAndFunc(c.Id, IsArmingLoop, kThread) == nullptr) continue;
      if (!funcCheck(c.Id)) continue;
      WriteCardLine(*ms, card);
      ++lines;
    }
    return 0;
  });
  return lines;
}

std::int32_t TkrnCustsCh::GetCustsByFilterWithTC(std::int32_t Mode, const std::string& RangesFilter,
                                                 const std::string& CategoryFilter,
                                                 const std::string& CheckCustsPause, TKrnMemoryStream* ms,
                                                 const TFuncCheckIds& funcCheck) {
  TkrnObjCh* objects = kc.load();
  if (ms == nullptr || !funcCheck || objects == nullptr) return 0;
  std::int32_t lines = 0;
  Guarded("GetCustsByFilterWithTC", 0, [&] {
    const TSelFilter filter(RangesFilter, CategoryFilter, CheckCustsPause);
    std::set<std::int32_t> panels;
    const auto writeZone = [&](std::int32_t CustId, const auto& Node) {
      PutInt(*ms, CustId);
      PutInt(*ms, Node.id);
      PutText(*ms, Node.GetLABEL_());
      PutText(*ms, Get_Address(CustId, kCardOwner, kObjectAddress));
      PutText(*ms, FirstPhone(CustId));
      ++lines;
    };
    for (std::int32_t pos = 0;; ++pos) {
      PKrnCustRec card = nullptr;
      {
        const TCustReadGuard guard(fStore);
        if (pos >= fStore.Count()) break;
        card = fStore.ById(pos);
      }
      TSelCard c;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        c = SelFields(*card);
      }
      if (c.ObjId <= 0 || !filter.Fields(c)) continue;
      if (filter.SkipPaused && PausedByFlag(*this, c)) continue;
      TKrnConfigTreeNodeRec2 device{};
      if (!objects->Get_ObjectById2(c.ObjId, &device, kThread)) continue;
      if (!KrnObjIsActiveNoFlag3(device.isActive, c.ZoneId > 0) || device.objType != kZoneDeviceType) continue;
      // The panel that owns the card's zones goes out once per selection, after the first
      // zone line of a card.
      const auto writePanel = [&] {
        TKrnConfigTreeNodeRec2 panel = device;
        std::int32_t panelCust = c.Id;
        if (IsDevSubtype700to722(device.objType, device.ObjSubtype, false, false)) {
          if (!objects->Get_ObjectById2(device.parID, &panel, kThread) ||
              !KrnObjIsActiveNoFlag3(panel.isActive, true))
            return;
          panelCust = panel.cust_id;
        } else if (!IsDevSubtypeOutside700(device.objType, device.ObjSubtype)) {
          return;
        }
        if (panels.count(panel.id) != 0 || !funcCheck(panel.id, panel.cust_id)) return;
        panels.insert(panel.id);
        writeZone(panelCust, panel);
      };
      const bool matchZones = objects->Get_ZonesPresent(c.ObjId);
      const bool onlyFirst = matchZones && device.ZONE_ID != c.ZoneId;
      bool written = false;
      PKrnConfigTreeNodeRec2 child = objects->Get_ChildByZoneId(c.ObjId, c.ZoneId, kThread);
      for (bool first = true; child != nullptr; first = false) {
        const TKrnObjNode node = *child;
        if (!first && matchZones && node.ZONE_ID != c.ZoneId) break;
        const bool zoneLoop = node.objType == kLoopType &&
                              (node.ObjSubtype == 4 || node.ObjSubtype == 8 || node.ObjSubtype == 9);
        if (zoneLoop && ModeAcceptsState(Mode, node.State) && funcCheck(node.id, node.cust_id)) {
          writeZone(c.Id, node);
          if (!written) writePanel();
          written = true;
        }
        if (first && onlyFirst) break;
        child = objects->Get_ChildNextBy(c.ObjId, node.id, kThread);
      }
    }
    return 0;
  });
  return lines;
}

std::int32_t TkrnCustsCh::GetCustsByDiapWithTC(std::int32_t RangeId, std::string& ResStr) {
  std::int32_t result = -1;
  Guarded("GetCustsByDiapWithTC", 0, [&] {
    TkrnObjCh* objects = kc.load();
    const TCustReadGuard guard(fStore);
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      std::int32_t id = 0;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        if (card->RangeId != RangeId) continue;
        id = card->ID_CUST;
      }
      const PKrnConfigTreeNodeRec2 obj = objects == nullptr ? nullptr : objects->Get_ObjectByCustId(id, kThread);
      if (obj != nullptr && (!KrnObjIsActive(obj->isActive) || (obj->objType == kLoopType && obj->ObjSubtype == 7)))
        continue;
      if (AppendCardXml(ResStr, id, true)) ++result;
    }
    return 0;
  });
  return result;
}

std::int32_t TkrnCustsCh::GetCustsByListCard(std::string xml, std::string& ResStr, bool FullInfo) {
  std::int32_t result = -1;
  Guarded("GetCustsByListCard", 0, [&] {
    for (std::int32_t id = GetValueFromXMLwithDelete(xml, "CustID", -1); id >= 0;
         id = GetValueFromXMLwithDelete(xml, "CustID", -1)) {
      if (Get_CustById(id) != nullptr && AppendCardXml(ResStr, id, FullInfo)) ++result;
    }
    return 0;
  });
  return result;
}

// An id is read only where all its four bytes lie inside len and inside data.
std::int32_t TkrnCustsCh::GetCustsByListCard(std::span<const std::uint8_t> data, std::int32_t len,
                                             TKrnMemoryStream* ms) {
  if (ms == nullptr) return 0;
  std::int32_t written = 0;
  Guarded("GetCustsByListCard", 0, [&] {
    if (ms->Bytes.size() < kAddressStreamHead) ms->Bytes.resize(kAddressStreamHead);
    ms->Position = kAddressStreamHead;
    if (len < 12) return 0;
    const std::size_t end = std::min(static_cast<std::size_t>(len), data.size());
    for (std::size_t at = kCardListFirstId; at + 4 <= end; at += 4) {
      const std::int32_t id = ReadLe32(data.data() + at);
      if (Get_CustById(id) == nullptr) continue;
      const std::string address = Get_Address(id, kCardOwner, kObjectAddress);
      const std::string phone = FirstPhone(id);
      if (address.empty() && phone.empty()) continue;
      PutInt(*ms, id);
      PutText(*ms, address);
      PutText(*ms, phone);
      ++written;
    }
    return 0;
  });
  return written;
}

bool TkrnCustsCh::GetInfoCustByCustId(std::int32_t CustID, std::string& Addr, std::string& Phone) {
  Addr.clear();
  Phone.clear();
  return Guarded("GetInfoCustByCustId", false, [&] {
    if (Get_CustById(CustID) == nullptr) return false;
    Addr = Get_Address(CustID, kCardOwner, kObjectAddress);
    Phone = FirstPhone(CustID);
    return true;
  });
}

std::int32_t TkrnCustsCh::GetBranchCustsByCustId(std::int32_t ID_CUST, Tabc& CustList, std::int32_t isVekraA,
                                                 const TFuncCheckIds& func) {
  CustList.clear();
  if (ID_CUST <= 0) return -1;
  return Guarded("GetBranchCustsByCustId", std::int32_t{-1}, [&]() -> std::int32_t {
    TkrnObjCh* objects = kc.load();
    std::int32_t zone = -1;
    const std::int32_t number = Get_CustNumById(ID_CUST, zone);
    std::int32_t count = Get_CustIdsByNum(number, CustList, true, true, func);
    if (isVekraA == 605 && Get_CustIdsByNum(number + 1, CustList, true, false, func) != -1)
      count = static_cast<std::int32_t>(CustList.size());
    if (isVekraA == 0 && (zone > 0 || count > 1)) return count;
    if (objects == nullptr) return count;
    const auto add = [&](std::int32_t First, std::int32_t Card) {
      if (func && !func(First, Card)) return;
      if (std::find(CustList.begin(), CustList.end(), Card) != CustList.end()) return;
      CustList.push_back(Card);
      count = count < 0 ? 1 : count + 1;
    };
    const std::int32_t ownObj = Get_ObjIdByCustId(ID_CUST);
    TRangeTableRec ownRoot;
    const bool isRoot = ownObj > 0 && objects->Ranges_GetRangeByRootObjId(ownObj, ownRoot);
    std::int32_t start = number;
    for (std::int32_t pass = 0; pass < 2; ++pass) {
      TRangeTableRec found;
      if (!objects->Ranges_GetRangeByCustNum(start, found)) return count;
      std::int32_t lo = -1;
      std::int32_t hi = -1;
      std::int32_t rootCard = -1;
      if (isRoot) {
        lo = ownRoot.StartNumber;
        hi = ownRoot.StartNumber + ownRoot.width - 1;
      } else if (found.ParentRangeId < 1 && found.CardsPerBranch > 1) {
        lo = (start / found.CardsPerBranch) * found.CardsPerBranch;
        hi = lo + found.CardsPerBranch - 1;
      } else if (found.ParentRangeId >= 1) {
        lo = found.StartNumber;
        hi = found.StartNumber + found.width - 1;
        rootCard = objects->Get_CustIdByObjId(found.RootObjId);
      }
      if (lo >= 0 && hi > 0) {
        if (rootCard > 0) add(found.RootObjId, rootCard);
        for (std::int32_t j = lo; j <= hi; ++j) {
          const std::int32_t card = Get_CustIdByNum(j, -1);
          if (card <= 0 || card == ID_CUST) continue;
          if (isVekraA != 0) {
            if (Get_CustIdsByNum(j, CustList, true, false, func) != -1) count = static_cast<std::int32_t>(CustList.size());
          } else {
            add(j, card);
          }
        }
      }
      if (pass == 1 || !isRoot || ownRoot.id == found.id) break;
      TRangeTableRec next;
      if (!objects->Ranges_GetRangeById(ownRoot.id, next)) break;
      start = next.StartNumber;
    }
    return count;
  });
}

void TkrnCustsCh::GetBranchCustsByObjIdForSKD(std::int32_t ObjId, Tabc& CustList, Tabc& ObjIdList,
                                              const TFuncCheckIds& func) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return;
  Guarded("GetBranchCustsByObjIdForSKD", 0, [&] {
    const auto visit = [&](std::int32_t Obj) {
      const std::int32_t card = objects->Get_CustIdByObjId(Obj);
      if (card < 0) return false;
      if (func && !func(Obj, card)) return true;
      CustList.push_back(card);
      ObjIdList.push_back(Obj);
      return true;
    };
    if (CustList.empty()) visit(ObjId);
    std::vector<std::int32_t> parents{ObjId};
    while (!parents.empty()) {
      const std::int32_t parent = parents.back();
      parents.pop_back();
      const Tabc children = objects->Get_ChildsIdsByObjID(parent, false, kThread);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (visit(*it)) parents.push_back(*it);
    }
    return 0;
  });
}

std::string TkrnCustsCh::GetCustsObjByModeTest(const T2IA& lst, const std::string& RangesFilter,
                                               const std::string& CategoryFilter,
                                               const std::string& CheckCustsPause) {
  std::string result;
  Guarded("GetCustsObjByModeTest", 0, [&] {
    const TSelFilter filter(RangesFilter, CategoryFilter, CheckCustsPause);
    const TCustReadGuard guard(fStore);
    for (const T2IntRec& pair : lst) {
      const std::int32_t pos = pair.I1 < 1 ? -1 : fStore.FindById(pair.I1);
      if (pos < 0) continue;
      const PKrnCustRec card = fStore.ById(pos);
      TSelCard c;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        c = SelFields(*card);
      }
      if (filter.SkipPaused && PausedByDate(*this, c)) continue;
      if (!filter.Fields(c)) continue;
      if (!result.empty()) result += ", ";
      result += std::to_string(pair.I0);
    }
    return 0;
  });
  return result;
}

std::int32_t TkrnCustsCh::GetRTCustsForArmedChecking(Tabc* RTArmedList) {
  TkrnObjCh* objects = kc.load();
  if (RTArmedList == nullptr || objects == nullptr) return 0;
  std::int32_t written = 0;
  Guarded("GetRTCustsForArmedChecking", 0, [&] {
    const TCustReadGuard guard(fStore);
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      TSelCard c;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        c = SelFields(*card);
      }
      if (c.ObjId <= 0 || c.RangeId <= 0 || c.ZoneId <= 0) continue;
      TKrnConfigTreeNodeRec2 node{};
      std::int32_t channels = 0;
      if (!objects->Get_ObjectById2(c.ObjId, &node, kThread) ||
          !IsDevSubtypeNoChannels(node.objType, node.ObjSubtype, channels))
        continue;
      RTArmedList->push_back(c.Id);
      ++written;
    }
    return 0;
  });
  return written;
}

std::int32_t TkrnCustsCh::GetCustsForDO_Checking(Tabc* DO_CheckList) {
  TkrnObjCh* objects = kc.load();
  if (DO_CheckList == nullptr || objects == nullptr) return 0;
  std::int32_t written = 0;
  Guarded("GetCustsForDO_Checking", 0, [&] {
    for (const std::int32_t id : objects->Get_ObjectsIdsByTypeSubType(kLoopType, 14, kThread)) {
      TKrnConfigTreeNodeRec2 node{};
      if (!objects->Get_ObjectById2(id, &node, kThread) || node.State != 2 || node.state_hw != 2) continue;
      // A copy: the packed node's field may sit unaligned.
      const std::int32_t custId = node.cust_id;
      DO_CheckList->push_back(custId);
      ++written;
    }
    return 0;
  });
  return written;
}

T2IA TkrnCustsCh::Get_AllCust_ByIdsTZ(const Tabc& listTZ) {
  T2IA result;
  Guarded("Get_AllCust_ByIdsTZ", 0, [&] {
    const TCustReadGuard guard(fStore);
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      std::int32_t id = 0;
      std::int32_t zone = 0;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        id = card->ID_CUST;
        zone = card->Time_Zone_Id;
      }
      const auto at = std::find(listTZ.begin(), listTZ.end(), zone);
      if (at != listTZ.end()) result.push_back({id, static_cast<std::int32_t>(at - listTZ.begin())});
    }
    return 0;
  });
  return result;
}

std::string TkrnCustsCh::GetMemInfo(std::int64_t& TotalInUse) {
  return Guarded("GetMemInfo", std::string(), [&] {
    std::int64_t texts = 0;
    std::int32_t cards = 0;
    std::int32_t pages = 0;
    {
      const TCustReadGuard guard(fStore);
      cards = fStore.Count();
      pages = fStore.PageNo() + 1;
      for (std::int32_t pos = 0; pos < cards; ++pos) {
        const PKrnCustRec card = fStore.ById(pos);
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        const TKrnCustRecExt& ext = card->AnotherCust_Ext;
        for (const TCustText* text : {&ext.ObjHardware, &ext.Otkaz, &ext.CustObjRoute, &ext.CustDescription})
          texts += static_cast<std::int64_t>(Utf8CharCount(CustTextOf(*text)));
      }
    }
    const std::lock_guard sideGuard(fCs);
    const std::int64_t cardMem = static_cast<std::int64_t>(pages) * kKrnCustRecSize * kCustPageSlots + 7864320 + texts;
    const std::int64_t groupMem = static_cast<std::int64_t>(fSCGM.Capacity()) * 8 + static_cast<std::int64_t>(fSCG.Capacity()) * 109;
    const std::int64_t addressMem = static_cast<std::int64_t>(fAddresses.Capacity()) * 124;
    const std::int64_t dogMem = static_cast<std::int64_t>(fDogs.Capacity()) * 96;
    TotalInUse += cardMem + groupMem + addressMem + dogMem;
    return Format("Карточки: %d из %d, страницы: %d из %d, всего памяти %d\r\n", cards, kCustMaxCards, pages,
                  kCustMaxPages, cardMem) +
           Format("Группы карточек: %d из %d, члены групп: %d из %d, всего памяти %d\r\n", fSCG.Count, kCustMaxCards,
                  fSCGM.Count, kCustMaxCards, groupMem) +
           Format("Адреса: %d из %d, всего памяти %d\r\n", fAddresses.Count, kCustMaxCards, addressMem) +
           Format("Договора: %d из %d, всего памяти %d\r\n", fDogs.Count, kCustMaxCards, dogMem);
  });
}

void TkrnCustsCh::WriteCardLine(TKrnMemoryStream& Ms, PKrnCustRec Card) {
  std::int32_t id = 0;
  std::string name;
  {
    const std::lock_guard cardGuard(fStore.CardMutex(Card));
    id = Card->ID_CUST;
    name = Card->GetCustName();
  }
  TkrnObjCh* objects = kc.load();
  PutInt(Ms, id);
  PutInt(Ms, objects == nullptr ? -1 : objects->Get_ObjIdByCustId(id, kThread));
  PutText(Ms, name);
  PutText(Ms, Get_Address(id, kCardOwner, kObjectAddress));
  PutText(Ms, FirstPhone(id));
}

// The texts are escaped: an address holding "<" must not break the client's document.
bool TkrnCustsCh::AppendCardXml(std::string& ResStr, std::int32_t CustId, bool FullInfo) {
  const std::string address = Get_Address(CustId, kCardOwner, kObjectAddress);
  const std::string phone = FirstPhone(CustId);
  if (address.empty() && phone.empty()) return false;
  if (FullInfo) ResStr += "<Cust><Id_Cust>" + std::to_string(CustId) + "</Id_Cust>";
  ResStr += "<Cust_Address>" + XMLEscapeAngles(address) + "</Cust_Address><Cust_Phone>" + XMLEscapeAngles(phone) +
            "</Cust_Phone>";
  if (FullInfo) ResStr += "</Cust>";
  return true;
}

}  // namespace qardoa::krn
