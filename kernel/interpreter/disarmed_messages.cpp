// Codes 2, 6, 196 and 197: the disarmed branch of the interpreter.
#include "kernel/dbops/access_checks.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/interpreter/disarmed_messages.h"

#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/message_predicates.h"
#include "kernel/vehicles/time_zone_operations.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kDisarmedDeviceType = 157;
constexpr std::int32_t kDisarmedLoopType = 162;
constexpr const char* kDisarmedOutsideText = "Вне времени для снятия";

// The working values of one disarmed message.
struct TDisarmedState {
  PKrnConfigTreeNodeRec2 LoopNode = nullptr;
  bool C = false;
  bool HwFlag = false;
  bool NoExamine = false;
  bool KeyedDevice = false;
  std::int32_t SavedXo = -1;
  std::uint32_t AlarmId = 0;
};

bool DisarmedAlarmState(std::int32_t Status) { return Status == 7 || (Status >= 20 && Status <= 38); }

bool DisarmedKeyedSubtype(std::int32_t Subtype) {
  switch (Subtype) {
    case 115: case 116: case 118: case 119: case 140: case 141: case 400: case 401: case 406:
    case 408: case 420: case 421: case 422:
      return true;
    default:
      return false;
  }
}

bool DisarmedHwReady(PKrnConfigTreeNodeRec2 Dev) {
  return Dev && (Dev->ObjInfo.LayoutA.NMTWS & 0x2000) != 0 && NodeLoad(Dev->state_hw) == 7;
}

// Steps 3 and 4: the event code; false when the message went on as code 9.
bool DisarmedChooseEvent(TMHFrame& F, TDisarmedState& S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  if (KrnIsQueryCmdAnswer(&mhr, 0, false)) {
    if (DisarmedAlarmState(mhr.Cust_Status) || mhr.Cust_StatusEx == 6)
      S.NoExamine = (mhr.Cust_Status == 7 || mhr.Cust_Status == 30) && mhr.IsBranchCard;
    mhr.EventCode = F.Code == 196 ? 675 : F.Code == 197 ? 676 : 530;
    if (F.Code == 2 && mhr.QueryCmdCode == 61 && mhr.buf256[0] != 0) {
      const std::int32_t n = mhr.ShleifId >= 1 ? mhr.ShleifNum : mhr.SlaveId >= 1 ? mhr.SlaveNum : 0;
      mhr.IsAutoStateReqAnswer = n != 0 && IsBitInPackedSet(mhr.buf256.data(), n);
    }
    return true;
  }
  const std::int32_t q = mhr.QueryCmdCode;
  if (!(mhr.IsOperatorCmdAnswer && (q == 1 || q == 3 || q == 9 || q == 196 || q == 201))) {
    mhr.EventCode = F.Code == 6 ? 506 : 502;
  } else if (q != 9) {
    if (mhr.Cust_StatusEx == 6) {
      mhr.EventCode = 509;
      ReEnter(F, mhr, 9);
      return false;
    }
    if (DisarmedHwReady(dev)) {
      mhr.EventCode = 502;
      F.EvText = "Для взятия из тревоги";
      S.HwFlag = true;
    } else {
      mhr.EventCode = 509;
    }
    xSavePasswordandXO(F.DM, mhr.cust_id, {}, mhr.Cust_CurrentXoId,
                       (mhr.Cust_DeltaTime & 0x20) == 0 && mhr.Cust_Status != 7 && !S.HwFlag, true, 1);
  } else if (!IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)) {
    TkrnObjCh* cache = kc.load();
    if (IsDevSubtypeNotGsm(mhr.OPType, mhr.OPSubtype) && cache && cache->Get_CheckTCShleifs(mhr.OP_id)) {
      mhr.EventCode = 479;
    } else if (DisarmedHwReady(dev)) {
      mhr.EventCode = 502;
      F.EvText = "Для взятия из тревоги";
      S.HwFlag = true;
    } else {
      mhr.EventCode = 478;
    }
  } else if (mhr.cmdCode == 255 || mhr.EventCode == 0) {
    mhr.EventCode = 530;
  }
  return true;
}

// Step 5.3: a card with a fire or panic loop still in alarm stays in that alarm.
void DisarmedKeepLoopAlarm(TMHFrame& F, TDisarmedState& S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (!(mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 2 && mhr.Cust_Status == 7 &&
        IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)))
    return;
  TkrnObjCh* cache = kc.load();
  std::int32_t ev = 0, ex = 0;
  if (!cache || !cache->Get_IsExistedAlarmedPSTS(mhr.OP_id, ev, ex)) return;
  S.C = false;
  mhr.EventCode = ev;
  mhr.Cust_Status = 7;
  mhr.MsgCode = ev == 611 ? 15 : 25;
  mhr.Cust_StatusEx = ev == 611 ? 31 : 21;
}

