// A device's summary state from its loops, the device that carries an arming or
// disarming command sent to one loop, and the state bits kept in a node: the ISS byte of
// a device and the alarm flags of an access controller.
#include <atomic>
#include <exception>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/webclient/wardex_api2.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kMcLoopType = 162;
constexpr std::int32_t kMcDeviceType = 157;
constexpr std::int32_t kMcAccessType = 159;
constexpr std::int16_t kMcReceiverAccount = 411;
constexpr std::int32_t kIssParamCode = 6000;
constexpr std::uint8_t kIssLockerBit = 0x80;
constexpr std::uint8_t kIssStateBits = 0x1F;

bool IsArmCommand(std::int32_t CmdCode) noexcept { return CmdCode == 1 || CmdCode == 200; }
bool IsDisarmCommand(std::int32_t CmdCode) noexcept { return CmdCode == 2 || CmdCode == 202; }

bool IsMcZorviPanel(const TKrnObjNode& Node) noexcept { return isVekraA(Node.objType, Node.ObjSubtype, 0, true); }
bool InGroup200(const TKrnObjNode& Node) noexcept { return IsDevSubtypeGroup200(Node.objType, Node.ObjSubtype); }
bool InGroup204(const TKrnObjNode& Node) noexcept { return IsDevSubtypeGroup204(Node.objType, Node.ObjSubtype); }

// Zorvi firmware above 2.15.43 takes zone commands for fire and panic loops as well.
bool TakesFirePanicZoneCommands(const TKrnObjNode& Panel) {
  const TVersion v = VersionStringToTVersion2(Panel.ObjInfo.GetHWVersion(), 0);
  if (v.FMajor != 2) return v.FMajor > 2;
  if (v.FMinor != 15) return v.FMinor > 15;
  return v.FRelease > 43;
}

struct TMcLoopTally {
  std::int32_t Count = 0, On = 0, Alarm = 0;
};

}  // namespace

bool TkrnObjCh::GetResultState(std::int32_t OP_Id, std::int32_t& ResState, std::int32_t& ResStateEx) {
  TMcLoopTally guard, panic, fire;
  std::int32_t zone = -1;
  std::int32_t alarmEx = 0;
  for (const std::int32_t id : Get_ChildsIdsByObjID(OP_Id, true, "")) {
    const PKrnConfigTreeNodeRec2 loop = Get_ObjectById(id, "");
    if (loop == nullptr || loop->objType != kMcLoopType) continue;
    if (zone == -1) zone = loop->ZONE_ID;
    if (loop->ZONE_ID != zone) continue;
    TMcLoopTally* kind = nullptr;
    switch (loop->ObjSubtype) {
      case 1: case 2: case 9: case 14: kind = &guard; break;
      case 4: case 8: kind = &panic; break;
      case 3: kind = &fire; break;
      default: continue;
    }
    ++kind->Count;
    const std::int32_t state = NodeLoad(loop->State);
    if (state == 2) ++kind->On;
    if (state == 7) {
      ++kind->Alarm;
      alarmEx = NodeLoad(loop->state_ex);
    }
  }
  if (guard.Alarm + panic.Alarm + fire.Alarm > 0) {
    ResState = 7;
    ResStateEx = alarmEx;
  } else {
    ResStateEx = 0;
    const bool on = guard.On > 0 || (guard.Count == 0 && panic.Count + fire.Count > 0 && panic.On + fire.On > 0);
    ResState = on ? 2 : 3;
  }
  return guard.Count + panic.Count + fire.Count > 0;
}

