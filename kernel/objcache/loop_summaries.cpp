// Summaries over the loops of a device: the combined state of one alarm zone, the state a
// device without a zone of its own is assumed to have, a panic or fire loop in alarm, and
// the loops of other cards in trouble on the same device. Nothing here changes a node.
#include <exception>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLsLoopType = 162;
constexpr std::int32_t kLsDeviceType = 157;
constexpr std::int32_t kLsAlarm = 7;
constexpr std::int32_t kLsArmed = 2;
constexpr std::int32_t kLsDisarmed = 3;
constexpr std::int32_t kTroubleFlag = 0x08;

// Loop kinds by subtype, taken as an unsigned 16-bit value so that a negative subtype is
// of no kind.
enum class TLsLoopKind { None, OS, TS, PS, KTL };

TLsLoopKind LsLoopKind(std::int16_t Subtype) noexcept {
  switch (static_cast<std::uint16_t>(Subtype)) {
    case 2: case 9: case 14: return TLsLoopKind::OS;
    case 4: case 8: return TLsLoopKind::TS;
    case 3: return TLsLoopKind::PS;
    case 21: return TLsLoopKind::KTL;
    default: return TLsLoopKind::None;
  }
}

bool IsLsActive(const TKrnObjNode& Node) noexcept { return (NodeLoad(Node.isActive) & 1) != 0; }

// Calls Visit with each child of ParId in id order; the caller holds the lock.
template <class TVisit>
void ForEachChildInIdOrder(TObjNodeStore& Store, std::int32_t ParId, TVisit Visit) {
  for (std::int32_t pos = Store.ObjIdx_FindFirstByParId(ParId); pos >= 0 && pos < Store.Count(); ++pos) {
    const PKrnConfigTreeNodeRec2 child = Store.ByParent(pos);
    if (child == nullptr || child->parID != ParId) return;
    if (!Visit(*child)) return;
  }
}

// The rule of a Zorvi-family module (200 group): the states of all its active loops.
std::int32_t ModuleRuleState(TObjNodeStore& Store, const TKrnObjNode& Device, std::int32_t& AState,
                             std::int32_t& AStateEx) {
  std::int32_t counted = 0, os = 0, osArmed = 0, tsArmed = 0, psArmed = 0, alarms = 0, alarmEx = 0;
  ForEachChildInIdOrder(Store, Device.id, [&](const TKrnObjNode& loop) {
    if (loop.objType != kLsLoopType || loop.ObjSubtype == 7 || !IsLsActive(loop)) return true;
    ++counted;
    const std::int32_t state = NodeLoad(loop.State);
    if (IsStateBitInTable(loop.ObjSubtype, false)) {
      ++os;
      if (state == kLsAlarm) {
        ++alarms;
        alarmEx = NodeLoad(loop.state_ex);
      } else if (state == kLsArmed) {
        ++osArmed;
      }
    } else if (loop.ObjSubtype == 4 || loop.ObjSubtype == 8) {
      if (state == kLsAlarm) ++alarms;
      if (state == kLsArmed) ++tsArmed;
    } else if (loop.ObjSubtype == 3) {
      if (state == kLsAlarm) ++alarms;
      if (state == kLsArmed) ++psArmed;
    }
    return true;
  });
  if (alarms > 0) {
    AState = kLsAlarm;
    if (alarmEx != 0) AStateEx = alarmEx;
  } else {
    // A device without counted loops has no armed loop to go by.
    const bool armed = (os > 0 && osArmed == os) || (counted > 0 && osArmed + tsArmed + psArmed == counted);
    AState = armed ? kLsArmed : kLsDisarmed;
  }
  return counted;
}

