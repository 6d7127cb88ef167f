// The communication-device table of the object cache, kept in step with the path by which
// a device's messages arrive.
#include <string_view>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/branch_arm_check.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kKernelComDev = 0x7FFFFFFE;
constexpr std::int32_t kAnyComDev = 0x7FFFFFFF;
constexpr std::int32_t kChannelStateCommand = 61;
constexpr std::int32_t kTraditionalChannel = 0x10000000;
constexpr std::int32_t kTrelxChannel = 0x20000000;

// What one walk step works with.
struct TTrelxStep {
  TKrnMsgHandlerRec& MHR;
  TDM_44& DM;
  TkrnObjCh& Cache;
  std::string_view Thr;
  PKrnConfigTreeNodeRec2 Node;
  bool Group412 = false;
  bool Plain = false;  // IsDevWithoutSpecialProtocol
  std::int32_t RdlState = 0;
  TTrelxConTableRec Row{};
};

std::int32_t TrelxUpdate(TTrelxStep& S, std::int32_t ComDevId, std::int32_t State, std::int32_t Mode) {
  return S.Cache.UpdateTrelxComDev(S.Node->id, ComDevId, State, S.Thr, Mode, -1, S.RdlState);
}

// Drops the awaited channel-state answers of the device.
void DropAwaitedChannelAnswers(TTrelxStep& S) {
  std::int32_t n = 0;
  if (S.MHR.QueryCmdCode == kChannelStateCommand) {
    S.MHR.QueryCmdCode = 0;
    S.MHR.IsOperatorCmdAnswer = false;
    ++n;
  }
  if (TCockedEventHandler* cocked = KrnCockedEvents.load())
    n += cocked->DropCockedEventByBranchFailed2(S.Node->id, 0, kChannelStateCommand);
  if (n > 0 && KrnLogAOT.load()) {
    TkrnCustsCh* custs = kcusts.load();
    WriteToNamedLog("AOT",
                    Format("№%s Id=%d Cid=%d - %s",
                           custs ? custs->Get_CustNumStrById(S.MHR.cust_id) : std::string(),
                           +S.MHR.OP_id, +S.MHR.cust_id, "Dropping AutoStateReq - Trelx?"),
                    true, 0);
  }
}

// Asks the device for its channel state (command 61) unless the state shows a request
// already running.
void RequestChannelState(TTrelxStep& S) {
  const std::int32_t rdl = S.RdlState;
  if ((rdl & 0x01) == 0 && (rdl & 0x20) != 0 && (rdl & 0x40) != 0) return;
  if ((rdl & 0x01) == 0) {
    S.RdlState = rdl + 0x20;
    S.Cache.UpdateRDLState(S.MHR.OP_id, S.RdlState);
  }
  KrnBuildAndRunCommand(S.MHR.cust_id, S.MHR.OP_id, kChannelStateCommand, S.DM);
}

// Whether the card's alarms still stand now that its device reports through a channel
// again; resets them when the arm state allows.
void CheckArmingAfterChannel(TTrelxStep& S) {
  TKrnMsgHandlerRec& mhr = S.MHR;
  const TKrnObjNode& node = *S.Node;
  std::int32_t r = xCheckIsArmed(S.DM, node.id, 0);
  if ((r & 0x03) == 0 && (node.ObjInfo.LayoutA.NMTWS & 0x8000) != 0) r += 4;
  if (KrnObjIsTestMode(node.isActive)) r += 8;
  std::int32_t pot = 0;
  std::uint32_t potMask = 0;
  CalcStateCounters(KrnOptionFlags.load(), static_cast<std::uint32_t>(r), pot, potMask, false);
  const std::uint32_t alarmId = xGetExistingAlarmByCustId(S.DM, node.cust_id, potMask, false, 0);
  if (alarmId == 0) {
    if (mhr.Cust_Status == 7 && (mhr.Cust_StatusEx == 30 || mhr.Cust_StatusEx == 80))
      xUpdateCustState2(S.DM, node.cust_id, 2, 0, true, 0, -1, -1, true);
    return;
  }
  std::int32_t out = 0;
  mhr.CanResetAlarm = IsAlarmResettable(mhr, alarmId, out, S.DM);
  if (node.ObjSubtype == 411) {
    SetSubtype411AlarmState(mhr);
  } else if (mhr.CanResetAlarm) {
    mhr.Cust_Status = 2;
    mhr.Cust_StatusEx = 0;
  } else {
    mhr.Cust_Status = 7;
    mhr.Cust_StatusEx = 49;
    mhr.AlarmViewParam |= 1;
  }
  S.DM.xUpdateDeviceState(node.id, mhr.Cust_Status, mhr.Cust_StatusEx, 2);
  if (mhr.CanResetAlarm) {
    xDropAlarm(S.DM, node.cust_id, node.id, alarmId, pot, true, 0, false);
    xUpdateCustState2(S.DM, node.cust_id, mhr.Cust_Status, mhr.Cust_StatusEx, true, 0, -1, -1, true);
  } else {
    xDoUpdateAlarmAttrs(S.DM, node.cust_id, pot, mhr.AlarmViewParam, mhr.EventCode, alarmId, true, false);
  }
}

