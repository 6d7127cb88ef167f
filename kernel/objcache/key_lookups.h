// Lookups of the object cache by the other keys of a node: card, LUID, receiver account,
// type and address, phone, link, tracker id, IP address and port, label, card number,
// and the lookups of a node's parent and ancestors. Index lookups and scans take the
// object-index lock in read mode for their own duration; composite lookups take it once
// per step. Failures are logged under "TkrnObjCh." and the lookup's name and answer the
// not-found value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/objcache/cache_callbacks.h"
#include "kernel/objcache/object_node.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;

class TObjKeyLookups {
 public:
  explicit TObjKeyLookups(TkrnObjCh& Cache) : fCache(Cache) {}

  std::int32_t Get_ObjType(std::int32_t ObjId, std::string_view ThreadName);
  bool Get_ObjTypeSubtype(std::int32_t ObjId, std::int32_t& ObjType_, std::int16_t& ObjSubtype_,
                          std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ParentObjectById(std::int32_t ObjId, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ObjectByCustId(std::int32_t custId, std::string_view ThreadName);
  std::int32_t Get_ObjIdByCustId(std::int32_t custId, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ObjectByCustIdAndFunc(std::int32_t custId, const TGetChildsFunc& func,
                                                   std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ObjectByLUID(std::int32_t LUID, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ObjectByAccNum(std::int32_t AccNum, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_CIdDeviceByAccount(std::int32_t Account);
  std::int32_t Get_FirstObjIdByTypeSubtypeLA(std::int32_t objType, std::int32_t objSubType,
                                             std::int32_t LA, std::string_view ThreadName);

  PKrnConfigTreeNodeRec2 Get_ObjectByPhone(const std::string& Phone);
  PKrnConfigTreeNodeRec2 Get_ObjectByQZEPHIndex(std::int32_t index);
  PKrnConfigTreeNodeRec2 Get_ObjectByCarId(const std::string& CarId);
  PKrnConfigTreeNodeRec2 Get_ObjectByName(const std::string& ObjName, Tabc& AllMatches,
                                          bool DoContinueScan);
  PKrnConfigTreeNodeRec2 Get_ObjectByIP(std::int32_t IPAddr, bool Only011);
  PKrnConfigTreeNodeRec2 Get_ObjectBySocket(std::int32_t IPAddr, std::int32_t Port, bool Only011);

  PKrnConfigTreeNodeRec2 Get_ObjectByGPSID(const std::string& GPSID);
  PKrnConfigTreeNodeRec2 Get_ObjectByCustNum(std::int32_t CustNum);
  PKrnConfigTreeNodeRec2 Get_ObjectByLaAndType(std::int32_t ParentId, std::int32_t LA,
                                               std::int32_t TYPE_, std::string_view ThreadName);
  std::int32_t Get_ObjIdByLaAndType(std::int32_t ParentId, std::int32_t LA, std::int32_t TYPE_,
                                    std::string_view ThreadName);

  std::int32_t Get_ParentIdWithTypeSubtypeById(std::int32_t ObjId, const TGetChildsFunc& func,
                                                bool AddOnlyActive, std::string_view ThreadName);
  std::int32_t Get_ParentIdWithTypeSubtypeById(std::int32_t ObjId, std::int32_t ObjType,
                                                std::int32_t ObjSubtype, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ParentObjectByNCN(std::int32_t tOpId, std::int32_t tNCNType,
                                               std::string_view ThreadName);
  std::int32_t Get_ParentIdWithSections(std::int32_t ObjId, std::string_view ThreadName);

  std::string Get_ObjCardNumOrName(std::int32_t ObjId);
  std::string Get_ObjectCustNumStrById(std::int32_t ObjId);
  std::string Get_ObjectByIdInfoStr(std::int32_t ObjId);

 private:
  // The first node of the candidate list or of the id index that Match accepts.
  template <class TMatch>
  PKrnConfigTreeNodeRec2 ScanById(TMatch Match);
  template <class TMatch>
  PKrnConfigTreeNodeRec2 ScanAddress(bool Only011, TMatch Match);

  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn
