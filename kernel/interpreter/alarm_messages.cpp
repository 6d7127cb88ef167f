// Codes 14, 15, 16, 17 and 180: the alarm family of the interpreter.
#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/interpreter/alarm_messages.h"

#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/feeds/camera_notices.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/otv_snapshots.h"
#include "kernel/types/event_codes.h"
#include "kernel/vehicles/time_zone_operations.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAlarmDeviceType = 157;
constexpr std::int32_t kAlarmLoopType = 162;
constexpr std::int64_t kAlarmRecentStateSecs = 90;

// The fault kind the channel put in the low byte of AER.
std::int32_t AlarmFaultKind(const TKrnMsgHandlerRec& MHR) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(MHR.AER) & 0xFF);
}

bool AlarmOutsideTz(TMHFrame& F, std::int32_t TzId) { return xCheckTimeZone(F.DM, TzId, true, KrnNow()); }

bool AlarmIsActiveLoopOf(PKrnConfigTreeNodeRec2 Node, std::int32_t Subtype) {
  return Node && Node->objType == kAlarmLoopType && Node->ObjSubtype == Subtype &&
         KrnObjIsActive(NodeLoad(Node->isActive));
}

bool AlarmIsLoopSubtype2or14(PKrnConfigTreeNodeRec2 Node) {
  return Node && (Node->ObjSubtype == 2 || Node->ObjSubtype == 14);
}

std::int64_t AlarmSecsSinceState(const TKrnMsgHandlerRec& MHR) {
  return MilliSecondsBetween(MHR.Cust_StatusUpdated, KrnNow()) / 1000;
}

void AlarmAppendText(std::string& Text, const char* Suffix, const char* Alone) {
  Text = Text.empty() ? std::string(Alone) : Text + Suffix;
}

// The first loop (logical address 1) of the device decides whether a trigger on this
// loop is the exit path of a card still leaving.
TTriggerOutcome FirstLoopTrigger(TMHFrame& F, PKrnConfigTreeNodeRec2 LoopNode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const bool kind = IsDevSubtypeBit16(mhr.OPType, mhr.OPSubtype) || isVekraAEx(mhr.OPType, mhr.OPSubtype, true);
  TkrnObjCh* cache = kc.load();
  if (!kind || !AlarmIsLoopSubtype2or14(LoopNode) || AlarmOutsideTz(F, mhr.Cust_TZTroubleId) || !cache)
    return TTriggerOutcome::Alarm;
  const PKrnConfigTreeNodeRec2 first = cache->Get_ChildByLa2(mhr.OP_id, 1, F.DM.thrname);
  if (!first) return TTriggerOutcome::Alarm;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.ShleifId = first->id;
  copy.ShleifNum = first->LA;
  copy.cust_id = first->cust_id;
  copy.zoneId = first->ZONE_ID;
  F.DM.xGetCustInfo2(copy);
  const bool firstLeaving = copy.Cust_Status == 2 && (copy.Cust_StatusEx == 6 || copy.Cust_StatusEx == 50);
  const bool thisRecent = mhr.Cust_Status == 2 && mhr.Cust_StatusEx == 6 &&
                          AlarmSecsSinceState(mhr) < kAlarmRecentStateSecs;
  if (!firstLeaving && !thisRecent) return TTriggerOutcome::Alarm;
  mhr.Is_ppkOtv053 = true;
  mhr.Cust_SecsForCall = copy.Cust_StatusEx == 50 ? KrnDefaultSecsForCall : copy.Cust_SecsForCall;
  return TTriggerOutcome::Trouble;
}