// The rule of other devices: the loops of the device's first zone.
std::int32_t ZoneRuleState(TObjNodeStore& Store, const TKrnObjNode& Device, std::int32_t& AState,
                           std::int32_t& AStateEx, bool DoUseHWState, bool DoUseOnlyOS) {
  std::int32_t counted = 0;
  std::int32_t zone = 0;
  ForEachChildInIdOrder(Store, Device.id, [&](const TKrnObjNode& loop) {
    if (zone <= 0) zone = loop.ZONE_ID;
    if (loop.objType != kLsLoopType || loop.ZONE_ID != zone) return true;
    const TLsLoopKind kind = LsLoopKind(loop.ObjSubtype);
    if (kind == TLsLoopKind::None || (DoUseOnlyOS && kind != TLsLoopKind::OS)) return true;
    const std::int32_t hw = NodeLoad(loop.state_hw);
    const std::int32_t state = DoUseHWState ? hw : NodeLoad(loop.State);
    if (state == kLsAlarm) {
      AState = kLsAlarm;
      AStateEx = kind == TLsLoopKind::TS ? 31 : NodeLoad(loop.state_ex);
      ++counted;
      return false;
    }
    if (kind == TLsLoopKind::OS) {
      ++counted;
      if (hw == kLsArmed) {
        AState = kLsArmed;
        AStateEx = 0;
      }
    }
    return true;
  });
  return counted;
}

}  // namespace

std::int32_t TkrnObjCh::Get_ShlZoneState(std::int32_t ObjId, std::int32_t& OS_State, std::int32_t& TS_State,
                                         std::int32_t& PS_State, std::int32_t& KTL_State) {
  OS_State = 0;
  TS_State = 0;
  PS_State = 0;
  KTL_State = 0;
  if (ObjId < 1) return -1;
  try {
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 self = fStore.iGet_ObjectById(ObjId);
    if (self == nullptr || self->ZONE_ID <= 0 || self->objType != kLsLoopType) return -1;
    std::int32_t counted = 0;
    ForEachChildInIdOrder(fStore, self->parID, [&](const TKrnObjNode& loop) {
      if (loop.objType != kLsLoopType || loop.ZONE_ID != self->ZONE_ID) return true;
      const std::int32_t st = NodeLoad(loop.state_hw);
      std::int32_t* out = nullptr;
      switch (LsLoopKind(loop.ObjSubtype)) {
        case TLsLoopKind::TS: out = &TS_State; break;
        case TLsLoopKind::PS: out = &PS_State; break;
        case TLsLoopKind::KTL: out = &KTL_State; break;
        case TLsLoopKind::OS:
          ++counted;
          if (OS_State == 0 || st == kLsAlarm || (OS_State == kLsArmed && st != 0 && st != kLsDisarmed)) OS_State = st;
          return true;
        case TLsLoopKind::None: return true;
      }
      ++counted;
      if (*out == 0 || st == kLsAlarm) *out = st;
      return true;
    });
    return counted;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ShlZoneState", e.what());
    return -1;
  }
}

std::int32_t TkrnObjCh::Get_MShlSZDeviceStateAssumption(std::int32_t ObjId, std::int32_t& AState,
                                                        std::int32_t& AStateEx, bool DoUseHWState,
                                                        bool DoUseOnlyOS, bool CanDropAlarm) {
  // CanDropAlarm would keep an incoming alarm; AState is reset on entry, so it changes
  // nothing, as its callers have always seen.
  static_cast<void>(CanDropAlarm);
  AState = kLsDisarmed;
  AStateEx = 0;
  if (ObjId <= 0) return -1;
  try {
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 device = fStore.iGet_ObjectById(ObjId);
    if (device == nullptr || device->ZONE_ID > 0 || device->objType != kLsDeviceType) return -1;
    if (IsDevSubtypeGroup200(device->objType, device->ObjSubtype)) return ModuleRuleState(fStore, *device, AState, AStateEx);
    return ZoneRuleState(fStore, *device, AState, AStateEx, DoUseHWState, DoUseOnlyOS);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_MShlSZDeviceStateAssumption", e.what());
    return -1;
  }
}

bool TkrnObjCh::Get_IsExistedAlarmedPSTS(std::int32_t ObjId, std::int32_t& EvCode, std::int32_t& ExState) {
  try {
    const TObjReadGuard guard(fStore);
    bool found = false;
    ForEachChildInIdOrder(fStore, ObjId, [&](const TKrnObjNode& loop) {
      if (loop.objType != kLsLoopType || (loop.ObjSubtype != 3 && loop.ObjSubtype != 4)) return true;
      if (!IsLsActive(loop) || NodeLoad(loop.State) != kLsAlarm) return true;
      ExState = NodeLoad(loop.state_ex);
      EvCode = loop.ObjSubtype == 4 ? 611 : 568;
      found = true;
      return false;
    });
    return found;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_IsExistedAlarmedPSTS", e.what());
    return false;
  }
}

