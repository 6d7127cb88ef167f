#include "kernel/objcache/forerunners.h"

#include <exception>
#include <string>

#include "framework/base/sync.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kFwdComputerType = 152;
constexpr std::int32_t kFwdDeviceType = 157;
constexpr std::int32_t kFwdTrackerType = 159;
constexpr std::int32_t kFwdPassedType = 160;
constexpr std::int32_t kFwdLoopType = 162;
// The test-mode walk reads at most this many nodes.
constexpr std::int32_t kTestModeMaxNodes = 16;

std::string FwdPlace(std::string_view Name) { return "TkrnObjCh." + std::string(Name); }

template <class TResult, class TBody>
TResult FwdGuarded(std::string_view Name, TResult NotFound, TBody Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(FwdPlace(Name), e.what());
    return NotFound;
  }
}

bool FwdActive(PKrnConfigTreeNodeRec2 Node) { return KrnObjIsActive(NodeLoad(Node->isActive)); }

bool FwdOffline(PKrnConfigTreeNodeRec2 Node) { return IsOfflineHwState(NodeLoad(Node->state_hw)); }

}  // namespace

bool IsOfflineHwState(std::int16_t StateHw) noexcept {
  switch (static_cast<std::uint16_t>(StateHw)) {
    case 102: case 105: case 107: case 109: case 110:
      return true;
    default:
      return false;
  }
}

template <class TVisit>
void TObjForerunners::WalkUp(std::int32_t ObjId, std::string_view Where, TVisit Visit) {
  TTreeWalkGuard walk(fCache.CycleLog(), FwdPlace(Where));
  std::int32_t current = ObjId;
  while (walk.Enter(current)) {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(current, "");
    if (node == nullptr || !Visit(node)) return;
    current = NodeLoad(node->parID);
  }
}

template <class TVisit>
void TObjForerunners::iWalkUp(std::int32_t ObjId, std::string_view Where, TVisit Visit) {
  TTreeWalkGuard walk(fCache.CycleLog(), FwdPlace(Where));
  std::int32_t current = ObjId;
  while (walk.Enter(current)) {
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(current);
    if (node == nullptr || !Visit(node)) return;
    current = NodeLoad(node->parID);
  }
}

PKrnConfigTreeNodeRec2 TObjForerunners::Get_ForerunnerByObjId(std::int32_t ObjId,
                                                              std::string_view ThreadName) {
  return FwdGuarded("Get_ForerunnerByObjId", PKrnConfigTreeNodeRec2{nullptr},
                    [&]() -> PKrnConfigTreeNodeRec2 {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, ThreadName);
    return node ? fCache.Get_ObjectById(NodeLoad(node->parID), ThreadName) : nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjForerunners::Get_ForerunnerByType(std::int32_t ObjId,
                                                             std::int32_t ForerunnerType,
                                                             std::string_view ThreadName) {
  return FwdGuarded("Get_ForerunnerByType", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    return Get_ForerunnerByTypeSubtype(ObjId, ForerunnerType, -1, ThreadName);
  });
}

PKrnConfigTreeNodeRec2 TObjForerunners::Get_ForerunnerByTypeSubtype(std::int32_t ObjId,
                                                                    std::int32_t ForerunnerType,
                                                                    std::int32_t ForerunnerSubtype,
                                                                    std::string_view) {
  return FwdGuarded("Get_ForerunnerByTypeSubtype", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    PKrnConfigTreeNodeRec2 found = nullptr;
    WalkUp(ObjId, "Get_ForerunnerByTypeSubtype", [&](PKrnConfigTreeNodeRec2 node) {
      if (node->objType == ForerunnerType &&
          (ForerunnerSubtype < 0 || node->ObjSubtype == ForerunnerSubtype)) {
        found = node;
        return false;
      }
      return true;
    });
    return found;
  });
}

std::int32_t TObjForerunners::Get_ForerunnerIdByType(std::int32_t ObjId, std::int32_t ForerunnerType,
                                                     std::string_view ThreadName) {
  const PKrnConfigTreeNodeRec2 node = Get_ForerunnerByType(ObjId, ForerunnerType, ThreadName);
  return node ? node->id : -1;
}

