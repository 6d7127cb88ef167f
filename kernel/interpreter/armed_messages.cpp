// Codes 1 and 5: the armed branch of the interpreter.
#include "kernel/dbops/access_checks.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/interpreter/armed_messages.h"

#include <exception>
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
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/random_password.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/message_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kArmedDeviceType = 157;
constexpr std::int32_t kArmedLoopType = 162;

bool ArmedIsLoopOf(PKrnConfigTreeNodeRec2 Node, std::int32_t Subtype) {
  return Node && Node->objType == kArmedLoopType && Node->ObjSubtype == Subtype;
}

bool ArmedConfirmingCmd(std::int32_t Cmd) { return Cmd == 1 || Cmd == 3 || Cmd == 196 || Cmd == 201; }

bool ArmedKeyedSubtype(std::int32_t Subtype) {
  switch (Subtype) {
    case 115: case 116: case 118: case 119: case 140: case 141: case 400: case 401: case 406:
    case 408: case 420: case 421: case 422:
      return true;
    default:
      return false;
  }
}

// Step 2: a branch card of a panel in case-tamper alarm drops the message; otherwise
// whether the device reports its case itself.
bool ArmedCaseTamper(const TMHFrame& F, bool& Drop) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  Drop = false;
  if (!mhr.IsBranchCard || !isVekraA(mhr.OPType, mhr.OPSubtype) ||
      (mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 1))
    return false;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  if (!dev) return false;
  const std::uint8_t sensors = NodeLoad(dev->ObjInfo.LayoutA.IntOPSensors);
  if ((sensors & 0x48) == 0) return false;
  std::int32_t status = 0, statusEx = 0;
  TDateTime changed = 0;
  if (!xGetCustStatusInfo(F.DM, dev->cust_id, status, statusEx, changed)) return false;
  if (status == 7 && (statusEx == 72 || statusEx == 93)) {
    Drop = true;
    return false;
  }
  return (dev->ObjInfo.LayoutA.NMTWS & 0x04) != 0 && (sensors & 0x08) != 0;
}

// Step 7: the arming confirms a running automatic check of the technical-means loop.
bool ArmedTSAutoCheck(TMHFrame& F, PKrnConfigTreeNodeRec2 LoopNode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (!ArmedIsLoopOf(LoopNode, 4)) return false;
  std::int32_t dev = 0;
  if (isVekraAEx(mhr.OPType, mhr.OPSubtype, true))
    dev = mhr.OP_id;
  else if (mhr.Master_id >= 1 && isVekraAEx(mhr.MasterType, mhr.MasterSubtype, true))
    dev = mhr.Master_id;
  else
    return false;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (!cocked || cocked->IsTSAutoCheckMode(dev, mhr.ShleifId) != 1) return false;
  F.DM.xUpdateDeviceState(mhr.ShleifId, 2, 0, 2);
  TKrnEventHandlerRec cmd;
  KrnMHRToEHR(mhr, cmd);
  if (TkrnObjCh* cache = kc.load()) cmd.LUID = cache->Get_LUIDbyObjId(dev, true);
  cmd.cmdCode = 189;
  if (cmd.OP_id != dev) {
    cmd.SlaveId = cmd.OP_id;
    cmd.OP_id = dev;
    cmd.RelNum = 257;
  }
  Cmd78_Builder(cmd);
  mhr.EventClass = 0x41000;
  mhr.EventCode = 593;
  xLogMHREvent(F, mhr, "Автомат", F.DM, false, 0);
  F.Result = 2;
  return true;
}