TTriggerOutcome EntryLoopTrigger(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (AlarmOutsideTz(F, mhr.Cust_TZTroubleId)) return TTriggerOutcome::Alarm;
  if (mhr.Cust_SecsForCall >= 1) return TTriggerOutcome::Trouble;
  if (TkrnObjCh* cache = kc.load()) {
    std::int32_t secs = 0;
    if (cache->Has_TroubledSibling(mhr.ShleifId, secs)) {
      mhr.Cust_SecsForCall = secs;
      return TTriggerOutcome::Trouble;
    }
  }
  if (mhr.Cust_StatusEx == 50 && AlarmSecsSinceState(mhr) < kAlarmRecentStateSecs) {
    mhr.Cust_SecsForCall = KrnDefaultSecsForCall;
    return TTriggerOutcome::Trouble;
  }
  return TTriggerOutcome::Alarm;
}

// Steps 10 and 12: the alarm's states, event and card.
TMHEnd AlarmRaise(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.MsgCode = 14;
  if (parAlarmOnDisarm.load() && AlarmOutsideTz(F, mhr.Cust_TZDisArmId)) {
    WriteLogEventDisarmRequest(dm, mhr);
    AlarmAppendText(F.EvText, ". Вне времени для снятия", "Вне времени для снятия");
  }
  mhr.EventClass = 0x44000;
  if (mhr.EventCode < 1) mhr.EventCode = 512;
  dm.xUpdateDeviceState(mhr.ShleifId, 7, -1, 7);
  if (IsDevSubtypeGroup100Ex(kAlarmDeviceType, mhr.OPSubtype) && mhr.OPSubtype != 410) {
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 7, 0, 7, false);
  } else if (IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)) {
    dm.xUpdateDeviceState(mhr.OP_id, 7, -1, 7);
    TkrnOtvSnapshots::UpdateAllRecsByDevId(mhr.ShleifId, 7, 0, 7);
    TkrnOtvSnapshots::UpdateAllRecsByDevId(mhr.OP_id, 7, 0, 7);
  }
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

}  // namespace

TTriggerOutcome DecideEntryTrigger(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId);
  const bool panel = isVekraA(mhr.OPType, mhr.OPSubtype);
  if (!loop || loop->ObjSubtype == 21 || !(mhr.Cust_Status == 2 || (panel && mhr.Cust_Status == 3)))
    return TTriggerOutcome::Alarm;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  const bool nmtws08 = dev && (dev->ObjInfo.LayoutA.NMTWS & 0x08) != 0;
  const bool radio = IsDevSubtype700to722Ex(mhr.OPType, mhr.OPSubtype, true);
  const bool entryLoop =
      mhr.ShleifNum == 1 || AlarmIsActiveLoopOf(loop, 14) ||
      ((mhr.ZoneCount >= 2 || radio) && !IsDevSubtypeBit16(mhr.OPType, mhr.OPSubtype) &&
       !IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype));
  if (entryLoop) return EntryLoopTrigger(F);
  if (mhr.ZoneCount < 2 && mhr.ShleifNum >= 2) {
    if (nmtws08 && (mhr.Cust_StatusEx == 6 || mhr.Cust_StatusEx == 50)) {
      if (mhr.Cust_StatusEx == 50) mhr.Cust_SecsForCall = KrnDefaultSecsForCall;
      return TTriggerOutcome::Trouble;
    }
    return AlarmIsActiveLoopOf(loop, 14) ? TTriggerOutcome::Trouble : TTriggerOutcome::Alarm;
  }
  if (nmtws08) return FirstLoopTrigger(F, loop);
  if (radio && mhr.Cust_SecsForCall >= 1 && AlarmIsLoopSubtype2or14(loop) &&
      !AlarmOutsideTz(F, mhr.Cust_TZTroubleId))
    return TTriggerOutcome::Trouble;
  return TTriggerOutcome::Alarm;
}

