// Codes 36 to 39, 41, 42, 48, 89, 90 and 321: the slave, zone, branch and responder
// failure branches of the interpreter.
#include "kernel/interpreter/slave_branch_failures.h"

#include <array>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/zone_and_card_lookups.h"
#include "kernel/globals/branch_event_level.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kFailDeviceType = 157;
constexpr std::int32_t kFaultPot = 14;
constexpr std::int32_t kFaultCodeMarker = 110;  // low byte of AER: PINCode holds a fault code
constexpr std::int32_t kSlaveTypeMarker = 95;  // first PINCode byte of a slave controller's type
constexpr std::uint32_t kProtocolConverter = 108;

std::uint8_t PinByte(std::int64_t PINCode, int Index) {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(PINCode) >> (8 * Index)) & 0xFF);
}

bool IsTheZorviFamily(const TKrnMsgHandlerRec& MHR) {
  return IsDevSubtype700to722(MHR.OPType, MHR.OPSubtype, false, false);
}

bool IsAlarmState(std::int32_t State) { return State == 7 || (State >= 20 && State <= 39); }

// The title of a device kind among the equipment types (the last entry of the kind wins).
std::string DeviceKindTitle(std::int32_t Subtype) {
  std::string title;
  for (const TKrnOpsTypeRec& rec : krnOpsTypes)
    if (rec.TYPE_ == kFailDeviceType && rec.SUBTYPE_ == Subtype) title = rec.GetTITLE();
  return title;
}

void LogEventOn(TMHFrame& F, std::int32_t ObjId, std::int32_t MsgId) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(ObjId, GetEvUserId(F), mhr.EventCode, MsgId, mhr.EventClass, mhr.cust_id, -1, F.EvText);
  ++mhr.LoggedEventCount;
}

void RaiseFaultAlarm(TMHFrame& F, std::int32_t View, const char* Caller) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  xSmartUpdateAlarmWithStatusTecCode(F.DM, mhr.OP_id, mhr.cust_id, mhr.EventId, kFaultPot, mhr.MsgId, mhr.EventCode,
                                     View, Caller);
}

// The slave of a radio module is named in the text; its master gets the event, and the
// slave itself a link event (LinkEvent) without text.
void CommonSlaveText(TMHFrame& F, std::int32_t LinkEvent) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  F.EvText = Format("Устройство №%d,Тип=%s", +mhr.SlaveNum, DeviceKindTitle(mhr.SlaveType));
  if (mhr.Master_id < 1) return;
  TkrnObjCh* cache = kc.load();
  const std::int32_t masterCard = cache ? cache->Get_CustIdByObjId(mhr.Master_id) : -1;
  F.DM.xLogEvent(mhr.Master_id, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass, masterCard, -1, F.EvText);
  mhr.EventCode = LinkEvent;
  F.EvText.clear();
  mhr.EventId = 0;
}

// The command the operator awaits from a card, >= 1 when one is pending.
std::int32_t PendingCommandOf(std::int32_t CardId) {
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  std::array<std::uint8_t, 256> tag{};
  return cocked ? cocked->GetPCComandByCustId2(CardId, tag.data(), false, true, false) : -1;
}

// A card behind a lost responder with an operator command pending: the command is lost.
void DropPendingCommand(TMHFrame& F, std::int32_t CardId, std::int32_t ObjId) {
  if (PendingCommandOf(CardId) < 1) return;
  F.DM.xUpdateDeviceState(ObjId, -1, -1, 7);
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedEventByCustId2(CardId);
}

// Code 48, a responder behind a master: its own failure, then each child as a branch failure.
void ResponderBehindMaster(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  const bool guardState = mhr.Cust_Status == 2 || mhr.Cust_Status == 3;
  dm.xUpdateDeviceState(mhr.OP_id, 7, 34, guardState ? mhr.Cust_Status : 105);
  mhr.AlarmViewParam = 0;
  RaiseFaultAlarm(F, 0, "xQardoMessageHandler->pmNoReplyFromSlave");
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->CheckHWFailWarning(dm, mhr.OP_id, false);
  TkrnObjCh* cache = kc.load();
  if (mhr.OPType != 158 || mhr.OPSubtype != 2 || !cache) return;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjID(mhr.OP_id, false, dm.thrname)) {
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
    if (!node) continue;
    TKrnMsgHandlerRec& copy = F.Spare;
    copy = mhr;
    copy.MsgCode = 41;
    copy.ShleifNum = node->LA;
    copy.ShleifId = node->id;
    copy.cust_id = node->cust_id;
    std::int32_t zone = 0;
    copy.cust_num = xGetCardNumByCardId(node->cust_id, zone);
    copy.OP_id = node->id;
    copy.OPType = node->objType;
    copy.OPSubtype = node->ObjSubtype;
    F.Result = xQardoMessageHandler(copy, dm, 48, F.Depth + 1, nullptr);
  }
}

// Code 48, steps 4.4 and 4.5: the commands pending for the cards behind the lost device.
void NoReplyPendingCommands(TMHFrame& F, PKrnConfigTreeNodeRec2 Dev) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  if (!cache) return;
  if (Dev && Dev->ObjSubtype == 358) {
    for (const std::int32_t card : cache->Get_ChildsCustIdsByObjID(mhr.OP_id)) {
      std::int32_t zone = 0;
      const std::int32_t num = xGetCardNumByCardId(card, zone);
      const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectByCustId(card, F.DM.thrname);
      // Only the cards after the one the message names.
      if (!node || card == mhr.cust_id || mhr.cust_num >= num) continue;
      DropPendingCommand(F, card, node->id);
    }
  }
  if (mhr.IsOperatorCmdAnswer || !IsDevSubtype300to317(mhr.OPType, mhr.OPSubtype, false)) return;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjIDandType(mhr.OP_id, kFailDeviceType, F.DM.thrname)) {
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
    if (!node || !KrnObjIsActive(NodeLoad(node->isActive))) continue;
    DropPendingCommand(F, node->cust_id, child);
  }
}

TMHEnd NoReplyFromSlave(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TkrnObjCh* cache = kc.load();
  mhr.EventClass = 0x44000;
  mhr.EventCode = 302;
  if ((mhr.OPSubtype == 402 && !IsControllerSubtype(mhr.OKType, mhr.OKSubtype)) ||
      !(cache && cache->Get_ZonesPresent(mhr.OP_id))) {
    mhr.ShleifNum = 0;
    mhr.ShleifId = -1;
    mhr.zoneId = -1;
    mhr.cust_id = cache ? cache->Get_CustIdByObjId(mhr.OP_id) : -1;
  }
  if (mhr.MKR_MasterId >= 1 && mhr.zoneNum == 255) {
    ResponderBehindMaster(F);
    return TMHEnd::Stop;
  }
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  if (dev && dev->ObjSubtype != 358 && !IsAlarmState(NodeLoad(dev->State))) dm.xUpdateDeviceState(mhr.OP_id, 7, 34, 7);
  if (mhr.OPType == kFailDeviceType && mhr.OPSubtype == 3 && mhr.IsShifted) {
    dm.xUpdateDeviceState(mhr.OP_id, 7, 34, 7);
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 7, 34, 7);
  } else if (mhr.zoneId >= 1) {
    if (mhr.ZoneCount < 2)
      dm.xUpdateDeviceState(mhr.OP_id, 7, -1, -1);
    else
      dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 7, -1, -1);
  }
  try {
    NoReplyPendingCommands(F, dev);
  } catch (const std::exception& e) {
    KrnLogError("xQardoMessageHandler: pmNoReplyFromSlave", e.what());
  }
  mhr.EventCode = 614;
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 41 or 321 on a branch card: the direction failed.
void BranchCardFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.EventCode != 650 && mhr.MsgCode != 321) {
    const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
    if (mhr.OPSubtype == 120) {
      xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 7, 0, 30, false, false);
    } else if (mhr.Is_GPRS_Device) {
      const bool tactic = dev && (dev->ObjInfo.TACTIC & 0xFFFF) != 0;
      dm.xUpdateDeviceState(mhr.OP_id, tactic ? 7 : -1, -1, 69);
    } else if (AerCodeValue(mhr) == kProtocolConverter) {
      dm.xUpdateDeviceState(mhr.OP_id, 7, 84, 2);
      mhr.EventCode = 149;
    } else if (mhr.OPType == kFailDeviceType && mhr.OPSubtype == 411) {
      dm.xUpdateDeviceState(mhr.OP_id, -1, -1, 30);
    } else {
      dm.xUpdateDeviceState(mhr.OP_id, 7, -1, 30);
    }
    if (!mhr.Is_GPRS_Device) mhr.EventCode = 610;
  } else if (mhr.EventCode == 650 && mhr.EventId == 0) {
    F.EvText.clear();
    LogEventOn(F, mhr.OP_id, -1);
  }
  dm.xGetCustInfo2(mhr);
  if (mhr.EventId == 0 && KrnBranchEventLevel.load() >= 2) {
    F.EvText = KrnEventCodeToStr(F.Code == 321 ? 359 : 590);
    LogEventOn(F, mhr.OP_id, -1);
  }
  const bool quietSession =
      F.Code == 321 && (isVekraAEx(mhr.OPType, mhr.OPSubtype, true) || IsDevSubtype433(mhr.OPType, mhr.OPSubtype));
  if (!quietSession) xExamineCustStatus3(mhr, dm, 0);
}

}  // namespace