// Steps 5.6 and 5.7: the key holder of a disarm by number; an unknown one may be an alarm.
void DisarmedKeyHolderText(TMHFrame& F, TDisarmedState& S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  const auto unknownHolderAlarm = [&] {
    mhr.EventCode = 609;
    mhr.EventClass = 0x44000;
    mhr.AlarmViewParam = 4;
  };
  if (F.Code == 6) {
    if (mhr.Cust_CurrentXoNum < 1) {
      F.EvText.clear();
    } else {
      F.EvText = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
      if (parAlarmOnUnknownAutoDisarm.load() && mhr.Cust_CurrentXoId < 1 && mhr.OPSubtype != 120 &&
          !(cache && cache->Get_IsInTestMode(mhr.OP_id, mhr.cust_id)))
        unknownHolderAlarm();
    }
  }
  S.KeyedDevice = DisarmedKeyedSubtype(mhr.OPSubtype);
  if (S.KeyedDevice && mhr.Cust_CurrentXoNum >= 1) {
    mhr.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(F.DM, mhr.cust_id, mhr.Cust_CurrentXoNum);
    F.EvText = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
    if (parAlarmOnUnknownAutoDisarm.load() && mhr.Cust_CurrentXoId < 1) unknownHolderAlarm();
  }
  if (mhr.MHExResult == 101) F.EvText = "Повторное снятие";
}

void DisarmedDeviceLevelStates(TMHFrame& F, TDisarmedState& S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TkrnObjCh* cache = kc.load();
  if (cache) cache->Get_ZoneInfo(mhr);
  bool keep = (mhr.ZoneCount == 1 && mhr.Cust_Status != 7) || S.C;
  const bool ut2139 = mhr.UTSubtype == 21 || mhr.UTSubtype == 39;
  const bool branch19to22 = mhr.IsBranchCard && mhr.QardoType >= 19 && mhr.QardoType <= 22;
  if (!branch19to22 && !ut2139)
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 3, 0, 3, keep, false);
  if (IsDevSubtypeNotGsm(mhr.OPType, mhr.OPSubtype) && mhr.ShleifCount < 3) {
    keep = keep || mhr.EventCode == 479;
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 3, 0, 3, keep, mhr.EventCode == 479);
  } else if (mhr.ZoneCount == 1 && !ut2139 && cache) {
    for (const std::int32_t child : cache->Get_ChildsIdsByObjID(mhr.OP_id, false, dm.thrname)) {
      const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
      if (!node || node->objType != kDisarmedLoopType) continue;
      if (node->ObjSubtype != 3 && node->ObjSubtype != 4 && node->ObjSubtype != 8) continue;
      if (node->cust_id == mhr.cust_id && mhr.OPSubtype == 118)
        xUpdateDeviceStateKeepAlarm(dm, child, 3, 0, 3, false);
      else
        xUpdateDeviceStateKeepAlarm(dm, child, 2, 0, 2, false);
    }
  }
  if (!(mhr.QardoType == 24 || (mhr.OPType == kDisarmedDeviceType && mhr.OPSubtype == 180)))
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 3, 0, 3, S.C);
  if (!S.NoExamine && IsDevWithoutSpecialProtocol(mhr.OPType, mhr.OPSubtype) && mhr.MsgCode == 2 && cache) {
    std::int32_t server = 0;
    S.NoExamine = cache->IsConnectedThroughCS(mhr.OP_id, server, true) &&
                  !IsDevSubtypeGroup412(mhr.OPType, mhr.OPSubtype, true);
  }
}

