// Codes 44, 45, 49, 52 to 54, 64, 65, 67 to 70, 75, 91 to 96 and 98: the device, terminal
// and line branches of the interpreter.
#include "kernel/interpreter/device_line_messages.h"

#include <algorithm>
#include <array>

#include "framework/base/format.h"
#include "kernel/channels/controller_jobs.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kDevR3 = 0x30000;
constexpr std::int32_t kDevEquipmentPot = 13;
constexpr const char* kDevOffLineCaller = "xQardoMessageHandler->pmDeviceIsOffLine";
constexpr const char* kDevAutoRearmText = "Автоматическое взятие";

void DevWriteEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }
void DevQueueEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, true, 0); }
void DevExamine(TMHFrame& F) { xExamineCustStatus3(F.MHR, F.DM, 0); }

void DevSet(TKrnMsgHandlerRec& MHR, std::uint32_t Class, std::int32_t Code) {
  MHR.EventClass = Class;
  MHR.EventCode = Code;
}

bool DevIsRetransmitter(std::int32_t Type, std::int32_t Subtype) { return Type == 159 && Subtype == 5; }

// The answer to an operator's query of a terminal's type; the text travels as the notice's
// password.
void DevAnswerTerminalQuery(const TKrnMsgHandlerRec& MHR, const std::string& Text) {
  if (MHR.IsOperatorCmdAnswer && MHR.QueryCmdCode == 44)
    SendActionResultToClients(MHR.cust_id, -1, -1, true, Text, {}, -1, 0, 0);
}

void DevEquipmentAlarm(TMHFrame& F, std::int32_t ObjId, std::int32_t View, const char* Caller) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  xSmartUpdateAlarmWithStatusTecCode(F.DM, ObjId, -1, mhr.EventId, kDevEquipmentPot, mhr.MsgId, mhr.EventCode, View,
                                     Caller);
}

void DevDropEquipmentAlarm(TMHFrame& F, std::int32_t ObjId) { xRmAlaByObjIdFromSpecPot(F.DM, ObjId, kDevEquipmentPot, false); }

void DevHwWarning(TMHFrame& F, std::int32_t ObjId, bool Recovered) {
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->CheckHWFailWarning(F.DM, ObjId, Recovered);
}

// A new equipment alarm of the object, with the view the alarm list gives a new one.
void DevNewEquipmentAlarm(TMHFrame& F, std::int32_t ObjId) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  std::int32_t view = mhr.AlarmViewParam;
  xCheckAlarmAsNewParam(F.DM, -1, ObjId, kDevEquipmentPot, view, 0, false);
  mhr.AlarmViewParam = view;
  DevEquipmentAlarm(F, ObjId, view, kDevOffLineCaller);
}

struct TDevSimpleBranch {
  std::int32_t Code;
  std::uint32_t EventClass;
  std::int32_t EventCode;
  const char* Text;  // the event's text; null keeps the message's
  const char* Answer;  // the answer to a terminal query; null for none
};

// Codes that write their event and finish, after the zone gate and, for the terminal
// links, the answer to the operator's query.
constexpr std::array<TDevSimpleBranch, 9> kDevSimpleBranches{{
    {44, 0x42000, 520, "Тревога шлейфа или ответчика", nullptr},
    {52, 0x42000, 303, nullptr, nullptr},
    {64, 0x42000, 492, nullptr, nullptr},
    {65, 0x42000, 587, nullptr, nullptr},
    {69, 0x44000, 296, nullptr, "УТ включено"},
    {70, 0x44000, 295, nullptr, "УТ выключено"},
    {91, 0x40000, 300, nullptr, nullptr},
    {92, 0x44000, 301, nullptr, "Авария УТ"},
    {96, 0x44000, 302, nullptr, nullptr},
}};

TMHEnd DevRunSimpleBranch(TMHFrame& F, std::int32_t Code) {
  const auto row = std::find_if(kDevSimpleBranches.begin(), kDevSimpleBranches.end(),
                                [&](const TDevSimpleBranch& B) { return B.Code == Code; });
  if (row == kDevSimpleBranches.end()) return TMHEnd::Finish;
  TKrnMsgHandlerRec& mhr = F.MHR;
  DevSet(mhr, row->EventClass, row->EventCode);
  mhr.MHResult |= kDevR3;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  if (row->Answer) DevAnswerTerminalQuery(mhr, row->Answer);
  if (row->Text) F.EvText = row->Text;
  DevWriteEvent(F);
  return TMHEnd::Finish;
}

