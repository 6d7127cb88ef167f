// Selections of the object cache: sets of ids picked from the whole store (all ids, by
// zone, by type and subtypes, the GSM and mobile TC devices, the top-level devices' cards,
// the objects with a Trelx module number), the base-station servers by port or address,
// and single attributes of one object. None changes a node. Failures are logged under
// "TkrnObjCh." and the method's name; the method then answers what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/objcache/object_node.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;

// The wait for a command's answer through a connection server, when nothing better is known.
inline constexpr std::int32_t kDefaultDevNMTWS = 60;

class TObjSelections {
 public:
  explicit TObjSelections(TkrnObjCh& Cache) : fCache(Cache) {}

  Tabc Get_AllObjIds();
  Tabc Get_ObjectsIdsByZoneId(std::int32_t ZoneId);
  // Every node of the type, any subtype, in type-index order.
  Tabc Get_ObjectsIdsByType(std::int32_t objType, std::string_view ThreadName);
  // Both below 0: every node, by type, subtype and id; otherwise exactly that pair.
  Tabc Get_ObjectsIdsByTypeSubType(std::int32_t objType, std::int32_t objSubType,
                                   std::string_view ThreadName);
  // For each subtype in the given order, the nodes of the type with that subtype.
  Tabc Get_ObjectsIdsByTypeSubTypes(std::int32_t objType, const std::vector<std::int32_t>& objSubType,
                                    std::string_view ThreadName);
  Tabc Get_ActiveObjIdsByTypeSubType(std::int32_t objType, std::int32_t objSubType,
                                     std::string_view ThreadName);
  Tabc Get_GSM_OPIds(bool AddOnlyActive, std::string_view ThreadName);
  Tabc Get_MobTC_list(bool AddOnlyActive, std::string_view ThreadName);
  // The cards of the devices with no device above them; repeats stay.
  void Get_OpCustsIds(Tabc& CustIds, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ProxyByLink(std::uint64_t Link);
  // With DoExpandList and a list given: the given ids, then every other object with a
  // LUID in LUID order; otherwise only the latter. Answers the list's length.
  std::int32_t Get_AllDevicesWithLUID(Tabc& IdList, bool DoExpandList);

  std::int32_t Get_BssServerId(std::int64_t Port, std::string_view ThreadName);
  Tabc Get_BssServerList(std::int64_t Port, std::string_view ThreadName);
  std::int32_t Get_BSSServerIdByIP(std::int32_t IPAddr, std::string_view ThreadName);
  Tabc Get_AllravixServerList(bool GetOnlyActive, std::string_view ThreadName);

  std::int32_t Get_CustIdByObjId(std::int32_t ObjId);
  std::int32_t Get_CustIdZoneIdByObjId(std::int32_t ObjId, std::int32_t& ZoneId);
  std::int32_t Get_LaByObjId(std::int32_t ObjId, std::string_view ThreadName);
  std::int32_t Get_LUIDbyObjId(std::int32_t ObjId, bool DoScanUp);
  std::string Get_LabelByObjId(std::int32_t ObjId);
  // "<number>.<zone number>", or the number alone without a zone number; empty when none.
  std::string Get_CustNumByObjId(std::int32_t ObjId);
  std::string Get_CustNumByCustId(std::int32_t custId);
  std::int32_t Get_ObjIdByLabel(const std::string& Label_);
  std::int32_t Get_ObjIdByLabelAndNCN(const std::string& Label_, std::int32_t ncn);
  std::int32_t Get_ObjIdBySerialNum(std::int32_t inSerialNum);
  // TACTIC × NMTIK × 3 / 2000 of a connection server (156/34); 60 otherwise.
  std::int32_t Get_DevNMTWS(std::int32_t DeviceId, PKrnConfigTreeNodeRec2 p1);

 private:
  // Appends the ids of the run of (ObjType, ObjSubtype) of the type index that Accept
  // takes; the caller holds the lock.
  template <class TAccept>
  void iAppendRun(std::int32_t ObjType, std::int32_t ObjSubtype, Tabc& Ids, TAccept Accept);
  // Calls Visit with each base-station server, kind by kind, until it answers false.
  template <class TVisit>
  void ForEachServer(std::string_view ThreadName, TVisit Visit);

  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn
