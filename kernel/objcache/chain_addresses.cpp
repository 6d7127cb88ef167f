#include "kernel/objcache/chain_addresses.h"

#include <exception>
#include <initializer_list>
#include <string>

#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/object_states.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kChainBaseStation = 154;
constexpr std::int32_t kChainObjectDevice = 155;
constexpr std::int32_t kChainComDevice = 156;
constexpr std::int32_t kChainTracker = 159;
constexpr std::int32_t kChainModem = 163;
constexpr std::int32_t kChainProxy = 176;
constexpr std::uint16_t kChainPrefixKind = 14;

// Connection types whose route is the type itself and the station's LA.
bool IsPlainConnectType(std::int32_t C) { return (C >= 5 && C <= 13) || C == 16; }

// Writes Words after the first Prefix words and sets the size.
void PutWords(addr_t& Route, std::uint16_t Prefix, std::initializer_list<std::uint16_t> Words) {
  std::uint16_t at = Prefix;
  for (const std::uint16_t word : Words) Route.address[at++] = word;
  Route.size = at;
}

std::uint16_t Word(const addr_t& A, std::size_t I) { return A.address[I]; }

}  // namespace

std::uint16_t TObjChainAddresses::LaWord(std::int32_t ObjId, std::string_view ThreadName) {
  return static_cast<std::uint16_t>(fCache.Get_LaByObjId(ObjId, ThreadName));
}

std::uint16_t TObjChainAddresses::Kind128(std::int32_t ObjId, std::string_view ThreadName) {
  // The first holder of units (170) of any subtype in the subtree, depth first: its
  // subtype picks the route kind.
  PKrnConfigTreeNodeRec2 holder = nullptr;
  for (const std::int32_t id : fCache.Get_ChildsIdsByObjIDandType(ObjId, 170, ThreadName)) {
    if (id == ObjId) continue;
    holder = fCache.Get_ObjectById(id, ThreadName);
    if (holder != nullptr) break;
  }
  if (holder == nullptr) return 10;
  switch (holder->ObjSubtype) {
    case 11: case 19: return 5;
    case 16: return 8;
    case 20: return 9;
    case 22: return 12;
    default: return 10;
  }
}

bool TObjChainAddresses::DeviceRoute(PKrnConfigTreeNodeRec2 Node, addr_t& Route, std::uint16_t p,
                                     std::string_view ThreadName) {
  const std::int32_t devId = Node->id;
  if (IsControllerSubtype(Node->objType, Node->ObjSubtype)) {
    std::uint16_t kind = static_cast<std::uint16_t>(Node->ObjInfo.BsConnectType);
    if (Node->objType == 157 && Node->ObjSubtype == 356) kind = 18;
    if (Node->objType == 157 && Node->ObjSubtype == 357) kind = 19;
    PutWords(Route, p, {kind, 0});
    return true;
  }
  const PKrnConfigTreeNodeRec2 station = fCache.Get_ForerunnerByType(devId, kChainBaseStation, ThreadName);
  if (station == nullptr) return false;
  const std::int32_t c = station->ObjInfo.BsConnectType;
  if (c == 1 || c == 2) {
    PutWords(Route, p, {static_cast<std::uint16_t>(c), LaWord(station->id, ThreadName), LaWord(devId, ThreadName)});
    return true;
  }
  if (IsPlainConnectType(c)) {
    PutWords(Route, p, {static_cast<std::uint16_t>(c), LaWord(station->id, ThreadName)});
    if (Node->ObjInfo.BsConnectType < 1) Node->ObjInfo.BsConnectType = c;
    return true;
  }
  if (c == 128) {
    PutWords(Route, p, {Kind128(devId, ThreadName), static_cast<std::uint16_t>(station->LA)});
    return true;
  }
  bool ok = false;
  if (IsKSPI_04(*Node)) {
    PutWords(Route, p, {static_cast<std::uint16_t>(Node->ObjInfo.BsConnectType == 6 ? 6 : 2),
                        LaWord(devId, ThreadName)});
    ok = true;
  } else if (IsLPP(*Node)) {
    PutWords(Route, p, {kChainPrefixKind, LaWord(devId, ThreadName)});
    ok = true;
  }
  const std::int32_t modem = fCache.IsObjHaveModem(*Node);
  if (modem >= 0) {
    PutWords(Route, p, {3, LaWord(modem, ThreadName), LaWord(devId, ThreadName)});
    ok = true;
  }
  return ok;
}

