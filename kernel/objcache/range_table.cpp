#include "kernel/objcache/range_table.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/le_stream.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/tree_records.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kConnServerType = 156;
constexpr std::int32_t kConnServerSubtype = 34;

bool MatchRoot(const TRangeTableRec& R, std::int32_t RootObjId) { return R.RootObjId == RootObjId; }
bool MatchNumber(const TRangeTableRec& R, std::int32_t CustNum) { return RangeCovers(R, CustNum); }

void AppendOnce(Tabc& List, std::int32_t Id) {
  if (std::find(List.begin(), List.end(), Id) == List.end()) List.push_back(Id);
}

// The kinds whose children carry their ranges.
bool WalksChildren(std::int32_t Type, std::int32_t Subtype) {
  if (IsControllerSubtype(Type, Subtype) || IsTrackerSubtype8to14(Type, Subtype)) return true;
  switch (Type) {
    case 154: case 155: case 160: case 163: case 164: case 165: case 170: case 172: case 176:
      return true;
    default:
      return false;
  }
}

std::int32_t IdOf(PKrnConfigTreeNodeRec2 Node) { return Node == nullptr ? -1 : Node->id; }

}  // namespace

std::int64_t RangeLastNumber(const TRangeTableRec& R) noexcept {
  return R.width == 29 ? std::int64_t{R.StartNumber} + 29 : std::int64_t{R.StartNumber} + R.width - 1;
}

bool RangeCovers(const TRangeTableRec& R, std::int32_t CustNum) noexcept {
  return CustNum >= R.StartNumber && CustNum <= RangeLastNumber(R);
}

TObjRanges::TObjRanges(TkrnObjCh& Cache) : fCache(Cache) {
  fRanges.reserve(kRangesInitialCapacity);
  fRangeCapacity = kRangesInitialCapacity;
}

std::int32_t TObjRanges::FindIndex(std::int32_t RangeId) const {
  const auto at = std::lower_bound(fRanges.begin(), fRanges.end(), RangeId,
                                   [](const TRangeTableRec& R, std::int32_t Id) { return R.id < Id; });
  if (at == fRanges.end() || at->id != RangeId) return -1;
  return static_cast<std::int32_t>(at - fRanges.begin());
}

bool TObjRanges::Ranges_AddRange(std::int32_t fID, std::int32_t RootObjId, std::int32_t ParentRangeId,
                                 std::int32_t PrimaryRootId, std::int32_t StartNumber, std::int32_t width,
                                 std::int32_t CardsPerBranch, const std::string& RangeLabel) {
  LogTMRSWSWriting("fRangesSynchro", 2, 0);
  bool stored = false;
  try {
    TRangeTableRec rec;
    rec.id = fID;
    rec.RootObjId = RootObjId;
    rec.ParentRangeId = ParentRangeId;
    rec.PrimaryRootId = PrimaryRootId;
    rec.StartNumber = StartNumber;
    rec.width = width;
    rec.CardsPerBranch = static_cast<std::int16_t>(CardsPerBranch);
    rec.RangeLabel = RangeLabel;
    const SyncWriteGuard guard(fRangesSynchro);
    if (fRangeCount >= fRangeCapacity - 1) {
      fRangeCapacity += kRangesGrowStep;
      fRanges.reserve(static_cast<std::size_t>(fRangeCapacity));
    }
    const auto at = std::lower_bound(fRanges.begin(), fRanges.end(), fID,
                                     [](const TRangeTableRec& R, std::int32_t Id) { return R.id < Id; });
    // The replaced range's label goes with it.
    if (at != fRanges.end() && at->id == fID) {
      *at = std::move(rec);
    } else {
      fRanges.insert(at, std::move(rec));
    }
    fRangeCount = static_cast<std::int32_t>(fRanges.size());
    stored = true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.ranges_i_AddRange", e.what());
  }
  ++fRangeVersion;
  LogTMRSWSWriting("fRangesSynchro", 2, 1);
  return stored;
}

