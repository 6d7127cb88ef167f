// Codes 191, 192, 194, 195, 210 and 211: a device's internal sensors (mains, reserve power
// supply, battery, case, and a panel's logging switch and service jumpers), the reserve
// power supply unit, a refresh of an object's stored state, and the loss and restoration of
// a device's GPRS link.
#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/gprs/tcp_channels.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/state_updates.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kSensorPowerPot = 7;
constexpr std::int32_t kSensorFaultPot = 14;
constexpr std::int32_t kSensorMainsTag = 1;
constexpr std::int32_t kSensorRipTag = 2;
constexpr std::int32_t kSensorBatteryTag = 4;
constexpr std::int32_t kSensorJumperTag = 253;
constexpr std::int32_t kRipFailedState = 99;

void WriteSensorEvent(TMHFrame& F, TKrnMsgHandlerRec& Rec) { xLogMHREvent(F, Rec, F.EvText, F.DM, false, 0); }

bool IsSensorPanel(const TKrnMsgHandlerRec& MHR) { return isVekraA(MHR.OPType, MHR.OPSubtype, 0, 0); }

bool HasSensorPowerAlarm(TMHFrame& F, std::int32_t Tag) {
  return xGetAlarmIdByOpIDAndTag(F.DM, F.MHR.OP_id, kSensorPowerPot, Tag, true) != 0;
}

// The copy re-entered under Code (PrevPmCode 194, one level deeper); its code is cleared
// for the next sensor.
void ReEnterSensorCopy(TMHFrame& F, std::int32_t Code) {
  if (Code <= 0) return;
  F.Result = ReEnter(F, F.Spare, Code);
  F.Spare.MsgCode = 0;
}

// The sensor and mode bytes of a device node, kept in step with the node while the report
// is handled, so that the branches it re-enters see them.
struct TSensorBytes {
  PKrnConfigTreeNodeRec2 Node;
  std::uint8_t Sensors;
  std::uint8_t Modes;
  void Store() const {
    NodeStore(Node->ObjInfo.LayoutA.IntOPSensors, Sensors);
    NodeStore(Node->ObjInfo.LayoutA.IntOPModes, Modes);
  }
};

// The panel's logging switch and its two service jumpers.
void PanelModes(TMHFrame& F, TSensorBytes& B, std::uint8_t S, std::uint8_t M) {
  TKrnMsgHandlerRec& copy = F.Spare;
  B.Modes |= 0x80;
  bool changed = false;
  copy.EventClass = 0x40000;
  if (S & 0x20) {
    copy.EventCode = 454;
    changed = true;
    B.Modes |= 0x01;
  } else {
    copy.EventCode = 452;
    changed = (B.Modes & 0x01) != 0;
    B.Modes &= ~0x01;
  }
  B.Store();
  if (changed) {
    copy.SpecMode = 0;
    F.Result = ReEnter(F, copy, 399);
  }
  if (M & 0x01) {
    B.Modes |= 0x02;
    copy.EventClass = 0x44000;
    copy.EventCode = KrnObjIsTestMode(NodeLoad(B.Node->isActive)) ? 281 : 280;
    WriteSensorEvent(F, copy);
    copy.AlarmViewParam = 0xFD0404;
    xSmartUpdateAlarmWithStatusTecCode(F.DM, copy.OP_id, copy.cust_id, copy.EventId, kSensorFaultPot, copy.MsgId,
                                       copy.EventCode, 0xFD0404, "pmGotIntSensorValues");
  } else if (B.Modes & 0x02) {
    B.Modes &= ~0x02;
    xDropAlarm(F.DM, copy.cust_id, copy.OP_id, 0, kSensorFaultPot, false, kSensorJumperTag, false);
  }
  if (M & 0x02) {
    copy.EventClass = 0x42000;
    copy.EventCode = 282;
    WriteSensorEvent(F, copy);
    B.Modes |= 0x04;
    B.Sensors &= 0xB7;
  } else {
    B.Modes &= ~0x04;
  }
  B.Store();
}

// Mains (bit 0x01, tag 1) or reserve power supply (bit 0x02, tag 2): the failure or the
// recovery code to re-enter, 0 for none. A report after a start repeats only what an
// existing alarm says.
std::int32_t SensorPowerCode(TMHFrame& F, std::uint8_t Bit, std::int32_t Tag, std::uint8_t D, std::uint8_t S, bool First,
                       std::int32_t Failed, std::int32_t Recovered) {
  if (D & Bit) return (S & Bit) ? Failed : Recovered;
  if (S & Bit) return HasSensorPowerAlarm(F, Tag) ? 0 : Failed;
  return First && HasSensorPowerAlarm(F, Tag) ? Recovered : 0;
}