// Code 14.
TMHEnd pmAlarm(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventCode = 512;
  mhr.EventClass = 0x44000;
  const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId);
  if (CheckUnknownZone(mhr, dm, true, false) &&
      (IsDevSubtype115Group(mhr.OPType, mhr.OPSubtype) || IsDevSubtype400or406(mhr.OPType, mhr.OPSubtype))) {
    F.Result = ReEnter(F, mhr, 116);
    return TMHEnd::Stop;
  }
  if (mhr.OPType == kAlarmDeviceType && mhr.OPSubtype == 180 && mhr.ShlType == kAlarmLoopType &&
      mhr.ShlSubType == 7) {
    F.EvText = "Зона выключена";
  } else {
    if (CheckUnknownZone(mhr, dm, false, true)) return TMHEnd::Stop;
    if (!CheckValidZone(mhr, dm, !loop || loop->ObjSubtype != 7)) return TMHEnd::Stop;
  }
  ShowCameraInVideoClient(dm, mhr.cust_id, -1, 0, 1);
  if (mhr.Cust_StatusEx == 5) {
    AddLoopFaultPrefix(AlarmFaultKind(mhr), F.EvText);
    mhr.EventClass = 0x44000;
    const bool call = mhr.OPSubtype == 101 && AlarmFaultKind(mhr) == 132;
    mhr.EventCode = call ? 669 : 622;
    const std::int32_t ex = call ? 79 : 60;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 3, 60, 7, true, false);
    if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedByAECODECustId2(mhr.cust_id, 656, 0);
    xUpdateCustState2(dm, mhr.cust_id, 3, ex, true, 0, -1, -1, true);
    xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, 8, mhr.MsgId,
                                       mhr.EventCode, 4, "xQardoMessageHandler->pmAlarm");
    return TMHEnd::Stop;
  }
  if (mhr.Cust_StatusEx == 18) {
    F.Result = ReEnter(F, mhr, 129);
    return TMHEnd::Stop;
  }
  if (mhr.IsTCShleif && mhr.EventCode == 512) {
    F.Result = ReEnter(F, mhr, 15);
    return TMHEnd::Stop;
  }
  if (F.DevNode && mhr.IsOperatorCmdAnswer &&
      (mhr.QueryCmdCode == 1 || mhr.QueryCmdCode == 200 || mhr.QueryCmdCode == 201) &&
      IsDevSubtypeGroup100Ex(mhr.OPType, mhr.OPSubtype)) {
    F.Result = ReEnter(F, mhr, 9);
    return TMHEnd::Stop;
  }
  if (mhr.QardoType == 24 && IsDevSubtype115Group(mhr.OPType, mhr.OPSubtype) && AlarmFaultKind(mhr) == 140 &&
      mhr.Cust_Status == 2 && mhr.Cust_StatusEx == 6) {
    mhr.EventCode = 614;
    mhr.EventClass = 0x44000;
    AddLoopFaultPrefix(AlarmFaultKind(mhr), F.EvText);
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    return TMHEnd::Stop;
  }
  if (mhr.ShleifId < 1) {
    mhr.EventClass = 0x44000;
    mhr.EventCode = 512;
    if ((mhr.OPSubtype >= 200 && mhr.OPSubtype <= 216) || mhr.zoneId < 1)
      dm.xUpdateDeviceState(mhr.OP_id, 7, -1, 7);
    else
      dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 7, -1, 7);
    xExamineCustStatus3(mhr, dm, 0);
    if (mhr.LoggedEventCount < 1) xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    return TMHEnd::Finish;
  }
  AddLoopFaultPrefix(AlarmFaultKind(mhr), F.EvText);
  bool alarm = true;
  std::string crew;
  if (IsGZAssignedByCustId(dm, mhr.cust_id, crew)) {
    F.SpareInfo = crew;
    mhr.AddInfo = &F.SpareInfo;
    F.EvText = crew;
    mhr.IsGZActionInProgress = true;
    mhr.EventCode = 619;
  } else if ((mhr.Cust_AllWaysGuarded & 0x1000) != 0) {
    AlarmAppendText(F.EvText, ". Долговременная охрана", "Долговременная охрана");
  } else if (parAlarmOnDisarm.load() && AlarmOutsideTz(F, mhr.Cust_TZDisArmId)) {
    alarm = true;
  } else {
    alarm = DecideEntryTrigger(F) == TTriggerOutcome::Alarm;
  }
  if (alarm) return AlarmRaise(F);
  F.Result = ReEnter(F, mhr, 66);
  return TMHEnd::Finish;
}