void SetChannelKind(TTrelxStep& S, bool PlainOnly) {
  const TKrnMsgHandlerRec& mhr = S.MHR;
  const bool traditional = mhr.ComDevType != 0 && mhr.ComDevType != 156 && mhr.ComDevSubtype != 34;
  if (S.Plain) {
    if (traditional) S.Cache.UpdateTrelxComDevChn(S.Node->id, kTraditionalChannel, S.Thr);
  } else if (!PlainOnly) {
    S.Cache.UpdateTrelxComDevChn(S.Node->id, kTrelxChannel, S.Thr);
  }
}

void OnSessionStarted(TTrelxStep& S) {
  TKrnMsgHandlerRec& mhr = S.MHR;
  if (S.Plain && (S.Row.RDL_State & 0x02) == 0 && mhr.OPType == 157 && mhr.OPSubtype == 411)
    TrelxUpdate(S, mhr.ComDevId, 8, 3);
  bool traditional = false;
  S.Cache.IsCurComDevValid(S.Node->id, traditional, S.Thr);
  const std::int32_t bits = TrelxUpdate(S, mhr.ComDevId, 8, traditional ? 1 : 3);
  if ((bits & 2) != 0) S.DM.xUpdateDeviceConnInfo(S.Node->id);
  if (S.Plain && (bits & 1) != 0) RequestChannelState(S);
}

void OnChannelFailed(TTrelxStep& S) {
  TKrnMsgHandlerRec& mhr = S.MHR;
  const bool otherDevice = S.Row.ComDevId > 0 && S.Row.ComDevId != mhr.ComDevId;
  const bool sameComp = otherDevice && S.Cache.IsTheSameComp(S.Row.ComDevId, mhr.ComDevId);
  if (otherDevice && !sameComp) {
    mhr.EventCode = 650;
    mhr.EventClass = 0x40000;
  } else if (mhr.MsgCode == 321) {
    mhr.MsgCode = 323;
  }
  const std::int32_t mode = S.Group412 ? 1025 : 1;
  const std::int32_t bits = TrelxUpdate(S, mhr.ComDevId, 1, mode);
  if (otherDevice && sameComp) TrelxUpdate(S, S.Row.ComDevId, 1, mode);
  if ((bits & 2) != 0) S.DM.xUpdateDeviceConnInfo(S.Node->id);
}

void OnStateMessage(TTrelxStep& S) {
  TKrnMsgHandlerRec& mhr = S.MHR;
  const std::int32_t code = mhr.MsgCode;
  if (S.Row.ComDevId <= 0) {
    const std::int32_t bits = TrelxUpdate(S, mhr.ComDevId, 8, 9);
    if ((bits & 2) != 0) S.DM.xUpdateDeviceConnInfo(S.Node->id);
    if (S.Plain) DropAwaitedChannelAnswers(S);
    if ((bits & 1) != 0 && code != 322 && code != 42 && code != 320) CheckArmingAfterChannel(S);
    return;
  }
  if (S.Row.ComDevId == mhr.ComDevId || mhr.ComDevId == kAnyComDev) {
    const std::int32_t mode = mhr.ComDevId == kAnyComDev && S.Row.ComDevId != kAnyComDev ? 3 : 1;
    const bool reported42 = code == 42;
    if (reported42 && S.Plain) {
      mhr.MsgCode = 324;
      RequestChannelState(S);
      SetChannelKind(S, true);
    }
    const std::int32_t bits = TrelxUpdate(S, mhr.ComDevId, 8, mode);
    if ((bits & 2) != 0) S.DM.xUpdateDeviceConnInfo(S.Node->id);
    if (reported42) {
      if (S.Plain) DropAwaitedChannelAnswers(S);
    } else {
      SetChannelKind(S, false);
    }
    return;
  }
  bool traditional = false;
  S.Cache.IsCurComDevValid(S.Node->id, traditional, S.Thr);
  if (code == 42 || code == 322) mhr.MsgCode = traditional ? 326 : 324;
  if (traditional) {
    if (mhr.ComDevId > 0) TrelxUpdate(S, mhr.ComDevId, 8, 1);
  } else {
    TrelxUpdate(S, mhr.ComDevId, 8, 3);
  }
  if (S.Plain) DropAwaitedChannelAnswers(S);
}

