#include "kernel/objcache/tree_queries.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <optional>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/zorvi_panels.h"

namespace qardoa::krn {
namespace {


constexpr std::int32_t kTreeLoopType = 162;
constexpr std::int32_t kTreeDeviceType = 157;
constexpr std::int32_t kTreeZoneGroupType = 185;

std::string TreePlace(std::string_view Name) { return "TkrnObjCh." + std::string(Name); }

template <class TResult, class TBody>
TResult TreeGuarded(std::string_view Name, TResult NotFound, TBody Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(TreePlace(Name), e.what());
    return NotFound;
  }
}

}  // namespace

Tabc ValuesByLA(std::vector<std::pair<std::int32_t, std::int32_t>>& Pairs) {
  std::stable_sort(Pairs.begin(), Pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Tabc values;
  values.reserve(Pairs.size());
  for (const auto& pair : Pairs) values.push_back(pair.second);
  return values;
}

TObjNodeStore& TObjTreeQueries::Store() { return fCache.Store(); }

template <class TVisit>
void TObjTreeQueries::ForEachChild(std::int32_t ObjId, TVisit Visit) {
  // No id names the roots: their parID of 0 means none.
  if (ObjId <= 0 && ObjId != -112) return;
  TObjNodeStore& store = Store();
  std::int32_t pos = store.ObjIdx_FindFirstByParId(ObjId);
  if (pos < 0) return;
  for (; pos < store.Count(); ++pos) {
    const PKrnConfigTreeNodeRec2 child = store.ByParent(pos);
    if (child->parID != ObjId || !Visit(child)) return;
  }
}

std::int32_t TObjTreeQueries::Get_ChildCount(std::int32_t ObjId, std::string_view ThreadName) {
  return TreeGuarded("Get_ChildCount", 0, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildCount", "Id", ObjId);
    const TObjReadGuard guard(Store());
    std::int32_t count = 0;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2) { return ++count, true; });
    return count;
  });
}

std::int32_t TObjTreeQueries::Get_ChildCountByTypeSubtype(std::int32_t ObjId, std::int32_t ChildType,
                                                          std::int32_t ChildSubtype,
                                                          std::string_view ThreadName) {
  return TreeGuarded("Get_ChildCountByTypeSubtype", 0, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildCountByTypeSubtype", "Id", ObjId);
    const TObjReadGuard guard(Store());
    std::int32_t count = 0;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (child->objType == ChildType && (ChildSubtype < 0 || child->ObjSubtype == ChildSubtype)) {
        ++count;
      }
      return true;
    });
    return count;
  });
}

std::int32_t TObjTreeQueries::Get_ChildByLa(std::int32_t ObjId, std::int32_t LA,
                                            std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByLa", -1, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildByLa", "Id", ObjId);
    const TObjReadGuard guard(Store());
    std::int32_t found = -1;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (LA != -2 && child->LA != LA) return true;
      found = child->id;
      return false;
    });
    return found;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByLa2(std::int32_t ObjId, std::int32_t LA,
                                                       std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByLa2", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildByLa2", "Id", ObjId);
    const TObjReadGuard guard(Store());
    PKrnConfigTreeNodeRec2 found = nullptr;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (child->LA != LA) return true;
      found = child;
      return false;
    });
    return found;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildBySiblIdx(std::int32_t ObjId, std::int32_t SiblIdx,
                                                           std::int32_t FirstIdx,
                                                           std::string_view ThreadName) {
  return TreeGuarded("Get_ChildBySiblIdx", PKrnConfigTreeNodeRec2{nullptr},
                     [&]() -> PKrnConfigTreeNodeRec2 {
    const TObjIdxTrace trace(ThreadName, "Get_ChildBySiblIdx", "Id", ObjId);
    const TObjReadGuard guard(Store());
    bool any = false;
    std::int32_t least = -1;
    std::int32_t most = -1;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      any = true;
      if (least < 0 || least > child->LA) least = child->LA;
      if (child->LA > most) most = child->LA;
      return true;
    });
    if (!any || least < 0) return nullptr;
    // 32-bit arithmetic, as the addresses are.
    const auto target = static_cast<std::int32_t>(static_cast<std::uint32_t>(SiblIdx) +
                                                  static_cast<std::uint32_t>(least) -
                                                  static_cast<std::uint32_t>(FirstIdx));
    if (target < least || target > most) return nullptr;
    PKrnConfigTreeNodeRec2 found = nullptr;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (child->LA != target) return true;
      found = child;
      return false;
    });
    return found;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByExtModAdr(std::int32_t ObjId, std::int32_t EMA,
                                                             std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByExtModAdr", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildByExtModAdr", "Id", ObjId);
    const TObjReadGuard guard(Store());
    PKrnConfigTreeNodeRec2 found = nullptr;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (child->objType != kTreeDeviceType || IsAccountNode(child->objType, child->ObjSubtype) ||
          child->ObjInfo.LayoutA.ExtModuleAdr != EMA) {
        return true;
      }
      found = child;
      return false;
    });
    return found;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByZoneId(std::int32_t ObjId, std::int32_t ZoneId,
                                                          std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByZoneId", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildByZoneId", "Id", ObjId);
    const TObjReadGuard guard(Store());
    PKrnConfigTreeNodeRec2 found = nullptr;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (ZoneId > 0 && child->ZONE_ID != ZoneId) return true;
      found = child;
      return false;
    });
    return found;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildNextBy(std::int32_t ObjId, std::int32_t CurChildId,
                                                        std::string_view ThreadName) {
  return TreeGuarded("Get_ChildNextBy", PKrnConfigTreeNodeRec2{nullptr},
                     [&]() -> PKrnConfigTreeNodeRec2 {
    const TObjIdxTrace trace(ThreadName, "Get_ChildNextBy", "Id", ObjId);
    TObjNodeStore& store = Store();
    const TObjReadGuard guard(store);
    const std::int32_t pos = store.ObjIdx_FindByParIdAndId(ObjId, CurChildId);
    if (pos < 0 || pos + 1 >= store.Count()) return nullptr;
    const PKrnConfigTreeNodeRec2 next = store.ByParent(pos + 1);
    return next->parID == ObjId ? next : nullptr;
  });
}

