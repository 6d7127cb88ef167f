#include "kernel/objcache/zorvi_panels.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kZpDeviceType = 157;
constexpr std::int32_t kZpLoopType = 162;
constexpr std::int32_t kZpOutputType = 182;
constexpr std::int32_t kZpGroupType = 185;
constexpr std::int32_t kZpVs03Module = 711;
// A card in a number range whose branches hold this many numbers names its relay by its
// zone number.
constexpr std::int32_t kZpBranchOf100 = 100;
constexpr std::int32_t kZpMaxZone = 255;
constexpr std::int32_t kZpMaxRelay = 128;

template <class TResult, class TBody>
TResult ZpGuarded(std::string_view Name, TResult NotFound, TBody Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh." + std::string(Name), e.what());
    return NotFound;
  }
}

bool ZpActive(PKrnConfigTreeNodeRec2 Node) { return KrnObjIsActive(NodeLoad(Node->isActive)); }

bool ZpIsLoop(PKrnConfigTreeNodeRec2 Node) { return Node->objType == kZpLoopType; }

bool ZpIsPanel(PKrnConfigTreeNodeRec2 Node) { return isVekraA(Node->objType, Node->ObjSubtype); }

bool ZpIsModule(PKrnConfigTreeNodeRec2 Node) {
  return IsDevSubtype700to722Plain(Node->objType, Node->ObjSubtype);
}

bool ZpIsRadioModule(PKrnConfigTreeNodeRec2 Node) {
  return IsDevSubtype709or710(Node->objType, Node->ObjSubtype);
}

bool ZpIsZoneModule(PKrnConfigTreeNodeRec2 Node) {
  return Node->objType == kZpDeviceType && IsZorviZoneModule(Node->ObjSubtype);
}

bool ZpIsTrelxConnected(PKrnConfigTreeNodeRec2 Node) {
  return Node->objType == kZpDeviceType && NodeLoad(Node->LUID) > 0 &&
         !IsDevSubtypeGroup412(Node->objType, Node->ObjSubtype, true);
}

// A relay loop: no zone and subtype 7 or 11.
bool ZpIsRelayLoop(PKrnConfigTreeNodeRec2 Node) {
  return ZpIsLoop(Node) && (Node->ObjSubtype == 7 || Node->ObjSubtype == 11) && NodeLoad(Node->ZONE_ID) < 1;
}

// The loops a substituted zone may name.
std::int32_t ZpArmableOrNone(PKrnConfigTreeNodeRec2 Loop) {
  return ZpActive(Loop) && IsStateBitInTable(Loop->ObjSubtype, true) ? Loop->id : -1;
}

std::int32_t ZpExtModuleAdr(PKrnConfigTreeNodeRec2 Node) { return Node->ObjInfo.LayoutA.ExtModuleAdr; }

// "a", "a,b" or "a-b" for a run of consecutive numbers.
void ZpAppendRun(std::string& Text, std::int64_t First, std::int64_t Last) {
  if (!Text.empty()) Text += ',';
  Text += std::to_string(First);
  if (Last == First) return;
  Text += Last == First + 1 ? ',' : '-';
  Text += std::to_string(Last);
}

}  // namespace

bool IsZorviZoneModule(std::int32_t Subtype) noexcept {
  switch (Subtype) {
    case 703: case 704: case 709: case 710: case 711: case 712: case 716: case 720:
      return true;
    default:
      return false;
  }
}

template <class TVisit>
void TObjZorviPanels::ForEachChild(std::int32_t ObjId, TVisit Visit) {
  if (ObjId <= 0) return;
  TObjNodeStore& store = fCache.Store();
  std::int32_t pos = store.ObjIdx_FindFirstByParId(ObjId);
  if (pos < 0) return;
  for (; pos < store.Count(); ++pos) {
    const PKrnConfigTreeNodeRec2 child = store.ByParent(pos);
    if (child->parID != ObjId || !Visit(child)) return;
  }
}

std::int32_t TObjZorviPanels::FirstLoopLA(PKrnConfigTreeNodeRec2 Module) {
  std::int32_t first = NodeInfoTag(*Module);
  if (first >= 1) return first;
  TObjNodeStore& store = fCache.Store();
  const std::int32_t pos = store.ObjIdx_FindFirstByParId(Module->id);
  if (pos < 0) return -1;
  first = store.ObjIdx_GetMinChildLA(pos, kZpLoopType, -1);
  if (first > 0) SetNodeInfoTag(*Module, first);
  return first;
}

// --- Channel addresses.

bool TObjZorviPanels::BuildZorvi_ChA(std::int32_t RefDevId, std::int32_t DevId, std::int32_t& ChAdrLen,
                                     TBA& ChAdr) {
  if (RefDevId < 1) return false;
  return ZpGuarded("BuildZorvi_ChA", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 ref = fCache.iGet_ObjectById(RefDevId);
    if (ref == nullptr) return false;
    if (ZpIsPanel(ref) && DevId >= 1 && DevId != RefDevId) {
      const PKrnConfigTreeNodeRec2 module = fCache.iGet_ObjectById(DevId);
      if (module == nullptr || !ZpIsModule(module)) return false;
      ChAdrLen = 2;
      ChAdr[0] = 0;
      ChAdr[1] = static_cast<std::uint8_t>(ZpExtModuleAdr(module));
      return true;
    }
    if (!ZpIsPanel(ref) && !ZpIsTrelxConnected(ref)) return false;
    ChAdrLen = 1;
    ChAdr[0] = 0;
    return true;
  });
}

bool TObjZorviPanels::ParseZorvi_ChA(std::int32_t RefDevId, std::int32_t& DevId,
                                     std::span<const std::uint8_t> ChAdr) {
  DevId = -1;
  if (RefDevId < 1) return false;
  // Byte 0 counts the bytes after it; nothing past what was received is read.
  if (ChAdr.empty() || ChAdr[0] >= ChAdr.size()) return false;
  const std::uint8_t length = ChAdr[0];
  const bool selfAddress = length == 0 || (length == 1 && ChAdr[1] == 0);
  return ZpGuarded("ParseZorvi_ChA", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 ref = fCache.iGet_ObjectById(RefDevId);
    if (ref == nullptr) return false;
    if (ZpIsPanel(ref)) {
      DevId = ref->id;
      if (length == 2 && ChAdr[1] == 0) {
        const PKrnConfigTreeNodeRec2 module = fCache.Get_ChildByExtModAdr(RefDevId, ChAdr[2], "");
        if (module == nullptr || !ZpIsModule(module)) return false;
        DevId = module->id;
        return true;
      }
      return selfAddress;
    }
    if (!ZpIsTrelxConnected(ref)) return false;
    DevId = ref->id;
    return selfAddress;
  });
}

bool TObjZorviPanels::CheckZorvi_iZN(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return false; }

bool TObjZorviPanels::FindZorvi_iZN(std::int32_t, std::int32_t& DevId, std::int32_t, std::int32_t) {
  DevId = -1;
  return false;
}

// --- Relays.

bool TObjZorviPanels::CardInBranchOf100(std::int32_t CustId, std::int32_t& ZoneNum) {
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return false;
  const std::int32_t number = custs->Get_CustNumById(CustId, ZoneNum);
  std::int32_t width = 0;
  return fCache.Ranges_GetRangeBranchWidthByCustNum(number, width) && width == kZpBranchOf100;
}