void SensorChanges(TMHFrame& F, TSensorBytes& B, std::uint8_t S, std::uint8_t L, std::uint8_t M, bool First,
                   std::uint8_t D) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TKrnMsgHandlerRec& copy = F.Spare;
  if (IsSensorPanel(mhr) && (S & 0x10) != (B.Sensors & 0x10)) {
    KrnQueueUpdateObjConfig(mhr.OP_id, 1, Format("<%s>%d</%s>", "INTOPSENSORS", 32 | (S & 0x10), "INTOPSENSORS"),
                            "");
    KrnQueueUpdateVekraKeysReq(mhr.OP_id, 0);
    std::uint8_t skd = NodeLoad(B.Node->ObjInfo.LayoutA.useForSKD);
    skd = (S & 0x10) ? (skd | 0x01) : (skd & ~0x01);
    NodeStore(B.Node->ObjInfo.LayoutA.useForSKD, skd);
  }
  B.Sensors |= 0x80;
  B.Store();
  if (First || ((D | S) & 0x01)) {
    copy.PINCode = 1;
    ReEnterSensorCopy(F, SensorPowerCode(F, 0x01, kSensorMainsTag, D, S, First, 29, 30));
  }
  if (First || ((D | S) & 0x04)) {
    copy.PINCode = 4;
    std::int32_t code = 0;
    if (D & 0x04) {
      copy.Mask = L;
      code = (S & 0x04) ? 31 : 32;
    } else {
      code = SensorPowerCode(F, 0x04, kSensorBatteryTag, D, S, First, 31, 32);
    }
    if (code == 31 && copy.Mask == 0) copy.Mask = 255;
    ReEnterSensorCopy(F, code);
  }
  std::int32_t caseCode = 0;
  if ((M & 0x02) || IsDevSubtype433(copy.OPType, copy.OPSubtype) || IsRadioSubtype169_13(copy.OPType, copy.OPSubtype)) {
    caseCode = (M & 0x02) ? 179 : 0;
  } else {
    copy.Mode |= 1;
    if (D & 0x08) {
      caseCode = (S & 0x08) ? 180 : 131;
    } else if (!(S & 0x08)) {
      caseCode = 181;
    }
  }
  ReEnterSensorCopy(F, caseCode);
  if (First || ((D | S) & 0x02)) {
    copy.PINCode = 2;
    ReEnterSensorCopy(F, SensorPowerCode(F, 0x02, kSensorRipTag, D, S, First, 192, 191));
  }
  B.Sensors = S | 0x80;
  B.Store();
  PushObjConfUpdateReq(B.Node->id, -1);
}

// The device's GPRS link is gone: its channel closed and its address forgotten.
void DropGprsLink(PKrnConfigTreeNodeRec2 Node) {
  NodeStore(Node->ObjInfo.LayoutA.GPRS_WaitingModeFlag, std::uint8_t{0});
  NodeStore(Node->Socket.dt, TDateTime{0});
  NodeStore(Node->Socket.Send, TDateTime{0});
  NodeStore(Node->ObjInfo.CmdId, 0);
  const auto channel = static_cast<std::int32_t>(NodeLoad(Node->Socket.addr64) & 0xFFFFFFFF);
  if (channel > 0) qzephStop(channel);
  NodeStore(Node->ObjInfo.IPaddress, 0u);
  NodeStore(Node->ObjInfo.LayoutA.RemotePort, 0);
  NodeStore(Node->Socket.addr64, std::int64_t{-1});
}

}  // namespace

// Code 191.
TMHEnd pmRIPRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  mhr.EventCode = 683;
  ResolveDeviceCard(mhr, dm);
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  WriteSensorEvent(F, mhr);
  if (TkrnObjCh* cache = kc.load()) cache->UpdateOP_ISS_bit("xQardoMessageHandler", mhr.OP_id, 2, false, false);
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
  if (node != nullptr && NodeLoad(node->state_ex) == kRipFailedState)
    dm.xUpdateDeviceState(mhr.OP_id, -1, 0, -1);
  xRmTaggedAlaByObjIdFromSpecPot(dm, mhr.OP_id, kSensorPowerPot, kSensorRipTag, false, true);
  xExamineCustStatus3(mhr, dm, 0);
  return TMHEnd::Finish;
}