template <class TMatch>
PKrnConfigTreeNodeRec2 TObjTreeQueries::LowestLAMatch(std::int32_t ObjId, std::string_view Name,
                                                      std::string_view ThreadName, TMatch Match) {
  return TreeGuarded(Name, PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, Name, "Id", ObjId);
    const TObjReadGuard guard(Store());
    PKrnConfigTreeNodeRec2 best = nullptr;
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      // Only a strictly smaller address replaces the choice: ties go to the lowest id.
      if (Match(child) && (best == nullptr || child->LA < best->LA)) best = child;
      return true;
    });
    return best;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_LowestLAChild(std::int32_t ObjId, std::int32_t ChildType,
                                                          std::int32_t ChildSubtype,
                                                          std::string_view ThreadName) {
  return LowestLAMatch(ObjId, "Get_LowestLAChild", ThreadName, [&](PKrnConfigTreeNodeRec2 child) {
    return child->LA != INT_MAX && (ChildType < 0 || child->objType == ChildType) &&
           (ChildSubtype < 0 || child->ObjSubtype == ChildSubtype);
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_FirstChildByType(std::int32_t ObjId, std::int32_t ChildType,
                                                             std::int32_t SubType,
                                                             std::string_view ThreadName) {
  return LowestLAMatch(ObjId, "Get_FirstChildByType", ThreadName, [&](PKrnConfigTreeNodeRec2 child) {
    return child->objType == ChildType && (SubType < 0 || child->ObjSubtype == SubType);
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_FirstEnabledShleif(std::int32_t ObjId, bool ifNotRele,
                                                               std::string_view ThreadName) {
  return LowestLAMatch(ObjId, "Get_FirstEnabledShleif", ThreadName, [&](PKrnConfigTreeNodeRec2 child) {
    return IsType162Active(child->objType, child->ObjSubtype, ifNotRele);
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByLaAndType(std::int32_t ObjId, std::int32_t LA,
                                                             std::int32_t TYPE_,
                                                             std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByLaAndType", PKrnConfigTreeNodeRec2{nullptr},
                     [&]() -> PKrnConfigTreeNodeRec2 {
    for (const std::int32_t id : Get_ChildsIdsByObjID(ObjId, false, ThreadName)) {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, ThreadName);
      if (node != nullptr && (LA < 0 || node->LA == LA) && node->objType == TYPE_) return node;
    }
    return nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByRemotePortAndTypeSubtype(
    std::int32_t ObjId, std::int32_t RemotePort, std::int32_t TYPE_, std::int32_t subtype_,
    std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByRemotePortAndTypeSubtype", PKrnConfigTreeNodeRec2{nullptr},
                     [&]() -> PKrnConfigTreeNodeRec2 {
    for (const std::int32_t id : Get_ChildsIdsByObjID(ObjId, false, ThreadName)) {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, ThreadName);
      if (node != nullptr && node->ObjInfo.GetRemotePort() == RemotePort &&
          node->objType == TYPE_ && node->ObjSubtype == subtype_) {
        return node;
      }
    }
    return nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByTypeWithMaxLA(std::int32_t ObjId, std::int32_t TYPE_,
                                                                 std::int32_t subtype_,
                                                                 std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByTypeWithMaxLA", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const Tabc ids = Get_ChildsIdsByObjID(ObjId, false, ThreadName);
    PKrnConfigTreeNodeRec2 best = nullptr;
    std::int32_t bestLA = -1;
    // From the last id to the first: ties go to the highest id.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(*it, ThreadName);
      if (node == nullptr || node->objType != TYPE_) continue;
      if (subtype_ >= 0 && node->ObjSubtype != subtype_) continue;
      if (node->LA > bestLA) {
        bestLA = node->LA;
        best = node;
      }
    }
    return best;
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_FirstChild(std::int32_t ObjId, std::string_view ThreadName) {
  return TreeGuarded("Get_FirstChild", PKrnConfigTreeNodeRec2{nullptr}, [&]() -> PKrnConfigTreeNodeRec2 {
    const Tabc ids = Get_ChildsIdsByObjID(ObjId, true, ThreadName);
    return ids.empty() ? nullptr : fCache.Get_ObjectById(ids.front(), ThreadName);
  });
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::ChildByTypeBelow(std::int32_t ObjId, std::int32_t ChildType,
                                                         std::int32_t SubType,
                                                         std::string_view ThreadName,
                                                         TTreeWalkGuard& Guard) {
  for (const std::int32_t id : Get_ChildsIdsByObjID(ObjId, true, ThreadName)) {
    if (!Guard.Enter(id)) return nullptr;
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, ThreadName);
    if (node != nullptr && node->objType == ChildType && node->ObjSubtype == SubType) return node;
    const PKrnConfigTreeNodeRec2 below = ChildByTypeBelow(id, ChildType, SubType, ThreadName, Guard);
    if (below != nullptr || Guard.Broken()) return below;
    Guard.Leave();
  }
  return nullptr;
}

PKrnConfigTreeNodeRec2 TObjTreeQueries::Get_ChildByType(std::int32_t ObjId, std::int32_t ChildType,
                                                        std::int32_t SubType,
                                                        std::string_view ThreadName) {
  return TreeGuarded("Get_ChildByType", PKrnConfigTreeNodeRec2{nullptr}, [&]() -> PKrnConfigTreeNodeRec2 {
    TTreeWalkGuard walk(fCache.CycleLog(), TreePlace("Get_ChildByType"));
    if (!walk.Enter(ObjId)) return nullptr;
    const PKrnConfigTreeNodeRec2 found = ChildByTypeBelow(ObjId, ChildType, SubType, ThreadName, walk);
    return walk.Broken() ? nullptr : found;
  });
}

Tabc TObjTreeQueries::Get_iChildsIdsByObjID(std::int32_t ObjId, bool DoSortByLA) {
  Tabc ids;
  TLaPairs pairs;
  try {
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (DoSortByLA) {
        pairs.emplace_back(child->LA, child->id);
      } else {
        ids.push_back(child->id);
      }
      return true;
    });
    if (DoSortByLA) ids = ValuesByLA(pairs);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ChildsIdsByObjID", e.what());
  }
  return ids;
}

Tabc TObjTreeQueries::CollectChildren(std::int32_t ObjId, bool DoSortByLA, bool SortOnlyUnordered,
                                      std::string_view Name, std::string_view ThreadName,
                                      bool UseSync, const TGetChildsFunc& Accept) {
  return TreeGuarded(Name, Tabc{}, [&] {
    TLaPairs pairs;
    {
      const TObjIdxTrace trace(ThreadName, Name, "Id", ObjId);
      std::optional<TObjReadGuard> guard;
      if (UseSync) guard.emplace(Store());
      ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
        if (Accept(child->objType, child->ObjSubtype)) pairs.emplace_back(child->LA, child->id);
        return true;
      });
    }
    const bool rising = std::adjacent_find(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
                          return a.first >= b.first;
                        }) == pairs.end();
    if (DoSortByLA && !(SortOnlyUnordered && rising)) return ValuesByLA(pairs);
    Tabc ids;
    ids.reserve(pairs.size());
    for (const auto& pair : pairs) ids.push_back(pair.second);
    return ids;
  });
}

Tabc TObjTreeQueries::Get_ChildsIdsByObjID(std::int32_t ObjId, bool DoSortByLA,
                                           std::string_view ThreadName) {
  return CollectChildren(ObjId, DoSortByLA, false, "Get_ChildsIdsByObjID", ThreadName, true,
                         [](std::int32_t, std::int32_t) { return true; });
}

Tabc TObjTreeQueries::Get_ChildsIdsByObjID2(std::int32_t ObjId, bool DoSortByLA,
                                            bool DoCheckIsActiveFlag, std::string_view ThreadName,
                                            bool UseSync) {
  if (!DoCheckIsActiveFlag) {
    return CollectChildren(ObjId, DoSortByLA, false, "Get_ChildsIdsByObjID2", ThreadName, UseSync,
                           [](std::int32_t, std::int32_t) { return true; });
  }
  return TreeGuarded("Get_ChildsIdsByObjID2", Tabc{}, [&] {
    TLaPairs pairs;
    {
      const TObjIdxTrace trace(ThreadName, "Get_ChildsIdsByObjID2", "Id", ObjId);
      std::optional<TObjReadGuard> guard;
      if (UseSync) guard.emplace(Store());
      ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
        if ((NodeLoad(child->isActive) & 0x01) != 0) pairs.emplace_back(child->LA, child->id);
        return true;
      });
    }
    if (DoSortByLA) return ValuesByLA(pairs);
    Tabc ids;
    for (const auto& pair : pairs) ids.push_back(pair.second);
    return ids;
  });
}

Tabc TObjTreeQueries::Get_ChildsByTypeSubtype(std::int32_t ObjId, std::int32_t ChildType,
                                              std::int32_t ChildSubtype, bool DoSortByLA,
                                              std::string_view ThreadName) {
  return CollectChildren(ObjId, DoSortByLA, true, "Get_ChildsByTypeSubtype", ThreadName, true,
                         [&](std::int32_t Type, std::int32_t Subtype) {
                           return Type == ChildType && (ChildSubtype < 0 || Subtype == ChildSubtype);
                         });
}

Tabc TObjTreeQueries::Get_ChildsByFunction(std::int32_t ObjId, const TGetChildsFunc& func,
                                           bool DoSortByLA, std::string_view ThreadName) {
  if (!func) return {};
  return CollectChildren(ObjId, DoSortByLA, true, "Get_ChildsByFunction", ThreadName, true, func);
}

void TObjTreeQueries::CollectSubtreeOfType(std::int32_t ObjId, std::int32_t objType,
                                           std::string_view ThreadName, Tabc& Ids,
                                           TTreeWalkGuard& Guard) {
  try {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, ThreadName);
    if (node == nullptr) return;
    if (node->objType == objType) Ids.push_back(ObjId);
    for (const std::int32_t id : Get_ChildsIdsByObjID(ObjId, true, ThreadName)) {
      if (!Guard.Enter(id)) return;
      CollectSubtreeOfType(id, objType, ThreadName, Ids, Guard);
      if (Guard.Broken()) return;
      Guard.Leave();
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ChildsIdsByObjIDandType.FidndChildByType", e.what());
  }
}

Tabc TObjTreeQueries::Get_ChildsIdsByObjIDandType(std::int32_t ObjId, std::int32_t objType,
                                                  std::string_view ThreadName) {
  Tabc ids;
  try {
    TTreeWalkGuard walk(fCache.CycleLog(), TreePlace("Get_ChildsIdsByObjIDandType"));
    if (!walk.Enter(ObjId)) return {};
    CollectSubtreeOfType(ObjId, objType, ThreadName, ids, walk);
    if (walk.Broken()) return {};
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.Get_ChildsIdsByObjIDandType(ObjId=%d, objType=%d)", ObjId, objType),
                e.what());
  }
  return ids;
}

void TObjTreeQueries::CustsOnlyChildren(std::int32_t ObjId, Tabc& Ids, bool PanelMode) {
  ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
    if (child->cust_id <= 0) return false;
    if (!PanelMode) {
      Ids.push_back(child->id);
      return true;
    }
    if (child->objType == kTreeLoopType) {
      if (child->ObjSubtype != 7 && child->ObjSubtype != 11) Ids.push_back(child->id);
      return true;
    }
    if (child->objType != kTreeDeviceType || !IsZorviZoneModule(child->ObjSubtype)) return true;
    ForEachChild(child->id, [&](PKrnConfigTreeNodeRec2 grandchild) {
      if (grandchild->cust_id <= 0) return false;
      if (grandchild->objType == kTreeLoopType) {
        const std::int32_t subtype = grandchild->ObjSubtype;
        if (subtype != 7 && subtype != 11 && subtype != 23) Ids.push_back(grandchild->id);
        return true;
      }
      if (grandchild->objType != kTreeZoneGroupType) return false;
      ForEachChild(grandchild->id, [&](PKrnConfigTreeNodeRec2 loop) {
        if (loop->cust_id <= 0 || loop->objType != kTreeLoopType) return false;
        if (loop->ObjSubtype != 7) Ids.push_back(loop->id);
        return true;
      });
      return true;
    });
    return true;
  });
}

Tabc TObjTreeQueries::Get_ChildsIdsByObjID_WithCustsOnly(std::int32_t ObjId, std::string_view ThreadName,
                                                         bool AddZorviZones) {
  return TreeGuarded("Get_ChildsIdsByObjID_WithCustsOnly", Tabc{}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ChildsIdsByObjID_WithCustsOnly", "Id", ObjId);
    const TObjReadGuard guard(Store());
    bool panelMode = false;
    if (AddZorviZones) {
      const PKrnConfigTreeNodeRec2 panel = Store().iGet_ObjectById(ObjId);
      panelMode = panel != nullptr && isVekraAEx(panel->objType, panel->ObjSubtype, true);
    }
    Tabc ids;
    CustsOnlyChildren(ObjId, ids, panelMode);
    return ids;
  });
}