bool TObjChainAddresses::OtherRoute(PKrnConfigTreeNodeRec2 Node, addr_t& Route, std::string_view ThreadName) {
  const std::int32_t type = Node->objType;
  const std::int32_t sub = Node->ObjSubtype;
  if (type == kChainTracker) {
    switch (sub) {
      case 8: PutWords(Route, 0, {70, 0}); return true;
      case 9: PutWords(Route, 0, {73, 0}); return true;
      case 10: case 14: PutWords(Route, 0, {71, 0}); return true;
      case 13: PutWords(Route, 0, {72, 0}); return true;
      default: return false;
    }
  }
  if (type == 168 && sub == 2) {
    const PKrnConfigTreeNodeRec2 parent = fCache.Get_ObjectById(Node->parID, ThreadName);
    if (parent == nullptr || parent->objType != kChainTracker || parent->ObjSubtype != 8) return false;
    PutWords(Route, 0, {70, LaWord(Node->id, ThreadName)});
    return true;
  }
  if (type == kChainComDevice) {
    if (sub == 34 || sub == 35) {
      PutWords(Route, 0, {21, 0});
      return true;
    }
    if (sub == 27 || sub == 36) {
      PutWords(Route, 0, {22, 0});
      return true;
    }
  }
  return false;
}

bool TObjChainAddresses::Get_DevChainAddress(std::int32_t DevId, addr_t& chain, std::string_view ThreadName) {
  chain = addr_t{};
  try {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(DevId, ThreadName);
    if (node == nullptr) return false;
    addr_t route{};
    std::uint16_t p = 0;
    const bool isStation = node->objType == kChainBaseStation;
    const bool isDevice = node->objType == kChainObjectDevice || IsControllerSubtype(node->objType, node->ObjSubtype);
    if (isStation || isDevice) {
      if (const PKrnConfigTreeNodeRec2 proxy = fCache.Get_ForerunnerByType(DevId, kChainProxy, ThreadName)) {
        PutWords(route, 0, {kChainPrefixKind, static_cast<std::uint16_t>(proxy->LA)});
        p = 2;
      }
    }
    bool ok = false;
    if (isStation) {
      const std::int32_t c = node->ObjInfo.BsConnectType;
      ok = true;
      if (c == 1 || c == 2 || IsPlainConnectType(c)) {
        PutWords(route, p, {static_cast<std::uint16_t>(c), LaWord(DevId, ThreadName)});
      } else if (c == 70) {
        const std::int16_t port = node->ObjInfo.GPSBASESettings.comport;
        PutWords(route, p, {70, port > 0 ? static_cast<std::uint16_t>(port) : LaWord(DevId, ThreadName)});
      } else if (c == 128) {
        PutWords(route, p, {Kind128(DevId, ThreadName), LaWord(DevId, ThreadName)});
      } else {
        ok = false;
      }
    } else if (isDevice) {
      ok = DeviceRoute(node, route, p, ThreadName);
    } else {
      ok = OtherRoute(node, route, ThreadName);
    }
    // What a failed build leaves in the node is at most the prefix.
    if (!ok) {
      route.size = p;
      for (std::size_t i = p; i < addr_t::kMaxNodes; ++i) route.address[i] = 0;
    }
    {
      const std::lock_guard lock(fStoreLock);
      node->ObjInfo.ChainAddress = route;
    }
    if (ok) chain = route;
    return ok;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_DevChainAddress", e.what());
    chain = addr_t{};
    return false;
  }
}

std::int32_t TObjChainAddresses::ChildId(std::int32_t ParentId, std::int32_t LA, std::int32_t Type,
                                         std::string_view ThreadName) {
  if (ParentId <= 0) return -1;
  const PKrnConfigTreeNodeRec2 node = fCache.Get_ChildByLaAndType(ParentId, LA, Type, ThreadName);
  return node ? node->id : -1;
}