namespace {

// The loop and the device whose children are the loop's siblings; false when the object
// is not a loop directly under a device.
bool LoopAndSiblingsDevice(TkrnObjCh& Cache, std::int32_t ObjId, PKrnConfigTreeNodeRec2& Loop,
                           PKrnConfigTreeNodeRec2& Device) {
  Loop = Cache.Get_ObjectById(ObjId, "");
  if (Loop == nullptr || Loop->objType != kLsLoopType) return false;
  Device = Cache.Get_ObjectById(Loop->parID, "");
  if (Device == nullptr || Device->objType != kLsDeviceType) return false;
  // A Zorvi module's loops are listed with the panel above it.
  if (IsDevSubtype700to722Ex(Device->objType, Device->ObjSubtype, false)) Device = Cache.Get_ObjectById(Device->parID, "");
  return true;
}

// The card of a sibling loop of another card that is in alarm while its card is in
// trouble (status 2, extended 6); null otherwise.
PKrnCustRec TroubledSiblingCard(TkrnObjCh& Cache, TkrnCustsCh* Custs, std::int32_t SiblingId, std::int32_t CustId,
                                std::int16_t& CallWait) {
  const PKrnConfigTreeNodeRec2 sibling = Cache.Get_ObjectById(SiblingId, "");
  if (sibling == nullptr || sibling->objType != kLsLoopType || !IsStateBitInTable(sibling->ObjSubtype, false))
    return nullptr;
  if (NodeLoad(sibling->State) != kLsAlarm || sibling->cust_id == CustId || Custs == nullptr) return nullptr;
  const PKrnCustRec card = Custs->Get_CustById(sibling->cust_id);
  if (card == nullptr) return nullptr;
  const auto lock = Custs->LockCard(card);
  if (card->CustStatus != 2 || card->CustStatusEx != 6) return nullptr;
  CallWait = card->CustTimeCallWait;
  return card;
}

Tabc SiblingsOf(TkrnObjCh& Cache, const TKrnObjNode& Device) {
  return Cache.Get_ChildsIdsByObjID_WithCustsOnly(Device.id, "", isVekraAEx(Device.objType, Device.ObjSubtype, true));
}

bool HasTroubleFlag(const TKrnObjNode& Device) noexcept { return (Device.ObjInfo.LayoutA.NMTWS & kTroubleFlag) != 0; }

}  // namespace

bool TkrnObjCh::Get_TroubledSiblings(std::int32_t ObjId, Tabc& Siblings, bool DoCheckTrFlag, bool DoGetFirst) {
  // DoGetFirst would admit the loop itself, which the card test keeps out anyway.
  static_cast<void>(DoGetFirst);
  Siblings.clear();
  try {
    PKrnConfigTreeNodeRec2 loop = nullptr;
    PKrnConfigTreeNodeRec2 device = nullptr;
    if (!LoopAndSiblingsDevice(*this, ObjId, loop, device)) return false;
    if (device == nullptr || (DoCheckTrFlag && !HasTroubleFlag(*device))) return false;
    TkrnCustsCh* custs = kcusts.load();
    for (const std::int32_t id : SiblingsOf(*this, *device)) {
      std::int16_t callWait = 0;
      if (TroubledSiblingCard(*this, custs, id, loop->cust_id, callWait) != nullptr) Siblings.push_back(id);
    }
    return !Siblings.empty();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_TroubledSiblings", e.what());
    return false;
  }
}

bool TkrnObjCh::Has_TroubledSibling(std::int32_t ObjId, std::int32_t& T2A_Delay) {
  T2A_Delay = 0;
  try {
    PKrnConfigTreeNodeRec2 loop = nullptr;
    PKrnConfigTreeNodeRec2 device = nullptr;
    if (!LoopAndSiblingsDevice(*this, ObjId, loop, device)) return false;
    bool result = false;
    if (device != nullptr && HasTroubleFlag(*device)) {
      TkrnCustsCh* custs = kcusts.load();
      for (const std::int32_t id : SiblingsOf(*this, *device)) {
        std::int16_t callWait = 0;
        if (TroubledSiblingCard(*this, custs, id, loop->cust_id, callWait) == nullptr) continue;
        result = true;
        if (callWait > 0) {
          T2A_Delay = callWait;
          break;
        }
      }
    }
    if (T2A_Delay <= 0) T2A_Delay = DefaultT2ADelay.load();
    return result;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Has_TroubledSibling", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
