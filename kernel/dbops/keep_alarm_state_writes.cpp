// State writes that keep an alarm: the node is written here, field by field under the read
// side of the object-index lock, so that a state 7 is not overwritten unless asked.
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/intake/state_updates.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAlarmState = 7;
constexpr std::int32_t kKeepAlarmLoopType = 162;
constexpr std::int32_t kBackDatedExtState = 56;
constexpr double kTwoSeconds = 2.0 / 86400.0;

bool KeepAlarmNode(TkrnObjCh& Objs, std::int32_t Id, TKrnConfigTreeNodeRec2& Node, std::string_view ThreadName) {
  return Id > 0 && Objs.Get_ObjectById2(Id, &Node, ThreadName) && Node.id == Id;
}

}  // namespace

bool xUpdateDeviceStateKeepAlarm(TDM_44& DM, std::int32_t ObjId, std::int32_t State,
                                 std::int32_t StateEx, std::int32_t StateHw, bool ResetAlarm) {
  if (ObjId <= 0) return false;
  TkrnObjCh* objs = kc.load();
  if (objs == nullptr) return false;
  const TDateTime now = StateEx == kBackDatedExtState ? KrnNow() - kTwoSeconds : KrnNow();
  try {
    std::string list;
    std::int32_t followUp = 0;
    const std::string at = DateTimeToLogStr(now);
    {
      const SyncReadGuard guard(objs->Store().Lock());
      const PKrnConfigTreeNodeRec2 node = objs->iGet_ObjectById(ObjId);
      if (node == nullptr) return false;
      const std::int32_t oldState = NodeLoad(node->State);
      if (StateEx == 0 && (State == 2 || State == 3) && (oldState != State || NodeLoad(node->state_ex) != 0))
        followUp = State;
      if (State != -1 && !(oldState == kAlarmState && !ResetAlarm)) {
        NodeStore(node->State, State);
        NodeStore(node->statechanged, now);
        list = Format("STATE=%d,STATECHANGED='%s'", State, at);
      }
      if (StateEx != -1) {
        NodeStore(node->state_ex, StateEx);
        NodeStore(node->statechanged, now);
        list += list.empty() ? Format("STATE_EX=%d,STATECHANGED='%s'", StateEx, at) : Format(",STATE_EX=%d", StateEx);
      }
      const bool sensorLoop = node->objType == kKeepAlarmLoopType && (node->ObjSubtype == 16 || node->ObjSubtype == 17);
      if (StateHw != -1 && !sensorLoop) {
        NodeStore(node->state_hwchanged, now);
        NodeStore(node->state_hw, static_cast<std::int16_t>(StateHw));
        list += Format(list.empty() ? "STATE_HW=%d,STATE_HWCHANGED='%s'" : ",STATE_HW=%d,STATE_HWCHANGED='%s'",
                       StateHw, at);
      }
    }
    objs->RaiseVersion();
    if (!list.empty()) KrnQueueQuery(Format("update objects_states set %s where id=%d", list, ObjId));
    PushObjStateUpdate(ObjId, 0);
    if (followUp == 2) xSetFlagArmedInOutRezTime(DM, ObjId, -1, 6, 1, 0);
    if (followUp == 3) xSetFlagArmedInOutRezTime(DM, ObjId, -1, 8, 1, 0);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") xUpdateDeviceStateKeepAlarm)" + FormatDT("dd.mm.yy hh:nn:ss:zzz ", now),
                "Update device state ");
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xUpdateDeviceStateKeepAlarm)", E.what());
    return false;
  }
}

bool xUpdateAllZoneDeviceStatesKeepAlarm(TDM_44& DM, std::int32_t ZoneId, std::int32_t DevId,
                                         std::int32_t State, std::int32_t StateEx,
                                         std::int32_t StateHw, bool ResetAlarm,
                                         bool SkipRoundTheClock) {
  try {
    TkrnObjCh* objs = kc.load();
    TKrnConfigTreeNodeRec2 device{};
    if (ZoneId <= 0 || DevId <= 0 || objs == nullptr || !KeepAlarmNode(*objs, DevId, device, DM.thrname))
      return false;
    const bool deviceWritable =
        device.objType == 157 && device.ObjSubtype != 410 && device.ObjSubtype != 401 && device.ObjSubtype != 43;
    std::int32_t zoneChanges = 0;
    std::int32_t nodes = 0;
    if (isVekraA(device.objType, device.ObjSubtype)) {
      const std::int32_t zoneDev = objs->GetZorviZoneDevIdByZoneId(DevId, ZoneId);
      if (zoneDev > 0) return xUpdateDeviceStateKeepAlarm(DM, zoneDev, State, StateEx, StateHw, ResetAlarm);
    } else {
      const Tabc candidates = objs->Get_ChildsIdsByObjID(DevId, false, DM.thrname);
      if (candidates.empty()) return false;
      std::int32_t prevZone = -1;
      std::int32_t prevId = -1;
      for (const std::int32_t id : candidates) {
        TKrnConfigTreeNodeRec2 node{};
        if (!KeepAlarmNode(*objs, id, node, DM.thrname)) continue;
        if (node.ZONE_ID != prevZone) ++zoneChanges;
        if (node.id != prevId) ++nodes;
        prevZone = node.ZONE_ID;
        prevId = node.id;
        if (node.ZONE_ID != ZoneId) continue;
        if (SkipRoundTheClock && KrnIsRoundTheClockLoop(node.objType, node.ObjSubtype, false, false)) continue;
        xUpdateDeviceStateKeepAlarm(DM, id, State, StateEx, StateHw, ResetAlarm);
      }
    }
    if ((zoneChanges < 2 || nodes <= 1) && deviceWritable)
      xUpdateDeviceStateKeepAlarm(DM, DevId, State, StateEx, StateHw, ResetAlarm);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xUpdateAllZoneDeviceStatesKeepAlarm)", E.what());
    return false;
  }
}

void xUpdateAllDevicesStateByZoneIdKeepAlarm(TDM_44& DM, std::int32_t ZoneId, std::int32_t State,
                                             std::int32_t StateEx, std::int32_t StateHw, bool ResetAlarm) {
  try {
    TkrnObjCh* objs = kc.load();
    if (objs == nullptr) return;
    for (const std::int32_t id : objs->Get_ObjectsIdsByZoneId(ZoneId)) {
      TKrnConfigTreeNodeRec2 node{};
      if (KeepAlarmNode(*objs, id, node, DM.thrname))
        xUpdateDeviceStateKeepAlarm(DM, id, State, StateEx, StateHw, ResetAlarm);
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xUpdateAllDevicesStateByZoneIdKeepAlarm)", E.what());
  }
}

}  // namespace qardoa::krn