std::int32_t TObjZorviPanels::RelayOfBranchCard(PKrnConfigTreeNodeRec2 Panel, std::int32_t ZN,
                                                std::int32_t MbdAddr, std::int32_t ZoneNum,
                                                std::int32_t Base) {
  for (const std::int32_t id : fCache.Get_ChildsIdsByObjID(Panel->id, false, "")) {
    const PKrnConfigTreeNodeRec2 module = fCache.Get_ObjectById(id, "");
    if (module == nullptr) continue;
    if (MbdAddr < 0) {
      if (ZN <= Base || !IsDevSubtype707or713(module->objType, module->ObjSubtype)) continue;
      if (const PKrnConfigTreeNodeRec2 relay = fCache.Get_ChildByLa2(id, ZoneNum, "")) return relay->id;
      continue;
    }
    if (!ZpIsRadioModule(module) || ZpExtModuleAdr(module) != MbdAddr) continue;
    for (const std::int32_t execId : fCache.Get_ChildsIdsByObjID(id, false, "")) {
      const PKrnConfigTreeNodeRec2 exec = fCache.Get_ObjectById(execId, "");
      if (exec == nullptr || !IsType185Sub3(exec->objType, exec->ObjSubtype)) continue;
      if (const PKrnConfigTreeNodeRec2 output = fCache.Get_ChildByLa2(execId, ZN, "")) return output->id;
    }
  }
  return -1;
}

std::int32_t TObjZorviPanels::GetZorviRelayByNum(std::int32_t DevId, std::int32_t ZN, std::int32_t MbdAddr) {
  return ZpGuarded("GetZorviRelayByNum", -1, [&]() -> std::int32_t {
    const PKrnConfigTreeNodeRec2 dev = fCache.Get_ObjectById(DevId, "");
    if (dev == nullptr) return -1;
    if (ZN >= 1 && ZN <= kZpMaxRelay && isVekraAEx(dev->objType, dev->ObjSubtype, true)) {
      std::int32_t kind = kZpLoopType;
      std::int32_t base = 0;
      std::int32_t places = -1;
      const std::int32_t loops = fCache.Get_ChildCountByTypeSubtype(DevId, kZpLoopType, -1, "");
      std::int32_t found = -1;
      switch (dev->ObjSubtype) {
        case 602: case 603: case 606: case 607: case 608:
          base = 4;
          places = loops - base;
          break;
        case 605: {
          base = loops == 14 || loops == 22 ? 6 : loops == 6 ? 2 : 4;
          places = loops - base;
          std::int32_t zoneNum = 0;
          if (CardInBranchOf100(NodeLoad(dev->cust_id), zoneNum)) {
            kind = kZpOutputType;
            places = -1;
            found = RelayOfBranchCard(dev, ZN, MbdAddr, zoneNum, base);
          }
          break;
        }
        case 609: case 610:
          base = 6;
          places = loops - base;
          break;
        default:
          if (dev->ObjSubtype >= 611 && dev->ObjSubtype <= 625) {
            places = loops;
            kind = kZpOutputType;
          }
          break;
      }
      if (places > 0) {
        const Tabc list = fCache.Get_ChildsByTypeSubtype(DevId, kind, -1, true, "");
        const auto count = static_cast<std::int32_t>(list.size());
        std::int32_t place = -1;
        if (kind == kZpOutputType) {
          place = ZN - 1;
        } else if (ZN <= base) {
          place = count - base + ZN - 1;
        }
        if (place >= 0 && place < count) found = list[static_cast<std::size_t>(place)];
      }
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(found, "");
      if (node == nullptr) return -1;
      const bool relay = kind == kZpLoopType ? ZpIsRelayLoop(node) : node->objType == kZpOutputType;
      return relay ? node->id : -1;
    }
    if ((ZN != 1 && ZN != 2) || dev->objType != kZpDeviceType || dev->ObjSubtype != kZpVs03Module) return -1;
    PKrnConfigTreeNodeRec2 output = fCache.Get_LowestLAChild(DevId, kZpOutputType, -1, "");
    if (output != nullptr && ZN == 2) output = fCache.Get_ChildByLa2(DevId, output->LA + 1, "");
    if (output == nullptr || output->objType != kZpOutputType || output->ObjSubtype != 3) return -1;
    return output->id;
  });
}

