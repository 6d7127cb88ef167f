#include "kernel/intake/state_updates.h"

#include <mutex>
#include <utility>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {
namespace {

std::mutex PendingUpdatesLock;
std::vector<TPendingStateUpdate> PendingUpdates;

}  // namespace

bool PushCustStateUpdate(std::int32_t CustId, std::int32_t OP_Id, std::int32_t Shl_Id,
                         std::int32_t XO_Id, std::int32_t Tag) {
  const std::lock_guard lock(PendingUpdatesLock);
  PendingUpdates.push_back(
      {CustId, OP_Id == 0 ? -1 : OP_Id, Shl_Id == 0 ? -1 : Shl_Id, XO_Id, Tag});
  return true;
}

void PushObjStateUpdate(std::int32_t ObjId, std::int32_t Tag) { NotePendingCall("PushObjStateUpdate", {ObjId, Tag}); }

std::vector<TPendingStateUpdate> TakePendingStateUpdates() {
  const std::lock_guard lock(PendingUpdatesLock);
  return std::exchange(PendingUpdates, {});
}

}  // namespace qardoa::krn
