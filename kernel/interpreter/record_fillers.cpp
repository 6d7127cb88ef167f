// Small routines that fill, bind and re-route message records.
#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/links/wardex_connserv.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kKernelMadeComDev = 0x7FFFFFFE;
constexpr std::int32_t kDeviceInfoEvent = 141;
constexpr std::int32_t kLoopType = 162;
constexpr std::int32_t kDeviceType = 157;

PKrnConfigTreeNodeRec2 FillerNode(std::int32_t Id, std::string_view ThreadName) {
  TkrnObjCh* cache = kc.load();
  return cache && Id > 0 ? cache->Get_ObjectById(Id, ThreadName) : nullptr;
}

void TakeDeviceFromParent(TKrnMsgHandlerRec& MHR, const TKrnObjNode& Node, std::string_view ThreadName) {
  if (const PKrnConfigTreeNodeRec2 parent = FillerNode(Node.parID, ThreadName)) {
    MHR.OP_id = parent->id;
    MHR.OPType = parent->objType;
    MHR.OPSubtype = parent->ObjSubtype;
  }
}

void TakeLoop(TKrnMsgHandlerRec& MHR, const TKrnObjNode& Loop) {
  MHR.ShleifNum = Loop.LA;
  MHR.zoneId = Loop.ZONE_ID;
  MHR.IsTCShleif = KrnIsRoundTheClockLoop(Loop.objType, Loop.ObjSubtype, false, false);
}

}  // namespace

void AddLoopFaultPrefix(std::int32_t FaultKind, std::string& Text) {
  const char* prefix = nullptr;
  switch (FaultKind & 0xFF) {
    case 132: prefix = "КЗ"; break;
    case 136: prefix = "ОБ"; break;
    case 140: prefix = "АВ"; break;
    default: return;
  }
  Text = Text.empty() ? std::string(prefix) : std::string(prefix) + " " + Text;
}

bool CheckYOOJupiterQuasiShleifs(TKrnMsgHandlerRec MHR, TDM_44& DM) {
  TkrnObjCh* cache = kc.load();
  if (!cache || MHR.OP_id <= 0 || MHR.OPSubtype != 403 || MHR.ShleifNum != 1) return false;
  try {
    for (const std::int32_t la : {7, 8}) {
      const PKrnConfigTreeNodeRec2 child = cache->Get_ChildByLa2(MHR.OP_id, la, DM.thrname);
      if (!child || NodeLoad(child->State) != 0) continue;
      DM.xUpdateDeviceState(child->id, 3, 0, 3);
      xUpdateCustState2(DM, child->cust_id, 3, 0, true, 0, -1, -1, true);
    }
  } catch (const std::exception& e) {
    KrnLogError("CheckYOOJupiterQuasiShleifs", e.what());
  }
  return false;
}

bool ApplyArmCommandResult(TKrnEventHandlerRec& Cmd, TDM_44& DM) {
  if (IsDevSubtype433(Cmd.OPType, Cmd.OPSubtype)) {
    Cmd.ComDevId = kKernelMadeComDev;
    const PKrnConfigTreeNodeRec2 node =
        FillerNode(Cmd.ShleifId > 0 ? Cmd.ShleifId : Cmd.OP_id, DM.thrname);
    return node && WardexConnservRaiseDeviceEvent(*node, Cmd.ComDevId);
  }
  if (Cmd.cust_id <= 0) return false;
  const std::int32_t target = Cmd.ShleifId > 0 ? Cmd.ShleifId : Cmd.OP_id;
  const std::int32_t user = (Cmd.EventClass & 0x40000000) != 0 ? Cmd.XOID : KrnAppObjId.load();
  Cmd.EventId = DM.xLogEvent(target, user, Cmd.Ev_tecCode > 0 ? Cmd.Ev_tecCode : 501, Cmd.MsgId,
                             Cmd.EventClass, Cmd.cust_id, -1, "");
  DM.xUpdateDeviceStateWithPmCode(target, 2, 0, 2, -1);
  xUpdateCustState2(DM, Cmd.cust_id, 2, 0, true, 0, -1, -1, true);
  xRemoveAlarmByCust_id(DM, Cmd.cust_id, false, KrnPotNumToMask(5), 2);
  return true;
}