std::int32_t TObjZorviPanels::GetZorviRelayNumById(std::int32_t ShleifId, std::int32_t& SlaveId) {
  SlaveId = -1;
  return ZpGuarded("GetZorviRelayNumById", -1, [&]() -> std::int32_t {
    const PKrnConfigTreeNodeRec2 loop = fCache.Get_ObjectById(ShleifId, "");
    if (loop == nullptr) return -1;
    const bool relayLoop = ZpIsLoop(loop) && loop->ObjSubtype == 11;
    const bool output = loop->objType == kZpOutputType && loop->ObjSubtype != 1;
    if (!relayLoop && !output) return -1;
    PKrnConfigTreeNodeRec2 owner = fCache.Get_ObjectById(NodeLoad(loop->parID), "");
    if (owner != nullptr && owner->objType == kZpGroupType) owner = fCache.Get_ObjectById(NodeLoad(owner->parID), "");
    if (owner == nullptr || owner->objType != kZpDeviceType) return -1;
    const std::int32_t la = loop->LA;
    std::int32_t base = 0;
    switch (owner->ObjSubtype) {
      case 603: case 614: case 621: case 622: case 623: case 625:
        base = 4;
        break;
      case 606: case 607: case 609: case 611: case 612: case 616: case 619: case 624:
        base = 8;
        break;
      case 608: case 610: case 613: case 615: case 617:
        base = 16;
        break;
      case 618:
        base = 5;
        break;
      case 620:
        base = 1;
        break;
      case 605: {
        std::int32_t zoneNum = 0;
        if (CardInBranchOf100(NodeLoad(loop->cust_id), zoneNum)) return zoneNum;
        base = fCache.Get_ChildCountByTypeSubtype(owner->id, kZpLoopType, -1, "") - 4;
        break;
      }
      case 709: case 710:
        return la;
      case 707: case 711: case 713: case 714: case 715: {
        const std::int32_t firstType = owner->ObjSubtype == kZpVs03Module ? kZpOutputType : loop->objType;
        const PKrnConfigTreeNodeRec2 first = fCache.Get_LowestLAChild(owner->id, firstType, -1, "");
        if (first == nullptr) return -1;
        const std::int64_t number = std::int64_t{la} - first->LA + 1;
        if (number <= 0 || number > INT32_MAX) return -1;
        SlaveId = owner->id;
        return static_cast<std::int32_t>(number);
      }
      default:
        return -1;
    }
    return base > 0 && la > base ? la - base : -1;
  });
}

// --- Zones.

std::int32_t TObjZorviPanels::GetZorviZoneByNum(std::int32_t DevId, std::int32_t ZN, std::int32_t& ZoneCount) {
  ZoneCount = 0;
  if (ZN < 1 || ZN > kZpMaxZone) return -1;
  std::int32_t found = -1;
  try {
    const TObjReadGuard guard(fCache.Store());
    const auto count = [&](PKrnConfigTreeNodeRec2 Node, bool Qualifies) {
      ++ZoneCount;
      if (found < 0 && Node->LA == ZN && Qualifies) found = Node->id;
    };
    ForEachChild(DevId, [&](PKrnConfigTreeNodeRec2 child) {
      if (ZpIsLoop(child)) {
        if (child->ObjSubtype != 7 && child->ObjSubtype != 11 && child->ObjSubtype != 23) count(child, true);
      } else if (ZpIsZoneModule(child)) {
        ForEachChild(child->id, [&](PKrnConfigTreeNodeRec2 inModule) {
          if (ZpIsLoop(inModule)) {
            const bool armed = child->ObjSubtype != kZpVs03Module || IsArmShleifVS03(child, inModule);
            count(inModule, armed);
          } else if (IsType185Sub2(inModule->objType, inModule->ObjSubtype)) {
            ForEachChild(inModule->id, [&](PKrnConfigTreeNodeRec2 inGroup) {
              count(inGroup, true);
              return true;
            });
          }
          return true;
        });
      }
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetZorviZoneByNum", e.what());
  }
  return found;
}

std::int32_t TObjZorviPanels::GetZorviZoneByNum2(std::int32_t DevId, std::int32_t ZN) {
  if (ZN < 1 || ZN > kZpMaxZone) return -1;
  return ZpGuarded("GetZorviZoneByNum2", -1, [&]() -> std::int32_t {
    if (const PKrnConfigTreeNodeRec2 own = fCache.Get_ObjectByLaAndType(DevId, ZN, kZpLoopType, "")) {
      if (own->ObjSubtype != 7 && own->ObjSubtype != 11 && own->LA == ZN) return own->id;
    }
    for (const std::int32_t id : fCache.Get_ChildsIdsByObjIDandType(DevId, kZpDeviceType, "")) {
      const PKrnConfigTreeNodeRec2 module = fCache.Get_ObjectById(id, "");
      if (module == nullptr || !ZpIsZoneModule(module)) continue;
      if (const PKrnConfigTreeNodeRec2 loop = fCache.Get_ObjectByLaAndType(id, ZN, kZpLoopType, "")) {
        if (module->ObjSubtype == kZpVs03Module && !IsArmShleifVS03(module, loop)) return -1;
        return loop->id;
      }
      if (!ZpIsRadioModule(module)) continue;
      for (const std::int32_t groupId : fCache.Get_ChildsIdsByObjIDandType(id, kZpGroupType, "")) {
        const PKrnConfigTreeNodeRec2 group = fCache.Get_ObjectById(groupId, "");
        if (group == nullptr || !IsType185Sub2(group->objType, group->ObjSubtype)) continue;
        const std::int32_t loopId = fCache.Get_ObjIdByLaAndType(groupId, ZN, kZpLoopType, "");
        if (loopId >= 0) return loopId;
      }
    }
    return -1;
  });
}

std::int32_t TObjZorviPanels::GetZorviModuleProjectedZone(std::int32_t DevId, std::int32_t MZN) {
  return ZpGuarded("GetZorviModuleProjectedZone", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 module = fCache.iGet_ObjectById(DevId);
    if (module == nullptr) return -1;
    const std::int64_t target = std::int64_t{MZN} + NodeInfoTag(*module) - 1;
    std::int32_t found = -1;
    ForEachChild(DevId, [&](PKrnConfigTreeNodeRec2 child) {
      if (!ZpIsLoop(child) || child->LA != target) return true;
      found = child->id;
      return false;
    });
    return found;
  });
}

std::int32_t TObjZorviPanels::ProjectedZone2Below(std::int32_t ObjId, std::int32_t MZN, bool EnableRelays,
                                                  TTreeWalkGuard& Walk) {
  std::int32_t found = -1;
  ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
    if (ZpIsModule(child) || child->objType == kZpGroupType) {
      if (!Walk.Enter(child->id)) return false;
      found = ProjectedZone2Below(child->id, MZN, EnableRelays, Walk);
      Walk.Leave();
      return found < 0 && !Walk.Broken();
    }
    if (ZpIsLoop(child) && child->ObjSubtype != 7 && (EnableRelays || child->ObjSubtype != 11) &&
        child->LA == MZN) {
      found = child->id;
      return false;
    }
    return true;
  });
  return found;
}

std::int32_t TObjZorviPanels::GetZorviModuleProjectedZone2(std::int32_t DevId, std::int32_t MZN,
                                                           bool EnableRelays) {
  return ZpGuarded("GetZorviModuleProjectedZone2", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 dev = fCache.iGet_ObjectById(DevId);
    if (dev == nullptr) return -1;
    std::int32_t from = DevId;
    if (fCache.Store().ObjIdx_FindFirstByParId(DevId) < 0 && ZpIsModule(dev)) from = NodeLoad(dev->parID);
    TTreeWalkGuard walk(fCache.CycleLog(), "TkrnObjCh.GetZorviModuleProjectedZone2");
    if (!walk.Enter(from)) return -1;
    const std::int32_t found = ProjectedZone2Below(from, MZN, EnableRelays, walk);
    return walk.Broken() ? -1 : found;
  });
}

