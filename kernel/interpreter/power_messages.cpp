// Codes 29 to 35: the power and device start branches of the interpreter.
#include "kernel/interpreter/power_messages.h"

#include <array>
#include <string>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/customer_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/state_updates.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr const char* kIssCaller = "xQardoMessageHandler";
constexpr std::int32_t kPowerPot = 7;
constexpr std::int32_t kMainsFailed = 68;  // extended state of a mains failure
constexpr std::int32_t kBatteryFailed = 98;  // extended state of a battery fault
constexpr std::uint8_t kIssMains = 0x01;
constexpr std::uint8_t kIssBattery = 0x04;
constexpr std::uint8_t kIssReportsPower = 0x80;
constexpr std::uint32_t kNoReasonByte = 255;

constexpr std::array<const char*, 8> kStartReasons{
    "Включение питания", "Внешний источник", "Нестабильность питания", "Сторожевой счётчик",
    "4", "По команде ПЦН", "USB-прогр.", "Изменение параметров",
};

std::string AddInfoText(const TKrnMsgHandlerRec& MHR) { return MHR.AddInfo ? *MHR.AddInfo : std::string(); }

void TakeAddInfo(TMHFrame& F) {
  if (F.MHR.AddInfo && !F.MHR.AddInfo->empty()) F.EvText = *F.MHR.AddInfo;
}

void WriteEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }

void RaisePowerAlarm(TMHFrame& F, std::int32_t Pot, std::int32_t View, const char* Caller) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  xSmartUpdateAlarmWithStatusTecCode(F.DM, mhr.OP_id, mhr.cust_id, mhr.EventId, Pot, mhr.MsgId, mhr.EventCode,
                                     View, Caller);
}

std::int32_t TecView(std::int32_t Tec, std::uint32_t Low) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(Tec) << 16) | Low);
}

bool UpdateIss(const TKrnMsgHandlerRec& MHR, std::uint8_t Bit, bool Set, bool Locked) {
  TkrnObjCh* cache = kc.load();
  return cache && cache->UpdateOP_ISS_bit(kIssCaller, MHR.OP_id, Bit, Set, Locked);
}

// A message of neither a known device nor a known card: only the event, with the numbers
// the message carried.
bool NotInConfiguration(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.OP_id >= 1 || mhr.cust_id >= 1) return false;
  F.EvText = Format("Нет в конфигурации(НН=%d,НЗ=%d)", mhr.RelNum >> 8, mhr.RelNum & 0xFF);
  WriteEvent(F);
  return true;
}

bool IsTrackerNode(PKrnConfigTreeNodeRec2 Node) { return IsTrackerSubtype14or15(Node->objType, Node->ObjSubtype); }

bool ResolveAndGate(TMHFrame& F) {
  ResolveDeviceCard(F.MHR, F.DM);
  return PassesZoneGate(F.MHR, F.DM);
}

// Code 31 on a device that says why.
void AccumFailWithReason(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const TAccumReason reason = AccumFailReason(mhr.Mask & 0x1F);
  mhr.PINCode = 4;
  F.EvText = reason.Text;
  if (reason.EventCode != 0) mhr.EventCode = reason.EventCode;
  switch (reason.Kind) {
    case TAccumReason::TKind::Recovery:
      if (mhr.EventCode == 647) {
        mhr.EventClass = 0x41000;
        WriteEvent(F);
      }
      F.Result = ReEnter(F, mhr, 32);
      return;
    case TAccumReason::TKind::ChargerFault:
      // A diagnostic only: no state, flag or alarm.
      mhr.EventCode = 128;
      mhr.EventClass = 0x40000;
      WriteEvent(F);
      return;
    case TAccumReason::TKind::BatteryFault: {
      WriteEvent(F);
      const bool changed = UpdateIss(mhr, kIssBattery, true, false);
      dm.xUpdateDeviceState(mhr.OP_id, -1, kBatteryFailed, -1);
      RaisePowerAlarm(F, kPowerPot, 0x40404, "xQardoMessageHandler->pmAccumFail");
      if (changed) PushObjStateUpdate(mhr.OP_id, 1);
      xExamineCustStatus3(mhr, dm, 0);
      return;
    }
  }
}

}  // namespace