// The walk's first node with a link unit: its row and the update by message code.
bool ProcessTrelxNode(TTrelxStep& S) {
  TKrnMsgHandlerRec& mhr = S.MHR;
  const TKrnObjNode& node = *S.Node;
  S.Group412 = IsDevSubtypeGroup412(node.objType, node.ObjSubtype, false);
  if (S.Group412 && !(NodeLoad(node.Socket.dt) != 0 && (node.ObjInfo.LayoutA.GPRS_ConMode == 1 ||
                                                        node.ObjInfo.LayoutA.GPRS_ConMode == 2)))
    return false;
  S.Plain = IsDevWithoutSpecialProtocol(node.objType, node.ObjSubtype);
  S.RdlState = S.Plain ? S.Cache.QueryRDLState(mhr, false) : 0;
  if (IsDevSubtype433(node.objType, node.ObjSubtype)) NodeStore(S.Node->DevChnInfo, std::int16_t{255});
  if (!S.Cache.GetRowFromTrelxConTable(node.id, S.Row, S.Thr)) {
    TkrnCustsCh* custs = kcusts.load();
    KrnLogError("Нет в таблице Трелкс!",
                Format("{Id=%d, №%s, \"%s\" }", node.LUID,
                       custs ? custs->Get_CustNumStrById(node.cust_id) : std::string(),
                       node.GetLABEL_()));
    return false;
  }
  if (S.Group412 && mhr.ComDevId <= 0) {
    mhr.ComDevId = S.Row.ComDevId;
    if (const PKrnConfigTreeNodeRec2 comDev = S.Cache.Get_ObjectById(S.Row.ComDevId, S.Thr)) {
      mhr.ComDevType = comDev->objType;
      mhr.ComDevSubtype = comDev->ObjSubtype;
    }
  }
  switch (mhr.MsgCode) {
    case 322:
      OnSessionStarted(S);
      break;
    case 211:
      break;
    case 41:
    case 321:
      OnChannelFailed(S);
      break;
    default:
      if (KrnIsStateNotReset(mhr.MsgCode) && !(mhr.MsgCode == 178 && mhr.SpecMode == 41) &&
          !(mhr.MsgCode == 2 && S.Plain && mhr.IsBranchCard))
        OnStateMessage(S);
      break;
  }
  return true;
}

}  // namespace

bool UpdateTrelxComDevs(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  TkrnObjCh* cache = kc.load();
  if (!cache || MHR.ComDevId == kKernelComDev) return false;
  const std::string_view thr = DM.thrname;
  if (MHR.ComDevId > 0) {
    const PKrnConfigTreeNodeRec2 comDev = cache->Get_ObjectById(MHR.ComDevId, thr);
    if (comDev && comDev->objType == 168 && isVekraAEx(MHR.OPType, MHR.OPSubtype, false)) return false;
  }
  const bool noLoop = MHR.ShleifId <= 0;
  if ((MHR.MsgCode == 17 || MHR.MsgCode == 131) && noLoop) {
    cache->UpdateTrelxComDev(MHR.OP_id, MHR.ComDevId, -1, thr, 2, -1, -1);
    return true;
  }
  PKrnConfigTreeNodeRec2 node = nullptr;
  if (MHR.IsShifted && MHR.MasterType == 157 && MHR.MasterSubtype == 4)
    node = cache->Get_ObjectById(MHR.Master_id, thr);
  else if (MHR.OP_id > 0)
    node = cache->Get_ObjectById(MHR.OP_id, thr);
  // The tree has no cycles, but a bound on the climb keeps a damaged one from holding the
  // message up.
  for (std::int32_t steps = 0; node && steps < 64; ++steps) {
    const bool group200 = IsDevSubtypeGroup200(node->objType, node->ObjSubtype);
    if (node->LUID > 0 && !group200) {
      TTrelxStep step{MHR, DM, *cache, thr, node};
      return ProcessTrelxNode(step);
    }
    if (!group200 && !IsDevSubtype700to722Ex(node->objType, node->ObjSubtype, false)) return false;
    node = cache->Get_ObjectById(node->parID, thr);
  }
  return false;
}

// pending: Device message interpreter and command sender
void UpdateComDevChainForMHR(TKrnMsgHandlerRec& MHR, TDM_44&) {
  NotePendingCall("UpdateComDevChainForMHR", {MHR.ComDevId, MHR.OP_id});
}

}  // namespace qardoa::krn
