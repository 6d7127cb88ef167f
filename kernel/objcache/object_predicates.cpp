// The yes/no tests on a node and its ancestors, its equipment kind code and its short
// texts (TObjDeviceFields).
#include <exception>
#include <string>

#include "framework/base/sync.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/objcache/device_fields.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kOpDeviceType = 157;
constexpr std::int32_t kOpComputerType = 152;
constexpr std::int32_t kOpHolderType = 170;
// The active chain looks at the node and this many nodes in all.
constexpr std::int32_t kOpChainMaxNodes = 24;

template <class TResult, class TBody>
TResult OpGuarded(std::string_view Name, TResult NotFound, TBody Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh." + std::string(Name), e.what());
    return NotFound;
  }
}

bool OpActive(PKrnConfigTreeNodeRec2 Node) { return KrnObjIsActive(NodeLoad(Node->isActive)); }

}  // namespace

bool TObjDeviceFields::IsTypeOf(std::int32_t ObjId, std::int32_t DeviceType, std::int32_t DeviceSubtype) {
  return OpGuarded("IsTypeOf", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(ObjId);
    return node != nullptr && node->objType == DeviceType &&
           (DeviceSubtype < 0 || node->ObjSubtype == DeviceSubtype);
  });
}

bool TObjDeviceFields::IsActiveDevice(std::int32_t ObjId) {
  return OpGuarded("IsActiveDevice", false, [&] {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "");
    return node != nullptr && OpActive(node);
  });
}

bool TObjDeviceFields::IsActiveDeviceChain(std::int32_t ObjId) {
  if (ObjId < 1) return false;
  return OpGuarded("IsActiveDeviceChain", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    bool active = false;
    std::int32_t current = ObjId;
    // The count bounds the walk also in a damaged tree.
    for (std::int32_t visited = 0; visited < kOpChainMaxNodes; ++visited) {
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(current);
      if (node == nullptr) break;
      active = OpActive(node);
      if (!active) break;
      current = NodeLoad(node->parID);
    }
    return active;
  });
}

bool TObjDeviceFields::IsOpenedBranchDevice(std::int32_t ObjId) {
  return OpGuarded("IsOpenedBranchDevice", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    PKrnConfigTreeNodeRec2 chosen = fCache.Get_ForerunnerByType(ObjId, kOpDeviceType, "");
    if (chosen == nullptr) return false;
    const PKrnConfigTreeNodeRec2 parent = fCache.iGet_ObjectById(NodeLoad(chosen->parID));
    if (IsDevSubtypeGroup200(chosen->objType, chosen->ObjSubtype) && OpActive(chosen)) {
      if (parent != nullptr) chosen = parent;
    } else if (chosen->ObjSubtype == 3 && OpActive(chosen) && parent != nullptr &&
               parent->objType == kOpDeviceType && parent->ObjSubtype == 4) {
      chosen = parent;
    }
    return KrnObjIsActiveFlag3(NodeLoad(chosen->isActive));
  });
}

bool TObjDeviceFields::Get_IsInitializedFlag(std::int32_t ObjId) {
  if (IsTypeOf(ObjId, 156, 34)) return true;
  if (!KrnUseOnlyOwnHw.load()) return true;
  return fCache.Get_ForerunnerIdByType(ObjId, kOpComputerType, "") == KrnCompId.load();
}

std::int32_t TObjDeviceFields::Get_QardoTypeByObjId(std::int32_t ObjId) {
  std::int32_t answer = -1;
  try {
    const TObjReadGuard guard(fCache.Store());
    TTreeWalkGuard walk(fCache.CycleLog(), "TkrnObjCh.Get_QardoTypeByObjId");
    std::int32_t current = ObjId;
    while (answer == -1 && walk.Enter(current)) {
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(current);
      if (node == nullptr) break;
      if (node->objType == kOpHolderType) {
        answer = node->ObjSubtype;
      } else if (node->ObjInfo.QardoType > 0) {
        answer = node->ObjInfo.QardoType;
      }
      current = NodeLoad(node->parID);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_QardoTypeByObjId", e.what());
  }
  return answer;
}

bool TObjDeviceFields::Get_ObjInfoStr(std::int32_t ObjId, std::string& ObjInfoStr, bool DoAlwaysAddLabel) {
  ObjInfoStr.clear();
  return OpGuarded("Get_ObjInfoStr", false, [&] {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "");
    if (node == nullptr) return false;
    const std::int32_t custId = NodeLoad(node->cust_id);
    TkrnCustsCh* custs = kcusts.load();
    if (custId > 0 && custs != nullptr) ObjInfoStr = custs->Get_CustNumStrById(custId);
    if (ObjInfoStr.empty() || DoAlwaysAddLabel) {
      if (!ObjInfoStr.empty()) ObjInfoStr += ' ';
      ObjInfoStr += '"' + node->GetLABEL_() + '"';
    }
    return true;
  });
}

std::string TObjDeviceFields::Get_LabelByCustId(std::int32_t custId) {
  return OpGuarded("Get_LabelByCustId", std::string(), [&] {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectByCustId(custId, "");
    return node != nullptr ? node->GetLABEL_() : std::string();
  });
}

}  // namespace qardoa::krn