std::int32_t TkrnObjCh::MaskCommandPreparing(std::int32_t DevId, std::int32_t CmdCode, std::int32_t& BaseDev,
                                             std::int32_t& ZoneNum, std::int32_t& custId,
                                             std::int32_t& NewCmdCode, std::int32_t& LUID) {
  try {
    const PKrnConfigTreeNodeRec2 obj = Get_ObjectById(DevId, "");
    if (obj == nullptr) return -1;
    NewCmdCode = CmdCode;
    const bool arm = IsArmCommand(CmdCode);
    const bool isLoop = obj->objType == kMcLoopType;
    if ((arm || IsDisarmCommand(CmdCode)) && isLoop && IsStateBitInTable(obj->ObjSubtype, true)) {
      PKrnConfigTreeNodeRec2 panel = Get_ObjectById(obj->parID, "");
      bool goOn = false;
      if (panel == nullptr || InGroup200(*panel) || IsDevSubtype300to317(panel->objType, panel->ObjSubtype, false) ||
          IsDevSubtype700to702(panel->objType, panel->ObjSubtype)) {
        goOn = panel != nullptr && InGroup200(*panel);
      } else if (InGroup204(*panel)) {
        goOn = true;
      } else {
        if (IsType185Sub2(panel->objType, panel->ObjSubtype)) {
          panel = Get_ObjectById(panel->parID, "");
          if (panel != nullptr && IsDevSubtype703to720(panel->objType, panel->ObjSubtype))
            panel = Get_ObjectById(panel->parID, "");
        }
        if (panel == nullptr) {
          goOn = false;
        } else if ((obj->ObjSubtype == 3 || obj->ObjSubtype == 4) && IsMcZorviPanel(*panel)) {
          goOn = TakesFirePanicZoneCommands(*panel);
        } else {
          goOn = true;
        }
      }
      if (goOn && panel->objType == kMcDeviceType) {
        LUID = panel->LUID;
        std::int32_t mode = 0;
        if (IsMcZorviPanel(*panel) || panel->ObjSubtype == 45) {
          mode = panel->ObjSubtype == 45 && !IsMcZorviPanel(*panel) ? 3 : 1;
          NewCmdCode = arm ? 54 : 55;
          ZoneNum = obj->LA;
        } else if (IsDevSubtype40to45or310(panel->objType, panel->ObjSubtype)) {
          mode = 2;
          NewCmdCode = arm ? 1 : 2;
          ZoneNum = obj->LA;
        } else if (InGroup200(*panel)) {
          mode = 4;
          ZoneNum = panel->LA;
        } else if (InGroup204(*panel)) {
          mode = 5;
          ZoneNum = panel->LA;
        }
        if (mode != 0) {
          BaseDev = panel->id;
          custId = panel->cust_id;
          return mode;
        }
      }
    }
    std::int32_t mode = 0;
    ZoneNum = 0;
    PKrnConfigTreeNodeRec2 parent = nullptr;
    if (isLoop && (IsStateBitInTable(obj->ObjSubtype, true) || IsLoopSubtype11or15(obj->ObjSubtype)))
      parent = Get_ObjectById(obj->parID, "");
    if (parent != nullptr && (InGroup200(*parent) || InGroup204(*parent))) {
      mode = InGroup200(*parent) ? 4 : 5;
      BaseDev = parent->id;
      custId = parent->cust_id;
      LUID = parent->LUID;
    } else if (parent != nullptr && parent->objType == kMcDeviceType) {
      if (parent->ObjSubtype == kMcReceiverAccount) {
        mode = 6;
        // A receiver account passes the command on only when the card awaits it.
        bool awaited = false;
        if (TkrnCustsCh* custs = kcusts.load()) {
          if (const PKrnCustRec card = custs->Get_CustById(obj->cust_id)) {
            const auto lock = custs->LockCard(card);
            awaited = card->CustStatus == 7 && ((arm && card->CustStatusEx == 49) ||
                                                (IsDisarmCommand(CmdCode) && card->CustStatusEx == 48));
          }
        }
        if (!awaited) NewCmdCode = 0;
      }
      LUID = parent->LUID;
      BaseDev = obj->id;
      custId = obj->cust_id;
    } else {
      if (obj->objType == kMcDeviceType && obj->ObjSubtype == kMcReceiverAccount) {
        mode = 6;
        NewCmdCode = 0;
      }
      BaseDev = DevId;
      custId = obj->cust_id;
      LUID = obj->LUID;
    }
    return mode;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.MaskCommandPreparing", e.what());
    return -1;
  }
}