std::string DeviceFaultCodeText(std::int64_t PINCode) {
  const std::uint8_t first = PinByte(PINCode, 0);
  const auto b = [&](int i) { return +PinByte(PINCode, i); };
  switch (first) {
    case 0x04: case 0x70: case 0x90:
      return Format("Code=%.2x %.2x %.2x %.2x %.2x", b(0), b(1), b(2), b(3), b(4));
    case 0x0C: case 0x0D:
      return Format("Code=%.2x %.2x %.2x", b(0), b(1), b(2));
    default:
      return Format("%.2x", b(0));
  }
}

std::string SlaveControllerText(std::int64_t PINCode, bool Failed) {
  if (PinByte(PINCode, 0) != kSlaveTypeMarker) return {};
  const std::int32_t type = PinByte(PINCode, 2);
  return Failed ? Format("Code=%.2d Type=%.2d", +PinByte(PINCode, 1), type) : Format("Type=%.2d", type);
}

// Code 36.
TMHEnd pmSlaveFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  if (mhr.EventCode <= 0) mhr.EventCode = 576;
  const std::int32_t target = mhr.SlaveId >= 1 ? mhr.SlaveId : mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;
  if (mhr.IsOperatorCmdAnswer) {
    const bool unit = mhr.QueryCmdCode == 44;
    SendActionResultToClients(mhr.cust_id, -1, -1, unit, {}, unit ? "Авария УТ" : "Авария устройства", -1, 0, 0);
  }
  dm.xUpdateDeviceState(target, 7, 110, 7);
  const bool zorvi = IsTheZorviFamily(mhr);
  if ((AerCodeValue(mhr) & 0xFF) == kFaultCodeMarker)
    F.EvText = DeviceFaultCodeText(mhr.PINCode);
  else if (zorvi)
    CommonSlaveText(F, 301);
  if (mhr.EventId == 0) LogEventOn(F, target, mhr.MsgId);
  const std::int32_t type = mhr.OPType;
  if (type == kFailDeviceType && zorvi) {
    const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
    if (!dev || !KrnObjIsActive(NodeLoad(dev->isActive))) return TMHEnd::Stop;
    const bool relay = IsDevSubtype709or710(mhr.OPType, mhr.OPSubtype) && mhr.RelNum >= 1;
    std::int32_t view = relay ? static_cast<std::int32_t>((static_cast<std::uint32_t>(mhr.RelNum) << 16) | 0x400) : 0;
    xCheckAlarmAsNewParam(dm, mhr.cust_id, mhr.OP_id, kFaultPot, view, 0, false);
    mhr.AlarmViewParam = view;
    RaiseFaultAlarm(F, view, "xQardoMessageHandler->pmSlaveFailed");
  } else if (type == 159 || type == 175 || type == 179) {
    std::int32_t view = mhr.AlarmViewParam;
    xCheckAlarmAsNewParam(dm, mhr.cust_id, mhr.OP_id, kFaultPot, view, 0, false);
    mhr.AlarmViewParam = view;
    RaiseFaultAlarm(F, view, "xQardoMessageHandler->pmSlaveFailed");
  }
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 37.
TMHEnd pmZoneFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  if (mhr.ShleifNum >= 1 && mhr.ShleifId < 1) {
    // A loop number the configuration does not know: the number is the event's text.
    mhr.EventCode = 135;
    F.EvText = std::to_string(mhr.ShleifNum);
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    return TMHEnd::Finish;
  }
  mhr.EventCode = 577;
  const std::int32_t target = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;
  dm.xUpdateDeviceState(target, 7, 30, 7);
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  if (dev && IsDevSubtype709or710(dev->objType, dev->ObjSubtype) && (dev->ObjInfo.TACTIC & 0xFFFF) == 1 &&
      mhr.ShleifId >= 1) {
    if (const PKrnConfigTreeNodeRec2 loop = FrameNode(F, mhr.ShleifId)) {
      const std::int32_t state = NodeLoad(loop->State);
      const std::int32_t st = state == 2 ? 7 : state;
      dm.xUpdateDeviceState(mhr.ShleifId, st, 91, st);
    }
  } else {
    dm.xUpdateDeviceState(target, -1, 91, 0);
  }
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 38.
TMHEnd pmSlaveRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  if (mhr.EventCode <= 0) mhr.EventCode = 578;
  if (IsTheZorviFamily(mhr)) CommonSlaveText(F, 300);
  if (mhr.EventId == 0) xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  switch (mhr.OPType) {
    case kFailDeviceType:
      if (IsDevSubtype709or710(mhr.OPType, mhr.OPSubtype) && mhr.RelNum >= 1)
        xRmTaggedAlaByObjIdFromSpecPot(dm, mhr.OP_id, kFaultPot,
                                       static_cast<std::int32_t>((static_cast<std::uint32_t>(mhr.RelNum) << 16) | 0x400),
                                       false, true);
      xExamineCustStatus3(mhr, dm, 0);
      dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, mhr.Cust_Status);
      break;
    case 159: case 175: case 179:
      dm.xUpdateDeviceState(mhr.OP_id, 2, 0, 2);
      xRmAlaByObjIdFromSpecPot(dm, mhr.OP_id, kFaultPot, false);
      break;
    case 158:
      if (mhr.OPSubtype != 2) break;
      dm.xUpdateDeviceState(mhr.OP_id, 2, 0, 104);
      xRmAlaByObjIdFromSpecPot(dm, mhr.OP_id, kFaultPot, false);
      if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->CheckHWFailWarning(dm, mhr.OP_id, true);
      break;
    default:
      break;
  }
  return TMHEnd::Finish;
}

