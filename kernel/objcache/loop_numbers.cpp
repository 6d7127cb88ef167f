// The loop selections over a device's loops, the category and range-flag questions, and
// the relative numbers of the radio systems: a unit's range base (kept in its
// ObjInfo.Tag) plus a device's logical address. No method holds the object-index lock
// across its walk; each lookup locks for itself.
#include <exception>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_connectivity.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLnLoopType = 162;
constexpr std::int32_t kLnDeviceType = 157;
constexpr std::int32_t kLnComDevType = 156;
constexpr std::int32_t kLnUnitHolderType = 170;
constexpr std::int16_t kLnRelayLoop = 7;
constexpr std::int32_t kLnAlarm = 7;
constexpr std::int32_t kLnGuarded = 2;

// An active loop that is not a relay output.
bool IsCandidateLoop(const TKrnObjNode& Node) noexcept {
  return Node.objType == kLnLoopType && (NodeLoad(Node.isActive) & 1) != 0 && Node.ObjSubtype != kLnRelayLoop;
}

// The candidate loops among the children of a device, in list order.
template <class TVisit>
void ForEachCandidateLoop(TkrnObjCh& Cache, std::int32_t DevId, TVisit Visit) {
  for (const std::int32_t id : Cache.Get_ChildsIdsByObjID(DevId, false, "")) {
    const PKrnConfigTreeNodeRec2 loop = Cache.Get_ObjectById(id, "");
    if (loop == nullptr || !IsCandidateLoop(*loop)) continue;
    if (!Visit(*loop)) return;
  }
}

std::int32_t FirstAbove0(std::initializer_list<std::int32_t> Ids) noexcept {
  for (const std::int32_t id : Ids)
    if (id > 0) return id;
  return -1;
}

// The fixed range size of a unit by its subtype.
std::int32_t FixedUnitRange(std::int32_t Subtype) noexcept {
  switch (Subtype) {
    case 2: return 100;
    case 3: case 19: return 50;
    case 4: return 250;
    default: return 0;
  }
}

bool IsLnNodeOf(const TKrnObjNode* Node, std::int32_t Type, std::int32_t Subtype) noexcept {
  return Node != nullptr && Node->objType == Type && Node->ObjSubtype == Subtype;
}

}  // namespace

std::int32_t TkrnObjCh::Get_TCShleifId(std::int32_t OPID, bool FindRealTS) {
  std::int32_t f3 = -1, f48 = -1, f21 = -1, f0 = -1, alarmed = -1;
  ForEachCandidateLoop(*this, OPID, [&](const TKrnObjNode& loop) {
    const std::int32_t state = NodeLoad(loop.State);
    std::int32_t* first = nullptr;
    switch (loop.ObjSubtype) {
      case 3: first = &f3; break;
      case 4: case 8: first = &f48; break;
      case 21: first = &f21; break;
      default:
        if (f0 <= 0) f0 = loop.id;
        return true;
    }
    if (*first > 0 && state != kLnAlarm) return true;
    *first = loop.id;
    if (state == kLnAlarm) alarmed = loop.id;
    return true;
  });
  const std::int32_t found = FirstAbove0({alarmed, f48, f3, f21});
  if (found > 0) return found;
  return FindRealTS ? -1 : f0;
}

std::int32_t TkrnObjCh::Get_TCShleifId(std::int32_t OPID, std::int32_t& TotalTSPSAlarmedCnt,
                                       std::int32_t& OtherAlarmedCnt, bool FindRealTS) {
  TotalTSPSAlarmedCnt = 0;
  OtherAlarmedCnt = 0;
  std::int32_t f3 = -1, f48 = -1, f21 = -1, f0 = -1, alarmed = -1;
  ForEachCandidateLoop(*this, OPID, [&](const TKrnObjNode& loop) {
    const bool inAlarm = NodeLoad(loop.State) == kLnAlarm;
    const std::int16_t subtype = loop.ObjSubtype;
    if (subtype == 3 || subtype == 4 || subtype == 8) {
      std::int32_t& first = subtype == 3 ? f3 : f48;
      if (first <= 0) first = loop.id;
      if (inAlarm) {
        alarmed = loop.id;
        ++TotalTSPSAlarmedCnt;
      }
      return true;
    }
    std::int32_t& first = subtype == 21 ? f21 : f0;
    if (first <= 0) first = loop.id;
    if (!FindRealTS && inAlarm) {
      alarmed = loop.id;
      ++OtherAlarmedCnt;
    }
    return true;
  });
  const std::int32_t found = FirstAbove0({alarmed, f48, f3});
  if (found > 0) return found;
  if (FindRealTS) return -1;
  return f21 > 0 ? f21 : f0;
}

bool TkrnObjCh::Get_CheckTCShleifs(std::int32_t OPID) {
  bool result = false;
  ForEachCandidateLoop(*this, OPID, [&](const TKrnObjNode& loop) {
    if (loop.ObjSubtype != 4 && loop.ObjSubtype != 8 && loop.ObjSubtype != 21) return true;
    result = NodeLoad(loop.State) == kLnGuarded;
    return result;
  });
  return result;
}

std::int32_t TkrnObjCh::Get_AlarmedSiblingCnt(std::int32_t ShleifId) {
  const PKrnConfigTreeNodeRec2 node = Get_ObjectById(ShleifId, "");
  if (node == nullptr) return -1;
  PKrnConfigTreeNodeRec2 device = nullptr;
  if (node->objType == kLnLoopType) {
    device = Get_ObjectById(node->parID, "");
  } else if (node->objType == kLnDeviceType) {
    device = node;
  }
  if (device == nullptr) return -1;
  std::int32_t count = 0;
  for (const std::int32_t id : Get_ChildsIdsByObjID(device->id, false, "")) {
    const PKrnConfigTreeNodeRec2 loop = Get_ObjectById(id, "");
    if (loop == nullptr || loop->objType != kLnLoopType || loop->ObjSubtype == kLnRelayLoop || loop->id == ShleifId)
      continue;
    if (NodeLoad(loop->State) == kLnAlarm) ++count;
  }
  return count;
}

namespace {

struct TCategoryAsk {
  TkrnObjCh& Cache;
  TkrnCustsCh& Custs;
  TTreeWalkGuard Walk;

  bool CardOfCategory(std::int32_t CustId, std::int32_t DefCatNum) {
    const PKrnConfigTreeNodeRec2 category = Cache.Get_ObjectById(Custs.Get_CustObjCatId(CustId), "");
    return category != nullptr && category->LA == DefCatNum;
  }

  // The walk down is bounded: a damaged tree whose branch leads back into itself ends it.
  bool Ask(std::int32_t ObjId, std::int32_t DefCatNum) {
    if (!Walk.Enter(ObjId)) return false;
    const bool result = AskBelow(ObjId, DefCatNum);
    Walk.Leave();
    return result;
  }

  bool AskBelow(std::int32_t ObjId, std::int32_t DefCatNum) {
    const PKrnConfigTreeNodeRec2 node = Cache.Get_ObjectById(ObjId, "");
    if (node == nullptr || (NodeLoad(node->isActive) & 1) == 0 || node->cust_id <= 0) return false;
    const std::int32_t card = node->cust_id;
    if (CardOfCategory(card, DefCatNum)) return true;
    for (const std::int32_t id : Cache.Get_ChildsIdsByObjID(ObjId, false, "")) {
      const PKrnConfigTreeNodeRec2 child = Cache.Get_ObjectById(id, "");
      if (child == nullptr || (NodeLoad(child->isActive) & 1) == 0 || child->cust_id <= 0 || child->cust_id == card)
        continue;
      const bool found = child->objType == kLnDeviceType ? Ask(child->id, 1) : CardOfCategory(child->cust_id, DefCatNum);
      if (found) return true;
    }
    return false;
  }
};

}  // namespace