// Code 192: RelNum holds the line and zone numbers of a device not configured.
TMHEnd pmRIPFail(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 682;
  ResolveDeviceCard(mhr, dm);
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  if (mhr.OP_id >= 1 || mhr.cust_id >= 1) {
    WriteSensorEvent(F, mhr);
    if (TkrnObjCh* cache = kc.load()) cache->UpdateOP_ISS_bit("xQardoMessageHandler", mhr.OP_id, 2, true, false);
    dm.xUpdateDeviceState(mhr.OP_id, -1, kRipFailedState, -1);
    xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, kSensorPowerPot, mhr.MsgId, 682, 0x20404,
                                       "xQardoMessageHandler->pmRIPFail");
    xExamineCustStatus3(mhr, dm, 0);
  } else {
    F.EvText = Format("Нет в конфигурации(НН=%d,НЗ=%d)", mhr.RelNum >> 8, mhr.RelNum & 0xFF);
    WriteSensorEvent(F, mhr);
  }
  return TMHEnd::Finish;
}

// Code 194: bytes 0 to 2 of PINCode hold the sensor bits S, the battery level L and the
// panel's jumpers M.
TMHEnd pmGotIntSensorValues(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
  if (node == nullptr) return TMHEnd::Finish;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.PINCode = 0;
  copy.Mask = 0;
  const auto value = static_cast<std::uint64_t>(mhr.PINCode);
  const auto S = static_cast<std::uint8_t>(value);
  const auto L = static_cast<std::uint8_t>(value >> 8);
  const auto M = static_cast<std::uint8_t>(value >> 16);
  const bool panel = IsSensorPanel(mhr);
  TSensorBytes bytes{node, NodeLoad(node->ObjInfo.LayoutA.IntOPSensors), NodeLoad(node->ObjInfo.LayoutA.IntOPModes)};
  if (panel) PanelModes(F, bytes, S, M);
  copy.MsgCode = 0;
  const bool first = (bytes.Sensors & 0x80) == 0;
  // The changed bits; the case counts while the stored case is open.
  auto D = static_cast<std::uint8_t>((bytes.Sensors ^ S) | (bytes.Sensors & 0x08));
  if (!(D & 0x05) && (S & 0x05) && xGetAlarmIdByOpID(F.DM, mhr.OP_id, kSensorPowerPot) == 0) D |= S & 0x05;
  if (!first && !(D & 0x1F) && !(bytes.Sensors & 0x1D)) {
    if (panel) {
      if (bytes.Modes & 0x04) {
        ReEnterSensorCopy(F, 179);
      } else {
        copy.Mode |= 1;
        ReEnterSensorCopy(F, 181);
      }
    }
  } else {
    SensorChanges(F, bytes, S, L, M, first, D);
  }
  if (panel) PushObjStateUpdate(mhr.OP_id, 1);
  return TMHEnd::Finish;
}

// Code 195.
TMHEnd pmRefreshCurrentState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  for (const std::int32_t id : {mhr.ShleifId, mhr.OP_id}) {
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, id);
    if (node == nullptr) continue;
    F.DM.xUpdateDeviceState(id, NodeLoad(node->State), NodeLoad(node->state_ex), NodeLoad(node->state_hw));
    break;
  }
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

// Code 210.
TMHEnd pmGPRSConnectionLost(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 837;
  if (const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id)) DropGprsLink(node);
  SendDeviceModeChangedEvent(mhr.OP_id, mhr.cust_id, 2, 4, 0);
  if (TkrnObjCh* cache = kc.load()) cache->UpdateTrelxComDev(mhr.OP_id, mhr.ComDevId, 1, dm.thrname, 1, -1, -1);
  mhr.MsgCode = 41;
  F.SpareInfo = KrnStateToStr(78);
  mhr.AddInfo = &F.SpareInfo;
  if (xExamineCustStatus3(mhr, dm, 0)) dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, 69);
  return TMHEnd::Finish;
}

// Code 211.
TMHEnd pmGPRSConnectionRestored(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  mhr.EventCode = 300;
  PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
  if (node != nullptr && KrnObjIsActive(NodeLoad(node->isActive)) && mhr.cust_id >= 1 && mhr.cust_num < 1) {
    FillInMHR(mhr, dm);
    node = FrameNode(F, mhr.OP_id);
  }
  F.EvText = KrnEventCodeToStr(838);
  if (node != nullptr) {
    const std::uint32_t address = NodeLoad(node->ObjInfo.IPaddress);
    const std::int32_t port = NodeLoad(node->ObjInfo.LayoutA.RemotePort);
    if (address != 0 && port != 0)
      F.EvText += " (" + Sock2Str(address, static_cast<std::uint16_t>(port), false, false) + ")";
  }
  F.SpareInfo = F.EvText;
  mhr.AddInfo = &F.SpareInfo;
  if (xExamineCustStatus3(mhr, dm, 0)) {
    dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, 7);
    if (mhr.Cust_Status != 7) dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_Status, -1);
  }
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
