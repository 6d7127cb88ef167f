// Descriptions and states of nodes in the least form the device library binding
// needs; the object cache's own issues replace them in place.
#include <exception>

#include "framework/base/sync.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/state_updates.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: communication devices
std::string TkrnObjCh::GetComDevDescr(std::int32_t) { return "СБС"; }

// Under the read side of the lock: the store keeps its shape, the node's fields change one
// by one and atomically. 2 or 3 tells the caller that the arm state changed to it.
std::int32_t TkrnObjCh::Set_ObjectStates(std::int32_t ObjId, std::int32_t State,
                                         std::int32_t StateEx, std::int32_t StateHw) {
  std::int32_t result = 0;
  try {
    const TDateTime now = KrnNow();
    {
      const SyncReadGuard guard(fStore.Lock());
      const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(ObjId);
      if (node == nullptr) return 0;
      if (StateEx == 0 && (State == 2 || State == 3) &&
          (NodeLoad(node->State) != State || NodeLoad(node->state_ex) != 0))
        result = State;
      if (State != -1 || StateEx != -1) NodeStore(node->statechanged, now);
      if (State != -1) NodeStore(node->State, State);
      if (StateEx != -1) NodeStore(node->state_ex, StateEx);
      if (StateHw != -1) {
        NodeStore(node->state_hwchanged, now);
        NodeStore(node->state_hw, static_cast<std::int16_t>(StateHw));
      }
    }
    RaiseVersion();
    PushObjStateUpdate(ObjId, 0);
    return result;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Set_ObjectStates", e.what());
    return result;
  }
}

bool TkrnObjCh::IsConnServer(std::int32_t ObjId) {
  const SyncReadGuard guard(fStore.Lock());
  const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(ObjId);
  return node != nullptr && node->objType == 156 && node->ObjSubtype == 34;
}

std::int32_t TkrnObjCh::QueryTrelxComDev(std::int32_t ObjId) {
  return fTrelxConTable->QueryTrelxComDev(ObjId, "QueryTrelxComDev");
}

bool TkrnObjCh::GotValidTrelxChannel(std::int32_t ObjId, std::int32_t ExceptId) {
  return fTrelxConTable->GotValidTrelxChannel(ObjId, ExceptId);
}

}  // namespace qardoa::krn
