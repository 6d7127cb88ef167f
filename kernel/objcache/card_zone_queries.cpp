// The card-category and zone questions about a node's children, and the info-timer actions.
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: object configuration cache
bool TkrnObjCh::Get_ChildCategory(std::int32_t ObjId, std::int32_t Category) {
  NotePendingCall("Get_ChildCategory", {ObjId, Category});
  return PendingAnswer("Get_ChildCategory", 0).Value != 0;
}

// pending: object configuration cache
bool TkrnObjCh::Get_ZonesPresent(std::int32_t ObjId) {
  NotePendingCall("Get_ZonesPresent", {ObjId});
  return PendingAnswer("Get_ZonesPresent", 0).Value != 0;
}

// pending: object configuration cache
void TkrnObjCh::InfoTimerAction_UpdateRec(std::int32_t ObjId, std::int32_t ModeCode,
                                          TDateTime EndTime) {
  NotePendingCall("InfoTimerAction_UpdateRec", {ObjId, ModeCode},
                  FormatDT("yyyy-mm-dd hh:nn:ss", EndTime));
}

// pending: object configuration cache
void TkrnObjCh::InfoTimerAction_DeleteRec(std::int32_t ObjId, std::int32_t ModeCode) {
  NotePendingCall("InfoTimerAction_DeleteRec", {ObjId, ModeCode});
}

}  // namespace qardoa::krn
