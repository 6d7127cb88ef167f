// Codes 3 and 4: the arm and disarm requests of the interpreter.
#include "kernel/dbops/access_checks.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/interpreter/arm_requests.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/vehicles/time_zone_operations.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kTechnicianMark = -12345;
constexpr std::int32_t kAwaitedArmCommand = 32;
constexpr std::int32_t kAwaitedArmTimeoutSecs = 120;

void RequestTrace(const TMHFrame& F, const char* Point, const char* Name) {
  WriteExtMHlTimedLog(std::string("+++") + Point + "  Entered handler(pmCode=" + Name + ") Thr=" +
                          F.DM.thrname + ")",
                      false);
}

bool ByXoNumber(const TMHFrame& F) { return F.PrevPmCode == 147 || F.PrevPmCode == 148; }

// A key code as ten upper-case hexadecimal digits (the low 40 bits a key carries).
std::string RequestKeyText(std::int64_t Pin) {
  char text[16];
  std::snprintf(text, sizeof text, "%010" PRIX64, static_cast<std::uint64_t>(Pin & 0xFFFFFFFFFF));
  return text;
}

// The key text of the request: the key code, or the key holder's number.
std::string RequestKeyLabel(const TMHFrame& F) {
  if (F.MHR.PINCode != 0) return RequestKeyText(F.MHR.PINCode);
  return "XO №" + std::to_string(F.MHR.Cust_CurrentXoNum);
}

void ClearKeyTextForKnownHolder(TMHFrame& F, std::int32_t XoId) {
  if (XoId >= 1 && !KrnShowPinInEvent.load()) F.EvText.clear();
}

std::int32_t RequestTacticLA(const TMHFrame& F) {
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, F.MHR.Cust_TacticId);
  return node ? node->LA : F.MHR.Cust_TacticId;
}

bool RequestInTestMode(const TMHFrame& F) {
  TkrnObjCh* cache = kc.load();
  return cache && cache->Get_IsInTestMode(F.MHR.OP_id, F.MHR.cust_id);
}

// The command record of the request with the command the tactic gives.
TArmCommand BuildRequestCommand(TMHFrame& F, TKrnEventHandlerRec& Rec, bool Arm, bool Duress,
                                bool TestMode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const TArmCommand cmd =
      ArmCommandByTactic(RequestTacticLA(F), Arm, mhr.OPType, mhr.OPSubtype, Duress, TestMode);
  KrnMHRToEHR(mhr, Rec);
  mhr.cmdCode = cmd.MhrCmd;
  Rec.cmdCode = cmd.RecCmd;
  if (cmd.ZeroMask) Rec.Mask = 0;
  return cmd;
}

// Sends an arm command here, or leaves it to the awaited-event list for 120 s.
void SendArmCommand(TMHFrame& F, TKrnEventHandlerRec& Rec, const TArmCommand& Cmd, bool ArmingControl) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (!mhr.SendCmdFromHandler) {
    Rec.CHResult = 7;
    Rec.aeEventCode = kAwaitedArmCommand;
    if (cocked) cocked->AddCockedEvent(Rec, kAwaitedArmTimeoutSecs, 0, true);
    F.Result = 1;
    return;
  }
  // A request without a loop goes to its device, never to object 0.
  const std::int32_t dev = Rec.ShleifId >= 1 ? Rec.ShleifId : Rec.OP_id;
  const std::int32_t code = Rec.cmdCode | (parAutoCmdsWhileInAlarm.load() ? kCmdFlagWhileInAlarm : 0);
  const std::string exitTime = Cmd.WithExitTime ? std::to_string(mhr.Cust_SecsForExit) : std::string();
  F.Result = KrnBuildAndRunCommand(mhr.cust_id, dev, code, F.DM, 0, static_cast<std::int32_t>(Rec.Mask), 0, 0,
                                   exitTime, false, 0);
  if (!ArmingControl || !parPutArmRequestsIntoGlass.load()) return;
  const PKrnConfigTreeNodeRec2 devNode = FrameNode(F, mhr.OP_id);
  if (!devNode || (devNode->ObjInfo.LayoutA.NMTWS & 0x40) == 0) return;
  if (cocked && !cocked->IsArmReqTimerEnabled()) cocked->SetArmReqTimerEnabled(true);
  xSmartUpdateAlarmWithStatusTecCode(F.DM, dev, mhr.cust_id, mhr.EventId, 6, -1, mhr.EventCode, 1, "");
}