// Code 75 for a terminal of subtype 12: it re-arms itself through a controller job when
// automatic re-arming is on for its class.
void DevTerminalBackOnLine(TMHFrame& F, PKrnConfigTreeNodeRec2 Terminal) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (!parAutoRearmAfterRetransmitterFail.load() || Terminal->ObjInfo.custClassId < 1) {
    SendXmlDataToClients2("<UtIsOnLine>" + std::to_string(mhr.UT_id) + "</UtIsOnLine>", true);
    return;
  }
  F.DM.xLogEvent(mhr.UT_id, GetEvUserId(F), 169, -1, 0x101000, -1, -1, kDevAutoRearmText);
  std::int32_t status = 0;
  std::string user;
  if (GetListItemById(mhr.UT_id, status, user)) return;  // its job runs already
  TControllerThread* job = nullptr;
  InitControllerThread(job, &F.DM, -1, mhr.UT_id, 1334, 0, kDevAutoRearmText);
}

}  // namespace

TCrcErrorEvent CrcErrorEvent(std::uint32_t CodeValue) {
  const std::uint32_t kind = CodeValue & 0xFF;
  if (kind < 1 || kind > 6) return {};
  return {static_cast<std::int32_t>(658 + kind),
          Format("%d<>%d", static_cast<std::int32_t>((CodeValue >> 8) & 0xFF),
                 static_cast<std::int32_t>((CodeValue >> 16) & 0xFF))};
}

TConnServPort ConnServPortOf(std::int64_t PINCode) {
  const auto v = static_cast<std::uint64_t>(PINCode);
  TConnServPort p;
  p.Server = static_cast<std::int32_t>(v & 0xFF);
  p.Port = static_cast<std::int32_t>(((v >> 8) & 0xFF) + 256 * ((v >> 16) & 0xFF));
  p.Traffic = ((v >> 24) & 0xFF) == 24;
  return p;
}

TMHEnd pmLoopAlarm(TMHFrame& F) { return DevRunSimpleBranch(F, 44); }
TMHEnd pmDeviceReset(TMHFrame& F) { return DevRunSimpleBranch(F, 52); }
TMHEnd pmGotSerialNumber(TMHFrame& F) { return DevRunSimpleBranch(F, 64); }
TMHEnd pmDebugInfo(TMHFrame& F) { return DevRunSimpleBranch(F, 65); }
TMHEnd pmUTIsOn(TMHFrame& F) { return DevRunSimpleBranch(F, 69); }
TMHEnd pmUTIsOff(TMHFrame& F) { return DevRunSimpleBranch(F, 70); }
TMHEnd pmExtraLineOnline(TMHFrame& F) { return DevRunSimpleBranch(F, 91); }
TMHEnd pmExtraLineOffLine(TMHFrame& F) { return DevRunSimpleBranch(F, 92); }
TMHEnd pmDeviceIsOff(TMHFrame& F) { return DevRunSimpleBranch(F, 96); }

// Code 45.
TMHEnd pmCRCError(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const TCrcErrorEvent e = CrcErrorEvent(AerCodeValue(mhr));
  DevSet(mhr, 0x42000, e.EventCode);
  mhr.MHResult |= kDevR3;
  if (e.EventCode != 585) F.EvText = e.Text;
  DevWriteEvent(F);
  return TMHEnd::Finish;
}

// Code 49.
TMHEnd pmDisarmingFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  DevSet(mhr, 0x42000, 524);
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  TkrnObjCh* cache = kc.load();
  bool deviceOnly = false;
  if (mhr.SlaveNum >= 1) {
    mhr.SlaveId = cache ? cache->Get_ChildByLa(mhr.OP_id, mhr.SlaveNum - 1, dm.thrname) : -1;
    if (mhr.SlaveId >= 1) mhr.OP_id = mhr.SlaveId;
    KrnQueueLogEvent(mhr.OP_id, KrnAppObjId.load(), mhr.EventCode, mhr.MsgId, static_cast<std::int32_t>(mhr.EventClass),
                     mhr.cust_id, mhr.Cust_CurrentXoId, F.EvText, 0, 0);
    ++mhr.LoggedEventCount;
  } else if (mhr.ShleifId >= 1) {
    mhr.ShleifId = cache ? cache->Get_ChildByLa(mhr.OP_id, mhr.ShleifNum, dm.thrname) : -1;
    DevQueueEvent(F);
  } else {
    DevQueueEvent(F);
    deviceOnly = true;
  }
  if (mhr.zoneId >= 1) {
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, -1, 73, 0);
  } else {
    // A panel's branch card in a case alarm keeps the device's case state.
    bool caseAlarm = false;
    if (deviceOnly && mhr.IsBranchCard && isVekraA(mhr.OPType, mhr.OPSubtype) && F.DevNode) {
      std::int32_t status = 0;
      std::int32_t ex = 0;
      TDateTime at = 0;
      caseAlarm = xGetCustStatusInfo(dm, F.DevNode->cust_id, status, ex, at) && status == 7 && (ex == 72 || ex == 93);
    }
    if (!caseAlarm) dm.xUpdateDeviceState(mhr.OP_id, -1, 73, 0);
  }
  DevExamine(F);
  return TMHEnd::Finish;
}

// Code 53.
TMHEnd pmCaseBreaking(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  DevSet(mhr, 0x44000, 290);
  mhr.MHResult |= kDevR3;
  if (mhr.OP_id < 1) {
    // A user terminal without a device of its own.
    DevWriteEvent(F);
    if (DevIsRetransmitter(mhr.UTType, mhr.UTSubtype))
      DevEquipmentAlarm(F, mhr.UT_id, 0x104, "xQardoMessageHandler->pmCaseBreaking");
    return TMHEnd::Finish;
  }
  ResolveDeviceCard(mhr, F.DM);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  DevWriteEvent(F);
  DevExamine(F);
  return TMHEnd::Finish;
}

// Code 54.
TMHEnd pmCaseBreakingRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  DevSet(mhr, 0x41000, 291);
  mhr.MHResult |= kDevR3;
  ResolveDeviceCard(mhr, F.DM);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  DevWriteEvent(F);
  if (DevIsRetransmitter(mhr.UTType, mhr.UTSubtype)) DevDropEquipmentAlarm(F, mhr.UT_id);
  return TMHEnd::Finish;
}

// Code 67.
TMHEnd pmTestNB(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  // The card's current key holder is reset; its own password too, unless the card keeps it.
  xSavePasswordandXO(dm, mhr.cust_id, "", -1, (mhr.Cust_DeltaTime & 0x20) == 0, true, 1);
  DevSet(mhr, 0x42000, 487);
  F.EvText.clear();
  AddLoopFaultPrefix(static_cast<std::int32_t>(AerCodeValue(mhr) & 0xFF), F.EvText);
  DevQueueEvent(F);
  xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 3, 60, 7, true, false);
  xUpdateCustState2(dm, mhr.cust_id, 3, 60, true, 0, -1, -1, true);
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedEventByCustId2(mhr.cust_id);
  DevExamine(F);
  return TMHEnd::Finish;
}

// Code 68.
TMHEnd pmAvaria(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x42000;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  mhr.EventCode = 527;
  DevWriteEvent(F);
  DevAnswerTerminalQuery(mhr, "Авария УТ");
  if (mhr.zoneId < 1)
    dm.xUpdateDeviceState(mhr.OP_id, 7, 110, 7);
  else
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 7, 110, 7);
  DevExamine(F);
  return TMHEnd::Finish;
}

// Code 75.
TMHEnd pmUtIsOnLine(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  DevSet(mhr, 0x40000, 296);
  mhr.MHResult |= kDevR3;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  DevAnswerTerminalQuery(mhr, "Восстановление УТ");
  DevWriteEvent(F);
  const PKrnConfigTreeNodeRec2 terminal = FrameNode(F, mhr.UT_id);
  if (terminal && terminal->ObjSubtype == 12) DevTerminalBackOnLine(F, terminal);
  return TMHEnd::Finish;
}

// Code 93.
TMHEnd pmDeviceIsOnLine(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.OPType == 157 && mhr.OPSubtype == 411) {
    DevSet(mhr, 0x41000, 134);
  } else {
    DevSet(mhr, mhr.UTType == 156 && mhr.UTSubtype == 40 ? 0x41000 : 0x40000, 300);
  }
  mhr.MHResult |= kDevR3;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  if (mhr.PINCode != 0) {
    const TConnServPort p = ConnServPortOf(mhr.PINCode);
    if (!p.Traffic) {
      F.EvText = Format("Сервер %d; Порт %d", p.Server, p.Port);
    } else {
      mhr.EventCode = 300;
      F.EvText = Format("Возобновление трафика: Сервер %d; Порт %d", p.Server, p.Port);
      dm.xUpdateDeviceState(mhr.ComDevId, 104, 0, 104);
      xDropTaggedAlarmByParam(dm, -1, mhr.ComDevId, kDevEquipmentPot, static_cast<std::uint16_t>(p.Port));
    }
  }
  DevWriteEvent(F);
  std::int32_t object = -1;
  for (const std::int32_t id : {+mhr.OP_id, +mhr.UT_id, +mhr.OK_id, +mhr.ComDevId})
    if (id >= 1) {
      object = id;
      break;
    }
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, object);
  if (!node) return TMHEnd::Finish;
  if (node->objType == 156) {
    if (IsType156StateBit(node->objType, node->ObjSubtype)) {
      DevDropEquipmentAlarm(F, object);
      DevHwWarning(F, object, true);
      dm.xUpdateDeviceState(object, 104, 0, 104);
      dm.xUpdateDeviceState(node->parID, 104, 0, 104);
      DevDropEquipmentAlarm(F, node->parID);
    }
    if (node->ObjSubtype == 40) {
      dm.xUpdateDeviceState(object, 104, 0, 104);
      DevDropEquipmentAlarm(F, object);
    }
  } else if (DevIsRetransmitter(node->objType, node->ObjSubtype)) {
    DevDropEquipmentAlarm(F, object);
    DevHwWarning(F, object, true);
    dm.xUpdateDeviceState(object, 104, 0, 104);
  }
  return TMHEnd::Finish;
}

