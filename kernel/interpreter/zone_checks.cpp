// Whether the loop, zone or device of a message is configured, and the sensor byte of a
// zone.
#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kUnknownZoneEvent = 512;

void QueueZoneRefusal(TKrnMsgHandlerRec& MHR, std::int32_t ObjId, const std::string& Text) {
  KrnQueueLogEvent(ObjId, KrnAppObjId.load(), MHR.EventCode, MHR.MsgId, MHR.EventClass,
                   MHR.cust_id, MHR.Cust_CurrentXoId, Text, 0, 0);
  ++MHR.LoggedEventCount;
}

PKrnConfigTreeNodeRec2 ZoneCheckNode(std::int32_t Id, TDM_44& DM) {
  TkrnObjCh* cache = kc.load();
  return cache ? cache->Get_ObjectById(Id, DM.thrname) : nullptr;
}

// The zone node a sensor message means (step 3 of SetZoneIntOPSensors): the loop, the slave
// or the zone the device substitutes for the radio-module zone number; null when none
// qualifies. NoNode tells that the zone has no node at all.
PKrnConfigTreeNodeRec2 SensorZoneNode(const TKrnMsgHandlerRec& MHR, std::int32_t ZoneNum,
                                      TDM_44& DM, bool& NoNode) {
  NoNode = false;
  TkrnObjCh* cache = kc.load();
  if (!cache) return nullptr;
  std::int32_t zoneId = MHR.ShleifId > 0 ? MHR.ShleifId : MHR.SlaveId;
  if (zoneId <= 0) {
    std::int32_t param = 0;
    zoneId = cache->GetZorviIntRadioModuleSubstitutedZone(MHR.OP_id, ZoneNum, param);
  }
  const PKrnConfigTreeNodeRec2 node = zoneId > 0 ? cache->Get_ObjectById(zoneId, DM.thrname) : nullptr;
  if (!node) {
    NoNode = true;
    return nullptr;
  }
  if (!KrnObjIsActive(node->isActive)) return nullptr;
  if (MHR.SlaveId <= 0 && !IsStateBitInTable(node->ObjSubtype, true)) return nullptr;
  return node;
}

}  // namespace

bool CheckValidZone(TKrnMsgHandlerRec& MHR, TDM_44& DM, bool Report) {
  bool result = true;
  const auto refuse = [&](std::int32_t ObjId, const std::string& Text) {
    result = false;
    if (Report) QueueZoneRefusal(MHR, ObjId, Text);
  };
  try {
    if (MHR.ShleifId > 0) {
      const PKrnConfigTreeNodeRec2 node = ZoneCheckNode(MHR.ShleifId, DM);
      if (!node)
        refuse(MHR.ShleifId, "Не найден");
      else if (node->ObjSubtype == 7)
        refuse(MHR.ShleifId, "Зона отключена");
    } else if (MHR.OP_id > 0) {
      const PKrnConfigTreeNodeRec2 node = ZoneCheckNode(MHR.OP_id, DM);
      if (!node) {
        refuse(MHR.OP_id, "Не найден");
      } else if (MHR.ShleifNum != 0) {
        if (node->ObjSubtype == 113 && MHR.ShleifNum > 1)
          result = false;
        else
          refuse(MHR.OP_id, Format("Шлейф %d - нет в конфигурации!", +MHR.ShleifNum));
      } else if (!KrnObjIsActive(node->isActive)) {
        refuse(MHR.OP_id, "Прибор отключен");
      }
    }
  } catch (const std::exception& e) {
    KrnLogError("CheckValidZone", e.what());
  }
  return result;
}

bool PassesZoneGate(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  return !CheckUnknownZone(MHR, DM, false, false) && CheckValidZone(MHR, DM, true);
}