// Code 15.
TMHEnd pmButtonAlarm(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  if (!dev) {
    KrnLogError("xQardoMessageHandler: pmButtonAlarm", Format("Не найден прибор по id=%d", +mhr.OP_id));
    return TMHEnd::Stop;
  }
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  bool autoCheck = false;
  if (isVekraAEx(mhr.OPType, mhr.OPSubtype, true))
    autoCheck = cocked && cocked->IsTSAutoCheckMode(mhr.OP_id, mhr.ShleifId) >= 0;
  else if (mhr.Master_id >= 1 && isVekraAEx(mhr.MasterType, mhr.MasterSubtype, true))
    autoCheck = cocked && cocked->IsTSAutoCheckMode(mhr.Master_id, mhr.ShleifId) >= 0;
  if (!autoCheck) mhr.CanResetAlarm = cocked && cocked->DropCockedByAECODECustId2(mhr.cust_id, 16, 0) >= 1;
  const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId);
  if (mhr.CanResetAlarm) {
    mhr.EventClass = 0x41000;
    mhr.EventCode = 593;
  } else if (mhr.EventCode != 509) {
    mhr.EventClass = 0x44000;
    mhr.EventCode = loop ? KrnLoopRestoreEventCode(0, loop->objType, loop->ObjSubtype) : 611;
  } else {
    mhr.EventClass = 0x42000;
  }
  if (CheckUnknownZone(mhr, dm, false, false)) return TMHEnd::Stop;
  const std::int32_t st = 7, hw = 7;
  std::int32_t ex = mhr.CanResetAlarm ? 53 : 31;
  if (loop && NodeLoad(loop->State) == 2 && NodeLoad(loop->state_ex) == 52) ex = 53;
  if (autoCheck) {
    mhr.EventClass = 0x42000;
    mhr.EventCode = 595;
    dm.xUpdateDeviceState(mhr.ShleifId, 7, 5, 7);
    if (cocked) cocked->UpdateFireTime(dev->cust_id, 300, 688);
    F.EvText = "Автомат";
  } else {
    if (mhr.ZoneCount == 1 && (mhr.QardoType == 5 || mhr.QardoType == 8 || mhr.QardoType == 14 ||
                               mhr.QardoType == 24 || mhr.OPSubtype == 600))
      dm.xUpdateDeviceState(mhr.OP_id, st, ex, hw);
    dm.xUpdateDeviceState(mhr.ShleifId, st, ex, hw);
    if (IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)) {
      TkrnOtvSnapshots::UpdateAllRecsByDevId(mhr.ShleifId, st, ex, hw);
      dm.xUpdateDeviceState(mhr.OP_id, st, ex, st);
    }
    if (mhr.OPType == kAlarmDeviceType && mhr.OPSubtype == 413 && mhr.AER) {
      // The channel owns the text; the record only lets go of it.
      const std::string text = *static_cast<const std::string*>(mhr.AER);
      F.EvText = mhr.AddInfo && !mhr.AddInfo->empty() ? text + " (" + *mhr.AddInfo + ")" : text + " (Звонок)";
      mhr.AER = nullptr;
    }
  }
  std::string crew;
  if (IsGZAssignedByCustId(dm, mhr.cust_id, crew)) {
    F.SpareInfo = crew;
    mhr.AddInfo = &F.SpareInfo;
    F.EvText = crew;
    mhr.IsGZActionInProgress = true;
  }
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  if (!autoCheck) xExamineCustStatus3(mhr, dm, 0);
  if (mhr.AlarmId != 0) xSendAlarmToSystem112(dm, mhr.cust_id, mhr.ShleifId, mhr.AlarmId);
  F.Result = mhr.MsgCode;
  return TMHEnd::Finish;
}

