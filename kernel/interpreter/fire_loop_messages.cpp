// Codes 55 to 62, 66, 76, 78, 80 and 81: the fire loop, alarm and loop branches of the
// interpreter.
#include "kernel/interpreter/fire_loop_messages.h"

#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/mask_messages.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kFireLoopType = 162;

void FireWriteEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }
void FireQueueEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, true, 0); }

void FireExamine(TMHFrame& F) { xExamineCustStatus3(F.MHR, F.DM, 0); }

void FireLogEventOn(TMHFrame& F, std::int32_t ObjId, const std::string& Text) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(ObjId, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass, mhr.cust_id, -1, Text);
  ++mhr.LoggedEventCount;
}

void FireSet(TKrnMsgHandlerRec& MHR, std::uint32_t Class, std::int32_t Code) {
  MHR.EventClass = Class;
  MHR.EventCode = Code;
}

constexpr std::int32_t kFireR3 = 0x30000;

// Code 78 on a 402 sub-device that is not behind a controller: its own card leaves the
// alarm for the unauthorised disarming.
TMHEnd FireDisarmedSubDevice(TMHFrame& F) {
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = F.MHR;
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, copy.OP_id);
  if (!node) return TMHEnd::Stop;
  copy.cust_id = node->cust_id;
  F.DM.xGetCustInfo2(copy);
  if (copy.Cust_Status == 7) xDropAlarm(F.DM, copy.cust_id, copy.OP_id, 0, -1, false, 0, true);
  if (copy.Cust_Status != 2) {
    F.DM.xUpdateDeviceState(copy.OP_id, 7, 29, 7);
    xUpdateCustState2(F.DM, copy.cust_id, 7, 29, true, 0, -1, -1, true);
  }
  return TMHEnd::Finish;
}

}  // namespace

// Code 55.
TMHEnd pmFireLoopOpenCircuit(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  std::int32_t ex = 33;
  if (IsDevSubtype709or710(mhr.OPType, mhr.OPSubtype)) {
    // A radio module reports the loss of its radio link this way.
    mhr.EventCode = 512;
    ex = 146;
    F.EvText = KrnEventCodeToStr(301);
  } else {
    mhr.EventCode = 613;
  }
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  FireWriteEvent(F);
  F.DM.xUpdateDeviceState(mhr.ShleifId, 7, ex, 7);
  mhr.AlarmViewParam = 4;
  FireExamine(F);
  return TMHEnd::Finish;
}

// Code 56.
TMHEnd pmFireLoopShortCircuit(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  FireSet(mhr, 0x44000, 612);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  FireWriteEvent(F);
  F.DM.xUpdateDeviceState(mhr.ShleifId, 7, 32, 7);
  mhr.AlarmViewParam = 4;
  FireExamine(F);
  return TMHEnd::Finish;
}

// Code 57.
TMHEnd pmHeatSensorAlarm(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  FireSet(mhr, 0x44000, 630);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  FireLogEventOn(F, mhr.ShleifId, "");
  FireExamine(F);
  F.DM.xUpdateDeviceState(mhr.ShleifId, mhr.Cust_Status, mhr.Cust_StatusEx, 7);
  return TMHEnd::Finish;
}

// Code 58.
TMHEnd pmSmokeSensorAlarm(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  FireSet(mhr, 0x44000, 631);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  FireWriteEvent(F);
  FireExamine(F);
  F.DM.xUpdateDeviceState(mhr.ShleifId, 7, mhr.Cust_StatusEx, 7);
  return TMHEnd::Finish;
}

// Codes 59 and 61.
TMHEnd pmFireLoopIsArmed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  FireSet(mhr, 0x41000, 632);
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  if (F.Code == 61) {
    FireQueueEvent(F);
    dm.xUpdateDeviceState(mhr.ShleifId, 2, 0, 2);
    return TMHEnd::Finish;
  }
  dm.xGetCustInfo2(mhr);
  FireWriteEvent(F);
  const std::int32_t q = mhr.QueryCmdCode;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  mhr.CanResetAlarm = mhr.IsOperatorCmdAnswer &&
                      (q == 1 || q == 3 || q == 196 || q == 201 || (cocked && cocked->WeTakeTS(mhr.cust_id)));
  // The answer to an automatic zone poll names the loops it found in norm.
  if (q == 61 && mhr.buf256[0] != 0) {
    mhr.IsAutoStateReqAnswer = IsLoopInSizedSet(mhr.buf256.data(), mhr.ShleifNum);
    mhr.CanResetAlarm = mhr.CanResetAlarm || mhr.IsAutoStateReqAnswer;
  }
  FireExamine(F);
  dm.xUpdateDeviceState(mhr.ShleifCount == 1 ? mhr.OP_id : mhr.ShleifId, mhr.Cust_Status, mhr.Cust_StatusEx, 2);
  return TMHEnd::Finish;
}

// Code 60.
TMHEnd pmFireDanger(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  FireSet(mhr, 0x44000, 629);
  F.EvText = mhr.AddInfo && !mhr.AddInfo->empty() ? *mhr.AddInfo : std::string("Опасность пожара (Внимание)");
  mhr.MHResult |= kFireR3;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  FireWriteEvent(F);
  return TMHEnd::Finish;
}

// Code 62.
TMHEnd pmTestArming_Ok(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  FireSet(mhr, 0x41000, 488);
  if (mhr.zoneId < 1)
    F.DM.xUpdateDeviceState(mhr.OP_id, 2, 5, 2);
  else
    F.DM.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 2, 5, 2);
  FireQueueEvent(F);
  FireExamine(F);
  return TMHEnd::Finish;
}

// Code 66.
TMHEnd pmTrouble(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  FireSet(mhr, 0x44000, 511);
  // A branch that re-entered here may have written the message's event already.
  if (mhr.EventId == 0 || mhr.LoggedEventCount < 1) {
    AddLoopFaultPrefix(static_cast<std::int32_t>(AerCodeValue(mhr) & 0xFF), F.EvText);
    FireWriteEvent(F);
  }
  if (mhr.ShleifId >= 1)
    dm.xUpdateDeviceState(mhr.ShleifId, 7, -1, 7);
  else if (mhr.zoneId >= 1)
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 7, -1, 7);
  TkrnObjCh* cache = kc.load();
  if (mhr.ShleifId < 1 || (cache && cache->Get_RT_RangeFlag(mhr.OP_id))) dm.xUpdateDeviceState(mhr.OP_id, 7, -1, 7);
  FireExamine(F);
  return TMHEnd::Finish;
}

// Code 76.
TMHEnd pmPINScanning(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  FireSet(mhr, 0x44000, 602);
  F.EvText.clear();
  mhr.MHResult |= kFireR3;
  xLogMHREvent(F, mhr, F.EvText, dm, false, 1);
  dm.xUpdateDeviceState(mhr.OP_id, 7, 22, -1);
  FireExamine(F);
  mhr.AlarmViewParam = 4;
  xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, 2, mhr.MsgId, mhr.EventCode, 4,
                                     "xQardoMessageHandler->pmPINScanning");
  return TMHEnd::Finish;
}

// Code 78.
TMHEnd pmAlarmDisArm(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  FireSet(mhr, 0x44000, 532);
  F.EvText.clear();
  mhr.MHResult |= kFireR3;
  FireWriteEvent(F);
  if (mhr.zoneId < 1 || mhr.IsBranchCard) {
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 7, 29, 7, false, false);
    if (TkrnObjCh* cache = kc.load()) {
      cache->Get_ZoneInfo(mhr);
      if (mhr.ZoneCount == 1)
        if (const PKrnConfigTreeNodeRec2 panic = cache->Get_FirstChildByType(mhr.OP_id, kFireLoopType, 4, dm.thrname))
          xUpdateDeviceStateKeepAlarm(dm, panic->id, 7, 29, 7, false);
    }
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 7, 29, 7, false);
  } else if (mhr.IsTCShleif) {
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 7, 29, 7, false, false);
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 7, 29, 7, false);
  } else {
    if (mhr.OPSubtype == 401)
      xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 7, 29, 7, false);
    else
      xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 7, 29, 7, false, false);
    if (mhr.IsShifted) xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 7, 29, 7, false);
  }
  if (mhr.OPSubtype == 402 && !IsControllerSubtype(mhr.OKType, mhr.OKSubtype) &&
      FireDisarmedSubDevice(F) == TMHEnd::Stop)
    return TMHEnd::Stop;
  FireExamine(F);
  return TMHEnd::Finish;
}

// Code 80.
TMHEnd pmPatrolLoopRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  FireSet(mhr, 0x41000, 562);
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  if (mhr.ShleifId >= 1) {
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId);
    if (loop && loop->objType == kFireLoopType && loop->ObjSubtype == 5)
      mhr.ShleifNum = loop->LA;
    else
      ResolveDeviceCard(mhr, dm);
  }
  std::int32_t target = mhr.OP_id;
  if (mhr.ShleifId >= 1 && mhr.ShleifNum >= 1) {
    target = mhr.ShleifId;
    dm.xUpdateDeviceState(mhr.ShleifId, 2, 0, 2);
  }
  FireLogEventOn(F, target, "Шлейф \"Патруль\" в норме");
  FireExamine(F);
  return TMHEnd::Finish;
}

// Code 81.
TMHEnd pmDisarmReqByXONum(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.IsBranchCard || mhr.Cust_CurrentXoNum == 0) {
    F.Result = ReEnter(F, mhr, 14);
    return TMHEnd::Finish;
  }
  mhr.Mask = 0;
  mhr.MsgCode = 4;
  FireSet(mhr, 0x40000, 504);
  xRmAlaByCustIdFromSpecPot(dm, mhr.cust_id, 6, false);
  if (mhr.ShleifId >= 1) {
    if (const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId)) {
      mhr.cust_id = loop->cust_id;
      // Fire, panic and alarm-button loops are guarded round the clock.
      if (loop->ObjSubtype == 3 || loop->ObjSubtype == 4 || loop->ObjSubtype == 8) {
        F.EvText = "Нельзя снимать ТС(ПС)";
        FireQueueEvent(F);
        return TMHEnd::Stop;
      }
    }
  }
  dm.xGetCustInfo2(mhr);
  mhr.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(dm, mhr.cust_id, mhr.Cust_CurrentXoNum);
  F.EvText = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
  FireWriteEvent(F);
  FireExamine(F);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