// Code 39.
TMHEnd pmZoneRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  if (mhr.ShleifNum >= 1 && mhr.ShleifId < 1) {
    mhr.EventCode = 134;
    F.EvText = std::to_string(mhr.ShleifNum);
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    return TMHEnd::Finish;
  }
  mhr.EventCode = 579;
  const std::int32_t target = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;
  LogEventOn(F, target, mhr.MsgId);
  xExamineCustStatus3(mhr, dm, 0);
  dm.xUpdateDeviceState(target, mhr.Cust_Status, -1, mhr.Cust_Status);
  return TMHEnd::Finish;
}

// Codes 41 and 321.
TMHEnd pmBranchFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  if (mhr.Is_GPRS_Device) {
    mhr.EventCode = 301;
    if (mhr.EventId == 0)
      mhr.EventId = dm.xLogEvent(mhr.OP_id, GetEvUserId(F), 301, -1, mhr.EventClass, mhr.cust_id, -1,
                                 IPaddress2Str(AerCodeValue(mhr)));
  } else if (mhr.EventCode != 650) {
    mhr.EventCode = 590;
  }
  if (!mhr.IsBranchCard) {
    // Not a direction of its own: the device did not arm, or started again.
    mhr.ShleifId = -1;
    mhr.ShleifNum = 0;
    mhr.SlaveNum = 0;
    mhr.MsgCode = IsCodeInTables(mhr.QardoType, mhr.OPSubtype) ? 9 : 33;
    TkrnObjCh* cache = kc.load();
    mhr.cust_id = cache ? cache->Get_CustIdByObjId(mhr.OP_id) : -1;
    dm.xGetCustInfo2(mhr);
    F.Result = xQardoMessageHandler(mhr, dm, 41, F.Depth + 1, nullptr);
    return TMHEnd::Finish;
  }
  BranchCardFailed(F);
  return TMHEnd::Finish;
}

// Code 42.
TMHEnd pmBranchFailedRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  mhr.EventCode = AerCodeValue(mhr) == kProtocolConverter ? 148 : 591;
  mhr.AlarmViewParam = 1;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  // The card state machine writes the event.
  if (IsDevSubtypeGroup412(mhr.OPType, mhr.OPSubtype, true)) {
    TkrnObjCh* cache = kc.load();
    std::int32_t st = -1, ex = -1;
    if (!(cache && cache->GetResultState(mhr.OP_id, st, ex))) st = ex = -1;
    dm.xUpdateDeviceState(mhr.OP_id, st, ex, 2);
    mhr.MsgCode = 211;
  } else if (mhr.OPType == kFailDeviceType && mhr.OPSubtype == 411) {
    dm.xUpdateDeviceState(mhr.OP_id, -1, -1, 2);
  } else {
    dm.xUpdateDeviceState(mhr.OP_id, 2, 0, 2);
  }
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 48. Its outer steps log their failures under the name of code 49's handler.
TMHEnd pmNoReplyFromSlave(TMHFrame& F) {
  try {
    return NoReplyFromSlave(F);
  } catch (const std::exception& e) {
    KrnLogError("xQardoMessageHandler: pmDisarmingFailed", e.what());
    return TMHEnd::Finish;
  }
}

// Code 89.
TMHEnd pmSlaveControllerRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::int32_t target = mhr.SlaveId >= 1 ? mhr.SlaveId : mhr.OP_id;
  F.EvText = SlaveControllerText(mhr.PINCode, false);
  mhr.EventClass = 0x41000;
  mhr.EventCode = 136;
  F.DM.xUpdateDeviceState(target, 2, 0, 2);
  LogEventOn(F, target, mhr.MsgId);
  xRmAlaByObjIdFromSpecPot(F.DM, target, kFaultPot, false);
  return TMHEnd::Finish;
}

// Code 90.
TMHEnd pmSlaveControllerFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::int32_t target = mhr.SlaveId >= 1 ? mhr.SlaveId : mhr.OP_id;
  F.EvText = SlaveControllerText(mhr.PINCode, true);
  mhr.EventClass = 0x44000;
  mhr.EventCode = 137;
  if (mhr.IsOperatorCmdAnswer)
    SendActionResultToClients(mhr.cust_id, -1, -1, false, {}, "Авария ведомого контроллера", -1, 0, 0);
  F.DM.xUpdateDeviceState(target, 7, 92, 7);
  LogEventOn(F, target, mhr.MsgId);
  RaiseFaultAlarm(F, 0, "xQardoMessageHandler->pmSlaveFailed");
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