// Step 18.1: the technical-means loop of a small device armed with it.
void ArmedSmallDeviceTCLoop(TMHFrame& F, bool C) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.OPType != kArmedDeviceType || (mhr.OPSubtype != 5 && mhr.OPSubtype != 6)) return;
  TkrnObjCh* cache = kc.load();
  if (!cache) return;
  const std::int32_t tc = cache->Get_TCShleifId(mhr.OP_id, 0);
  if (tc < 1 || !C) return;
  F.DM.xUpdateDeviceState(tc, 2, 0, 2);
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.MsgCode = 1;
  copy.EventCode = 501;
  copy.EventClass = 0x41000;
  copy.SlaveId = 0;
  copy.cust_id = -1;
  copy.ShleifId = tc;
  cache->Get_ZoneInfo(copy);
  if (copy.cust_id > 0) F.DM.xGetCustInfo2(copy);
  if (copy.Cust_Status == 2) return;
  xLogMHREvent(F, copy, F.EvText, F.DM, false, 0);
  copy.CanResetAlarm = C;
  xExamineCustStatus3(copy, F.DM, 0);
}

void ArmedDeviceLevelStates(TMHFrame& F, bool C, bool Tamper, std::int32_t Outage) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  ArmedSmallDeviceTCLoop(F, C);
  const std::int32_t st = C || mhr.Cust_Status != 7 ? 2 : 7;
  if (mhr.QardoType == 23 || mhr.QardoType == 24 ||
      (IsDevSubtypeNotGsm(mhr.OPType, mhr.OPSubtype) && mhr.ShleifCount < 3))
    F.DM.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, st, Outage, 2);
  else if (Tamper)
    F.DM.xUpdateDeviceState(mhr.OP_id, 7, 72, 72);
  else
    xUpdateDeviceStateKeepAlarm(F.DM, mhr.OP_id, 2, Outage, 2, true);
}

// Step 19.1: a loop-addressed device; the card stays in alarm while a sibling loop is.
void ArmedLoopAddressedStates(TMHFrame& F, bool C, std::int32_t Target, std::int32_t Outage) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.IsTCShleif) {
    if (mhr.Cust_Status == 7 && (mhr.Cust_StatusEx == 31 || mhr.Cust_StatusEx == 96) &&
        (!C || !mhr.IsAutoStateReqAnswer))
      dm.xUpdateDeviceState(Target, 7, 96, 2);
    else
      xUpdateDeviceStateKeepAlarm(dm, Target, 2, 0, 2, C);
  } else {
    dm.xUpdateDeviceState(mhr.ShleifId, 2, 0, 2);
  }
  std::int32_t st = 2, ex = 0;
  if (mhr.Cust_Status == 7) {
    st = 7;
    ex = -1;
    if (C) {
      if (TkrnObjCh* cache = kc.load()) {
        for (const std::int32_t child : cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, false)) {
          if (child == mhr.ShleifId) continue;
          const PKrnConfigTreeNodeRec2 node = FrameNode(F, child);
          if (node && NodeLoad(node->State) == 7) {
            C = false;
            break;
          }
        }
      }
      if (C) {
        st = 2;
        ex = 0;
      }
    }
  }
  dm.xUpdateDeviceState(mhr.OP_id, st, Outage != 0 ? Outage : ex, 2);
  if (mhr.Cust_Status == 7 && st != 7) xDropAlarm(dm, mhr.cust_id, mhr.ShleifId, 0, 2, false, 0, true);
  xUpdateCustState2(dm, mhr.cust_id, st, ex, false, 0, -1, -1, true);
}

// Step 19.2: a technical-means loop keeps a panic alarm unless confirmed.
void ArmedTCLoopStates(TMHFrame& F, bool C, std::int32_t Target) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.CanResetAlarm = C;
  std::int32_t st = 2, ex = 0;
  if (mhr.Cust_Status == 7 && (mhr.Cust_StatusEx == 31 || mhr.Cust_StatusEx == 96) &&
      (!C || mhr.IsAutoStateReqAnswer)) {
    xUpdateDeviceStateKeepAlarm(dm, Target, 7, 96, 2, C);
    st = 7;
    ex = 96;
  } else {
    xUpdateDeviceStateKeepAlarm(dm, Target, 2, 0, 2, C || mhr.Cust_Status == 2);
  }
  if (IsDevSubtype433(mhr.OPType, mhr.OPSubtype)) return;
  if (mhr.ShleifId < 1 || mhr.ShleifId != Target)
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, st, ex, 2, C, false);
  else
    UpdateLoopStatesOfDevice(mhr, dm);
}