// A disarm command, sent here or left to the card's awaited arming.
void SendDisarmCommand(TMHFrame& F, TKrnEventHandlerRec& Rec, bool AlwaysFlag) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (!mhr.SendCmdFromHandler) {
    if (cocked) cocked->UpdateFireTime(mhr.cust_id, 240, -1);
    Rec.CHResult = 7;
    F.Result = 1;
    return;
  }
  const bool flag = AlwaysFlag || parAutoCmdsWhileInAlarm.load();
  const std::int32_t code = Rec.cmdCode | (flag ? kCmdFlagWhileInAlarm : 0);
  const std::int32_t dev = Rec.ShleifId >= 1 ? Rec.ShleifId : Rec.OP_id;
  F.Result = KrnBuildAndRunCommand(mhr.cust_id, dev, code, F.DM, 0, static_cast<std::int32_t>(Rec.Mask), 0, 0,
                                   {}, false, 0);
  if (cocked) cocked->UpdateFireTime(mhr.cust_id, 240, -1);
  const PKrnConfigTreeNodeRec2 devNode = FrameNode(F, mhr.OP_id);
  TkrnObjCh* cache = kc.load();
  if (!cocked || !cache || !devNode || !IsDevSubtypeBit16(mhr.OPType, mhr.OPSubtype) ||
      (devNode->ObjInfo.LayoutA.NMTWS & 0x08) == 0)
    return;
  for (const std::int32_t id : cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, F.DM.thrname, false)) {
    const PKrnConfigTreeNodeRec2 child = FrameNode(F, id);
    if (!child || child->cust_id == mhr.cust_id) continue;
    if (child->ObjSubtype != 1 && child->ObjSubtype != 2 && child->ObjSubtype != 14) continue;
    std::int32_t status = 0, statusEx = 0;
    TDateTime changed = 0;
    if (xGetCustStatusInfo(F.DM, child->cust_id, status, statusEx, changed) && status == 2 && statusEx == 6)
      cocked->UpdateFireTime(mhr.cust_id, 240, -1);
  }
}

// Step 6 of code 3 and step 9 of code 4: a technician's key leaves a service mark.
bool TechnicianMark(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  std::int32_t xo = -1, techCard = -1;
  if (!xCheckPinCodeByTechnicsKey(F.DM, mhr.OP_id, mhr.PINCode, xo, techCard)) return false;
  mhr.Cust_CurrentXoId = xo;
  xMarkActions(F.DM, 1, -1, techCard, xo, "<Отметка по ключу>", KrnNow());
  mhr.Cust_CurrentXoId = kTechnicianMark;
  return true;
}

// The key holder of a refused key, looked up over all cards when the setting asks.
std::int32_t RefusedKeyHolder(TMHFrame& F, std::int32_t ZoneId, bool& InZone) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  std::int32_t xo = -1;
  InZone = xCheckZoneXOKey(F.DM, mhr.cust_id, ZoneId, mhr.PINCode, xo);
  if (!InZone && KrnFindXoByPinInAllCusts.load()) xGetFirstXObyPIN(F.DM, mhr.PINCode, xo);
  return xo;
}

// Step 8.1: a panel whose card is in break-in alarm may arm out of it.
bool RequestSkdOk(const TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (!isVekraA(mhr.OPType, mhr.OPSubtype) || mhr.Cust_Status != 7 || mhr.Cust_StatusEx != 144) return false;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  return dev && (dev->ObjInfo.LayoutA.useForSKD & 0x01) != 0;
}