bool TkrnObjCh::UpdateOP_ISS_bit(std::string_view thrname, std::int32_t OP_Id, std::int32_t ISSbit, bool DoSet,
                                 bool DoCheckLockerBit) {
  if (ISSbit == 0) return false;
  const auto bits = static_cast<std::uint8_t>(ISSbit & 0xFF);
  if (bits == 0) return false;
  std::uint8_t next = 0;
  try {
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(OP_Id);
    if (node == nullptr) return false;
    // Several threads change bits of one device at once: compare-and-swap loses none.
    std::atomic_ref<std::uint8_t> iss(node->ObjInfo.LayoutA.IntOPSensors);
    std::uint8_t old = iss.load(std::memory_order_relaxed);
    do {
      if (DoCheckLockerBit && (old & kIssLockerBit) == 0) return false;
      if (DoSet) {
        next = static_cast<std::uint8_t>(old | bits | (DoCheckLockerBit ? kIssStateBits : 0));
      } else if (DoCheckLockerBit) {
        next = static_cast<std::uint8_t>((old & kIssStateBits & ~bits) | kIssLockerBit);
      } else {
        next = static_cast<std::uint8_t>(old & ~bits);
      }
      if (next == old) return false;
    } while (!iss.compare_exchange_weak(old, next, std::memory_order_relaxed));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateOP_ISS_bit", e.what());
    return false;
  }
  WardexNotyObjParam(thrname, OP_Id, kIssParamCode, next);
  return true;
}

bool TkrnObjCh::CheckOP_ISS_bit(std::int32_t OP_Id, std::int32_t ISSbit) {
  const TObjReadGuard guard(fStore);
  const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(OP_Id);
  if (node == nullptr) return false;
  const std::uint32_t iss = NodeLoad(node->ObjInfo.LayoutA.IntOPSensors);
  const auto wanted = static_cast<std::uint32_t>(ISSbit);
  return (iss & wanted) == wanted;
}

namespace {

// The access controller (159/6 or 159/15) at or above the object; a node of subtype 6 or
// 15 of another type, a missing parent or a cycle in the tree ends the walk with none.
PKrnConfigTreeNodeRec2 AccessControllerAbove(TkrnObjCh& Cache, std::int32_t ObjId, std::string_view Where) {
  TTreeWalkGuard walk(Cache.CycleLog(), std::string(Where));
  std::int32_t id = ObjId;
  for (;;) {
    if (!walk.Enter(id)) return nullptr;
    const PKrnConfigTreeNodeRec2 node = Cache.Get_ObjectById(id, "");
    if (node == nullptr) return nullptr;
    const bool kindOfController = node->ObjSubtype == 6 || node->ObjSubtype == 15;
    if (node->objType == kMcAccessType) return kindOfController ? node : nullptr;
    if (kindOfController || node->parID == node->id) return nullptr;
    id = node->parID;
  }
}

}  // namespace

bool TkrnObjCh::CheckAlarmOnForcedPassFlag(std::int32_t ObjId) {
  const PKrnConfigTreeNodeRec2 controller = AccessControllerAbove(*this, ObjId, "TkrnObjCh.CheckAlarmOnForcedPassFlag");
  return controller != nullptr && (controller->ObjInfo.LayoutA.NMTWS & 0x0080) != 0;
}

bool TkrnObjCh::CheckAlarmOnAccessDeniedFlag(std::int32_t ObjId) {
  const PKrnConfigTreeNodeRec2 controller = AccessControllerAbove(*this, ObjId, "TkrnObjCh.CheckAlarmOnAccessDeniedFlag");
  return controller != nullptr && (controller->ObjInfo.LayoutA.NMTWS & 0x0400) != 0;
}

}  // namespace qardoa::krn
