#include "kernel/vehicles/mpo_alarm_state.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/object_node.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations — noted only
void xDropMpoAlarmState(TDM_44&, TKrnObjNode& Obj) { NotePendingCall("xDropMpoAlarmState", {Obj.id}); }

}  // namespace qardoa::krn
