#include "kernel/dbops/device_operations.h"

#include "framework/base/sync.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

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