std::int32_t TObjChainAddresses::ResolveDevice(std::int32_t Bss_Id, PKrnConfigTreeNodeRec2 Server,
                                               const addr_t& A, std::int32_t& Ok_Id,
                                               std::string_view ThreadName) {
  const bool ctl = IsControllerSubtype(Server->objType, Server->ObjSubtype);
  const auto firstChild = [&](std::int32_t Id) {
    const PKrnConfigTreeNodeRec2 node = Id > 0 ? fCache.Get_FirstChild(Id, ThreadName) : nullptr;
    return node ? node->id : -1;
  };
  const auto firstOfType = [&](std::int32_t Id, std::int32_t Type, std::int32_t Sub) {
    const PKrnConfigTreeNodeRec2 node = Id > 0 ? fCache.Get_FirstChildByType(Id, Type, Sub, ThreadName) : nullptr;
    return node ? node->id : -1;
  };
  std::int32_t device = -1;
  const std::uint16_t kind = Word(A, 0);
  switch (kind) {
    case 1:
      device = ChildId(ChildId(Bss_Id, Word(A, 1), kChainBaseStation, ThreadName), Word(A, 2),
                       kChainObjectDevice, ThreadName);
      break;
    case 2:
      device = ChildId(firstChild(Bss_Id), Word(A, 1), kChainObjectDevice, ThreadName);
      break;
    case 3:
      device = ChildId(firstChild(ChildId(Bss_Id, Word(A, 1), kChainModem, ThreadName)), Word(A, 2),
                       kChainObjectDevice, ThreadName);
      break;
    case 5: case 6: case 8: case 9: case 10: case 12: case 13: case 16: {
      const std::int32_t station = ChildId(Bss_Id, Word(A, 1), kChainBaseStation, ThreadName);
      if (station < 0 && !ctl) break;
      if (A.size >= 3) {
        device = ChildId(station, Word(A, 2), kChainObjectDevice, ThreadName);
      } else {
        device = ctl ? Server->id : firstOfType(station, kChainObjectDevice, -1);
      }
      break;
    }
    case 7: {
      const std::int32_t station = ChildId(Bss_Id, Word(A, 1), kChainBaseStation, ThreadName);
      if (station < 0 && !ctl) break;
      device = ctl ? Server->id : ChildId(station, 0, kChainObjectDevice, ThreadName);
      break;
    }
    case 11:
      if (Word(A, 1) == 0) {
        const std::int32_t unit = firstOfType(Bss_Id, 157, 600);
        if (unit > 0) Ok_Id = unit;
      }
      return 0;
    case 14: {
      if (A.size < 4 || !IsPlainConnectType(Word(A, 2))) break;
      const PKrnConfigTreeNodeRec2 station =
          fCache.Get_ChildByLa2(Bss_Id, static_cast<std::int16_t>(Word(A, 3)), ThreadName);
      if (station == nullptr) break;
      device = A.size < 5 ? firstOfType(station->id, kChainObjectDevice, -1)
                          : ChildId(station->id, Word(A, 4), kChainObjectDevice, ThreadName);
      break;
    }
    case 18: case 19:
      Ok_Id = Bss_Id;
      return 0;
    case 70:
      Ok_Id = fCache.Get_ChildByLa(Bss_Id, Word(A, 1), ThreadName);
      return 0;
    default:
      return 0;
  }
  if (device <= 0) return kChainNoDevice;
  Ok_Id = device;
  return 0;
}

std::int32_t TObjChainAddresses::Get_DevOk_IdByBssIdAndChainAddress(std::int32_t Bss_Id, const addr_t& ChainAddr,
                                                                    std::int32_t& Ok_Id,
                                                                    std::string_view ThreadName) {
  Ok_Id = -1;
  try {
    if (ChainAddr.size == 0) return kChainEmpty;
    const PKrnConfigTreeNodeRec2 server = fCache.Get_ObjectById(Bss_Id, ThreadName);
    if (server == nullptr) return kChainNoServer;
    return ResolveDevice(Bss_Id, server, ChainAddr, Ok_Id, ThreadName);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_DevOk_IdByBssIdAndChainAddress", e.what());
    return kChainNoDevice;
  }
}

std::int32_t TObjChainAddresses::Get_BSidByBSSidAndChainAddress(std::int32_t Bss_Id, const addr_t& A,
                                                                std::int32_t& BS_id,
                                                                std::string_view ThreadName) {
  std::int32_t result = kChainEmpty;
  BS_id = -1;
  try {
    const TObjReadGuard guard(fCache.Store());
    if (A.size == 0) return kChainEmpty;
    const PKrnConfigTreeNodeRec2 server = fCache.Get_ObjectById(Bss_Id, ThreadName);
    if (server == nullptr) return kChainNoServer;
    result = kChainNoBaseStation;
    PKrnConfigTreeNodeRec2 station = nullptr;
    const std::uint16_t kind = Word(A, 0);
    if (kind == 1) {
      station = fCache.Get_ChildByLaAndType(Bss_Id, Word(A, 1), kChainBaseStation, ThreadName);
      if (station == nullptr) return kChainNoBaseStation;
      BS_id = station->id;
    } else if (kind == 2) {
      station = fCache.Get_FirstChild(Bss_Id, ThreadName);
    } else if (kind == 3) {
      const PKrnConfigTreeNodeRec2 modem = fCache.Get_ChildByLaAndType(Bss_Id, Word(A, 1), kChainModem, ThreadName);
      if (modem == nullptr) return kChainNoBaseStation;
      station = fCache.Get_FirstChild(modem->id, ThreadName);
    } else if (IsPlainConnectType(kind)) {
      station = fCache.Get_ChildByLa2(Bss_Id, static_cast<std::int16_t>(Word(A, 1)), ThreadName);
    } else if (kind == kChainPrefixKind) {
      if (A.size == 2) {
        const PKrnConfigTreeNodeRec2 parent = fCache.Get_ObjectById(server->parID, ThreadName);
        if (parent == nullptr) return kChainNoBaseStation;
        if (parent->objType == kChainProxy) BS_id = server->parID;
      } else if (A.size >= 4 && IsPlainConnectType(Word(A, 2))) {
        station = fCache.Get_ChildByLa2(Bss_Id, static_cast<std::int16_t>(Word(A, 3)), ThreadName);
      }
    }
    if (kind != 1 && station != nullptr && station->objType == kChainBaseStation) BS_id = station->id;
    result = BS_id > 0 ? 0 : kChainNoBaseStation;
    return result;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_BSidByBSSidAndChainAddress", e.what());
    return result;
  }
}

}  // namespace qardoa::krn