// Step 7: a loop-addressed device; the card stays armed while a sibling loop is.
void DisarmedLoopAddressedStates(TMHFrame& F, TDisarmedState& S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  std::int32_t hw = 3, st = mhr.IsTCShleif ? 7 : 3, ex = mhr.IsTCShleif ? 31 : 0;
  dm.xUpdateDeviceState(mhr.ShleifId, st, ex, hw);
  TkrnObjCh* cache = kc.load();
  const Tabc children = cache ? cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false) : Tabc{};
  if (mhr.Cust_Status != 7) {
    st = 3;
    ex = 0;
    for (const std::int32_t child : children) {
      if (child == mhr.ShleifId) continue;
      const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
      if (node && NodeLoad(node->State) == 2) {
        st = 2;
        hw = 2;
        mhr.MsgCode = 1;
        break;
      }
    }
  } else {
    st = 7;
    ex = -1;
    bool anyArmed = false;
    bool alarmed = false;
    if (S.C || mhr.Cust_StatusEx == 48 || mhr.Cust_StatusEx == 49) {
      for (const std::int32_t child : children) {
        if (child == mhr.ShleifId) continue;
        const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
        if (!node) continue;
        const std::int32_t state = NodeLoad(node->State);
        if (state == 7) {
          S.C = false;
          alarmed = true;
          break;
        }
        if (state == 2) anyArmed = true;
      }
    }
    if (S.C) {
      if (!anyArmed) {
        st = 3;
        ex = 0;
      } else {
        hw = 2;
        st = 2;
        ex = 0;
        mhr.MsgCode = 1;
      }
    } else if (!alarmed && anyArmed) {
      hw = 2;
      ex = 49;
      mhr.MsgCode = 1;
    }
  }
  dm.xUpdateDeviceState(mhr.OP_id, st, ex, hw);
  if (mhr.Cust_Status == 7 && st != 7) xDropAlarm(dm, mhr.cust_id, mhr.ShleifId, 0, 2, false, 0, true);
  xUpdateCustState2(dm, mhr.cust_id, st, ex, false, 0, -1, -1, true);
}

void DisarmedTCLoopStates(TMHFrame& F, TDisarmedState& S, std::int32_t Target) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.OPSubtype != 117 || mhr.QueryCmdCode != 9) {
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 3, 0, 3, S.C, false);
    xUpdateDeviceStateKeepAlarm(dm, Target, 3, 0, 3, false);
  } else {
    xUpdateDeviceStateKeepAlarm(dm, Target, 7, 31, 7, false);
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 7, 31, 7, S.C, false);
    mhr.MsgCode = 8;
  }
}

// Step 9.4, a round-the-clock child loop of a group-200 device.
void DisarmedRoundTheClockChild(TMHFrame& F, TDisarmedState& S, PKrnConfigTreeNodeRec2 Child) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TkrnObjCh* cache = kc.load();
  bool ok = true;
  const Tabc siblings = cache ? cache->Get_ChildsIdsByObjID_WithCustsOnly(Child->parID, dm.thrname, false) : Tabc{};
  if (!siblings.empty()) {
    const PKrnConfigTreeNodeRec2 last = FrameNode(F, siblings.back());
    ok = last && (last->LA == Child->LA || last->ObjSubtype == 7 || NodeLoad(last->State) == 2);
  }
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (ok && cocked && cocked->WeTakeTS(Child->cust_id)) {
    xUpdateDeviceStateKeepAlarm(dm, Child->id, 2, 0, 2, true);
    TKrnMsgHandlerRec& copy = F.Spare;
    copy = mhr;
    copy.ShleifId = Child->id;
    copy.EventClass = 0x41000;
    copy.MHResult = mhr.MHResult | 0x30000;
    copy.EventCode = Child->ObjSubtype == 4 ? 479 : 819;
    xLogMHREvent(F, copy, F.EvText, dm, false, 0);
    S.C = true;
  } else if (ok) {
    xUpdateDeviceStateKeepAlarm(dm, Child->id, 2, 0, 2, S.C);
  } else {
    TKrnMsgHandlerRec& copy = F.Spare;
    copy = mhr;
    copy.ShleifId = Child->id;
    copy.EventClass = 0x41000;
    copy.MHResult = mhr.MHResult | 0x30000;
    copy.EventCode = 819;
    copy.MsgCode = 15;
    xQardoMessageHandler(copy, dm, 2, F.Depth + 1, nullptr);
    S.C = false;
  }
}

