// Selections of the object cache: the ids of nodes of a type, and the card number of a
// node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;

class TObjSelections {
 public:
  explicit TObjSelections(TkrnObjCh& Cache) : fCache(Cache) {}
  virtual ~TObjSelections() = default;

  // Every node of the type, in type-index order.
  virtual Tabc Get_ObjectsIdsByType(std::int32_t objType, std::string_view ThreadName);
  // For each subtype in the given order, the nodes of the type with that subtype.
  virtual Tabc Get_ObjectsIdsByTypeSubTypes(std::int32_t objType,
                                            const std::vector<std::int32_t>& objSubType,
                                            std::string_view ThreadName);
  // The card number text of the node's card; empty when none.
  virtual std::string Get_CustNumByObjId(std::int32_t ObjId);

 protected:
  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn
