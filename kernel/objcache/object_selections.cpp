#include "kernel/objcache/object_selections.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "framework/base/sync.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kSelDeviceType = 157;
constexpr std::int32_t kSelServerType = 164;
constexpr std::int32_t kSelMobTCSubtype = 413;

// The GSM object devices, in the order they are listed.
constexpr std::array<std::int32_t, 12> kSelGsmSubtypes = {412, 414, 415, 417, 418, 419,
                                                         423, 425, 427, 430, 431, 432};

// The kinds of base-station server, in the order they are searched; subtype -1: any.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 11> kSelServerKinds = {{
    {164, -1}, {159, 7}, {159, 8}, {159, 9}, {159, 10}, {159, 12}, {159, 13},
    {157, 356}, {157, 357}, {156, 34}, {159, 14},
}};

std::string SelPlace(std::string_view Name) { return "TkrnObjCh." + std::string(Name); }

// Runs Body; a failure is logged and the method answers what Body left in Result.
template <class TResult, class TBody>
TResult SelGuarded(std::string_view Name, TResult& Result, TBody Body) {
  try {
    Body();
  } catch (const std::exception& e) {
    KrnLogError(SelPlace(Name), e.what());
  }
  return Result;
}

bool SelActive(PKrnConfigTreeNodeRec2 Node) { return KrnObjIsActive(NodeLoad(Node->isActive)); }

}  // namespace

template <class TAccept>
void TObjSelections::iAppendRun(std::int32_t ObjType, std::int32_t ObjSubtype, Tabc& Ids,
                                TAccept Accept) {
  TObjNodeStore& store = fCache.Store();
  // The store's search takes a negative subtype for "any"; here it is a value like others.
  std::int32_t pos = store.ObjIdx_FindFirstByType(ObjType, ObjSubtype < 0 ? -1 : ObjSubtype);
  if (pos < 0) return;
  for (; pos < store.Count(); ++pos) {
    const PKrnConfigTreeNodeRec2 node = store.ByType(pos);
    if (node->objType != ObjType || node->ObjSubtype > ObjSubtype) break;
    if (node->ObjSubtype == ObjSubtype && Accept(node)) Ids.push_back(node->id);
  }
}

Tabc TObjSelections::Get_AllObjIds() {
  Tabc ids;
  return SelGuarded("Get_AllObjIds", ids, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    ids.reserve(static_cast<std::size_t>(store.Count()));
    for (std::int32_t pos = 0; pos < store.Count(); ++pos) ids.push_back(store.ById(pos)->id);
  });
}

Tabc TObjSelections::Get_ObjectsIdsByZoneId(std::int32_t ZoneId) {
  Tabc ids;
  return SelGuarded("Get_ObjectsIdsByZoneId", ids, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    for (std::int32_t pos = 0; pos < store.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ById(pos);
      if (node->ZONE_ID == ZoneId) ids.push_back(node->id);
    }
  });
}

Tabc TObjSelections::Get_ObjectsIdsByType(std::int32_t objType, std::string_view ThreadName) {
  Tabc ids;
  return SelGuarded("Get_ObjectsIdsByType", ids, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectsIdsByType", "Type", objType);
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstByType(objType, -1);
    for (; pos >= 0 && pos < store.Count() && store.ByType(pos)->objType == objType; ++pos) {
      ids.push_back(store.ByType(pos)->id);
    }
  });
}

Tabc TObjSelections::Get_ObjectsIdsByTypeSubType(std::int32_t objType, std::int32_t objSubType,
                                                 std::string_view ThreadName) {
  Tabc ids;
  return SelGuarded("Get_ObjectsIdsByTypeSubType", ids, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectsIdsByTypeSubType", "Type", objType);
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    if (objType < 0 && objSubType < 0) {
      for (std::int32_t pos = 0; pos < store.Count(); ++pos) ids.push_back(store.ByType(pos)->id);
      return;
    }
    iAppendRun(objType, objSubType, ids, [](PKrnConfigTreeNodeRec2) { return true; });
  });
}

Tabc TObjSelections::Get_ObjectsIdsByTypeSubTypes(std::int32_t objType,
                                                  const std::vector<std::int32_t>& objSubType,
                                                  std::string_view ThreadName) {
  Tabc ids;
  if (objSubType.empty()) return ids;
  return SelGuarded("Get_ObjectsIdsByTypeSubTypes", ids, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectsIdsByTypeSubTypes", "Type", objType);
    const TObjReadGuard guard(fCache.Store());
    for (const std::int32_t subtype : objSubType) {
      iAppendRun(objType, subtype, ids, [](PKrnConfigTreeNodeRec2) { return true; });
    }
  });
}

Tabc TObjSelections::Get_ActiveObjIdsByTypeSubType(std::int32_t objType, std::int32_t objSubType,
                                                   std::string_view ThreadName) {
  Tabc ids;
  return SelGuarded("Get_ActiveObjIdsByTypeSubType", ids, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ActiveObjIdsByTypeSubType", "Type", objType);
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    if (objType < 0 && objSubType < 0) {
      for (std::int32_t pos = 0; pos < store.Count(); ++pos) {
        if (SelActive(store.ByType(pos))) ids.push_back(store.ByType(pos)->id);
      }
      return;
    }
    iAppendRun(objType, objSubType, ids, SelActive);
  });
}

