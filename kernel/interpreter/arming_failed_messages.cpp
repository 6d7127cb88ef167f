// Codes 8 and 9: the not-armed and arming-failed branches of the interpreter.
#include "kernel/interpreter/arming_failed_messages.h"

#include <algorithm>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kArmingLoopType = 162;
constexpr std::int32_t kArmingSupervision = 8;  // awaited event kind of repeated arming
constexpr std::int32_t kArmingAlarmPot = 6;
constexpr const char* kNotGuardedText = "Не охраняется";

// The device or zone state of codes 8 and 9 (a zone writes each of its devices).
void ArmingFailedDeviceStates(TMHFrame& F, std::int32_t State, std::int32_t StateEx, std::int32_t StateHw) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.zoneId < 1)
    F.DM.xUpdateDeviceState(mhr.OP_id, State, StateEx, StateHw);
  else
    F.DM.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, State, StateEx, StateHw);
}

std::int32_t LoopFaultKind(const TKrnMsgHandlerRec& MHR) { return static_cast<std::int32_t>(AerCodeValue(MHR) & 0xFF); }

// Step 2: the arming attempts the awaited supervision still allows.
void ArmingAttempts(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  std::int32_t left = 0;
  if (!cocked || !cocked->GetCockedEventParamsByCustId(mhr.cust_id, kArmingSupervision, left)) return;
  if (left != 0) {
    cocked->RestartCockedEventByCustId(mhr.cust_id, kArmingSupervision, false);
    mhr.AlarmViewParam = 2;
  } else {
    cocked->DropCockedByAECODECustId2(mhr.cust_id, kArmingSupervision, 0);
    mhr.CanResetAlarm = true;
  }
  const std::string text = ArmingAttemptText(parArmTriesAfterExit.load(), left);
  if (!text.empty()) F.EvText = text;
}

// The device the arming concerns: a radio module stands for its parent.
PKrnConfigTreeNodeRec2 ArmingDeviceNode(TMHFrame& F) {
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, F.MHR.OP_id);
  if (dev && IsDevSubtype700to722(dev->objType, dev->ObjSubtype, false, false)) return FrameNode(F, dev->parID);
  return dev;
}

bool ArmingPanelFamily(const TMHFrame& F, PKrnConfigTreeNodeRec2 Dev) {
  return Dev ? isVekraA(Dev->objType, Dev->ObjSubtype) : isVekraA(F.MHR.OPType, F.MHR.OPSubtype);
}

bool ArmingFailureIsAlarm(const TKrnMsgHandlerRec& MHR) {
  const std::int32_t s = MHR.OPSubtype;
  if (MHR.QardoType == 24 && (s == 112 || s == 115 || s == 116 || s == 118 || s == 120)) return true;
  return (MHR.QardoType == 20 || MHR.QardoType == 22) && (s == 400 || s == 401 || s == 406) &&
         !MHR.IsOperatorCmdAnswer;
}

// Step 13: the loop, the device or the zone take the failed arming.
void ArmingFailedStates(TMHFrame& F, std::int32_t St, std::int32_t Ex, std::int32_t Hw) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.ShleifId >= 1) {
    dm.xUpdateDeviceState(mhr.ShleifId, St, Ex, Hw);
    const std::int32_t q = mhr.QardoType;
    if (mhr.ZoneCount < 2 && !(q == 19 || q == 20 || q == 21 || q == 22 || q == 25))
      dm.xUpdateDeviceState(mhr.OP_id, St, Ex, Hw);
    return;
  }
  if (mhr.zoneId < 1) {
    dm.xUpdateDeviceState(mhr.OP_id, St, Ex, Hw);
    return;
  }
  dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, St, Ex, Hw);
  TkrnObjCh* cache = kc.load();
  if (!cache) return;
  cache->Get_ZoneInfo(mhr);
  if (mhr.ZoneCount != 1 || mhr.UTSubtype == 21 || mhr.UTSubtype == 39) return;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjID(mhr.OP_id, false, dm.thrname)) {
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
    if (!node || node->objType != kArmingLoopType) continue;
    if (node->ObjSubtype != 3 && node->ObjSubtype != 4 && node->ObjSubtype != 8) continue;
    if (node->cust_id == mhr.cust_id && mhr.OPSubtype == 118)
      xUpdateDeviceStateKeepAlarm(dm, child, 3, 0, 3, false);
    else
      xUpdateDeviceStateKeepAlarm(dm, child, 2, 0, 2, false);
  }
}

// Step 14: a device under arming supervision that failed to arm raises (or turns into) the
// alarm of a missing arming.
void MissingArmingAlarm(TMHFrame& F, PKrnConfigTreeNodeRec2 Dev) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (!Dev || !parPutArmRequestsIntoGlass.load() || (Dev->ObjInfo.LayoutA.NMTWS & 0x40) == 0) return;
  const std::int32_t target = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;
  std::uint32_t alarmId = xGetAlarmIdByCustID(dm, mhr.cust_id, kArmingAlarmPot);
  if (alarmId == 0) alarmId = xGetAlarmIdByOpID(dm, target, kArmingAlarmPot);
  std::int32_t stored = -1, storedEx = -1;
  TDateTime storedAt = 0;
  if (xGetCustStatusInfo(dm, mhr.cust_id, stored, storedEx, storedAt) && stored == 3) {
    if (alarmId != 0) xRemoveAlarm(dm, alarmId, false, 0, 0, false);  // the alarm 607 stands in its place
    mhr.Cust_Status = 7;
    mhr.Cust_StatusEx = 27;
    mhr.EventCode = 607;
    dm.xUpdateDeviceState(target, 7, 27, -1);
    return;
  }
  xSmartUpdateAlarmWithStatusTecCode(dm, target, mhr.cust_id, mhr.EventId, kArmingAlarmPot, -1, mhr.EventCode,
                                     0x204, "");
  ++mhr.LoggedEventCount;
}

}  // namespace

std::string ArmingAttemptText(std::int32_t AllowedTries, std::int32_t Left) {
  const std::int32_t made = AllowedTries - Left;
  return made < 0 ? std::string() : std::to_string(std::max(made, 1));
}

// Code 8.
TMHEnd pmNotArmed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.EventCode != 314) {
    mhr.EventClass = 0x42000;
    mhr.EventCode = IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype) ? 508 : 509;
    AddLoopFaultPrefix(LoopFaultKind(mhr), F.EvText);
    xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
    ++mhr.LoggedEventCount;
    ArmingFailedDeviceStates(F, -1, 9, -1);
  } else if (mhr.ShleifId < 1 || !mhr.IsTCShleif) {
    // An unconfirmed disarm of an ordinary loop: the card did not stay guarded.
    mhr.EventClass = 0x44000;
    xLogMHREvent(F, mhr, kNotGuardedText, F.DM, false, 0);
    ++mhr.LoggedEventCount;
    ArmingFailedDeviceStates(F, 7, 9, -1);
    mhr.MsgCode = 9;
  }
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

// Code 9.
TMHEnd pmArmingFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 509;
  mhr.CanResetAlarm = false;
  mhr.AlarmViewParam = 4;
  ArmingAttempts(F);
  AddLoopFaultPrefix(LoopFaultKind(mhr), F.EvText);
  const PKrnConfigTreeNodeRec2 dev = ArmingDeviceNode(F);
  mhr.Cust_CurrentXoId = -1;
  const bool panel = ArmingPanelFamily(F, dev);
  if (panel && mhr.ShleifId >= 1 && mhr.IsTCShleif && !mhr.IsOperatorCmdAnswer) {
    // A technical-means loop of the panel family reports its trouble as an alarm.
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId);
    std::int32_t code = 24;
    if (!(loop && loop->ObjSubtype == 3)) {
      mhr.EventCode = 509;
      code = 15;
    }
    F.Result = ReEnter(F, mhr, code);
    return TMHEnd::Stop;
  }
  if (F.PrevPmCode == 193) F.EvText = mhr.AddInfo ? *mhr.AddInfo : std::string();
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  ++mhr.LoggedEventCount;
  const std::int32_t hw = 3;
  if (!IsCodeInTables(mhr.QardoType, mhr.OPSubtype)) {
    std::int32_t st = 3, ex = 9;
    if (mhr.Cust_Status != 7 && mhr.Cust_StatusEx != 6 && mhr.Cust_StatusEx != 51) {
      if (ArmingFailureIsAlarm(mhr)) {
        mhr.EventClass = 0x44000;
        mhr.EventCode = 314;
        st = 7;
        ex = 71;
        if ((mhr.QardoType == 20 || mhr.QardoType == 22) && mhr.Cust_CurrentXoNum >= 1) {
          mhr.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(dm, mhr.cust_id, mhr.Cust_CurrentXoNum);
          F.EvText = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
        }
        xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
        ++mhr.LoggedEventCount;
      }
    } else {
      if (mhr.Cust_StatusEx == 6 && panel && !mhr.IsOperatorCmdAnswer) return TMHEnd::Stop;
      st = dev && (dev->ObjInfo.LayoutA.NMTWS & 0x40) != 0 ? 7 : mhr.Cust_Status;
    }
    if (KrnDevStoresXo(mhr))
      xSavePasswordandXO(dm, mhr.cust_id, {}, mhr.Cust_CurrentXoId,
                         (mhr.Cust_DeltaTime & 0x20) == 0 && mhr.Cust_Status != 7, true, 1);
    ArmingFailedStates(F, st, ex, hw);
    MissingArmingAlarm(F, dev);
  }
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