std::int32_t TObjForerunners::Get_ForerunnerIdByTypeSubtype(std::int32_t ObjId,
                                                            std::int32_t ForerunnerType,
                                                            std::int32_t ForerunnerSubtype,
                                                            std::string_view ThreadName) {
  const PKrnConfigTreeNodeRec2 node =
      Get_ForerunnerByTypeSubtype(ObjId, ForerunnerType, ForerunnerSubtype, ThreadName);
  return node ? node->id : -1;
}

PKrnConfigTreeNodeRec2 TObjForerunners::Get_ForerunnerByTypeFirst(std::int32_t ObjId,
                                                                  std::int32_t ForerunnerType,
                                                                  std::string_view) {
  if (ObjId <= 0) return nullptr;
  return FwdGuarded("Get_ForerunnerByTypeFirst", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    PKrnConfigTreeNodeRec2 found = nullptr;
    WalkUp(ObjId, "Get_ForerunnerByTypeFirst", [&](PKrnConfigTreeNodeRec2 node) {
      if (node->objType == ForerunnerType) found = node;
      return true;
    });
    return found;
  });
}

bool TObjForerunners::Get_IsChildOf(std::int32_t ChildId, std::int32_t ParentId, std::int32_t RecLevel) {
  if (ChildId < 0 || ParentId < 0) return false;
  return FwdGuarded("Get_IsChildOf", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    TTreeWalkGuard walk(fCache.CycleLog(), FwdPlace("Get_IsChildOf"));
    std::int32_t current = ChildId;
    for (std::int32_t left = RecLevel; current != ParentId && left > 0; --left) {
      if (!walk.Enter(current)) break;
      const std::int32_t pos = fCache.ObjIdx_FindById(current);
      if (pos < 0) break;
      current = NodeLoad(fCache.Store().ById(pos)->parID);
    }
    return current == ParentId;
  });
}

bool TObjForerunners::Get_IsForerunner(std::int32_t ChildId, std::int32_t ParentId,
                                       std::string_view) {
  if (ChildId <= 0 || ParentId <= 0) return false;
  return FwdGuarded("Get_IsForerunner", false, [&] {
    bool found = false;
    WalkUp(ChildId, "Get_IsForerunner", [&](PKrnConfigTreeNodeRec2 node) {
      found = NodeLoad(node->parID) == ParentId;
      return !found;
    });
    return found;
  });
}

bool TObjForerunners::Get_IsOurDevice(std::int32_t ObjId, std::string_view ThreadName) {
  return FwdGuarded("Get_IsOurDevice", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 computer = Get_ForerunnerByType(ObjId, kFwdComputerType, ThreadName);
    if (computer == nullptr || !FwdActive(computer)) return false;
    if (KrnUseOnlyOwnHw.load() && computer->id != KrnCompId.load()) return false;
    bool active = true;
    WalkUp(ObjId, "Get_IsOurDevice", [&](PKrnConfigTreeNodeRec2 node) {
      active = FwdActive(node);
      return active;
    });
    return active;
  });
}

bool TObjForerunners::Get_IsOnlineDevice(std::int32_t ObjId, bool checkStateHw,
                                         std::string_view ThreadName) {
  return FwdGuarded("Get_IsOnlineDevice", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    return _Get_IsOnlineDevice(ObjId, checkStateHw, ThreadName);
  });
}

bool TObjForerunners::_Get_IsOnlineDevice(std::int32_t ObjId, bool checkStateHw, std::string_view) {
  if (ObjId <= 0) return false;
  return FwdGuarded("_Get_IsOnlineDevice", false, [&] {
    if (fCache.iGet_ObjectById(ObjId) == nullptr) return false;
    bool online = true;
    iWalkUp(ObjId, "_Get_IsOnlineDevice", [&](PKrnConfigTreeNodeRec2 node) {
      if (node->objType == kFwdPassedType) return true;
      online = FwdActive(node) && !(checkStateHw && FwdOffline(node));
      return online;
    });
    return online;
  });
}

bool TObjForerunners::Get_IsOnlineDevice2(std::int32_t ObjId, std::string_view ThreadName) {
  if (ObjId <= 0) return false;
  return FwdGuarded("Get_IsOnlineDevice2", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    if (fCache.Get_ObjectById(ObjId, ThreadName) == nullptr) return false;
    bool online = true;
    std::int32_t holder = -1;
    WalkUp(ObjId, "Get_IsOnlineDevice2", [&](PKrnConfigTreeNodeRec2 node) {
      if (holder < 0 && NodeLoad(node->LUID) > 0) holder = node->id;
      if (node->objType == kFwdPassedType) return true;
      online = FwdActive(node) && (!FwdOffline(node) || (holder > 0 && fCache.IsCurComDevValid(holder)));
      return online;
    });
    return online;
  });
}

bool TObjForerunners::Get_IsActiveDeviceByCustId(std::int32_t custId, std::string_view ThreadName) {
  return FwdGuarded("Get_IsActiveDeviceByCustId", false, [&] {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectByCustId(custId, ThreadName);
    if (node == nullptr || !FwdActive(node)) return false;
    return node->objType != kFwdLoopType || IsStateBitInTable(node->ObjSubtype, true);
  });
}

bool TObjForerunners::Get_IsInTestMode(std::int32_t ObjId, std::int32_t custId) {
  if (ObjId <= 0 && custId <= 0) return false;
  return FwdGuarded("Get_IsInTestMode", false, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    PKrnConfigTreeNodeRec2 node = nullptr;
    if (custId > 0) {
      const std::int32_t pos = store.ObjIdx_FindFirstByCustId(custId);
      if (pos >= 0) node = store.ByCust(pos);
    }
    if (node == nullptr) node = store.iGet_ObjectById(ObjId);
    for (std::int32_t visited = 0; node != nullptr && visited < kTestModeMaxNodes; ++visited) {
      const PKrnConfigTreeNodeRec2 parent = store.iGet_ObjectById(NodeLoad(node->parID));
      if (node->objType == kFwdDeviceType) {
        const std::int32_t sub = node->ObjSubtype;
        const bool ownBitCounts = IsDevSubtypeGroup200(node->objType, sub) || sub == 700 ||
                                  !IsDevSubtype700to722Plain(node->objType, sub);
        if (ownBitCounts && KrnObjIsTestMode(NodeLoad(node->isActive))) return true;
        if (sub == 700) return false;
        if (sub == 3 && parent != nullptr && parent->objType == kFwdDeviceType && parent->ObjSubtype == 4) {
          return false;
        }
      }
      node = parent;
    }
    return false;
  });
}

std::int32_t TObjForerunners::iGetDeviceComDevId(std::int32_t ObjId) {
  std::int32_t result = -1;
  iWalkUp(ObjId, "iGetDeviceComDevId", [&](PKrnConfigTreeNodeRec2 node) {
    if (IsDevSubtype433(node->objType, node->ObjSubtype)) {
      const bool both = !node->ObjInfo.GetTrelxPhone().empty() && !node->ObjInfo.GetTrelxPhone2().empty();
      result = both ? kComDevBothPhones : -1;
      return false;
    }
    if (IsDevWithComDev(node->objType, node->ObjSubtype)) {
      result = node->id;
      return false;
    }
    return true;
  });
  return result;
}

std::int32_t TObjForerunners::Get_DeviceComDevId(std::int32_t ObjId) {
  return FwdGuarded("Get_DeviceComDevId", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    return iGetDeviceComDevId(ObjId);
  });
}

std::int32_t TObjForerunners::Get_BaseDevIdByDevId(std::int32_t DeviceId) {
  return FwdGuarded("Get_BaseDevIdByDevId", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    std::int32_t result = -1;
    iWalkUp(DeviceId, "Get_BaseDevIdByDevId", [&](PKrnConfigTreeNodeRec2 node) {
      if (node->objType == kFwdDeviceType) {
        if (!IsDevSubtype709or710(node->objType, node->ObjSubtype)) result = node->id;
        return true;
      }
      if (node->objType == kFwdTrackerType) {
        if (result < 1) result = node->id;
        return false;
      }
      return true;
    });
    return result;
  });
}

}  // namespace qardoa::krn