bool CheckUnknownZone(TKrnMsgHandlerRec MHR, TDM_44& DM, bool Silent, bool RaiseAlarm) {
  if (!MHR.UnknownZone) return false;
  try {
    if (RaiseAlarm && !Silent && MHR.zoneNum > 0 && IsDevSubtypeWithZones(MHR.OPType, MHR.OPSubtype)) {
      MHR.EventCode = kUnknownZoneEvent;
      MHR.EventId = DM.xLogEvent(MHR.OP_id, KrnAppObjId.load(), kUnknownZoneEvent, MHR.MsgId,
                                 MHR.EventClass, MHR.cust_id, MHR.Cust_CurrentXoId,
                                 Format("Зона %d - нет в конфигурации!", +MHR.zoneNum));
      const std::int32_t view = ((MHR.zoneNum << 16) & 0xFF0000) | 0x40C;
      xSmartUpdateAlarmWithStatusTecCode(DM, MHR.OP_id, MHR.cust_id, MHR.EventId, 2, MHR.MsgId,
                                         kUnknownZoneEvent, view, "CheckUnknownZone");
    } else if (!Silent && !((MHR.QardoType == 20 || MHR.QardoType == 22) && MHR.OPSubtype == 406)) {
      QueueZoneRefusal(MHR, MHR.OP_id,
                       MHR.zoneNum > 0 ? Format("Зона %d - нет в конфигурации!", +MHR.zoneNum)
                                       : Format("Шлейф %d - нет в конфигурации!", +MHR.ShleifNum));
    }
  } catch (const std::exception& e) {
    KrnLogError("CheckUnknownZone", e.what());
  }
  return true;
}

bool SetZoneIntOPSensors(TMHFrame& F, TKrnMsgHandlerRec& MHR, std::int32_t ZoneNum,
                         std::uint8_t NewByte, std::uint8_t& OldByte) {
  const bool radioDevice = IsDevSubtype700to722(MHR.OPType, MHR.OPSubtype, false, false);
  if (MHR.ShleifId <= 0 && !radioDevice) return false;
  if (MHR.ShleifId <= 0 && ZoneNum <= 0) {
    const PKrnConfigTreeNodeRec2 node = ZoneCheckNode(MHR.OP_id, F.DM);
    if (!node) return false;
    OldByte = NodeLoad(node->ObjInfo.LayoutA.IntOPSensors);
    NodeStore(node->ObjInfo.LayoutA.IntOPSensors, NewByte);
    return true;
  }
  bool noNode = false;
  const PKrnConfigTreeNodeRec2 zone = SensorZoneNode(MHR, ZoneNum, F.DM, noNode);
  if (!zone) {
    if (noNode) {
      MHR.MHExResult = -4;
      MHR.MHResult = -2;
      if (MHR.AddInfo) MHR.AddInfo->clear();
    }
    return false;
  }
  OldByte = NodeLoad(zone->ObjInfo.LayoutA.IntOPSensors);
  NodeStore(zone->ObjInfo.LayoutA.IntOPSensors, NewByte);
  MHR.ShleifId = zone->id;
  MHR.ShleifNum = zone->LA;
  MHR.cust_id = zone->cust_id;
  return true;
}

bool ForwardMHRCopy(TMHFrame& F, TKrnMsgHandlerRec& Rec, std::int32_t ZoneNum, std::int32_t NewCode,
                    std::int64_t Number, const std::string& Text, std::int32_t Mode) {
  F.SpareInfo = Text;
  Rec.AddInfo = &F.SpareInfo;
  if (Rec.ShleifId > 0 || IsDevSubtype700to722(Rec.OPType, Rec.OPSubtype, false, false)) {
    bool noNode = false;
    if (const PKrnConfigTreeNodeRec2 zone = SensorZoneNode(Rec, ZoneNum, F.DM, noNode)) {
      Rec.ShleifId = zone->id;
      Rec.cust_id = zone->cust_id;
      Rec.zoneId = zone->ZONE_ID;
    }
  }
  Rec.MsgCode = NewCode;
  Rec.PINCode = Number;
  Rec.EventId = 0;
  F.DM.xGetCustInfo2(Rec);
  if (NewCode == 53 || NewCode == 54) {
    const bool lookUp = !(Rec.Is_ppk03tk9 && (Rec.UnDevStuff & 0x10000000) != 0);
    const PKrnConfigTreeNodeRec2 node = lookUp ? ZoneCheckNode(Rec.OP_id, F.DM) : nullptr;
    if (!node || (node->ObjInfo.LayoutA.NMTWS & 0x04) == 0) {
      Rec.EventCode = NewCode == 53 ? 290 : 291;
      Rec.EventClass = NewCode == 53 ? 0x44000 : 0x41000;
      xLogMHREvent(F, Rec, Text, F.DM, false, 0);
      return true;
    }
  }
  if (Rec.MsgCode == 0) return false;
  if (Mode == 0) return xExamineCustStatus3(Rec, F.DM, 0);
  if (Mode == 1) return xQardoMessageHandler(Rec, F.DM, Rec.MsgCode, 0, nullptr) > 1;
  return false;
}

}  // namespace qardoa::krn
