#include "kernel/dbops/emergency_handoff.h"

#include <exception>
#include <string>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/mpo_alarms.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/types/code_predicates.h"
#include "kernel/vehicles/mpo_alarm_state.h"

namespace qardoa::krn {

namespace {

constexpr const char* kService112 = "112";
constexpr const char* kTestModeText = "Тревога не передана в 112 - установлен режим \"Проверка\"";

std::string HandoffPlace(const TDM_44& DM, std::string_view Name) {
  return "Трэд(" + DM.thrname + ") Функция(TDM_44." + std::string(Name) + ")";
}

// The object of a call: the card's node, else the device's.
PKrnConfigTreeNodeRec2 HandoffObject(const TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return nullptr;
  if (const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectByCustId(CustId, DM.thrname)) return node;
  return cache->Get_ObjectById(DeviceId, DM.thrname);
}

void Log112Event(TDM_44& DM, std::int32_t Code, std::int32_t DeviceId, std::int32_t CustId, const std::string& Text) {
  DM.xLogEvent(DeviceId, KrnAppObjId.load(), Code, -1, 0, CustId, -1, Text);
}

}  // namespace

bool xSendAlarmToSystem112(TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId, std::uint32_t AlarmId) {
  try {
    if (!parEnableReact112.load()) return false;
    const PKrnConfigTreeNodeRec2 node = HandoffObject(DM, CustId, DeviceId);
    if (node == nullptr || (node->ObjInfo.BsConnectType & kBsPassTo112) == 0) return false;
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr && cache->Get_IsInTestMode(node->id, CustId)) {
      Log112Event(DM, 760, DeviceId, CustId, kTestModeText);
      return false;
    }
    xUpdateCustAlarmAction(DM, CustId, 1000, 1);
    TWardexAlarmreactCtrl ctrl;
    ctrl.Target = {kExecEmergencyService};
    const bool applied = SetActionReact(DM, 1000, AlarmId, kExecEmergencyService, CustId, node->id,
                                        -KrnAppObjId.load(), 0, "", 3, ctrl);
    if (applied && ctrl.AllTargetsSended()) return true;
    Log112Event(DM, 1013, DeviceId, CustId, kService112);
  } catch (const std::exception& E) {
    KrnLogError(HandoffPlace(DM, "xSendAlarmToSystem112"), E.what());
  }
  return false;
}

bool xDropAlarmOnMessageFromSystem112(TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId,
                                      std::uint32_t AlarmId) {
  try {
    if (!parEnableReact112.load()) return false;
    const PKrnConfigTreeNodeRec2 node = HandoffObject(DM, CustId, DeviceId);
    constexpr std::int32_t kBoth = kBsPassTo112 | kBsAsk112Accepted;
    if (node == nullptr || (node->ObjInfo.BsConnectType & kBoth) != kBoth) return false;
    if (IsRadioSubtype169_13(node->objType, node->ObjSubtype) && node->ObjInfo.CICommSettings.HandShakeTimeout != 1)
      return true;
    bool removed = false;
    if (CustId == kMobileObjectCard) {
      removed = xMPO_RemoveAlarm(DM, AlarmId, false) || xMPO_RemoveAlarmByIdObj(DM, DeviceId, 0);
    } else {
      std::int32_t card = 0, pot = 0, code = 0;
      std::uint32_t alarm = AlarmId;
      if (!xGetAlarmParamsByAlarmId(DM, AlarmId, card, pot, code))
        alarm = xGetExistingAlarmByCustId(DM, CustId, KrnPotNumToMask(2) | KrnPotNumToMask(4) | KrnPotNumToMask(10),
                                          false, 0);
      if (alarm != 0) {
        xRemoveAlarm(DM, alarm, false, 0, 0, false);
        removed = true;
      }
    }
    if (removed) Log112Event(DM, 1021, DeviceId, CustId, kService112);
    if (CustId == kMobileObjectCard) {
      if (node->State == 7) xDropMpoAlarmState(DM, *node);
    } else {
      std::int32_t state = 0, ext = 0;
      TDateTime at = 0;
      if (xGetCustStatusInfo(DM, CustId, state, ext, at) && state == 7 && (ext == 49 || ext == 96)) {
        xUpdateCustState2(DM, CustId, 2, 0, false, 0, 0, 0, true);
        DM.xUpdateDeviceState(DeviceId, 2, 0, 2);
        Log112Event(DM, 1020, DeviceId, CustId, kService112);
      }
    }
    return true;
  } catch (const std::exception& E) {
    KrnLogError(HandoffPlace(DM, "xDropAlarmOnMessageFromSystem112"), E.what());
    return false;
  }
}

bool xCheckAlarmIsAccepted(TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId) {
  try {
    if (!parEnableReact112.load()) return false;
    const PKrnConfigTreeNodeRec2 node = HandoffObject(DM, CustId, DeviceId);
    TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
    if (node == nullptr || (node->ObjInfo.BsConnectType & kBsAsk112Accepted) == 0 || cache == nullptr) return false;
    std::int32_t state = 0, action = 0;
    std::uint32_t alarm = 0;
    if (!cache->GetLatestAlarmActionInfo2(node->cust_id, -1, state, action, alarm)) return false;
    return (state & 0x1D) == kReactAccepted;
  } catch (const std::exception& E) {
    KrnLogError(HandoffPlace(DM, "xCheckAlarmIsAccepted"), E.what());
    return false;
  }
}

}  // namespace qardoa::krn
