#include "kernel/objcache/device_info.h"

#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: object configuration cache
bool GetDeviceInfo(std::int32_t DevId, std::int32_t custId, TKrnMsgHandlerRec& MHR, std::string_view ThreadName) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  PKrnConfigTreeNodeRec2 node = DevId > 0 ? cache->Get_ObjectById(DevId, ThreadName) : nullptr;
  if (node == nullptr && custId > 0) node = cache->Get_ObjectByCustId(custId, ThreadName);
  if (node == nullptr) return false;
  MHR.OP_id = node->id;
  MHR.OPType = node->objType;
  MHR.OPSubtype = node->ObjSubtype;
  MHR.cust_id = custId > 0 ? custId : node->cust_id;
  MHR.zoneId = node->ZONE_ID;
  MHR.ShleifId = -1;
  MHR.ComDevId = cache->GetCurComDev(node->id, ThreadName);
  return true;
}

}  // namespace qardoa::krn