// Step 19.3: other loops.
void ArmedOtherLoopStates(TMHFrame& F, bool C, std::int32_t Outage, PKrnConfigTreeNodeRec2 LoopNode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.CanResetAlarm = C;
  if (Outage == 68) {
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 2, 0, 2, C, false);
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 2, 68, 2, C);
  } else if (F.PrevPmCode == 400 && mhr.ShleifId >= 1) {
    xUpdateDeviceStateKeepAlarm(dm, mhr.ShleifId, 2, Outage, 2, C);
  } else if ((mhr.SpecMode & 0xFF) != 0) {
    dm.xUpdateDeviceState(mhr.OP_id, 2, 0, 2);
  } else {
    xUpdateAllZoneDeviceStatesKeepAlarm(dm, mhr.zoneId, mhr.OP_id, 2, Outage, 2, C, false);
  }
  TkrnObjCh* cache = kc.load();
  if (cache && mhr.OPSubtype == 3 && cache->Get_CustIdByObjId(mhr.OP_id) == cache->Get_CustIdByObjId(mhr.ShleifId)) {
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 3, Outage, 3, C);
    xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 2, Outage, 2, C);
  }
  if (mhr.IsShifted) xUpdateDeviceStateKeepAlarm(dm, mhr.OP_id, 2, Outage, 2, C);
  if (mhr.IsOperatorCmdAnswer && ArmedConfirmingCmd(mhr.QueryCmdCode) && mhr.OPSubtype >= 3 &&
      mhr.OPSubtype <= 7 && mhr.zoneNum < mhr.ZoneCount && mhr.Mask == 0) {
    F.EvText.clear();
    return;
  }
  const PKrnConfigTreeNodeRec2 node = mhr.OP_id >= 1 ? F.DevNode : LoopNode;
  if (node && IsDevSubtypeGroup200(node->objType, node->ObjSubtype)) UpdateLoopStatesOfDevice(mhr, dm);
}

// Step 19.4: a sub-device 402 is armed with its own card.
void ArmedSubDevice402(TMHFrame& F, std::int32_t Outage) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.OPSubtype != 402 || IsControllerSubtype(mhr.OKType, mhr.OKSubtype)) return;
  TKrnMsgHandlerRec& copy = F.Spare2;
  copy = mhr;
  copy.zoneId = -1;
  copy.ShleifId = -1;
  TkrnObjCh* cache = kc.load();
  copy.cust_id = cache ? cache->Get_CustIdByObjId(copy.OP_id) : -1;
  F.DM.xGetCustInfo2(copy);
  if (copy.Cust_Status == 7) xDropAlarm(F.DM, copy.cust_id, copy.OP_id, 0, -1, false, 0, true);
  if (copy.Cust_Status != 2) {
    F.DM.xUpdateDeviceState(copy.OP_id, 2, Outage, 2);
    xUpdateCustState2(F.DM, copy.cust_id, 2, 0, true, 0, -1, -1, true);
  }
}

// Step 20: a card armed out of alarm gets a fresh password, never written to a log.
void ArmedCardPassword(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnCustsCh* cards = kcusts.load();
  if ((mhr.Cust_DeltaTime & 0x20) != 0 || !cards) return;
  std::string password = cards->Get_Password(mhr.cust_id);
  if (!password.empty()) return;
  if (!parSinglePassDay.load() || !F.DM.GetOneDayPass(password) || password.empty())
    password = GetRandomPassword();
  xSavePasswordandXO(F.DM, mhr.cust_id, password, mhr.Cust_CurrentXoId, true, false, 0);
}

