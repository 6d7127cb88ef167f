#include "kernel/dbops/device_operations.h"

#include "framework/base/sync.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers — the row of
// objects_states is not written yet; the count lives in the node.
std::int32_t xGetPMCodeCount(TDM_44&, std::int32_t DevId, std::int32_t Code) {
  TkrnObjCh* cache = kc.load();
  if (!cache || DevId < 1) return 1;
  const SyncWriteGuard guard(cache->Store().Lock(), "xGetPMCodeCount");
  const PKrnConfigTreeNodeRec2 node = cache->iGet_ObjectById(DevId);
  if (!node) return 1;
  const std::int32_t count =
      NodeLoad(node->LastPmCode) == Code ? NodeLoad(node->LastPMCodeCount) + 1 : 1;
  NodeStore(node->LastPMCodeCount, count);
  NodeStore(node->LastPmCode, Code);
  return count;
}

// pending: database operations: alarms, reactions and customers
bool xUpdateDeviceWithNewGPRSProfile(TDM_44&, std::int32_t DevId, std::int32_t ProfileId) {
  NotePendingCall("xUpdateDeviceWithNewGPRSProfile", {DevId, ProfileId});
  return PendingAnswer("xUpdateDeviceWithNewGPRSProfile", 1).Value != 0;
}

// pending: Database operations: alarms, reactions and customers
bool xUpdateDeviceParam(TDM_44&, std::int32_t ObjId, const std::string& Name, const std::string& Value) {
  NotePendingCall("xUpdateDeviceParam", {ObjId}, Name + "=" + Value);
  return true;
}

// pending: Database operations: alarms, reactions and customers
void xSendNodifyParamByObjId(TDM_44&, std::int32_t idObj,
                             const std::vector<std::pair<std::string, std::string>>& arrParam, bool sendDbManager,
                             bool sendCust) {
  std::string text;
  for (const auto& [name, value] : arrParam) text += name + "=" + value + ";";
  NotePendingCall("xSendNodifyParamByObjId", {idObj, sendDbManager ? 1 : 0, sendCust ? 1 : 0}, text);
}

}  // namespace qardoa::krn
