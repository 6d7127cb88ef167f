#include "kernel/objcache/key_lookups.h"

#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tree_walk_guard.h"

namespace qardoa::krn {
namespace {

std::string LookupPlace(std::string_view Name) { return "TkrnObjCh." + std::string(Name); }

// Runs a lookup; a failure is logged under the lookup's name and gives NotFound.
template <class TResult, class TBody>
TResult LookupGuarded(std::string_view Name, TResult NotFound, TBody Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(LookupPlace(Name), e.what());
    return NotFound;
  }
}

// The network devices that a lookup by address "of 011 units only" considers.
const std::vector<std::int32_t> kLookup011Subtypes = {414, 415, 417, 419, 423, 425, 427, 430, 431, 432};
// The GPRS units whose tracker id a lookup by GPS id compares, in the order they are tried.
const std::vector<std::int32_t> kLookupGpsUnitSubtypes = {412, 413, 414, 415, 417, 418, 419,
                                                          423, 425, 424, 427, 430, 431, 432};

std::string LookupQuoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

}  // namespace

std::int32_t TObjKeyLookups::Get_ObjType(std::int32_t ObjId, std::string_view) {
  if (ObjId <= 0 && ObjId != -112) return -1;
  return LookupGuarded("Get_ObjType", -1, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.Store().iGet_ObjectById(ObjId);
    return node ? node->objType : -1;
  });
}

