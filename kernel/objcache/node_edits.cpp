#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

bool TkrnObjCh::EditObject(std::int32_t ObjId, const std::function<void(TKrnObjNode&)>& Edit) {
  const SyncWriteGuard guard(fStore.Lock());
  const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(ObjId);
  if (node == nullptr) return false;
  Edit(*node);
  ++fVersion;
  return true;
}

}  // namespace qardoa::krn
