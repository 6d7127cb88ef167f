#include "kernel/vehicles/time_zone_operations.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// pending: Vehicles, maps and miscellaneous database operations
bool xInTimeZone(TDM_44&, std::int32_t TzId, std::int32_t Flag, TDateTime) {
  NotePendingCall("xInTimeZone", {TzId, Flag});
  return PendingAnswer("xInTimeZone", 1).Value != 0;
}

// pending: Vehicles, maps and miscellaneous database operations
void WriteLogEventDisarmRequest(TDM_44&, const TKrnMsgHandlerRec& MHR) {
  NotePendingCall("WriteLogEventDisarmRequest", {MHR.cust_id, MHR.OP_id});
}

}  // namespace qardoa::krn
