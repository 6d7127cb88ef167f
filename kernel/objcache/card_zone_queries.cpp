// The info-timer actions of objects.
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: object configuration cache
void TkrnObjCh::InfoTimerAction_UpdateRec(std::int32_t ObjId, std::int32_t ModeCode,
                                          TDateTime EndTime) {
  NotePendingCall("InfoTimerAction_UpdateRec", {ObjId, ModeCode},
                  FormatDT("yyyy-mm-dd hh:nn:ss", EndTime));
}

}  // namespace qardoa::krn