TMHEnd ArmedBranch(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (mhr.Cust_StatusEx == 17) {
    mhr.MsgCode = 128;
    F.Result = xQardoMessageHandler(mhr, dm, 1, F.Depth + 1, nullptr);
    return TMHEnd::Stop;
  }
  bool drop = false;
  const bool tamper = ArmedCaseTamper(F, drop);
  if (drop) return TMHEnd::Stop;
  std::int32_t savedXo = -1;
  if (IsDevSubtypeNotGsm(mhr.OPType, mhr.OPSubtype) && IsType156StateBit2(mhr.UTType, mhr.UTSubtype))
    savedXo = mhr.Cust_CurrentXoId;
  else
    mhr.Cust_CurrentXoId = -1;
  mhr.EventClass = 0x41000;
  mhr.MHResult |= 0x30000;
  const PKrnConfigTreeNodeRec2 loopNode =
      mhr.ShleifId >= 1 ? FrameNode(F, mhr.ShleifId) : FrameNode(F, mhr.OP_id);
  if (!loopNode) {
    F.Result = -2;
    return TMHEnd::Stop;
  }
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  TkrnObjCh* cache = kc.load();
  bool C = false;
  if (mhr.IsOperatorCmdAnswer && ArmedConfirmingCmd(mhr.QueryCmdCode))
    C = true;
  else if (F.PrevPmCode == 73 && mhr.Cust_Status == 7 && cache && cache->Get_IsInTestMode(mhr.OP_id, mhr.cust_id))
    C = true;
  else if (cocked)
    C = cocked->WeTakeTS(mhr.cust_id);
  if (ArmedTSAutoCheck(F, loopNode)) return TMHEnd::Stop;

  mhr.cust_id = loopNode->cust_id;
  dm.xGetCustInfo2(mhr);
  if (cache) cache->Get_ZoneInfo(mhr);
  CheckYOOJupiterQuasiShleifs(mhr, dm);

  std::int32_t outage = 0;
  bool hwFlag = false;
  if (const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id)) {
    if (NodeLoad(dev->state_ex) == 68) outage = 68;
    hwFlag = (dev->ObjInfo.LayoutA.NMTWS & 0x2000) != 0 && NodeLoad(dev->state_hw) == 3;
    if (hwFlag && !mhr.IsOperatorCmdAnswer && cocked) {
      std::int32_t cmd = 0;
      mhr.IsOperatorCmdAnswer = cocked->GetCockedEventCmdCodeByCustId(mhr.cust_id, 0, cmd);
      if (mhr.IsOperatorCmdAnswer) mhr.QueryCmdCode = cmd;
      if (!C) C = mhr.IsOperatorCmdAnswer && ArmedConfirmingCmd(mhr.QueryCmdCode);
    }
    if (!C)
      C = isVekraA(mhr.OPType, mhr.OPSubtype) && (dev->ObjInfo.LayoutA.useForSKD & 0x01) != 0 &&
          mhr.Cust_Status == 7 && mhr.Cust_StatusEx == 25;
  }

  mhr.EventCode = ArmedEventCode(mhr, loopNode);
  if (mhr.EventCode == 671 && cache) {
    F.SpareInfo = cache->Strings_GetStringXMLParamByID(mhr.ShleifId, "MSG_NORMAL", 1);
    mhr.AddInfo = &F.SpareInfo;
  }
  if (mhr.MsgCode == 1 && mhr.QueryCmdCode == 61 && mhr.buf256[0] != 0) {
    const std::int32_t n = mhr.ShleifId >= 1 ? mhr.ShleifNum : mhr.SlaveId >= 1 ? mhr.SlaveNum : 0;
    mhr.IsAutoStateReqAnswer = n != 0 && IsBitInPackedSet(mhr.buf256.data(), n);
    C = C || mhr.IsAutoStateReqAnswer;
  }

  if (CheckUnknownZone(mhr, dm, false, false)) return TMHEnd::Stop;
  const bool report = (loopNode->objType == kArmedDeviceType && !KrnObjIsActive(NodeLoad(loopNode->isActive))) ||
                      (loopNode->objType == kArmedLoopType && loopNode->ObjSubtype != 7);
  if (!CheckValidZone(mhr, dm, report)) return TMHEnd::Stop;
  const std::int32_t target = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.OP_id;

  std::int32_t rights = -1;
  if (mhr.EventCode == 505) xChekContractsAndCustsForArmRequest(dm, mhr, false);
  bool duress = false;
  xIsZoneAccessGranted2(dm, mhr, rights, duress, false);

  if (mhr.PINCode == 0 && mhr.Cust_CurrentXoNum >= 1 && mhr.MsgCode == 5)
    F.EvText = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
  if (ArmedKeyedSubtype(mhr.OPSubtype) && mhr.Cust_CurrentXoNum >= 1) {
    mhr.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(dm, mhr.cust_id, mhr.Cust_CurrentXoNum);
    F.EvText = Format("ХО №%d", +mhr.Cust_CurrentXoNum);
  }
  if (mhr.MHExResult == 100) F.EvText = "Повторное взятие";
  const std::int32_t fromDevice = mhr.IsBranchCard && mhr.OPType == kArmedDeviceType && mhr.OPSubtype == 4 ? 1 : 0;

  if (savedXo >= 1 && mhr.Cust_CurrentXoId < 1) mhr.Cust_CurrentXoId = savedXo;
  const bool keyCmd = mhr.QueryCmdCode == 1 || mhr.QueryCmdCode == 4 || mhr.QueryCmdCode == 5 ||
                      mhr.Cust_StatusEx == 25 || mhr.Cust_StatusEx == 51;
  if (mhr.Cust_CurrentXoId < 1 && keyCmd)
    if (TkrnCustsCh* cards = kcusts.load()) mhr.Cust_CurrentXoId = cards->Get_XO_IdByCustId(mhr.cust_id);

  if (mhr.zoneId < 1 || mhr.IsBranchCard) {
    ArmedDeviceLevelStates(F, C, tamper, outage);
  } else {
    if (IsCodeInTables(mhr.QardoType, mhr.OPSubtype))
      ArmedLoopAddressedStates(F, C, target, outage);
    else if (mhr.IsTCShleif)
      ArmedTCLoopStates(F, C, target);
    else
      ArmedOtherLoopStates(F, C, outage, loopNode);
    ArmedSubDevice402(F, outage);
  }
  if (C && hwFlag) ArmedCardPassword(F);
  CrewCommandCase(F, 501, 1, true);  // the crew's own command from the mobile or web client
  if ((mhr.Mode & 0x2) == 0) xLogMHREvent(F, mhr, F.EvText, dm, false, fromDevice);
  mhr.CanResetAlarm = C;
  xExamineCustStatus3(mhr, dm, 0);
  if (mhr.QardoType == 24) dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, 2);
  return TMHEnd::Finish;
}

}  // namespace

std::int32_t ArmedEventCode(const TKrnMsgHandlerRec& MHR, PKrnConfigTreeNodeRec2 LoopNode) {
  if (!MHR.IsOperatorCmdAnswer && MHR.MsgCode != 1) return 505;
  if (MHR.InitMsgCode != 340 && !KrnIsQueryCmdAnswer(&MHR, 0, false)) return 501;
  if (MHR.ShleifId < 1 || !ArmedIsLoopOf(LoopNode, 22)) return 529;
  return 671;
}

// Codes 1 and 5. Its failures are logged under the branch's own place, and the tail runs.
TMHEnd pmArmed(TMHFrame& F) {
  try {
    return ArmedBranch(F);
  } catch (const std::exception& e) {
    KrnLogError("xQardoMessageHandler:  pmArmed", e.what());
    return TMHEnd::Finish;
  }
}

}  // namespace qardoa::krn
