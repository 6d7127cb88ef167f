// Queries over the children of a node: counts and single children found in the node's
// run of the parent index (under the object-index lock in read mode), single children
// found through the child-id list (a locked lookup per step), the child-id lists, the
// customers-only lists, and the siblings of a node.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/objcache/cache_callbacks.h"
#include "kernel/objcache/object_node.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;
class TObjNodeStore;

class TObjTreeQueries {
 public:
  explicit TObjTreeQueries(TkrnObjCh& Cache) : fCache(Cache) {}

  std::int32_t Get_ChildCount(std::int32_t ObjId, std::string_view ThreadName);
  std::int32_t Get_ChildCountByTypeSubtype(std::int32_t ObjId, std::int32_t ChildType,
                                           std::int32_t ChildSubtype, std::string_view ThreadName);
  // LA -2 takes any child.
  std::int32_t Get_ChildByLa(std::int32_t ObjId, std::int32_t LA, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildByLa2(std::int32_t ObjId, std::int32_t LA,
                                        std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildBySiblIdx(std::int32_t ObjId, std::int32_t SiblIdx,
                                            std::int32_t FirstIdx, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildByExtModAdr(std::int32_t ObjId, std::int32_t EMA,
                                              std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildByZoneId(std::int32_t ObjId, std::int32_t ZoneId,
                                           std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildNextBy(std::int32_t ObjId, std::int32_t CurChildId,
                                         std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_LowestLAChild(std::int32_t ObjId, std::int32_t ChildType,
                                           std::int32_t ChildSubtype, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_FirstChildByType(std::int32_t ObjId, std::int32_t ChildType,
                                              std::int32_t SubType, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_FirstEnabledShleif(std::int32_t ObjId, bool ifNotRele,
                                                std::string_view ThreadName);

  PKrnConfigTreeNodeRec2 Get_ChildByLaAndType(std::int32_t ObjId, std::int32_t LA,
                                              std::int32_t TYPE_, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildByRemotePortAndTypeSubtype(std::int32_t ObjId,
                                                             std::int32_t RemotePort,
                                                             std::int32_t TYPE_,
                                                             std::int32_t subtype_,
                                                             std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_ChildByTypeWithMaxLA(std::int32_t ObjId, std::int32_t TYPE_,
                                                  std::int32_t subtype_, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 Get_FirstChild(std::int32_t ObjId, std::string_view ThreadName);
  // Depth first through the subtree below ObjId, children in address order.
  PKrnConfigTreeNodeRec2 Get_ChildByType(std::int32_t ObjId, std::int32_t ChildType,
                                         std::int32_t SubType, std::string_view ThreadName);

  // The caller holds the object-index lock.
  Tabc Get_iChildsIdsByObjID(std::int32_t ObjId, bool DoSortByLA);
  Tabc Get_ChildsIdsByObjID(std::int32_t ObjId, bool DoSortByLA, std::string_view ThreadName);
  Tabc Get_ChildsIdsByObjID2(std::int32_t ObjId, bool DoSortByLA, bool DoCheckIsActiveFlag,
                             std::string_view ThreadName, bool UseSync);
  Tabc Get_ChildsByTypeSubtype(std::int32_t ObjId, std::int32_t ChildType, std::int32_t ChildSubtype,
                               bool DoSortByLA, std::string_view ThreadName);
  Tabc Get_ChildsByFunction(std::int32_t ObjId, const TGetChildsFunc& func, bool DoSortByLA,
                            std::string_view ThreadName);
  // The subtree of ObjId in pre-order, ObjId included, siblings in address order.
  Tabc Get_ChildsIdsByObjIDandType(std::int32_t ObjId, std::int32_t objType,
                                   std::string_view ThreadName);
  Tabc Get_ChildsIdsByObjID_WithCustsOnly(std::int32_t ObjId, std::string_view ThreadName,
                                          bool AddZorviZones);
  Tabc Get_ChildsCustIdsByObjID(std::int32_t ObjId);
  Tabc Get_ChildsCustIdByObjIDandType(std::int32_t ObjId, std::int32_t objType,
                                      std::int32_t getAllCusts);
  // The number of entries of CustList; -1 when no object is bound to the card.
  std::int32_t Get_AllCustForDO(std::int32_t CustId, Tabc& CustList);
  // The caller holds the object-index lock.
  Tabc Get_iAllSiblings(std::int32_t ObjId);
  Tabc Get_AllSiblings(std::int32_t ObjId, std::string_view ThreadName);

 private:
  // (LA, value) pairs handed out by address.
  using TLaPairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

  TObjNodeStore& Store();
  // Calls Visit with each child of ObjId in id order until it answers false; the caller
  // holds the lock.
  template <class TVisit>
  void ForEachChild(std::int32_t ObjId, TVisit Visit);
  // The child in the run that Better prefers, starting from the first that Match accepts.
  template <class TMatch>
  PKrnConfigTreeNodeRec2 LowestLAMatch(std::int32_t ObjId, std::string_view Name,
                                       std::string_view ThreadName, TMatch Match);
  Tabc CollectChildren(std::int32_t ObjId, bool DoSortByLA, bool SortOnlyUnordered,
                       std::string_view Name, std::string_view ThreadName, bool UseSync,
                       const TGetChildsFunc& Accept);
  void CustsOnlyChildren(std::int32_t ObjId, Tabc& Ids, bool PanelMode);
  PKrnConfigTreeNodeRec2 ChildByTypeBelow(std::int32_t ObjId, std::int32_t ChildType,
                                          std::int32_t SubType, std::string_view ThreadName,
                                          TTreeWalkGuard& Guard);
  void CollectSubtreeOfType(std::int32_t ObjId, std::int32_t objType, std::string_view ThreadName,
                            Tabc& Ids, TTreeWalkGuard& Guard);

  TkrnObjCh& fCache;
};

// Hands the values of (LA, value) pairs out in ascending LA.
Tabc ValuesByLA(std::vector<std::pair<std::int32_t, std::int32_t>>& Pairs);

}  // namespace qardoa::krn