// Code 94.
TMHEnd pmDeviceIsOffLine(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  DevSet(mhr, 0x44000, 302);
  mhr.MHResult |= kDevR3;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  TConnServPort p;
  if (mhr.PINCode != 0) {
    p = ConnServPortOf(mhr.PINCode);
    if (!p.Traffic) {
      F.EvText = Format("Сервер %d; Порт %d", p.Server, p.Port);
    } else {
      mhr.EventCode = 301;
      F.EvText = Format("Отсутствие трафика: Сервер %d; Порт %d", p.Server, p.Port);
    }
  }
  DevWriteEvent(F);
  if (!p.Traffic && mhr.OP_id < 1 && mhr.UT_id >= 1 && mhr.UTType == 156 && mhr.UTSubtype == 40) {
    dm.xUpdateDeviceState(mhr.UT_id, 110, 0, 110);
    DevNewEquipmentAlarm(F, mhr.UT_id);
  } else if (p.Traffic) {
    // The port's own alarm, tagged with the port: its resumption drops exactly this one.
    dm.xUpdateDeviceState(mhr.ComDevId, 106, 0, 150);
    xUpdateTaggedAlarmByParam16(dm, mhr.ComDevId, -1, mhr.EventId, kDevEquipmentPot, mhr.MsgId, mhr.EventCode, 0,
                                static_cast<std::uint16_t>(p.Port), kDevOffLineCaller);
  }
  DevAnswerTerminalQuery(mhr, "Авария УТ");
  const PKrnConfigTreeNodeRec2 dev = F.DevNode;
  if (!dev) return TMHEnd::Finish;
  if (dev->objType == 156) {
    if (IsType156StateBit(dev->objType, dev->ObjSubtype)) dm.xUpdateDeviceState(mhr.OP_id, 110, 0, 110);
    DevNewEquipmentAlarm(F, mhr.OP_id);
  } else if (dev->objType == 159) {
    if (dev->ObjSubtype == 5) DevEquipmentAlarm(F, mhr.OP_id, 0, kDevOffLineCaller);
    dm.xUpdateDeviceState(dev->id, 110, 0, 110);
  }
  return TMHEnd::Finish;
}

// Code 95.
TMHEnd pmDeviceIsOn(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  DevSet(mhr, 0x41000, 300);
  mhr.MHResult |= kDevR3;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  DevWriteEvent(F);
  const PKrnConfigTreeNodeRec2 dev = F.DevNode;
  if (!dev) return TMHEnd::Finish;
  if (dev->objType == 156) {
    if (IsType156StateBit(dev->objType, dev->ObjSubtype)) dm.xUpdateDeviceState(mhr.OP_id, 104, 0, 104);
    DevDropEquipmentAlarm(F, mhr.OP_id);
  } else if (dev->objType == 157) {
    DevExamine(F);
    dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, mhr.Cust_Status);
  } else if (dev->objType == 159) {
    if (dev->ObjSubtype == 5) DevDropEquipmentAlarm(F, mhr.OP_id);
    dm.xUpdateDeviceState(mhr.OP_id, 104, 0, 104);
  }
  return TMHEnd::Finish;
}

// Code 98.
TMHEnd pmUnstableLine(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  DevSet(mhr, 0x42000, 293);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  KrnQueueLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, mhr.MsgId, static_cast<std::int32_t>(mhr.EventClass),
                   mhr.cust_id, -1, "", 0, 0);
  ++mhr.LoggedEventCount;
  DevExamine(F);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
