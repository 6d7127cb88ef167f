// pending: Database operations: alarms, reactions and customers — each body notes its call
// and answers what a test set for it.
#include "kernel/dbops/arming_operations.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

void xSetAlarmOnArmedZones(TDM_44&, TKrnMsgHandlerRec& MHR, std::int32_t Flags, std::int32_t Value) {
  NotePendingCall("xSetAlarmOnArmedZones", {MHR.OP_id, MHR.cust_id, Flags, Value});
}

std::int32_t xDoRefreshAlarms(TDM_44&, std::int32_t AlarmExtState, std::int32_t InactivityDuration) {
  NotePendingCall("xDoRefreshAlarms", {AlarmExtState, InactivityDuration});
  return 0;
}

}  // namespace qardoa::krn
