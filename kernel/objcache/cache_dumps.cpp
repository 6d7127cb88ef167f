// The diagnostic dumps of the object cache's indices (TObjDeviceFields): every entry into
// dated named logs, and the first and last entry of each index as one text.
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/device_fields.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

void TObjDeviceFields::Save_Objects2file() {
  try {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    for (std::int32_t i = 0; i < store.Count(); ++i) {
      const PKrnConfigTreeNodeRec2 byId = store.ById(i);
      const PKrnConfigTreeNodeRec2 byCust = store.ByCust(i);
      const PKrnConfigTreeNodeRec2 byLUID = store.ByLUID(i);
      const PKrnConfigTreeNodeRec2 byPar = store.ByParent(i);
      const PKrnConfigTreeNodeRec2 byType = store.ByType(i);
      WriteToNamedLog("Objects",
                      Format("ID=%.6d;CustId=%.6d;CarId=%s", byId->id, NodeLoad(byId->cust_id),
                             byId->ObjInfo.GPSDATA.GPSID.GetValue()),
                      true, 0);
      WriteToNamedLog("ObjectsIds", Format("ID=%.6d", byId->id), true, 0);
      WriteToNamedLog("ObjectsCust", Format("CustId=%.6d;ID=%.6d;", NodeLoad(byCust->cust_id), byCust->id),
                      true, 0);
      WriteToNamedLog("ObjectsLUID", Format("LUID=%.6d;ID=%.6d;", NodeLoad(byLUID->LUID), byLUID->id), true, 0);
      WriteToNamedLog("ObjectsPar", Format("ParId=%.6d;ID=%.6d;", NodeLoad(byPar->parID), byPar->id), true, 0);
      WriteToNamedLog("ObjectsType", Format("Type=%.6d;ID=%.6d;", NodeLoad(byType->objType), byType->id),
                      true, 0);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Save_Objects2file", e.what());
  }
}

std::string TObjDeviceFields::GetObjCacheBounds() {
  try {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    const std::int32_t count = store.Count();
    if (count <= 0) return "Obj.cache is empty!";
    const std::int32_t last = count - 1;
    std::string text = Format("Count=%d", count);
    text = Format("%s[ObjIdIdx:min={%d},max={%d}]", text, store.ById(0)->id, store.ById(last)->id);
    text = Format("%s[ObjParIdIdIdx:min={%d,%d},max={%d,%d}]", text, store.ByParent(0)->parID,
                  store.ByParent(0)->id, store.ByParent(last)->parID, store.ByParent(last)->id);
    text = Format("%s[ObjTypeSubtypeIdx:min={%d,%d,%d},max={%d,%d,%d}]", text, store.ByType(0)->objType,
                  store.ByType(0)->ObjSubtype, store.ByType(0)->id, store.ByType(last)->objType,
                  store.ByType(last)->ObjSubtype, store.ByType(last)->id);
    text = Format("%s[ObjCustIdIdIdx:min={%d,%d},max={%d,%d}]}", text, store.ByCust(0)->cust_id,
                  store.ByCust(0)->id, store.ByCust(last)->cust_id, store.ByCust(last)->id);
    text = Format("%s[ObjLUIDIdIdx:min={%d,%d},max={%d,%d}]}", text, store.ByLUID(0)->LUID,
                  store.ByLUID(0)->id, store.ByLUID(last)->LUID, store.ByLUID(last)->id);
    return text;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetObjCacheBounds", e.what());
    return {};
  }
}

}  // namespace qardoa::krn