// Code 16.
TMHEnd pmPatrol(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.MsgCode = 16;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 562;
  if (mhr.Cust_CurrentXoNum >= 1)
    mhr.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(dm, mhr.cust_id, mhr.Cust_CurrentXoNum);
  if (IsDevSubtype400to420(mhr.OPType, mhr.OPSubtype)) ResolveDeviceCard(mhr, dm);
  if (mhr.ShleifId >= 1) {
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId);
    if (loop && loop->ObjSubtype == 5)
      mhr.ShleifNum = loop->LA;
    else
      ResolveDeviceCard(mhr, dm);
  }
  if (CheckUnknownZone(mhr, dm, false, false)) return TMHEnd::Stop;
  if (!CheckValidZone(mhr, dm, true)) return TMHEnd::Stop;
  std::string text;
  if (reinterpret_cast<std::uintptr_t>(mhr.AER) == 63)
    text = "Шлейф \"Патруль\" нарушен";
  else if (mhr.Cust_CurrentXoNum >= 1 && mhr.Cust_CurrentXoId < 0)
    text = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
  if (!(IsDevSubtypeGroup412(mhr.OPType, mhr.OPSubtype, true) && mhr.EventId != 0)) {
    std::int32_t object = mhr.OP_id;
    if (mhr.ShleifId >= 1 && mhr.ShleifNum >= 1) {
      object = mhr.ShleifId;
      dm.xUpdateDeviceState(mhr.ShleifId, 3, 85, 3);
    }
    mhr.EventId = dm.xLogEvent(object, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass,
                               mhr.cust_id, mhr.Cust_CurrentXoId, text);
    ++mhr.LoggedEventCount;
  }
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Codes 17 and 180.
TMHEnd pmBreaking(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if ((mhr.Mode & 0x1) != 0) {
    xExamineCustStatus3(mhr, dm, 0);
    return TMHEnd::Finish;
  }
  mhr.EventClass = 0x44000;
  mhr.EventCode = mhr.ShleifId < 1 && mhr.OPType != 159 &&
                          !IsDevSubtypeGroup412(mhr.OPType, mhr.OPSubtype, true)
                      ? 284
                      : 290;
  ResolveDeviceCard(mhr, dm);
  if (mhr.EventCode == 284 && (IsDevSubtype700to722Ex(mhr.OPType, mhr.OPSubtype, true) ||
                               IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)))
    mhr.EventCode = 290;
  mhr.EventId = dm.xLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass,
                             mhr.cust_id, -1, mhr.AddInfo ? *mhr.AddInfo : std::string());
  ++mhr.LoggedEventCount;
  if (const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id)) {
    NodeStore(dev->ObjInfo.LayoutA.IntOPSensors,
              static_cast<std::uint8_t>(NodeLoad(dev->ObjInfo.LayoutA.IntOPSensors) | 0x88));
    if ((dev->ObjInfo.LayoutA.NMTWS & 0x04) != 0) {
      if (mhr.OPType == kAlarmDeviceType && mhr.OPSubtype == 411)
        dm.xUpdateDeviceState(mhr.OP_id, -1, -1, 72);
      else
        dm.xUpdateDeviceState(mhr.OP_id, 7, 72, 72);
    }
    std::int32_t status = 0, statusEx = 0;
    TDateTime changed = 0;
    if (xGetCustStatusInfo(dm, mhr.cust_id, status, statusEx, changed)) {
      mhr.Cust_Status = status;
      mhr.Cust_StatusEx = statusEx;
      mhr.Cust_StatusUpdated = changed;
    }
    xExamineCustStatus3(mhr, dm, 0);
  }
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