Tabc TObjSelections::Get_GSM_OPIds(bool AddOnlyActive, std::string_view ThreadName) {
  Tabc ids;
  return SelGuarded("Get_GSM_OPIds", ids, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_GSM_OPIds");
    const TObjReadGuard guard(fCache.Store());
    for (const std::int32_t subtype : kSelGsmSubtypes) {
      iAppendRun(kSelDeviceType, subtype, ids,
                 [&](PKrnConfigTreeNodeRec2 node) { return !AddOnlyActive || SelActive(node); });
    }
  });
}

Tabc TObjSelections::Get_MobTC_list(bool AddOnlyActive, std::string_view ThreadName) {
  Tabc ids;
  return SelGuarded("Get_MobTC_list", ids, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_MobTC_list");
    const TObjReadGuard guard(fCache.Store());
    iAppendRun(kSelDeviceType, kSelMobTCSubtype, ids,
               [&](PKrnConfigTreeNodeRec2 node) { return !AddOnlyActive || SelActive(node); });
  });
}

void TObjSelections::Get_OpCustsIds(Tabc& CustIds, std::string_view ThreadName) {
  CustIds.clear();
  SelGuarded("Get_OpCustsIds", CustIds, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstByType(kSelDeviceType, -1);
    for (; pos >= 0 && pos < store.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ByType(pos);
      if (node->objType != kSelDeviceType) break;
      if (fCache.Get_ParentObjectByNCN(node->parID, kSelDeviceType, ThreadName) == nullptr) {
        CustIds.push_back(node->cust_id);
      }
    }
  });
}

PKrnConfigTreeNodeRec2 TObjSelections::Get_ProxyByLink(std::uint64_t Link) {
  PKrnConfigTreeNodeRec2 found = nullptr;
  return SelGuarded("Get_ProxyByLink", found, [&] {
    Tabc unused;
    const TObjReadGuard guard(fCache.Store());
    iAppendRun(176, 2, unused, [&](PKrnConfigTreeNodeRec2 node) {
      const std::int64_t stored = node->ObjInfo.GPSSettings.Link;
      if (found == nullptr && stored >= 0 && static_cast<std::uint64_t>(stored) == Link) found = node;
      return false;
    });
  });
}

std::int32_t TObjSelections::Get_AllDevicesWithLUID(Tabc& IdList, bool DoExpandList) {
  const bool expand = DoExpandList && !IdList.empty();
  if (!expand) IdList.clear();
  Tabc given;
  if (expand) {
    given = IdList;
    std::sort(given.begin(), given.end());
  }
  try {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstWithLUID();
    for (; pos >= 0 && pos < store.Count(); ++pos) {
      const std::int32_t id = store.ByLUID(pos)->id;
      if (!expand || !std::binary_search(given.begin(), given.end(), id)) IdList.push_back(id);
    }
  } catch (const std::exception& e) {
    KrnLogError(SelPlace("Get_AllDevicesWithLUID"), e.what());
  }
  return static_cast<std::int32_t>(IdList.size());
}

template <class TVisit>
void TObjSelections::ForEachServer(std::string_view ThreadName, TVisit Visit) {
  for (const auto& [type, subtype] : kSelServerKinds) {
    const Tabc ids = type == kSelServerType ? Get_ObjectsIdsByType(type, ThreadName)
                                            : Get_ObjectsIdsByTypeSubType(type, subtype, ThreadName);
    for (const std::int32_t id : ids) {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, ThreadName);
      if (node != nullptr && !Visit(node)) return;
    }
  }
}

std::int32_t TObjSelections::Get_BssServerId(std::int64_t Port, std::string_view ThreadName) {
  std::int32_t id = -1;
  if (Port < 0) return id;
  return SelGuarded("Get_BssServerId", id, [&] {
    ForEachServer(ThreadName, [&](PKrnConfigTreeNodeRec2 node) {
      if (static_cast<std::int64_t>(node->ObjInfo.ravixport) != Port) return true;
      id = node->id;
      return false;
    });
  });
}

Tabc TObjSelections::Get_BssServerList(std::int64_t Port, std::string_view ThreadName) {
  Tabc ids;
  if (Port < 0) return ids;
  return SelGuarded("Get_BssServerList", ids, [&] {
    ForEachServer(ThreadName, [&](PKrnConfigTreeNodeRec2 node) {
      if (static_cast<std::int64_t>(node->ObjInfo.ravixport) == Port) ids.push_back(node->id);
      return true;
    });
  });
}

std::int32_t TObjSelections::Get_BSSServerIdByIP(std::int32_t IPAddr, std::string_view ThreadName) {
  std::int32_t id = -1;
  return SelGuarded("Get_BSSServerIdByIP", id, [&] {
    ForEachServer(ThreadName, [&](PKrnConfigTreeNodeRec2 node) {
      if (node->ObjInfo.IPaddress != static_cast<std::uint32_t>(IPAddr)) return true;
      id = node->id;
      return false;
    });
  });
}