Tabc TObjTreeQueries::Get_ChildsCustIdsByObjID(std::int32_t ObjId) {
  TLaPairs pairs;
  try {
    const TObjReadGuard guard(Store());
    ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
      if (child->cust_id <= 0) return false;
      pairs.emplace_back(child->LA, child->cust_id);
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ChildsCustIdsByObjID", e.what());
  }
  return ValuesByLA(pairs);
}

Tabc TObjTreeQueries::Get_ChildsCustIdByObjIDandType(std::int32_t ObjId, std::int32_t objType,
                                                     std::int32_t getAllCusts) {
  if (getAllCusts < 0) return {};
  return TreeGuarded("Get_ChildsCustIdByObjIDandType", Tabc{}, [&] {
    TLaPairs pairs;
    {
      const TObjReadGuard guard(Store());
      ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
        if (child->cust_id <= 0) return false;
        if (child->objType == objType &&
            (getAllCusts > 0 || IsNotExcludedLoopSubtype(child->objType, child->ObjSubtype))) {
          pairs.emplace_back(child->LA, child->cust_id);
        }
        return true;
      });
    }
    return ValuesByLA(pairs);
  });
}

std::int32_t TObjTreeQueries::Get_AllCustForDO(std::int32_t CustId, Tabc& CustList) {
  CustList.clear();
  return TreeGuarded("Get_AllCustForDO", -1, [&] {
    PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectByCustId(CustId, "");
    if (node == nullptr) return -1;
    if (node->objType == kTreeLoopType) node = fCache.Get_ParentObjectById(node->id, "");
    if (node != nullptr && IsDevSubtype700to722Ex(node->objType, node->ObjSubtype, false) &&
        !IsDevSubtype700to702(node->objType, node->ObjSubtype)) {
      node = fCache.Get_ParentObjectById(node->id, "");
    }
    if (node == nullptr) return 0;
    CustList.push_back(node->cust_id);
    bool anyLoop = false;
    std::int32_t lastLoopCust = 0;
    for (const std::int32_t id : Get_ChildsIdsByObjID(node->id, false, "")) {
      const PKrnConfigTreeNodeRec2 child = fCache.Get_ObjectById(id, "");
      if (child == nullptr || child->objType != kTreeLoopType ||
          !IsStateBitInTable(child->ObjSubtype, false)) {
        continue;
      }
      // Only repeats that follow each other are dropped.
      if (anyLoop && child->cust_id == lastLoopCust) continue;
      CustList.push_back(child->cust_id);
      lastLoopCust = child->cust_id;
      anyLoop = true;
    }
    return static_cast<std::int32_t>(CustList.size());
  });
}

Tabc TObjTreeQueries::Get_iAllSiblings(std::int32_t ObjId) {
  Tabc ids;
  if (ObjId <= 0) return ids;
  TObjNodeStore& store = Store();
  const std::int32_t pos = store.ObjIdx_FindById(ObjId);
  if (pos < 0) return ids;
  const std::int32_t parent = store.ById(pos)->parID;
  if (parent <= 0) return ids;
  ForEachChild(parent, [&](PKrnConfigTreeNodeRec2 child) {
    if (child->id != ObjId) ids.push_back(child->id);
    return true;
  });
  return ids;
}

Tabc TObjTreeQueries::Get_AllSiblings(std::int32_t ObjId, std::string_view ThreadName) {
  return TreeGuarded("Get_AllSiblings", Tabc{}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_AllSiblings", "Id", ObjId);
    const TObjReadGuard guard(Store());
    return Get_iAllSiblings(ObjId);
  });
}

}  // namespace qardoa::krn