TAccumReason AccumFailReason(std::uint32_t Value) {
  using enum TAccumReason::TKind;
  switch (Value) {
    case 0: case 6: return {Recovery, {}, 0};
    case 1: return {BatteryFault, "Нет заряда АКБ в течение 24 часов", 0};
    case 2: return {BatteryFault, "Низкое напряжение в цепи АКБ", 0};
    case 3: return {BatteryFault, "Медленный заряд АКБ", 0};
    case 4: return {BatteryFault, "Малый ток заряда АКБ", 0};
    case 5: return {BatteryFault, "Быстрый саморазряд АКБ", 0};
    case 10: return {Recovery, {}, 647};
    case 17: return {ChargerFault, "Превышение питания зарядника", 0};
    case 18: return {BatteryFault, "Критический разряд АКБ в процессе работы", 0};
    case 19: return {BatteryFault, "Низкое напряжение на заряднике", 0};
    case 20: return {ChargerFault, "Перезаряд батареи", 0};
    case 21: return {ChargerFault, "Перегрев зарядника", 0};
    case 23: return {BatteryFault, {}, 648};
    case 24: return {BatteryFault, "Потеря связи с зарядником", 0};
    default: return {BatteryFault, {}, 0};
  }
}

std::string OpStartReasonsText(std::uint8_t Reasons) {
  std::string text;
  for (std::size_t bit = 0; bit < kStartReasons.size(); ++bit) {
    if ((Reasons & (1u << bit)) == 0) continue;
    if (!text.empty()) text += "; ";
    text += kStartReasons[bit];
  }
  return text;
}

std::string DeviceSubstitutedText(std::uint32_t CodeValue, std::int64_t PINCode) {
  const std::uint32_t high = CodeValue >> 8;
  const bool known = high == 0x65 || (high >= 0x70 && high <= 0x71) || (high >= 0x78 && high <= 0x7D);
  if ((CodeValue & 0xFF) == 0 && known) return Format("%.2x", high);
  const auto pin = static_cast<std::uint32_t>(PINCode & 0xFF);
  return pin != 0 ? Format("%.2x", pin) : std::string();
}

// Code 29.
TMHEnd pmACFail(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.MsgCode = 29;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 571;
  if (!ResolveAndGate(F)) return TMHEnd::Stop;
  if (NotInConfiguration(F)) return TMHEnd::Finish;
  TakeAddInfo(F);
  WriteEvent(F);
  std::int32_t tec = kIssMains;
  if (const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id)) {
    dm.xUpdateDeviceState(mhr.OP_id, -1, kMainsFailed, -1);
    if (IsTrackerNode(node)) {
      tec = mhr.SpecMode;
    } else {
      UpdateIss(mhr, kIssReportsPower, true, false);
      UpdateIss(mhr, kIssMains, true, true);
      PushObjStateUpdate(mhr.OP_id, 1);
    }
  }
  RaisePowerAlarm(F, kPowerPot, TecView(tec, 0x404), "xQardoMessageHandler->pmACFail");
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 30.
TMHEnd pmACRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.MsgCode = 30;
  mhr.EventClass = 0x41000;
  mhr.EventCode = 572;
  if (!ResolveAndGate(F)) return TMHEnd::Stop;
  if (const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id)) {
    if (NodeLoad(node->state_ex) == kMainsFailed) dm.xUpdateDeviceState(mhr.OP_id, -1, 0, -1);
    if (IsTrackerNode(node)) {
      TakeAddInfo(F);
      xDropAlarm(dm, mhr.cust_id, mhr.OP_id, 0, kPowerPot, false, mhr.SpecMode, false);
    } else {
      UpdateIss(mhr, kIssReportsPower, true, false);
      UpdateIss(mhr, kIssMains, false, true);
      PushObjStateUpdate(mhr.OP_id, 1);
      xDropAlarm(dm, mhr.cust_id, mhr.OP_id, 0, kPowerPot, false, 0, true);
    }
  }
  WriteEvent(F);
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 31.
TMHEnd pmAccumFail(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 580;
  if (!ResolveAndGate(F)) return TMHEnd::Stop;
  if (NotInConfiguration(F)) return TMHEnd::Finish;
  if ((isVekraA2(mhr.OPType, mhr.OPSubtype) || IsDevWithoutSpecialProtocol(mhr.OPType, mhr.OPSubtype)) &&
      mhr.Mask != kNoReasonByte) {
    AccumFailWithReason(F);
    return TMHEnd::Finish;
  }
  std::int32_t tec = kIssBattery;
  bool changed = false;
  const bool radio = IsRadioSubtype169_13(mhr.OPType, mhr.OPSubtype);
  if (IsTrackerSubtype14or15(mhr.OPType, mhr.OPSubtype)) {
    dm.xUpdateDeviceState(mhr.OP_id, -1, kBatteryFailed, -1);
    TakeAddInfo(F);
    tec = mhr.SpecMode;
  } else {
    if (IsDevSubtype433(mhr.OPType, mhr.OPSubtype) || radio) F.EvText = AddInfoText(mhr);
    changed = UpdateIss(mhr, kIssBattery, true, false);
    dm.xUpdateDeviceState(mhr.OP_id, -1, kBatteryFailed, -1);
  }
  if (!radio) {
    WriteEvent(F);
    RaisePowerAlarm(F, kPowerPot, TecView(tec & 0xFF, 0x404), "xQardoMessageHandler->pmAccumFail");
  } else if (changed) {
    // A radio device repeats its battery report; only the first one is an event.
    WriteEvent(F);
  }
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 32.
TMHEnd pmAccumRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.EventCode != 647) {
    mhr.EventClass = 0x41000;
    mhr.EventCode = 581;
  }
  if (!ResolveAndGate(F)) return TMHEnd::Stop;
  const bool radio = IsRadioSubtype169_13(mhr.OPType, mhr.OPSubtype);
  if (IsTrackerSubtype14or15(mhr.OPType, mhr.OPSubtype)) {
    TakeAddInfo(F);
    xDropAlarm(dm, mhr.cust_id, mhr.OP_id, 0, kPowerPot, false, mhr.SpecMode, false);
  } else {
    if (IsDevSubtype433(mhr.OPType, mhr.OPSubtype) || radio) F.EvText = AddInfoText(mhr);
    if (UpdateIss(mhr, kIssBattery, false, false)) PushObjStateUpdate(mhr.OP_id, 1);
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
    if (node && NodeLoad(node->state_ex) == kBatteryFailed) dm.xUpdateDeviceState(mhr.OP_id, -1, 0, -1);
    xRmTaggedAlaByObjIdFromSpecPot(dm, mhr.OP_id, radio ? 14 : kPowerPot, kIssBattery, false, true);
  }
  // The battery-connected event of code 31 stands for this message.
  if (mhr.EventId == 0) WriteEvent(F);
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 33.
TMHEnd pmOpStart(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 573;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  mhr.LoggedEventCount = 0;
  F.EvText = OpStartReasonsText(static_cast<std::uint8_t>(AerCodeValue(mhr) & 0xFF));
  xLogMHREvent(F, mhr, F.EvText, dm, mhr.cust_id < 1, 0);
  ++mhr.LoggedEventCount;
  if (parAutoCheckVekrakeysAfterRestart.load() && isVekraA(mhr.OPType, mhr.OPSubtype)) {
    // The restarted controller gets its keys again.
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
    if (node && (node->ObjInfo.LayoutA.useForSKD & 0x02) != 0) KrnQueueUpdateVekraKeysReq(mhr.OP_id, 0);
  }
  if (mhr.OK_id != -13) xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 34.
TMHEnd pmSyncFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 574;
  WriteEvent(F);
  const std::uint32_t flags = KrnOptionFlags.load();
  const bool armedOnly = (flags & 1) != 0;
  if (!armedOnly || xCheckIsArmed(F.DM, mhr.OP_id, static_cast<std::int32_t>(flags)) != 0)
    RaisePowerAlarm(F, 3, 0, "xQardoMessageHandler->pmSyncFailed");
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

// Code 35.
TMHEnd pmDeviceSubstituted(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.MsgCode = 35;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 575;
  F.EvText = DeviceSubstitutedText(AerCodeValue(mhr), mhr.PINCode);
  mhr.EventId = dm.xLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass, mhr.cust_id, -1,
                             F.EvText);
  ++mhr.LoggedEventCount;
  if (mhr.OP_id >= 1) dm.xUpdateDeviceState(mhr.OP_id, 7, 28, 7);
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
