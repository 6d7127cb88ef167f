// The data module's operations on dictionary rows (LABELS) and on the last parameter
// values of objects.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/types/config_tree_node.h"

namespace qardoa::krn {

// Reads the object's last parameter values (ObjId -1: the node's id) from the daily
// parameter files or from OBJ_PARAMS into the node and, with WriteToCache, the parameter
// cache.
// pending: database operations: alarms, reactions and customers
bool xGetLastObjParamsFromFiles(TDM_44& DM, std::int32_t ObjId, TKrnConfigTreeNodeRec2& Node,
                                bool WriteToCache);
// pending: database operations: alarms, reactions and customers
bool xGetLastObjParamsFromDB(TDM_44& DM, std::int32_t ObjId, TKrnConfigTreeNodeRec2& Node,
                             bool WriteToCache);

}  // namespace qardoa::krn
