// pending: Database operations: alarms, reactions and customers — each body notes its call
// and answers what a test set for it.
#include "kernel/dbops/arming_operations.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

bool xMarkActions(TDM_44&, std::int32_t Action, std::int32_t MarkId, std::int32_t CardId,
                  std::int32_t XoId, const std::string& Text, TDateTime) {
  NotePendingCall("xMarkActions", {Action, MarkId, CardId, XoId}, Text);
  return true;
}

void xSetAlarmOnArmedZones(TDM_44&, TKrnMsgHandlerRec& MHR, std::int32_t Flags, std::int32_t Value) {
  NotePendingCall("xSetAlarmOnArmedZones", {MHR.OP_id, MHR.cust_id, Flags, Value});
}

std::int32_t xDoRefreshAlarms(TDM_44&, std::int32_t AlarmExtState, std::int32_t InactivityDuration) {
  NotePendingCall("xDoRefreshAlarms", {AlarmExtState, InactivityDuration});
  return 0;
}

}  // namespace qardoa::krn
