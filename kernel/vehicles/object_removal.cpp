#include "kernel/vehicles/object_removal.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
void delObjectFromKC(std::int32_t ObjId, const std::string& ThreadName, std::int32_t objCode) {
  NotePendingCall("delObjectFromKC", {ObjId, objCode}, ThreadName);
  if (TkrnObjCh* cache = kc.load(); cache != nullptr) cache->DelObject(ObjId, ThreadName, "delObjectFromKC");
}

}  // namespace qardoa::krn