// Steps 9.1 and 9.2: arming refused by the key holder's time or a mains failure.
bool ArmingForbidden(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (parNoAutoArmOutsideSchedule.load()) {
    TkrnCustsCh* cards = kcusts.load();
    const PKrnCustRec card = cards ? cards->Get_CustById(mhr.cust_id) : nullptr;
    const PKrnConfigTreeNodeRec2 object = card ? FrameNode(F, card->ObjId) : nullptr;
    if (object && card->CustTZId >= 1 && card->DeltaTimeArmNoTZ >= 1 &&
        xCheckTimeZoneForArmNoTz(dm, card->CustTZId, card->DeltaTimeArmNoTZ, KrnNow())) {
      dm.xLogEvent(object->id, KrnAppObjId.load(), 927, -1, 0x204000, mhr.cust_id, mhr.Cust_CurrentXoId, {});
      KrnRunCmd78OnDevice(16, mhr.OP_id, dm);
      return true;
    }
  }
  if (parForbidAutoArmNoMains.load() && xGetAlarmIdByOpIDAndTag(dm, mhr.OP_id, 7, 1, 1) != 0) {
    mhr.EventId = dm.xLogEvent(mhr.OP_id, KrnAppObjId.load(), 738, -1, 0x204000, mhr.cust_id,
                               mhr.Cust_CurrentXoId, "Авария питания");
    return true;
  }
  return false;
}

TMHEnd ArmRequestGranted(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  RequestTrace(F, "Point0003", "pmArmRequest");
  const bool skdOk = RequestSkdOk(F);
  ClearKeyTextForKnownHolder(F, mhr.Cust_CurrentXoId);
  if (mhr.Cust_Status == 7) mhr.EventClass = 0x44000;
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  RequestTrace(F, "Point0004", "pmArmRequest");
  xSavePasswordandXO(dm, mhr.cust_id, {}, mhr.Cust_CurrentXoId, (mhr.Cust_DeltaTime & 0x20) == 0, true, 0);
  dm.CurrentXoId = mhr.Cust_CurrentXoId;
  mhr.AlarmViewParam = 1;
  if (mhr.Cust_Status == 2 && mhr.Cust_StatusEx == 6) {
    mhr.EventClass = 0x44000;
    mhr.EventCode = 503;
    F.EvText = "(В СРАБОТКЕ)" + F.EvText;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    return TMHEnd::Stop;
  }
  RequestTrace(F, "Point0005", "pmArmRequest");
  if (xChekContractsAndCustsForArmRequest(dm, mhr, true) < 1) {
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    if (mhr.EventCode == 560) KrnRunCmd78OnDevice(14, mhr.OP_id, dm);
    if (mhr.EventCode == 559) KrnRunCmd78OnDevice(15, mhr.OP_id, dm);
    return TMHEnd::Stop;
  }
  RequestTrace(F, "Point0006", "pmArmRequest");
  if (ArmingForbidden(F)) return TMHEnd::Stop;
  if (parAutoCmdsWhileInAlarm.load() || mhr.Cust_Status != 7 || skdOk) {
    RequestTrace(F, "Point0007", "pmArmRequest");
    TKrnEventHandlerRec rec;
    const TArmCommand cmd = BuildRequestCommand(F, rec, true, false, false);
    xExamineCustStatus3(mhr, dm, 0);
    SendArmCommand(F, rec, cmd, true);
  }
  RequestTrace(F, "Point0010", "pmArmRequest");
  return TMHEnd::Finish;
}

TMHEnd ArmRequestRefused(TMHFrame& F, std::int32_t ZoneId) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (TechnicianMark(F)) return TMHEnd::Stop;
  if (RequestInTestMode(F)) {
    F.EvText = "ПРОВЕРКА " + F.EvText;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    xExamineCustStatus3(mhr, dm, 0);
    TKrnEventHandlerRec rec;
    const TArmCommand cmd = BuildRequestCommand(F, rec, true, false, true);
    SendArmCommand(F, rec, cmd, false);
    return TMHEnd::Finish;
  }
  bool inZone = false;
  const std::int32_t xo = RefusedKeyHolder(F, ZoneId, inZone);
  mhr.EventClass = 0x44000;
  mhr.EventCode = 491;
  ClearKeyTextForKnownHolder(F, xo);
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  if (mhr.zoneId < 1)
    dm.xUpdateDeviceState(mhr.OP_id, -1, 23, -1);
  else
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, -1, 23, -1);
  if (mhr.Cust_Status != 3) xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

TMHEnd DisarmRequestGranted(TMHFrame& F, bool Duress, bool& C) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.AlarmViewParam = 2;
  ClearKeyTextForKnownHolder(F, mhr.Cust_CurrentXoId);
  if (mhr.Cust_TZDisArmId < 1) {
    C = false;
    mhr.EventCode = 504;
  } else {
    C = xInTimeZone(dm, mhr.Cust_TZDisArmId, 0, KrnNow());
    if (!C) {
      WriteLogEventDisarmRequest(dm, mhr);
      mhr.AlarmViewParam = 0;
      mhr.EventCode = 598;
      F.EvText = "Вне времени для снятия";
      KrnRunCmd78OnDevice(17, mhr.OP_id, dm);
    }
  }
  const bool longTerm = (mhr.Cust_AllWaysGuarded & 0x1000) != 0;
  if ((!parAutoCmdsWhileInAlarm.load() || longTerm) && mhr.Cust_Status == 7) {
    mhr.EventCode = 606;
    C = false;
  } else if (mhr.EventCode != 598) {
    mhr.EventCode = 504;
  }
  if (mhr.Cust_Status == 7) mhr.EventClass = 0x44000;
  TkrnObjCh* cache = kc.load();
  if (!parAutoCmdsWhileInAlarm.load() && IsDevSubtypeBit16(mhr.OPType, mhr.OPSubtype) && cache) {
    for (const std::int32_t id : cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false)) {
      const PKrnConfigTreeNodeRec2 child = FrameNode(F, id);
      if (!child || (child->ObjSubtype != 1 && child->ObjSubtype != 2 && child->ObjSubtype != 14)) continue;
      std::int32_t status = 0, statusEx = 0;
      TDateTime changed = 0;
      if (xGetCustStatusInfo(dm, child->cust_id, status, statusEx, changed) && status == 7) {
        mhr.EventCode = 606;
        C = false;
        break;
      }
    }
  }
  if (C || Duress) {
    xSavePasswordandXO(dm, mhr.cust_id, {}, mhr.Cust_CurrentXoId, (mhr.Cust_DeltaTime & 0x20) == 0, true, 0);
    dm.CurrentXoId = mhr.Cust_CurrentXoId;
    ClearKeyTextForKnownHolder(F, mhr.Cust_CurrentXoId);
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    TKrnEventHandlerRec rec;
    BuildRequestCommand(F, rec, false, Duress, false);
    SendDisarmCommand(F, rec, false);
  } else {
    mhr.EventClass = 0x44000;
    mhr.EventCode = mhr.EventCode == 598 ? 598 : 606;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  }
  if (!Duress) return TMHEnd::Finish;
  mhr.AlarmViewParam = 3;
  F.Result = ReEnter(F, mhr, 116);
  return TMHEnd::Stop;
}

void DisarmRequestRefused(TMHFrame& F, std::int32_t ZoneId) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (TechnicianMark(F)) return;
  if (RequestInTestMode(F)) {
    xSavePasswordandXO(dm, mhr.cust_id, {}, mhr.Cust_CurrentXoId, (mhr.Cust_DeltaTime & 0x20) == 0, true, 0);
    ClearKeyTextForKnownHolder(F, mhr.Cust_CurrentXoId);
    F.EvText = "ПРОВЕРКА " + F.EvText;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    TKrnEventHandlerRec rec;
    BuildRequestCommand(F, rec, false, false, true);
    SendDisarmCommand(F, rec, true);
    return;
  }
  bool inZone = false;
  const std::int32_t xo = RefusedKeyHolder(F, ZoneId, inZone);
  mhr.EventClass = 0x44000;
  mhr.EventCode = 499;
  ClearKeyTextForKnownHolder(F, xo);
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
}

}  // namespace

TArmCommand ArmCommandByTactic(std::int32_t TacticLA, bool Arm, std::int32_t OPType,
                               std::int32_t OPSubtype, bool Duress, bool TestMode) {
  if (!Arm) {
    if (TacticLA == 5) return {22, 22, false, false};
    if (Duress && !TestMode) return {2, 2, false, false};
    return {2, 202, false, false};
  }
  switch (TacticLA) {
    case 2:
      return {3, 3, false, false};
    case 3:
      return {0x08000001, 0x08000001, true, true};
    case 5:
      return {21, 21, false, false};
    case 6: {
      if (TestMode) return {24, 24, false, false};
      const bool responder = IsDevSubtype717or721(OPType, OPSubtype);
      return {responder ? 25 : 24, responder ? 25 : 24, true, false};
    }
    default:
      return {1, 200, false, false};
  }
}