bool TkrnObjCh::Get_ChildCategory(std::int32_t ObjId, std::int32_t DefCatNum) {
  try {
    TkrnCustsCh* custs = kcusts.load();
    if (custs == nullptr) return false;
    TCategoryAsk ask{*this, *custs, TTreeWalkGuard(fCycleLog, "TkrnObjCh.Get_ChildCategory")};
    return ask.Ask(ObjId, DefCatNum);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ChildCategory", e.what());
    return false;
  }
}

bool TkrnObjCh::Get_RT_RangeFlag(std::int32_t ObjId) {
  const PKrnConfigTreeNodeRec2 comDev = Get_ForerunnerByType(ObjId, kLnComDevType, "");
  if (comDev == nullptr) return false;
  switch (comDev->ObjSubtype) {
    case 5: case 10: case 15: case 16: case 17: case 18:
      return true;
    case 9: case 11: case 12: case 24: case 25:
      return (comDev->ObjInfo.TACTIC & 0xFFFF) == 0;
    default:
      return false;
  }
}

namespace {

// The device at relative unit number R among the units of the holder, their bases written
// on the way; -1 when none. A unit covers the numbers from its base to its base plus its
// range, the units' logical addresses counting from 1.
std::int32_t DeviceByRelNum(TkrnObjCh& Cache, const TKrnObjNode& Holder, std::int32_t R, std::int32_t Id_UT) {
  std::int32_t base = 0;
  for (const std::int32_t id : Cache.Get_ChildsIdsByObjID(Holder.id, true, "")) {
    const PKrnConfigTreeNodeRec2 unit = Cache.Get_ObjectById(id, "");
    if (unit == nullptr) break;
    const std::int32_t first = base;
    SetNodeInfoTag(*unit, first);
    base += FindOpByRelNum(unit->objType, unit->ObjSubtype);
    if (Id_UT <= 0) {
      if (first <= R && R <= base) return Cache.Get_ChildByLa(unit->id, R - first, "");
    } else if (unit->id == Id_UT) {
      return Cache.Get_ChildByLa(unit->id, R - first, "");
    }
  }
  return -1;
}

// The node itself for a controller, else its first unit holder.
PKrnConfigTreeNodeRec2 UnitHolderOf(TkrnObjCh& Cache, std::int32_t ObjId) {
  const PKrnConfigTreeNodeRec2 node = Cache.Get_ObjectById(ObjId, "");
  if (node == nullptr) return nullptr;
  if (IsControllerSubtype(node->objType, node->ObjSubtype)) return node;
  return Cache.Get_FirstChildByType(ObjId, kLnUnitHolderType, -1, "");
}

}  // namespace

std::int32_t TkrnObjCh::Get_OPidByRelNum(std::int32_t Id_OK, std::int32_t RelCardNum, std::int32_t& Id_UT,
                                         bool&, std::string_view) {
  try {
    const PKrnConfigTreeNodeRec2 holder = Get_FirstChildByType(Id_OK, kLnUnitHolderType, -1, "");
    if (holder == nullptr) return -1;
    return DeviceByRelNum(*this, *holder, RelCardNum / 10, Id_UT);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_OPidByRelNum", e.what());
    return -1;
  }
}

std::int32_t TkrnObjCh::Get_OpIdByRelNum_New(std::int32_t Id_OK, std::int32_t RelCardNum, std::int32_t& Id_UT,
                                             bool& IsUnconfiguredZone, std::string_view) {
  try {
    const PKrnConfigTreeNodeRec2 holder = UnitHolderOf(*this, Id_OK);
    if (holder == nullptr) return -1;
    const std::int32_t device = DeviceByRelNum(*this, *holder, RelCardNum / 256, Id_UT);
    if (device > 0) {
      IsUnconfiguredZone = false;
      const std::int32_t zone = RelCardNum & 0xFF;
      if (zone > 0 && Get_ObjectById(device, "") != nullptr) IsUnconfiguredZone = !(Get_ChildByLa(device, zone, "") > 0);
    }
    return device;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_OpIdByRelNum_New", e.what());
    return -1;
  }
}

bool TkrnObjCh::RadioBuildUTRelAdrRange(std::int32_t Ok_Id, std::int32_t UT_Id, std::string_view) {
  try {
    const PKrnConfigTreeNodeRec2 holder = UnitHolderOf(*this, Ok_Id);
    if (holder == nullptr) return false;
    bool found = false;
    std::int32_t base = 0;
    for (const std::int32_t id : Get_ChildsIdsByObjID(holder->id, true, "")) {
      const PKrnConfigTreeNodeRec2 unit = Get_ObjectById(id, "");
      if (unit == nullptr) break;
      SetNodeInfoTag(*unit, base);
      base += FixedUnitRange(unit->ObjSubtype);
      if (id == UT_Id) found = true;
    }
    return found;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.RadioBuildUTRelAdrRange", e.what());
    return false;
  }
}

void TkrnObjCh::Get_RelNum1(std::int32_t OPID, std::int32_t, TKrnEventHandlerRec& CHR, std::string_view ThreadName) {
  try {
    const PKrnConfigTreeNodeRec2 op = Get_ObjectById(OPID, "");
    const PKrnConfigTreeNodeRec2 unit = Get_ObjectById(CHR.UT_id, "");
    if (op == nullptr || unit == nullptr) return;
    PKrnConfigTreeNodeRec2 device = op;
    if (const PKrnConfigTreeNodeRec2 owner = Get_ForerunnerByType(op->parID, kLnDeviceType, "")) {
      if (!IsControllerSubtype(owner->objType, owner->ObjSubtype)) device = owner;
    }
    const std::int32_t loopPart = CHR.SlaveId >= 1 ? CHR.SlaveNum : CHR.ShleifId >= 1 ? CHR.ShleifNum : 0;
    if (IsControllerSubtype(unit->objType, unit->ObjSubtype)) {
      const std::int32_t connect = unit->ObjInfo.BsConnectType;
      if (unit->ObjSubtype == 356 || connect == 7 || connect == 18 || connect == 20) {
        CHR.Mask = 0;
        CHR.RelNum = device->LA * 256 + loopPart;
        return;
      }
    }
    if (IsLnNodeOf(unit, kLnComDevType, 34) ||
        (IsLnNodeOf(unit, kLnComDevType, 37) && IsLnNodeOf(Get_ObjectById(CHR.ComDevId, ""), kLnComDevType, 34))) {
      CHR.Mask = 0;
      CHR.RelNum = loopPart;
      return;
    }
    // The unit's base, rebuilt from the fixed ranges when it is not known.
    const auto unitBase = [&](std::int32_t& Base) {
      if (unit->id != device->parID) return false;
      Base = NodeInfoTag(*unit);
      if (Base >= 0) return true;
      RadioBuildUTRelAdrRange(CHR.OK_id, unit->id, ThreadName);
      Base = NodeInfoTag(*unit);
      return Base >= 0;
    };
    std::int32_t base = 0;
    switch (CHR.QardoType) {
      case 16: case 18: {
        CHR.RelNum = device->LA * 10 + loopPart;
        const PKrnConfigTreeNodeRec2 holder = Get_FirstChildByType(CHR.OK_id, kLnUnitHolderType, -1, "");
        if (holder == nullptr) break;
        std::int32_t place = 0;
        for (const std::int32_t id : Get_ChildsIdsByObjID(holder->id, true, "")) {
          if (Get_ObjectById(id, "") == nullptr) break;
          if (id == unit->id) {
            if (place < 4) CHR.Mask |= static_cast<std::uint32_t>(place);
            break;
          }
          ++place;
        }
        break;
      }
      case 22:
        CHR.RelNum = device->LA * 256 + loopPart;
        if (unit->LA < 4) CHR.Mask |= static_cast<std::uint32_t>(unit->LA);
        break;
      case 19: case 21:
        if (unit->objType == kLnComDevType) {
          if (unit->ObjSubtype == 1) {
            SetNodeInfoTag(*unit, unit->LA * 20);
          } else if (unit->ObjSubtype == 26) {
            SetNodeInfoTag(*unit, 0);
          }
        }
        if (unitBase(base)) CHR.RelNum = base * 256;
        CHR.RelNum += device->LA * 256 + loopPart;
        break;
      case 23: case 24: {
        std::int32_t channels = -1;
        const bool noChannels = IsDevSubtypeNoChannels(device->objType, device->ObjSubtype, channels) && channels == 0;
        CHR.RelNum = noChannels ? device->LA * 256 : device->LA * 256 + loopPart;
        break;
      }
      default:
        if (unitBase(base)) CHR.RelNum = base * 10;
        CHR.RelNum += device->LA * 10 + loopPart;
        break;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_RelNum1", e.what());
  }
}

bool TkrnObjCh::Get_RtOpIdByRelNum(TKrnMsgHandlerRec& MHR, std::string_view) {
  try {
    PKrnConfigTreeNodeRec2 holder = nullptr;
    Tabc units;
    if (IsControllerSubtype(MHR.ComDevType, MHR.ComDevSubtype)) {
      holder = Get_ObjectById(MHR.ComDevId, "");
    } else {
      holder = Get_FirstChildByType(MHR.OK_id, kLnUnitHolderType, -1, "");
      if (holder != nullptr) {
        units = Get_ChildsIdsByObjID(holder->id, true, "");
        MHR.QardoType = holder->ObjSubtype;
      }
    }
    if (holder == nullptr) return false;
    bool found = false;
    if (MHR.QardoType == 14) {
      const PKrnConfigTreeNodeRec2 unit = Get_ObjectById(Get_ChildByLa(holder->id, MHR.UT_num + 1, ""), "");
      if (unit != nullptr) {
        MHR.UT_id = unit->id;
        MHR.UTType = unit->objType;
        MHR.UTSubtype = unit->ObjSubtype;
        MHR.OP_id = Get_ChildByLa(unit->id, MHR.RelNum, "");
        found = MHR.OP_id > 0;
      } else {
        MHR.UT_id = -1;
      }
    } else {
      std::int32_t place = MHR.UT_num;
      if (place >= 200) place -= 200;
      if (place < static_cast<std::int32_t>(units.size())) {
        MHR.UT_id = units[static_cast<std::size_t>(place)];
        MHR.OP_id = Get_ChildByLa(MHR.UT_id, MHR.RelNum, "");
        found = MHR.OP_id > 0;
      }
    }
    return found;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_RtOpIdByRelNum", e.what());
    return false;
  }
}

bool TkrnObjCh::Get_MT040Info(TKrnMsgHandlerRec& MHR, std::string_view) {
  MHR.UT_id = -1;
  if (MHR.ComDevId <= 0) return false;
  const PKrnConfigTreeNodeRec2 unit = Get_ChildByLaAndType(MHR.ComDevId, MHR.UT_num, kLnComDevType, "");
  if (unit == nullptr || unit->ObjSubtype != 40) return false;
  MHR.UT_id = unit->id;
  MHR.UTType = unit->objType;
  MHR.UTSubtype = unit->ObjSubtype;
  return (NodeLoad(unit->isActive) & 1) != 0;
}

std::int32_t TkrnObjCh::Get_RTUtLogicAdressById(std::int32_t UT_Id) {
  const PKrnConfigTreeNodeRec2 holder = Get_ForerunnerByType(UT_Id, kLnUnitHolderType, "");
  if (holder == nullptr) return 0;
  std::int32_t place = 0;
  for (const std::int32_t id : Get_ChildsIdsByObjID(holder->id, false, "")) {
    if (Get_ObjectById(id, "") == nullptr) break;
    if (id == UT_Id) return place;
    ++place;
  }
  return 0;
}

}  // namespace qardoa::krn