bool CheckDeviceInfoValue(TMHFrame& F, const std::string& Tag, const std::string& Value,
                          std::size_t MinLength, const std::string& Caption) {
  if (Value.empty()) return false;
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = kDeviceInfoEvent;
  F.EvText = Caption.empty() ? Tag : Caption;
  const bool valid = Value.size() >= MinLength;
  if (valid) {
    mhr.EventClass = 0x40400;
    F.EvText += ": " + Value;
  } else {
    mhr.EventClass = 0x44400;
    F.EvText = "Неверное значение " + F.EvText + "\"" + Value + "\"";
  }
  KrnQueueUpdateObjConfig(mhr.OP_id, 1, Format("<%s>%s</%s>", Tag, Value, Tag), "");
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  return valid;
}

bool ResolveDeviceCard(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  TkrnObjCh* cache = kc.load();
  if (!cache) return false;
  if (MHR.OP_id <= 0 && MHR.ShleifId > 0) {
    const std::int32_t device = cache->Get_ForerunnerIdByType(MHR.ShleifId, kDeviceType, DM.thrname);
    if (device > 0) MHR.OP_id = device;
  }
  const PKrnConfigTreeNodeRec2 node = FillerNode(MHR.OP_id, DM.thrname);
  if (!node) return false;
  MHR.OPType = node->objType;
  MHR.OPSubtype = node->ObjSubtype;
  if (MHR.EventCode == 284 && node->objType == kDeviceType && node->ObjSubtype == 3) {
    const PKrnConfigTreeNodeRec2 parent = FillerNode(node->parID, DM.thrname);
    if (!parent || parent->objType != kDeviceType || parent->ObjSubtype != 4) return false;
    MHR.OP_id = parent->id;
    MHR.OPType = parent->objType;
    MHR.OPSubtype = parent->ObjSubtype;
    MHR.cust_id = parent->cust_id;
    MHR.ShleifId = -1;
    MHR.ShleifNum = 0;
    MHR.IsBranchCard = true;
    return true;
  }
  if (node->cust_id == MHR.cust_id && node->ObjSubtype != 3) return false;
  MHR.cust_id = node->cust_id;
  MHR.ShleifId = -1;
  MHR.ShleifNum = 0;
  return true;
}

bool FillInMHR(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  try {
    TkrnObjCh* cache = kc.load();
    if (!cache) return false;
    const std::string_view thr = DM.thrname;
    bool notFound = false;
    if (MHR.cust_id > 0) {
      const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectByCustId(MHR.cust_id, thr);
      notFound = !node;
      if (node && node->objType == kLoopType) {
        MHR.ShleifId = node->id;
        TakeLoop(MHR, *node);
        TakeDeviceFromParent(MHR, *node, thr);
      } else if (node) {
        MHR.OP_id = node->id;
        MHR.OPType = node->objType;
        MHR.OPSubtype = node->ObjSubtype;
        MHR.zoneId = node->ZONE_ID;
      }
    } else if (MHR.OP_id > 0) {
      const PKrnConfigTreeNodeRec2 node = FillerNode(MHR.OP_id, thr);
      notFound = !node;
      if (node) {
        MHR.OPType = node->objType;
        MHR.OPSubtype = node->ObjSubtype;
        MHR.zoneId = node->ZONE_ID;
      }
    } else if (MHR.ShleifId > 0) {
      const PKrnConfigTreeNodeRec2 node = FillerNode(MHR.ShleifId, thr);
      notFound = !node;
      if (node) {
        TakeLoop(MHR, *node);
        TakeDeviceFromParent(MHR, *node, thr);
      }
    } else {
      for (const std::int32_t id : {MHR.UT_id, MHR.OK_id, MHR.ComDevId}) {
        if (id <= 0) continue;
        notFound = !FillerNode(id, thr);
        break;
      }
    }
    if (MHR.cust_id > 0) DM.xGetCustInfo2(MHR);
    return notFound;
  } catch (const std::exception& e) {
    KrnLogError("FillInMHR", e.what());
    return false;
  }
}

bool PostPmSpecAlarm(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  MHR.MsgCode = 189;
  return xQardoMessageHandler(MHR, DM, 0, 0, nullptr) > 1;
}

}  // namespace qardoa::krn
