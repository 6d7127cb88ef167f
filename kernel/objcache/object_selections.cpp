#include "kernel/objcache/object_selections.h"

namespace qardoa::krn {

// pending: selections, server lists and attribute lookups
Tabc TObjSelections::Get_ObjectsIdsByType(std::int32_t, std::string_view) { return {}; }

// pending: selections, server lists and attribute lookups
Tabc TObjSelections::Get_ObjectsIdsByTypeSubTypes(std::int32_t, const std::vector<std::int32_t>&,
                                                  std::string_view) {
  return {};
}

// pending: selections, server lists and attribute lookups
std::string TObjSelections::Get_CustNumByObjId(std::int32_t) { return {}; }

}  // namespace qardoa::krn
