// Codes 40, 46, 47, 50 and 51: the controller branches of the interpreter.
#include "kernel/interpreter/controller_messages.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/command_builders.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/command_records.h"
#include "kernel/types/device_texts.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kCtlEquipmentPot = 13;
constexpr std::int32_t kCtlLoopType = 162;
constexpr std::int32_t kCtlDeviceType = 157;

void CtlWriteEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }
void CtlExamine(TMHFrame& F) { xExamineCustStatus3(F.MHR, F.DM, 0); }

void CtlHwWarning(TMHFrame& F, std::int32_t ObjId, bool Recovered) {
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->CheckHWFailWarning(F.DM, ObjId, Recovered);
}

// The messages about a controller are booked on the controller alone.
void CtlOnControllerOnly(TKrnMsgHandlerRec& MHR) {
  MHR.OP_id = -1;
  MHR.cust_id = -1;
}

bool CtlIsLinkFaultState(std::int32_t State) {
  static constexpr std::array<std::int32_t, 7> kStates{102, 103, 105, 107, 109, 110, 111};
  return std::find(kStates.begin(), kStates.end(), State) != kStates.end();
}

// Whether a controller of the communicating device lost its program: a port that is not
// up, a failed flag read or a set flag all count as lost.
bool CtlProgramLost(PKrnConfigTreeNodeRec2 ComDev, PKrnConfigTreeNodeRec2 Controller) {
  if (!ComDev || !Controller || Controller->objType != 159 || Controller->ObjSubtype != 7) return true;
  const std::uint64_t port = ComDev->ObjInfo.ravixport;
  const addr_t chain = Controller->ObjInfo.ChainAddress;
  try {
    TRavixCalls& ravix = RavixCalls();
    if (ravix.get_port_status(port) < 1) return true;
    const ravix_addr_t address = ToRavix(chain);
    std::uint8_t flag = 0;
    const std::int32_t r = ravix.flag(port, &address, &flag);
    return r != 0 || flag != 0;
  } catch (const std::exception& E) {
    KrnLogError("xQardoMessageHandler: pmControllerReset", E.what());
    return true;
  }
}

bool CtlIsDataLossLoopHost(std::int32_t Subtype) {
  static constexpr std::array<std::int32_t, 12> kSubtypes{200, 201, 202, 203, 206, 210, 211, 212, 213, 214, 215, 216};
  return std::find(kSubtypes.begin(), kSubtypes.end(), Subtype) != kSubtypes.end();
}

// Step 10 of code 47: the power-up loss reaches the armed loops and the devices behind the
// device, each with its own card.
void CtlDataLossToChildren(TMHFrame& F, TkrnObjCh& Cache) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const bool alarmLoops = parDamage2Alarm.load();
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  const Tabc ids = Cache.Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false);
  for (const std::int32_t id : ids) {
    const PKrnConfigTreeNodeRec2 child = FrameNode(F, id);
    if (!child) continue;
    copy.cust_id = child->cust_id;
    copy.MsgCode = 14;
    copy.EventCode = 588;
    copy.EventClass = 0x44000;
    if (child->objType != kCtlDeviceType) {
      copy.OP_id = mhr.OP_id;
      copy.ShleifId = id;
      copy.SlaveId = -1;
      dm.xGetCustInfo2(copy);
      // Loop 9 of these models is their service loop.
      const bool serviceLoop = child->LA == 9 && mhr.OPType == kCtlDeviceType &&
                               (mhr.OPSubtype == 1 || mhr.OPSubtype == 6 || mhr.OPSubtype == 7);
      if (alarmLoops && copy.Cust_Status == 2 && !serviceLoop) dm.xUpdateDeviceState(id, 7, 36, 36);
      continue;
    }
    copy.OP_id = id;
    copy.ShleifId = -1;
    Cache.Get_ZoneInfo(copy);
    dm.xGetCustInfo2(copy);
    if (Cache.Get_ZonesPresent(id)) {
      copy.MsgCode = 47;
      xQardoMessageHandler(copy, dm, 47, F.Depth + 1, nullptr);
      continue;
    }
    if (alarmLoops && copy.Cust_Status == 2) {
      if (copy.zoneId < 1)
        dm.xUpdateDeviceState(id, 7, 36, 36);
      else
        dm.xUpdateAllZoneDeviceStates(copy.zoneId, id, 7, 36, -1);
    }
    if (CtlIsDataLossLoopHost(child->ObjSubtype)) {
      for (const std::int32_t loopId : Cache.Get_ChildsIdsByObjID_WithCustsOnly(id, dm.thrname, false)) {
        const PKrnConfigTreeNodeRec2 loop = FrameNode(F, loopId);
        if (loop && loop->objType == kCtlLoopType) xUpdateDeviceStateKeepAlarm(dm, loopId, 7, 36, 36, false);
      }
    }
    xExamineCustStatus3(copy, dm, 0);
  }
}

}  // namespace

std::string DataLossReasonsText(std::uint8_t Reasons, bool& PowerOn) {
  static constexpr std::array<std::pair<std::uint8_t, const char*>, 5> kReasons{{
      {0x01, "Включение питания "},
      {0x02, "Сброс "},
      {0x04, "Нестаб.пит. "},
      {0x08, "Сторож.таймер "},
      {0x80, "Заверш.реж.конф. "},
  }};
  PowerOn = (Reasons & 0x01) != 0;
  std::string text;
  for (const auto& [bit, name] : kReasons)
    if ((Reasons & bit) != 0) text += name;
  return text;
}

// Code 40.
TMHEnd pmTestLoop(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 582;
  CtlWriteEvent(F);
  if (mhr.zoneId >= 1)
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, -1, 5, -1);
  else
    dm.xUpdateDeviceState(mhr.OP_id, -1, 5, -1);
  TKrnEventHandlerRec cmd{};
  cmd.ComDevId = mhr.ComDevId;
  cmd.ComDevType = mhr.ComDevType;
  cmd.ComDevSubtype = mhr.ComDevSubtype;
  cmd.OP_id = mhr.OP_id;
  cmd.OK_id = mhr.OK_id;
  cmd.RelNum = mhr.RelNum;
  cmd.Mask = 0;
  cmd.cmdCode = 17;
  if (mhr.OPSubtype == 60 || mhr.OPSubtype == 61) {
    F.Result = 2;
  } else if (mhr.QardoType == 21 || mhr.QardoType == 25) {
    std::vector<std::uint8_t> packet;
    M7CmdBuilder_Auto(cmd, packet, dm);
  }
  CtlExamine(F);
  return TMHEnd::Finish;
}

// Code 46.
TMHEnd pmControllerReset(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 586;
  CtlOnControllerOnly(mhr);
  F.EvText.clear();
  CtlWriteEvent(F);
  const PKrnConfigTreeNodeRec2 comDev = FrameNode(F, mhr.ComDevId);
  const std::int32_t bs =
      comDev && IsControllerSubtype(mhr.ComDevType, mhr.ComDevSubtype) ? comDev->ObjInfo.BsConnectType : 0;
  if (bs == 18) return TMHEnd::Finish;
  const PKrnConfigTreeNodeRec2 controller = FrameNode(F, mhr.OK_id);
  if (controller) controller->ObjInfo.LastSentCmdResult = 0;
  if (CtlProgramLost(comDev, controller)) {
    dm.xUpdateDeviceState(mhr.OK_id, 109, 0, 109);
    xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OK_id, -1, mhr.EventId, kCtlEquipmentPot, -1, 586, 0,
                                       "xQardoMessageHandler->pmControllerReset");
    CtlHwWarning(F, mhr.OK_id, false);
  } else {
    dm.xUpdateDeviceState(mhr.OK_id, 108, 0, 108);
  }
  CtlExamine(F);
  return TMHEnd::Finish;
}

// Code 50.
TMHEnd pmControllerStop(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 589;
  CtlOnControllerOnly(mhr);
  dm.xUpdateDeviceState(mhr.OK_id, 109, 0, 109);
  F.EvText.clear();
  CtlWriteEvent(F);
  // The alarm carries the status of a reset: a stopped controller lost its program too.
  xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OK_id, -1, mhr.EventId, kCtlEquipmentPot, -1, 586, 0,
                                     "xQardoMessageHandler->pmControllerStop");
  CtlHwWarning(F, mhr.OK_id, false);
  CtlExamine(F);
  return TMHEnd::Finish;
}

// Code 51.
TMHEnd pmControllerTest(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x40000;
  CtlOnControllerOnly(mhr);
  const PKrnConfigTreeNodeRec2 controller = FrameNode(F, mhr.OK_id);
  const std::int32_t st = controller ? NodeLoad(controller->State) : -1;
  const std::int32_t ex = controller ? NodeLoad(controller->state_ex) : -1;
  dm.xUpdateDeviceState(mhr.OK_id, 108, 0, 108);
  xRmAlaByObjIdFromSpecPot(dm, mhr.OK_id, kCtlEquipmentPot, false);
  CtlHwWarning(F, mhr.OK_id, true);
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  std::int32_t query = 0;
  if (cocked && cocked->FindAndDropCE_ByDevIdAndAEC(mhr.OK_id, 1280, true, query)) {
    // The answer to a program-version request: the program's kind and version.
    mhr.QueryCmdCode = query;
    const std::int32_t kind = static_cast<std::int32_t>(mhr.Mask & 0xFF);
    const std::int32_t version = static_cast<std::int32_t>((mhr.Mask >> 8) & 0xFF);
    mhr.EventCode = 166;
    F.EvText = Format("Т.%d В.%d", kind, version);
    mhr.EventId = dm.xLogEvent(mhr.OK_id, GetEvUserId(F), 166, mhr.MsgId, mhr.EventClass, -1, -1, F.EvText);
    ++mhr.LoggedEventCount;
    if (query == 8) {
      const std::string text = Format("%s объектовой программы [%d]%s Вер.%d", KrnEventCodeToStr(166), kind,
                                      KrnObjProgramKindToStr(kind), version);
      SendDeviceCmdResultToClients(mhr.OK_id, true, text, "");
    }
  } else {
    mhr.EventCode = 592;
    const bool linkFault = CtlIsLinkFaultState(st);
    // A tracker tests itself all the time: only the end of a link fault is an event.
    if (!(controller && IsTrackerKind(controller->objType, controller->ObjSubtype, -1) && !linkFault)) {
      if (controller) {
        const std::string version = controller->ObjInfo.GetHWVersion();
        if (!version.empty()) F.EvText += "(" + version + ")";
      }
      if (ex == 4 && linkFault) mhr.EventCode = 300;
      xRmAlaByObjIdFromSpecPot(dm, mhr.OK_id, kCtlEquipmentPot, false);
      CtlHwWarning(F, mhr.OK_id, true);
      CtlWriteEvent(F);
    }
  }
  CtlExamine(F);
  return TMHEnd::Finish;
}

// Code 47.
TMHEnd pmDataLossOnPUp(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 588;
  TkrnObjCh* cache = kc.load();
  if ((mhr.OPSubtype == 313 || mhr.OPSubtype == 314) && cache) {
    if (const PKrnConfigTreeNodeRec2 child = cache->Get_FirstChild(mhr.OP_id, dm.thrname)) {
      mhr.OP_id = child->id;
      mhr.OPType = child->objType;
      mhr.OPSubtype = child->ObjSubtype;
      mhr.cust_id = child->cust_id;
      dm.xGetCustInfo2(mhr);
    }
  }
  const bool radio717 = IsDevSubtype717or721(mhr.OPType, mhr.OPSubtype);
  const bool ownEnd = mhr.OPSubtype == 312 || radio717;
  if (ownEnd) mhr.EventCode = 573;
  if (mhr.MKR_MasterId >= 1 && mhr.zoneNum == 255) {
    // A responder behind a master: it is back, nothing of its own was lost.
    CtlWriteEvent(F);
    dm.xUpdateDeviceState(mhr.OP_id, 2, 36, 104);
    xRmAlaByObjIdFromSpecPot(dm, mhr.OP_id, 14, false);
    CtlHwWarning(F, mhr.OP_id, true);
    return TMHEnd::Stop;
  }
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  bool powerOn = false;
  if (mhr.PINCode >= 65537) {
    if (!radio717) {
      TKrnMsgHandlerRec& version = F.Spare2;
      version = mhr;
      F.Result = ReEnter(F, version, 133);
    }
    const auto reasons = static_cast<std::uint8_t>(AerCodeValue(mhr) & 0xFF);
    if (reasons != 0) {
      F.EvText = DataLossReasonsText(reasons, powerOn);
      if (powerOn) {
        mhr.AlarmViewParam = 4;
        mhr.EventClass = 0x44000;
      }
    }
  }
  CtlWriteEvent(F);
  if (mhr.QardoType == 12 || mhr.QardoType == 21) xRmAlaByObjIdFromSpecPot(dm, mhr.OP_id, 7, false);
  xRmAlaByObjIdFromSpecPot(dm, mhr.OP_id, 3, false);
  if (powerOn) {
    xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, 2, mhr.MsgId, mhr.EventCode,
                                       mhr.AlarmViewParam, "");
    xUpdateCustState2(dm, mhr.cust_id, 7, 36, false, 0, -1, -1, true);
    dm.xUpdateDeviceState(mhr.OP_id, 7, 36, 2);
    if (radio717 && cache) {
      for (const std::int32_t id : cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false)) {
        const PKrnConfigTreeNodeRec2 loop = FrameNode(F, id);
        if (loop && loop->objType == kCtlLoopType && IsStateBitInTable(loop->ObjSubtype, false) &&
            NodeLoad(loop->State) == 2)
          dm.xUpdateDeviceState(id, 7, 36, 7);
      }
    }
  }
  if (ownEnd) return TMHEnd::Stop;
  CtlExamine(F);
  if (cache) CtlDataLossToChildren(F, *cache);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
