// Codes 215 to 223: a device reports that the centre asked for a zone, a device or a zone
// state it does not have, the failure and recovery of its extension modules, the two stages
// of a dual-stage loop, a technological message and a zone-mask mismatch.
#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/device_report_texts.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kOperatorAnswerAwaited = 1280;
constexpr std::int32_t kModuleFaultPot = 14;

void WriteMismatchEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }

std::uint8_t MismatchAerByte(const TKrnMsgHandlerRec& MHR, int N) {
  return static_cast<std::uint8_t>(AerCodeValue(MHR) >> (8 * N));
}

// An awaited answer (code 1280) was pending for the device: it is dropped and its command
// code left in QueryCmdCode.
bool AwaitedAnswerFor(TKrnMsgHandlerRec& MHR, std::int32_t DeviceId) {
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  std::int32_t cmd = 0;
  if (cocked == nullptr || !cocked->FindAndDropCE_ByDevIdAndAEC(DeviceId, kOperatorAnswerAwaited, true, cmd))
    return false;
  MHR.QueryCmdCode = cmd;
  return true;
}

void AnswerOperator(std::int32_t DeviceId, const std::string& Text) {
  SendDeviceCmdResultToClients(DeviceId, false, Text, "");
}

void AnswerCard(const TKrnMsgHandlerRec& MHR, const std::string& Text) {
  SendActionResultToClients(MHR.cust_id, -1, -1, false, "", Text, -1, 0, 0);
}

std::int32_t ModuleAlarmView(const TKrnMsgHandlerRec& MHR) { return ((MHR.SlaveNum + 1) << 16) | 0x400; }

std::string ModuleName(std::int32_t Module) { return device_report_texts::KrnModuleTypeToStr(Module); }

// A dual-stage loop's stage: the card machine decides, the loop goes to alarm.
TMHEnd DualStageLoopAction(TMHFrame& F, std::int32_t EventCode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = EventCode;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  xExamineCustStatus3(mhr, F.DM, 0);
  F.DM.xUpdateDeviceState(mhr.ShleifId, 7, mhr.Cust_StatusEx, 7);
  return TMHEnd::Finish;
}

}  // namespace

// Code 215.
TMHEnd pmNoSuchZone(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 147;
  if (mhr.ShleifNum >= 1) F.EvText = Format("#%d", +mhr.ShleifNum);
  WriteMismatchEvent(F);
  const std::int32_t target = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;
  const std::string text = Format("Зоны %d не существует!", +mhr.ShleifNum);
  if (mhr.IsOperatorCmdAnswer) {
    if (mhr.QueryCmdCode == 50) {
      AnswerOperator(target, text);
    } else {
      AnswerCard(mhr, text);
    }
  } else if (AwaitedAnswerFor(mhr, target)) {
    AnswerOperator(target, text);
  }
  return TMHEnd::Finish;
}

// Code 216.
TMHEnd pmNoSuchDevice(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 145;
  F.EvText.clear();
  WriteMismatchEvent(F);
  const std::int32_t target = mhr.SlaveId >= 1 ? mhr.SlaveId : mhr.OP_id;
  const std::string text = "Нет такого устройства!";
  if (mhr.IsOperatorCmdAnswer) {
    const std::int32_t cmd = mhr.QueryCmdCode;
    if (cmd == 48 || cmd == 49 || cmd == 50 || (cmd == 8 && IsDevSubtype700to722Ex(mhr.OPType, mhr.OPSubtype, false))) {
      AnswerOperator(target, text);
    } else {
      AnswerCard(mhr, text);
    }
  } else if (AwaitedAnswerFor(mhr, target)) {
    AnswerOperator(target, text);
  }
  return TMHEnd::Finish;
}

// Code 217: the first two bytes of AER are the state the device did not know.
TMHEnd pmUnknownState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 146;
  const std::uint8_t b1 = MismatchAerByte(mhr, 0);
  const std::uint8_t b2 = MismatchAerByte(mhr, 1);
  if (mhr.ShleifNum >= 1) F.EvText = Format("#%d,b1:%X,b2:%X", +mhr.ShleifNum, +b1, +b2);
  WriteMismatchEvent(F);
  const std::int32_t target = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;
  if (AwaitedAnswerFor(mhr, target))
    AnswerOperator(target, Format("Состояние зоны %d неизвестно!{b1:%X,b2:%X}", +mhr.ShleifNum, +b1, +b2));
  return TMHEnd::Finish;
}

// Code 218: SlaveNum is the failed module; module 153 of a device with a 157/411 child is
// that child's lost link.
TMHEnd pmVezeviModuleFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 child =
      mhr.SlaveNum == 153 && cache != nullptr ? cache->Get_FirstChildByType(mhr.OP_id, 157, 411, dm.thrname) : nullptr;
  if (child != nullptr) {
    TKrnMsgHandlerRec& copy = F.Spare;
    copy = mhr;
    copy.Master_id = mhr.OP_id;
    copy.IsBranchCard = true;
    copy.ShleifNum = child->LA;
    copy.ShleifId = child->id;
    copy.cust_id = child->cust_id;
    std::int32_t zoneNum = 0;
    copy.cust_num = xGetCardNumByCardId(dm, child->cust_id, zoneNum);
    copy.OP_id = child->id;
    copy.OPType = child->objType;
    copy.OPSubtype = child->ObjSubtype;
    ReEnter(F, copy, 48);
    return TMHEnd::Finish;
  }
  mhr.EventClass = 0x44000;
  mhr.EventCode = 305;
  F.EvText = ModuleName(mhr.SlaveNum);
  WriteMismatchEvent(F);
  std::int32_t view = ModuleAlarmView(mhr);
  xCheckAlarmAsNewParam(dm, mhr.cust_id, mhr.OP_id, kModuleFaultPot, view, 0, false);
  mhr.AlarmViewParam = view;
  xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, kModuleFaultPot, mhr.MsgId,
                                     mhr.EventCode, mhr.AlarmViewParam, "xQardoMessageHandler->pmVekraModuleFaied");
  return TMHEnd::Finish;
}

// Code 219.
TMHEnd pmVezeviModuleRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x41000;
  mhr.EventCode = 306;
  F.EvText = ModuleName(mhr.SlaveNum);
  WriteMismatchEvent(F);
  mhr.AlarmViewParam = ModuleAlarmView(mhr);
  xRmTaggedAlaByObjIdFromSpecPot(F.DM, mhr.OP_id, kModuleFaultPot, mhr.SlaveNum + 1, false, false);
  return TMHEnd::Finish;
}

// Code 220.
TMHEnd pmGuardFireLoopAction1(TMHFrame& F) { return DualStageLoopAction(F, 321); }

// Code 221.
TMHEnd pmGuardFireLoopAction2(TMHFrame& F) { return DualStageLoopAction(F, 322); }

// Code 222.
TMHEnd pmTechnologicalMessage(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x40000;
  mhr.EventCode = 655;
  F.EvText = mhr.AddInfo ? *mhr.AddInfo : std::string();
  WriteMismatchEvent(F);
  return TMHEnd::Finish;
}

// Code 223: an event code the channel already set is kept.
TMHEnd pmZoneMaskMismatch(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  if (mhr.EventCode < 1) mhr.EventCode = 147;
  F.EvText = "Запрос по зонам, которых нет в конфигурации!";
  WriteMismatchEvent(F);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