Tabc TObjSelections::Get_AllravixServerList(bool GetOnlyActive, std::string_view ThreadName) {
  Tabc ids;
  return SelGuarded("Get_AllravixServerList", ids, [&] {
    ForEachServer(ThreadName, [&](PKrnConfigTreeNodeRec2 node) {
      if (!GetOnlyActive || SelActive(node)) ids.push_back(node->id);
      return true;
    });
  });
}

std::int32_t TObjSelections::Get_CustIdByObjId(std::int32_t ObjId) {
  std::int32_t custId = -1;
  return SelGuarded("Get_CustIdByObjId", custId, [&] {
    if (const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "")) custId = node->cust_id;
  });
}

std::int32_t TObjSelections::Get_CustIdZoneIdByObjId(std::int32_t ObjId, std::int32_t& ZoneId) {
  std::int32_t custId = -1;
  return SelGuarded("Get_CustIdZoneIdByObjId", custId, [&] {
    if (const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "")) {
      custId = node->cust_id;
      ZoneId = node->ZONE_ID;
    }
  });
}

std::int32_t TObjSelections::Get_LaByObjId(std::int32_t ObjId, std::string_view ThreadName) {
  std::int32_t la = -1;
  return SelGuarded("Get_LaByObjId", la, [&] {
    if (const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, ThreadName)) la = node->LA;
  });
}

std::int32_t TObjSelections::Get_LUIDbyObjId(std::int32_t ObjId, bool DoScanUp) {
  std::int32_t luid = -1;
  return SelGuarded("Get_LUIDbyObjId", luid, [&] {
    TTreeWalkGuard walk(fCache.CycleLog(), SelPlace("Get_LUIDbyObjId"));
    std::int32_t current = ObjId;
    while (walk.Enter(current)) {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(current, "");
      if (node == nullptr) return;
      const std::int32_t own = NodeLoad(node->LUID);
      if (own > 0) {
        luid = own;
        return;
      }
      if (!DoScanUp || node->objType != kSelDeviceType) return;
      current = node->parID;
    }
  });
}

std::string TObjSelections::Get_LabelByObjId(std::int32_t ObjId) {
  std::string label;
  return SelGuarded("Get_LabelByObjId", label, [&] {
    if (const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "")) label = node->GetLABEL_();
  });
}

std::string TObjSelections::Get_CustNumByObjId(std::int32_t ObjId) {
  std::string text;
  return SelGuarded("Get_CustNumByObjId", text, [&] {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "");
    if (node != nullptr) text = Get_CustNumByCustId(node->cust_id);
  });
}

std::string TObjSelections::Get_CustNumByCustId(std::int32_t custId) {
  if (custId <= 0) return {};
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return {};
  std::int32_t zoneNum = -1;
  const std::int32_t number = custs->Get_CustNumById(custId, zoneNum);
  return Cust_GetNumStr(number, zoneNum < 0 ? -1 : zoneNum, 0, '.', 0);
}

std::int32_t TObjSelections::Get_ObjIdByLabel(const std::string& Label_) {
  std::int32_t id = -1;
  return SelGuarded("Get_ObjIdByLabel", id, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    for (std::int32_t pos = 0; pos < store.Count() && id < 0; ++pos) {
      if (store.ById(pos)->GetLABEL_() == Label_) id = store.ById(pos)->id;
    }
  });
}

std::int32_t TObjSelections::Get_ObjIdByLabelAndNCN(const std::string& Label_, std::int32_t ncn) {
  std::int32_t id = -1;
  return SelGuarded("Get_ObjIdByLabelAndNCN", id, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstByType(ncn, -1);
    for (; pos >= 0 && pos < store.Count() && id < 0; ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ByType(pos);
      if (node->objType != ncn) break;
      if (node->GetLABEL_() == Label_) id = node->id;
    }
  });
}

std::int32_t TObjSelections::Get_ObjIdBySerialNum(std::int32_t inSerialNum) {
  std::int32_t id = -1;
  return SelGuarded("Get_ObjIdBySerialNum", id, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    for (std::int32_t pos = 0; pos < store.Count() && id < 0; ++pos) {
      if (store.ById(pos)->ObjInfo.SerialNum == inSerialNum) id = store.ById(pos)->id;
    }
  });
}

std::int32_t TObjSelections::Get_DevNMTWS(std::int32_t DeviceId, PKrnConfigTreeNodeRec2 p1) {
  std::int32_t wait = kDefaultDevNMTWS;
  return SelGuarded("Get_DevNMTWS", wait, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = DeviceId >= 1 ? fCache.iGet_ObjectById(DeviceId) : p1;
    if (node == nullptr || node->objType != 156 || node->ObjSubtype != 34) return;
    // Signed 32-bit arithmetic that wraps as the stored settings may make it.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(node->ObjInfo.TACTIC) *
                                                   static_cast<std::uint32_t>(node->ObjInfo.LayoutA.NMTIK) * 3u);
    const std::int32_t value = product / 2000;
    if (value >= 1) wait = value;
  });
}

}  // namespace qardoa::krn