// Code 3.
TMHEnd pmArmRequest(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.Mask = 0;
  mhr.EventClass = 0x40000;
  mhr.EventCode = 503;
  const std::int32_t zone = mhr.zoneId;
  if (!CheckValidZone(mhr, dm, true)) return TMHEnd::Stop;
  RequestTrace(F, "Point0001", "pmArmRequest");
  if (const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId)) {
    mhr.cust_id = loop->cust_id;
    if (loop->ObjSubtype == 4 || loop->ObjSubtype == 8) return TMHEnd::Stop;
  }
  if (ByXoNumber(F)) mhr.PINCode = 0;
  if (mhr.PINCode != 0 && KrnIsBlackListedKey(mhr.PINCode)) {
    F.Result = ReEnter(F, mhr, 198);
    return TMHEnd::Stop;
  }
  if (mhr.PINCode == 0 && !ByXoNumber(F)) {
    F.EvText = "0000000000";
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    return TMHEnd::Stop;
  }
  F.EvText = RequestKeyLabel(F);
  RequestTrace(F, "Point0002", "pmArmRequest");
  std::int32_t rights = -1;
  bool duress = false;
  const bool granted = xIsZoneAccessGranted2(dm, mhr, rights, duress, false);
  if (!granted) return ArmRequestRefused(F, zone);
  if (duress) {
    F.EvText = "Ключ ПР";
    if ((mhr.Cust_DeltaTime & 0x10) != 0) {
      mhr.EventClass = 0x44000;
      mhr.EventCode = 491;
      xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
      return TMHEnd::Stop;
    }
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    mhr.AlarmViewParam = 3;
    F.Result = ReEnter(F, mhr, 116);
    return TMHEnd::Stop;
  }
  return ArmRequestGranted(F);
}

// Code 4.
TMHEnd pmDisarmRequest(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.Mask = 0;
  mhr.MsgCode = 4;
  mhr.EventClass = 0x40000;
  mhr.EventCode = 504;
  if (!CheckValidZone(mhr, dm, true)) return TMHEnd::Stop;
  const std::int32_t zone = mhr.zoneId;
  if (mhr.PINCode == 0 && !ByXoNumber(F)) {
    F.Result = ReEnter(F, mhr, 0);
    return TMHEnd::Stop;
  }
  if (mhr.PINCode != 0 && KrnIsBlackListedKey(mhr.PINCode)) {
    F.Result = ReEnter(F, mhr, 198);
    return TMHEnd::Stop;
  }
  xRmAlaByCustIdFromSpecPot(dm, mhr.cust_id, 6, false);
  if (const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId)) {
    mhr.cust_id = loop->cust_id;
    mhr.ShlType = loop->objType;
    mhr.ShlSubType = loop->ObjSubtype;
    if (loop->ObjSubtype == 3 || loop->ObjSubtype == 4 || loop->ObjSubtype == 8) {
      mhr.MsgCode = 4;
      mhr.EventClass = 0x40000;
      mhr.EventCode = 504;
      xLogMHREvent(F, mhr, "Нельзя снимать ТС(ПС)", dm, true, 0);
      return TMHEnd::Stop;
    }
  }
  F.EvText = RequestKeyLabel(F);
  dm.xGetCustInfo2(mhr);
  if (ByXoNumber(F)) mhr.PINCode = 0;
  std::int32_t rights = -1;
  bool duress = false;
  const bool granted = xIsZoneAccessGranted2(dm, mhr, rights, duress, false);
  if (F.PrevPmCode == 148 && mhr.RelNum == 4) duress = true;
  bool C = false;
  if (granted) {
    if (DisarmRequestGranted(F, duress, C) == TMHEnd::Stop) return TMHEnd::Stop;
  } else {
    DisarmRequestRefused(F, zone);
  }
  mhr.CanResetAlarm = C;
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