std::int32_t TObjZorviPanels::GetZorviRadioModuleProjectedZone(std::int32_t DevId, std::int32_t MZN, bool) {
  if (MZN < 1) return -1;
  return ZpGuarded("GetZorviRadioModuleProjectedZone", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 dev = fCache.iGet_ObjectById(DevId);
    if (dev == nullptr) return -1;
    const bool hasChildren = fCache.Store().ObjIdx_FindFirstByParId(DevId) >= 0;
    if (!hasChildren && ZpExtModuleAdr(dev) != 0) return -1;
    std::int32_t searchIn = DevId;
    std::int32_t first = 1;
    if (!ZpIsModule(dev) || ZpExtModuleAdr(dev) != 0) {
      first = FirstLoopLA(dev);
    } else {
      // An internal module's loops hang under its panel, numbered from 1.
      searchIn = NodeLoad(dev->parID);
    }
    if (first < 1) return -1;
    const std::int64_t target = std::int64_t{MZN} + first - 1;
    std::int32_t found = -1;
    ForEachChild(searchIn, [&](PKrnConfigTreeNodeRec2 child) {
      if (!ZpIsLoop(child) || child->LA != target) return true;
      found = child->id;
      return false;
    });
    return found;
  });
}

std::int32_t TObjZorviPanels::SubstituteS1(std::int32_t ObjId, std::int32_t MZN) {
  std::int32_t found = -1;
  ForEachChild(ObjId, [&](PKrnConfigTreeNodeRec2 child) {
    if (ZpIsLoop(child)) {
      if (child->LA != MZN) return true;
      found = ZpArmableOrNone(child);
      return false;
    }
    if (child->objType != kZpGroupType || child->ObjSubtype != 2) return true;
    bool decided = false;
    ForEachChild(child->id, [&](PKrnConfigTreeNodeRec2 loop) {
      if (!ZpIsLoop(loop) || loop->LA != MZN) return true;
      found = ZpArmableOrNone(loop);
      decided = true;
      return false;
    });
    return !decided;
  });
  return found;
}

std::int32_t TObjZorviPanels::SubstituteS2(PKrnConfigTreeNodeRec2 Module, std::int32_t MZN) {
  const std::int64_t first = FirstLoopLA(Module);
  std::int32_t found = -1;
  ForEachChild(Module->id, [&](PKrnConfigTreeNodeRec2 child) {
    if (!ZpIsLoop(child) || child->LA - first + 1 != MZN) return true;
    found = ZpArmableOrNone(child);
    return false;
  });
  return found;
}

std::int32_t TObjZorviPanels::GetZorviIntRadioModuleSubstitutedZone(std::int32_t DevId, std::int32_t MZN,
                                                                    std::int32_t& param) {
  param = -1;
  if (MZN < 1) return -1;
  return ZpGuarded("GetZorviIntRadioModuleSubstitutedZone", -1, [&]() -> std::int32_t {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 dev = fCache.iGet_ObjectById(DevId);
    if (dev == nullptr) return -1;
    if (ZpIsRadioModule(dev)) {
      std::int32_t found = -1;
      if (ZpExtModuleAdr(dev) == 0) {
        param = 0;
        found = SubstituteS1(DevId, MZN);
      } else {
        const PKrnConfigTreeNodeRec2 panel = fCache.iGet_ObjectById(NodeLoad(dev->parID));
        const std::int32_t params = panel != nullptr ? panel->ObjInfo.BsConnectType : 0;
        if (IsBsConnectTypeMarked(static_cast<std::uint32_t>(params))) {
          param = 3;
          found = SubstituteS2(dev, MZN);
        } else {
          param = 1;
          found = SubstituteS1(DevId, MZN);
        }
      }
      return found > 0 ? found : SubstituteS1(NodeLoad(dev->parID), MZN);
    }
    if (ZpIsModule(dev)) {
      param = 4;
      return IsDevSubtype703Group(dev->objType, dev->ObjSubtype) ? SubstituteS2(dev, MZN)
                                                                 : SubstituteS1(DevId, MZN);
    }
    if (ZpIsPanel(dev)) {
      param = 2;
      return SubstituteS1(DevId, MZN);
    }
    return -1;
  });
}

