// Responder panels: their states and their children's are saved per client link before an
// operator's poll and put back (or dropped) when the workstation reports the outcome. With
// them, the small card writes: the last operator action, the software arming of a mobile
// object's inputs and a base card's group label.
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/otv_snapshots.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAlarmState = 7;
constexpr std::int32_t kSoftwareArmParam = 46;

// The node of a responder device, copied; false for a missing node or another device.
bool ResponderNode(std::int32_t DeviceId, const std::string& ThreadName, TKrnConfigTreeNodeRec2& Node) {
  TkrnObjCh* objs = kc.load();
  if (objs == nullptr || !objs->Get_ObjectById2(DeviceId, &Node, ThreadName) || Node.id != DeviceId)
    return false;
  return IsDevSubtypeGroup200(Node.objType, Node.ObjSubtype);
}

bool NodeExists(std::int32_t Id, const std::string& ThreadName, TKrnConfigTreeNodeRec2& Node) {
  TkrnObjCh* objs = kc.load();
  return objs != nullptr && objs->Get_ObjectById2(Id, &Node, ThreadName) && Node.id == Id;
}

}  // namespace

void TDM_44::xStashOtvetchikStates(std::int32_t deviceId, std::uint64_t Link) {
  TKrnConfigTreeNodeRec2 device{};
  if (!ResponderNode(deviceId, thrname, device)) return;
  TkrnOtvSnapshots::AddDevInfo(deviceId, Link, device.State, device.state_ex, device.state_hw, true);
  for (const std::int32_t childId : kc.load()->Get_ChildsIdsByObjID(deviceId, false, thrname)) {
    TKrnConfigTreeNodeRec2 child{};
    if (NodeExists(childId, thrname, child))
      TkrnOtvSnapshots::AddDevInfo(childId, Link, child.State, child.state_ex, child.state_hw, true);
  }
}

std::int32_t TDM_44::xTryToSetOtvetchikStates(std::int32_t deviceId, std::int32_t newState,
                                              std::int32_t& NewExtState, std::int32_t& NewHWState,
                                              std::uint64_t Link, bool JustDropDevInfo) {
  (void)NewHWState;
  std::int32_t result = 0;
  TKrnConfigTreeNodeRec2 device{};
  if (!ResponderNode(deviceId, thrname, device)) return 0;
  std::int32_t st = 0;
  std::int32_t ex = 0;
  std::int32_t hw = 0;
  if (JustDropDevInfo) {
    TkrnOtvSnapshots::DelDevInfo(deviceId, Link);
  } else if (TkrnOtvSnapshots::GetDeviceInfo(deviceId, Link, st, ex, hw, true)) {
    if (st == kAlarmState || hw == kAlarmState) result = kAlarmState;
    xUpdateDeviceState(deviceId, st, ex, hw);
  }
  std::int32_t alarmChildren = 0;
  std::int32_t lastAlarmEx = 0;
  for (const std::int32_t childId : kc.load()->Get_ChildsIdsByObjID(deviceId, false, thrname)) {
    if (JustDropDevInfo) {
      TkrnOtvSnapshots::DelDevInfo(childId, Link);
      continue;
    }
    TKrnConfigTreeNodeRec2 child{};
    if (!NodeExists(childId, thrname, child) || !TkrnOtvSnapshots::GetDeviceInfo(childId, Link, st, ex, hw, true))
      continue;
    xUpdateDeviceState(childId, st, ex, hw);
    if (st == kAlarmState || hw == kAlarmState) {
      result = kAlarmState;
      ++alarmChildren;
    }
    if (st == kAlarmState) lastAlarmEx = ex;
  }
  if (result == kAlarmState) {
    if (alarmChildren == 1 && lastAlarmEx > 0) NewExtState = lastAlarmEx;
    xUpdateCustState2(*this, device.cust_id, kAlarmState, NewExtState, false, 0, -1, -1, true);
  } else {
    xUpdateCustState2(*this, device.cust_id, newState, NewExtState, false, 0, -1, -1, true);
  }
  return result;
}

void TDM_44::xDropOtvetchikStatesSnapshot(std::int32_t deviceId, std::uint64_t Link) {
  std::int32_t ex = -1;
  std::int32_t hw = -1;
  xTryToSetOtvetchikStates(deviceId, -1, ex, hw, Link, true);
}

void TDM_44::xUpdateAnothercustLastEI(std::int32_t fev_id, std::int32_t custId) {
  try {
    if (TkrnCustsCh* custs = kcusts.load()) custs->Set_LastOperActionId(custId, fev_id);
    KrnQueueQuery(Format("update ANOTHERCUST set LASTOPERACTIONID=%d where ID_CUST=%d", fev_id, custId));
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xUpdateAnothercustLastEI"), E.what());
  }
}

void TDM_44::xSoftwareArm(std::int32_t objid, std::int32_t Cmd, std::int32_t Inp) {
  try {
    std::uint64_t mask = static_cast<std::uint64_t>(Get_ParamValue(objid, kSoftwareArmParam));
    const bool arming = Cmd == 9 || Cmd == 44;
    TkrnObjCh* objs = kc.load();
    for (std::int32_t n = 1; n <= 5; ++n) {
      if (Inp != -1 && n != Inp) continue;
      const std::uint64_t bit = std::uint64_t{8} << (4 * (n - 1));
      if (arming) {
        mask |= bit;
        continue;
      }
      const PKrnConfigTreeNodeRec2 input = objs != nullptr ? objs->Get_ChildByLa2(objid, n, thrname) : nullptr;
      if (input != nullptr && input->ObjInfo.GPSSensorSettings.LayoutA.IsAlwaysGuarded) continue;
      mask &= ~bit;
    }
    UpdObjParam(objid, kSoftwareArmParam, static_cast<std::int64_t>(mask), KrnNow());
    i_SendClientsParamsList(objid, 0, 1);
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xSoftwareArm", E.what());
  }
}

std::string TDM_44::IsParentForGroup(std::int32_t tCardId, const std::string& PreviosFunction) {
  try {
    bool raised = false;
    const std::string label = xGetStringValueTemplateFunc(
        Format("select Label from GroupTable where id_BaseCust=%d", tCardId), "IsParentForGroup", raised,
        PreviosFunction + ";IsParentForGroup");
    return raised ? std::string() : label;
  } catch (const std::exception& E) {
    LogChainError("IsParentForGroup", E, PreviosFunction);
    return {};
  }
}

}  // namespace qardoa::krn