bool TObjKeyLookups::Get_ObjTypeSubtype(std::int32_t ObjId, std::int32_t& ObjType_,
                                        std::int16_t& ObjSubtype_, std::string_view ThreadName) {
  ObjType_ = 0;
  ObjSubtype_ = 0;
  if (ObjId <= 0) return false;
  return LookupGuarded("Get_ObjTypeSubtype", false, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjTypeSubtype", "Id", ObjId);
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.Store().iGet_ObjectById(ObjId);
    if (node == nullptr) return false;
    ObjType_ = node->objType;
    ObjSubtype_ = node->ObjSubtype;
    return true;
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ParentObjectById(std::int32_t ObjId,
                                                            std::string_view ThreadName) {
  return LookupGuarded("Get_ParentObjectById", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ParentObjectById", "Id", ObjId);
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.Store().iGet_ObjectById(ObjId);
    return node ? fCache.Store().iGet_ObjectById(node->parID) : nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByCustId(std::int32_t custId,
                                                          std::string_view ThreadName) {
  if (custId <= 0) return nullptr;
  return LookupGuarded("Get_ObjectByCustId", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectByCustId");
    const TObjReadGuard guard(fCache.Store());
    const std::int32_t pos = fCache.Store().ObjIdx_FindFirstByCustId(custId);
    return pos < 0 ? nullptr : fCache.Store().ByCust(pos);
  });
}

std::int32_t TObjKeyLookups::Get_ObjIdByCustId(std::int32_t custId, std::string_view ThreadName) {
  const PKrnConfigTreeNodeRec2 node = Get_ObjectByCustId(custId, ThreadName);
  return node ? node->id : -1;
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByCustIdAndFunc(std::int32_t custId,
                                                                 const TGetChildsFunc& func,
                                                                 std::string_view ThreadName) {
  if (!func || custId <= 0) return nullptr;
  return LookupGuarded("Get_ObjectByCustIdAndFunc", PKrnConfigTreeNodeRec2{nullptr},
                       [&]() -> PKrnConfigTreeNodeRec2 {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectByCustIdAndFunc");
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstByCustId(custId);
    if (pos < 0) return nullptr;
    while (pos > 0 && store.ByCust(pos - 1)->cust_id == custId) --pos;
    for (; pos < store.Count() && store.ByCust(pos)->cust_id == custId; ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ByCust(pos);
      if (func(node->objType, node->ObjSubtype)) return node;
    }
    return nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByLUID(std::int32_t LUID, std::string_view ThreadName) {
  if (LUID <= 0) return nullptr;
  return LookupGuarded("Get_ObjectByLUID", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectByLUID", "LUID", LUID);
    const TObjReadGuard guard(fCache.Store());
    const std::int32_t pos = fCache.Store().ObjIdx_FindByLUID(LUID);
    return pos < 0 ? nullptr : fCache.Store().ByLUID(pos);
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByAccNum(std::int32_t AccNum,
                                                          std::string_view ThreadName) {
  if (AccNum <= 0) return nullptr;
  return LookupGuarded("Get_ObjectByAccNum", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectByAccNum", "AccNum", AccNum);
    const TObjReadGuard guard(fCache.Store());
    const std::int32_t pos = fCache.Store().ObjIdx_FindFirstByAccount(AccNum);
    return pos < 0 ? nullptr : fCache.Store().ByAccount(pos);
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_CIdDeviceByAccount(std::int32_t Account) {
  return LookupGuarded("Get_CIdDeviceByAccount", PKrnConfigTreeNodeRec2{nullptr},
                       [&]() -> PKrnConfigTreeNodeRec2 {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstByType(kAccountObjType, kAccountObjSubtype);
    if (pos < 0) return nullptr;
    for (; pos < store.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ByType(pos);
      if (!IsAccountNode(node->objType, node->ObjSubtype)) break;
      if (node->LA == Account) return node;
    }
    return nullptr;
  });
}

std::int32_t TObjKeyLookups::Get_FirstObjIdByTypeSubtypeLA(std::int32_t objType,
                                                           std::int32_t objSubType,
                                                           std::int32_t LA, std::string_view) {
  if (objSubType < 0) return -1;
  return LookupGuarded("Get_FirstObjIdByTypeSubtypeLA", -1, [&] {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    std::int32_t pos = store.ObjIdx_FindFirstByType(objType, objSubType);
    if (pos < 0) return -1;
    for (; pos < store.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ByType(pos);
      if (node->objType != objType || node->ObjSubtype != objSubType) break;
      if (node->LA == LA) return node->id;
    }
    return -1;
  });
}

template <class TMatch>
PKrnConfigTreeNodeRec2 TObjKeyLookups::ScanById(TMatch Match) {
  TObjNodeStore& store = fCache.Store();
  const TObjReadGuard guard(store);
  for (std::int32_t pos = 0; pos < store.Count(); ++pos) {
    const PKrnConfigTreeNodeRec2 node = store.ById(pos);
    if (Match(node)) return node;
  }
  return nullptr;
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByPhone(const std::string& Phone) {
  const std::string withPlus = "+" + Phone;
  return LookupGuarded("Get_ObjectByPhone", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    return ScanById([&](PKrnConfigTreeNodeRec2 node) {
      const std::string stored = node->ObjInfo.GetGPSPhone();
      return stored == Phone || stored == withPlus;
    });
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByQZEPHIndex(std::int32_t index) {
  return LookupGuarded("Get_ObjectByQZEPHIndex", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    return ScanById([&](PKrnConfigTreeNodeRec2 node) {
      if (NodeLoad(node->Socket.dt) == 0) return false;
      const auto link = static_cast<std::int32_t>(NodeLoad(node->Socket.addr64) & 0xFFFFFFFF);
      return link >= 0 && link == index;
    });
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByCarId(const std::string& CarId) {
  return LookupGuarded("Get_ObjectByCarId", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    return ScanById([&](PKrnConfigTreeNodeRec2 node) {
      return node->ObjInfo.GPSDATA.GPSID.GetValue() == CarId;
    });
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByName(const std::string& ObjName, Tabc& AllMatches,
                                                        bool DoContinueScan) {
  AllMatches.clear();
  return LookupGuarded("Get_ObjectByName", PKrnConfigTreeNodeRec2{nullptr}, [&] {
    PKrnConfigTreeNodeRec2 first = nullptr;
    ScanById([&](PKrnConfigTreeNodeRec2 node) {
      if (node->GetLABEL_() != ObjName) return false;
      AllMatches.push_back(node->id);
      if (first == nullptr) first = node;
      return !DoContinueScan;
    });
    return first;
  });
}

template <class TMatch>
PKrnConfigTreeNodeRec2 TObjKeyLookups::ScanAddress(bool Only011, TMatch Match) {
  if (!Only011) return ScanById(Match);
  for (const std::int32_t id : fCache.Get_ObjectsIdsByTypeSubTypes(157, kLookup011Subtypes, "")) {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, "");
    if (node != nullptr && Match(node)) return node;
  }
  return nullptr;
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByIP(std::int32_t IPAddr, bool Only011) {
  return Get_ObjectBySocket(IPAddr, 0, Only011);
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectBySocket(std::int32_t IPAddr, std::int32_t Port,
                                                          bool Only011) {
  if (IPAddr == 0) return nullptr;
  const auto address = static_cast<std::uint32_t>(IPAddr);
  try {
    return ScanAddress(Only011, [&](PKrnConfigTreeNodeRec2 node) {
      if (node->ObjInfo.IPaddress != address) return false;
      const std::int32_t remotePort = node->ObjInfo.GetRemotePort();
      return Port <= 0 || remotePort <= 0 || remotePort == Port;
    });
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.Get_ObjectByIP(%s)", IPaddress2Str(address)), e.what());
    return nullptr;
  }
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByGPSID(const std::string& GPSID) {
  if (GPSID.empty()) return nullptr;
  return LookupGuarded("Get_ObjectByGPSID", PKrnConfigTreeNodeRec2{nullptr},
                       [&]() -> PKrnConfigTreeNodeRec2 {
    std::int32_t number = 0;
    if (TryStrToInt32(GPSID, number) && number > 0) {
      if (const PKrnConfigTreeNodeRec2 node = Get_ObjectByLUID(number, "")) return node;
    }
    const auto sameId = [&](std::int32_t id) -> PKrnConfigTreeNodeRec2 {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, "");
      return node && node->ObjInfo.GPSDATA.GPSID.GetValue() == GPSID ? node : nullptr;
    };
    for (const std::int32_t id : fCache.Get_ObjectsIdsByType(169, "")) {
      if (const PKrnConfigTreeNodeRec2 node = sameId(id)) return node;
    }
    for (const std::int32_t id : fCache.Get_ObjectsIdsByTypeSubTypes(157, kLookupGpsUnitSubtypes, "")) {
      if (const PKrnConfigTreeNodeRec2 node = sameId(id)) return node;
    }
    return nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByCustNum(std::int32_t CustNum) {
  return LookupGuarded("Get_ObjectByCustNum", PKrnConfigTreeNodeRec2{nullptr},
                       [&]() -> PKrnConfigTreeNodeRec2 {
    TkrnCustsCh* custs = kcusts.load();
    if (custs == nullptr) return nullptr;
    const std::int32_t custId = custs->Get_CustIdByNum(CustNum, -1);
    return custId >= 0 ? Get_ObjectByCustId(custId, "") : nullptr;
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ObjectByLaAndType(std::int32_t ParentId, std::int32_t LA,
                                                             std::int32_t TYPE_,
                                                             std::string_view ThreadName) {
  return LookupGuarded("Get_ObjectByLaAndType", PKrnConfigTreeNodeRec2{nullptr},
                       [&]() -> PKrnConfigTreeNodeRec2 {
    for (const std::int32_t id : fCache.Get_ChildsIdsByObjID(ParentId, false, ThreadName)) {
      const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(id, ThreadName);
      if (node != nullptr && node->LA == LA && node->objType == TYPE_) return node;
    }
    return nullptr;
  });
}

std::int32_t TObjKeyLookups::Get_ObjIdByLaAndType(std::int32_t ParentId, std::int32_t LA,
                                                  std::int32_t TYPE_, std::string_view ThreadName) {
  return LookupGuarded("Get_ObjIdByLaAndType", -1, [&] {
    const PKrnConfigTreeNodeRec2 node = Get_ObjectByLaAndType(ParentId, LA, TYPE_, ThreadName);
    return node ? node->id : -1;
  });
}

std::int32_t TObjKeyLookups::Get_ParentIdWithTypeSubtypeById(std::int32_t ObjId,
                                                             const TGetChildsFunc& func,
                                                             bool AddOnlyActive,
                                                             std::string_view ThreadName) {
  if (!func) return -1;
  return LookupGuarded("Get_ParentIdWithTypeSubtypeById", -1, [&] {
    const PKrnConfigTreeNodeRec2 parent = Get_ParentObjectById(ObjId, ThreadName);
    if (parent == nullptr) return -1;
    if (!func(parent->objType, parent->ObjSubtype)) return -1;
    if (AddOnlyActive && (NodeLoad(parent->isActive) & 0x01) == 0) return -1;
    return parent->id;
  });
}

std::int32_t TObjKeyLookups::Get_ParentIdWithTypeSubtypeById(std::int32_t ObjId, std::int32_t ObjType,
                                                             std::int32_t ObjSubtype,
                                                             std::string_view ThreadName) {
  return LookupGuarded("Get_ParentIdWithTypeSubtypeById", -1, [&] {
    const PKrnConfigTreeNodeRec2 parent = Get_ParentObjectById(ObjId, ThreadName);
    if (parent == nullptr) return -1;
    const bool any = ObjType == 0 && ObjSubtype == 0;
    if (!any && (parent->objType != ObjType || parent->ObjSubtype != ObjSubtype)) return -1;
    return parent->parID;
  });
}

PKrnConfigTreeNodeRec2 TObjKeyLookups::Get_ParentObjectByNCN(std::int32_t tOpId, std::int32_t tNCNType,
                                                             std::string_view ThreadName) {
  if (tOpId < 1) return nullptr;
  return LookupGuarded("Get_ParentObjectByNCN", PKrnConfigTreeNodeRec2{nullptr},
                       [&]() -> PKrnConfigTreeNodeRec2 {
    const TObjReadGuard guard(fCache.Store());
    TTreeWalkGuard walk(fCache.CycleLog(), LookupPlace("Get_ParentObjectByNCN"));
    if (!walk.Enter(tOpId)) return nullptr;
    // Each step reads through the locked lookup, nesting a read inside this one.
    PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(tOpId, ThreadName);
    while (node != nullptr && node->objType != tNCNType) {
      const std::int32_t parent = node->parID;
      if (parent <= 0 || parent == node->id || !walk.Enter(parent)) return nullptr;
      node = fCache.Get_ObjectById(parent, ThreadName);
    }
    return node;
  });
}

std::int32_t TObjKeyLookups::Get_ParentIdWithSections(std::int32_t ObjId, std::string_view) {
  if (ObjId < 1) return 0;
  return LookupGuarded("Get_ParentIdWithSections", 0, [&] {
    const TObjReadGuard guard(fCache.Store());
    TTreeWalkGuard walk(fCache.CycleLog(), LookupPlace("Get_ParentIdWithSections"));
    std::int32_t current = ObjId;
    while (walk.Enter(current)) {
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(current);
      if (node == nullptr) return 0;
      if (fCache.section_Has(node->id)) return node->id;
      current = node->parID;
    }
    return 0;
  });
}

std::string TObjKeyLookups::Get_ObjCardNumOrName(std::int32_t ObjId) {
  return LookupGuarded("Get_ObjCardNumOrName", std::string("Unknown device"), [&] {
    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "");
    if (node == nullptr) return std::string("Unknown device");
    if (node->cust_id <= 0) return LookupQuoted(node->GetLABEL_());
    return Format("П.Н.%s \"%s\"", fCache.Get_CustNumByObjId(ObjId), node->GetLABEL_());
  });
}

std::string TObjKeyLookups::Get_ObjectCustNumStrById(std::int32_t ObjId) {
  return LookupGuarded("Get_ObjectCustNumStrById", std::string(), [&] {
    const TObjReadGuard guard(fCache.Store());
    TkrnCustsCh* custs = kcusts.load();
    if (custs == nullptr) return std::string();
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(ObjId);
    if (node == nullptr || node->cust_id <= 0) return std::string();
    return custs->Get_CustNumStrById(node->cust_id);
  });
}

std::string TObjKeyLookups::Get_ObjectByIdInfoStr(std::int32_t ObjId) {
  return LookupGuarded("Get_ObjectByIdInfoStr", std::string(), [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(ObjId);
    if (node == nullptr) return "\"Id=" + std::to_string(ObjId) + "\"";
    TkrnCustsCh* custs = kcusts.load();
    if (node->cust_id > 0 && custs != nullptr) {
      return LookupQuoted(custs->Get_CustNumStrById(node->cust_id));
    }
    return LookupQuoted(node->GetLABEL_());
  });
}

}  // namespace qardoa::krn
