#include "kernel/objcache/object_states.h"

#include <exception>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kStatesModemType = 163;
constexpr std::int32_t kStatesModemSubtype = 1;

}  // namespace

bool IsKSPI_04(const TKrnObjNode& Node) noexcept { return Node.objType == 155 && Node.ObjSubtype == 4; }

bool IsLPP(const TKrnObjNode& Node) noexcept { return Node.objType == 155 && Node.ObjSubtype == 100; }

std::int32_t IsObjHaveModem(TkrnObjCh& Cache, const TKrnObjNode& Node) {
  try {
    if (Node.objType == kStatesModemType && Node.ObjSubtype == kStatesModemSubtype) return Node.id;
    const PKrnConfigTreeNodeRec2 port = Cache.Get_ForerunnerByType(Node.id, kStatesModemType, "");
    return port != nullptr && port->ObjSubtype == kStatesModemSubtype ? port->id : -1;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.IsObjHaveModem", e.what());
    return -1;
  }
}

}  // namespace qardoa::krn