void DisarmedOtherLoopStates(TMHFrame& F, TDisarmedState& S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.Cust_Status == 7)
    S.AlarmId = xGetExistingAlarmByCustId(dm, mhr.cust_id, KrnPotNumToMask(2) + KrnPotNumToMask(4), 1, 1);
  S.C = S.C || (!mhr.IsJustArmedLoopMask && !DisarmedAlarmState(mhr.Cust_Status));
  std::string crew;
  if (mhr.Cust_Status == 7 && mhr.Cust_StatusEx == 26 && isVekraA(mhr.OPType, mhr.OPSubtype) &&
      !IsGZAssignedByCustId(dm, mhr.cust_id, crew)) {
    TAlarmRec alarm{};
    S.C = !xGetAlarmRecByAlarmId(dm, S.AlarmId, alarm) || (alarm.AlarmFact & 0x800) != 0 || alarm.id_Glass != 4;
  }
  if (mhr.OP_id < 1) return;
  const bool alarmCode = mhr.MsgCode == 15 || mhr.MsgCode == 25;
  if (IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)) {
    TCockedEventHandler* cocked = KrnCockedEvents.load();
    if ((mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 9) || (cocked && cocked->WeTakeTS(mhr.cust_id))) S.C = true;
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 3, 0, 3, S.C);
    if (F.PrevPmCode == 400 && mhr.ShleifId >= 1) {
      xUpdateDeviceStateKeepAlarm(dm, mhr.ShleifId, 3, 0, 3, S.C || alarmCode);
    } else if ((mhr.SpecMode & 0xFF) == 0) {
      TkrnObjCh* cache = kc.load();
      const Tabc children = cache ? cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false) : Tabc{};
      for (const std::int32_t id : children) {
        const PKrnConfigTreeNodeRec2 child = FrameNode(F, id);
        if (!child || child->objType != kDisarmedLoopType) continue;
        if (child->ObjSubtype == 3)
          xUpdateDeviceStateKeepAlarm(dm, id, 2, 0, 2, S.C && mhr.MsgCode != 25);
        else if (child->ObjSubtype == 4 || child->ObjSubtype == 8)
          DisarmedRoundTheClockChild(F, S, child);
        else
          xUpdateDeviceStateKeepAlarm(dm, id, 3, 0, 3, S.C || alarmCode);
      }
    }
    if (mhr.EventCode == 609) dm.xUpdateDeviceState(mhr.OP_id, 7, 29, 3);
  } else {
    std::int32_t st = 3, ex = 0;
    const bool keyed = mhr.QardoType == 24 && (mhr.OPSubtype == 115 || mhr.OPSubtype == 116 || mhr.OPSubtype == 118);
    const bool gprs = (mhr.QardoType == 20 || mhr.QardoType == 22) &&
                      (mhr.OPSubtype == 400 || mhr.OPSubtype == 401 || mhr.OPSubtype == 406) &&
                      !mhr.IsOperatorCmdAnswer;
    if (mhr.EventCode == 311 || mhr.EventCode == 609 || ((keyed || gprs) && IsDisarmOutsideTime(F))) {
      st = 7;
      ex = mhr.EventCode == 609 ? 29 : 48;
    }
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, st, ex, 3, S.C, false);
    TkrnObjCh* cache = kc.load();
    if (cache && mhr.OPSubtype == 3 && cache->Get_CustIdByObjId(mhr.OP_id) == cache->Get_CustIdByObjId(mhr.ShleifId))
      xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, st, ex, 3, S.C);
    if (mhr.IsShifted) xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, st, ex, 3, S.C);
  }
  if (mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 2 && mhr.OPSubtype >= 3 && mhr.OPSubtype <= 7)
    if (TkrnObjCh* cache = kc.load())
      mhr.ShleifCount = static_cast<std::int32_t>(
          cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false).size());
}

// Step 10: a sub-device 402 is disarmed with its own card; false when its node is missing.
bool DisarmedSubDevice402(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.OPSubtype != 402 || IsControllerSubtype(mhr.OKType, mhr.OKSubtype)) return true;
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
  if (!node) return false;
  TKrnMsgHandlerRec& copy = F.Spare2;
  copy = mhr;
  copy.cust_id = node->cust_id;
  F.DM.xGetCustInfo2(copy);
  if (copy.Cust_Status == 7) xDropAlarm(F.DM, copy.cust_id, copy.OP_id, 0, -1, false, 0, true);
  if (copy.Cust_Status != 2) {
    F.DM.xUpdateDeviceState(copy.OP_id, 2, 0, 2);
    xUpdateCustState2(F.DM, copy.cust_id, 2, 0, true, 0, -1, -1, true);
  }
  return true;
}

TMHEnd DisarmedBranch(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TDisarmedState s;
  s.LoopNode = mhr.ShleifId >= 1 ? FrameNode(F, mhr.ShleifId) : FrameNode(F, mhr.OP_id);
  s.SavedXo = mhr.Cust_CurrentXoId;
  if (!s.LoopNode) {
    F.Result = -2;
    return TMHEnd::Stop;
  }
  mhr.EventClass = 0x42000;
  mhr.MHResult |= 0x30000;
  mhr.cust_id = s.LoopNode->cust_id;
  dm.xGetCustInfo2(mhr);
  CheckYOOJupiterQuasiShleifs(mhr, dm);
  if (!DisarmedChooseEvent(F, s)) return TMHEnd::Stop;
  const bool disarmAnswer = mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 2;
  if (!s.HwFlag && !disarmAnswer && mhr.ShleifId >= 1 && mhr.IsTCShleif) {
    mhr.EventCode = 314;
    ReEnter(F, mhr, 8);
    return TMHEnd::Stop;
  }
  std::int32_t rights = -1;
  if (mhr.EventCode == 506) xChekContractsAndCustsForArmRequest(dm, mhr, false);
  s.C = disarmAnswer || s.HwFlag;
  if (s.C) {
    xSavePasswordandXO(dm, mhr.cust_id, {}, mhr.Cust_CurrentXoId, (mhr.Cust_DeltaTime & 0x20) == 0 && !s.HwFlag,
                       true, 2);
    DisarmedKeepLoopAlarm(F, s);
  }
  if (CheckUnknownZone(mhr, dm, false, false)) return TMHEnd::Stop;
  const PKrnConfigTreeNodeRec2 loop = s.LoopNode;
  const bool report = (loop->objType == kDisarmedDeviceType && !KrnObjIsActive(NodeLoad(loop->isActive))) ||
                      (loop->objType == kDisarmedLoopType && loop->ObjSubtype != 7);
  if (!CheckValidZone(mhr, dm, report)) return TMHEnd::Stop;
  const std::int32_t target = loop->id;
  bool duress = false;
  if (mhr.Cust_StatusEx != 6) xIsZoneAccessGranted2(dm, mhr, rights, duress, false);
  DisarmedKeyHolderText(F, s);
  const std::int32_t q = mhr.QueryCmdCode;
  if (!s.C && mhr.EventCode != 609 && !(mhr.IsOperatorCmdAnswer && (q == 1 || q == 2 || q == 4 || q == 5)) &&
      IsDisarmOutsideTime(F)) {
    WriteLogEventDisarmRequest(dm, mhr);
    mhr.EventCode = 311;
    mhr.EventClass = 0x44000;
    mhr.AlarmViewParam = 4;
    F.EvText = kDisarmedOutsideText;
    if (s.KeyedDevice && mhr.Cust_CurrentXoNum >= 1)
      F.EvText = Format("(ХО№%d)", +mhr.Cust_CurrentXoNum) + F.EvText;
  }
  const std::int32_t fromDevice = mhr.IsBranchCard && mhr.OPType == kDisarmedDeviceType && mhr.OPSubtype == 4 ? 1 : 0;
  if (mhr.Cust_CurrentXoId < 1 && (q == 2 || q == 4 || q == 5 || mhr.Cust_StatusEx == 26 || mhr.Cust_StatusEx == 50))
    if (TkrnCustsCh* cards = kcusts.load()) mhr.Cust_CurrentXoId = cards->Get_XO_IdByCustId(mhr.cust_id);
  if (mhr.Cust_CurrentXoId < 1 && s.SavedXo >= 1 && F.PrevPmCode == 74) mhr.Cust_CurrentXoId = s.SavedXo;
  CrewCommandCase(F, 502, 2, false);  // the crew's own command from the mobile or web client
  xLogMHREvent(F, mhr, F.EvText, dm, false, fromDevice);

  if (mhr.zoneId < 1 || mhr.IsBranchCard) {
    DisarmedDeviceLevelStates(F, s);
  } else {
    if (IsCodeInTables(mhr.QardoType, mhr.OPSubtype))
      DisarmedLoopAddressedStates(F, s);
    else if (mhr.IsTCShleif)
      DisarmedTCLoopStates(F, s, target);
    else
      DisarmedOtherLoopStates(F, s);
    if (!DisarmedSubDevice402(F)) return TMHEnd::Stop;
  }
  const bool alarmCode = mhr.MsgCode == 15 || mhr.MsgCode == 25;
  mhr.CanResetAlarm = !alarmCode && (disarmAnswer || mhr.EventCode == 479);
  if (!mhr.CanResetAlarm && mhr.Cust_Status == 7 && mhr.Cust_StatusEx == 26 && isVekraA(mhr.OPType, mhr.OPSubtype))
    mhr.CanResetAlarm = s.C;
  if (!s.NoExamine) xExamineCustStatus3(mhr, dm, 0);
  if (mhr.QardoType == 24) dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, 3);
  return TMHEnd::Finish;
}

}  // namespace

bool IsDisarmOutsideTime(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  return parAlarmOnDisarm.load() && mhr.Cust_Status == 2 &&
         xCheckTimeZone(F.DM, mhr.Cust_TZDisArmId, true, KrnNow());
}

// Codes 2, 6, 196 and 197.
TMHEnd pmDisarmed(TMHFrame& F) { return DisarmedBranch(F); }

}  // namespace qardoa::krn
