#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: Object configuration cache
bool TkrnObjCh::IsAltDevice(std::int32_t ObjId) {
  NotePendingCall("IsAltDevice", {ObjId});
  return PendingAnswer("IsAltDevice").Value != 0;
}

}  // namespace qardoa::krn
