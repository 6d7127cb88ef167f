#include "kernel/transport/obj_conf_updates.h"

#include <mutex>

namespace qardoa::krn {

namespace {

std::mutex ObjConfUpdateLock;
std::vector<std::pair<std::int32_t, std::int32_t>> ObjConfUpdates;
bool ObjConfUpdatesRefused = false;

}  // namespace

// pending: Client transport and change propagation
bool PushObjConfUpdateReq(std::int32_t ObjId, std::int32_t CustCode) {
  const std::lock_guard lock(ObjConfUpdateLock);
  if (ObjConfUpdatesRefused) return false;
  ObjConfUpdates.emplace_back(ObjId, CustCode);
  return true;
}

std::vector<std::pair<std::int32_t, std::int32_t>> TakeObjConfUpdateReqs() {
  const std::lock_guard lock(ObjConfUpdateLock);
  return std::exchange(ObjConfUpdates, {});
}

void RefuseObjConfUpdateReqs(bool Refuse) {
  const std::lock_guard lock(ObjConfUpdateLock);
  ObjConfUpdatesRefused = Refuse;
}

}  // namespace qardoa::krn
