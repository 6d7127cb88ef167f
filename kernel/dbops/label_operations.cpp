#include "kernel/dbops/label_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: database operations: alarms, reactions and customers
bool xGetLastObjParamsFromFiles(TDM_44&, std::int32_t ObjId, TKrnConfigTreeNodeRec2& Node, bool WriteToCache) {
  NotePendingCall("xGetLastObjParamsFromFiles", {ObjId, Node.id, WriteToCache ? 1 : 0});
  return PendingAnswer("xGetLastObjParamsFromFiles", 1).Value != 0;
}

// pending: database operations: alarms, reactions and customers
bool xGetLastObjParamsFromDB(TDM_44&, std::int32_t ObjId, TKrnConfigTreeNodeRec2& Node, bool WriteToCache) {
  NotePendingCall("xGetLastObjParamsFromDB", {ObjId, Node.id, WriteToCache ? 1 : 0});
  return PendingAnswer("xGetLastObjParamsFromDB", 1).Value != 0;
}

}  // namespace qardoa::krn