std::int32_t TObjZorviPanels::GetZorviRadioModuleOY(std::int32_t DevId, std::int32_t LA, std::int32_t& param) {
  param = 2;
  if (LA < 1) return -1;
  return ZpGuarded("GetZorviRadioModuleOY", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 dev = fCache.iGet_ObjectById(DevId);
    if (dev == nullptr || !ZpIsRadioModule(dev)) return -1;
    std::int32_t found = -1;
    ForEachChild(DevId, [&](PKrnConfigTreeNodeRec2 child) {
      if (child->objType == kZpGroupType && ZpActive(child) && ZpExtModuleAdr(child) == LA) found = child->id;
      return true;
    });
    if (found >= 0) param = ZpExtModuleAdr(dev) != 0 ? 1 : 0;
    return found;
  });
}

std::int32_t TObjZorviPanels::GetRadioModuleOutput(std::int32_t DevId, std::int32_t ExecDevLA,
                                                   std::int32_t OutputLA, std::int32_t& ExecDevId,
                                                   std::int32_t& param) {
  ExecDevId = -1;
  param = 0;
  if (DevId < 1) return -1;
  if (ExecDevLA < 1 || OutputLA < 1) {
    param = ExecDevLA < 1 ? 1 : 2;
    return -1;
  }
  return ZpGuarded("GetRadioModuleOutput", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 dev = fCache.iGet_ObjectById(DevId);
    if (dev == nullptr || !ZpIsRadioModule(dev)) return -1;
    param = 1;
    PKrnConfigTreeNodeRec2 exec = nullptr;
    ForEachChild(DevId, [&](PKrnConfigTreeNodeRec2 child) {
      if (!IsType185Sub3(child->objType, child->ObjSubtype) || ZpExtModuleAdr(child) != ExecDevLA) return true;
      exec = child;
      return false;
    });
    if (exec == nullptr) return -1;
    ExecDevId = exec->id;
    param = 2;
    std::int32_t found = -1;
    ForEachChild(exec->id, [&](PKrnConfigTreeNodeRec2 output) {
      if (output->LA != OutputLA) return true;
      found = output->id;
      param = ZpActive(dev) && ZpActive(exec) && ZpActive(output) ? 5 : 6;
      return false;
    });
    return found;
  });
}

std::int32_t TObjZorviPanels::GetZorviZoneDevIdByZoneId(std::int32_t DevId, std::int32_t ZoneId) {
  if (ZoneId < 1) return -1;
  return ZpGuarded("GetZorviZoneDevIdByZoneId", -1, [&] {
    for (const std::int32_t id : fCache.Get_ChildsIdsByObjIDandType(DevId, kZpLoopType, "")) {
      const PKrnConfigTreeNodeRec2 loop = fCache.Get_ObjectById(id, "");
      if (loop != nullptr && NodeLoad(loop->ZONE_ID) == ZoneId) return id;
    }
    return -1;
  });
}

std::int32_t TObjZorviPanels::GetZorviLastIntOutputNum(std::int32_t DevId) {
  return ZpGuarded("GetZorviLastIntOutputNum", 0, [&] {
    PKrnConfigTreeNodeRec2 last = fCache.Get_ChildByTypeWithMaxLA(DevId, kZpLoopType, -1, "");
    std::int32_t base = 0;
    if (last == nullptr || NodeLoad(last->ZONE_ID) != -1) {
      base = last != nullptr ? last->LA : 0;
      last = fCache.Get_ChildByTypeWithMaxLA(DevId, kZpOutputType, -1, "");
    }
    TkrnCustsCh* custs = kcusts.load();
    if (last == nullptr || NodeLoad(last->ZONE_ID) != -1 || custs == nullptr) return 0;
    std::int32_t zoneNum = 0;
    const std::int32_t number = custs->Get_CustNumById(NodeLoad(last->cust_id), zoneNum);
    std::int32_t width = 0;
    if (!fCache.Ranges_GetRangeBranchWidthByCustNum(number, width) || width == 0) return 0;
    return width == kZpBranchOf100 ? zoneNum : last->LA - base;
  });
}

// --- Kinds and zone lists.

bool TObjZorviPanels::IsNewZorviDevice(std::int32_t DevId) {
  return ZpGuarded("IsNewZorviDevice", false, [&] {
    const PKrnConfigTreeNodeRec2 dev = fCache.Get_ObjectById(DevId, "");
    if (dev == nullptr || !ZpIsPanel(dev)) return false;
    if (dev->ObjSubtype != 603) return true;
    const PKrnConfigTreeNodeRec2 parent = fCache.Get_ObjectById(NodeLoad(dev->parID), "");
    return parent != nullptr && parent->objType == 156 && parent->ObjSubtype == 37;
  });
}

bool TObjZorviPanels::IsZorviorTrelxModule(std::int32_t DevId) {
  return ZpGuarded("IsZorviorTrelxModule", false, [&] {
    const PKrnConfigTreeNodeRec2 dev = fCache.Get_ObjectById(DevId, "");
    if (dev == nullptr) return false;
    return ZpIsPanel(dev) || (IsDevSubtypeWithZones(dev->objType, dev->ObjSubtype) && dev->ObjInfo.TrelxUse);
  });
}

Tabc TObjZorviPanels::GetZorviIntZones(std::int32_t DevId) {
  Tabc ids;
  try {
    const TObjReadGuard guard(fCache.Store());
    const auto listLoops = [&](std::int32_t OwnerId) {
      ForEachChild(OwnerId, [&](PKrnConfigTreeNodeRec2 loop) {
        if (ZpIsLoop(loop)) ids.push_back(loop->id);
        return true;
      });
    };
    ForEachChild(DevId, [&](PKrnConfigTreeNodeRec2 child) {
      if (ZpIsLoop(child)) {
        if (child->ObjSubtype != 11) ids.push_back(child->id);
      } else if (ZpIsZoneModule(child)) {
        ForEachChild(child->id, [&](PKrnConfigTreeNodeRec2 inModule) {
          if (ZpIsLoop(inModule)) {
            if (child->ObjSubtype != kZpVs03Module || IsArmShleifVS03(child, inModule)) ids.push_back(inModule->id);
          } else if (IsType185Sub2(inModule->objType, inModule->ObjSubtype)) {
            listLoops(inModule->id);
          }
          return true;
        });
      }
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetZorviIntZones", e.what());
  }
  return ids;
}

bool TObjZorviPanels::IsArmShleifVS03(PKrnConfigTreeNodeRec2 module_, PKrnConfigTreeNodeRec2 shleif_) {
  if (module_ == nullptr || shleif_ == nullptr) return false;
  return ZpGuarded("IsArmShleifVS03", false, [&] {
    if (module_->objType != kZpDeviceType || module_->ObjSubtype != kZpVs03Module) return false;
    const PKrnConfigTreeNodeRec2 first = fCache.Get_LowestLAChild(module_->id, kZpLoopType, -1, "");
    if (first == nullptr) return false;
    const std::int64_t place = std::int64_t{shleif_->LA} - first->LA + 1;
    return place >= 1 && place <= Subtype700TestLevel(kZpVs03Module);
  });
}

bool TObjZorviPanels::GetModuleArmedZoneList(std::int32_t DevId, std::string& ZoneList, std::int32_t) {
  ZoneList.clear();
  return ZpGuarded("GetModuleArmedZoneList", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 dev = fCache.iGet_ObjectById(DevId);
    if (dev == nullptr || !IsDevSubtype703to720(dev->objType, dev->ObjSubtype)) return false;
    std::vector<std::int64_t> armed;
    ForEachChild(DevId, [&](PKrnConfigTreeNodeRec2 child) {
      if (ZpIsLoop(child) && ZpActive(child) && IsStateBitInTable(child->ObjSubtype, true)) {
        armed.push_back(child->LA);
      }
      return true;
    });
    if (armed.empty()) return false;
    std::int64_t runFirst = armed.front();
    std::int64_t runLast = runFirst;
    for (std::size_t i = 1; i < armed.size(); ++i) {
      if (armed[i] == runLast + 1) {
        runLast = armed[i];
        continue;
      }
      ZpAppendRun(ZoneList, runFirst, runLast);
      runFirst = runLast = armed[i];
    }
    if (runFirst > 0) ZpAppendRun(ZoneList, runFirst, runLast);
    return !ZoneList.empty();
  });
}

}  // namespace qardoa::krn