bool TObjRanges::Ranges_DeleteRange(std::int32_t RangeId) {
  LogTMRSWSWriting("fRangesSynchro", 3, 0);
  bool removed = false;
  try {
    const SyncWriteGuard guard(fRangesSynchro);
    const std::int32_t at = FindIndex(RangeId);
    if (at >= 0) {
      fRanges.erase(fRanges.begin() + at);
      fRangeCount = static_cast<std::int32_t>(fRanges.size());
      removed = true;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Ranges_DeleteRange", e.what());
  }
  ++fRangeVersion;
  LogTMRSWSWriting("fRangesSynchro", 3, 1);
  return removed;
}

void TObjRanges::Ranges_ClearAllRanges() {
  LogTMRSWSWriting("fRangesSynchro", 21, 0);
  try {
    const SyncWriteGuard guard(fRangesSynchro);
    fRanges.clear();
    fRangeCount = 0;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Ranges_ClearAllRanges", e.what());
  }
  LogTMRSWSWriting("fRangesSynchro", 21, 1);
}

bool TObjRanges::Ranges_GetRangeById(std::int32_t RangeId, TRangeTableRec& RTR) {
  RTR = TRangeTableRec{};
  try {
    const SyncReadGuard guard(fRangesSynchro);
    const std::int32_t at = FindIndex(RangeId);
    if (at < 0) return false;
    RTR = fRanges[static_cast<std::size_t>(at)];
    return true;
  } catch (const std::exception& e) {
    RTR = TRangeTableRec{};
    KrnLogError("TkrnObjCh.Ranges_GetRangeById", e.what());
    return false;
  }
}

bool TObjRanges::FindFirst(TRangeTableRec& RTR, const char* Where,
                           bool (*Match)(const TRangeTableRec&, std::int32_t), std::int32_t Key) {
  RTR = TRangeTableRec{};
  try {
    const SyncReadGuard guard(fRangesSynchro);
    for (const TRangeTableRec& r : fRanges) {
      if (!Match(r, Key)) continue;
      RTR = r;
      return true;
    }
  } catch (const std::exception& e) {
    RTR = TRangeTableRec{};
    KrnLogError(Where, e.what());
  }
  return false;
}

bool TObjRanges::Ranges_GetRangeByRootObjId(std::int32_t RootObjId, TRangeTableRec& RTR) {
  return FindFirst(RTR, "TkrnObjCh.Ranges_GetRangeByRootObjId", &MatchRoot, RootObjId);
}

bool TObjRanges::Ranges_GetRangeByCustNum(std::int32_t CustNum, TRangeTableRec& RTR) {
  return FindFirst(RTR, "TkrnObjCh.Ranges_GetRangeByCustNum", &MatchNumber, CustNum);
}

bool TObjRanges::Ranges_GetRangeBranchWidthByCustNum(std::int32_t CustNum, std::int32_t& BranchWidth) {
  BranchWidth = 0;
  TRangeTableRec range;
  if (!FindFirst(range, "TkrnObjCh.Ranges_GetRangeBranchWidthByCustNum", &MatchNumber, CustNum)) return false;
  BranchWidth = range.CardsPerBranch;
  return true;
}

bool TObjRanges::Ranges_GetSubRangesByParentRangeId(std::int32_t RangeId, Tabc& SRL) {
  SRL.clear();
  try {
    const SyncReadGuard guard(fRangesSynchro);
    for (const TRangeTableRec& r : fRanges) {
      if (r.ParentRangeId == RangeId) SRL.push_back(r.id);
    }
  } catch (const std::exception& e) {
    SRL.clear();
    KrnLogError("TkrnObjCh.Ranges_GetSubRangesByParentRangeId", e.what());
  }
  return !SRL.empty();
}

void TObjRanges::AppendWithSubRanges(std::int32_t RangeId, Tabc& RangeList) {
  AppendOnce(RangeList, RangeId);
  Tabc subRanges;
  Ranges_GetSubRangesByParentRangeId(RangeId, subRanges);
  for (const std::int32_t id : subRanges) AppendOnce(RangeList, id);
}

bool TObjRanges::Ranges_GetDependentRangeList(std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode) {
  try {
    std::vector<std::int32_t> visited;
    DependentRanges(DevId, RangeList, Mode, 0, visited);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Ranges_GetDependentRangeList", e.what());
  }
  return !RangeList.empty();
}

void TObjRanges::DependentRanges(std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode, std::int32_t Level,
                                 std::vector<std::int32_t>& Visited) {
  Mode = 0;
  // A cycle or an overly deep branch from the database must not recurse without end.
  if (Level >= kTreeWalkMaxLevels || std::find(Visited.begin(), Visited.end(), DevId) != Visited.end()) {
    fCache.CycleLog().Report("TkrnObjCh.Ranges_GetDependentRangeList", DevId, Level < kTreeWalkMaxLevels);
    return;
  }
  Visited.push_back(DevId);
  TKrnConfigTreeNodeRec2 dev;
  if (!fCache.Get_ObjectById2(DevId, &dev, "")) return;
  const std::int32_t type = dev.objType;
  const std::int32_t subtype = dev.ObjSubtype;
  TkrnCustsCh* custs = kcusts.load();

  if (type == kConnServerType && subtype == kConnServerSubtype) {
    for (const std::int32_t port : fCache.Get_ChildsIdsByObjID(DevId, false, "")) {
      TKrnConfigTreeNodeRec2 p;
      if (!fCache.Get_ObjectById2(port, &p, "") || p.objType != kConnServerType ||
          (p.ObjSubtype != 35 && p.ObjSubtype != 36)) {
        continue;
      }
      for (const std::int32_t devId : fCache.GetLinks_GetDevListForConnServPort(port)) {
        TKrnConfigTreeNodeRec2 v;
        if (!fCache.Get_ObjectById2(devId, &v, "") || v.cust_id <= 0 || custs == nullptr) continue;
        std::int32_t zone = 0;
        const std::int32_t number = custs->Get_CustNumById(v.cust_id, zone);
        TRangeTableRec range;
        if (Ranges_GetRangeByCustNum(number, range)) AppendWithSubRanges(range.id, RangeList);
      }
    }
    return;
  }
  if (type == 157 && subtype == 700) {
    Mode = 1;
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t low = -1;
    std::int32_t high = -1;
    bool counted = false;
    for (const std::int32_t childId : fCache.Get_ChildsIdsByObjID(DevId, false, "")) {
      TKrnConfigTreeNodeRec2 child;
      if (!fCache.Get_ObjectById2(childId, &child, "") || child.cust_id <= 0 || custs == nullptr) continue;
      std::int32_t zone = 0;
      const std::int32_t number = custs->Get_CustNumById(child.cust_id, zone);
      if (number <= 0) continue;
      if (!counted) {
        counted = true;
        first = last = number;
        low = high = zone;
      } else if (number == first && zone > 0) {
        low = std::min(low, zone);
        high = std::max(high, zone);
      }
    }
    RangeList = {first, low, last, high};
    return;
  }
  if (type == 168 && subtype == 2) {
    for (const std::int32_t base : fCache.GetLinks_GetGSMBasesForGsmTerm(DevId)) {
      TRangeTableRec range;
      if (Ranges_GetRangeByRootObjId(base, range)) RangeList.push_back(range.id);
    }
    return;
  }
  const bool walk = WalksChildren(type, subtype);
  const bool ownRange = IsControllerSubtype(type, subtype) || (type == kConnServerType && !walk);
  if (ownRange) {
    TRangeTableRec range;
    if (Ranges_GetRangeByRootObjId(DevId, range)) AppendWithSubRanges(range.id, RangeList);
  }
  if (!walk) return;
  for (const std::int32_t childId : fCache.Get_ChildsIdsByObjID(DevId, false, "")) {
    std::int32_t childMode = 0;
    DependentRanges(childId, RangeList, childMode, Level + 1, Visited);
    Mode = childMode;
  }
}

TObjRanges::TStations TObjRanges::StationsOf(const TRangeTableRec& R, bool ForList) {
  TStations s;
  const PKrnConfigTreeNodeRec2 root = fCache.Get_ObjectById(R.RootObjId, "");
  if (root == nullptr) return s;
  const PKrnConfigTreeNodeRec2 parent = fCache.Get_ObjectById(root->parID, "");
  if (parent == nullptr) return s;
  const std::int32_t rootId = root->id;
  const std::int32_t parentId = parent->id;
  const std::int32_t pType = parent->objType;
  const std::int32_t pSub = parent->ObjSubtype;
  auto up = [&](std::int32_t Type) { return IdOf(fCache.Get_ForerunnerByType(rootId, Type, "")); };
  auto up7 = [&] { return IdOf(fCache.Get_ForerunnerByTypeSubtype(rootId, 159, 7, "")); };
  if (pType == 170) {
    s.SbsId = up(164);
    if (s.SbsId < 0) s.SbsId = up7();
    s.BsId = up(154);
    s.OkId = up(155);
    return s;
  }
  if (pType == 159 && pSub == 5) {
    s.BsId = s.OkId = parentId;
    const PKrnConfigTreeNodeRec2 q = fCache.Get_ObjectById(parent->parID, "");
    if (q == nullptr) return s;
    s.SbsId = q->objType == 159 ? q->id : IdOf(fCache.Get_ForerunnerByType(q->parID, 164, ""));
    return s;
  }
  if ((pType == 159 && pSub == 7) || (ForList && pType == kConnServerType && pSub == kConnServerSubtype)) {
    s.SbsId = s.BsId = s.OkId = parentId;
    return s;
  }
  if (pType == 160) {
    s.SbsId = s.BsId = s.OkId = rootId;
    return s;
  }
  const std::int32_t sbs = up(164);
  if (sbs >= 0) {
    s.SbsId = sbs;
    s.BsId = up(154);
    s.OkId = up(155);
    return s;
  }
  s.SbsId = s.BsId = s.OkId = up7();
  return s;
}

TObjRanges::TStations TObjRanges::Ranges_GetStationsByRoot(std::int32_t RootObjId) {
  TRangeTableRec r{};
  r.RootObjId = RootObjId;
  return StationsOf(r, false);
}

std::string TObjRanges::Ranges_GetRangesDataAsXML2() {
  std::string xml = "<Ranges_V2>";
  try {
    const SyncReadGuard guard(fRangesSynchro);
    for (const TRangeTableRec& r : fRanges) {
      const TStations s = StationsOf(r, false);
      xml += Format("<range id='%d' rootid='%d' parentrange='%d'>", r.id, r.RootObjId, r.ParentRangeId);
      xml += s.SbsId >= 0 ? "<sbs_id>" + std::to_string(s.SbsId) + "</sbs_id>" : std::string("<sbs_id/>");
      xml += s.BsId >= 0 ? "<bs_id>" + std::to_string(s.BsId) + "</bs_id>" : std::string("<bs_id/>");
      xml += s.OkId >= 0 ? "<ok_id>" + std::to_string(s.OkId) + "</ok_id>" : std::string("<ok_id></ok_id>");
      xml += "<name>" + XMLEscapeAngles(fCache.Get_LabelByObjId(r.RootObjId)) + "</name>";
      xml += Format("<range_starts>%d</range_starts><range_width>%d</range_width>", r.StartNumber, r.width);
      xml += "</range>";
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Ranges_GetRangesDataAsXML2", e.what());
    return xml;
  }
  return xml + "</Ranges_V2>";
}

std::string TObjRanges::Ranges_GetXmlRangesList() {
  std::string xml = "<Ranges>";
  try {
    const SyncReadGuard guard(fRangesSynchro);
    auto label = [&](std::int32_t Id) {
      const PKrnConfigTreeNodeRec2 node = Id >= 0 ? fCache.Get_ObjectById(Id, "") : nullptr;
      return node == nullptr ? std::string() : XMLEscapeAngles(node->GetLABEL_());
    };
    for (const TRangeTableRec& r : fRanges) {
      const TStations s = StationsOf(r, true);
      xml += Format("<range id ='%d' rootid ='%d' parentrange='%d'>", r.id, r.RootObjId, r.ParentRangeId);
      xml += s.SbsId >= 0 ? "<sbs>" + label(s.SbsId) + "</sbs>" : std::string("<sbs/>");
      xml += s.BsId >= 0 ? "<bs>" + label(s.BsId) + "</bs>" : std::string("<bs/>");
      xml += "<ok>" + label(s.OkId) + "</ok>";
      xml += "<name>" + XMLEscapeAngles(fCache.Get_LabelByObjId(r.RootObjId)) + "</name>";
      char numbers[48];
      std::snprintf(numbers, sizeof(numbers), "%.06lld-%.06lld", static_cast<long long>(r.StartNumber),
                    static_cast<long long>(RangeLastNumber(r)));
      xml += std::string("<Диапазон>") + numbers + "</Диапазон>";
      xml += "</range>";
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Ranges_GetXmlRangesList", e.what());
    return xml;
  }
  return xml + "</Ranges>";
}

void TObjRanges::Ranges_PutRangesData2MS(std::vector<std::uint8_t>& ms) {
  try {
    const SyncReadGuard guard(fRangesSynchro);
    ms.reserve(ms.size() + fRanges.size() * kRangeStreamRecSize);
    for (const TRangeTableRec& r : fRanges) {
      const TStations s = StationsOf(r, false);
      TRangeRecord rec{};
      const PKrnConfigTreeNodeRec2 root = fCache.Get_ObjectById(r.RootObjId, "");
      const PKrnConfigTreeNodeRec2 parent = root == nullptr ? nullptr : fCache.Get_ObjectById(root->parID, "");
      rec.Setname(parent == nullptr ? std::string() : parent->GetLABEL_());
      for (const std::int32_t v : {r.id, r.ParentRangeId, r.PrimaryRootId, s.OkId, s.BsId, s.SbsId}) AppendLe32(ms, v);
      ms.insert(ms.end(), rec.fname.Bytes.begin(), rec.fname.Bytes.end());
      for (const std::int32_t v : {r.StartNumber, r.width, r.RootObjId}) AppendLe32(ms, v);
      ms.push_back(0);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Ranges_PutRangesData2MS", e.what());
  }
}

std::int32_t TObjRanges::Ranges_Count() {
  const SyncReadGuard guard(fRangesSynchro);
  return static_cast<std::int32_t>(fRanges.size());
}

std::int32_t TObjRanges::Ranges_MaxWidth() {
  const SyncReadGuard guard(fRangesSynchro);
  std::int32_t widest = 0;
  for (const TRangeTableRec& r : fRanges) widest = std::max(widest, r.width);
  return widest;
}

}  // namespace qardoa::krn
